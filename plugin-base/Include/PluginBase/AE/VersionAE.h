#pragma once

// The plug-in's version: 1.0.0, release. The same numbers make up the host
// version word (out_data->my_version and the PiPL) and the exported version
// functions.

#include <AE_Effect.h>

#include <string>

namespace nq {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionBug = 0;
inline constexpr bool kVersionBeta = false;

constexpr A_u_long MakeHostVersion(int major, int minor, int bug, bool beta) {
    return PF_VERSION(major, minor, bug, beta ? PF_Stage_BETA : PF_Stage_RELEASE, 0);
}

inline constexpr A_u_long kHostVersion = MakeHostVersion(kVersionMajor, kVersionMinor, kVersionBug, kVersionBeta);

// "v1.0.0", with "beta" appended for a beta.
std::string FormatVersionText(int major, int minor, int bug, bool beta);
std::string GetVersionText();

}  // namespace nq

extern "C" {
DllExport int32_t nqGetMajorVersion();
DllExport int32_t nqGetMinorVersion();
DllExport int32_t nqGetBugVersion();
}
