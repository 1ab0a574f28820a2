# The host's compute cache and hash suites and its world suite with the
# worlds it hands out.
target_sources(nqhost PRIVATE
  ${NQ_HOST_DIR}/Source/ComputeCacheStore.cpp
  ${NQ_HOST_DIR}/Source/ComputeCacheSuiteImpl.cpp
  ${NQ_HOST_DIR}/Source/WorldStore.cpp
  ${NQ_HOST_DIR}/Source/WorldSuiteImpl.cpp)
