# The plug-in library: the effect's plug-in object and names, linked with the
# framework. It exports exactly the two entry points and the three version
# functions; the framework is a static library, so the objects holding them
# are pulled in by name.
#
# mirvo_effect holds the effect's code apart from its entry points (factory,
# names, embedded files), so that tests can link it with a plug-in object of
# their own; the library adds PluginEntry.cpp.
add_library(mirvo_effect OBJECT
  ${NQ_EFFECT_DIR}/Plugin.cpp
  ${NQ_EFFECT_DIR}/ParametersManager.cpp
  ${NQ_EFFECT_DIR}/SequenceData.cpp
  ${MIRVO_PARAMETERS_EMBEDDED_SOURCE})
target_include_directories(mirvo_effect PUBLIC ${NQ_EFFECT_DIR})
target_link_libraries(mirvo_effect PUBLIC nqbase mirvo_packed_parameters)
set_target_properties(mirvo_effect PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
nq_target_warnings(mirvo_effect)

add_library(Mirvo SHARED
  ${NQ_EFFECT_DIR}/PluginEntry.cpp
  ${NQ_EFFECT_DIR}/PiPL.cpp)
target_link_libraries(Mirvo PRIVATE mirvo_effect nqbase mirvo_packed_parameters)
nq_target_warnings(Mirvo)
set(nq_mirvo_exports EffectMain PluginDataEntryFunction nqGetMajorVersion nqGetMinorVersion nqGetBugVersion)
list(TRANSFORM nq_mirvo_exports PREPEND "-Wl,--undefined=" OUTPUT_VARIABLE nq_mirvo_undefined)
target_link_options(Mirvo PRIVATE ${nq_mirvo_undefined}
  "-Wl,--version-script=${NQ_EFFECT_DIR}/Exports.map" -Wl,--no-undefined)
set_target_properties(Mirvo PROPERTIES
  PREFIX ""
  LINK_DEPENDS ${NQ_EFFECT_DIR}/Exports.map
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
