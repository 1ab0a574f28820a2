# Layer parameters as file paths: reading the chosen layer's footage files
# and pointing a parameter at a file through the project objects; typed
# readers and writers of the custom values.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Parameters/AE/LayerParameterAE.cpp)
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Parameters/ParameterCustomValues.cpp)
