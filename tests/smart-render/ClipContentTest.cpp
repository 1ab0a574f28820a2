// Clip pixels in smart render: the contents made from pre-render's checkout
// ids in every bit depth, stamped with the request's colour space and
// pre-multiplication, handed to the dump and checked back in when released;
// and the failures of the host's pixel checkout.

#include "ExpectThrow.h"
#include "SmartRenderFixture.h"

#include <PluginBase/AE/ClipContentProviderAE.h>
#include <PluginBase/AE/PreRenderDataAE.h>
#include <PluginBase/StateDump.h>

#include <cstring>

namespace {

using smartrender::Get;

// Runs MakeInputContents in the render and keeps what the test looks at.
struct SeenContents {
    size_t entries = 0;
    std::vector<size_t> counts;  // per position 0 and 1
    std::vector<nq::ImageInfo> images;
    std::vector<std::vector<float>> firstPixels;  // A, R, G, B of each image's first pixel
};
// MakeContents appends to these vectors, so each test case resets it first.
SeenContents gSeenContents;

// Reads the first four channels at mData in stored order, scaled toward 0..1: U8 divides by 255,
// I16 by 32768, and any other format is read as a raw 32-bit float; for example a 16-bit value of
// 16384 gives 0.5.
std::vector<float> FirstPixel(const nq::ImageInfo& image) {
    std::vector<float> channels;
    for (int c = 0; c < 4; ++c) {
        const auto* p = static_cast<const uint8_t*>(image.mData);
        switch (image.mChannelFormat) {
        case nq::ChannelFormat::U8: channels.push_back(p[c] / 255.0f); break;
        case nq::ChannelFormat::I16: {
            uint16_t v;
            // memcpy reads the bytes without a typed pointer, so the buffer's alignment does not
            // matter.
            std::memcpy(&v, p + 2 * c, 2);
            channels.push_back(v / 32768.0f);
            break;
        }
        default: {
            float v;
            std::memcpy(&v, p + 4 * c, 4);
            channels.push_back(v);
        }
        }
    }
    return channels;
}

// Serves as the effect's smart render: builds a provider from the pre-render data's checkout ids
// and records the contents MakeInputContents returns; contents.at(0) throws std::out_of_range when
// position 0 has no entry.
void MakeContents(smartrender::SmartRenderPlugin& plugin, PF_SmartRenderExtra* extra) {
    const auto& data = *static_cast<const nq::PreRenderDataAE*>(extra->input->pre_render_data);
    nq::ClipContentProviderFromRequestAE provider(nq::InData()->effect_ref, *extra, data.mCheckoutIds);
    nq::StateDump dump(false, nullptr);
    const nq::InputContents contents = plugin.MakeInputContents(provider, data.mRequests, dump);
    gSeenContents.entries = contents.size();
    for (int position : {0, 1}) {
        const auto found = contents.find(position);
        // size_t(-1) marks a position with no entry at all, apart from one present with an empty
        // list.
        gSeenContents.counts.push_back(found == contents.end() ? size_t(-1) : found->second.size());
    }
    for (const nq::ClipContent& content : contents.at(0)) {
        gSeenContents.images.push_back(*content);
        gSeenContents.firstPixels.push_back(FirstPixel(*content));
    }
}

TEST_F(SmartRenderTest, InputContentsInEveryBitDepth) {
    mRender.SetLayer(0, Gradient(16, 8));
    Get().outputRect = {1};
    // Two frames, so this request yields two images and two pixel checkouts; its rectangle {4, 2,
    // 6, 3} comes back as offset (4, 2) and size 6 x 3.
    auto cpuRequest = Request(smartrender::kSourcePosition, 2, 1, {4, 2, 6, 3}, {{0, 1, 25}, {1, 1, 25}});
    cpuRequest.ColorSpace = nq::ColorSpace::sRGB;
    // Override 2 makes the contents PreMultiplied, as the table of the next test shows.
    cpuRequest.OverridePremulitplyAlpha = 2;
    Get().clipRequests = {
        Request(smartrender::kSourcePosition, 0),  // a texture: not a CPU content
        cpuRequest,
        Request(smartrender::kTexturePosition, 2),  // no layer: an empty entry
    };
    Get().smartRender = &MakeContents;
    // Tolerances are just over half a step of each integer format, to allow for rounding; 32-bit
    // floats must match exactly.
    const struct {
        A_short bitdepth;
        nq::ChannelFormat format;
        int32_t channelSize;
        float tolerance;
    } cases[] = {
        {8, nq::ChannelFormat::U8, 1, 0.51f / 255.0f},
        {16, nq::ChannelFormat::I16, 2, 0.51f / 32768.0f},
        {32, nq::ChannelFormat::F32, 4, 0.0f},
    };
    for (const auto& c : cases) {
        gSeenContents = {};
        nq::host::SmartRenderRequest request;
        request.rect = {0, 0, 16, 8};
        request.bitdepth = c.bitdepth;
        const auto result = mRender.Render(request);
        ASSERT_EQ(result.render.err, PF_Err_NONE) << result.render.message;
        EXPECT_TRUE(result.problems.empty()) << nq::host::testing::JoinProblems(result.problems);
        EXPECT_EQ(gSeenContents.entries, 2u);
        // Position 0 holds the CPU request's two contents, and position 1 is present with none.
        EXPECT_EQ(gSeenContents.counts, (std::vector<size_t>{2, 0}));
        ASSERT_EQ(gSeenContents.images.size(), 2u);
        EXPECT_EQ(result.pixelCheckouts.size(), 2u) << "only the CPU request's frames are read";
        for (size_t i = 0; i < gSeenContents.images.size(); ++i) {
            const nq::ImageInfo& image = gSeenContents.images[i];
            EXPECT_EQ(image.mOffsetX, 4);
            EXPECT_EQ(image.mOffsetY, 2);
            EXPECT_EQ(image.mWidth, 6);
            EXPECT_EQ(image.mHeight, 3);
            // Six pixels of four channels: 24 bytes at 8 bits, 48 at 16 and 96 at 32.
            EXPECT_EQ(image.mRowBytes, 6 * 4 * c.channelSize);
            EXPECT_EQ(image.mPixelChannels, nq::PixelChannels::ARGB);
            EXPECT_EQ(image.mChannelFormat, c.format);
            EXPECT_EQ(image.mColorSpace, nq::ColorSpace::sRGB);
            EXPECT_EQ(image.mPreMultiplication, nq::PreMultiplication::PreMultiplied);
            // Layer pixel (4, 2): alpha 1, red 4 / 16, green 2 / 8, blue 0.5.
            const std::vector<float> expected = {1.0f, 0.25f, 0.25f, 0.5f};
            for (int ch = 0; ch < 4; ++ch) {
                EXPECT_NEAR(gSeenContents.firstPixels[i][ch], expected[ch], c.tolerance)
                    << c.bitdepth << " channel " << ch;
            }
        }
    }
}

TEST_F(SmartRenderTest, PreMultiplicationOverrides) {
    const struct {
        int32_t value;
        nq::PreMultiplication expected;
    } cases[] = {
        {0, nq::PreMultiplication::UnPreMultiplied},  // the host's own
        {1, nq::PreMultiplication::Opaque},
        {2, nq::PreMultiplication::PreMultiplied},
        {3, nq::PreMultiplication::UnPreMultiplied},
        {4, nq::PreMultiplication::UnPreMultiplied},
    };
    for (const auto& c : cases) {
        nq::ImageInfo image;
        // Every case starts from UnPreMultiplied, so for 0, 3 and 4 the expected value is the one
        // the image began with.
        image.mPreMultiplication = nq::PreMultiplication::UnPreMultiplied;
        nq::ApplyPreMultiplicationOverride(c.value, image);
        EXPECT_EQ(image.mPreMultiplication, c.expected) << c.value;
    }
}

TEST_F(SmartRenderTest, FailedPixelCheckoutEndsTheRender) {
    mRender.SetLayer(0, Gradient(4, 4));
    Get().outputRect = {1};
    Get().clipRequests = {Request(smartrender::kSourcePosition, 2)};
    Get().smartRender = [](smartrender::SmartRenderPlugin& plugin, PF_SmartRenderExtra* extra) {
        const auto& data = *static_cast<const nq::PreRenderDataAE*>(extra->input->pre_render_data);
        nq::ClipContentProviderFromRequestAE provider(nq::InData()->effect_ref, *extra, data.mCheckoutIds);
        // Both index checks throw before the host is called: had they reached it, the single
        // forced failure would have been spent on them instead of on the third call.
        EXPECT_THROW(provider.MakeContent(data.mRequests[0], 0, 1), std::out_of_range);
        EXPECT_THROW(provider.MakeContent(data.mRequests[0], 1, 0), std::out_of_range);
        EXPECT_NQ_THROW(provider.MakeContent(data.mRequests[0], 0, 0),
                        "nq::ClipContentProviderFromRequestAE::MakeContent",
                        "Failed to call mExtra->cb->checkout_layer_pixels(mEffectRef, currentId, &world)",
                        PF_Err_OUT_OF_MEMORY);
        // The failure is the host's: a second try succeeds and is checked in.
        EXPECT_EQ(provider.MakeContent(data.mRequests[0], 0, 0)->mWidth, 4);
    };
    // Once: only the first checkout_layer_pixels call that reaches the host fails, which is the
    // third MakeContent above.
    mHost.Calls().FailCall("checkout_layer_pixels", PF_Err_OUT_OF_MEMORY, nq::host::FaultMode::Once);
    nq::host::SmartRenderRequest request;
    request.rect = {0, 0, 4, 4};
    const auto result = mRender.Render(request);
    // The render succeeds because the lambda absorbs the failure in its own expectations.
    EXPECT_EQ(result.render.err, PF_Err_NONE) << result.render.message;
    // Only the successful second checkout is recorded.
    EXPECT_EQ(result.pixelCheckouts.size(), 1u);
}

}  // namespace
