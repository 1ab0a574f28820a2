# Host suites of the AEGP layer.
target_sources(nqhost PRIVATE
  ${NQ_HOST_DIR}/Source/UtilitySuiteImpl.cpp)
