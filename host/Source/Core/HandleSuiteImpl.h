#pragma once

#include <AE_EffectCBSuites.h>

namespace nq::host {

// "PF Handle Suite" over Host::Current().Handles(). Named calls for fault
// injection: host_new_handle and host_lock_handle fail by returning null,
// host_resize_handle with the chosen code; unlock and dispose are counted.
PF_HandleSuite1 MakeHandleSuite();

}  // namespace nq::host
