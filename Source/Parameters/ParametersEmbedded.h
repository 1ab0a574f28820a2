#pragma once

// The texts the build derives from the parameter description and stores in
// the library (ParametersEmbedded.cpp, generated): the description itself and
// the packing script, each zero-terminated; the lengths leave the terminator
// out.

#include <cstdint>
#include <string_view>

extern const char kParametersDescriptionText[];
extern const uint64_t kParametersDescriptionTextLength;
extern const char kPackedParametersScriptText[];
extern const uint64_t kPackedParametersScriptTextLength;

// The name the packer opens the script under.
inline constexpr char kPackedParametersScriptName[] = "Script/PackedParameters.js";

inline std::string_view GetParametersDescriptionText() {
    return {kParametersDescriptionText, kParametersDescriptionTextLength};
}

inline std::string_view GetPackedParametersScriptText() {
    return {kPackedParametersScriptText, kPackedParametersScriptTextLength};
}
