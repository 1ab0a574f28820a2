# Render core: the device-neutral rendering interface, the embedded shader
# registry and the framework's shader table.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Render/Buffer.cpp
  ${NQ_BASE_DIR}/Source/Render/CheckedCast.cpp
  ${NQ_BASE_DIR}/Source/Render/CommandList.cpp
  ${NQ_BASE_DIR}/Source/Render/Device.cpp
  ${NQ_BASE_DIR}/Source/Render/DXCompiler.cpp
  ${NQ_BASE_DIR}/Source/Render/EmbeddedShaderData.cpp
  ${NQ_BASE_DIR}/Source/Render/Font.cpp
  ${NQ_BASE_DIR}/Source/Render/Render.cpp
  ${NQ_BASE_DIR}/Source/Render/RenderTypes.cpp
  ${NQ_BASE_DIR}/Source/Render/DX12/ConstantsDX12.cpp
  ${NQ_BASE_DIR}/Source/Render/Vulkan/RenderVulkanFactory.cpp)
target_link_libraries(nqbase PUBLIC Freetype::Freetype PRIVATE nq_directx_headers)

# The render the plug-in makes is chosen by the build: Direct3D 12 (0) where
# its runtime exists, Vulkan (2) elsewhere.
if(WIN32)
  set(NQ_RENDER_TYPE 0)
else()
  set(NQ_RENDER_TYPE 2)
endif()
target_compile_definitions(nqbase PUBLIC NQ_RENDER_TYPE=${NQ_RENDER_TYPE})

# The framework's embedded shaders (plugin-base/Shaders/Shaders.cmake).
include(${NQ_BASE_DIR}/Shaders/Shaders.cmake)

# For programs that link the framework without an effect: an effect shader
# table that registers nothing. Programs with their own definition do not
# pull it in.
add_library(nq_no_plugin_shaders STATIC ${NQ_BASE_DIR}/Source/Render/NoPluginEmbeddedShaders.cpp)
target_include_directories(nq_no_plugin_shaders PRIVATE ${NQ_BASE_DIR}/Include)
nq_target_warnings(nq_no_plugin_shaders)
