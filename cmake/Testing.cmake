# nq_add_test(<name> SOURCES ... [LIBS ...] LABELS ...)
# One GoogleTest executable; every test case is registered with CTest and
# carries the given labels (an area name, plus "gpu" where a Vulkan device is
# needed). Every test program links the test support (tests/support), whose
# main installs the validation policy; files a test writes (failure images)
# go to NQ_TEST_OUTPUT_DIR, a folder of the program's own in the build tree.
include(GoogleTest)
enable_testing()

function(nq_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} nqtestsupport GTest::gtest GTest::gmock)
  nq_target_warnings(${name})
  set(env "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name}"
          "NQ_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output/${name}")
  if(NQ_TSAN)
    # The software Vulkan driver's own races are suppressed by name.
    list(APPEND env "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp halt_on_error=1")
  endif()
  if("gpu" IN_LIST ARG_LABELS)
    list(APPEND env "VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"
                    "NQ_VULKAN_VALIDATION=1")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_LIST ${name}_TESTS)
  # gtest_discover_tests flattens list-valued PROPERTIES (only the first label
  # and the first variable would survive), so the discovered tests get their
  # labels and environment from a file CTest reads after the discovery.
  set(properties_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${properties_file}"
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${ARG_LABELS}\" ENVIRONMENT \"${env}\")\n"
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
