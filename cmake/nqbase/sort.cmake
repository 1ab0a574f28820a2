# GPU radix sort: dispatch arithmetic, the wave-lane probe and the sorter.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/RenderUtils/RadixSortConstants.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/WaveGetLaneCount.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/ParallelSort.cpp)
