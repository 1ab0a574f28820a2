# The framework's shader table, registered by the Render constructor after the
# effect's. One line per shader, in registration order (cmake/Shaders.cmake).
nq_shader_table(nq_framework_shaders
  TARGET nqbase
  FUNCTION nq::render::RegisterFrameworkEmbeddedShaders
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

nq_embedded_shader(nq_framework_shaders TextDrawing FILE TextDrawing.hlsl VERTEX VSMain PIXEL PSMain)
nq_embedded_shader(nq_framework_shaders ImGuiDrawing FILE ImGuiDrawing.hlsl VERTEX VSMain PIXEL PSMain)
nq_embedded_shader(nq_framework_shaders WaveGetLaneCount FILE WaveGetLaneCount.hlsl COMPUTE WaveGetLaneCountKernel)
nq_embedded_shader(nq_framework_shaders SetIndexes FILE SetIndexes.hlsl COMPUTE CSSetIndexes)
nq_embedded_shader(nq_framework_shaders FfxParallelSortCalcConstants FILE ParallelSortCalcConstants.hlsl COMPUTE FfxParallelSortCalcConstants)
nq_embedded_shader(nq_framework_shaders FfxParallelSortCopyConstants FILE ParallelSortCopyConstants.hlsl COMPUTE FfxParallelSortCopyConstants)
nq_embedded_shader(nq_framework_shaders FfxParallelSortCalcIndirectArgs FILE ParallelSortCalcIndirectArgs.hlsl COMPUTE FfxParallelSortCalcIndirectArgs)
nq_embedded_shader(nq_framework_shaders FfxParallelSortReduce FILE ParallelSortReduce.hlsl COMPUTE FfxParallelSortReduce VARIANTS "" "SHADER_AVAILABLE_WAVEBASIC=1")
nq_embedded_shader(nq_framework_shaders FfxParallelSortScanAdd FILE ParallelSortScanAdd.hlsl COMPUTE FfxParallelSortScanAdd VARIANTS "" "SHADER_AVAILABLE_WAVEBASIC=1")
nq_embedded_shader(nq_framework_shaders FfxParallelSortScan FILE ParallelSortScan.hlsl COMPUTE FfxParallelSortScan VARIANTS "" "SHADER_AVAILABLE_WAVEBASIC=1")
nq_embedded_shader(nq_framework_shaders FfxParallelSortScatter FILE ParallelSortScatter.hlsl COMPUTE FfxParallelSortScatter VARIANTS "" "SHADER_AVAILABLE_WAVEBASIC=1")
nq_embedded_shader(nq_framework_shaders FfxParallelSortCount FILE ParallelSortCount.hlsl COMPUTE FfxParallelSortCount VARIANTS "" "SHADER_AVAILABLE_WAVEBASIC=1")
nq_embedded_shader(nq_framework_shaders TransformPosition FILE TransformPosition.hlsl COMPUTE CSTransformPosition VARIANTS "" "NQ_MODIFY_POSITION=1")

nq_finish_shader_table(nq_framework_shaders)
