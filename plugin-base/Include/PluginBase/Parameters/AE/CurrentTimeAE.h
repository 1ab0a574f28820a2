#pragma once

#include <PluginBase/Parameters/ParameterTime.h>

namespace nq {

// The time of the running host call (current_time, time_step, time_scale).
Time GetCurrentTimeAE();

}  // namespace nq
