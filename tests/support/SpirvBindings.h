#pragma once

// The binding numbers a compiled stage's SPIR-V decorates, for checking
// that a wrapper's root signature declares every binding its shaders use.

#include <PluginBase/Render/EmbeddedShaderData.h>

#include <cstddef>
#include <cstdint>
#include <set>

namespace nq::test {

inline std::set<uint32_t> ModuleBindings(const nq::render::EmbeddedShaderStage& stage) {
    constexpr uint32_t kOpDecorate = 71;
    constexpr uint32_t kDecorationBinding = 33;
    std::set<uint32_t> bindings;
    const auto* words = static_cast<const uint32_t*>(stage.mData);
    const size_t count = stage.mSize / 4;
    for (size_t at = 5; at < count;) {
        const uint32_t length = words[at] >> 16;
        if (length == 0) {
            break;
        }
        if ((words[at] & 0xFFFFu) == kOpDecorate && length >= 4 && words[at + 2] == kDecorationBinding) {
            bindings.insert(words[at + 3]);
        }
        at += length;
    }
    return bindings;
}

}  // namespace nq::test
