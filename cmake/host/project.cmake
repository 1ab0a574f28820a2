# The host's project model: items, compositions, layers, cameras, lights,
# masks, effects and streams behind the AEGP and mask path suites, and the
# scripting stand-in with its dialog objects.
target_sources(nqhost PRIVATE
  ${NQ_HOST_DIR}/Source/ProjectModel.cpp
  ${NQ_HOST_DIR}/Source/ProjectSuites.cpp
  ${NQ_HOST_DIR}/Source/ProjectSuitesFootage.cpp
  ${NQ_HOST_DIR}/Source/ProjectSuitesInterface.cpp
  ${NQ_HOST_DIR}/Source/ProjectSuitesItems.cpp
  ${NQ_HOST_DIR}/Source/ProjectSuitesLayers.cpp
  ${NQ_HOST_DIR}/Source/ProjectSuitesMemory.cpp
  ${NQ_HOST_DIR}/Source/ProjectSuitesStreams.cpp
  ${NQ_HOST_DIR}/Source/MaskPathSuites.cpp
  ${NQ_HOST_DIR}/Source/ScriptHost.cpp)
target_link_libraries(nqhost PRIVATE PkgConfig::DUKTAPE glm::glm utf8cpp)
