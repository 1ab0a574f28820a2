# Compiler, language and sanitizer settings shared by every target.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

find_program(NQ_CCACHE ccache)
if(NQ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${NQ_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${NQ_CCACHE})
endif()

# Sanitizer builds. Every finding stops the program (no recovery), so a test
# that triggers one fails. The suppression files in scripts/sanitizers name
# the few findings that belong to libraries outside the project (the Vulkan
# loader and the software driver); cmake/Testing.cmake hands them to every test.
option(NQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(NQ_SANITIZE)
  set(NQ_SANITIZE_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
  add_compile_options(${NQ_SANITIZE_FLAGS} -fno-omit-frame-pointer)
  add_link_options(${NQ_SANITIZE_FLAGS})
endif()

option(NQ_TSAN "Build with ThreadSanitizer" OFF)
if(NQ_TSAN)
  if(NQ_SANITIZE)
    message(FATAL_ERROR "NQ_TSAN and NQ_SANITIZE cannot be combined in one build")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# libFuzzer targets in fuzz/ (clang only). The whole build gets the fuzzer's
# coverage instrumentation, so the parsers in the libraries are guided too;
# usually combined with NQ_SANITIZE.
option(NQ_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)
if(NQ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "NQ_FUZZ needs clang (libFuzzer); configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Clang links its sanitizer runtimes into executables only, so the plug-in
# library (linked with --no-undefined) would miss their symbols. With the
# shared runtime every binary refers to one copy of it, found by its rpath.
# (ThreadSanitizer's shared runtime crashes test programs at start; the
# thread-sanitizer pass builds no plug-in library, so it keeps the static one.)
if(NQ_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir
                  OUTPUT_VARIABLE NQ_SANITIZER_RUNTIME_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
  add_link_options(-shared-libsan -Wl,-rpath,${NQ_SANITIZER_RUNTIME_DIR})
endif()

# Warnings of the project's own code; third-party headers are included as
# system headers so they do not count. They are errors in the project's CI
# and for its developers (scripts/test configures every build with
# NQ_WARNINGS_AS_ERRORS on), never in a user's build: another compiler
# version or optimisation level may warn where none was seen, and a build of
# a standard configuration must not fail on that.
option(NQ_WARNINGS_AS_ERRORS "Treat warnings of the project's own code as errors (-Werror)" OFF)
set(NQ_WARNINGS_ERROR_FLAG "")
if(NQ_WARNINGS_AS_ERRORS)
  set(NQ_WARNINGS_ERROR_FLAG -Werror)
endif()
set(NQ_WARNINGS -Wall -Wextra ${NQ_WARNINGS_ERROR_FLAG} -Wno-unused-parameter -Wno-missing-field-initializers)

function(nq_target_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${NQ_WARNINGS}>)
endfunction()
