#pragma once

#include <AE_EffectCB.h>

namespace nq::host {

// The utility callbacks of in_data->utils: the C runtime functions.
PF_UtilCallbacks MakeUtilCallbacks();

}  // namespace nq::host
