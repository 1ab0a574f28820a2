#pragma once

// A Vulkan render with a render context bound to the test's thread, for the
// frame's device tests: one-shot submissions on the context's queue, float
// render targets, and texel read-back. Skips where no Vulkan device exists;
// any validation error fails the test (VulkanTest).

#include "VulkanFixture.h"
#include "VulkanTestHelpers.h"

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Texture.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/packing.hpp>

namespace frametest {

using namespace nq::render;

// Four floats per texel, row after row (row 0 at the top of the image).
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> texels;

    std::array<float, 4> At(int32_t x, int32_t y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
    }
};

// Writes the image as an 8-bit RGBA PNG (values clamped to 0..1), for a
// person to look at; returns false when the file could not be written.
bool SavePng(const Image& image, const std::string& path);

// Saves the image as frames/<name>.png below the test's working folder, for a
// person to look at; a file that cannot be written fails the test.
void SaveFrame(const Image& image, const std::string& name);
// The same under a name made from a table case's words: "<prefix>-<words>"
// with every space and comma a dash.
void SaveCaseFrame(const Image& image, const std::string& prefix, const std::string& what);

// Texel values other than zero: none in a cleared frame.
int64_t CountNonZero(const Image& image);

class FrameDeviceTest : public VulkanContextTest {
protected:
    FrameDeviceTest() : VulkanContextTest("frame test") {}

    UniquePtr<Texture> MakeTarget(int32_t width, int32_t height, std::array<double, 4> clearColor,
                                  Format format = Format::R32G32B32A32Float) {
        TextureDescription description;
        description.format = format;
        description.width = width;
        description.height = height;
        description.usage = TextureUsage::RenderTarget;
        description.clearColor = clearColor;
        return Device().CreateTexture("target", description, HeapType::Default, TextureState::Common);
    }

    // An upload buffer holding the values' bytes.
    template <typename T>
    UniquePtr<Buffer> MakeUpload(const std::vector<T>& values) {
        std::vector<uint8_t> bytes(values.size() * sizeof(T));
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return vktest::MakeUpload(Device(), bytes);
    }

    // The texels of a four-channel texture of 8 or 16 bits (unsigned
    // normalised), half or full floats, as floats.
    Image ReadImage(Texture& texture) {
        const SubresourceFootprint footprint = texture.GetSubresourceFootprint({0, 0});
        auto readback = vktest::MakeReadback(Device(), static_cast<uint64_t>(footprint.totalBytes));
        Submit([&](CommandList& list) {
            auto copy = list.CreateCopyCommandEncoder();
            copy->TextureTransitionBarrier(texture, TextureState::CopySource);
            vktest::BeginReadback(*copy, *readback);
            copy->CopyToBufferFromTexture(*readback, 0, texture, {0, 0});
            vktest::EndReadback(*copy, *readback);
            copy->EndEncoding();
        });
        const std::vector<uint8_t> bytes = vktest::Read(*readback);
        Image image;
        image.width = texture.GetDescription().width;
        image.height = texture.GetDescription().height;
        image.texels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
        const Format format = texture.GetDescription().format;
        const size_t channels = static_cast<size_t>(image.width) * 4;
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* row = bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(footprint.rowPitch);
            float* out = image.texels.data() + static_cast<size_t>(y) * channels;
            for (size_t i = 0; i < channels; ++i) {
                switch (format) {
                    case Format::R8G8B8A8Unorm:
                        out[i] = static_cast<float>(row[i]) / 255.0f;
                        break;
                    case Format::R16G16B16A16Unorm: {
                        uint16_t value;
                        std::memcpy(&value, row + 2 * i, 2);
                        out[i] = static_cast<float>(value) / 65535.0f;
                        break;
                    }
                    case Format::R16G16B16A16Float: {
                        uint16_t value;
                        std::memcpy(&value, row + 2 * i, 2);
                        out[i] = glm::unpackHalf1x16(value);
                        break;
                    }
                    default:
                        std::memcpy(out + i, row + 4 * i, 4);
                        break;
                }
            }
        }
        return image;
    }
};

}  // namespace frametest
