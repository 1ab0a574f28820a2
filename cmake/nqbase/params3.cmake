# Parameter system: host parameter definition, the parameters manager's
# operations, the script context and the parameter packer.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Script/JSContext.cpp
  ${NQ_BASE_DIR}/Source/Script/JSValueGetter.cpp
  ${NQ_BASE_DIR}/Source/Script/JSVectorClasses.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterPacker.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterPackerJSON.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterPackerMembers.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParametersManagerInit.cpp
  ${NQ_BASE_DIR}/Source/Parameters/FrameworkCustomTypes.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParametersManagerValues.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/ParameterDefinerAE.cpp)
target_link_libraries(nqbase PUBLIC PkgConfig::DUKTAPE)
