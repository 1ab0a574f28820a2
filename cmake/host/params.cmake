# Host parameter store: definitions, values and keyframes per effect
# instance, checkouts, parameter UI updates and write-back of changed values.
target_sources(nqhost PRIVATE
  ${NQ_HOST_DIR}/Source/ParamInterpolation.cpp
  ${NQ_HOST_DIR}/Source/ParamStore.cpp)
