# The framework's shader table, registered by the Render constructor after the
# effect's. One line per shader, in registration order (cmake/Shaders.cmake).
nq_shader_table(nq_framework_shaders
  TARGET nq_framework_shader_table
  FUNCTION nq::render::RegisterFrameworkEmbeddedShaders
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
  INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/../Include)

nq_embedded_shader(nq_framework_shaders TextDrawing FILE TextDrawing.hlsl VERTEX VSMain PIXEL PSMain)
nq_embedded_shader(nq_framework_shaders ImGuiDrawing FILE ImGuiDrawing.hlsl VERTEX VSMain PIXEL PSMain)
nq_embedded_shader(nq_framework_shaders CopyToU8RGBATexture FILE CopyToU8Texture.hlsl COMPUTE CSCopyRGBA
  VARIANTS "" "NQ_ALPHA_PLEMULTIPLY=1" "NQ_ARGB=1" "NQ_ARGB=1,NQ_ALPHA_PLEMULTIPLY=1" "NQ_SRGB=1" "NQ_SRGB=1,NQ_ALPHA_PLEMULTIPLY=1" "NQ_SRGB=1,NQ_ARGB=1" "NQ_SRGB=1,NQ_ARGB=1,NQ_ALPHA_PLEMULTIPLY=1")
nq_embedded_shader(nq_framework_shaders CopyToU8RGBTexture FILE CopyToU8Texture.hlsl COMPUTE CSCopyRGB VARIANTS "" "NQ_SRGB=1")
nq_embedded_shader(nq_framework_shaders CopyToU8AlphaTexture FILE CopyToU8Texture.hlsl COMPUTE CSCopyAlpha)
nq_embedded_shader(nq_framework_shaders CopyTo16RGBATexture FILE CopyTo16Texture.hlsl COMPUTE CSCopyRGBA
  VARIANTS "NQ_TYPE=F16" "NQ_TYPE=F16,NQ_ALPHA_PLEMULTIPLY=1" "NQ_TYPE=U16" "NQ_TYPE=U16,NQ_ALPHA_PLEMULTIPLY=1" "NQ_TYPE=I16" "NQ_TYPE=I16,NQ_ALPHA_PLEMULTIPLY=1" "NQ_ARGB=1,NQ_TYPE=F16" "NQ_ARGB=1,NQ_TYPE=F16,NQ_ALPHA_PLEMULTIPLY=1" "NQ_ARGB=1,NQ_TYPE=U16" "NQ_ARGB=1,NQ_TYPE=U16,NQ_ALPHA_PLEMULTIPLY=1" "NQ_ARGB=1,NQ_TYPE=I16" "NQ_ARGB=1,NQ_TYPE=I16,NQ_ALPHA_PLEMULTIPLY=1" "NQ_SRGB=1,NQ_TYPE=F16" "NQ_SRGB=1,NQ_TYPE=F16,NQ_ALPHA_PLEMULTIPLY=1" "NQ_SRGB=1,NQ_TYPE=U16" "NQ_SRGB=1,NQ_TYPE=U16,NQ_ALPHA_PLEMULTIPLY=1" "NQ_SRGB=1,NQ_TYPE=I16" "NQ_SRGB=1,NQ_TYPE=I16,NQ_ALPHA_PLEMULTIPLY=1" "NQ_SRGB=1,NQ_ARGB=1,NQ_TYPE=F16" "NQ_SRGB=1,NQ_ARGB=1,NQ_TYPE=F16,NQ_ALPHA_PLEMULTIPLY=1" "NQ_SRGB=1,NQ_ARGB=1,NQ_TYPE=U16" "NQ_SRGB=1,NQ_ARGB=1,NQ_TYPE=U16,NQ_ALPHA_PLEMULTIPLY=1" "NQ_SRGB=1,NQ_ARGB=1,NQ_TYPE=I16" "NQ_SRGB=1,NQ_ARGB=1,NQ_TYPE=I16,NQ_ALPHA_PLEMULTIPLY=1")
nq_embedded_shader(nq_framework_shaders CopyTo16RGBTexture FILE CopyTo16Texture.hlsl COMPUTE CSCopyRGB
  VARIANTS "NQ_TYPE=F16" "NQ_TYPE=U16" "NQ_TYPE=I16" "NQ_SRGB=1,NQ_TYPE=F16" "NQ_SRGB=1,NQ_TYPE=U16" "NQ_SRGB=1,NQ_TYPE=I16")
nq_embedded_shader(nq_framework_shaders CopyTo16AlphaTexture FILE CopyTo16Texture.hlsl COMPUTE CSCopyAlpha VARIANTS "NQ_TYPE=F16" "NQ_TYPE=U16" "NQ_TYPE=I16")
nq_embedded_shader(nq_framework_shaders CopyToF32RGBATexture FILE CopyToF32Texture.hlsl COMPUTE CSCopyRGBA
  VARIANTS "" "NQ_ALPHA_PLEMULTIPLY=1" "NQ_ARGB=1" "NQ_ARGB=1,NQ_ALPHA_PLEMULTIPLY=1" "NQ_SRGB=1" "NQ_SRGB=1,NQ_ALPHA_PLEMULTIPLY=1" "NQ_SRGB=1,NQ_ARGB=1" "NQ_SRGB=1,NQ_ARGB=1,NQ_ALPHA_PLEMULTIPLY=1")
nq_embedded_shader(nq_framework_shaders CopyToF32RGBTexture FILE CopyToF32Texture.hlsl COMPUTE CSCopyRGB VARIANTS "" "NQ_SRGB=1")
nq_embedded_shader(nq_framework_shaders CopyToF32AlphaTexture FILE CopyToF32Texture.hlsl COMPUTE CSCopyAlpha)
# Read-back kernels: one file per channel type, one entry point per channel order.
foreach(type U8 U16 I16 F16 F32)
  foreach(channels RGBA SRGBA RGB SRGB Alpha ARGB SARGB)
    nq_embedded_shader(nq_framework_shaders Copy${type}${channels} FILE Copy${type}.hlsl COMPUTE CSCopy${channels}
      VARIANTS "" "NQ_MSAA=1")
  endforeach()
endforeach()
nq_embedded_shader(nq_framework_shaders WaveGetLaneCount FILE WaveGetLaneCount.hlsl COMPUTE WaveGetLaneCountKernel)
nq_embedded_shader(nq_framework_shaders SetIndexes FILE SetIndexes.hlsl COMPUTE CSSetIndexes)
nq_embedded_shader(nq_framework_shaders SetIndexesWrapped FILE SetIndexesWrapped.hlsl COMPUTE CSSetIndexesWrapped VARIANTS "" "NQ_INDIRECT=1")
nq_embedded_shader(nq_framework_shaders FfxParallelSortCalcConstants FILE ParallelSortCalcConstants.hlsl COMPUTE FfxParallelSortCalcConstants)
nq_embedded_shader(nq_framework_shaders FfxParallelSortCopyConstants FILE ParallelSortCopyConstants.hlsl COMPUTE FfxParallelSortCopyConstants)
nq_embedded_shader(nq_framework_shaders FfxParallelSortCalcIndirectArgs FILE ParallelSortCalcIndirectArgs.hlsl COMPUTE FfxParallelSortCalcIndirectArgs)
nq_embedded_shader(nq_framework_shaders FfxParallelSortReduce FILE ParallelSortReduce.hlsl COMPUTE FfxParallelSortReduce VARIANTS "" "SHADER_AVAILABLE_WAVEBASIC=1")
nq_embedded_shader(nq_framework_shaders FfxParallelSortScanAdd FILE ParallelSortScanAdd.hlsl COMPUTE FfxParallelSortScanAdd VARIANTS "" "SHADER_AVAILABLE_WAVEBASIC=1")
nq_embedded_shader(nq_framework_shaders FfxParallelSortScan FILE ParallelSortScan.hlsl COMPUTE FfxParallelSortScan VARIANTS "" "SHADER_AVAILABLE_WAVEBASIC=1")
nq_embedded_shader(nq_framework_shaders FfxParallelSortScatter FILE ParallelSortScatter.hlsl COMPUTE FfxParallelSortScatter VARIANTS "" "SHADER_AVAILABLE_WAVEBASIC=1")
nq_embedded_shader(nq_framework_shaders FfxParallelSortCount FILE ParallelSortCount.hlsl COMPUTE FfxParallelSortCount VARIANTS "" "SHADER_AVAILABLE_WAVEBASIC=1")
nq_embedded_shader(nq_framework_shaders TransformPosition FILE TransformPosition.hlsl COMPUTE CSTransformPosition VARIANTS "" "NQ_MODIFY_POSITION=1")
nq_embedded_shader(nq_framework_shaders ComputeTriangleCentroids FILE ComputeTriangleCentroids.hlsl COMPUTE CSComputeTriangleCentroids)
nq_embedded_shader(nq_framework_shaders ComputeTriangleAABB FILE ComputeTriangleAABB.hlsl COMPUTE CSComputeTriangleAABB)
nq_embedded_shader(nq_framework_shaders ComputePointAABB FILE ComputePointAABB.hlsl COMPUTE CSComputePointAABB)
nq_embedded_shader(nq_framework_shaders ReduceAABB FILE ReduceAABB.hlsl COMPUTE CSReduceAABB)
nq_embedded_shader(nq_framework_shaders ComputeMortonCodes FILE ComputeMortonCodes.hlsl COMPUTE CSComputeMortonCodes)
nq_embedded_shader(nq_framework_shaders ComputeLBVHInitNodes FILE ComputeLBVHInitNodes.hlsl COMPUTE CSComputeLBVHInitNodes)
nq_embedded_shader(nq_framework_shaders ComputeLBVHHierarchy FILE ComputeLBVHHierarchy.hlsl COMPUTE CSComputeLBVHHierarchy)
nq_embedded_shader(nq_framework_shaders ComputeLBVHBoundsResetMaxDepth FILE ComputeLBVHBoundsResetMaxDepth.hlsl COMPUTE CSComputeLBVHBoundsResetMaxDepth)
nq_embedded_shader(nq_framework_shaders ComputeLBVHBoundsNodeLevels FILE ComputeLBVHBoundsNodeLevels.hlsl COMPUTE CSComputeLBVHBoundsNodeLevels)
nq_embedded_shader(nq_framework_shaders ComputeLBVHBoundsFindMaxDepth FILE ComputeLBVHBoundsFindMaxDepth.hlsl COMPUTE CSComputeLBVHBoundsFindMaxDepth)
nq_embedded_shader(nq_framework_shaders ComputeLBVHBoundsResetRootCount FILE ComputeLBVHBoundsResetRootCount.hlsl COMPUTE CSComputeLBVHBoundsResetRootCount)
nq_embedded_shader(nq_framework_shaders ComputeLBVHBoundsCollectRoots FILE ComputeLBVHBoundsCollectRoots.hlsl COMPUTE CSComputeLBVHBoundsCollectRoots)
nq_embedded_shader(nq_framework_shaders ComputeLBVHBoundsBuildDispatchArgs FILE ComputeLBVHBoundsBuildDispatchArgs.hlsl COMPUTE CSComputeLBVHBoundsBuildDispatchArgs)
nq_embedded_shader(nq_framework_shaders ComputeLBVHBoundsRangeInGroup FILE ComputeLBVHBoundsRangeInGroup.hlsl COMPUTE CSComputeLBVHBoundsRangeInGroup)
nq_embedded_shader(nq_framework_shaders ConvertNone FILE Convert.hlsl VERTEX VSMain PIXEL PSConvertNone)
nq_embedded_shader(nq_framework_shaders ConvertUnmultiply FILE Convert.hlsl VERTEX VSMain PIXEL PSConvertUnmultiply)

nq_finish_shader_table(nq_framework_shaders)
