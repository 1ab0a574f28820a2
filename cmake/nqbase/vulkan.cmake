# Vulkan backend: render and device, resources, queues, command lists, copy
# encoder and barriers. Function loading through volk, memory from the
# allocator in platform/vma.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Render/Vulkan/DeviceSelectionVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/ResultVulkan.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/ValidationVulkan.cpp)
target_link_libraries(nqbase PUBLIC nq_volk nq_vma)
