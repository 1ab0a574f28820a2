/*
 * Adapts PF_WorldSuite2's plain function pointers to the current host's WorldStore, routing each
 * call through detail::SuiteCall under its suite name.
 */
#include "WorldSuiteImpl.h"

#include "Core/SuiteCall.h"

#include <NqHost/Host.h>

namespace nq::host {

namespace {

// The progress pointer and the boolean flag are ignored; the store decides everything from the
// size and the format.
PF_Err NewWorld(PF_ProgPtr, A_long width, A_long height, PF_Boolean, PF_PixelFormat format, PF_EffectWorld* world) {
    return detail::SuiteCall("PF_NewWorld", [&](Host& host) { return host.Worlds().NewWorld(width, height, format, world); });
}

PF_Err DisposeWorld(PF_ProgPtr, PF_EffectWorld* world) {
    return detail::SuiteCall("PF_DisposeWorld", [&](Host& host) { return host.Worlds().DisposeWorld(world); });
}

PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
    return detail::SuiteCall("PF_GetPixelFormat", [&](Host& host) { return host.Worlds().GetPixelFormat(world, format); });
}

}  // namespace

PF_WorldSuite2 MakeWorldSuite() {
    PF_WorldSuite2 suite{};
    suite.PF_NewWorld = &NewWorld;
    suite.PF_DisposeWorld = &DisposeWorld;
    suite.PF_GetPixelFormat = &GetPixelFormat;
    return suite;
}

}  // namespace nq::host
