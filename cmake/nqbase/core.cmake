target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Exception.cpp)
