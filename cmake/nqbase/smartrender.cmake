# Smart render: clip requests and clip access, smart pre-render and render,
# the render state from the plug-in's hooks, the state dump and TGA writer.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/Parameters/ClipRequest.cpp
  ${NQ_BASE_DIR}/Source/Parameters/AE/ClipInfoGetterAE.cpp
  ${NQ_BASE_DIR}/Source/AE/ClipContentProviderAE.cpp
  ${NQ_BASE_DIR}/Source/AE/PluginBaseAESmartRender.cpp
  ${NQ_BASE_DIR}/Source/PluginBaseCommonState.cpp
  ${NQ_BASE_DIR}/Source/PluginBaseCommonDraw.cpp
  ${NQ_BASE_DIR}/Source/PluginStateJSON.cpp
  ${NQ_BASE_DIR}/Source/StateDump.cpp
  ${NQ_BASE_DIR}/Source/Misc/HalfFloat.cpp
  ${NQ_BASE_DIR}/Source/Misc/TGAFile.cpp
  ${NQ_BASE_DIR}/Source/RenderTiling.cpp
  ${NQ_BASE_DIR}/Source/ClipsTextures.cpp
  ${NQ_BASE_DIR}/Source/PluginBaseCommonClips.cpp)
