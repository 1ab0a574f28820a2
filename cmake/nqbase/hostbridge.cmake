# Host bridge: entry points, command dispatch, error reports, the per-call
# thread context and host handles. The host SDK's suite helper code is part
# of the plug-in, so it is compiled here.
target_sources(nqbase PRIVATE
  ${PROJECT_SOURCE_DIR}/platform/ae/AEGP_SuiteHandler.cpp
  ${PROJECT_SOURCE_DIR}/platform/ae/AEFX_SuiteHelper.cpp
  ${NQ_BASE_DIR}/Source/AE/MissingSuiteErrorAE.cpp)
