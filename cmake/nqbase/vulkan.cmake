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
# Descriptors, root signatures, shaders, pipelines, render passes and the
# graphics and compute encoders.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Render/Vulkan/CommandEncoderCommonVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/ComputeCommandEncoderVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/DescriptorPoolVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/GraphicsCommandEncoderVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/PipelineLayoutVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/PipelineStateVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/PipelineTablesVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/RenderPassVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/RootSignatureVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/ShaderVulkan.cpp)
target_link_libraries(nqbase PUBLIC nq_volk nq_vma)
