# The effect's frame renderer: camera projection, the per-thread frame cache
# with its grow-only buffers, the draw passes and the recording of a frame.
# A static library of its own, so that tests reach it without the plug-in's
# exported entry points.
add_library(mirvo_frame STATIC
  ${NQ_EFFECT_DIR}/CameraProjection.cpp
  ${NQ_EFFECT_DIR}/DrawPasses.cpp
  ${NQ_EFFECT_DIR}/FrameCache.cpp
  ${NQ_EFFECT_DIR}/FrameDriver.cpp
  ${NQ_EFFECT_DIR}/FrameRender.cpp
  ${NQ_EFFECT_DIR}/ModelMatrix.cpp
  ${NQ_EFFECT_DIR}/WireBatchPlan.cpp)
target_include_directories(mirvo_frame PUBLIC ${NQ_EFFECT_DIR})
target_link_libraries(mirvo_frame PUBLIC nqbase mirvo_packed_parameters mirvo_wires)
nq_target_warnings(mirvo_frame)
# Plugin::Draw of the plug-in object lives in the frame library.
target_link_libraries(mirvo_effect PUBLIC mirvo_frame)
target_link_libraries(Mirvo PRIVATE mirvo_frame)

# The frame's draw shaders, added to a shader table whose SOURCE_DIR is
# Shaders/ and whose include path holds the packed parameters' shader view.
function(mirvo_add_frame_shaders table)
  nq_embedded_shader(${table} DrawWire FILE DrawWire.hlsl VERTEX VSMain PIXEL PSMain)
  nq_embedded_shader(${table} DrawWireEnvMap FILE DrawWireEnvMap.hlsl VERTEX VSMain PIXEL PSMain)
  nq_embedded_shader(${table} DrawWireDepth FILE DrawWireDepth.hlsl VERTEX VSMain PIXEL PSMain)
  nq_embedded_shader(${table} DrawDepthBackground FILE DrawDepthBackground.hlsl VERTEX VSMain PIXEL PSMain)
  nq_embedded_shader(${table} DrawObj FILE DrawObj.hlsl VERTEX VSMain PIXEL PSMain)
  nq_embedded_shader(${table} DrawContour FILE DrawContour.hlsl VERTEX VSMain PIXEL PSMain)
  nq_embedded_shader(${table} DrawSourceQuad FILE DrawSourceQuad.hlsl VERTEX VSMain PIXEL PSMain)
  nq_embedded_shader(${table} DrawSourceQuadDepth FILE DrawSourceQuadDepth.hlsl VERTEX VSMain PIXEL PSMain)
endfunction()
