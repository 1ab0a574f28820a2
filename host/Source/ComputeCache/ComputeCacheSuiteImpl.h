#pragma once

#include <AE_ComputeCacheSuite.h>
#include <AE_HashSuite.h>

namespace nq::host {

// "AEGP Compute Cache" over Host::Current().ComputeCache(). Each function is
// a named call of the call monitor (its suite name, e.g.
// "AEGP_ComputeIfNeededAndCheckout"), so it can be made to fail.
AEGP_ComputeCacheSuite1 MakeComputeCacheSuite();

// "AEGP Hash Suite": 128-bit FNV-1a, started from the first block and
// continued over every block mixed in. Named calls AEGP_CreateHashFromPtr
// and AEGP_HashMixInPtr.
AEGP_HashSuite1 MakeHashSuite();

}  // namespace nq::host
