/*
 * Builds the version text and answers version queries from the kVersion constants. The text looks
 * like "v1.2.3", with "beta" appended for beta builds. The three exported functions return one
 * part each through a single switch.
 */
#include <PluginBase/AE/VersionAE.h>

#include <fmt/format.h>

namespace nq {

namespace {

enum class VersionPart { Major, Minor, Bug };

int32_t GetVersionPart(VersionPart part) {
    switch (part) {
    case VersionPart::Major: return kVersionMajor;
    case VersionPart::Minor: return kVersionMinor;
    case VersionPart::Bug: return kVersionBug;
    }
    // Reached only for a value outside the enum, which then reads as version 0.
    return 0;
}

}  // namespace

std::string FormatVersionText(int major, int minor, int bug, bool beta) {
    // Major 1, minor 2, bug 3 with beta gives "v1.2.3beta"; without beta it gives "v1.2.3".
    return fmt::format("v{}.{}.{}{}", major, minor, bug, beta ? "beta" : "");
}

std::string GetVersionText() {
    return FormatVersionText(kVersionMajor, kVersionMinor, kVersionBug, kVersionBeta);
}

}  // namespace nq

int32_t nqGetMajorVersion() {
    return nq::GetVersionPart(nq::VersionPart::Major);
}

int32_t nqGetMinorVersion() {
    return nq::GetVersionPart(nq::VersionPart::Minor);
}

int32_t nqGetBugVersion() {
    return nq::GetVersionPart(nq::VersionPart::Bug);
}
