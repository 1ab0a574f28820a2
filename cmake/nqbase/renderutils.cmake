# GPU utilities: shader wrappers, command-list wrapper, constant slots,
# per-format pipelines and the position transform; and the render core's
# per-thread framework cache they fill.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Render/ThreadResourcesCache.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/CommandListWrapper.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/ComputeShaderWrapperBase.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/DynamicConstantsBuffer.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/GraphicsPipelineByFormat.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/RenderShaderWrapperBase.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/RenderShaderWrapperKeys.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/ShaderWrapperBase.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/TransformPosition.cpp)
# Texture upload and read-back with pixel conversion.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/RenderUtils/CopyFromBufferToTexture.cpp
  ${NQ_BASE_DIR}/Source/RenderUtils/CopyFromTextureToBuffer.cpp)
