#pragma once

#include <AE_EffectSuites.h>

namespace nq::host {

// "PF World Suite" over Host::Current().Worlds(). Named calls PF_NewWorld,
// PF_DisposeWorld and PF_GetPixelFormat.
PF_WorldSuite2 MakeWorldSuite();

}  // namespace nq::host
