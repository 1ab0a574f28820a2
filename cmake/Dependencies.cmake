# Every dependency comes from a Debian package (scripts/setup installs them).
# The Windows build has its own list.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(utf8cpp REQUIRED)
find_package(tinyobjloader REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Freetype REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(VulkanHeaders REQUIRED)
pkg_check_modules(DUKTAPE REQUIRED IMPORTED_TARGET duktape)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)

find_library(NQ_POTRACE_LIBRARY potrace REQUIRED)
find_path(NQ_POTRACE_INCLUDE potracelib.h REQUIRED)
add_library(nq_potrace INTERFACE)
target_link_libraries(nq_potrace INTERFACE ${NQ_POTRACE_LIBRARY})
target_include_directories(nq_potrace SYSTEM INTERFACE ${NQ_POTRACE_INCLUDE})

# DirectX-Headers: d3d12.h with the WSL adapter headers for Windows types.
find_path(NQ_DIRECTX_INCLUDE directx/d3d12.h REQUIRED)
add_library(nq_directx_headers INTERFACE)
target_include_directories(nq_directx_headers SYSTEM INTERFACE
  ${NQ_DIRECTX_INCLUDE}/directx ${NQ_DIRECTX_INCLUDE}/dxguids ${NQ_DIRECTX_INCLUDE}/wsl/stubs ${NQ_DIRECTX_INCLUDE}/wsl)

# volk ships as source in Debian: compile it into the project and load the
# Vulkan loader at run time (no link against libvulkan).
find_file(NQ_VOLK_SOURCE volk.c PATHS /usr/include REQUIRED NO_DEFAULT_PATH)
add_library(nq_volk STATIC ${NQ_VOLK_SOURCE})
target_include_directories(nq_volk SYSTEM PUBLIC /usr/include)
target_compile_definitions(nq_volk PUBLIC VK_NO_PROTOTYPES)
target_link_libraries(nq_volk PUBLIC Vulkan::Headers ${CMAKE_DL_LIBS})

find_program(NQ_GLSLANG glslangValidator REQUIRED)
find_program(NQ_SPIRV_VAL spirv-val REQUIRED)
find_program(NQ_DXC dxc)
