// Texture upload on the Vulkan device: borders by address mode, channel
// decoding per layout, rows at any byte, the staging sizes, many copies into
// one list, and its refusals.

#include <PluginBase/RenderUtils/CopyFromBufferToTexture.h>

#include <gtest/gtest.h>

#include "ExpectThrow.h"
#include "PixelReference.h"

namespace texturetest {
namespace {

using nq::CopyFromBufferToTexture;
using nq::CopyOffset;
using nq::CopyRect;
using nq::CopySize;
using nq::test::Throws;

// Pixel (x, y) of the border images: distinct 8-bit values per pixel.
uint8_t BorderValue(int32_t x, int32_t y, int32_t channel) {
    // Channel 0 takes 20, 60, 100, 90, 130 and 170 for the six pixels of the 3 x 2 image, so each
    // pixel is told apart. The largest value is at (2, 1) channel 3: 20 + 80 + 70 + 15 = 185, so
    // the cast never wraps.
    return static_cast<uint8_t>(20 + 40 * x + 70 * y + 5 * channel);
}

// Each test gets its own CopyFromBufferToTexture named "UploadTest". The names and messages
// checked below, such as "UploadTestConstants64" and "into UploadTest", are built from that name.
class UploadVulkanTest : public TextureCopyTest {
protected:
    void SetUp() override {
        TextureCopyTest::SetUp();
        // gtest runs no test body after a skip or a fatal failure in SetUp, so no test sees mCopy
        // left null on this path.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        mCopy = std::make_unique<CopyFromBufferToTexture>(Device(), "UploadTest");
    }
    void TearDown() override {
        // The copy object is destroyed before the base TearDown runs, so its buffers and
        // descriptors are released while the base fixture's state still exists.
        mCopy.reset();
        TextureCopyTest::TearDown();
    }

    // Uploads the bytes and converts them all into slice 0 of a new texture
    // of the image's size; returns the texels.
    std::vector<float> UploadImage(const std::vector<uint8_t>& bytes, const Layout& layout, int32_t width,
                                   int32_t height, int32_t rowPitch) {
        auto texture = MakeArrayTexture(layout.format == ChannelFormat::F32, width, height);
        Submit([&](CommandList& list) {
            // The upload and the conversion are recorded in one list, so Copy reads the bytes
            // staged just before it. The source origin {0, 0} and size {width, height} cover the
            // whole image, with address mode 1 and the given row pitch.
            mCopy->Upload(list, bytes.data(), static_cast<int32_t>(bytes.size()));
            mCopy->Copy(list, *texture, {0, 0, width, height}, 0, 1, rowPitch, layout.channels, layout.format,
                        layout.colorSpace, layout.preMultiplication, {0, 0}, {width, height});
        });
        // The tests index the result as four floats per texel, row by row, so texel (x, y) channel
        // c sits at (y * width + x) * 4 + c.
        return ReadTexels(*texture);
    }

    // Kept across every Upload and Copy of one test, so staging buffers, descriptors and constant
    // slots carry over between calls, which the reuse tests rely on.
    std::unique_ptr<CopyFromBufferToTexture> mCopy;
};

TEST_F(UploadVulkanTest, RectanglesReachingOutsideTheImageReadTheBorderOfTheirAddressMode) {
    constexpr int32_t kWidth = 3;
    constexpr int32_t kHeight = 2;
    // Tightly packed RGBA bytes, so the source row pitch is kWidth * 4 = 12.
    std::vector<uint8_t> image(kWidth * kHeight * 4);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            for (int32_t c = 0; c < 4; ++c) {
                image[static_cast<size_t>((y * kWidth + x) * 4 + c)] = BorderValue(x, y, c);
            }
        }
    }
    // A 5 x 4 rectangle from source pixel (-1, -1): one column and row before
    // the image and one column and row after it.
    struct Case {
        int32_t addressMode;
        int32_t before[2];  // source column and row read for x < 0, y < 0
        int32_t after[2];   // ... for x >= width, y >= height
    };
    // Mode 0 repeats the image: column -1 reads column 2 and row -1 reads row 1, while column 3
    // and row 2 read column and row 0. Mode 1 clamps to the nearest edge instead. For example,
    // destination (0, 0) reads source (-1, -1), which is (2, 1) in mode 0 and (0, 0) in mode 1.
    for (const Case& mode : {Case{0, {kWidth - 1, kHeight - 1}, {0, 0}}, Case{1, {0, 0}, {kWidth - 1, kHeight - 1}}}) {
        SCOPED_TRACE(testing::Message() << "address mode " << mode.addressMode);
        // The 5 x 4 rectangle placed at (1, 1) of a 6 x 5 texture fills columns 1 to 5 and rows 1
        // to 4, leaving only row 0 and column 0 untouched.
        auto texture = MakeArrayTexture(false, 6, 5);
        const std::vector<uint8_t> zeros(6 * 5 * 4, 0);
        // A first, separate submission writes zeros over the whole texture, so the check of
        // untouched pixels below has a known value to compare with.
        Submit([&](CommandList& list) {
            mCopy->Upload(list, zeros.data(), static_cast<int32_t>(zeros.size()));
            mCopy->Copy(list, *texture, {0, 0, 6, 5}, 0, 1, 6 * 4, PixelChannels::RGBA, ChannelFormat::U8,
                        ColorSpace::RGB, PreMultiplication::Opaque, {0, 0}, {6, 5});
        });
        Submit([&](CommandList& list) {
            mCopy->Upload(list, image.data(), static_cast<int32_t>(image.size()));
            // Destination rectangle (1, 1, 5 x 4) with source origin (-1, -1) over a 3 x 2 source:
            // only 6 of the 20 pixels read inside the image, and the other 14 come from the
            // address mode.
            mCopy->Copy(list, *texture, {1, 1, kWidth + 2, kHeight + 2}, 0, mode.addressMode, kWidth * 4,
                        PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB, PreMultiplication::Opaque, {-1, -1},
                        {kWidth, kHeight});
        });
        const std::vector<float> texels = ReadTexels(*texture);
        for (int32_t y = 0; y < kHeight + 2; ++y) {
            for (int32_t x = 0; x < kWidth + 2; ++x) {
                // The rectangle's column x reads source column x - 1. For example, x = 4 gives 3,
                // which is past the last column 2 and so takes the mode's after column.
                const int32_t sx = x - 1 < 0 ? mode.before[0] : (x - 1 >= kWidth ? mode.after[0] : x - 1);
                const int32_t sy = y - 1 < 0 ? mode.before[1] : (y - 1 >= kHeight ? mode.after[1] : y - 1);
                for (int32_t c = 0; c < 4; ++c) {
                    // Bytes are normalized by 0.003921569, about 1 / 255, so 185 gives about
                    // 0.7255 before QuantizeHalf. The comparison allows HalfTolerance of the
                    // expected value.
                    const float expected = QuantizeHalf(BorderValue(sx, sy, c) * 0.003921569f);
                    // The texel index adds the rectangle's offset (1, 1) inside the 6-wide
                    // texture.
                    EXPECT_NEAR(texels[static_cast<size_t>(((y + 1) * 6 + x + 1) * 4 + c)], expected,
                                HalfTolerance(expected))
                        << "pixel " << x << ", " << y << " channel " << c;
                }
            }
        }
        // Nothing outside the rectangle is written.
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 6; ++x) {
                // This range is the whole rectangle, so only the 6 pixels of row 0 and the 4 of
                // column 0 below it, 10 in all, are checked for zero.
                if (x >= 1 && x < kWidth + 3 && y >= 1 && y < kHeight + 3) {
                    continue;
                }
                for (int32_t c = 0; c < 4; ++c) {
                    EXPECT_EQ(texels[static_cast<size_t>((y * 6 + x) * 4 + c)], 0.0f) << "pixel " << x << ", " << y;
                }
            }
        }
    }
}

// Copies the values' bytes in host byte order, giving the raw pixel bytes for the 16-bit and float
// layouts below.
template <typename T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Lets expected half-float channels be written with the same bit patterns as the input, so they
// match what HalfToFloat decodes.
float F(uint16_t half) { return HalfToFloat(half); }

TEST_F(UploadVulkanTest, EachLayoutDecodesItsChannelsIntoRgbaTexels) {
    struct Case {
        const char* what;
        Layout layout;
        std::vector<uint8_t> pixel;
        // StoredTexel turns this into what the texture is expected to hold, so each case states
        // only the decoding.
        Texel expected;  // before the texture's rounding
    };
    // Premultiplied ARGB example: alpha comes first, 102 * 0.003921569 = 0.4, and red 51 and blue
    // 102 are divided by alpha 102, giving 0.5 and 1. With alpha 0 the division uses 0.000001, so
    // 0.25 becomes 250000. For I16, 32768 and 32767 both come out 1, i.e. division by 32767 with
    // results above 1 clamped. For RGB, 13107 / 65535 = 0.2 and alpha is 1.
    const Case cases[] = {
        {"8-bit ARGB stores alpha first", {PixelChannels::ARGB, ChannelFormat::U8}, {255, 255, 0, 0}, {1, 0, 0, 1}},
        {"premultiplied colour is divided by alpha",
         {PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB, PreMultiplication::PreMultiplied},
         {128, 0, 0, 128},
         {1, 0, 0, 128 * 0.003921569f}},
        {"premultiplied ARGB too",
         {PixelChannels::ARGB, ChannelFormat::U8, ColorSpace::RGB, PreMultiplication::PreMultiplied},
         {102, 51, 0, 102},
         {0.5f, 0, 1, 0.4f}},
        {"alpha 0 divides by 0.000001",
         {PixelChannels::RGBA, ChannelFormat::F32, ColorSpace::RGB, PreMultiplication::PreMultiplied},
         Bytes<float>({0.25f, 0.0f, 0.5f, 0.0f}),
         {250000.0f, 0, 500000.0f, 0}},
        {"straight alpha is kept",
         {PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB, PreMultiplication::UnPreMultiplied},
         {128, 0, 0, 128},
         {128 * 0.003921569f, 0, 0, 128 * 0.003921569f}},
        {"the host's 16-bit channel: 32768 clamps to 1",
         {PixelChannels::RGBA, ChannelFormat::I16},
         Bytes<uint16_t>({32768, 16384, 0, 32767}),
         {1, 16384.0f / 32767.0f, 0, 1}},
        {"unsigned 16-bit", {PixelChannels::RGBA, ChannelFormat::U16}, Bytes<uint16_t>({65535, 0, 32768, 65535}),
         {1, 0, 32768.0f / 65535.0f, 1}},
        {"half floats are not clamped", {PixelChannels::RGBA, ChannelFormat::F16},
         Bytes<uint16_t>({0x3400, 0xC000, 0x4200, 0x3C00}), {F(0x3400), F(0xC000), F(0x4200), 1}},
        {"floats are not clamped", {PixelChannels::ARGB, ChannelFormat::F32}, Bytes<float>({0.5f, -1.5f, 2.0f, 0.25f}),
         {-1.5f, 2.0f, 0.25f, 0.5f}},
        {"RGB writes alpha 1", {PixelChannels::RGB, ChannelFormat::U16}, Bytes<uint16_t>({0, 65535, 13107}),
         {0, 1, 0.2f, 1}},
        {"Alpha writes white", {PixelChannels::Alpha, ChannelFormat::F16}, Bytes<uint16_t>({0x3800}), {1, 1, 1, 0.5f}},
        {"sRGB goes through the encoding curve",
         {PixelChannels::RGBA, ChannelFormat::F32, ColorSpace::sRGB},
         Bytes<float>({0.5f, 0.002f, 1.0f, 0.5f}),
         {0.735357f, 0.002f * 12.92f, 1.0f, 0.5f}},
        {"sRGB after the division by alpha",
         {PixelChannels::ARGB, ChannelFormat::U16, ColorSpace::sRGB, PreMultiplication::PreMultiplied},
         Bytes<uint16_t>({32768, 16384, 0, 32768}),
         {0.735357f, 0, 1, 32768.0f / 65535.0f}},
        {"sRGB leaves Alpha alone", {PixelChannels::Alpha, ChannelFormat::U8, ColorSpace::sRGB}, {128},
         {1, 1, 1, 128 * 0.003921569f}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A 1 x 1 image whose row pitch is exactly one pixel's bytes.
        const std::vector<float> texels =
            UploadImage(test.pixel, test.layout, 1, 1, static_cast<int32_t>(test.pixel.size()));
        ASSERT_EQ(texels.size(), 4u);
        const Texel expected = StoredTexel(test.layout, test.expected);
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(texels[c], expected[c], 2 * HalfTolerance(expected[c])) << "channel " << c;
        }
    }
}

TEST_F(UploadVulkanTest, RowsOfAnyByteLengthConvertEveryPixel) {
    // Rows that do not start on a word: 3-byte RGB and 2-byte Alpha pixels
    // with odd row pitches.
    struct Case {
        Layout layout;
        int32_t width;
        int32_t height;
        int32_t rowPitch;
    };
    // RGB U8 pixels are 3 bytes, so 5 of them take 15 bytes and rows start at 0, 17 and 34. The
    // Alpha F16 case has 6-byte rows at a pitch of 7. None of these pitches is a multiple of 4,
    // and the padding bytes between rows must not be read as pixels.
    const Case cases[] = {
        {{PixelChannels::RGB, ChannelFormat::U8}, 5, 3, 17},
        {{PixelChannels::RGB, ChannelFormat::I16}, 3, 4, 19},
        {{PixelChannels::Alpha, ChannelFormat::U8}, 7, 3, 9},
        {{PixelChannels::Alpha, ChannelFormat::F16}, 3, 5, 7},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "channels " << static_cast<int>(test.layout.channels) << " format "
                                        << static_cast<int>(test.layout.format) << " pitch " << test.rowPitch);
        // Every byte, including each row's padding, gets a value, so a read from the wrong offset
        // shows up as a wrong texel.
        std::vector<uint8_t> bytes = vktest::Pattern(static_cast<size_t>(test.rowPitch * test.height), 7);
        if (test.layout.format == ChannelFormat::F16) {
            // Keep halves finite: clear the top exponent bit of each channel.
            for (size_t i = 1; i < bytes.size(); i += 2) {
                bytes[i] &= 0xBF;
            }
        }
        const std::vector<float> texels = UploadImage(bytes, test.layout, test.width, test.height, test.rowPitch);
        for (int32_t y = 0; y < test.height; ++y) {
            for (int32_t x = 0; x < test.width; ++x) {
                // A pixel starts at y * rowPitch + x * PixelBytes; for the RGB U8 case, (2, 1)
                // starts at 17 + 6 = 23. UploadTexel decodes the same bytes on the CPU as the
                // reference.
                const uint8_t* pixel = bytes.data() + y * test.rowPitch + x * test.layout.PixelBytes();
                const Texel expected = StoredTexel(test.layout, UploadTexel(test.layout, pixel));
                for (size_t c = 0; c < 4; ++c) {
                    EXPECT_NEAR(texels[static_cast<size_t>((y * test.width + x) * 4) + c], expected[c],
                                HalfTolerance(expected[c]))
                        << "pixel " << x << ", " << y << " channel " << c;
                }
            }
        }
    }
}

// The expected sizes are the byte count rounded up to a multiple of 16, plus 16: 0 gives 16, 1 and
// 16 give 32, and 17 gives 48.
TEST_F(UploadVulkanTest, StagingHoldsTheBytesAndAtLeastSixteenZeroBytes) {
    struct Case {
        int32_t size;
        uint64_t staged;
    };
    for (const Case& test : {Case{0, 16}, Case{1, 32}, Case{16, 32}, Case{17, 48}}) {
        SCOPED_TRACE(testing::Message() << test.size << " bytes");
        // A fresh object per case, so every size starts with no staging buffers and earlier cases
        // cannot affect the sizes.
        CopyFromBufferToTexture copy(Device(), "Staging");
        const std::vector<uint8_t> bytes(static_cast<size_t>(test.size), 0xAB);
        Submit([&](CommandList& list) { copy.Upload(list, bytes.data(), test.size); });
        ASSERT_NE(copy.GetUploadBuffer(), nullptr);
        ASSERT_NE(copy.GetSourceBuffer(), nullptr);
        EXPECT_EQ(copy.GetUploadBuffer()->GetSize(), test.staged);
        EXPECT_EQ(copy.GetSourceBuffer()->GetSize(), test.staged);
        // Both buffers are named after the object: "Staging" followed by Upload or GPU.
        EXPECT_EQ(copy.GetUploadBuffer()->GetName(), "StagingUpload");
        EXPECT_EQ(copy.GetSourceBuffer()->GetName(), "StagingGPU");
        std::vector<uint8_t> expected(test.staged, 0);
        // The whole upload buffer is read back: the data bytes, then zeros up to its full size.
        std::fill_n(expected.begin(), test.size, 0xAB);
        EXPECT_EQ(vktest::Read(*copy.GetUploadBuffer()), expected);
    }
}

TEST_F(UploadVulkanTest, AStagingBufferIsReusedUntilAnImageOutgrowsIt) {
    const std::vector<uint8_t> large(100, 0x11);
    const std::vector<uint8_t> small(3, 0x22);
    Submit([&](CommandList& list) { mCopy->Upload(list, large.data(), 100); });
    Buffer* firstUpload = mCopy->GetUploadBuffer();
    Submit([&](CommandList& list) { mCopy->Upload(list, small.data(), 3); });
    EXPECT_EQ(mCopy->GetUploadBuffer(), firstUpload);
    // 100 bytes gave 112 + 16 = 128 bytes; 3 bytes need only 32, so the same buffer is kept at its
    // size.
    EXPECT_EQ(mCopy->GetUploadBuffer()->GetSize(), 128u);
    // The new image's staged bytes are zero after its end, whatever the
    // larger image left there.
    const std::vector<uint8_t> staged = vktest::Read(*mCopy->GetUploadBuffer());
    // Only the first 32 bytes are compared: the 3 data bytes and the zeros that a 3-byte image
    // stages. Bytes beyond them are not checked.
    EXPECT_EQ(std::vector<uint8_t>(staged.begin(), staged.begin() + 32),
              (std::vector<uint8_t>{0x22, 0x22, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<uint8_t> larger(200, 0x33);
    Submit([&](CommandList& list) { mCopy->Upload(list, larger.data(), 200); });
    // 200 bytes need 208 + 16 = 224, more than 128, so both buffers are replaced at the new size.
    EXPECT_EQ(mCopy->GetUploadBuffer()->GetSize(), 224u);
    EXPECT_EQ(mCopy->GetSourceBuffer()->GetSize(), 224u);
}

TEST_F(UploadVulkanTest, ManyCopiesInOneListTakeNewDescriptorsAndConstantSlots) {
    // 50 single-pixel copies of one uploaded row into one list: the 17th takes
    // a range of 32 descriptors, the 49th one of 64; the constant slots grow
    // from 16 to 32 to 64 the same way.
    constexpr int32_t kCopies = 50;
    // Byte i is i * 3, so pixel i channel c holds (4i + c) * 3 = 12i + 3c, wrapped to 8 bits by
    // the cast, as at the check below.
    std::vector<uint8_t> row(kCopies * 4);
    for (int32_t i = 0; i < kCopies * 4; ++i) {
        row[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 3);
    }
    // Slice 1 of a 10 x 5 texture: copy i writes pixel (i % 10, i / 10), so the 50 copies fill it
    // once and pixel index i matches copy i.
    auto texture = MakeArrayTexture(false, 10, 5, 2);
    std::vector<int32_t> capacities;
    // The list is made and executed by hand, not through Submit, so the test decides when it is
    // destroyed and can watch the constant slots come back.
    auto list = NewList();
    mCopy->Upload(*list, row.data(), static_cast<int32_t>(row.size()));
    for (int32_t i = 0; i < kCopies; ++i) {
        // Each copy reads the single source pixel (i, 0) of the 50 x 1 image.
        mCopy->Copy(*list, *texture, {i % 10, i / 10, 1, 1}, 1, 1, kCopies * 4, PixelChannels::RGBA,
                    ChannelFormat::U8, ColorSpace::RGB, PreMultiplication::Opaque, {i, 0}, {kCopies, 1});
        capacities.push_back(mCopy->GetDescriptorCapacity());
    }
    // Index 15 is the 16th copy, still in the first range of 16; index 16 is the 17th and gets 32.
    // Indices 47 and 48 are the 48th and 49th copies, and the second of them moves to 64.
    EXPECT_EQ(capacities[15], 16);
    EXPECT_EQ(capacities[16], 32);
    EXPECT_EQ(capacities[47], 32);
    EXPECT_EQ(capacities[48], 64);
    // Only copies 48 and 49 are counted, so each new range starts empty rather than carrying the
    // earlier copies.
    EXPECT_EQ(mCopy->GetDescriptorsUsed(), kCopies - 48);
    EXPECT_EQ(mCopy->GetConstants().GetSlotCount(), 64);
    EXPECT_EQ(mCopy->GetConstants().GetBuffer()->GetName(), "UploadTestConstants64");
    // All 50 copies share one layout and so one pipeline.
    EXPECT_EQ(mCopy->GetPipelineCount(), 1u);
    Context().mCommandQueue->Execute(*list)->Wait();

    const std::vector<float> texels = ReadTexels(*texture, 1);
    for (int32_t i = 0; i < kCopies; ++i) {
        for (int32_t c = 0; c < 4; ++c) {
            // Pixel i must hold source pixel i; for example, i = 10 channel 1 expects byte 120 + 3
            // = 123.
            const float expected = QuantizeHalf(static_cast<uint8_t>(i * 12 + c * 3) * 0.003921569f);
            EXPECT_NEAR(texels[static_cast<size_t>(i * 4 + c)], expected, HalfTolerance(expected))
                << "copy " << i << " channel " << c;
        }
    }
    // Once the finished list is destroyed its constant slots are free again
    // and the next batch starts at the first descriptor.
    EXPECT_TRUE(mCopy->GetConstants().GetFreeSlots().empty()) << "the wait gave slots back before the list went";
    list.reset();
    // Only the two slots taken from the current 64-slot buffer come back, one each for copies 48
    // and 49; slots of the outgrown buffers do not.
    EXPECT_EQ(mCopy->GetConstants().GetFreeSlots().size(), static_cast<size_t>(kCopies - 48));
    Submit([&](CommandList& next) {
        mCopy->Upload(next, row.data(), static_cast<int32_t>(row.size()));
        // Uploading into a new list resets the descriptor count to 0 before any copy is recorded.
        EXPECT_EQ(mCopy->GetDescriptorsUsed(), 0);
        mCopy->Copy(next, *texture, {0, 4, 1, 1}, 0, 1, kCopies * 4, PixelChannels::RGBA, ChannelFormat::U8,
                    ColorSpace::RGB, PreMultiplication::Opaque, {0, 0}, {kCopies, 1});
    });
    // The descriptor range and the constant slots keep their grown size of 64; nothing shrinks.
    EXPECT_EQ(mCopy->GetDescriptorCapacity(), 64);
    EXPECT_EQ(mCopy->GetDescriptorsUsed(), 1);
    EXPECT_EQ(mCopy->GetConstants().GetSlotCount(), 64);
}

// Out-of-range values cast into PixelChannels and ChannelFormat must throw with the raw value in
// the message.
TEST_F(UploadVulkanTest, LayoutsOutsideTheTablesFailWithTheirValue) {
    auto texture = MakeArrayTexture(false, 2, 2);
    const std::vector<uint8_t> bytes(64, 0);
    struct Case {
        int32_t channels;
        int32_t format;
        const char* message;
    };
    const Case cases[] = {
        {0, 5, "Unknown ChannelFormat of 5"},
        {0, -1, "Unknown ChannelFormat of -1"},
        {4, 0, "Unknown PixelChannels of 4"},
        {9, 7, "Unknown ChannelFormat of 7"},  // the format is looked at first
    };
    for (const Case& test : cases) {
        auto list = NewList();
        mCopy->Upload(*list, bytes.data(), 64);
        EXPECT_TRUE(Throws(
            [&] {
                mCopy->Copy(*list, *texture, {0, 0, 2, 2}, 0, 1, 8, static_cast<PixelChannels>(test.channels),
                            static_cast<ChannelFormat>(test.format), ColorSpace::RGB, PreMultiplication::Opaque,
                            {0, 0}, {2, 2});
            },
            test.message));
        // Each case's list, holding the upload, is executed and waited on before its list object
        // goes out of scope.
        Context().mCommandQueue->Execute(*list)->Wait();
    }
    // No case got as far as creating a pipeline.
    EXPECT_EQ(mCopy->GetPipelineCount(), 0u);
}

TEST_F(UploadVulkanTest, CopiesOutsideTheUploadOrTheTextureAreRefused) {
    auto texture = MakeArrayTexture(false, 4, 4, 2);
    const std::vector<uint8_t> bytes(4 * 4 * 4, 0);
    struct Case {
        const char* what;
        CopyRect rect;
        int32_t slice;
        int32_t rowPitch;
        PixelChannels channels;
        CopySize srcSize;
        const char* message;
    };
    // In the first case 2 + 3 = 5 exceeds the width 4. In the odd-pitch case the 4 x 3 source
    // needs 18 * 3 = 54 of the 64 uploaded bytes, so the multiple-of-4 rule is the one reported.
    // The last case needs 5 * 16 = 80 bytes, more than 64.
    const Case cases[] = {
        {"rectangle past the right edge", {2, 0, 3, 1}, 0, 16, PixelChannels::RGBA, {4, 4},
         "Rectangle (2, 0, 3 x 1) is outside texture \"upload target\" of 4 x 4"},
        {"negative rectangle", {0, 0, -1, 1}, 0, 16, PixelChannels::RGBA, {4, 4},
         "Rectangle (0, 0, -1 x 1) is outside texture \"upload target\" of 4 x 4"},
        {"slice past the array", {0, 0, 1, 1}, 2, 16, PixelChannels::RGBA, {4, 4},
         "Array slice 2 is outside texture \"upload target\" of 2 slices"},
        {"empty source", {0, 0, 1, 1}, 0, 16, PixelChannels::RGBA, {0, 4},
         "Source image of 0 x 4 has no pixel to copy"},
        {"pitch shorter than a row", {0, 0, 1, 1}, 0, 12, PixelChannels::RGBA, {4, 4},
         "Source row pitch of 12 bytes is smaller than a row of 4 pixels of 4 bytes"},
        {"word kernel with an odd pitch", {0, 0, 1, 1}, 0, 18, PixelChannels::RGBA, {4, 3},
         "Source row pitch of 18 bytes is not a multiple of 4"},
        {"more rows than uploaded", {0, 0, 1, 1}, 0, 16, PixelChannels::RGBA, {4, 5},
         "Source image of 4 x 5 with a row pitch of 16 needs 80 bytes; 64 bytes were uploaded"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        auto list = NewList();
        mCopy->Upload(*list, bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_TRUE(Throws(
            [&] {
                mCopy->Copy(*list, *texture, test.rect, test.slice, 1, test.rowPitch, test.channels,
                            ChannelFormat::U8, ColorSpace::RGB, PreMultiplication::Opaque, {0, 0}, test.srcSize);
            },
            test.message));
        Context().mCommandQueue->Execute(*list)->Wait();
    }
    // An object that never uploaded refuses a copy, and refuses null data or a negative byte
    // count, with its own name in the message.
    CopyFromBufferToTexture fresh(Device(), "Fresh");
    auto list = NewList();
    EXPECT_TRUE(Throws(
        [&] {
            fresh.Copy(*list, *texture, {0, 0, 1, 1}, 0, 1, 16, PixelChannels::RGBA, ChannelFormat::U8,
                       ColorSpace::RGB, PreMultiplication::Opaque, {0, 0}, {1, 1});
        },
        "Fresh has no uploaded image to copy into texture \"upload target\""));
    EXPECT_TRUE(
        Throws([&] { fresh.Upload(*list, nullptr, 4); }, "Cannot upload 4 bytes into Fresh from no data"));
    EXPECT_TRUE(Throws([&] { fresh.Upload(*list, bytes.data(), -1); }, "Cannot upload -1 bytes into Fresh"));
}

// A failed upload must also drop the earlier 16-byte image: the next copy reports 0 bytes uploaded
// instead of reading the old data.
TEST_F(UploadVulkanTest, AFailedUploadLeavesNoImageToCopyFrom) {
    auto texture = MakeArrayTexture(false, 2, 2);
    const std::vector<uint8_t> bytes(16, 0x40);
    Submit([&](CommandList& list) { mCopy->Upload(list, bytes.data(), 16); });
    auto list = NewList();
    EXPECT_TRUE(Throws([&] { mCopy->Upload(*list, nullptr, 16); },
                              "Cannot upload 16 bytes into UploadTest from no data"));
    EXPECT_TRUE(Throws(
        [&] {
            mCopy->Copy(*list, *texture, {0, 0, 2, 2}, 0, 1, 8, PixelChannels::RGBA, ChannelFormat::U8,
                        ColorSpace::RGB, PreMultiplication::Opaque, {0, 0}, {2, 2});
        },
        "Source image of 2 x 2 with a row pitch of 8 needs 16 bytes; 0 bytes were uploaded"));
}

}  // namespace
}  // namespace texturetest
