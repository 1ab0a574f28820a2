#pragma once

#include <AE_Effect.h>

namespace nq::host {

// The value between two keys at t (0 at a, 1 at b) for a parameter of the
// given type: numbers linearly, everything else held at a.
PF_ParamDefUnion InterpolateParamValue(PF_ParamType type, const PF_ParamDefUnion& a, const PF_ParamDefUnion& b,
                                       double t);

}  // namespace nq::host
