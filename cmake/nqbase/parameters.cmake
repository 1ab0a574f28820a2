# Parameter system: descriptions, value getters, setters and properties.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Parameters/ImageInteractInfoPlaceholder.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterCurrentValueGetter.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterCurrentValueGetterFromTemporal.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterDefaults.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterDefaultValueGetter.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterDescription.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterDescriptionGetter.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterDescriptionLoader.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterInitialProperties.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterProperties.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterTemporalValueGetter.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterTypes.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParameterValueSetter.cpp
  ${NQ_BASE_DIR}/Source/Parameters/ParametersManagerBase.cpp
  ${NQ_BASE_DIR}/Source/Parameters/SpatialValues.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/CurrentTimeAE.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/HostValuesAE.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/ParameterConversionAE.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/ParameterCurrentValueGetterAE.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/ParameterCurrentValueGetterFromTemporalAE.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/ParameterPropertiesAE.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/ParameterTemporalValueGetterAE.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/ParameterValueSetterAE.cpp)
