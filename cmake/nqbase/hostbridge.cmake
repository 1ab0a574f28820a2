# Host bridge: entry points, command dispatch, error reports, the per-call
# thread context and host handles. The host SDK's suite helper code is part
# of the plug-in, so it is compiled here.
target_sources(nqbase PRIVATE
  ${PROJECT_SOURCE_DIR}/platform/ae/AEGP_SuiteHandler.cpp
  ${PROJECT_SOURCE_DIR}/platform/ae/AEFX_SuiteHelper.cpp
  ${NQ_BASE_DIR}/Source/AE/AEFXWorldSuiteAE.cpp
  ${NQ_BASE_DIR}/Source/AE/EffectMainAE.cpp
  ${NQ_BASE_DIR}/Source/AE/ErrorReportAE.cpp
  ${NQ_BASE_DIR}/Source/AE/HandleAE.cpp
  ${NQ_BASE_DIR}/Source/AE/MissingSuiteErrorAE.cpp
  ${NQ_BASE_DIR}/Source/AE/PluginDataEntryAE.cpp
  ${NQ_BASE_DIR}/Source/AE/ThreadContextAE.cpp
  ${NQ_BASE_DIR}/Source/AE/VersionAE.cpp)
