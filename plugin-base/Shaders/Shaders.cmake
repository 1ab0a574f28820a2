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
nq_embedded_shader(nq_framework_shaders TransformPosition FILE TransformPosition.hlsl COMPUTE CSTransformPosition VARIANTS "" "NQ_MODIFY_POSITION=1")

nq_finish_shader_table(nq_framework_shaders)
