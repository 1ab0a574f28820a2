#pragma once

// The effect's PiPL bytes, built at compile time from its names, version and
// output flags.

#include "Plugin.h"

#include <PluginBase/AE/PiPLAE.h>
#include <PluginBase/AE/VersionAE.h>

inline constexpr nq::PiPLDescription kMirvoPiPLDescription{
    .name = "Mirvo",
    .matchName = "quorvane Mirvo",
    .category = "quorvane",
    .entryPoint = "EffectMain",
    .version = nq::kHostVersion,
    .outFlags = Plugin::kOutFlags,
    .outFlags2 = Plugin::kOutFlags2,
};

inline constexpr auto kMirvoPiPL = nq::MakePiPL<nq::PiPLSize(kMirvoPiPLDescription)>(kMirvoPiPLDescription);
