# Host project objects: the AEGP wrappers (projects, items, compositions,
# layers, footage, effects, streams, mask paths), the plug-in base's host
# services and the file-open dialog.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/AE/AEGPObjects.cpp
  ${NQ_BASE_DIR}/Source/AE/AEGPProjectItems.cpp
  ${NQ_BASE_DIR}/Source/AE/AEGPStreams.cpp
  ${NQ_BASE_DIR}/Source/AE/AEGPMaskPaths.cpp
  ${NQ_BASE_DIR}/Source/AE/AEGPTextHelpers.cpp
  ${NQ_BASE_DIR}/Source/AE/PluginBaseAEServices.cpp
  ${NQ_BASE_DIR}/Source/AE/SceneAE.cpp
  ${NQ_BASE_DIR}/Source/Misc/Linux/ShellOpen.cpp
  ${NQ_BASE_DIR}/Source/Misc/OpenFileDialog.cpp
  ${NQ_BASE_DIR}/Source/Misc/AE/OpenFileDialogAE.cpp)
