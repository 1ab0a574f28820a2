// The distance-field passes on the Vulkan device: FindEdges sorts the pixels
// of a small image, read from a clip atlas of four parts, into inside and
// outside by alpha; jump-flooding steps then leave in every pixel the vector
// to the nearest pixel of the other side, checked against the distance to
// every such pixel worked out here.

#include "DistanceFieldPasses.h"
#include "FrameCache.h"

#include "FrameDeviceFixture.h"
#include "SpirvBindings.h"

#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace frametest {
namespace {

using nq::CommandListWrapper;

// The image, not a multiple of the 16 x 16 groups, stored as 2 x 2 parts
// of 12 x 10 pixels with a one-pixel border in slices of 14 x 12; the
// output textures are larger than the image.
constexpr int32_t kFieldWidth = 24;
// The output textures are 32 x 24, larger than the 24 x 20 image. Every texel with x >= 24 or y >=
// 20 therefore shows whether a pass wrote past the image.
constexpr int32_t kFieldHeight = 20;
constexpr int32_t kPartWidth = 12;
constexpr int32_t kPartHeight = 10;
constexpr int32_t kSliceWidth = 14;
constexpr int32_t kSliceHeight = 12;
constexpr int32_t kOutputWidth = 32;
constexpr int32_t kOutputHeight = 24;
constexpr float kThreshold = 0.5f;
// FindEdges starts each image pixel at (1000, 1000, 2 * 1000 * 1000, side). 2,000,000 is an exact
// float, so the first test can compare it with EXPECT_EQ.
constexpr float kMaxInitDist = 1000.0f;
// This sentinel is copied into every texel of both field textures before any pass runs. A texel
// that still holds -7 in all four channels was never written.
const glm::vec4 kUntouched{-7.0f, -7.0f, -7.0f, -7.0f};

// Alpha of a pixel: 0.9 inside, otherwise 0.1, or exactly the threshold
// (outside: only alpha above it counts) on a scattering of pixels.
using Shape = std::function<bool(int32_t, int32_t)>;

// Only alpha above kThreshold counts as inside, so the pixels that return exactly 0.5 land on the
// outside and test the strict comparison. For example, (5, 1) gives 5 + 2 = 7, and 7 % 7 == 0.
// Pixels of the shape return 0.9 even where they fall on the scattering.
float Alpha(const Shape& inside, int32_t x, int32_t y) {
    if (inside(x, y)) {
        return 0.9f;
    }
    return (x + 2 * y) % 7 == 0 ? kThreshold : 0.1f;
}

// Holds the atlas and two field textures as members, so TearDown can free them before the device
// fixture's own TearDown. Run rebuilds all three on every call.
class DistanceFieldTest : public FrameDeviceTest {
protected:
    // Adds one staging buffer per slice to uploads, in slice order, so that uploads[slice] fills
    // array layer slice when Run copies them. The caller must keep uploads alive until its
    // submission has run.
    UniquePtr<Texture> MakeAtlas(const Shape& inside, std::vector<UniquePtr<Buffer>>& uploads) {
        TextureDescription description;
        description.format = Format::R32G32B32A32Float;
        description.width = kSliceWidth;
        description.height = kSliceHeight;
        description.depthOrArraySize = 4;
        description.isArray = true;
        auto atlas = Device().CreateTexture("Atlas", description, HeapType::Default, TextureState::Common);
        for (int32_t slice = 0; slice < 4; ++slice) {
            const SubresourceFootprint footprint = atlas->GetSubresourceFootprint({0, slice});
            // rowPitch is in bytes and each R32G32B32A32 texel takes 16 bytes. rowTexels can
            // therefore exceed the 14-texel slice width when rows are padded.
            const auto rowTexels = static_cast<size_t>(footprint.rowPitch / 16);
            // Borders opaque: a lookup off its part flips the pixel's side.
            std::vector<glm::vec4> texels(rowTexels * static_cast<size_t>(footprint.height),
                                          glm::vec4(1.0f, 0.0f, 1.0f, 1.0f));
            // Slices form a 2 x 2 grid of parts. Slice 1 is the upper right part (kx 1, ky 0) and
            // slice 2 the lower left (kx 0, ky 1).
            const int32_t kx = slice % 2;
            const int32_t ky = slice / 2;
            for (int32_t j = 0; j < kPartHeight; ++j) {
                for (int32_t i = 0; i < kPartWidth; ++i) {
                    // Maps part-local (i, j) to image coordinates. In slice 3, i 0 and j 0 is
                    // image pixel (12, 10).
                    const float a = Alpha(inside, kx * kPartWidth + i, ky * kPartHeight + j);
                    // Writes one row down and one column in, so the opaque border is left intact
                    // around each part. The test takes each pixel's side from alpha alone.
                    texels[static_cast<size_t>(j + 1) * rowTexels + static_cast<size_t>(i + 1)] = {0.5f, 0.5f, 0.5f,
                                                                                                   a};
                }
            }
            uploads.push_back(MakeUpload(texels));
        }
        return atlas;
    }

    // Both field textures share this description and both start in Common state. Unordered access
    // lets the passes write them from compute.
    UniquePtr<Texture> MakeField(const char* name) {
        TextureDescription description;
        description.format = Format::R32G32B32A32Float;
        description.width = kOutputWidth;
        description.height = kOutputHeight;
        description.usage = TextureUsage::UnorderedAccess;
        return Device().CreateTexture(name, description, HeapType::Default, TextureState::Common);
    }

    // Every pass gets the same image and atlas description, and only mStep changes. Run passes 0
    // for FindEdges and the flooding offsets for the steps.
    DistanceFieldConstants Constants(int32_t step) const {
        DistanceFieldConstants constants;
        constants.mWidth = kFieldWidth;
        constants.mHeight = kFieldHeight;
        constants.mAlphaThreshold = kThreshold;
        constants.mStep = step;
        constants.mMaxInitDist = kMaxInitDist;
        // The atlas values follow the layout given at the constants: image 24 x 20, a one-pixel
        // border, parts 12 x 10, slices 14 x 12, and 2 x 2 parts.
        constants.mInTextureInfo = {0,
                                    0,
                                    {kFieldWidth, kFieldHeight},
                                    {1.0f, 1.0f},
                                    {kPartWidth, kPartHeight},
                                    {kSliceWidth, kSliceHeight},
                                    {2.0f, 2.0f}};
        return constants;
    }

    // FindEdges into the first field texture, then one flooding step per
    // entry of `steps`, alternating between the two; returns the texture
    // holding the last result.
    Texture* Run(const Shape& inside, const std::vector<int32_t>& steps) {
        // Declared here so the staging buffers stay alive through Submit and the copies it
        // records.
        std::vector<UniquePtr<Buffer>> uploads;
        mAtlas = MakeAtlas(inside, uploads);
        mFields[0] = MakeField("FieldA");
        mFields[1] = MakeField("FieldB");
        // One sentinel buffer sized from the first field's footprint fits either field, since both
        // come from MakeField with the same description.
        const SubresourceFootprint footprint = mFields[0]->GetSubresourceFootprint({0, 0});
        auto sentinel = MakeUpload(std::vector<glm::vec4>(
            static_cast<size_t>(footprint.rowPitch / 16 * footprint.height), kUntouched));
        FindEdges findEdges(Device());
        JumpFloodAlgorithmStep flood(Device());
        // Indexes the field that holds the latest result. It starts at 0 because FindEdges writes
        // the first field.
        int32_t current = 0;
        Submit([&](CommandList& list) {
            CommandListWrapper wrapper(list);
            // The atlas and sentinel copies go into the same command list ahead of the dispatches,
            // so every pass reads filled textures.
            for (int32_t slice = 0; slice < 4; ++slice) {
                wrapper.CopyToTextureFromBuffer(mAtlas.get(), {0, slice}, uploads[static_cast<size_t>(slice)].get(),
                                                0);
            }
            // Both fields get the sentinel, so texels beyond the image read back as -7 whichever
            // field ends up holding the result.
            for (auto& field : mFields) {
                wrapper.CopyToTextureFromBuffer(field.get(), {0, 0}, sentinel.get(), 0);
            }
            findEdges.SetConstants(Constants(0));
            findEdges.SetSamplerDescription(GetOrCreateFrameCache(Context()).mSamplerDescription);
            findEdges.SetInputTexture(mAtlas.get());
            findEdges.SetOutputTexture(mFields[0].get());
            findEdges.Dispatch(wrapper);
            // The passes ping-pong between the two fields. The six steps of the flooding test end
            // in field 0 again, and an empty list leaves FindEdges' output in field 0.
            for (int32_t step : steps) {
                flood.SetConstants(Constants(step));
                flood.SetInputTexture(mFields[static_cast<size_t>(current)].get());
                flood.SetOutputTexture(mFields[static_cast<size_t>(1 - current)].get());
                flood.Dispatch(wrapper);
                current = 1 - current;
            }
        });
        return mFields[static_cast<size_t>(current)].get();
    }

    // Releases the textures before the base fixture's TearDown runs.
    void TearDown() override {
        mFields[0].reset();
        mFields[1].reset();
        mAtlas.reset();
        FrameDeviceTest::TearDown();
    }

    UniquePtr<Texture> mAtlas;
    UniquePtr<Texture> mFields[2];
};

// Compares with exact equality. Every expected value here is a small integer, a sum of their
// squares, or the sentinel, all exact in float.
void ExpectTexel(const std::array<float, 4>& actual, const glm::vec4& expected, const std::string& where) {
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(actual[static_cast<size_t>(c)], expected[c]) << where << " channel " << c;
    }
}

struct ShapeCase {
    std::string what;
    Shape inside;
};

// Built once and shared by both tests. The disc is centred at (9.5, 8.5) with squared radius 27.
// It reaches pixel (12, 10), where 2.5² + 1.5² = 8.5, so it spans all four parts. The bar lies
// inside the lower right part.
const std::vector<ShapeCase>& Shapes() {
    static const std::vector<ShapeCase> shapes = {
        {"a disc and a bar across the parts",
         [](int32_t x, int32_t y) {
             const float dx = static_cast<float>(x) - 9.5f;
             const float dy = static_cast<float>(y) - 8.5f;
             return dx * dx + dy * dy < 27.0f || (x >= 15 && x <= 21 && y >= 12 && y <= 17);
         }},
        {"a single pixel", [](int32_t x, int32_t y) { return x == 17 && y == 3; }},
        {"nothing inside", [](int32_t, int32_t) { return false; }},
    };
    return shapes;
}

// Runs FindEdges alone, then checks all 32 x 24 output texels: the starting values inside the
// image and the sentinel beyond it.
TEST_F(DistanceFieldTest, FindEdgesMarksTheSideOfEveryPixelOfTheImageOnly) {
    for (const ShapeCase& shape : Shapes()) {
        SCOPED_TRACE(shape.what);
        const Image image = ReadImage(*Run(shape.inside, {}));
        for (int32_t y = 0; y < kOutputHeight; ++y) {
            for (int32_t x = 0; x < kOutputWidth; ++x) {
                const std::string where = "pixel " + std::to_string(x) + ", " + std::to_string(y);
                if (x >= kFieldWidth || y >= kFieldHeight) {
                    ExpectTexel(image.At(x, y), kUntouched, where);
                    continue;
                }
                // Side 1 for inside, 0 for outside. This is the same strict comparison the image's
                // alpha goes through.
                const float side = Alpha(shape.inside, x, y) > kThreshold ? 1.0f : 0.0f;
                ExpectTexel(image.At(x, y), {kMaxInitDist, kMaxInitDist, 2.0f * kMaxInitDist * kMaxInitDist, side},
                            where);
            }
        }
    }
}

TEST_F(DistanceFieldTest, FloodingFindsTheNearestPixelAcrossTheEdge) {
    // Steps halving from 16, then one more of 1.
    const std::vector<int32_t> steps = {16, 8, 4, 2, 1, 1};
    // 16 is the largest power of two below the 24-pixel width.
    for (const ShapeCase& shape : Shapes()) {
        SCOPED_TRACE(shape.what);
        const Image image = ReadImage(*Run(shape.inside, steps));
        // Recomputed from the shape on every call; nothing about the field is cached.
        const auto side = [&](int32_t x, int32_t y) { return Alpha(shape.inside, x, y) > kThreshold; };
        int64_t wrong = 0;
        for (int32_t y = 0; y < kFieldHeight; ++y) {
            for (int32_t x = 0; x < kFieldWidth; ++x) {
                // Brute force: the squared distance to every pixel of the
                // other side.
                int32_t nearest = std::numeric_limits<int32_t>::max();
                // nearest stays at INT_MAX when no pixel of the other side exists, as with the
                // empty shape. For the single pixel, the outside pixel (0, 0) ends with 17² + 3² =
                // 298.
                for (int32_t j = 0; j < kFieldHeight; ++j) {
                    for (int32_t i = 0; i < kFieldWidth; ++i) {
                        if (side(i, j) != side(x, y)) {
                            nearest = std::min(nearest, (i - x) * (i - x) + (j - y) * (j - y));
                        }
                    }
                }
                const std::array<float, 4> texel = image.At(x, y);
                const std::string where = "pixel " + std::to_string(x) + ", " + std::to_string(y);
                // Flooding must carry the side in alpha unchanged.
                EXPECT_EQ(texel[3], side(x, y) ? 1.0f : 0.0f) << where;
                // Every pixel of the empty shape takes this branch.
                if (nearest == std::numeric_limits<int32_t>::max()) {
                    // No other side: the starting vectors only move by the
                    // steps' offsets and stay beyond any pixel of the image.
                    EXPECT_GT(texel[2], static_cast<float>(kFieldWidth * kFieldWidth + kFieldHeight * kFieldHeight))
                        << where;
                    // Whatever the steps did, the third channel must stay exactly the squared
                    // length of the stored vector.
                    EXPECT_EQ(texel[2], texel[0] * texel[0] + texel[1] * texel[1]) << where;
                    continue;
                }
                // Truncates toward zero. The checks that follow require the stored floats to be
                // whole numbers already, so any fraction fails.
                const int32_t vx = static_cast<int32_t>(texel[0]);
                const int32_t vy = static_cast<int32_t>(texel[1]);
                // Accepts any pixel at the minimum distance, so ties between equally near pixels
                // of the other side all pass. The target must lie inside the image and on the
                // other side.
                const bool right = texel[2] == static_cast<float>(nearest) && texel[0] == static_cast<float>(vx) &&
                                   texel[1] == static_cast<float>(vy) && vx * vx + vy * vy == nearest &&
                                   x + vx >= 0 && x + vx < kFieldWidth && y + vy >= 0 && y + vy < kFieldHeight &&
                                   side(x + vx, y + vy) != side(x, y);
                // Counts every wrong pixel but reports only the first five, so one bad pass does
                // not flood the log.
                if (!right && ++wrong <= 5) {
                    ADD_FAILURE() << where << ": vector (" << texel[0] << ", " << texel[1] << "), squared length "
                                  << texel[2] << "; nearest pixel across at squared distance " << nearest;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // Nothing beyond the image is written.
        ExpectTexel(image.At(kFieldWidth, 0), kUntouched, "right of the image");
        ExpectTexel(image.At(0, kFieldHeight), kUntouched, "below the image");
    }
}

// Checks that the binding numbers each pass declares equal the ones its SPIR-V module uses, that
// the pipeline builds, and that groups are 16 x 16. It then checks that a negative size is
// refused.
TEST_F(DistanceFieldTest, PassesBindWhatTheirRootSignaturesDeclare) {
    FindEdges findEdges(Device());
    JumpFloodAlgorithmStep flood(Device());
    for (nq::ComputeShaderWrapperBase* pass : std::vector<nq::ComputeShaderWrapperBase*>{&findEdges, &flood}) {
        SCOPED_TRACE(pass->GetName());
        RootSignatureVulkan rootSignature(Device(), pass->GetName());
        pass->DefineRootSignature(rootSignature);
        std::set<uint32_t> declared;
        for (const auto& binding : rootSignature.GetLayoutBindings()) {
            declared.insert(binding.binding);
        }
        // at() throws when no embedded shader carries the pass's name. Exactly one variant is
        // expected.
        const auto& variants = mRender->GetEmbeddedShaders().at(pass->GetName());
        ASSERT_EQ(variants.size(), 1u);
        EXPECT_EQ(nq::test::ModuleBindings(variants[0].GetStage(ShaderType::Compute)), declared);
        EXPECT_NO_THROW(pass->GetPipeline());
        EXPECT_EQ(pass->GetGroupSizeX(), 16);
        EXPECT_EQ(pass->GetGroupSizeY(), 16);
    }
    // Everything except mWidth keeps its default. The expected message reads "-1 x 0", so it
    // reports the default height as 0.
    DistanceFieldConstants negative;
    negative.mWidth = -1;
    Submit([&](CommandList& list) {
        CommandListWrapper wrapper(list);
        flood.SetConstants(negative);
        // Dispatch must throw inside the recording lambda. Reaching ADD_FAILURE means it did not.
        try {
            flood.Dispatch(wrapper);
            ADD_FAILURE() << "a negative width was dispatched";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("Invalid image size of -1 x 0 for the pass JumpFloodAlgorithmStep"),
                      std::string::npos)
                << e.what();
        }
    });
}

}  // namespace
}  // namespace frametest
