// The wire draws on the Vulkan device: tube vertices drawn through the frame
// cache's buffers and an indirect draw land on the pixels that a pinhole
// camera, computed here without the projection code, puts them on; the
// depth test, back-face culling, fog, the depth pass and the environment
// map give the colours worked out here.

#include "CameraProjection.h"
#include "DrawPasses.h"
#include "FrameCache.h"

#include "FrameDeviceFixture.h"
#include "PackedBlocks.h"
#include "SpirvBindings.h"

#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

namespace frametest {
namespace {

using nq::CommandListWrapper;
using Attachment = nq::RenderShaderWrapperBase::Attachment;

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
// Focal 64 with the camera 64 in front of the layer makes the layer plane map one to one. A point
// at x = 20, z = 0 lands on 64 * (20 - 32) / 64 + 32 = 20.
constexpr float kFocal = 64.0f;  // the layer width, as without a composition camera

// A rectangle in a plane of constant layer depth z, facing the camera.
struct Quad {
    // left, top, right and bottom are layer coordinates, with rows going down. The camera depth of
    // a quad is z + 64.
    float left, top, right, bottom, z;
    glm::vec4 color;
    bool facingAway = false;  // wound the other way round: culled
};

// Camera space of the default camera: the layer translated by
// (-W/2, -H/2, W). A layer point lands on the pixel
// (f x' / z' + W/2, f y' / z' + H/2) with (x', y', z') in camera space.
glm::vec2 PinholePixel(float x, float y, float z) {
    // For example, the layer point (70.2, 60.8) at z 40 has depth 104 and lands near pixel (55.51,
    // 46.65).
    const float cz = z + kWidth;
    return {kFocal * (x - kWidth / 2.0f) / cz + kWidth / 2.0f, kFocal * (y - kHeight / 2.0f) / cz + kHeight / 2.0f};
}

// The inverse of this translation puts the camera at (32, 24, -64) in layer space, as
// PrepareWireDraw derives for mCamPos.
glm::mat4 View() { return glm::translate(glm::mat4(1.0f), glm::vec3(-kWidth / 2.0f, -kHeight / 2.0f, kWidth)); }

// Full and output sizes are equal, so the projection covers exactly the 64 x 48 target.
nq::OutputInfo Output() {
    nq::OutputInfo output;
    output.mFullWidth = kWidth;
    output.mFullHeight = kHeight;
    output.mOutputWidth = kWidth;
    output.mOutputHeight = kHeight;
    output.mNativeOrigin = nq::NativeOrigin::Native;
    return output;
}

// Near 10 and far 10000 enclose every camera depth the tests use, which run from 44 to 400.
nq::CameraInfo Camera() {
    nq::CameraInfo camera;
    camera.mCameraType = nq::CameraType::Unknown;
    camera.mFocalLength = kFocal;
    camera.mNear = 10.0f;
    camera.mFar = 10000.0f;
    camera.mView = View();
    return camera;
}

// Two triangles per quad, clockwise on the screen (rows down) unless the
// quad faces away.
void AddQuad(const Quad& quad, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) {
    // Offsets the new indices by the number of vertices already present, so each quad's indices
    // refer to its own four corners.
    const auto base = static_cast<uint32_t>(vertices.size());
    // The normal points along -z, toward the camera, which sits at layer z = -64.
    const glm::vec4 normal{0.0f, 0.0f, -1.0f, 0.0f};
    // Corners are added in the order upper left, upper right, lower left, lower right, which the
    // index tables below refer to.
    vertices.push_back({{quad.left, quad.top, quad.z, 1.0f}, quad.color, normal});
    vertices.push_back({{quad.right, quad.top, quad.z, 1.0f}, quad.color, normal});
    vertices.push_back({{quad.left, quad.bottom, quad.z, 1.0f}, quad.color, normal});
    vertices.push_back({{quad.right, quad.bottom, quad.z, 1.0f}, quad.color, normal});
    // With rows going down, upper left to upper right to lower left runs clockwise on the screen.
    // The counter table reverses each triangle, so a FrontFace::Clockwise pipeline culls it.
    const uint32_t clockwise[6] = {0, 1, 2, 2, 1, 3};
    const uint32_t counter[6] = {0, 2, 1, 2, 3, 1};
    for (uint32_t i : quad.facingAway ? counter : clockwise) {
        indices.push_back(base + i);
    }
}

// Whether the pixel centre lies inside the quad's projection; nothing when
// it lies within a hundredth of a pixel of an edge.
std::optional<bool> Covers(const Quad& quad, int32_t px, int32_t py) {
    // a is the projected upper left corner and b the lower right one, so the quad must have left <
    // right and top < bottom.
    const glm::vec2 a = PinholePixel(quad.left, quad.top, quad.z);
    const glm::vec2 b = PinholePixel(quad.right, quad.bottom, quad.z);
    const float x = static_cast<float>(px) + 0.5f;
    const float y = static_cast<float>(py) + 0.5f;
    // A centre within 0.01 of a projected edge could fall either way in rasterisation. Returning
    // nullopt lets the caller skip that pixel.
    const float margin = 0.01f;
    for (float edge : {a.x, b.x}) {
        if (std::abs(x - edge) < margin) {
            return std::nullopt;
        }
    }
    for (float edge : {a.y, b.y}) {
        if (std::abs(y - edge) < margin) {
            return std::nullopt;
        }
    }
    // Strict comparisons: a centre exactly on an edge never reaches this line, because of the
    // margin checks.
    return x > a.x && x < b.x && y > a.y && y < b.y;
}

class DrawPassesTest : public FrameDeviceTest {
protected:
    // Returns early if the base fixture skipped or failed, because the cache needs a live device.
    // The depth texture is sized from the 64 x 48 target, which starts cleared to zero.
    void SetUp() override {
        FrameDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        mCache = &GetOrCreateFrameCache(Context());
        mCache->CreateResources(Device(), Context());
        mTarget = MakeTarget(kWidth, kHeight, {0.0, 0.0, 0.0, 0.0});
        mCache->UpdateDepthTexture(Device(), *mTarget);
        mProjection = GetProjectionMatrix(Output(), Camera(), false, {0.0f, 0.0f});
    }

    // The upload buffers and the target are released before the base fixture tears down.
    void TearDown() override {
        mUploads.clear();
        mTarget.reset();
        FrameDeviceTest::TearDown();
    }

    // The packs the draws read: AllParameters, and the gradient rows with
    // row 2 (the fog colour) all one colour.
    void UploadPacks(CommandListWrapper& wrapper, const glm::vec4& fogColor) {
        // Packs mParameters as it stands, so a test must set its parameters before calling this.
        PackedBlocks blocks;
        blocks.AddRecord("AllParameters", mParameters);
        blocks.Add("Ramps", std::vector<std::byte>(Cache::kRampsBytes));
        // Three rows of kRowLength texels, all zero except row 2.
        std::vector<glm::vec4> rows(3 * Cache::kRowLength, glm::vec4(0.0f));
        for (int32_t i = 0; i < Cache::kRowLength; ++i) {
            rows[static_cast<size_t>(2 * Cache::kRowLength + i)] = fogColor;
        }
        std::vector<std::byte> gradients(rows.size() * sizeof(glm::vec4));
        // glm::vec4 is four tightly packed floats, so the rows copy byte for byte.
        std::memcpy(gradients.data(), rows.data(), gradients.size());
        blocks.Add("Gradients", gradients);
        mCache->UpdateRampsAndGradientsTextures(wrapper, blocks.View());
    }

    // The quads into the cache's vertex and index buffers and their count
    // into the draw arguments, all copied on the GPU as the tube pass would
    // leave them.
    void UploadGeometry(CommandListWrapper& wrapper, const std::vector<Quad>& quads) {
        // The buffers are resized to the exact counts before the copies. Each quad adds 4 vertices
        // and 6 indices, so three quads make 12 and 18.
        std::vector<Vertex> vertices;
        std::vector<uint32_t> indices;
        for (const Quad& quad : quads) {
            AddQuad(quad, vertices, indices);
        }
        mCache->mVertexes->Resize(static_cast<int32_t>(vertices.size()));
        mCache->mIndexes->Resize(static_cast<int32_t>(indices.size()));
        // Each staging buffer is kept in mUploads until TearDown, so it outlives the copy recorded
        // from it. back() is the buffer just added.
        mUploads.push_back(MakeUpload(vertices));
        wrapper.CopyBuffer(mCache->mVertexes->GetBuffer(), mUploads.back().get());
        mUploads.push_back(MakeUpload(indices));
        wrapper.CopyBuffer(mCache->mIndexes->GetBuffer(), mUploads.back().get());
        // Value-initialised, so every field besides the index and instance counts is zero.
        DrawIndexedInstancedIndirectArguments arguments{};
        arguments.mIndexCountPerInstance = static_cast<uint32_t>(indices.size());
        arguments.mInstanceCount = 1;
        mUploads.push_back(MakeUpload(std::vector<DrawIndexedInstancedIndirectArguments>{arguments}));
        wrapper.CopyBuffer(mCache->mDrawIndirectArgs.get(), mUploads.back().get());
    }

    // The renderer's settings of a wire draw with Normal blending.
    void PrepareWireDraw(DrawWireBase& draw, int32_t colorLoad) {
        // Depth is cleared on every draw, so each draw starts from an empty depth buffer.
        // colorLoad chooses between clearing the target and drawing over what it holds.
        // mDepthAttachment keeps the address of the member mDepth, which therefore outlives the
        // draw.
        mColor = {mTarget.get(), colorLoad, static_cast<int32_t>(TextureState::RenderTarget)};
        mDepth = {mCache->mDepthTexture.get(), static_cast<int32_t>(LoadAction::Clear),
                  static_cast<int32_t>(TextureState::DepthWrite)};
        draw.mColorAttachments = {mColor};
        draw.mDepthAttachment = &mDepth;
        draw.mPipelineSettings.depthEnable = true;
        draw.mPipelineSettings.depthWriteEnable = true;
        draw.mPipelineSettings.depthFunc = ComparisonFunc::Less;
        // Back-face culling with clockwise front faces discards the triangles that AddQuad winds
        // counterclockwise.
        draw.mPipelineSettings.cullMode = CullMode::Back;
        draw.mPipelineSettings.frontFace = FrontFace::Clockwise;
        draw.mViewport = {0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight), 0.0f, 1.0f};
        draw.mScissorRect = {0, 0, kWidth, kHeight};
        DrawConstants constants{};
        constants.mView = View();
        constants.mViewProj = mProjection * View();
        // Column 3 of the inverse view is the camera position in layer space, (32, 24, -64).
        constants.mCamPos = glm::vec4(glm::vec3(glm::inverse(View())[3]), 1.0f);
        constants.mZDepthNear = mParameters.renderSettings_drawDepth_near;
        // The max keeps the division finite when far equals near. With near 80 and far 180, the
        // factor is 0.01.
        constants.mInvZDepthRange = 1.0f / std::max(0.000001f, mParameters.renderSettings_drawDepth_far -
                                                                   mParameters.renderSettings_drawDepth_near);
        draw.SetConstants(constants);
        draw.SetVertexBuffer(mCache->mVertexes->GetBuffer(), 0);
        draw.SetIndexBuffer(mCache->mIndexes->GetBuffer(), IndexFormat::Uint32, 0);
    }


    // Points at the cache held by the context; the fixture never deletes it.
    Cache* mCache = nullptr;
    UniquePtr<Texture> mTarget;
    glm::mat4 mProjection{1.0f};
    // Read by UploadPacks and PrepareWireDraw. Tests change it before those calls.
    AllParameters mParameters{};
    Attachment mColor;
    Attachment mDepth;
    std::vector<UniquePtr<Buffer>> mUploads;
};

void ExpectColor(const std::array<float, 4>& actual, const glm::vec4& expected, float tolerance,
                 const std::string& where) {
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[static_cast<size_t>(c)], expected[c], tolerance) << where << " channel " << c;
    }
}

TEST_F(DrawPassesTest, TubesLandWhereThePinholeCameraPutsThem) {
    // An upper-left red quad in the layer plane, a larger green one behind
    // it, and a blue one in front of both wound away from the camera. The
    // picture has no symmetry: a flip or a mirror cannot pass.
    const std::vector<Quad> quads = {
        {5.3f, 3.2f, 30.7f, 20.6f, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
        {14.1f, 10.4f, 70.2f, 60.8f, 40.0f, {0.0f, 1.0f, 0.0f, 1.0f}},
        {2.2f, 2.1f, 62.3f, 45.4f, -20.0f, {0.0f, 0.0f, 1.0f, 1.0f}, true},
    };
    // The red quad lies at depth 64 and the green one at 104. The blue quad at depth 44 covers
    // most of the screen and would hide both if culling failed.
    DrawWire& draw = *mCache->mDrawWire;
    Submit([&](CommandList& list) {
        CommandListWrapper wrapper(list);
        UploadPacks(wrapper, {1.0f, 1.0f, 1.0f, 1.0f});
        UploadGeometry(wrapper, quads);
        PrepareWireDraw(draw, static_cast<int32_t>(LoadAction::Clear));
        draw.SetAllParameters(mParameters);
        draw.SetSamplerDescription(mCache->mSamplerDescription);
        draw.SetGradients(mCache->mGradientsTexture.get());
        draw.DrawIndexedIndirect(wrapper, *mCache->mDrawIndirectArgs, 0);
    });
    const Image image = ReadImage(*mTarget);
    SaveFrame(image, "draw-wire-quads");

    int32_t red = 0;
    int32_t green = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // Skips a pixel whose red result is in doubt, or where red misses and green is in
            // doubt. A pixel that both quads miss stays in and must keep the cleared zero.
            std::optional<bool> inRed = Covers(quads[0], x, y);
            std::optional<bool> inGreen = Covers(quads[1], x, y);
            if (!inRed || (!*inRed && !inGreen)) {
                continue;
            }
            // The nearer red quad wins wherever both cover the pixel.
            glm::vec4 expected{0.0f};
            // Red wins here because its depth of 64 is less than green's 104 under the Less depth
            // test.
            if (*inRed) {
                expected = quads[0].color;
                ++red;
            } else if (*inGreen) {
                expected = quads[1].color;
                ++green;
            }
            ExpectColor(image.At(x, y), expected, 1e-5f, "pixel " + std::to_string(x) + ", " + std::to_string(y));
        }
    }
    // Without these counts, a draw that landed nowhere could pass, with every pixel expected as
    // cleared zero. Red spans about 25.4 x 17.4 pixels. Green projects to about (20.98, 15.63) to
    // (55.51, 46.65).
    EXPECT_GT(red, 300);
    EXPECT_GT(green, 300);
}

TEST_F(DrawPassesTest, FogTurnsWiresTowardsTheFogColourWithDepth) {
    // Five quads side by side at camera depths 50, 100, 200, 300 and 400,
    // with the fog from 100 to 300: before the start, at it, half way, at
    // the end and beyond it.
    const glm::vec4 wire{0.2f, 0.4f, 0.6f, 1.0f};
    const glm::vec4 fog{1.0f, 0.5f, 0.0f, 1.0f};
    // Fog stays on for all cases, and each case overwrites start, end and weight.
    mParameters.renderSettings_fog_enabled = 1;
    struct Case {
        std::string what;
        float start, end, weight;
        // The expected mixes depend on the quad's camera depth alone, the same for every pixel of
        // a quad. At depth 200, with fog from 100 to 300, the mix is (200 - 100) / 200 = 0.5.
        float expectedMix[5];  // per quad
    };
    const Case cases[] = {
        {"untouched before the start, ramp to the end, fog colour beyond", 100.0f, 300.0f, 1.0f,
         {0.0f, 0.0f, 0.5f, 1.0f, 1.0f}},
        {"weight scales the mix", 100.0f, 300.0f, 0.5f, {0.0f, 0.0f, 0.25f, 0.5f, 0.5f}},
        {"equal start and end is a hard edge", 200.0f, 200.0f, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f, 1.0f}},
    };
    const float depths[5] = {50.0f, 100.0f, 200.0f, 300.0f, 400.0f};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        mParameters.renderSettings_fog_start = test.start;
        mParameters.renderSettings_fog_end = test.end;
        mParameters.renderSettings_fog_colorWeight = test.weight;
        // Quads 10 pixels wide on the screen: layer x follows from the depth.
        std::vector<Quad> quads;
        // Multiplying by depth / 64 undoes the projection's division. Quad i projects onto columns
        // 12i + 1 to 12i + 11 and rows 10 to 30, and its layer z is depth - 64.
        for (int i = 0; i < 5; ++i) {
            const float cz = depths[i];
            const float scale = cz / kFocal;
            const float left = (static_cast<float>(i) * 12.0f + 1.0f - kWidth / 2.0f) * scale + kWidth / 2.0f;
            const float right = (static_cast<float>(i) * 12.0f + 11.0f - kWidth / 2.0f) * scale + kWidth / 2.0f;
            const float top = (10.0f - kHeight / 2.0f) * scale + kHeight / 2.0f;
            const float bottom = (30.0f - kHeight / 2.0f) * scale + kHeight / 2.0f;
            quads.push_back({left, top, right, bottom, cz - kWidth, wire});
        }
        DrawWire& draw = *mCache->mDrawWire;
        Submit([&](CommandList& list) {
            CommandListWrapper wrapper(list);
            // The fog colour goes into row 2 of the gradients, which UploadPacks fills.
            UploadPacks(wrapper, fog);
            UploadGeometry(wrapper, quads);
            PrepareWireDraw(draw, static_cast<int32_t>(LoadAction::Clear));
            draw.SetAllParameters(mParameters);
            draw.SetSamplerDescription(mCache->mSamplerDescription);
            draw.SetGradients(mCache->mGradientsTexture.get());
            draw.DrawIndexedIndirect(wrapper, *mCache->mDrawIndirectArgs, 0);
        });
        const Image image = ReadImage(*mTarget);
        for (int i = 0; i < 5; ++i) {
            const float t = test.expectedMix[i];
            // For the first case at quad 2, t is 0.5, giving (0.6, 0.45, 0.3).
            glm::vec4 expected = wire + t * (fog - wire);
            expected.a = 1.0f;
            // Samples the middle column 12i + 6 of each quad at row 20, clear of its edges.
            ExpectColor(image.At(i * 12 + 6, 20), expected, 1e-4f, "quad " + std::to_string(i));
        }
    }
}

TEST_F(DrawPassesTest, WireframeDrawsTheTriangleEdgesOnly) {
    // One quad of two triangles, its diagonal from the upper right to the
    // lower left corner: in wireframe its outline and diagonal are drawn and
    // nothing away from them.
    const Quad quad{8.3f, 6.2f, 56.1f, 41.7f, 0.0f, {0.3f, 0.9f, 0.5f, 1.0f}};
    // At z 0 the quad maps one to one, so its projected box runs from (8.3, 6.2) to (56.1, 41.7).
    // Its shared triangle edge runs from the upper right to the lower left corner.
    DrawWire& draw = *mCache->mDrawWire;
    Submit([&](CommandList& list) {
        CommandListWrapper wrapper(list);
        UploadPacks(wrapper, {1.0f, 1.0f, 1.0f, 1.0f});
        UploadGeometry(wrapper, {quad});
        PrepareWireDraw(draw, static_cast<int32_t>(LoadAction::Clear));
        draw.mPipelineSettings.fillMode = FillMode::Wireframe;
        draw.SetAllParameters(mParameters);
        draw.SetSamplerDescription(mCache->mSamplerDescription);
        draw.SetGradients(mCache->mGradientsTexture.get());
        draw.DrawIndexedIndirect(wrapper, *mCache->mDrawIndirectArgs, 0);
    });
    const Image image = ReadImage(*mTarget);
    SaveFrame(image, "draw-wire-wireframe");
    // Restores solid fill, so later draws through the same wrapper fill their triangles again.
    draw.mPipelineSettings.fillMode = FillMode::Solid;

    const glm::vec2 a = PinholePixel(quad.left, quad.top, quad.z);
    const glm::vec2 b = PinholePixel(quad.right, quad.bottom, quad.z);
    // Distance of a pixel centre from the nearest edge of the two triangles.
    const auto edgeDistance = [&](float x, float y) {
        // Distances to the four lines of the box, which hold for points inside it. The diagonal
        // distance is the 2D cross product of the offset with the unit direction from the upper
        // right to the lower left corner.
        const float box = std::min({std::abs(x - a.x), std::abs(x - b.x), std::abs(y - a.y), std::abs(y - b.y)});
        const glm::vec2 from{b.x, a.y};
        const glm::vec2 to{a.x, b.y};
        const glm::vec2 d = glm::normalize(to - from);
        const glm::vec2 p = glm::vec2(x, y) - from;
        const float diagonal = std::abs(p.x * d.y - p.y * d.x);
        return std::min(box, diagonal);
    };
    int64_t interior = 0;
    int64_t interiorColoured = 0;
    int64_t outside = 0;
    int64_t borderRows = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        bool leftEdgeDrawn = false;
        for (int32_t x = 0; x < kWidth; ++x) {
            const float cx = static_cast<float>(x) + 0.5f;
            const float cy = static_cast<float>(y) + 0.5f;
            // Coloured means alpha above zero, since the target was cleared to all zeros.
            const bool coloured = image.At(x, y)[3] > 0.0f;
            // A one-pixel margin around the projected box. Any coloured pixel beyond it counts
            // against outside.
            const bool inBox = cx > a.x - 1.0f && cx < b.x + 1.0f && cy > a.y - 1.0f && cy < b.y + 1.0f;
            if (!inBox) {
                outside += coloured ? 1 : 0;
                continue;
            }
            // Pixels more than 1.5 from every edge must stay clear. The count guards against an
            // interior too small to prove anything.
            if (edgeDistance(cx, cy) > 1.5f) {
                ++interior;
                interiorColoured += coloured ? 1 : 0;
            }
            // Marks the row once a coloured pixel lies within one pixel of the left edge.
            if (coloured && std::abs(cx - a.x) <= 1.0f) {
                leftEdgeDrawn = true;
            }
            if (coloured) {
                ExpectColor(image.At(x, y), quad.color, 1e-5f, "pixel " + std::to_string(x) + ", " + std::to_string(y));
            }
        }
        // Only rows more than a pixel inside the top and bottom edges must show the left edge, so
        // corner rows are spared.
        if (static_cast<float>(y) + 0.5f > a.y + 1.0f && static_cast<float>(y) + 0.5f < b.y - 1.0f) {
            borderRows += leftEdgeDrawn ? 0 : 1;
        }
    }
    EXPECT_GT(interior, 500);
    EXPECT_EQ(interiorColoured, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(borderRows, 0) << "rows whose left edge is missing";
}

TEST_F(DrawPassesTest, TheDepthPassGreysWiresByDistanceOverBlack) {
    // Near 80 and far 180 map a distance d to grey 1 - clamp((d - 80) / 100).
    mParameters.renderSettings_drawDepth_enabled = 1;
    mParameters.renderSettings_drawDepth_near = 80.0f;
    mParameters.renderSettings_drawDepth_far = 180.0f;
    // A quad tilted in depth would need a varying z; two flat ones at camera
    // depths 100 and 150 cover two distances, the rest is background.
    const std::vector<Quad> quads = {
        {12.0f, 8.0f, 40.0f, 30.0f, 100.0f - kWidth, {1.0f, 0.0f, 0.0f, 1.0f}},
        {40.0f, 20.0f, 60.0f, 50.0f, 150.0f - kWidth, {0.0f, 1.0f, 0.0f, 1.0f}},
    };
    // The background pass covers the whole target, so the target can load with DontCare. The wire
    // depth pass then loads it to draw over the background.
    DrawDepthBackground& background = *mCache->mDrawDepthBackground;
    DrawWireDepth& draw = *mCache->mDrawWireDepth;
    Submit([&](CommandList& list) {
        CommandListWrapper wrapper(list);
        UploadGeometry(wrapper, quads);
        Attachment color{mTarget.get(), static_cast<int32_t>(LoadAction::DontCare),
                         static_cast<int32_t>(TextureState::RenderTarget)};
        background.mColorAttachments = {color};
        background.mViewport = {0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight), 0.0f, 1.0f};
        background.mScissorRect = {0, 0, kWidth, kHeight};
        background.Draw(wrapper, 0, 6);
        PrepareWireDraw(draw, static_cast<int32_t>(LoadAction::Load));
        draw.DrawIndexedIndirect(wrapper, *mCache->mDrawIndirectArgs, 0);
    });
    const Image image = ReadImage(*mTarget);
    SaveFrame(image, "draw-wire-depth");
    int32_t covered = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const std::string where = "pixel " + std::to_string(x) + ", " + std::to_string(y);
            std::optional<bool> first = Covers(quads[0], x, y);
            std::optional<bool> second = Covers(quads[1], x, y);
            // Skips pixels near an edge of either quad.
            if (!first || !second) {
                continue;
            }
            // Pixels that neither quad covers must show the background, opaque black.
            if (!*first && !*second) {
                ExpectColor(image.At(x, y), {0.0f, 0.0f, 0.0f, 1.0f}, 1e-5f, where);
                continue;
            }
            // The distance from the camera to where the pixel's ray meets
            // the quad's plane.
            const float cz = (*first ? quads[0].z : quads[1].z) + kWidth;
            const float dx = (static_cast<float>(x) + 0.5f - kWidth / 2.0f) / kFocal;
            const float dy = (static_cast<float>(y) + 0.5f - kHeight / 2.0f) / kFocal;
            // The length of the ray to the quad's plane, not its depth. Near the centre of the
            // first quad, d is about 100, giving grey 0.8.
            const float d = cz * std::sqrt(1.0f + dx * dx + dy * dy);
            const float v = 1.0f - std::clamp((d - 80.0f) / 100.0f, 0.0f, 1.0f);
            // A looser tolerance than elsewhere, for the square root and the per-pixel depth
            // interpolation.
            ExpectColor(image.At(x, y), {v, v, v, 1.0f}, 2e-3f, where);
            ++covered;
        }
    }
    EXPECT_GT(covered, 300);
}

TEST_F(DrawPassesTest, EnvironmentMapModesMixTheReflection) {
    // A one-colour environment map, so the reflected direction does not
    // matter: each mode's mix is worked out from the two colours alone.
    const glm::vec4 env{0.8f, 0.3f, 0.6f, 0.5f};
    // A 4 x 4 map in one array layer. The comment on texels gives 16 texels per row, so four rows
    // make 64 texels.
    const glm::vec4 wire{0.25f, 0.7f, 0.5f, 1.0f};
    TextureDescription description;
    description.format = Format::R32G32B32A32Float;
    description.width = 4;
    description.height = 4;
    description.isArray = true;
    auto envMap = Device().CreateTexture("EnvMap", description, HeapType::Default, TextureState::Common);
    std::vector<glm::vec4> texels(16 * 4, env);  // rows padded to 256 bytes
    auto envUpload = MakeUpload(texels);
    // One part with no border, covering the whole 4 x 4 texture.
    ClipAtlasInfo info{0, 0, {4.0f, 4.0f}, {0.0f, 0.0f}, {4.0f, 4.0f}, {4.0f, 4.0f}, {1.0f, 1.0f}};

    // Overlay per channel. For wire red 0.25 and env red 0.8 it gives 2 * 0.25 * 0.8 = 0.4. For
    // wire green 0.7 and env green 0.3 it gives 1 - 2 * 0.3 * 0.7 = 0.58.
    auto overlay = [](float c, float e) { return c < 0.5f ? 2.0f * c * e : 1.0f - 2.0f * (1.0f - c) * (1.0f - e); };
    struct Case {
        std::string what;
        int32_t mode;
        float intensity;
        glm::vec4 expected;
    };
    const float k = 0.75f;
    // In add mode, red becomes 0.25 + 0.8 * 0.5 * 0.75 = 0.55. In multiply mode alpha is mixed
    // too: 1 + 0.75 * (0.5 - 1) = 0.625. Intensity 0 and the unknown mode 7 must both leave the
    // wire colour unchanged.
    const Case cases[] = {
        {"add", 0, k, {wire.r + env.r * env.a * k, wire.g + env.g * env.a * k, wire.b + env.b * env.a * k, 1.0f}},
        {"multiply", 1, k, wire + k * (env * wire - wire)},
        {"multiply at intensity 0", 1, 0.0f, wire},
        {"overlay", 2, k,
         {wire.r + k * (overlay(wire.r, env.r) - wire.r), wire.g + k * (overlay(wire.g, env.g) - wire.g),
          wire.b + k * (overlay(wire.b, env.b) - wire.b), 1.0f}},
        {"unknown mode", 7, k, wire},
    };
    const std::vector<Quad> quads = {{10.0f, 10.0f, 50.0f, 40.0f, 0.0f, wire}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        mParameters.environmentMap_enabled = 1;
        mParameters.environmentMap_mode = test.mode;
        mParameters.environmentMap_intensity = test.intensity;
        DrawWireEnvMap& draw = *mCache->mDrawWireEnvMap;
        Submit([&](CommandList& list) {
            CommandListWrapper wrapper(list);
            wrapper.CopyToTextureFromBuffer(envMap.get(), {0, 0}, envUpload.get(), 0);
            UploadPacks(wrapper, {0.0f, 0.0f, 0.0f, 1.0f});
            UploadGeometry(wrapper, quads);
            PrepareWireDraw(draw, static_cast<int32_t>(LoadAction::Clear));
            // Reads back the constants that PrepareWireDraw set, so the view and depth values stay
            // when the map's description is added.
            DrawConstants constants = draw.GetConstants();
            constants.mEnvMapInfo = info;
            draw.SetConstants(constants);
            draw.SetAllParameters(mParameters);
            draw.SetSamplerDescription(mCache->mSamplerDescription);
            draw.SetGradients(mCache->mGradientsTexture.get());
            draw.SetEnvMap(envMap.get());
            draw.DrawIndexedIndirect(wrapper, *mCache->mDrawIndirectArgs, 0);
        });
        const Image image = ReadImage(*mTarget);
        // The quad at z 0 covers pixels 10 to 50 and 10 to 40. Both samples fall inside it: one
        // near its centre, one near its lower left corner.
        ExpectColor(image.At(30, 25), test.expected, 1e-5f, "centre");
        ExpectColor(image.At(12, 38), test.expected, 1e-5f, "corner");
    }
}

TEST_F(DrawPassesTest, TheSourceQuadShowsTheLayerFromItsAtlasAtItsPlace) {
    // An 8 x 6 layer at (20, 10) of the output, kept as 2 x 2 parts of 4 x 3
    // pixels with a one-pixel border in slices of 6 x 5. The borders hold a
    // colour the layer does not have, so a wrong part or offset shows. The
    // global transform puts the layer's centred scene space back on the
    // layer, and the default camera maps the layer plane one to one.
    constexpr int32_t kLayerW = 8;
    // Every third diagonal gets alpha 0.5, so blending changes those pixels and shows whether
    // alpha is honoured.
    constexpr int32_t kLayerH = 6;
    const glm::ivec2 origin{20, 10};
    auto layerColor = [](int32_t x, int32_t y) {
        return glm::vec4(static_cast<float>(x) / kLayerW, static_cast<float>(y) / kLayerH, 0.5f,
                         (x + y) % 3 == 0 ? 0.5f : 1.0f);
    };
    TextureDescription description;
    description.format = Format::R32G32B32A32Float;
    description.width = 6;
    description.height = 5;
    description.depthOrArraySize = 4;
    description.isArray = true;
    auto atlas = Device().CreateTexture("SourceAtlas", description, HeapType::Default, TextureState::Common);
    std::vector<UniquePtr<Buffer>> slices;
    for (int32_t slice = 0; slice < 4; ++slice) {
        const SubresourceFootprint footprint = atlas->GetSubresourceFootprint({0, slice});
        std::vector<glm::vec4> texels(static_cast<size_t>(footprint.rowPitch / 16 * footprint.height),
                                      glm::vec4(1.0f, 0.0f, 1.0f, 1.0f));
        const int32_t kx = slice % 2;
        const int32_t ky = slice / 2;
        for (int32_t j = 0; j < 3; ++j) {
            for (int32_t i = 0; i < 4; ++i) {
                // Row j + 1 and column i + 1 skip the border. rowPitch / 16 is the padded row
                // length in texels.
                texels[static_cast<size_t>((j + 1) * (footprint.rowPitch / 16) + i + 1)] =
                    layerColor(kx * 4 + i, ky * 3 + j);
            }
        }
        slices.push_back(MakeUpload(texels));
    }
    // The same layout as the texels: layer 8 x 6, a one-pixel border, parts 4 x 3, slices 6 x 5, 2
    // x 2 parts.
    const ClipAtlasInfo info{0, 0, {8.0f, 6.0f}, {1.0f, 1.0f}, {4.0f, 3.0f}, {6.0f, 5.0f}, {2.0f, 2.0f}};
    // Q = T(-W/2, -H/2, 0) x T(origin), then the unit square scaled to the
    // layer; G undoes the centring.
    const glm::mat4 global = glm::translate(glm::mat4(1.0f), glm::vec3(kWidth / 2.0f, kHeight / 2.0f, 0.0f));
    glm::mat4 q = glm::translate(glm::mat4(1.0f), glm::vec3(-kWidth / 2.0f, -kHeight / 2.0f, 0.0f));
    q = glm::translate(q, glm::vec3(origin.x, origin.y, 0.0f));
    q = glm::scale(q, glm::vec3(kLayerW, kLayerH, 1.0f));

    DrawSourceQuad& draw = *mCache->mDrawSourceQuad;
    Submit([&](CommandList& list) {
        CommandListWrapper wrapper(list);
        for (int32_t slice = 0; slice < 4; ++slice) {
            wrapper.CopyToTextureFromBuffer(atlas.get(), {0, slice}, slices[static_cast<size_t>(slice)].get(), 0);
        }
        mColor = {mTarget.get(), static_cast<int32_t>(LoadAction::Clear),
                  static_cast<int32_t>(TextureState::RenderTarget)};
        mDepth = {mCache->mDepthTexture.get(), static_cast<int32_t>(LoadAction::Clear),
                  static_cast<int32_t>(TextureState::DepthWrite)};
        draw.mColorAttachments = {mColor};
        draw.mDepthAttachment = &mDepth;
        auto& settings = draw.mPipelineSettings;
        // Standard alpha blending over a target cleared to zero, with alpha blended as One and
        // InvSrcAlpha.
        settings.blendEnable = true;
        settings.srcBlend = BlendFactor::SrcAlpha;
        settings.destBlend = BlendFactor::InvSrcAlpha;
        settings.srcBlendAlpha = BlendFactor::One;
        settings.destBlendAlpha = BlendFactor::InvSrcAlpha;
        settings.depthEnable = true;
        settings.depthWriteEnable = true;
        settings.depthFunc = ComparisonFunc::Less;
        draw.mViewport = {0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight), 0.0f, 1.0f};
        draw.mScissorRect = {0, 0, kWidth, kHeight};
        draw.SetConstants({mProjection * View() * global * q, info});
        draw.SetSamplerDescription(mCache->mSamplerDescription);
        draw.SetSourceTexture(atlas.get());
        // Six vertices with no vertex buffer bound.
        draw.Draw(wrapper, 0, 6);
    });
    const Image image = ReadImage(*mTarget);
    SaveFrame(image, "draw-source-quad");
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const int32_t lx = x - origin.x;
            const int32_t ly = y - origin.y;
            glm::vec4 expected{0.0f};
            if (lx >= 0 && lx < kLayerW && ly >= 0 && ly < kLayerH) {
                const glm::vec4 c = layerColor(lx, ly);
                // Blending over zero leaves colour times alpha in RGB and alpha itself in A. Layer
                // pixel (0, 0) has alpha 0.5 and gives (0, 0, 0.25, 0.5).
                expected = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
            }
            ExpectColor(image.At(x, y), expected, 1e-5f, "pixel " + std::to_string(x) + ", " + std::to_string(y));
        }
    }
}

using nq::test::ModuleBindings;

TEST_F(DrawPassesTest, EveryDrawBindsWhatItsRootSignatureDeclares) {
    Cache& cache = *mCache;
    // Every draw wrapper of the cache is checked the same way.
    const std::vector<nq::RenderShaderWrapperBase*> wrappers = {
        cache.mDrawDepthBackground.get(), cache.mDrawContour.get(), cache.mDrawWire.get(),
        cache.mDrawWireEnvMap.get(),      cache.mDrawWireDepth.get(), cache.mDrawObj.get(),
        cache.mDrawSourceQuad.get(),      cache.mDrawSourceQuadDepth.get(), cache.mDrawLBVH.get(),
        cache.mDrawLBVHTriangles.get()};
    const auto& shaders = mRender->GetEmbeddedShaders();
    for (nq::RenderShaderWrapperBase* wrapper : wrappers) {
        SCOPED_TRACE(wrapper->GetName());
        const auto& variants = shaders.at(wrapper->GetName());
        ASSERT_EQ(variants.size(), 1u) << "no variant defines";
        // A draw uses the union of the bindings of its vertex and pixel modules, and that union
        // must equal what its root signature declares.
        std::set<uint32_t> used = ModuleBindings(variants[0].GetStage(ShaderType::Vertex));
        const std::set<uint32_t> pixel = ModuleBindings(variants[0].GetStage(ShaderType::Pixel));
        used.insert(pixel.begin(), pixel.end());
        RootSignatureVulkan rootSignature(Device(), wrapper->GetName());
        wrapper->DefineRootSignature(rootSignature);
        std::set<uint32_t> declared;
        for (const auto& binding : rootSignature.GetLayoutBindings()) {
            declared.insert(binding.binding);
        }
        EXPECT_EQ(used, declared);
    }
}

// The capabilities a SPIR-V module declares (OpCapability operands).
std::set<uint32_t> Capabilities(const EmbeddedShaderStage& stage) {
    // Walks the SPIR-V words after the five-word header. Each instruction keeps its word count in
    // the high 16 bits and its opcode in the low 16, and opcode 17 is OpCapability.
    std::set<uint32_t> capabilities;
    const auto* words = static_cast<const uint32_t*>(stage.mData);
    const size_t count = stage.mSize / 4;
    for (size_t at = 5; at < count;) {
        const uint32_t length = words[at] >> 16;
        // A zero word count would never advance, so the walk stops there.
        if (length == 0) {
            break;
        }
        if ((words[at] & 0xFFFFu) == 17u && at + 1 < count) {
            capabilities.insert(words[at + 1]);
        }
        at += length;
    }
    return capabilities;
}

// The depth-of-field passes bind what their root signatures declare, and
// none needs a storage-image feature that devices may lack (lavapipe reads
// no format-less storage images): the accumulation names its format, and
// the resolve writes the target as a colour attachment.
TEST_F(DrawPassesTest, DepthOfFieldPassesNeedNoOptionalStorageImageFeature) {
    // Capability enumerants from the SPIR-V specification. None of them may appear in any stage
    // checked below.
    constexpr uint32_t kStorageImageExtendedFormats = 49;
    constexpr uint32_t kStorageImageReadWithoutFormat = 55;
    constexpr uint32_t kStorageImageWriteWithoutFormat = 56;
    Cache& cache = *mCache;
    // Creates the depth-of-field wrappers before their members are read.
    cache.CreateDOFWrappers(Device());
    const auto& shaders = mRender->GetEmbeddedShaders();
    const auto declared = [&](nq::ShaderWrapperBase& wrapper) {
        RootSignatureVulkan rootSignature(Device(), wrapper.GetName());
        wrapper.DefineRootSignature(rootSignature);
        std::set<uint32_t> bindings;
        for (const auto& binding : rootSignature.GetLayoutBindings()) {
            bindings.insert(binding.binding);
        }
        return bindings;
    };
    std::vector<const EmbeddedShaderStage*> stages;
    for (nq::ComputeShaderWrapperBase* pass :
         std::vector<nq::ComputeShaderWrapperBase*>{cache.mDOFSet.get(), cache.mDOFAccumulate.get()}) {
        SCOPED_TRACE(pass->GetName());
        const auto& variants = shaders.at(pass->GetName());
        ASSERT_EQ(variants.size(), 1u);
        const EmbeddedShaderStage& stage = variants[0].GetStage(ShaderType::Compute);
        EXPECT_EQ(ModuleBindings(stage), declared(*pass));
        EXPECT_NO_THROW(pass->GetPipeline());
        stages.push_back(&stage);
    }
    {
        // DOFResolve is a draw, so its vertex and pixel bindings are joined as for the other
        // draws.
        const auto& variants = shaders.at("DOFResolve");
        ASSERT_EQ(variants.size(), 1u);
        std::set<uint32_t> used = ModuleBindings(variants[0].GetStage(ShaderType::Vertex));
        const std::set<uint32_t> pixel = ModuleBindings(variants[0].GetStage(ShaderType::Pixel));
        used.insert(pixel.begin(), pixel.end());
        EXPECT_EQ(used, declared(*cache.mDOFResolve));
        stages.push_back(&variants[0].GetStage(ShaderType::Vertex));
        stages.push_back(&variants[0].GetStage(ShaderType::Pixel));
    }
    for (const EmbeddedShaderStage* stage : stages) {
        SCOPED_TRACE(stage->mEntryPoint);
        const std::set<uint32_t> capabilities = Capabilities(*stage);
        // An empty set would mean the walk found no OpCapability at all, which would let the three
        // absence checks pass without proving anything.
        ASSERT_FALSE(capabilities.empty());
        EXPECT_EQ(capabilities.count(kStorageImageExtendedFormats), 0u);
        EXPECT_EQ(capabilities.count(kStorageImageReadWithoutFormat), 0u);
        EXPECT_EQ(capabilities.count(kStorageImageWriteWithoutFormat), 0u);
    }
}

}  // namespace
}  // namespace frametest
