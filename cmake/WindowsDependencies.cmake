# The Windows build's dependencies (toolchain cmake/MinGW-w64.cmake): the
# static libraries scripts/build-windows-deps builds from Debian's source
# packages into NQ_WINDOWS_DEPS_PREFIX, the header-only libraries it links
# there from their Debian packages, zlib from libz-mingw-w64-dev, and the
# toolchain's own Windows headers and import libraries (Direct3D 12 and DXGI
# included, so neither DirectX-Headers nor the stand-ins of platform/d3d12
# are used). Every target has the name the Linux build's packages give it.
set(NQ_WINDOWS_DEPS_PREFIX "" CACHE PATH "Prefix of the Windows third-party libraries (scripts/build-windows-deps)")
if(NOT EXISTS "${NQ_WINDOWS_DEPS_PREFIX}/include/nlohmann/json.hpp")
  message(FATAL_ERROR "NQ_WINDOWS_DEPS_PREFIX (\"${NQ_WINDOWS_DEPS_PREFIX}\") holds no third-party libraries: "
                      "run scripts/build-windows-deps and pass the prefix it prints")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${NQ_WINDOWS_DEPS_PREFIX})
set(nq_include ${NQ_WINDOWS_DEPS_PREFIX}/include)

find_package(Threads REQUIRED)

# Static zlib, so that no zlib1.dll has to travel with the plug-in.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

# nq_windows_library(<target> [INCLUDE <dir>] [LIBRARY <name>] [DEFINES <...>])
function(nq_windows_library target)
  cmake_parse_arguments(ARG "" "INCLUDE;LIBRARY" "DEFINES" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(include ${nq_include})
  if(ARG_INCLUDE)
    set(include ${ARG_INCLUDE})
  endif()
  set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${include})
  set_property(TARGET ${target} PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${include})
  if(ARG_LIBRARY)
    find_library(nq_library_${ARG_LIBRARY} NAMES lib${ARG_LIBRARY}.a PATHS ${NQ_WINDOWS_DEPS_PREFIX}/lib
                 NO_DEFAULT_PATH REQUIRED)
    set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES ${nq_library_${ARG_LIBRARY}})
  endif()
  if(ARG_DEFINES)
    set_property(TARGET ${target} PROPERTY INTERFACE_COMPILE_DEFINITIONS ${ARG_DEFINES})
  endif()
endfunction()

nq_windows_library(fmt::fmt LIBRARY fmt)
nq_windows_library(nlohmann_json::nlohmann_json)
nq_windows_library(glm::glm)
nq_windows_library(utf8cpp INCLUDE ${nq_include}/utf8cpp)
nq_windows_library(tinyobjloader::tinyobjloader LIBRARY tinyobjloader)
nq_windows_library(Vulkan::Headers)
nq_windows_library(PkgConfig::DUKTAPE LIBRARY duktape)
nq_windows_library(nq_potrace LIBRARY potrace)
# GoogleTest, built without pthreads (as its own Windows build makes it).
nq_windows_library(GTest::gtest LIBRARY gtest DEFINES GTEST_HAS_PTHREAD=0)
nq_windows_library(GTest::gmock LIBRARY gmock)
set_property(TARGET GTest::gmock APPEND PROPERTY INTERFACE_LINK_LIBRARIES GTest::gtest)
nq_windows_library(nq_directx_headers INCLUDE "")
set_property(TARGET nq_directx_headers PROPERTY INTERFACE_INCLUDE_DIRECTORIES "")
set_property(TARGET nq_directx_headers PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "")

add_library(nq_volk STATIC ${nq_include}/volk.c)
target_include_directories(nq_volk SYSTEM PUBLIC ${nq_include})
target_compile_definitions(nq_volk PUBLIC VK_NO_PROTOTYPES)
target_link_libraries(nq_volk PUBLIC Vulkan::Headers)

find_program(NQ_GLSLANG glslangValidator REQUIRED)
find_program(NQ_SPIRV_VAL spirv-val REQUIRED)
find_program(NQ_DXC dxc)

# The plug-in, the host and the test programs carry their C and C++ runtime
# and the thread library inside: nothing but Windows' own libraries is needed
# beside them. Every library is taken static (Windows' own are import
# libraries either way), so the thread library the compiler driver adds
# comes from its archive, and only the members the program uses: its
# version resource ("POSIX WinThreads for Windows") is not one of them, and
# Mirvo.dll carries its own alone (Source/Plugin/Mirvo.rc.in).
add_link_options(-static)

# Built on Linux, the Windows programs (the build's own generator, the tests)
# run under Wine.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run)
endif()
