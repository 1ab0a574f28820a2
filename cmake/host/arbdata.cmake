# Arbitrary-data parameters as the host keeps them: the plug-in's callbacks
# per selector and the lifecycle of values, keyframes, saved projects and
# copy and paste.
target_sources(nqhost PRIVATE
  ${NQ_HOST_DIR}/Source/ArbCallbacks.cpp
  ${NQ_HOST_DIR}/Source/ArbParam.cpp)
