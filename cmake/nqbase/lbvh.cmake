# Bounding boxes and the linear bounding-volume hierarchy build.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/RenderUtils/AABBComputer.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/AABBWrappers.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/LBVHBuilder.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/LBVHBoundsWrappers.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/LBVHWrappers.cpp)
