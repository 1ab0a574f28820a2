# The effect's frame renderer: camera projection, the per-thread frame cache
# with its grow-only buffers, the draw passes and the recording of a frame.
# A static library of its own, so that tests reach it without the plug-in's
# exported entry points.
add_library(mirvo_frame STATIC
  ${NQ_EFFECT_DIR}/CameraProjection.cpp)
target_include_directories(mirvo_frame PUBLIC ${NQ_EFFECT_DIR})
target_link_libraries(mirvo_frame PUBLIC nqbase)
nq_target_warnings(mirvo_frame)
target_link_libraries(Mirvo PRIVATE mirvo_frame)
