# Records of a render (camera, lights, output, images), the render-state
# blob, the compute cache with its hashing, and the image decoders.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/CameraInfo.cpp
  ${NQ_BASE_DIR}/Source/LightInfo.cpp
  ${NQ_BASE_DIR}/Source/OutputInfo.cpp
  ${NQ_BASE_DIR}/Source/ImageInfo.cpp
  ${NQ_BASE_DIR}/Source/PluginState.cpp
  ${NQ_BASE_DIR}/Source/PluginStateBuilder.cpp
  ${NQ_BASE_DIR}/Source/PackedParameters.cpp
  ${NQ_BASE_DIR}/Source/Misc/GlmJson.cpp
  ${NQ_BASE_DIR}/Source/Misc/EulerRotation.cpp
  ${NQ_BASE_DIR}/Source/Misc/ImageFileCommon.cpp
  ${NQ_BASE_DIR}/Source/Misc/ImageFilePNG.cpp
  ${NQ_BASE_DIR}/Source/Misc/ImageFileJPEG.cpp
  ${NQ_BASE_DIR}/Source/ComputeCache/Md5.cpp
  ${NQ_BASE_DIR}/Source/ComputeCache/Hasher.cpp
  ${NQ_BASE_DIR}/Source/ComputeCache/CreateHasher.cpp
  ${NQ_BASE_DIR}/Source/ComputeCache/ComputeCacheResult.cpp
  ${NQ_BASE_DIR}/Source/ComputeCache/ComputeCache.cpp
  ${NQ_BASE_DIR}/Source/ComputeCache/ComputeCacheAE.cpp
  ${NQ_BASE_DIR}/Source/ComputeCache/HasherAE.cpp
  ${NQ_BASE_DIR}/Source/AE/ImageInfoUtilAE.cpp)
target_link_libraries(nqbase PRIVATE PNG::PNG JPEG::JPEG)
