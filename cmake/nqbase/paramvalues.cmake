# Custom parameter values: ramp, gradients, vector path, their JSON and
# binary forms and colour mixes.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Ramp.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/ArbHandlerAE.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/VectorPath2DQueryAE.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ColorMix.cpp
  ${NQ_BASE_DIR}/Source/Parameters/CustomBase.cpp
  ${NQ_BASE_DIR}/Source/Parameters/CustomValueJSON.cpp
  ${NQ_BASE_DIR}/Source/Parameters/Gradient.cpp
  ${NQ_BASE_DIR}/Source/Parameters/GradientColorSpace.cpp
  ${NQ_BASE_DIR}/Source/Parameters/GradientKeyJSON.cpp
  ${NQ_BASE_DIR}/Source/Parameters/VectorPath2DData.cpp)
