#pragma once

#include <AE_GeneralPlug.h>

namespace nq::host {

// "AEGP Utility Suite": AEGP_RegisterWithAEGP hands out plug-in ids 1, 2, ...
// in the order of registration and notes "AEGP_RegisterWithAEGP <name>" in
// the call log. Named call for fault injection: AEGP_RegisterWithAEGP fails
// with the chosen code and hands out no id.
AEGP_UtilitySuite3 MakeUtilitySuite();

}  // namespace nq::host
