# GPU radix sort: dispatch arithmetic and the sorter.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/RenderUtils/RadixSortConstants.cpp)
