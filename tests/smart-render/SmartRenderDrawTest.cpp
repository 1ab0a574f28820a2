// Smart render end to end on the Vulkan device: the test effect's pattern
// reaches the host's output in every bit depth, upright, whether drawn whole
// or in tiles (to the texture or the buffer size limit), with or without
// anti-aliasing, on several threads at once; clip
// textures and the render-state dump come along. Any validation message
// fails the test.

#include "SmartRenderFixture.h"
#include "ImageCompare.h"
#include "VulkanFixture.h"

#include <PluginBase/PluginBase.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using smartrender::Get;

// The pattern of output pixel (x, y), un-premultiplied: A, R, G, B.
PF_PixelFloat Expected(int x, int y) {
    // Builds the pattern from layer coordinates. Alpha is 0.5 on every third anti-diagonal, where
    // (x + y) % 3 == 0, and 1 elsewhere. Red and green ramp from 0 to 1 over each run of 16
    // columns or rows. Blue is 0 or 1 on a checkerboard of 16-pixel squares. For example, (17, 1)
    // gives 18 % 3 == 0, so alpha 0.5, red and green 1/15, and blue (1 + 0) % 2 = 1.
    const float alpha = (x + y) % 3 == 0 ? 0.5f : 1.0f;
    return {alpha, float(x % 16) / 15.0f, float(y % 16) / 15.0f, float((x / 16 + y / 16) % 2)};
}

// The 8-bit tolerance allows 2.5 steps of 1/255, and the 16-bit one allows 4 steps of 1/32768.
// Every other depth, 32 included, gets the float tolerance.
float Tolerance(A_short bitdepth) {
    switch (bitdepth) {
    case 8: return 2.5f / 255.0f;
    case 16: return 4.0f / 32768.0f;
    default: return 1e-5f;
    }
}

// Passes true to the base, so the fixture makes the plug-in's real render and the test is skipped
// without a Vulkan device. Layer 0 is a 40 x 30 gradient, and the clip checks below rely on that
// size.
class SmartRenderDrawTest : public SmartRenderTest {
public:
    SmartRenderDrawTest() : SmartRenderTest(true) {}

    void SetUp() override {
        SmartRenderTest::SetUp();
        // A skipped or failed base setup leaves the state untouched, so nothing below runs without
        // a device.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        Get().drawPattern = true;
        mRender.SetLayer(0, Gradient(40, 30));
    }

    void TearDown() override {
        if (IsSkipped()) {
            return;
        }
        {
            // The check runs inside a Call scope, like every other reach into the plug-in here,
            // and before the base teardown.
            Call call(*this);
            EXPECT_NE(dynamic_cast<nq::render::RenderVulkan*>(&nq::GetPlugin()->GetRender()), nullptr)
                << "the effect's render is not on Vulkan";
        }
        SmartRenderTest::TearDown();
    }

    // Caps the maximum texture size of the render's device. Renders after this call tile their
    // output and clips against the cap.
    void LimitTextureSize(uint32_t size) {
        Call call(*this);
        nq::GetPlugin()->GetRender().GetAnyDevice().LimitMaxTextureSize(size);
    }

    void LimitBufferSize(uint64_t size) {
        Call call(*this);
        nq::GetPlugin()->GetRender().GetAnyDevice().LimitMaxBufferSize(size);
    }

    // Always asks for the full 64 x 48 frame with 12 bytes of padding at the end of each output
    // row, so pixels must be read through the result and not by width times pixel size. Failed
    // expectations are recorded, but the result is still returned for further checks.
    nq::host::SmartRenderResult RenderFrame(A_short bitdepth) {
        nq::host::SmartRenderRequest request;
        request.rect = {0, 0, 64, 48};
        request.bitdepth = bitdepth;
        request.outputRowPadding = 12;
        auto result = mRender.Render(request);
        EXPECT_EQ(result.preRender.err, PF_Err_NONE) << result.preRender.message;
        EXPECT_EQ(result.render.err, PF_Err_NONE) << result.render.message;
        EXPECT_TRUE(result.problems.empty()) << nq::host::testing::JoinProblems(result.problems);
        return result;
    }

    // Every output pixel against the pattern at its place in the layer.
    static void ExpectPattern(const nq::host::SmartRenderResult& result, A_short bitdepth) {
        // Being an assertion in a void function, this returns from ExpectPattern only, not from
        // the calling test.
        ASSERT_TRUE(result.outputCheckedOut);
        int wrong = 0;
        nq::test::RgbaImage actualImage(result.outputWidth, result.outputHeight);
        nq::test::RgbaImage expectedImage(result.outputWidth, result.outputHeight);
        for (A_long y = 0; y < result.outputHeight; ++y) {
            for (A_long x = 0; x < result.outputWidth; ++x) {
                const PF_PixelFloat actual = result.OutputPixel(x, y);
                // Adds the output origin so each pixel is compared with the pattern at its place
                // in the layer, not in the output.
                const PF_PixelFloat expected = Expected(result.outputOriginX + x, result.outputOriginY + y);
                const float a[4] = {actual.alpha, actual.red, actual.green, actual.blue};
                const float e[4] = {expected.alpha, expected.red, expected.green, expected.blue};
                for (int c = 0; c < 4; ++c) {
                    // Stored as RGBA for the failure images.
                    actualImage.At(x, y)[(c + 3) % 4] = a[c];
                    // Index (c + 3) % 4 sends alpha (c = 0) to slot 3 and red, green and blue to
                    // slots 0 to 2.
                    expectedImage.At(x, y)[(c + 3) % 4] = e[c];
                }
                for (int c = 0; c < 4; ++c) {
                    // The negated <= also counts NaN as wrong. Every wrong channel is counted, but
                    // only the first five are reported.
                    if (!(std::fabs(a[c] - e[c]) <= Tolerance(bitdepth)) && ++wrong <= 5) {
                        ADD_FAILURE() << bitdepth << " bits, pixel (" << x << ", " << y << ") channel " << c << ": "
                                      << a[c] << " instead of " << e[c];
                    }
                }
            }
        }
        // The streamed message is evaluated only when the expectation fails, so comparison images
        // are written only for a mismatch.
        EXPECT_EQ(wrong, 0) << "images: "
                            << nq::test::WriteComparisonImages(actualImage, expectedImage,
                                                               "pattern-" + std::to_string(bitdepth) + "bit");
    }
};

TEST_F(SmartRenderDrawTest, EveryBitDepthCarriesThePatternUpright) {
    // An output at (3, 2) of 37 x 23 pixels with padded rows.
    Get().outputRect = {2, 3, 2, 37, 23};
    // The tile log is cleared for each depth, so each pass must record exactly one untiled draw
    // covering the whole 37 x 23 output, with the full frame width of 64.
    for (A_short bitdepth : {8, 16, 32}) {
        Get().tiles.clear();
        const auto result = RenderFrame(bitdepth);
        EXPECT_EQ(result.outputWidth, 37);
        EXPECT_EQ(result.outputHeight, 23);
        EXPECT_EQ(result.outputOriginX, 3);
        ExpectPattern(result, bitdepth);
        ASSERT_EQ(Get().tiles.size(), 1u) << bitdepth;
        const smartrender::TileRecord& tile = Get().tiles[0];
        EXPECT_EQ(tile.output.mPivotX, 3);
        EXPECT_EQ(tile.output.mPivotY, 2);
        EXPECT_EQ(tile.output.mOutputWidth, 37);
        EXPECT_EQ(tile.output.mFullWidth, 64);
        EXPECT_EQ(tile.output.mNativeOrigin, nq::NativeOrigin::Native);
    }
}

TEST_F(SmartRenderDrawTest, TilesGiveTheSameImageAsOneDraw) {
    Get().outputRect = {2, 3, 2, 37, 23};
    const auto whole = RenderFrame(32);
    ExpectPattern(whole, 32);

    LimitTextureSize(16);
    Get().tiles.clear();
    const auto tiled = RenderFrame(32);
    // The tiled result must match the single draw byte for byte, padding included.
    EXPECT_EQ(tiled.outputBytes, whole.outputBytes);
    // 37 x 23 in tiles of 16: three columns, two rows, column by column.
    ASSERT_EQ(Get().tiles.size(), 6u);
    // Each tile's pivot is the output origin plus 16 times its column or row. The last column is
    // 37 - 32 = 5 wide and the last row 23 - 16 = 7 high.
    const int expected[6][4] = {{3, 2, 16, 16},  {3, 18, 16, 7},  {19, 2, 16, 16},
                                {19, 18, 16, 7}, {35, 2, 5, 16},  {35, 18, 5, 7}};
    for (size_t t = 0; t < 6; ++t) {
        const nq::OutputInfo& o = Get().tiles[t].output;
        EXPECT_EQ((std::vector<int>{o.mPivotX, o.mPivotY, o.mOutputWidth, o.mOutputHeight}),
                  (std::vector<int>(expected[t], expected[t] + 4)))
            << "tile " << t;
        // Edge tiles still get a target of the full tile size, not one trimmed to their output.
        EXPECT_GE(Get().tiles[t].targetWidth, 16) << "tile " << t;
    }

    // Anti-aliasing: tiles of 8 drawn at 16, the pattern resolved 2 x 2.
    Get().antiAliasing = true;
    Get().tiles.clear();
    const auto antiAliased = RenderFrame(32);
    EXPECT_EQ(antiAliased.outputBytes, whole.outputBytes);
    ASSERT_EQ(Get().tiles.size(), 5u * 3u);
    const smartrender::TileRecord& first = Get().tiles[0];
    EXPECT_TRUE(first.msaa);
    EXPECT_EQ(first.output.mPivotX, 6);
    EXPECT_EQ(first.output.mOutputWidth, 16);
    EXPECT_EQ(first.output.mScaleX, 2.0f);
    EXPECT_GE(first.targetWidth, 16);
    const smartrender::TileRecord& last = Get().tiles.back();
    EXPECT_EQ(last.output.mPivotX, 2 * (3 + 32));
    EXPECT_EQ(last.output.mOutputWidth, 2 * 5);
    EXPECT_EQ(last.output.mOutputHeight, 2 * 7);
}

// At 32 bits a pixel takes 16 bytes, so the untiled render must be made first as the reference for
// both limited renders.
TEST_F(SmartRenderDrawTest, TilesFitTheBufferLimitAndGiveTheSameImage) {
    Get().outputRect = {2, 3, 2, 37, 23};
    const auto whole = RenderFrame(32);
    ExpectPattern(whole, 32);
    ASSERT_EQ(Get().tiles.size(), 1u);

    // A row of 37 pixels of 16 bytes is 592 bytes: 4096 bytes hold 6 rows.
    // The render runs on a thread of its own, whose read-back buffers are
    // made anew under the limit.
    LimitBufferSize(4096);
    Get().tiles.clear();
    nq::host::SmartRenderResult tiled;
    std::thread([&] { tiled = RenderFrame(32); }).join();
    EXPECT_EQ(tiled.outputBytes, whole.outputBytes);
    // Full-width tiles of 6 rows start at y = 2, 8, 14 and 20. The last one has only the 23 - 18 =
    // 5 remaining rows.
    const int expected[4][4] = {{3, 2, 37, 6}, {3, 8, 37, 6}, {3, 14, 37, 6}, {3, 20, 37, 5}};
    ASSERT_EQ(Get().tiles.size(), 4u);
    for (size_t t = 0; t < 4; ++t) {
        const nq::OutputInfo& o = Get().tiles[t].output;
        EXPECT_EQ((std::vector<int>{o.mPivotX, o.mPivotY, o.mOutputWidth, o.mOutputHeight}),
                  (std::vector<int>(expected[t], expected[t] + 4)))
            << "tile " << t;
    }

    // With the texture limit too: tiles of 16 x 16 pixels (4096 bytes).
    LimitTextureSize(16);
    Get().tiles.clear();
    std::thread([&] { tiled = RenderFrame(32); }).join();
    EXPECT_EQ(tiled.outputBytes, whole.outputBytes);
    EXPECT_EQ(Get().tiles.size(), 6u);
}

// With the pattern off, the draw only records its tile, and every channel of every output pixel
// must come back zero. The size check shows the output holds exactly 5 padded rows.
TEST_F(SmartRenderDrawTest, ADrawThatRecordsNothingClearsTheOutput) {
    Get().drawPattern = false;
    Get().outputRect = {2, 0, 0, 9, 5};
    const auto result = RenderFrame(8);
    ASSERT_EQ(result.outputBytes.size(), size_t(result.outputRowBytes) * 5);
    for (A_long y = 0; y < 5; ++y) {
        for (A_long x = 0; x < 9; ++x) {
            const PF_PixelFloat p = result.OutputPixel(x, y);
            EXPECT_EQ(p.alpha + p.red + p.green + p.blue, 0.0f) << x << ", " << y;
        }
    }
}

// The reference is rendered on the test thread first. Each worker then writes only its own
// pre-sized slot, and i is captured by value, so the threads share nothing of their own.
TEST_F(SmartRenderDrawTest, FourThreadsRenderIdenticalFrames) {
    Get().outputRect = {2, 1, 1, 30, 20};
    const auto reference = RenderFrame(16);
    ExpectPattern(reference, 16);
    std::vector<nq::host::SmartRenderResult> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        // Repeats RenderFrame's request directly, so only the render error and the bytes are
        // checked for each thread.
        threads.emplace_back([&, i] {
            nq::host::SmartRenderRequest request;
            request.rect = {0, 0, 64, 48};
            request.bitdepth = 16;
            request.outputRowPadding = 12;
            results[i] = mRender.Render(request);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].render.err, PF_Err_NONE) << results[i].render.message;
        EXPECT_EQ(results[i].outputBytes, reference.outputBytes) << "thread " << i;
    }
}

// The third request uses the source's index with ResultClipType 2. The record shows it among the
// input contents, not in the clip map, so that map holds 2 entries.
TEST_F(SmartRenderDrawTest, ClipTexturesReachTheDraw) {
    LimitTextureSize(16);
    Get().outputRect = {2, 0, 0, 8, 8};
    nq::ClipRequest source;
    source.Index = smartrender::kSourcePosition;
    nq::ClipRequest texture;  // no layer: the empty texture
    texture.Index = smartrender::kTexturePosition;
    nq::ClipRequest cpu;
    cpu.Index = smartrender::kSourcePosition;
    cpu.ResultClipType = 2;
    Get().clipRequests = {source, texture, cpu};
    RenderFrame(8);
    ASSERT_FALSE(Get().tiles.empty());
    const smartrender::TileRecord& tile = Get().tiles[0];
    EXPECT_EQ(tile.inputContents, 1u);
    ASSERT_EQ(tile.clips.size(), 2u);
    const nq::ClipTexture& clip = tile.clips.at(smartrender::kSourcePosition);
    // 40 x 30 against a limit of 16: tiles 14 apart, three by three.
    EXPECT_EQ(clip.isEmpty, 0);
    EXPECT_EQ(clip.size, glm::vec2(40, 30));
    EXPECT_EQ(clip.border, glm::vec2(1, 1));
    EXPECT_EQ(clip.tileStep, glm::vec2(14, 14));
    EXPECT_EQ(clip.tileCount, glm::vec2(3, 3));
    EXPECT_EQ(clip.textureSize, glm::vec2(16, 16));
    ASSERT_NE(clip.texture, nullptr);
    EXPECT_EQ(clip.texture->GetDescription().depthOrArraySize, 9);
    EXPECT_EQ(clip.texture->GetName(), "ClipSource");
    const nq::ClipTexture& empty = tile.clips.at(smartrender::kTexturePosition);
    // A clip request with no layer behind it gets a 1 x 1 texture flagged empty.
    EXPECT_EQ(empty.isEmpty, 1);
    EXPECT_EQ(empty.size, glm::vec2(1, 1));
    ASSERT_NE(empty.texture, nullptr);
    EXPECT_EQ(empty.texture->GetName(), "Empty");
}

// The dump and its inputs are written in the current directory, so the test moves into a fresh
// temporary folder made with mkdtemp, then restores the directory and removes the folder.
TEST_F(SmartRenderDrawTest, StateDumpIsTakenOnceAtFullResolution) {
    std::string pattern = (fs::temp_directory_path() / "nq-smartdump-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    Get().outputRect = {2, 0, 0, 8, 8};
    Get().clipRequests = {nq::ClipRequest{}};
    {
        Call call(*this);
        nq::GetPlugin()->RequestRenderStateCapture();
    }
    // At 1/16 horizontal downsampling no dump is written, but the capture request stays pending
    // for the next full-resolution render.
    mEffect.InDataSettings().downsample_x = {1, 16};
    RenderFrame(8);
    EXPECT_FALSE(fs::exists(folder / "StateDump.nqs")) << "a heavily downsampled render leaves the request";
    mEffect.InDataSettings().downsample_x = {1, 1};
    RenderFrame(8);
    EXPECT_TRUE(fs::exists(folder / "StateDump.nqs"));
    for (const char* file : {"Source_0.json", "Source_0.dat", "Source_0.tga"}) {
        EXPECT_TRUE(fs::exists(folder / "StateInputs" / file)) << file;
    }
    std::ifstream state(folder / "StateDump.nqs");
    const nlohmann::json j = nlohmann::json::parse(state);
    EXPECT_EQ(j.at("ImageInfo").at("mWidth"), 8);
    EXPECT_EQ(j.at("InputClipRequests").at(0).at("Name"), "Source");
    // The level parameter was never changed, so the pack must hold its default of 0.5.
    EXPECT_EQ(j.at("State").at("PackedParameters").at("AllParameters").at("level"), 0.5);
    fs::remove_all(folder / "StateInputs");
    fs::remove(folder / "StateDump.nqs");
    // With the files removed, a further render must not write them again.
    RenderFrame(8);
    EXPECT_FALSE(fs::exists(folder / "StateDump.nqs")) << "one request, one dump";
    fs::current_path(before);
    fs::remove_all(folder);
}

}  // namespace
