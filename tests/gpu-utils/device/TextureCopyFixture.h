#pragma once

// A Vulkan render with a bound render context for the texture upload and
// read-back tests, textures of both float formats, raw texel read-back and
// the half-float conversions the CPU references need.

#include "VulkanFixture.h"
#include "VulkanTestHelpers.h"

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Texture.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace texturetest {

using namespace nq::render;

// IEEE half to float.
inline float HalfToFloat(uint16_t half) {
    const uint32_t sign = (half >> 15) & 1u;
    const int32_t exponent = (half >> 10) & 0x1F;
    const uint32_t mantissa = half & 0x3FFu;
    float value;
    if (exponent == 0) {
        value = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa == 0 ? INFINITY : NAN;
    } else {
        value = std::ldexp(static_cast<float>(mantissa | 0x400u), exponent - 25);
    }
    return sign ? -value : value;
}

// Float to IEEE half, rounding to nearest even.
inline uint16_t FloatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t absolute = bits & 0x7FFFFFFFu;
    if (absolute >= 0x7F800000u) {
        return static_cast<uint16_t>(sign | 0x7C00u | (absolute > 0x7F800000u ? 0x200u : 0u));
    }
    if (absolute >= 0x477FF000u) {  // rounds to beyond the largest half
        return static_cast<uint16_t>(sign | 0x7C00u);
    }
    if (absolute < 0x38800000u) {  // subnormal half or zero
        float magnitude;
        std::memcpy(&magnitude, &absolute, 4);
        const float scaled = magnitude * 16777216.0f;  // 2^24 units
        return static_cast<uint16_t>(sign | static_cast<uint32_t>(std::nearbyint(scaled)));
    }
    const uint32_t rounded = absolute + 0xFFFu + ((absolute >> 13) & 1u);
    return static_cast<uint16_t>(sign | ((rounded - 0x38000000u) >> 13));
}

inline float QuantizeHalf(float value) { return HalfToFloat(FloatToHalf(value)); }

// One step of a half float near the value: devices may round conversions to
// half either way.
inline float HalfTolerance(float value) { return std::abs(value) / 1024.0f + 1e-7f; }

class TextureCopyTest : public VulkanContextTest {
protected:
    TextureCopyTest() : VulkanContextTest("texture copy") {}

    // A texture the upload writes: float texels, one or more array slices.
    UniquePtr<Texture> MakeArrayTexture(bool wide, int32_t width, int32_t height, int32_t slices = 1) {
        TextureDescription description;
        description.format = wide ? Format::R32G32B32A32Float : Format::R16G16B16A16Float;
        description.width = width;
        description.height = height;
        description.depthOrArraySize = slices;
        description.isArray = true;
        description.usage = TextureUsage::UnorderedAccess;
        return Device().CreateTexture("upload target", description, HeapType::Default, TextureState::Common);
    }

    // A plain 2-D texture the read-back reads, filled with texels (four
    // floats each, row after row).
    UniquePtr<Texture> MakeSourceTexture(int32_t width, int32_t height, const std::vector<float>& texels) {
        TextureDescription description;
        description.format = Format::R32G32B32A32Float;
        description.width = width;
        description.height = height;
        description.usage = TextureUsage::UnorderedAccess;
        auto texture = Device().CreateTexture("read-back source", description, HeapType::Default,
                                              TextureState::Common);
        const SubresourceFootprint footprint = texture->GetSubresourceFootprint({0, 0});
        std::vector<uint8_t> bytes(static_cast<size_t>(footprint.totalBytes), 0);
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(footprint.rowPitch),
                        texels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                        static_cast<size_t>(width) * 16);
        }
        auto upload = vktest::MakeUpload(Device(), bytes);
        Submit([&](CommandList& list) {
            auto copy = list.CreateCopyCommandEncoder();
            copy->TextureTransitionBarrier(*texture, TextureState::CopyDest);
            copy->CopyToTextureFromBuffer(*texture, {0, 0}, *upload, 0);
            copy->EndEncoding();
        });
        return texture;
    }

    // The texels of one slice as floats, four per texel, row after row.
    std::vector<float> ReadTexels(Texture& texture, int32_t slice = 0) {
        const SubresourceFootprint footprint = texture.GetSubresourceFootprint({0, slice});
        auto readback = vktest::MakeReadback(Device(), static_cast<uint64_t>(footprint.totalBytes));
        Submit([&](CommandList& list) {
            auto copy = list.CreateCopyCommandEncoder();
            copy->TextureTransitionBarrier(texture, TextureState::CopySource);
            vktest::BeginReadback(*copy, *readback);
            copy->CopyToBufferFromTexture(*readback, 0, texture, {0, slice});
            vktest::EndReadback(*copy, *readback);
            copy->EndEncoding();
        });
        const std::vector<uint8_t> bytes = vktest::Read(*readback);
        const bool wide = texture.GetDescription().format == Format::R32G32B32A32Float;
        const int32_t width = texture.GetDescription().width;
        std::vector<float> texels;
        for (int32_t y = 0; y < footprint.height; ++y) {
            const uint8_t* row = bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(footprint.rowPitch);
            for (int32_t i = 0; i < width * 4; ++i) {
                if (wide) {
                    float value;
                    std::memcpy(&value, row + i * 4, 4);
                    texels.push_back(value);
                } else {
                    uint16_t half;
                    std::memcpy(&half, row + i * 2, 2);
                    texels.push_back(HalfToFloat(half));
                }
            }
        }
        return texels;
    }

};

}  // namespace texturetest
