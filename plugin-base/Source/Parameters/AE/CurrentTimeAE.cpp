/*
 * Returns the current call's time from the host's in_data, as current time, time step and time
 * scale.
 */
#include <PluginBase/Parameters/AE/CurrentTimeAE.h>

#include <PluginBase/AE/ThreadContextAE.h>

namespace nq {

Time GetCurrentTimeAE() {
    const PF_InData* in = InData();
    return {in->current_time, in->time_step, in->time_scale};
}

}  // namespace nq
