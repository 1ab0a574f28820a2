# Vulkan backend: render and device, resources, queues, command lists, copy
# encoder and barriers. Function loading through volk, memory from the
# allocator in platform/vma.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Render/General/DescriptorHeapGeneral.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/BarriersVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/BufferVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/CommandListVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/CommandQueueVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/ConstantsVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/CopyCommandEncoderVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/DeviceSelectionVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/DeviceVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/DeviceVulkanPipelines.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/DeviceVulkanViews.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/RenderVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/ResultVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/SamplerVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/TextureVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/ValidationVulkan.cpp)
target_link_libraries(nqbase PUBLIC nq_volk nq_vma)
