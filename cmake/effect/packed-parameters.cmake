# The effect's parameter description is the one source of its parameters and
# packed blocks. A small generator, run at build time, derives from it (and
# from the enumeration names) the shader and C++ views of the blocks, the
# packing script and the library's embedded copies of the description and
# the script; it also refuses packs that do not fit the description. Every
# output is rebuilt when the description, the enumerations or the generator
# change.
#
#   mirvo_packed_parameters      INTERFACE target: include directory holding
#                                PackedParameters.h and PackedParameters.hlsli
#   MIRVO_PACKED_PARAMETERS_DIR  that directory (for shader include paths)
#   MIRVO_PACKED_PARAMETERS_HLSLI, MIRVO_PACKED_PARAMETERS_HEADER,
#   MIRVO_PACKED_PARAMETERS_SCRIPT, MIRVO_PARAMETERS_EMBEDDED_SOURCE
#                                the generated files (shader steps that
#                                include the .hlsli list it in DEPENDS)
add_executable(mirvo_packed_parameters_generator
  ${NQ_EFFECT_DIR}/Parameters/Generator/GeneratePackedParameters.cpp)
target_link_libraries(mirvo_packed_parameters_generator PRIVATE nlohmann_json::nlohmann_json)
nq_target_warnings(mirvo_packed_parameters_generator)

set(MIRVO_PACKED_PARAMETERS_DIR ${CMAKE_BINARY_DIR}/generated/packed-parameters CACHE INTERNAL "")
set(MIRVO_PARAMETERS_DESCRIPTION ${NQ_EFFECT_DIR}/Parameters/Description.json CACHE INTERNAL "")
set(MIRVO_PARAMETERS_ENUMERATIONS ${NQ_EFFECT_DIR}/Parameters/Enumerations.json CACHE INTERNAL "")
set(MIRVO_PACKED_PARAMETERS_HLSLI ${MIRVO_PACKED_PARAMETERS_DIR}/PackedParameters.hlsli CACHE INTERNAL "")
set(MIRVO_PACKED_PARAMETERS_HEADER ${MIRVO_PACKED_PARAMETERS_DIR}/PackedParameters.h CACHE INTERNAL "")
set(MIRVO_PACKED_PARAMETERS_SCRIPT ${MIRVO_PACKED_PARAMETERS_DIR}/PackedParameters.js CACHE INTERNAL "")
set(MIRVO_PARAMETERS_EMBEDDED_SOURCE ${MIRVO_PACKED_PARAMETERS_DIR}/ParametersEmbedded.cpp CACHE INTERNAL "")
file(MAKE_DIRECTORY ${MIRVO_PACKED_PARAMETERS_DIR})

add_custom_command(
  OUTPUT ${MIRVO_PACKED_PARAMETERS_HLSLI} ${MIRVO_PACKED_PARAMETERS_HEADER}
         ${MIRVO_PACKED_PARAMETERS_SCRIPT} ${MIRVO_PARAMETERS_EMBEDDED_SOURCE}
  COMMAND mirvo_packed_parameters_generator
          ${MIRVO_PARAMETERS_DESCRIPTION} ${MIRVO_PARAMETERS_ENUMERATIONS} ${MIRVO_PACKED_PARAMETERS_DIR}
  DEPENDS mirvo_packed_parameters_generator ${MIRVO_PARAMETERS_DESCRIPTION} ${MIRVO_PARAMETERS_ENUMERATIONS}
  COMMENT "Generating the packed parameter views from the parameter description"
  VERBATIM)
add_custom_target(mirvo_packed_parameters_files
  DEPENDS ${MIRVO_PACKED_PARAMETERS_HLSLI} ${MIRVO_PACKED_PARAMETERS_HEADER}
          ${MIRVO_PACKED_PARAMETERS_SCRIPT} ${MIRVO_PARAMETERS_EMBEDDED_SOURCE})

add_library(mirvo_packed_parameters INTERFACE)
target_include_directories(mirvo_packed_parameters INTERFACE ${MIRVO_PACKED_PARAMETERS_DIR})
add_dependencies(mirvo_packed_parameters mirvo_packed_parameters_files)
