// Texture read-back on the Vulkan device: channel conversion and packing per
// layout, the 2 x 2 resolve, sRGB decoding, partial rows and words, the
// buffers, and its refusals.

#include <PluginBase/RenderUtils/CopyFromTextureToBuffer.h>

#include <gtest/gtest.h>

#include "ExpectThrow.h"
#include "PixelReference.h"

namespace texturetest {
namespace {

using nq::CopyFromTextureToBuffer;
using nq::CopyOffset;
using nq::CopySize;
using nq::test::Throws;

// Rows of rowPitch bytes with a total of rowPitch × height. For example, (2, 2, 64) gives 128
// bytes, the output buffer size checked later.
SubresourceFootprint Footprint(int32_t width, int32_t height, int32_t rowPitch) {
    return {width, height, 1, rowPitch, rowPitch * height};
}

// Flattens RGBA texels, row by row, into the float list that MakeSourceTexture takes.
std::vector<float> Texels(std::initializer_list<Texel> texels) {
    std::vector<float> values;
    for (const Texel& texel : texels) {
        values.insert(values.end(), texel.begin(), texel.end());
    }
    return values;
}

// Reinterprets the first count values of a byte vector; bytes must hold at least count ×
// sizeof(T).
template <typename T>
std::vector<T> As(const std::vector<uint8_t>& bytes, size_t count) {
    std::vector<T> values(count);
    std::memcpy(values.data(), bytes.data(), count * sizeof(T));
    return values;
}

class ReadbackVulkanTest : public TextureCopyTest {
protected:
    void SetUp() override {
        TextureCopyTest::SetUp();
        // If the base fixture skipped or failed fatally, gtest does not run the test body, so
        // mCopy can stay unset.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // "CopyUtil" becomes the prefix of both buffer names and appears in the refusal messages
        // below.
        mCopy = std::make_unique<CopyFromTextureToBuffer>(Device(), "CopyUtil");
    }
    void TearDown() override {
        // mCopy goes before the base TearDown, which reverses SetUp's order, because it was built
        // on the base fixture's Device().
        mCopy.reset();
        TextureCopyTest::TearDown();
    }

    // One area through PrepareBuffers, Copy, CopyToReadback, execute, ReadRows;
    // returns the footprint's bytes.
    std::vector<uint8_t> ReadBack(Texture& texture, const Layout& layout, const SubresourceFootprint& footprint,
                                  CopySize size, CopyOffset dstOffset = {0, 0}, CopyOffset srcOffset = {0, 0},
                                  bool resolve = false) {
        // Buffers must be sized before recording, since Copy and CopyToReadback both refuse
        // without them.
        mCopy->PrepareBuffers(footprint);
        Submit([&](CommandList& list) {
            // Converts the area into the output buffer and then copies that to the read-back
            // buffer in the same list. With transitionAfter false, the texture is not moved to the
            // state passed in.
            mCopy->Copy(list, footprint, layout.channels, layout.format, layout.colorSpace, resolve, dstOffset, size,
                        texture, srcOffset, false, TextureState::ShaderResource);
            mCopy->CopyToReadback(list);
        });
        std::vector<uint8_t> bytes(static_cast<size_t>(footprint.totalBytes));
        // After Submit has run the list, this copies footprint.height rows of rowPitch bytes to
        // host memory.
        mCopy->ReadRows(footprint, bytes.data(), footprint.rowPitch);
        return bytes;
    }

    std::unique_ptr<CopyFromTextureToBuffer> mCopy;
};

TEST_F(ReadbackVulkanTest, ChannelsAreConvertedAndPackedInTheHostOrder) {
    // One texel with values inside the range, above 1, below 0 and opaque, so every layout shows
    // its truncation, clamping and host order.
    auto texture = MakeSourceTexture(1, 1, Texels({{0.5f, 1.2f, -0.1f, 1.0f}}));
    struct Case {
        Layout layout;
        std::vector<uint8_t> expected;
    };
    // bytes16 and bytes32 lay the listed values out in host byte order for comparison.
    auto bytes16 = [](std::initializer_list<uint16_t> values) {
        std::vector<uint8_t> bytes(values.size() * 2);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    auto bytes32 = [](std::initializer_list<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    // ARGB puts alpha first, giving 255, 127, 255, 0. RGB and Alpha leave the rest of the 32-bit
    // word as zeros. For U16, 0.5 × 65535 = 32767.5 truncates to 32767, and I16 scales by 32767,
    // so 0.5 gives 16383. F32 is not clamped and keeps 1.2 and -0.1.
    const Case cases[] = {
        // 0.5 truncates to 127, 1.2 clamps to 255, -0.1 to 0.
        {{PixelChannels::RGBA, ChannelFormat::U8}, {127, 255, 0, 255}},
        {{PixelChannels::ARGB, ChannelFormat::U8}, {255, 127, 255, 0}},
        {{PixelChannels::RGB, ChannelFormat::U8}, {127, 255, 0, 0}},
        {{PixelChannels::Alpha, ChannelFormat::U8}, {255, 0, 0, 0}},
        {{PixelChannels::RGBA, ChannelFormat::U16}, bytes16({32767, 65535, 0, 65535})},
        {{PixelChannels::ARGB, ChannelFormat::I16}, bytes16({32767, 16383, 32767, 0})},
        {{PixelChannels::RGB, ChannelFormat::I16}, bytes16({16383, 32767, 0, 0})},
        {{PixelChannels::ARGB, ChannelFormat::F16}, bytes16({0x3C00, 0x3800})},
        {{PixelChannels::Alpha, ChannelFormat::F16}, bytes16({0x3C00, 0})},
        {{PixelChannels::ARGB, ChannelFormat::F32}, bytes32({1.0f, 0.5f, 1.2f, -0.1f})},
        {{PixelChannels::RGB, ChannelFormat::F32}, bytes32({0.5f, 1.2f, -0.1f})},
        {{PixelChannels::Alpha, ChannelFormat::F32}, bytes32({1.0f})},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "channels " << static_cast<int>(test.layout.channels) << " format "
                                        << static_cast<int>(test.layout.format));
        // Each case reads a 1 × 1 area into one 16-byte row, and only as many leading bytes as the
        // case lists are compared.
        const std::vector<uint8_t> bytes = ReadBack(*texture, test.layout, Footprint(1, 1, 16), {1, 1});
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(test.expected.size())),
                  test.expected);
    }
}

TEST_F(ReadbackVulkanTest, SrgbIsDecodedBeforeTheConversion) {
    // F32 output keeps the decoded values unrounded. 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4 ≈
    // 0.21404, 0.02 lies below 0.04045 and is only divided by 12.92, and 1.0 stays 1.0.
    auto texture = MakeSourceTexture(1, 1, Texels({{0.5f, 0.02f, 1.0f, 0.5f}}));
    const Layout layout{PixelChannels::RGBA, ChannelFormat::F32, ColorSpace::sRGB};
    const std::vector<float> values = As<float>(ReadBack(*texture, layout, Footprint(1, 1, 16), {1, 1}), 4);
    EXPECT_NEAR(values[0], 0.214041f, 1e-4f);
    EXPECT_NEAR(values[1], 0.02f / 12.92f, 1e-6f);
    EXPECT_NEAR(values[2], 1.0f, 1e-5f);
    EXPECT_EQ(values[3], 0.5f) << "alpha is not decoded";

    // With an alpha-only layout, sRGB changes nothing, because alpha is never decoded.
    const Layout alpha{PixelChannels::Alpha, ChannelFormat::F32, ColorSpace::sRGB};
    EXPECT_EQ(As<float>(ReadBack(*texture, alpha, Footprint(1, 1, 16), {1, 1}), 1)[0], 0.5f);
}

TEST_F(ReadbackVulkanTest, ResolveAveragesTwoByTwoBlocksWeightedByAlpha) {
    // Two blocks side by side: opaque red, opaque blue and two transparent
    // texels; then four transparent texels.
    const Texel clear = {0.7f, 0.3f, 0.9f, 0.0f};
    // A 5 × 3 texture whose row 0 and column 0 hold 9s outside the read area, so an offset error
    // would bring 9s into the result.
    auto texture = MakeSourceTexture(5, 3,
                                     Texels({{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9},
                                             {9, 9, 9, 9}, {1, 0, 0, 1}, {0, 0, 1, 1}, clear, clear,
                                             {9, 9, 9, 9}, clear, clear, clear, clear}));
    const Layout layout{PixelChannels::RGBA, ChannelFormat::F32};
    // The area starts at texel (1, 1).
    const std::vector<float> values =
        As<float>(ReadBack(*texture, layout, Footprint(2, 1, 32), {2, 1}, {0, 0}, {1, 1}, true), 8);
    // Worked: alpha is (1 + 1 + 0 + 0) / 4 = 0.5, and red is (1·1 + 0·1 + 0.7·0 + 0.7·0) / 2 =
    // 0.5, so the transparent texels' colour drops out.
    const Texel first = ResolveBlock({Texel{1, 0, 0, 1}, Texel{0, 0, 1, 1}, clear, clear});
    EXPECT_FLOAT_EQ(first[3], 0.5f);
    EXPECT_FLOAT_EQ(first[0], 0.5f);
    // The second block's alpha sum is 0, so all of its channels come out 0 instead of its stored
    // colour.
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(values[c], first[c], 1e-6f) << "channel " << c;
        EXPECT_EQ(values[4 + c], 0.0f) << "a transparent block gives 0, channel " << c;
    }
}

TEST_F(ReadbackVulkanTest, ThreadsPastTheAreaLeaveTheRestOfTheRowAlone) {
    // The first read-back fills 8 pixels of every row; the second, 5 pixels
    // wide (U8 RGBA) or 3 pixels wide (16-bit RGB), rewrites only the words
    // of its pixels, with zero bytes after a row's last pixel in its word.
    std::vector<float> full;
    std::vector<float> other;
    // Both textures are 8 × 2; through i % 8, the red of other at column x is 0.1·x in both rows.
    for (int32_t i = 0; i < 16; ++i) {
        full.insert(full.end(), {0.25f, 0.5f, 0.75f, 1.0f});
        other.insert(other.end(), {0.1f * static_cast<float>(i % 8), 0.2f, 0.3f, 0.4f});
    }
    auto fullTexture = MakeSourceTexture(8, 2, full);
    auto otherTexture = MakeSourceTexture(8, 2, other);
    struct Case {
        Layout layout;
        int32_t width;
        int32_t writtenBytes;  // of each row
    };
    // writtenBytes is the area's row bytes rounded up to a 32-bit word: 5 × 4 = 20, 3 × 6 = 18 →
    // 20, 5 × 3 = 15 → 16, 3 × 2 = 6 → 8.
    for (const Case& test : {Case{{PixelChannels::RGBA, ChannelFormat::U8}, 5, 20},
                             Case{{PixelChannels::RGB, ChannelFormat::U16}, 3, 20},
                             Case{{PixelChannels::RGB, ChannelFormat::U8}, 5, 16},
                             Case{{PixelChannels::Alpha, ChannelFormat::I16}, 3, 8}}) {
        SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(test.layout.format) << " width "
                                        << test.width);
        // Each row holds exactly 8 pixels: 32, 48, 24 and 16 bytes for the four cases.
        const int32_t rowPitch = 8 * test.layout.PixelBytes();
        const SubresourceFootprint footprint = Footprint(8, 2, rowPitch);
        // The full read-back writes every byte, which gives a known background for the partial one
        // that follows through the same buffers.
        const std::vector<uint8_t> before = ReadBack(*fullTexture, test.layout, footprint, {8, 2});
        const std::vector<uint8_t> after = ReadBack(*otherTexture, test.layout, footprint, {test.width, 2});
        for (int32_t y = 0; y < 2; ++y) {
            const uint8_t* row = after.data() + y * rowPitch;
            for (int32_t x = 0; x < test.width; ++x) {
                std::vector<uint8_t> expected(static_cast<size_t>(test.layout.PixelBytes()));
                // The expected bytes come from the CPU reference conversion, not from the kernel.
                ReadbackPixel(test.layout, {0.1f * static_cast<float>(x), 0.2f, 0.3f, 0.4f}, expected.data());
                EXPECT_EQ(std::vector<uint8_t>(row + x * test.layout.PixelBytes(),
                                               row + (x + 1) * test.layout.PixelBytes()),
                          expected)
                    << "pixel " << x << ", " << y;
            }
            // Bytes between the row's last pixel and the end of its word are written as zeros.
            for (int32_t b = test.width * test.layout.PixelBytes(); b < test.writtenBytes; ++b) {
                EXPECT_EQ(row[b], 0) << "padding byte " << b << " of row " << y;
            }
            // Bytes past the last written word still hold what the first read-back left.
            for (int32_t b = test.writtenBytes; b < rowPitch; ++b) {
                EXPECT_EQ(row[b], before[static_cast<size_t>(y * rowPitch + b)]) << "byte " << b << " of row " << y;
            }
        }
    }
}

TEST_F(ReadbackVulkanTest, BuffersGrowTogetherAndTheTextureEndsWhereAsked) {
    auto texture = MakeSourceTexture(2, 2, std::vector<float>(16, 0.5f));
    // A 2 × 2 footprint with 64-byte rows needs 128 bytes, and both buffers are created by this
    // first call.
    mCopy->PrepareBuffers(Footprint(2, 2, 64));
    Buffer* output = mCopy->GetOutputBuffer();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetName(), "CopyUtilRW");
    EXPECT_EQ(mCopy->GetReadbackBuffer()->GetName(), "CopyUtilReadback");
    EXPECT_EQ(output->GetSize(), 128u);
    // 16 bytes fit within 128, so the existing buffers are kept.
    mCopy->PrepareBuffers(Footprint(1, 1, 16));
    EXPECT_EQ(mCopy->GetOutputBuffer(), output) << "a smaller footprint keeps the buffers";
    // 4 × 64 = 256 bytes exceeds 128, so both buffers are replaced together at the new size.
    mCopy->PrepareBuffers(Footprint(4, 4, 64));
    EXPECT_EQ(mCopy->GetOutputBuffer()->GetSize(), 256u);
    EXPECT_EQ(mCopy->GetReadbackBuffer()->GetSize(), 256u);

    for (const bool transitionAfter : {false, true}) {
        // Only 128 of the 256 prepared bytes are used here, which the buffers allow.
        Submit([&](CommandList& list) {
            mCopy->Copy(list, Footprint(2, 2, 64), PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB, false,
                        {0, 0}, {2, 2}, *texture, {0, 0}, transitionAfter, TextureState::CopySource);
            mCopy->CopyToReadback(list);
        });
        // With transitionAfter, the texture ends in the state asked for, CopySource; without it,
        // it stays in ShaderResource.
        EXPECT_EQ(texture->GetState(), transitionAfter ? TextureState::CopySource : TextureState::ShaderResource);
        // After CopyToReadback, the output buffer is left as a copy source.
        EXPECT_EQ(mCopy->GetOutputBuffer()->GetState(), BufferState::CopySource);
    }
    // Both passes use the same layout, so they share one pipeline.
    EXPECT_EQ(mCopy->GetPipelineCount(), 1u);
}

// 2 resolve settings × 5 formats × 4 channel layouts × 2 colour spaces make 80 keys, and each new
// key adds exactly one pipeline.
TEST_F(ReadbackVulkanTest, EveryLayoutHasAKernelWithAndWithoutResolve) {
    // Recorded only: the pipelines are what is checked, one per key.
    auto texture = MakeSourceTexture(4, 2, std::vector<float>(32, 0.5f));
    // The 4 × 2 texture fits the resolve of a 2 × 1 area, which reads 4 × 2 texels.
    mCopy->PrepareBuffers(Footprint(2, 1, 64));
    size_t pipelines = 0;
    for (const bool resolve : {false, true}) {
        // Every format from 0 to 4 and every channel value from 0 to 3 is accepted here, while the
        // next test refuses 5 and 4.
        for (int format = 0; format <= 4; ++format) {
            for (int channels = 0; channels <= 3; ++channels) {
                for (const ColorSpace colorSpace : {ColorSpace::RGB, ColorSpace::sRGB}) {
                    SCOPED_TRACE(testing::Message() << "format " << format << " channels " << channels << " sRGB "
                                                    << (colorSpace == ColorSpace::sRGB) << " resolve " << resolve);
                    auto list = NewList();
                    EXPECT_NO_THROW(mCopy->Copy(*list, Footprint(2, 1, 64), static_cast<PixelChannels>(channels),
                                                static_cast<ChannelFormat>(format), colorSpace, resolve, {0, 0},
                                                {2, 1}, *texture, {0, 0}, false, TextureState::ShaderResource));
                    EXPECT_EQ(mCopy->GetPipelineCount(), ++pipelines);
                }
            }
        }
    }
}

TEST_F(ReadbackVulkanTest, LayoutsOutsideTheTablesFailWithTheirValue) {
    auto texture = MakeSourceTexture(2, 2, std::vector<float>(16, 0.5f));
    mCopy->PrepareBuffers(Footprint(2, 2, 32));
    struct Case {
        int32_t channels;
        int32_t format;
        const char* message;
    };
    // When both values are out of range, the format message is the one raised, so the format is
    // checked before the channels.
    for (const Case& test : {Case{0, 5, "Unknown ChannelFormat of 5"}, Case{4, 0, "Unknown PixelChannels of 4"},
                             Case{-2, -3, "Unknown ChannelFormat of -3"}}) {
        auto list = NewList();
        EXPECT_TRUE(Throws(
            [&] {
                mCopy->Copy(*list, Footprint(2, 2, 32), static_cast<PixelChannels>(test.channels),
                            static_cast<ChannelFormat>(test.format), ColorSpace::RGB, false, {0, 0}, {2, 2},
                            *texture, {0, 0}, false, TextureState::ShaderResource);
            },
            test.message));
    }
    // A refused layout leaves no pipeline behind.
    EXPECT_EQ(mCopy->GetPipelineCount(), 0u);
}

TEST_F(ReadbackVulkanTest, AreasOutsideTheTextureOrTheBufferAreRefused) {
    auto texture = MakeSourceTexture(4, 4, std::vector<float>(64, 0.5f));
    auto list = NewList();
    // Before PrepareBuffers, both Copy and CopyToReadback refuse.
    EXPECT_TRUE(Throws(
        [&] {
            mCopy->Copy(*list, Footprint(4, 4, 16), PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB, false,
                        {0, 0}, {4, 4}, *texture, {0, 0}, false, TextureState::ShaderResource);
        },
        "CopyUtil has no buffers to read back; PrepareBuffers comes first"));
    EXPECT_TRUE(Throws([&] { mCopy->CopyToReadback(*list); },
                              "CopyUtil has no buffers to read back; PrepareBuffers comes first"));
    // A footprint of zero bytes is refused rather than giving empty buffers.
    EXPECT_TRUE(Throws([&] { mCopy->PrepareBuffers(Footprint(0, 0, 0)); },
                              "Cannot read back 0 bytes through CopyUtil"));

    // 4 rows of 16 bytes give the 64-byte buffers the cases below are measured against.
    mCopy->PrepareBuffers(Footprint(4, 4, 16));
    struct Case {
        const char* what;
        PixelChannels channels;
        bool resolve;
        CopyOffset dstOffset;
        CopySize size;
        CopyOffset srcOffset;
        int32_t rowPitch;
        const char* message;
    };
    // Worked: (2, 0) plus 3 texels reaches x = 5 > 4. Resolve doubles 2 × 3 to 4 × 6, beyond 4
    // rows. A pitch of 18 is not a multiple of 4. RGB pixels are 3 bytes, so x = 1 starts at byte
    // 3. RGBA 4 wide at x = 1 needs 20 bytes of a 16-byte row. Rows 1 to 4 need 5 × 16 = 80 > 64
    // bytes.
    const Case cases[] = {
        {"texels past the texture", PixelChannels::RGBA, false, {0, 0}, {3, 1}, {2, 0}, 16,
         "Area at (2, 0) of 3 x 1 texels is outside texture \"read-back source\" of 4 x 4"},
        {"resolve reads twice the size", PixelChannels::RGBA, true, {0, 0}, {2, 3}, {0, 0}, 16,
         "Area at (0, 0) of 4 x 6 texels is outside texture \"read-back source\" of 4 x 4"},
        {"row pitch off a word", PixelChannels::RGB, false, {0, 0}, {1, 1}, {0, 0}, 18,
         "Destination offset (0, 0) with a row pitch of 18 bytes does not start rows on 32-bit words"},
        {"offset off a word", PixelChannels::RGB, false, {1, 0}, {1, 1}, {0, 0}, 16,
         "Destination offset (1, 0) with a row pitch of 16 bytes does not start rows on 32-bit words"},
        {"rows longer than the pitch", PixelChannels::RGBA, false, {1, 0}, {4, 1}, {0, 0}, 16,
         "Area of 4 x 1 at (1, 0) does not fit the 64-byte buffer of CopyUtil with rows of 16 bytes"},
        {"more rows than the buffer", PixelChannels::RGBA, false, {0, 1}, {4, 4}, {0, 0}, 16,
         "Area of 4 x 4 at (0, 1) does not fit the 64-byte buffer of CopyUtil with rows of 16 bytes"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_TRUE(Throws(
            [&] {
                mCopy->Copy(*list, Footprint(4, 4, test.rowPitch), test.channels, ChannelFormat::U8, ColorSpace::RGB,
                            test.resolve, test.dstOffset, test.size, *texture, test.srcOffset, false,
                            TextureState::ShaderResource);
            },
            test.message));
    }
    std::vector<uint8_t> rows(256);
    // 5 rows × 16 bytes = 80 bytes, more than the 64-byte read-back buffer.
    EXPECT_TRUE(Throws([&] { mCopy->ReadRows(Footprint(4, 5, 16), rows.data(), 16); },
                              "5 rows of 16 bytes do not fit the 64-byte read-back buffer of CopyUtil"));
}

}  // namespace
}  // namespace texturetest
