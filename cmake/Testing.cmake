# nq_add_test(<name> SOURCES ... [LIBS ...] LABELS ... [OPTIMISED])
# One GoogleTest executable; every test case is registered with CTest and
# carries the given labels (an area name, plus "gpu" where a Vulkan device is
# needed). Every test program links the test support (tests/support), whose
# main installs the validation policy; files a test writes (failure images)
# go to NQ_TEST_OUTPUT_DIR, a folder of the program's own in the build tree.
#
# OPTIMISED keeps the build's optimisation for the program's own sources
# (NQ_TEST_SOURCE_FLAGS is not added): for programs whose checks compute over
# every pixel, wire point or triangle on the CPU, where unoptimised checks
# cost far more run time than optimising them costs build time (a brute-force
# closest-point search runs 3.3 times longer unoptimised under
# AddressSanitizer, for 3 seconds more compile time).
#
# An executable whose sources start threads (std::thread, std::jthread or
# std::async appear in them), or that is given the label "threads", also
# carries the label "threads" and is a dependency of the target
# nq-threaded-tests: the ThreadSanitizer build makes only that target and runs
# only that label.
#
# In the Windows build every test program is a dependency of the target
# nq-windows-tests, which the windows pass of scripts/test builds: the test
# programs, what they load or start (Mirvo.dll, helper programs) and nothing
# else.
include(GoogleTest)
enable_testing()

# Flags for the test programs' own sources only, after the build type's: the
# test script compiles them unoptimised (-O0), where optimising costs a third
# or more of a test source's compile time and the tests gain nothing from it
# (the libraries under test keep the build type's optimisation).
set(NQ_TEST_SOURCE_FLAGS "" CACHE STRING "Compiler flags added to the test programs' own sources")

add_custom_target(nq-threaded-tests)
if(WIN32)
  add_custom_target(nq-windows-tests)
endif()

# nq_test_program_options(<target> <optimised>)
# The compile options of a test program's own sources.
function(nq_test_program_options target optimised)
  # The fuzzers' coverage instrumentation serves the libraries they guide
  # the fuzzers through; in a test program's own sources it only costs build
  # and run time.
  if(NQ_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(NQ_TEST_SOURCE_FLAGS AND NOT optimised)
    target_compile_options(${target} PRIVATE ${NQ_TEST_SOURCE_FLAGS})
  endif()
  nq_target_warnings(${target})
endfunction()

# With clang, the headers nearly every test source reads - the standard
# library, GoogleTest and GoogleMock, the JSON library, glm - are compiled
# once into a precompiled header that the test programs share: a quarter off
# a test source's compile time, with two compilers at a time or eight. gcc's
# precompiled header of them (160 MB with line tables) gains a test source
# under a tenth alone and costs it a fifth with eight compilers at once, so
# gcc builds read the headers. nq-test-headers holds the header, a program
# compiled exactly as a test program is. A precompiled header is used only
# where the options and macros it was made with hold, so the programs marked
# OPTIMISED, compiled otherwise, read the headers themselves, and headers
# that depend on a library's own macros (fmt, Vulkan) are left out. ccache
# caches sources that use it once told to overlook the header's macros and
# time stamps (both follow from the header file itself, which it checks).
set(NQ_TEST_COMPILER_LAUNCHER "")
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test-headers/TestHeaders.cpp
       CONTENT "// The target that holds the test programs' precompiled header.\nint main() {\n    return 0;\n}\n")
  add_executable(nq-test-headers EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/test-headers/TestHeaders.cpp)
  target_link_libraries(nq-test-headers PRIVATE GTest::gtest GTest::gmock nlohmann_json::nlohmann_json glm::glm)
  nq_test_program_options(nq-test-headers FALSE)
  target_precompile_headers(nq-test-headers PRIVATE
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <iomanip> <iostream> <limits> <map> <memory> <mutex> <numeric> <optional> <set> <span> <sstream>
    <string> <string_view> <thread> <unordered_map> <unordered_set> <utility> <variant> <vector>
    <gmock/gmock.h> <gtest/gtest.h> <nlohmann/json.hpp> <glm/glm.hpp>)
  # No time stamp in the header: ccache can then cache what uses it.
  target_compile_options(nq-test-headers PRIVATE -Xclang -fno-pch-timestamp)
  if(NQ_CCACHE)
    set(NQ_TEST_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${NQ_CCACHE})
    set_target_properties(nq-test-headers PROPERTIES CXX_COMPILER_LAUNCHER "${NQ_TEST_COMPILER_LAUNCHER}")
  endif()
endif()

function(nq_add_test name)
  cmake_parse_arguments(ARG "OPTIMISED" "" "SOURCES;LIBS;LABELS" ${ARGN})
  # The Windows build runs its tests under Wine, where shaders cannot run:
  # programs that need a device are not built there, and every other one
  # carries the label "windows".
  if(WIN32)
    if("gpu" IN_LIST ARG_LABELS)
      return()
    endif()
    list(APPEND ARG_LABELS windows)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(WIN32)
    add_dependencies(nq-windows-tests ${name})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} nqtestsupport GTest::gtest GTest::gmock)
  nq_test_program_options(${name} "${ARG_OPTIMISED}")
  if(TARGET nq-test-headers AND NOT ARG_OPTIMISED)
    target_precompile_headers(${name} REUSE_FROM nq-test-headers)
    if(NQ_TEST_COMPILER_LAUNCHER)
      set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${NQ_TEST_COMPILER_LAUNCHER}")
    endif()
  endif()
  if(NOT "threads" IN_LIST ARG_LABELS)
    foreach(source IN LISTS ARG_SOURCES)
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      if(EXISTS "${source}")
        file(STRINGS "${source}" thread_lines REGEX "std::(thread|jthread|async)[^a-zA-Z_]")
        if(thread_lines)
          list(APPEND ARG_LABELS threads)
          break()
        endif()
      endif()
    endforeach()
  endif()
  if("threads" IN_LIST ARG_LABELS)
    add_dependencies(nq-threaded-tests ${name})
  endif()
  set(env "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name}"
          "NQ_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output/${name}")
  if("gpu" IN_LIST ARG_LABELS)
    list(APPEND env "VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"
                    "NQ_VULKAN_VALIDATION=1")
  endif()
  if(NQ_SANITIZE AND "gpu" IN_LIST ARG_LABELS)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/scripts/sanitizers/KeepVulkanLibrariesLoaded.cpp)
  endif()
  if(NQ_SANITIZE)
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/sanitizers/lsan.supp:print_suppressions=0"
                    "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
  # The software device's memory and the frames' images are large blocks,
  # each a fresh mapping the kernel fills a 4 KiB page at a time. Without a
  # sanitizer, glibc's malloc asks for transparent huge pages for them where
  # the system offers them on request (a quarter off a frame test's time
  # here); the sanitizers bring allocators of their own.
  if(NOT NQ_SANITIZE AND NOT NQ_TSAN AND NOT WIN32)
    list(APPEND env "GLIBC_TUNABLES=glibc.malloc.hugetlb=1")
  endif()
  # ThreadSanitizer's shadow, four times the memory it watches, in huge pages
  # too (a fifth off a frame test's time).
  if(NQ_TSAN)
    list(APPEND env "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/sanitizers/tsan.supp:second_deadlock_stack=1:halt_on_error=1:no_huge_pages_for_shadow=0")
  endif()
  # Under Wine every start of a program costs a second or more: there each
  # program is one CTest test (its GoogleTest output names any failing case)
  # rather than one test per case, listed by starting it once more.
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME ${name} COMMAND ${name})
    # A whole program takes seconds: one that hangs fails after minutes,
    # above the sum of the waits for Wine of any program that fails
    # (tests/support/WaitUntil.h: at most three of 60 s each). The
    # programs take turns: they share the Wine prefix's one application-data
    # folder, where the plug-in's settings live and which the settings tests
    # clear and fill.
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${env}" TIMEOUT 300
                                            RESOURCE_LOCK wine-app-data)
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_LIST ${name}_TESTS)
  # gtest_discover_tests flattens list-valued PROPERTIES (only the first label
  # and the first variable would survive), so the discovered tests get their
  # labels and environment from a file CTest reads after the discovery.
  # Tests labelled "long" fill the device's largest buffers and gigabytes of
  # host memory each: they take turns rather than run side by side.
  set(lock "")
  if("long" IN_LIST ARG_LABELS)
    set(lock " RESOURCE_LOCK large-memory")
  endif()
  set(properties_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${properties_file}"
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${ARG_LABELS}\" ENVIRONMENT \"${env}\"${lock})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties_file}")
endfunction()

# nq_test_shader_table(<target> SOURCE_DIR <dir> [INCLUDE_DIR <dir>]
#                      SHADER <name> <nq_embedded_shader arguments...>
#                      [SHADER ...])
# A static library holding test shaders as the plug-in's embedded shader
# table (RegisterPluginEmbeddedShaders), built by the same rules as every
# shader of the program; a test program links it instead of the effect's.
# INCLUDE_DIR is searched by #include after the shader's own folder.
function(nq_test_shader_table target)
  cmake_parse_arguments(ARG "" "SOURCE_DIR;INCLUDE_DIR" "" ${ARGN})
  if(NOT ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "nq_test_shader_table(${target}): no SHADER given")
  endif()
  add_library(${target} STATIC)
  target_link_libraries(${target} PRIVATE nqbase)
  nq_target_warnings(${target})
  nq_shader_table(${target} TARGET ${target} FUNCTION RegisterPluginEmbeddedShaders SOURCE_DIR ${ARG_SOURCE_DIR}
    INCLUDE_DIRS ${ARG_INCLUDE_DIR})
  set(shader "")
  foreach(argument IN LISTS ARG_UNPARSED_ARGUMENTS)
    if(argument STREQUAL "SHADER")
      if(shader)
        nq_embedded_shader(${target} ${shader})
      endif()
      set(shader "")
    else()
      list(APPEND shader "${argument}")
    endif()
  endforeach()
  if(shader)
    nq_embedded_shader(${target} ${shader})
  endif()
  nq_finish_shader_table(${target})
endfunction()

# The OBJ models the tests and benchmarks read: the repository's own, in
# tests/data/models (its README names each file's origin and licence).
set(NQ_MODELS_DIR "${PROJECT_SOURCE_DIR}/tests/data/models" CACHE PATH
    "Folder of the OBJ models the tests and benchmarks read")

# nq_target_test_models(<target>)
# Hands that folder to a test program or benchmark as NQ_TEST_MODELS_DIR.
function(nq_target_test_models target)
  target_compile_definitions(${target} PRIVATE NQ_TEST_MODELS_DIR="${NQ_MODELS_DIR}")
endfunction()
