// Host pixels through the upload, a texture and the read-back back to host
// pixels, for every channel format and layout, against the CPU reference of
// both conversions: odd widths, padded source rows, a rectangle inside a
// later array slice, and a destination offset in the read-back.

#include <PluginBase/RenderUtils/CopyFromBufferToTexture.h>
#include <PluginBase/RenderUtils/CopyFromTextureToBuffer.h>

#include <gtest/gtest.h>

#include <random>

#include "ImageCompare.h"
#include "PixelReference.h"

namespace texturetest {
namespace {

using nq::CopyFromBufferToTexture;
using nq::CopyFromTextureToBuffer;

// Builds the trace label from two name tables indexed by the enums' integer values, so each
// table's order must follow its enum's declaration order; the sRGB and premultiplied suffixes
// appear only when those options are set.
std::string Describe(const Layout& layout) {
    static const char* const kChannels[] = {"RGBA", "RGB", "Alpha", "ARGB"};
    static const char* const kFormats[] = {"U8", "U16", "I16", "F16", "F32"};
    return std::string(kFormats[static_cast<int>(layout.format)]) + " " + kChannels[static_cast<int>(layout.channels)] +
           (layout.colorSpace == ColorSpace::sRGB ? " sRGB" : "") +
           (layout.preMultiplication == PreMultiplication::PreMultiplied ? " premultiplied" : "");
}

// Every layout whose options change the conversion: sRGB for colour layouts,
// premultiplication for four-channel ones.
std::vector<Layout> AllLayouts() {
    // Per format this yields 4 RGBA, 2 RGB, 1 Alpha and 4 ARGB layouts, so 11 per format and 55
    // over the five formats.
    std::vector<Layout> layouts;
    // The loops cast plain integers to the enums, so they assume formats are numbered 0 to 4 and
    // channel layouts 0 to 3.
    for (int format = 0; format <= 4; ++format) {
        for (int channels = 0; channels <= 3; ++channels) {
            const auto pixelChannels = static_cast<PixelChannels>(channels);
            const bool colour = pixelChannels != PixelChannels::Alpha;
            const bool fourChannels = pixelChannels == PixelChannels::RGBA || pixelChannels == PixelChannels::ARGB;
            for (int srgb = 0; srgb <= (colour ? 1 : 0); ++srgb) {
                for (int pre = 0; pre <= (fourChannels ? 1 : 0); ++pre) {
                    layouts.push_back({pixelChannels, static_cast<ChannelFormat>(format),
                                       srgb ? ColorSpace::sRGB : ColorSpace::RGB,
                                       pre ? PreMultiplication::PreMultiplied : PreMultiplication::UnPreMultiplied});
                }
            }
        }
    }
    return layouts;
}

// Random host pixels in the layout's range; premultiplied colours do not
// exceed their alpha, and float colours reach a little outside [0, 1].
std::vector<uint8_t> MakeImage(const Layout& layout, int32_t width, int32_t height, int32_t rowPitch,
                               std::mt19937& random) {
    // The buffer covers the padded pitch, and the loop below writes only the first width pixels of
    // each row, so the padding keeps the pattern's bytes and the upload has to step by the pitch
    // to skip them.
    std::vector<uint8_t> image = vktest::Pattern(static_cast<size_t>(rowPitch * height), random());
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> wide(-0.25f, 1.25f);
    const std::vector<int> order = MemoryOrder(layout.channels);
    const bool premultiplied = layout.preMultiplication == PreMultiplication::PreMultiplied;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = image.data() + y * rowPitch + x * layout.PixelBytes();
            Texel value;
            const bool isFloat = layout.format == ChannelFormat::F16 || layout.format == ChannelFormat::F32;
            // Float premultiplied alpha stays within [0.05, 1], float straight alpha spans [-0.25,
            // 1.25], and integer formats keep alpha in [0, 1].
            value[3] = isFloat ? (premultiplied ? 0.05f + 0.95f * unit(random) : wide(random)) : unit(random);
            for (size_t c = 0; c < 3; ++c) {
                // Premultiplied colours are alpha times a unit value, so they never exceed alpha:
                // alpha 0.5 and a draw of 0.6 give 0.3.
                value[c] = premultiplied ? value[3] * unit(random) : (isFloat ? wide(random) : unit(random));
            }
            // Only the channels the layout stores are written, in memory order; order[i] picks
            // which texel component goes in the i-th stored slot.
            for (size_t i = 0; i < order.size(); ++i) {
                const float channel = value[static_cast<size_t>(order[i])];
                uint32_t stored = 0;
                switch (layout.format) {
                // The casts truncate, so U8 0.5 stores 127 (127.5 cut down) and U16 0.5 stores
                // 32767.
                case ChannelFormat::U8: stored = static_cast<uint32_t>(channel * 255.0f); break;
                case ChannelFormat::U16: stored = static_cast<uint32_t>(channel * 65535.0f); break;
                case ChannelFormat::I16: stored = static_cast<uint32_t>(channel * 32768.0f); break;
                case ChannelFormat::F16:
                // Float formats encode their bits through the shared helper, keeping values
                // outside [0, 1].
                case ChannelFormat::F32: stored = EncodeStored(layout.format, channel); break;
                }
                StoreStored(layout.format, pixel + i * static_cast<size_t>(layout.ChannelBytes()), stored);
            }
        }
    }
    return image;
}

// How far a read-back channel may be from the reference: the texture of 8-
// and 16-bit images holds half floats, whose rounding devices may do either
// way, plus one step of truncation; sRGB curves are approximated on the GPU.
double Tolerance(const Layout& layout, double expected) {
    // One integer step is part of the allowance because the stored values were truncated; float
    // formats get no step term.
    const double step = layout.format == ChannelFormat::U8    ? 1.0 / 255.0
                        : layout.format == ChannelFormat::U16 ? 1.0 / 65535.0
                        : layout.format == ChannelFormat::I16 ? 1.0 / 32767.0
                                                              : 0.0;
    // The relative part is floored at magnitude 1, so values near zero still get the full 1/1024
    // (times the sRGB factor).
    const double magnitude = std::max(1.0, std::abs(expected));
    const double srgb = layout.colorSpace == ColorSpace::sRGB ? 3.0 : 1.0;
    // F32 goes through a 32-bit float texture, so no half rounding applies and only a tiny
    // relative error is allowed.
    if (layout.format == ChannelFormat::F32) {
        return magnitude * (layout.colorSpace == ColorSpace::sRGB ? 1e-4 : 1e-6);
    }
    // For example, U8 at 0.5 allows 1/255 + 1/1024, about 0.0049, and the sRGB version allows
    // 1/255 + 3/1024, about 0.0068.
    return step + magnitude * srgb / 1024.0;
}

class RoundTripVulkanTest : public TextureCopyTest {};

TEST_F(RoundTripVulkanTest, EveryLayoutComesBackAsTheReferenceConvertsIt) {
    CopyFromBufferToTexture upload(Device(), "UpdateClipsTextures");
    CopyFromTextureToBuffer readback(Device(), "CopyUtil");
    std::mt19937 random(20261214);
    int32_t round = 0;
    for (const Layout& layout : AllLayouts()) {
        SCOPED_TRACE(Describe(layout));
        // Because round advances once per layout, neighbouring layouts get different sizes and
        // heights alternate between 3 and 4.
        const int32_t width = 5 + 2 * (round % 3);  // 5, 7 or 9
        const int32_t height = 3 + round % 2;
        ++round;
        // Three bytes of padding for these layouts leave row starts off four-byte alignment; the
        // other layouts pad by four.
        const bool bytewise = layout.format != ChannelFormat::F32 && (layout.channels == PixelChannels::RGB ||
                                                                      layout.channels == PixelChannels::Alpha);
        // For a layout with three-byte pixels at width 5, the pitch is 15 + 3 = 18 bytes.
        const int32_t srcPitch = width * layout.PixelBytes() + (bytewise ? 3 : 4);
        const std::vector<uint8_t> image = MakeImage(layout, width, height, srcPitch, random);

        // Upload into slice 1 at (1, 1); read back from there into a footprint
        // with the area at (4, 1).
        const bool wide = layout.format == ChannelFormat::F32;
        // The texture is two texels larger each way and has two slices, so the area at (1, 1) in
        // slice 1 has a border on every side.
        auto slices = MakeArrayTexture(wide, width + 2, height + 2, 2);
        // The read-back source copies the array texture's description but has a single non-array
        // slice and no usage flags.
        TextureDescription plain = slices->GetDescription();
        plain.depthOrArraySize = 1;
        plain.isArray = false;
        plain.usage = TextureUsage::None;
        auto target = Device().CreateTexture("read-back source", plain, HeapType::Default, TextureState::Common);
        const nq::CopyOffset dstOffset = {4, 1};
        // The pitch covers the offset plus the area, rounded up to four bytes, with four spare
        // bytes; with four-byte pixels at width 5 it is (36 + 3) / 4 * 4 + 4 = 40.
        const int32_t dstPitch = ((dstOffset.x + width) * layout.PixelBytes() + 3) / 4 * 4 + 4;
        const SubresourceFootprint footprint = {width + dstOffset.x, height + dstOffset.y, 1, dstPitch,
                                                dstPitch * (height + dstOffset.y)};
        // The read-back buffers are sized for the footprint before any commands are recorded.
        readback.PrepareBuffers(footprint);
        Submit([&](CommandList& list) {
            // The host bytes are staged first in the same command list so that the following Copy
            // can convert them into the array texture.
            upload.Upload(list, image.data(), static_cast<int32_t>(image.size()));
            upload.Copy(list, *slices, {1, 1, width, height}, 1, 1, srcPitch, layout.channels, layout.format,
                        layout.colorSpace, layout.preMultiplication, {0, 0}, {width, height});
            {
                auto copy = list.CreateCopyCommandEncoder();
                // Both textures are transitioned before the slice copy, which moves all of slice
                // 1, border included, into the plain texture.
                copy->TextureTransitionBarrier(*slices, TextureState::CopySource);
                copy->TextureTransitionBarrier(*target, TextureState::CopyDest);
                copy->CopyTexture(*target, {0, 0}, *slices, {0, 1});
                copy->EndEncoding();
            }
            readback.Copy(list, footprint, layout.channels, layout.format, layout.colorSpace, false, dstOffset,
                          {width, height}, *target, {1, 1}, true, TextureState::Common);
            // The copy to the read-back buffer is recorded last, and the rows are read only after
            // Submit has returned.
            readback.CopyToReadback(list);
        });
        // The result buffer spans the whole footprint, including the offset rows and columns,
        // which are never compared.
        std::vector<uint8_t> result(static_cast<size_t>(footprint.totalBytes));
        readback.ReadRows(footprint, result.data(), dstPitch);

        int32_t failures = 0;
        // Checking stops after five failing channels so a broken layout does not flood the log.
        for (int32_t y = 0; y < height && failures < 5; ++y) {
            for (int32_t x = 0; x < width && failures < 5; ++x) {
                // The expected pixel runs the CPU references in the same order as the GPU: upload
                // conversion, texture storage, then read-back conversion.
                const Texel texel = StoredTexel(layout, UploadTexel(layout, image.data() + y * srcPitch +
                                                                               x * layout.PixelBytes()));
                std::vector<uint8_t> expected(static_cast<size_t>(layout.PixelBytes()));
                ReadbackPixel(layout, texel, expected.data());
                const uint8_t* actual = result.data() + (y + dstOffset.y) * dstPitch +
                                        (x + dstOffset.x) * layout.PixelBytes();
                for (int32_t c = 0; c < layout.ChannelCount(); ++c) {
                    const uint8_t* wanted = expected.data() + c * layout.ChannelBytes();
                    // Channels are compared as decoded values rather than bytes so the tolerance
                    // can apply in value units.
                    const double want = DecodeStored(layout.format, LoadStored(layout.format, wanted));
                    const double got =
                        DecodeStored(layout.format, LoadStored(layout.format, actual + c * layout.ChannelBytes()));
                    // The negated comparison counts a NaN on either side as a failure.
                    if (!(std::abs(got - want) <= Tolerance(layout, want))) {
                        ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << got
                                      << " instead of " << want;
                        ++failures;
                    }
                }
            }
        }
        // On failure the whole area is decoded again, without the five-failure limit, to write the
        // comparison images.
        if (failures > 0) {
            // The whole image, for the failure images.
            const std::vector<int> order = MemoryOrder(layout.channels);
            nq::test::RgbaImage actualImage(width, height);
            nq::test::RgbaImage expectedImage(width, height);
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    const Texel texel = StoredTexel(layout, UploadTexel(layout, image.data() + y * srcPitch +
                                                                                   x * layout.PixelBytes()));
                    std::vector<uint8_t> expected(static_cast<size_t>(layout.PixelBytes()));
                    ReadbackPixel(layout, texel, expected.data());
                    const uint8_t* actual = result.data() + (y + dstOffset.y) * dstPitch +
                                            (x + dstOffset.x) * layout.PixelBytes();
                    // Alpha defaults to opaque, and any channel the layout stores overwrites its
                    // slot below.
                    actualImage.At(x, y)[3] = expectedImage.At(x, y)[3] = 1.0f;
                    for (size_t c = 0; c < order.size(); ++c) {
                        const size_t at = c * static_cast<size_t>(layout.ChannelBytes());
                        const size_t channel = static_cast<size_t>(order[c]);
                        actualImage.At(x, y)[channel] = DecodeStored(layout.format, LoadStored(layout.format, actual + at));
                        expectedImage.At(x, y)[channel] =
                            DecodeStored(layout.format, LoadStored(layout.format, expected.data() + at));
                    }
                }
            }
            // The image name is built from the layout's enum integer values, so every layout
            // writes to a distinct file.
            ADD_FAILURE() << "images: "
                          << nq::test::WriteComparisonImages(
                                 actualImage, expectedImage,
                                 "round-trip-" + std::to_string(static_cast<int>(layout.channels)) + "-" +
                                     std::to_string(static_cast<int>(layout.format)) + "-" +
                                     std::to_string(static_cast<int>(layout.colorSpace)) + "-" +
                                     std::to_string(static_cast<int>(layout.preMultiplication)));
        }
    }
    // After all layouts the upload must hold exactly one pipeline per layout, so none was shared
    // between layouts or built twice.
    EXPECT_EQ(upload.GetPipelineCount(), AllLayouts().size());
}

}  // namespace
}  // namespace texturetest
