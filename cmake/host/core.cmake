# Host core: the basic suite and its registry of suites, memory handles, the
# call monitor with fault injection, the utility callbacks and the command
# driver of an effect instance.
target_sources(nqhost PRIVATE
  ${NQ_HOST_DIR}/Source/BasicSuiteImpl.cpp
  ${NQ_HOST_DIR}/Source/CallMonitor.cpp
  ${NQ_HOST_DIR}/Source/EffectInstance.cpp
  ${NQ_HOST_DIR}/Source/HandleStore.cpp
  ${NQ_HOST_DIR}/Source/HandleSuiteImpl.cpp
  ${NQ_HOST_DIR}/Source/PluginLibrary.cpp
  ${NQ_HOST_DIR}/Source/Host.cpp
  ${NQ_HOST_DIR}/Source/SuiteRegistry.cpp
  ${NQ_HOST_DIR}/Source/UtilCallbacksImpl.cpp)
target_link_libraries(nqhost PUBLIC ${CMAKE_DL_LIBS})
