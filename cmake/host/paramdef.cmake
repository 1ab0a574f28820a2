# Parameter definition as the host records it: every added definition with
# its texts copied at once, and custom-UI registrations.
target_sources(nqhost PRIVATE
  ${NQ_HOST_DIR}/Source/ParamDefinitionLog.cpp)
