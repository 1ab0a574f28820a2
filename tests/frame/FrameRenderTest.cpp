// Whole views of the frame renderer on the Vulkan device: a sphere of wires
// seen through the default camera lands inside the sphere's silhouette
// (computed here from the camera, the transform and the parameters, never
// read from the image), several batches draw the image of one, eight threads
// draw identical images, and sources without a mesh give a cleared frame.

#include "FrameRender.h"

#include "FrameDeviceFixture.h"
#include "PackedBlocks.h"
#include "PipelineTestHelpers.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandQueue.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace frametest {
namespace {

constexpr int32_t kFrameWidth = 960;
constexpr int32_t kFrameHeight = 540;
constexpr float kDiameter = 250.0f;
constexpr float kWireDiameter = 3.0f;
const glm::vec4 kWireColor{1.0f, 0.5f, 0.25f, 1.0f};

// One ramp row from a to b, as the packer samples a linear ramp.
void SetRampRow(std::vector<float>& ramps, uint32_t row, float a, float b) {
    for (int32_t i = 0; i < Cache::kRowLength; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(Cache::kRowLength - 1);
        ramps[row * Cache::kRowLength + static_cast<size_t>(i)] = a + (b - a) * t;
    }
}

// A sphere of wires held on its surface: every flow force off, full
// attraction back to the surface after each step, one gradient colour.
struct Scene {
    AllParameters all{};
    CppParameters cpp{};
    std::vector<float> ramps = std::vector<float>(static_cast<size_t>(Cache::kRampsBytes / 4), 0.0f);
    std::vector<glm::vec4> gradients = std::vector<glm::vec4>(static_cast<size_t>(3 * Cache::kRowLength), kWireColor);
    glm::mat4 global;
    // The source layer, when the frame has one: 8 x 6 pixels at `sourceOrigin`.
    bool withSource = false;
    glm::ivec2 sourceOrigin{0, 0};
    // The composition camera's depth of field; none by default, as without
    // a composition camera.
    float focusDistance = 0.0f;
    float aperture = 0.0f;
    float blurLevel = 0.0f;
    Format targetFormat = Format::R32G32B32A32Float;
    // The environment-map layer, when the frame has one: 4 x 4 pixels of
    // one colour.
    bool withEnvMap = false;
    glm::vec4 envMapColour{0.0f};
    // Traced outlines the frame carries (uploaded, not drawn).
    const SourceContours* contours = nullptr;
    // The seed mesh of a mesh source; none by default.
    const Mesh* mesh = nullptr;
    // The host's multisampled frame (drawn at twice the size).
    bool multisampled = false;
    // The model-texture layer left out of the frame: its recording fails
    // once the model has been prepared.
    bool withoutModelTexture = false;
    // Depth of field generates the wires again for every lens view.
    bool wiresPerView = false;
    // The frame's list is recorded, then destroyed without being submitted,
    // as the plug-in base drops it when a step after the effect's draw fails
    // (the output conversion, the read-back buffers, the submission). Render
    // then returns an empty image.
    bool dropUnexecuted = false;
    // Changes to the camera and output the host would hand over.
    std::function<void(nq::CameraInfo&, nq::OutputInfo&)> adjustCamera;

    Scene() {
        global = glm::translate(glm::mat4(1.0f), glm::vec3(kFrameWidth / 2.0f, kFrameHeight / 2.0f, 0.0f));
        all.wiresSource_sourceType = 2;
        cpp.wiresSource_sourceType = 2;
        cpp.modelAlign_alignScale = 1.0f;
        all.wiresSource_diameter = kDiameter;
        all.wiresCount = 300;
        all.wireLength = 200.0f;
        all.wireSegmentLength = 10.0f;
        all.wireEnd = 1.0f;
        all.flowNoise_type = 1;
        all.flowNoise_scale = 1000.0f;
        all.stuck_noise_type = 1;
        all.stuck_noise_scale = 1000.0f;
        all.repulsionDistanceToSurface = 100.0f;
        all.attractionDistanceToSurface = 100.0f;
        all.gradientFactor = 1.0f;
        all.wire_wireDiameter = kWireDiameter;
        all.wire_wireSegments = 7;
        all.renderSettings_drawDepth_near = 100.0f;
        all.renderSettings_drawDepth_far = 10000.0f;
        SetRampRow(ramps, kRampRow_attractionFactorRamp, 1.0f, 1.0f);
        SetRampRow(ramps, kRampRow_distanceAttractionRamp, 1.0f, 1.0f);
        SetRampRow(ramps, kRampRow_wire_widthRamp, 1.0f, 1.0f);
    }

    // The description's flow: noise turning the wires, attraction fading
    // with the distance from the surface.
    void WithDefaultForces() {
        SetRampRow(ramps, kRampRow_flowNoise_factorRamp, 0.0f, 0.1f);
        SetRampRow(ramps, kRampRow_surfaceDistanceRepulsionRamp, 1.0f, 0.0f);
        SetRampRow(ramps, kRampRow_distanceAttractionRamp, 1.0f, 0.0f);
        all.stuck_detectionSegmentPart = 0.3f;
        all.stuck_mixVector = 0.1f;
    }
};

constexpr int32_t kSourceWidth = 8;
constexpr int32_t kSourceHeight = 6;

// Source layer pixel (x, y), un-premultiplied.
glm::vec4 SourceColor(int32_t x, int32_t y) {
    return {static_cast<float>(x) / kSourceWidth, static_cast<float>(y) / kSourceHeight, 0.5f,
            (x + y) % 3 == 0 ? 0.5f : 1.0f};
}

glm::mat4 FrameView() {
    return glm::translate(glm::mat4(1.0f), glm::vec3(-kFrameWidth / 2.0f, -kFrameHeight / 2.0f, kFrameWidth));
}
glm::mat4 Global() { return glm::translate(glm::mat4(1.0f), glm::vec3(kFrameWidth / 2.0f, kFrameHeight / 2.0f, 0.0f)); }

// The distance from the sphere's centre to the camera ray through the centre
// of pixel (x, y) of the default camera (focal length = the layer width).
double RayDistanceFromCentre(int32_t x, int32_t y) {
    const glm::dvec3 centre = glm::dvec3(FrameView() * Global() * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    const glm::dvec3 ray{(x + 0.5 - kFrameWidth / 2.0) / kFrameWidth, (y + 0.5 - kFrameHeight / 2.0) / kFrameWidth,
                         1.0};
    return glm::length(glm::cross(centre, ray)) / glm::length(ray);
}

class FrameRenderTest : public FrameDeviceTest {
protected:
    void TearDown() override {
        SetWireBatchBudgetOverride(0);
        FrameDeviceTest::TearDown();
    }

    // Renders the scene into a float target of the layer's size on the
    // calling thread's render context.
    Image Render(const Scene& scene) {
        PackedBlocks blocks;
        blocks.AddRecord("AllParameters", scene.all);
        blocks.AddRecord("CppParameters", scene.cpp);
        std::vector<std::byte> ramps(scene.ramps.size() * 4);
        std::memcpy(ramps.data(), scene.ramps.data(), ramps.size());
        blocks.Add("Ramps", ramps);
        std::vector<std::byte> gradients(scene.gradients.size() * 16);
        std::memcpy(gradients.data(), scene.gradients.data(), gradients.size());
        blocks.Add("Gradients", gradients);

        TextureDescription emptyDescription;
        emptyDescription.format = Format::R32G32B32A32Float;
        emptyDescription.width = 1;
        emptyDescription.height = 1;
        emptyDescription.isArray = true;
        auto empty = Device().CreateTexture("EmptyClip", emptyDescription, HeapType::Default, TextureState::Common);
        auto emptyUpload = MakeUpload(std::vector<glm::vec4>(16, glm::vec4(0.0f)));
        Submit([&](CommandList& list) {
            auto copy = list.CreateCopyCommandEncoder();
            copy->TextureTransitionBarrier(*empty, TextureState::CopyDest);
            copy->CopyToTextureFromBuffer(*empty, {0, 0}, *emptyUpload, 0);
            copy->EndEncoding();
        });

        nq::DrawContext context;
        context.mPackedParameters = &blocks.View();
        context.mOutputInfo.mFullWidth = kFrameWidth;
        context.mOutputInfo.mFullHeight = kFrameHeight;
        context.mOutputInfo.mOutputWidth = kFrameWidth;
        context.mOutputInfo.mOutputHeight = kFrameHeight;
        context.mOutputInfo.mNativeOrigin = nq::NativeOrigin::Native;
        context.mCameraInfo.mView = FrameView();
        context.mCameraInfo.mFocalLength = kFrameWidth;
        context.mCameraInfo.mNear = 100.0f;
        context.mCameraInfo.mFar = 1000000.0f;
        context.mCameraInfo.mDOFFocusDistance = scene.focusDistance;
        context.mCameraInfo.mDOFAperture = scene.aperture;
        context.mCameraInfo.mDOFBlurLevel = scene.blurLevel;
        context.mGlobalTransform = scene.global;
        context.mMSAA = scene.multisampled;
        if (scene.adjustCamera) {
            scene.adjustCamera(context.mCameraInfo, context.mOutputInfo);
        }
        for (int position : {0, 14, 128, 160}) {
            nq::ClipTexture clip;
            clip.isEmpty = 1;
            clip.texture = empty.get();
            context.mClipsTextures[position] = clip;
        }
        if (scene.withoutModelTexture) {
            context.mClipsTextures.erase(14);
        }
        UniquePtr<Texture> sourceTexture;
        if (scene.withSource) {
            TextureDescription description;
            description.format = Format::R32G32B32A32Float;
            description.width = kSourceWidth;
            description.height = kSourceHeight;
            description.isArray = true;
            sourceTexture = Device().CreateTexture("Source", description, HeapType::Default, TextureState::Common);
            const SubresourceFootprint footprint = sourceTexture->GetSubresourceFootprint({0, 0});
            std::vector<glm::vec4> texels(static_cast<size_t>(footprint.rowPitch / 16 * footprint.height));
            for (int32_t y = 0; y < kSourceHeight; ++y) {
                for (int32_t x = 0; x < kSourceWidth; ++x) {
                    texels[static_cast<size_t>(y * (footprint.rowPitch / 16) + x)] = SourceColor(x, y);
                }
            }
            auto upload = MakeUpload(texels);
            Submit([&](CommandList& list) {
                auto copy = list.CreateCopyCommandEncoder();
                copy->TextureTransitionBarrier(*sourceTexture, TextureState::CopyDest);
                copy->CopyToTextureFromBuffer(*sourceTexture, {0, 0}, *upload, 0);
                copy->EndEncoding();
            });
            nq::ClipTexture clip;
            clip.isEmpty = 0;
            clip.size = {kSourceWidth, kSourceHeight};
            clip.tileStep = {kSourceWidth, kSourceHeight};
            clip.textureSize = {kSourceWidth, kSourceHeight};
            clip.tileCount = {1.0f, 1.0f};
            clip.texture = sourceTexture.get();
            clip.origin = scene.sourceOrigin;
            context.mClipsTextures[0] = clip;
        }
        UniquePtr<Texture> envMapTexture;
        if (scene.withEnvMap) {
            TextureDescription description;
            description.format = Format::R32G32B32A32Float;
            description.width = 4;
            description.height = 4;
            description.isArray = true;
            envMapTexture = Device().CreateTexture("EnvMap", description, HeapType::Default, TextureState::Common);
            const SubresourceFootprint footprint = envMapTexture->GetSubresourceFootprint({0, 0});
            auto upload = MakeUpload(
                std::vector<glm::vec4>(static_cast<size_t>(footprint.rowPitch / 16 * footprint.height),
                                       scene.envMapColour));
            Submit([&](CommandList& list) {
                auto copy = list.CreateCopyCommandEncoder();
                copy->TextureTransitionBarrier(*envMapTexture, TextureState::CopyDest);
                copy->CopyToTextureFromBuffer(*envMapTexture, {0, 0}, *upload, 0);
                copy->EndEncoding();
            });
            nq::ClipTexture clip;
            clip.size = clip.tileStep = clip.textureSize = {4.0f, 4.0f};
            clip.tileCount = {1.0f, 1.0f};
            clip.texture = envMapTexture.get();
            context.mClipsTextures[160] = clip;
        }
        auto target = MakeTarget(kFrameWidth, kFrameHeight, {0.0, 0.0, 0.0, 0.0}, scene.targetFormat);

        const Mesh mesh;
        FrameRenderContext frame;
        frame.mDevice = &Device();
        frame.mDrawContext = &context;
        frame.mMesh = scene.mesh != nullptr ? scene.mesh : &mesh;
        frame.mContours = scene.contours;
        frame.mThreadContext = &Context();
        frame.mCache = &GetOrCreateFrameCache(Context());
        frame.mAllParameters = scene.all;
        frame.mCppParameters = scene.cpp;
        frame.mDOFEnabled = scene.all.renderSettings_dOFEnabled != 0;
        frame.mGenerateWiresPerView = scene.wiresPerView;
        frame.mFullWidth = kFrameWidth;
        frame.mFullHeight = kFrameHeight;
        frame.mOutputWidth = kFrameWidth;
        frame.mOutputHeight = kFrameHeight;
        UniquePtr<CommandList> list;
        frame.PluginRender(list, *target);
        if (scene.dropUnexecuted) {
            list.reset();
            return Image();
        }
        Context().mCommandQueue->Execute(*list)->Wait();
        list.reset();
        return ReadImage(*target);
    }

};

struct Coverage {
    int64_t coloured = 0;
    int64_t outside = 0;       // coloured beyond the allowed radius
    int64_t discPixels = 0;    // pixels whose ray meets the bare sphere
    int64_t discColoured = 0;  // of those, coloured
    int64_t wrongColour = 0;
};

Coverage Measure(const Image& image, double allowedRadius) {
    Coverage c;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const std::array<float, 4> p = image.At(x, y);
            const double distance = RayDistanceFromCentre(x, y);
            const bool coloured = p[3] > 0.0f;
            if (distance <= kDiameter / 2.0) {
                ++c.discPixels;
                c.discColoured += coloured ? 1 : 0;
            }
            if (!coloured) {
                continue;
            }
            ++c.coloured;
            if (distance > allowedRadius + 0.01) {
                ++c.outside;
            }
            for (int ch = 0; ch < 4; ++ch) {
                if (std::abs(p[static_cast<size_t>(ch)] - kWireColor[ch]) > 1e-5f) {
                    ++c.wrongColour;
                    break;
                }
            }
        }
    }
    return c;
}

// Pixels that differ in coverage, or in a channel by more than 1e-6. The
// tubes are drawn in the order of their wires' indices whatever the batches
// and threads, so where two tubes meet at the same depth the same one stays.
int64_t CountDifferences(const Image& a, const Image& b) {
    int64_t different = 0;
    for (size_t i = 0; i < a.texels.size(); i += 4) {
        bool same = (a.texels[i + 3] > 0.0f) == (b.texels[i + 3] > 0.0f);
        for (size_t c = 0; c < 4; ++c) {
            same = same && std::abs(a.texels[i + c] - b.texels[i + c]) <= 1e-6f;
        }
        if (!same && ++different <= 5) {
            ADD_FAILURE() << "pixel " << (i / 4) % static_cast<size_t>(a.width) << ", "
                          << (i / 4) / static_cast<size_t>(a.width) << ": (" << b.texels[i] << ", " << b.texels[i + 1]
                          << ", " << b.texels[i + 2] << ", " << b.texels[i + 3] << ") instead of (" << a.texels[i]
                          << ", " << a.texels[i + 1] << ", " << a.texels[i + 2] << ", " << a.texels[i + 3] << ")";
        }
    }
    return different;
}

TEST_F(FrameRenderTest, WiresHeldOnTheSphereStayInsideItsSilhouette) {
    const Image image = Render(Scene());
    SaveFrame(image, "sphere-on-surface");
    // Every dot lies on the sphere; a tube ring reaches its radius further.
    const Coverage c = Measure(image, kDiameter / 2.0 + kWireDiameter / 2.0);
    EXPECT_EQ(c.outside, 0) << "of " << c.coloured << " coloured pixels";
    EXPECT_EQ(c.wrongColour, 0);
    EXPECT_GT(c.discColoured, c.discPixels / 3) << "the wires cover " << c.discColoured << " of " << c.discPixels;
}

TEST_F(FrameRenderTest, FlowingWiresStayWithinTheirReach) {
    Scene scene;
    scene.WithDefaultForces();
    const Image image = Render(scene);
    SaveFrame(image, "sphere-default-forces");
    // A wire moves one segment length per step and is as long as its
    // length at most: no dot leaves the sphere grown by that length.
    const Coverage c = Measure(image, kDiameter / 2.0 + scene.all.wireLength + kWireDiameter / 2.0);
    EXPECT_EQ(c.outside, 0) << "of " << c.coloured << " coloured pixels";
    EXPECT_GT(c.coloured, 0);
}

TEST_F(FrameRenderTest, SeveralBatchesDrawTheImageOfOne) {
    const Scene scene;
    const Image whole = Render(scene);
    const WireBatchPlan plan = PlanWireBatches(scene.all.wireLength, scene.all.wireSegmentLength,
                                               scene.all.wire_wireSegments, scene.all.wiresCount,
                                               GetWireBatchBudget(Device()));
    ASSERT_EQ(plan.batchCount, 1);
    // 43 wires a batch: seven batches reusing the same buffers, the last
    // one shorter.
    SetWireBatchBudgetOverride(plan.bytesPerWire * 43);
    ASSERT_EQ(PlanWireBatches(scene.all.wireLength, scene.all.wireSegmentLength, scene.all.wire_wireSegments,
                              scene.all.wiresCount, GetWireBatchBudget(Device()))
                  .batchCount,
              7);
    const Image batched = Render(scene);
    SaveFrame(batched, "sphere-seven-batches");
    EXPECT_EQ(CountDifferences(whole, batched), 0);
}

TEST_F(FrameRenderTest, EightThreadsDrawIdenticalImages) {
    const Scene scene;
    std::vector<Image> images(8);
    std::vector<std::string> failures(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < images.size(); ++i) {
        threads.emplace_back([&, i] {
            try {
                CurrentThreadContextGuard guard(Device());
                images[i] = Render(scene);
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (size_t i = 0; i < images.size(); ++i) {
        ASSERT_TRUE(failures[i].empty()) << "thread " << i << ": " << failures[i];
        EXPECT_EQ(CountDifferences(images[i], images[0]), 0) << "thread " << i;
    }
    EXPECT_GT(Measure(images[0], 1e9).coloured, 0);
}

TEST_F(FrameRenderTest, SourcesWithoutAMeshGiveAClearedFrame) {
    for (int32_t type : {0, 1}) {
        SCOPED_TRACE(type);
        Scene scene;
        scene.all.wiresSource_sourceType = type;
        scene.cpp.wiresSource_sourceType = type;
        const Image image = Render(scene);
        const Coverage c = Measure(image, 1e9);
        EXPECT_EQ(c.coloured, 0);
        for (float value : image.texels) {
            ASSERT_EQ(value, 0.0f);
        }
    }
}

TEST_F(FrameRenderTest, ZeroScalesDrawWhatIsLeftWithoutInfinities) {
    // An align scale of 0 shrinks the sphere to a point: nothing to see.
    {
        Scene scene;
        scene.cpp.modelAlign_alignScale = 0.0f;
        const Image image = Render(scene);
        EXPECT_EQ(Measure(image, 1e9).coloured, 0);
    }
    // A depth scale of 0 flattens the scene into the layer plane: the sphere
    // becomes its disc, facing the camera, with finite colours.
    {
        Scene scene;
        scene.global = glm::scale(scene.global, glm::vec3(1.0f, 1.0f, 0.0f));
        const Image image = Render(scene);
        SaveFrame(image, "sphere-flattened");
        for (float value : image.texels) {
            ASSERT_TRUE(std::isfinite(value));
        }
        const Coverage c = Measure(image, kDiameter / 2.0 + kWireDiameter / 2.0 + 1.0);
        EXPECT_GT(c.coloured, 0);
        EXPECT_EQ(c.outside, 0);
    }
}

TEST_F(FrameRenderTest, TheSourceLayerIsDrawnAtItsPlaceWhenAskedFor) {
    // No wires: the source layer alone, at (300, 200) of the layer. Without
    // a composition camera a layer pixel lands on the same output pixel.
    struct Case {
        std::string what;
        int32_t blendMode;
        bool depthPass;
    };
    const Case cases[] = {
        {"colours blended over the cleared frame", 0, false},
        {"grey levels of its distance, blended by its alpha over black", 0, true},
        {"not drawn with Add blending", 1, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Scene scene;
        scene.all.wiresCount = 0;
        scene.all.drawSource = 1;
        scene.all.blendMode = test.blendMode;
        scene.all.renderSettings_drawDepth_enabled = test.depthPass ? 1 : 0;
        scene.withSource = true;
        scene.sourceOrigin = {300, 200};
        const Image image = Render(scene);
        int64_t wrong = 0;
        for (int32_t y = 190; y < 215; ++y) {
            for (int32_t x = 290; x < 318; ++x) {
                const int32_t lx = x - 300;
                const int32_t ly = y - 200;
                const bool inside = lx >= 0 && lx < kSourceWidth && ly >= 0 && ly < kSourceHeight;
                glm::vec4 expected = test.depthPass ? glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) : glm::vec4(0.0f);
                if (inside && test.blendMode == 0) {
                    const glm::vec4 c = SourceColor(lx, ly);
                    if (test.depthPass) {
                        const double dx = (x + 0.5 - kFrameWidth / 2.0) / kFrameWidth;
                        const double dy = (y + 0.5 - kFrameHeight / 2.0) / kFrameWidth;
                        const double d = kFrameWidth * std::sqrt(1.0 + dx * dx + dy * dy);
                        const float v = 1.0f - static_cast<float>(std::clamp((d - 100.0) / 9900.0, 0.0, 1.0));
                        expected = {v * c.a, v * c.a, v * c.a, 1.0f};
                    } else {
                        expected = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
                    }
                }
                const std::array<float, 4> actual = image.At(x, y);
                for (int ch = 0; ch < 4; ++ch) {
                    if (std::abs(actual[static_cast<size_t>(ch)] - expected[ch]) > 1e-4f && ++wrong <= 5) {
                        ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << ch << ": "
                                      << actual[static_cast<size_t>(ch)] << " instead of " << expected[ch];
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace frametest

namespace frametest {
namespace {

// Depth of field. The scenes are flattened into the layer plane (a depth
// scale of 0), so every wire lies at camera depth W = 960 of the default
// camera (focal length f = W). A lens offset o moves a point at depth z by
// f o (1 / d - 1 / z) pixels for the focus distance d: nothing at d = z, and
// with d = z / 2 by f o / z = o pixels. The lens scale (blur level x
// aperture / 2) is 8 here, so the Circle pattern of four samples shows the
// plain view moved by 8 pixels right, down, left and up.
constexpr float kLensScale = 8.0f;

Scene FlatScene() {
    Scene scene;
    scene.global = glm::scale(scene.global, glm::vec3(1.0f, 1.0f, 0.0f));
    scene.focusDistance = static_cast<float>(kFrameWidth);
    scene.aperture = 2.0f * kLensScale;
    scene.blurLevel = 1.0f;
    return scene;
}

Scene WithDepthOfField(Scene scene, int32_t pattern, int32_t samples) {
    scene.all.renderSettings_dOFEnabled = 1;
    scene.all.renderSettings_dOFShiftType = pattern;
    scene.all.renderSettings_dOFIterations = samples;
    scene.all.renderSettings_dOFRandomSeed = 7;
    return scene;
}

// The mean of the image moved by each of the pixel offsets (pixels moved in
// from outside are empty).
Image MeanOfShifted(const Image& image, const std::vector<glm::ivec2>& shifts) {
    Image mean = image;
    std::fill(mean.texels.begin(), mean.texels.end(), 0.0f);
    for (const glm::ivec2& shift : shifts) {
        for (int32_t y = 0; y < image.height; ++y) {
            for (int32_t x = 0; x < image.width; ++x) {
                const int32_t sx = x - shift.x;
                const int32_t sy = y - shift.y;
                if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) {
                    continue;
                }
                const std::array<float, 4> p = image.At(sx, sy);
                for (size_t c = 0; c < 4; ++c) {
                    mean.texels[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) *
                                    4 +
                                c] += p[c] / static_cast<float>(shifts.size());
                }
            }
        }
    }
    return mean;
}

// Pixels with a channel further than `tolerance` from the other image's.
int64_t CountFar(const Image& a, const Image& b, float tolerance) {
    int64_t far = 0;
    for (size_t i = 0; i < a.texels.size(); i += 4) {
        for (size_t c = 0; c < 4; ++c) {
            if (std::abs(a.texels[i + c] - b.texels[i + c]) > tolerance) {
                ++far;
                break;
            }
        }
    }
    return far;
}

struct AlphaSpread {
    int64_t covered = 0;  // alpha above 0
    int64_t partial = 0;  // alpha strictly between 0 and 1
    double sum = 0.0;
};

AlphaSpread MeasureAlpha(const Image& image) {
    AlphaSpread spread;
    for (size_t i = 3; i < image.texels.size(); i += 4) {
        const float a = image.texels[i];
        spread.covered += a > 0.0f ? 1 : 0;
        spread.partial += a > 0.001f && a < 0.999f ? 1 : 0;
        spread.sum += a;
    }
    return spread;
}

void ExpectFinite(const Image& image) {
    int64_t bad = 0;
    for (float value : image.texels) {
        bad += std::isfinite(value) ? 0 : 1;
    }
    EXPECT_EQ(bad, 0);
}

TEST_F(FrameRenderTest, CentredOrZeroLensSamplesGiveThePlainView) {
    const Image plain = Render(Scene());
    ASSERT_GT(Measure(plain, 1e9).coloured, 0);
    struct Case {
        std::string what;
        int32_t pattern;
        int32_t samples;
        float focusDistance, aperture;
    };
    const Case cases[] = {
        {"one sample of Center_Circle", 2, 1, 480.0f, 16.0f},
        {"one sample of Center_CircleWithNoiseStep", 4, 1, 480.0f, 16.0f},
        {"one sample of Center_Random_CircleWithNoiseStep", 5, 1, 480.0f, 16.0f},
        {"a pattern of zero offsets", 6, 4, 480.0f, 16.0f},
        {"no composition camera (focus distance 0, no aperture)", 1, 3, 0.0f, 0.0f},
        {"focus distance 0 with an aperture", 0, 3, 0.0f, 16.0f},
        {"a count of 0 views", 2, 0, 480.0f, 16.0f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Scene scene = WithDepthOfField(Scene(), test.pattern, test.samples);
        scene.focusDistance = test.focusDistance;
        scene.aperture = test.aperture;
        scene.blurLevel = 1.0f;
        const Image image = Render(scene);
        ExpectFinite(image);
        // Four equal views summed and scaled by 1/4 may round in the last
        // place.
        EXPECT_EQ(CountFar(plain, image, 1e-6f), 0);
    }
}

TEST_F(FrameRenderTest, OutOfFocusWiresAreTheMeanOfTheMovedViews) {
    const Image plain = Render(FlatScene());
    SaveFrame(plain, "dof-plain");
    Scene scene = WithDepthOfField(FlatScene(), 1, 4);
    scene.focusDistance = kFrameWidth / 2.0f;
    const Image blurred = Render(scene);
    SaveFrame(blurred, "dof-circle-4-out-of-focus");
    ExpectFinite(blurred);
    const int32_t r = static_cast<int32_t>(kLensScale);
    const Image expected = MeanOfShifted(plain, {{r, 0}, {0, r}, {-r, 0}, {0, -r}});
    const AlphaSpread spread = MeasureAlpha(expected);
    ASSERT_GT(spread.covered, 1000);
    // The moved views are drawn, not moved: a pixel centre within float
    // rounding of a tube's edge may fall on the other side.
    const int64_t far = CountFar(expected, blurred, 1e-4f);
    EXPECT_LT(far, spread.covered / 200) << far << " of " << spread.covered << " covered pixels differ";
}

TEST_F(FrameRenderTest, MoreSamplesBlurOutOfFocusWiresAndKeepInFocusOnesSharp) {
    const Image plain = Render(FlatScene());
    const AlphaSpread plainSpread = MeasureAlpha(plain);
    ASSERT_GT(plainSpread.covered, 1000);
    EXPECT_EQ(plainSpread.partial, 0);

    // In focus: every view puts the wires on the same pixels.
    {
        const Image image = Render(WithDepthOfField(FlatScene(), 1, 16));
        SaveFrame(image, "dof-circle-16-in-focus");
        const int64_t far = CountFar(plain, image, 1e-4f);
        EXPECT_LT(far, plainSpread.covered / 200) << far << " of " << plainSpread.covered;
    }
    // Out of focus: the wires spread over more pixels, with partial cover,
    // the more the more samples there are; the total cover stays.
    int64_t previousPartial = -1;
    int64_t previousCovered = 0;
    for (int32_t samples : {1, 4, 16}) {
        SCOPED_TRACE(samples);
        Scene scene = WithDepthOfField(FlatScene(), 1, samples);
        scene.focusDistance = kFrameWidth / 2.0f;
        const Image image = Render(scene);
        SaveFrame(image, "dof-circle-" + std::to_string(samples) + "-out-of-focus");
        const AlphaSpread spread = MeasureAlpha(image);
        EXPECT_NEAR(spread.sum, plainSpread.sum, plainSpread.sum * 0.01);
        EXPECT_GT(spread.partial, previousPartial);
        EXPECT_GE(spread.covered, previousCovered);
        previousPartial = spread.partial;
        previousCovered = spread.covered;
    }
    EXPECT_GT(previousCovered, plainSpread.covered);
}

TEST_F(FrameRenderTest, TheResolveWritesEveryRenderFormat) {
    Scene scene = WithDepthOfField(FlatScene(), 1, 4);
    scene.focusDistance = kFrameWidth / 2.0f;
    const Image reference = Render(scene);
    struct Case {
        Format format;
        float tolerance;  // each view and the mean are rounded to the format
    };
    const Case cases[] = {
        {Format::R8G8B8A8Unorm, 1.01f / 255.0f},
        {Format::R16G16B16A16Unorm, 2.01f / 65535.0f},
        {Format::R16G16B16A16Float, 1.0f / 1024.0f},
        {Format::R32G32B32A32Float, 1e-6f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.format));
        scene.targetFormat = test.format;
        const Image image = Render(scene);
        EXPECT_EQ(CountFar(reference, image, test.tolerance), 0);
        EXPECT_GT(MeasureAlpha(image).partial, 1000);
    }
}

}  // namespace
}  // namespace frametest

namespace frametest {
namespace {

// Blend modes, wireframe and the depth pass over whole views.

// Additive blending sums the wires' colour where they overlap (no depth
// test), so a pixel holds a whole multiple of the one wire colour; with the
// depth pass on, the wires are drawn as with Normal blending.
TEST_F(FrameRenderTest, AddBlendingSumsOverlapsAndTheDepthPassDrawsNormally) {
    Scene scene;
    const glm::vec4 colour{0.125f, 0.0625f, 0.03125f, 1.0f};
    std::fill(scene.gradients.begin(), scene.gradients.end(), colour);
    scene.all.blendMode = 1;
    const Image added = Render(scene);
    SaveFrame(added, "sphere-add");
    int64_t coloured = 0;
    int64_t overlaps = 0;
    int64_t wrong = 0;
    int maxLayers = 0;
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            const std::array<float, 4> p = added.At(x, y);
            if (p[3] == 0.0f) {
                continue;
            }
            ++coloured;
            const float layers = std::round(p[0] / colour.r);
            maxLayers = std::max(maxLayers, static_cast<int>(layers));
            overlaps += layers >= 2.0f ? 1 : 0;
            const bool whole = layers >= 1.0f && std::abs(p[0] - layers * colour.r) <= 1e-5f * layers &&
                               std::abs(p[1] - layers * colour.g) <= 1e-5f * layers &&
                               std::abs(p[2] - layers * colour.b) <= 1e-5f * layers &&
                               std::abs(p[3] - 1.0f) <= 1e-5f;
            if (!whole && ++wrong <= 5) {
                ADD_FAILURE() << "pixel " << x << ", " << y << ": (" << p[0] << ", " << p[1] << ", " << p[2] << ", "
                              << p[3] << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(coloured, 1000);
    EXPECT_GT(overlaps, coloured / 10) << "brightest pixel: " << maxLayers << " wires";

    // Normal blending keeps the nearest wire: one layer everywhere.
    scene.all.blendMode = 0;
    const Image normal = Render(scene);
    for (size_t i = 0; i < normal.texels.size(); i += 4) {
        ASSERT_TRUE(normal.texels[i + 3] == 0.0f || std::abs(normal.texels[i] - colour.r) <= 1e-6f) << i / 4;
    }

    scene.all.renderSettings_drawDepth_enabled = 1;
    const Image depthNormal = Render(scene);
    scene.all.blendMode = 1;
    const Image depthAdd = Render(scene);
    EXPECT_EQ(CountDifferences(depthNormal, depthAdd), 0);
}

// The sphere flattened into the layer plane: every wire point lies where the
// pixel's ray meets the plane at camera depth W, at the distance
// W sqrt(1 + dx^2 + dy^2) from the camera, which the depth pass turns into
// 1 - (distance - near) / (far - near), clamped; the rest is opaque black.
TEST_F(FrameRenderTest, TheDepthPassGreysByDistanceBetweenNearAndFar) {
    Scene scene;
    scene.global = glm::scale(scene.global, glm::vec3(1.0f, 1.0f, 0.0f));
    scene.all.renderSettings_drawDepth_enabled = 1;
    scene.all.renderSettings_drawDepth_near = 962.0f;
    scene.all.renderSettings_drawDepth_far = 972.0f;
    const Image image = Render(scene);
    SaveFrame(image, "sphere-depth-pass");
    int64_t wires = 0;
    int64_t wrong = 0;
    int64_t clampedWhite = 0;
    int64_t clampedBlack = 0;
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            const std::array<float, 4> p = image.At(x, y);
            const double dx = (x + 0.5 - kFrameWidth / 2.0) / kFrameWidth;
            const double dy = (y + 0.5 - kFrameHeight / 2.0) / kFrameWidth;
            const double distance = kFrameWidth * std::sqrt(1.0 + dx * dx + dy * dy);
            const float grey = 1.0f - static_cast<float>(std::clamp((distance - 962.0) / 10.0, 0.0, 1.0));
            const bool onWire = RayDistanceFromCentre(x, y) <= kDiameter / 2.0 + kWireDiameter;
            const bool background = p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f && p[3] == 1.0f;
            if (background) {
                continue;
            }
            ++wires;
            clampedWhite += grey == 1.0f ? 1 : 0;
            clampedBlack += grey == 0.0f ? 1 : 0;
            const bool right = onWire && p[3] == 1.0f && std::abs(p[0] - grey) <= 2e-3f && p[1] == p[0] &&
                               p[2] == p[0];
            if (!right && ++wrong <= 5) {
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << p[0] << " instead of " << grey;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(wires, 1000);
    // The near value falls inside the disc (960 at its centre, 968 at its
    // rim): the centre is clamped to white, the grey falls off outside it.
    EXPECT_GT(clampedWhite, 0);
    EXPECT_LT(clampedWhite, wires / 2);
    EXPECT_EQ(clampedBlack, 0);
}

TEST_F(FrameRenderTest, WireframeDrawsFewerPixelsWithinTheSameReach) {
    // Few wide tubes of long segments and four sides: large triangles.
    Scene scene;
    scene.all.wiresCount = 60;
    scene.all.wireSegmentLength = 40.0f;
    scene.all.wire_wireSegments = 4;
    scene.all.wire_wireDiameter = 12.0f;
    const Coverage solid = Measure(Render(scene), kDiameter / 2.0 + 6.0);
    scene.all.renderSettings_wireframe = 1;
    const Image image = Render(scene);
    SaveFrame(image, "sphere-wireframe");
    // Edges only: within the solid tubes' reach (a line may touch one pixel
    // beyond a filled triangle), and fewer pixels: the draw passes' own
    // test shows that a triangle's inside stays empty.
    const Coverage wireframe = Measure(image, kDiameter / 2.0 + 6.0 + 1.5);
    EXPECT_EQ(wireframe.outside, 0);
    EXPECT_EQ(wireframe.wrongColour, 0);
    EXPECT_GT(wireframe.coloured, 0);
    EXPECT_LT(wireframe.coloured, solid.coloured * 3 / 4) << "solid " << solid.coloured;
}

// Extreme but valid values of the parameters: no pixel of any frame is not
// a number or infinite.
TEST_F(FrameRenderTest, ExtremeValuesGiveFiniteFrames) {
    struct Case {
        std::string what;
        std::function<void(Scene&)> set;
    };
    const Case cases[] = {
        {"wires of no length", [](Scene& s) { s.all.wireLength = 0.0f; }},
        {"wires of no width", [](Scene& s) { s.all.wire_wireDiameter = 0.0f; }},
        {"one radial segment", [](Scene& s) { s.all.wire_wireSegments = 1; }},
        {"a hundred radial segments", [](Scene& s) { s.all.wire_wireSegments = 100; }},
        {"a sphere of no size", [](Scene& s) { s.all.wiresSource_diameter = 0.0f; }},
        {"a rounded box of no size",
         [](Scene& s) {
             s.all.wiresSource_sourceType = 3;
             s.cpp.wiresSource_sourceType = 3;
             s.all.wiresSource_width = 0.0f;
             s.all.wiresSource_height = 0.0f;
             s.all.wiresSource_depth = 0.0f;
         }},
        {"fog starting and ending at 0",
         [](Scene& s) {
             s.all.renderSettings_fog_enabled = 1;
             s.all.renderSettings_fog_start = 0.0f;
             s.all.renderSettings_fog_end = 0.0f;
             s.all.renderSettings_fog_colorWeight = 1.0f;
         }},
        {"fog ending before it starts",
         [](Scene& s) {
             s.all.renderSettings_fog_enabled = 1;
             s.all.renderSettings_fog_start = 5000.0f;
             s.all.renderSettings_fog_end = 10.0f;
         }},
        {"depth pass with equal near and far",
         [](Scene& s) {
             s.all.renderSettings_drawDepth_enabled = 1;
             s.all.renderSettings_drawDepth_near = 10.0f;
             s.all.renderSettings_drawDepth_far = 10.0f;
         }},
        {"add blending over a depth pass", [](Scene& s) {
             s.all.blendMode = 1;
             s.all.renderSettings_drawDepth_enabled = 1;
         }},
        {"colours pushed by every factor at once",
         [](Scene& s) {
             s.all.colorizeMode = 1;
             s.all.gradientFactor = 1.0f;
             s.all.sourceFactor = 1.0f;
             s.all.randomizeFactor = 1.0f;
             s.all.gradientOffset = 1e6f;
             s.all.gradientRandomize = 1e6f;
             s.all.gradientLoop = 1;
         }},
        {"the largest lens from no focus plane",
         [](Scene& s) {
             s.all.renderSettings_dOFEnabled = 1;
             s.all.renderSettings_dOFIterations = 3;
             s.all.renderSettings_dOFShiftType = 0;
             s.focusDistance = 0.0f;
             s.aperture = 1e30f;
             s.blurLevel = 1e10f;
         }},
        {"a focus distance at the float's smallest",
         [](Scene& s) {
             s.all.renderSettings_dOFEnabled = 1;
             s.all.renderSettings_dOFIterations = 3;
             s.all.renderSettings_dOFShiftType = 1;
             s.focusDistance = std::numeric_limits<float>::denorm_min();
             s.aperture = 50.0f;
             s.blurLevel = 3.0f;
         }},
        {"a focus distance beyond the far plane",
         [](Scene& s) {
             s.all.renderSettings_dOFEnabled = 1;
             s.all.renderSettings_dOFIterations = 3;
             s.all.renderSettings_dOFShiftType = 5;
             s.focusDistance = 1e30f;
             s.aperture = 50.0f;
             s.blurLevel = 3.0f;
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Scene scene;
        scene.WithDefaultForces();
        test.set(scene);
        const Image image = Render(scene);
        int64_t bad = 0;
        for (float value : image.texels) {
            bad += std::isfinite(value) ? 0 : 1;
        }
        EXPECT_EQ(bad, 0);
    }
}

// Values at the edges of their valid ranges render: the frame draws what
// the projection's arithmetic gives, or is cleared where it gives no picture.
// Drawn frames are checked against the sphere's silhouette worked out from
// the camera; cleared ones hold nothing but zeros.
TEST_F(FrameRenderTest, ValuesAtTheEdgesOfTheirRangesDrawOrClear) {
    struct Case {
        std::string what;
        std::function<void(Scene&)> set;
        bool drawn;
    };
    const Case cases[] = {
        // Depth 1 / (far - near) divides by zero: no picture.
        {"clip planes equal",
         [](Scene& s) { s.adjustCamera = [](nq::CameraInfo& c, nq::OutputInfo&) { c.mFar = c.mNear = 500.0f; }; },
         false},
        // Crossed planes keep what lies between them, depth turned around:
        // the sphere (860 to 1085 from the camera) lies between 100 and 2000.
        {"far below near",
         [](Scene& s) {
             s.adjustCamera = [](nq::CameraInfo& c, nq::OutputInfo&) {
                 c.mNear = 2000.0f;
                 c.mFar = 100.0f;
             };
         },
         true},
        {"aperture 0",
         [](Scene& s) {
             s.adjustCamera = [](nq::CameraInfo& c, nq::OutputInfo&) {
                 c.mUseAperture = 1;
                 c.mAperture = {0.0f, 0.0f};
             };
         },
         false},
        {"downsampling scale 0",
         [](Scene& s) {
             s.adjustCamera = [](nq::CameraInfo&, nq::OutputInfo& o) { o.mScaleX = o.mScaleY = 0.0f; };
         },
         false},
        // A camera with depth of field but no aperture: the lens scale is 0
        // and every view is the plain one.
        {"lens scale 0 with depth of field",
         [](Scene& s) {
             s.all.renderSettings_dOFEnabled = 1;
             s.all.renderSettings_dOFIterations = 4;
             s.all.renderSettings_dOFShiftType = 1;
             s.focusDistance = 960.0f;
             s.aperture = 0.0f;
             s.blurLevel = 1.0f;
         },
         true},
        // A tube of one radial segment has no area and writes no index; the
        // wire shorter than one segment has two dots.
        {"one radial segment, wires shorter than a segment",
         [](Scene& s) {
             s.all.wire_wireSegments = 1;
             s.all.wireLength = 0.5f;
             s.all.wireSegmentLength = 1.0f;
         },
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Scene scene;
        test.set(scene);
        Image image;
        ASSERT_NO_THROW(image = Render(scene));
        SaveCaseFrame(image, "edge", test.what);
        if (!test.drawn) {
            EXPECT_EQ(CountNonZero(image), 0) << "a cleared frame";
            continue;
        }
        // Every dot lies on the sphere; a tube ring reaches its radius
        // further.
        const Coverage c = Measure(image, kDiameter / 2.0 + kWireDiameter / 2.0);
        EXPECT_EQ(c.outside, 0) << "of " << c.coloured << " coloured pixels";
        EXPECT_EQ(c.wrongColour, 0);
        EXPECT_GT(c.discColoured, c.discPixels / 3) << "the wires cover " << c.discColoured << " of " << c.discPixels;
    }
}

// The environment map reaches the wires when it is on and its layer has
// pixels: with a one-colour map every wire pixel is the wire colour plus the
// map's colour x its alpha x the intensity (mode Add), fog applied after it.
TEST_F(FrameRenderTest, TheEnvironmentMapLightsWiresWhenOnAndPresent) {
    const glm::vec4 env{0.5f, 0.25f, 1.0f, 0.5f};
    const float intensity = 0.4f;
    const glm::vec4 lit{kWireColor.r + env.r * env.a * intensity, kWireColor.g + env.g * env.a * intensity,
                        kWireColor.b + env.b * env.a * intensity, 1.0f};
    const glm::vec4 fog{0.0f, 1.0f, 0.0f, 1.0f};
    struct Case {
        std::string what;
        bool enabled, layer, fogged;
        glm::vec4 expected;
    };
    const Case cases[] = {
        {"on with a layer", true, true, false, lit},
        {"off", false, true, false, kWireColor},
        {"on without a layer", true, false, false, kWireColor},
        {"on, then fog over everything", true, true, true, fog},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Scene scene;
        scene.all.environmentMap_enabled = test.enabled ? 1 : 0;
        scene.all.environmentMap_mode = 0;
        scene.all.environmentMap_intensity = intensity;
        scene.withEnvMap = test.layer;
        scene.envMapColour = env;
        if (test.fogged) {
            // Fog from the camera on, full at any depth beyond 1.
            scene.all.renderSettings_fog_enabled = 1;
            scene.all.renderSettings_fog_start = 0.0f;
            scene.all.renderSettings_fog_end = 1.0f;
            scene.all.renderSettings_fog_colorWeight = 1.0f;
            for (int32_t i = 0; i < Cache::kRowLength; ++i) {
                scene.gradients[static_cast<size_t>(2 * Cache::kRowLength + i)] = fog;
            }
        }
        const Image image = Render(scene);
        int64_t coloured = 0;
        int64_t wrong = 0;
        for (int32_t y = 0; y < kFrameHeight; ++y) {
            for (int32_t x = 0; x < kFrameWidth; ++x) {
                const std::array<float, 4> p = image.At(x, y);
                if (p[3] == 0.0f) {
                    continue;
                }
                ++coloured;
                bool right = true;
                for (int c = 0; c < 4; ++c) {
                    right = right && std::abs(p[static_cast<size_t>(c)] - test.expected[c]) <= 1e-5f;
                }
                if (!right && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": (" << p[0] << ", " << p[1] << ", " << p[2]
                                  << ", " << p[3] << ")";
                }
            }
        }
        EXPECT_GT(coloured, 1000);
        EXPECT_EQ(wrong, 0);
    }
}

// A frame that carries traced outlines leaves their records and points in
// the frame cache's buffers, byte for byte.
TEST_F(FrameRenderTest, TheFrameUploadsItsOutlines) {
    SourceContours contours;
    contours.points = {{1.0f, 2.0f}, {7.5f, 2.0f}, {7.5f, 9.25f}, {1.0f, 2.0f}, {3.0f, 4.0f}, {4.0f, 4.0f},
                       {3.5f, 5.0f}, {3.0f, 4.0f}};
    contours.contours = {{{1.0f, 2.0f}, {7.5f, 9.25f}, 0, 4, 4, 1}, {{3.0f, 4.0f}, {4.0f, 5.0f}, 4, 8, 4, 0}};
    Scene scene;
    scene.contours = &contours;
    Render(scene);
    Cache& cache = GetOrCreateFrameCache(Context());
    ASSERT_NE(cache.mContourInfo->GetBuffer(), nullptr);
    ASSERT_NE(cache.mContourPoints->GetBuffer(), nullptr);
    const auto records = vktest::ReadAs<ContourInfo>(
        *vktest::ReadBackBuffer(Device(), *Context().mCommandQueue, *cache.mContourInfo->GetBuffer()));
    const auto points = vktest::ReadAs<glm::vec2>(
        *vktest::ReadBackBuffer(Device(), *Context().mCommandQueue, *cache.mContourPoints->GetBuffer()));
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(points.size(), contours.points.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(std::memcmp(&records[i], &contours.contours[i], sizeof(ContourInfo)), 0) << "record " << i;
    }
    EXPECT_EQ(points, contours.points);
}

// A closed sphere of `rings` x `segments` quads (two triangles each) of the
// wire sphere's diameter, centred on `centre`.
Mesh SphereMesh(int32_t rings, int32_t segments, glm::vec3 centre = glm::vec3(0.0f)) {
    Mesh mesh;
    const float radius = kDiameter / 2.0f;
    for (int32_t r = 0; r <= rings; ++r) {
        const float polar = static_cast<float>(M_PI) * static_cast<float>(r) / static_cast<float>(rings);
        for (int32_t s = 0; s <= segments; ++s) {
            const float azimuth = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s) / static_cast<float>(segments);
            mesh.positions.emplace_back(centre.x + radius * std::sin(polar) * std::cos(azimuth),
                                        centre.y + radius * std::cos(polar),
                                        centre.z + radius * std::sin(polar) * std::sin(azimuth), 1.0f);
        }
    }
    const auto at = [segments](int32_t r, int32_t s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
    for (int32_t r = 0; r < rings; ++r) {
        for (int32_t s = 0; s < segments; ++s) {
            mesh.indices.insert(mesh.indices.end(), {at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            mesh.indices.insert(mesh.indices.end(), {at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    }
    return mesh;
}

// Wires seeded on a mesh source and held on its surface.
Scene MeshScene(const Mesh& mesh) {
    Scene scene;
    scene.all.wiresSource_sourceType = 0;
    scene.cpp.wiresSource_sourceType = 0;
    scene.mesh = &mesh;
    return scene;
}

class ModelReuseTest : public FrameRenderTest {
protected:
    // The next frame on this thread prepares its model whatever it is.
    void ForgetModel() {
        if (MeshPreparer* preparer = GetOrCreateFrameCache(Context()).GetMeshPreparer()) {
            preparer->ForgetPreparation();
        }
    }
    // Whether this thread's last mesh frame drew from the preparation held.
    bool LastFrameReusedModel() {
        MeshPreparer* preparer = GetOrCreateFrameCache(Context()).GetMeshPreparer();
        return preparer != nullptr && preparer->LastCallReused();
    }
    Image FreshRender(const Scene& scene) {
        ForgetModel();
        Image image = Render(scene);
        EXPECT_FALSE(LastFrameReusedModel());
        return image;
    }
};

TEST_F(ModelReuseTest, AnUnchangedModelIsPreparedOnceAndDrawsTheSameFrame) {
    const Mesh mesh = SphereMesh(12, 24);
    const Scene scene = MeshScene(mesh);
    const Image first = FreshRender(scene);
    SaveFrame(first, "mesh-sphere-first");
    const Image second = Render(scene);
    EXPECT_TRUE(LastFrameReusedModel());
    SaveFrame(second, "mesh-sphere-second");
    EXPECT_EQ(CountDifferences(first, second), 0);
    // The wires lie on the mesh, inside the sphere it approximates, and
    // cover much of its disc.
    const Coverage c = Measure(second, kDiameter / 2.0 + kWireDiameter / 2.0);
    EXPECT_EQ(c.outside, 0) << "of " << c.coloured << " coloured pixels";
    EXPECT_GT(c.discColoured, c.discPixels / 4) << "the wires cover " << c.discColoured << " of " << c.discPixels;

    // A frame of another source between two mesh frames leaves the model
    // held.
    Render(Scene());
    const Image afterSphere = Render(scene);
    EXPECT_TRUE(LastFrameReusedModel());
    EXPECT_EQ(CountDifferences(first, afterSphere), 0);
}

TEST_F(ModelReuseTest, EachChangeOfWhatPlacesTheModelPreparesAgainAndMatchesAFreshFrame) {
    const Mesh sphere = SphereMesh(12, 24);
    const Mesh centred = SphereMesh(12, 24, glm::vec3(kFrameWidth / 2.0f, kFrameHeight / 2.0f, 0.0f));
    SourceContours outline;
    outline.points = {{0.0f, 0.0f}, {8.0f, 0.0f}, {8.0f, 8.0f}, {0.0f, 0.0f}};
    outline.contours = {{{0.0f, 0.0f}, {8.0f, 8.0f}, 0, 4, 4, 1}};
    struct Case {
        std::string what;
        std::function<void(Scene&, Mesh&)> change;
        bool traced;  // the model is placed as traced outlines are, by the frame size
        bool reused;
    };
    const Case cases[] = {
        {"a copy of the mesh", [](Scene&, Mesh&) {}, false, true},
        {"its positions moved in place", [](Scene&, Mesh& mesh) {
             for (glm::vec4& p : mesh.positions) {
                 p = glm::vec4(glm::vec3(p) * 0.6f, 1.0f);
             }
         }, false, false},
        {"half of its triangles", [](Scene&, Mesh& mesh) { mesh.indices.resize(mesh.indices.size() / 2); }, false, false},
        {"another mesh", [](Scene&, Mesh& mesh) { mesh = SphereMesh(6, 10); }, false, false},
        {"another align scale", [](Scene& scene, Mesh&) { scene.cpp.modelAlign_alignScale = 0.5f; }, false, false},
        {"another align rotation", [](Scene& scene, Mesh&) { scene.cpp.modelAlign_alignRotation.x = 1.0f; }, false,
         false},
        {"the same outline frame", [](Scene&, Mesh&) {}, true, true},
        {"a frame drawn at twice the size", [](Scene& scene, Mesh&) { scene.multisampled = true; }, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Mesh mesh = test.traced ? centred : sphere;
        Scene before = MeshScene(test.traced ? centred : sphere);
        if (test.traced) {
            before.contours = &outline;
        }
        const Image original = FreshRender(before);
        Scene after = before;
        after.mesh = &mesh;
        test.change(after, mesh);
        const Image changed = Render(after);
        EXPECT_EQ(LastFrameReusedModel(), test.reused);
        const Image fresh = FreshRender(after);
        EXPECT_EQ(CountDifferences(fresh, changed), 0);
        if (!test.reused) {
            // The change shows: a frame drawn from the old preparation would
            // not have passed.
            EXPECT_GT(CountFar(original, fresh, 1e-4f), 100);
        }
        EXPECT_GT(Measure(fresh, 1e9).coloured, 0);
    }
}

// A frame that fails (an input layer missing) never runs a preparation of
// its new mesh: the next frame of that mesh prepares it.
TEST_F(ModelReuseTest, AFailedFrameLeavesNothingToReuse) {
    const Mesh sphere = SphereMesh(12, 24);
    Mesh smaller = sphere;
    for (glm::vec4& p : smaller.positions) {
        p = glm::vec4(glm::vec3(p) * 0.6f, 1.0f);
    }
    FreshRender(MeshScene(sphere));
    Scene failing = MeshScene(smaller);
    failing.withoutModelTexture = true;
    EXPECT_THROW(Render(failing), std::out_of_range);
    const Image image = Render(MeshScene(smaller));
    EXPECT_FALSE(LastFrameReusedModel());
    EXPECT_EQ(CountDifferences(FreshRender(MeshScene(smaller)), image), 0);
}

// A frame recorded and then dropped before its list was submitted (the
// plug-in base's output step failed) never ran its preparation, whether the
// model was new to it or one it had already prepared before another model:
// the next frame of that model prepares it anew and draws what a fresh frame
// draws.
TEST_F(ModelReuseTest, AFrameDroppedBeforeItRanLeavesNothingToReuse) {
    const Mesh sphere = SphereMesh(12, 24);
    Mesh smaller = sphere;
    for (glm::vec4& p : smaller.positions) {
        p = glm::vec4(glm::vec3(p) * 0.6f, 1.0f);
    }
    const Image freshSphere = FreshRender(MeshScene(sphere));
    const Image freshSmaller = FreshRender(MeshScene(smaller));
    ASSERT_GT(CountFar(freshSphere, freshSmaller, 1e-4f), 100) << "the two models must draw apart";
    struct Case {
        std::string what;
        const Mesh* held;     // prepared and run before the dropped frame
        const Mesh* dropped;  // the model of the dropped frame
        const Mesh* next;     // the model of the frame after it
        const Image* fresh;   // what the next frame must draw
    };
    const Case cases[] = {
        {"the next frame of the dropped model", &sphere, &smaller, &smaller, &freshSmaller},
        {"the model held before the dropped frame", &smaller, &sphere, &smaller, &freshSmaller},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        FreshRender(MeshScene(*test.held));
        Scene dropped = MeshScene(*test.dropped);
        dropped.dropUnexecuted = true;
        Render(dropped);
        EXPECT_FALSE(LastFrameReusedModel());
        const Image next = Render(MeshScene(*test.next));
        EXPECT_FALSE(LastFrameReusedModel()) << "the dropped frame's preparation never ran";
        EXPECT_EQ(CountDifferences(*test.fresh, next), 0);
        // The preparation that then ran is held.
        const Image again = Render(MeshScene(*test.next));
        EXPECT_TRUE(LastFrameReusedModel());
        EXPECT_EQ(CountDifferences(*test.fresh, again), 0);
    }
    // A frame that draws from the held preparation and is dropped leaves it
    // held: its list wrote nothing of the model.
    Scene dropped = MeshScene(smaller);
    dropped.dropUnexecuted = true;
    Render(dropped);
    EXPECT_TRUE(LastFrameReusedModel());
    const Image after = Render(MeshScene(smaller));
    EXPECT_TRUE(LastFrameReusedModel());
    EXPECT_EQ(CountDifferences(freshSmaller, after), 0);
}

// Each thread prepares the model in its own frame cache, draws from it
// again, then prepares a moved one: every thread's frames are the same.
TEST_F(ModelReuseTest, EightThreadsPreparingAndReusingModelsDrawIdenticalFrames) {
    const Mesh sphere = SphereMesh(12, 24);
    Mesh smaller = sphere;
    for (glm::vec4& p : smaller.positions) {
        p = glm::vec4(glm::vec3(p) * 0.6f, 1.0f);
    }
    constexpr size_t kThreads = 8;
    constexpr size_t kFrames = 3;
    std::vector<std::array<Image, kFrames>> images(kThreads);
    std::vector<std::array<bool, kFrames>> reused(kThreads);
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            try {
                CurrentThreadContextGuard guard(Device());
                const Scene scenes[kFrames] = {MeshScene(sphere), MeshScene(sphere), MeshScene(smaller)};
                for (size_t f = 0; f < kFrames; ++f) {
                    images[i][f] = Render(scenes[f]);
                    reused[i][f] = LastFrameReusedModel();
                }
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (size_t i = 0; i < kThreads; ++i) {
        SCOPED_TRACE("thread " + std::to_string(i));
        ASSERT_TRUE(failures[i].empty()) << failures[i];
        EXPECT_EQ(reused[i][1], true);
        EXPECT_EQ(reused[i][2], false);
        for (size_t f = 0; f < kFrames; ++f) {
            EXPECT_EQ(CountDifferences(images[0][f], images[i][f]), 0) << "frame " << f;
        }
        EXPECT_EQ(CountDifferences(images[i][0], images[i][1]), 0);
    }
    EXPECT_GT(CountFar(images[0][0], images[0][2], 1e-4f), 100);
}

// The lens views drawn from the tubes of the first view are, bit for bit,
// the views that generate their own; with several batches every view
// generates its own again.
TEST_F(FrameRenderTest, LensViewsDrawnFromSharedTubesAreThoseOfTheirOwn) {
    struct Case {
        std::string what;
        int32_t pattern;
        int32_t samples;
        int32_t batches;
        bool depthPass;
    };
    const Case cases[] = {
        {"four samples round a circle", 1, 4, 1, false},
        {"five noisy samples, the centre last", 5, 5, 1, false},
        {"four samples with the depth pass", 1, 4, 1, true},
        {"four samples of seven batches", 1, 4, 7, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Scene scene = WithDepthOfField(Scene(), test.pattern, test.samples);
        scene.WithDefaultForces();
        scene.focusDistance = kFrameWidth / 2.0f;
        scene.aperture = 2.0f * kLensScale;
        scene.blurLevel = 1.0f;
        scene.all.renderSettings_drawDepth_enabled = test.depthPass ? 1 : 0;
        const WireBatchPlan plan = PlanWireBatches(scene.all.wireLength, scene.all.wireSegmentLength,
                                                   scene.all.wire_wireSegments, scene.all.wiresCount,
                                                   GetWireBatchBudget(Device()));
        SetWireBatchBudgetOverride(test.batches > 1 ? plan.bytesPerWire * 43 : 0);
        scene.wiresPerView = true;
        const Image own = Render(scene);
        scene.wiresPerView = false;
        const Image shared = Render(scene);
        SetWireBatchBudgetOverride(0);
        SaveFrame(shared, "dof-shared-tubes-" + std::to_string(&test - cases));
        ASSERT_EQ(own.texels.size(), shared.texels.size());
        int64_t different = 0;
        for (size_t i = 0; i < own.texels.size(); ++i) {
            different += std::memcmp(&own.texels[i], &shared.texels[i], sizeof(float)) != 0 ? 1 : 0;
        }
        EXPECT_EQ(different, 0);
        // Out of focus: the views differ from the plain one, so a view
        // drawn from another's camera would show.
        Scene plain = scene;
        plain.all.renderSettings_dOFEnabled = 0;
        EXPECT_GT(CountFar(Render(plain), shared, 1e-4f), 1000);
    }
}

// With depth of field the later lens views draw the tubes of the first view
// that generated them. A focus distance of 1e-30 shifts the frustum of a
// lens view off the centre by about 1e33: its edges meet in float, its
// projection places nothing and it generates no tubes. The centre view after it then generates its own, never drawing the
// tubes an earlier frame left in the frame cache, whatever that frame was:
// the result is the mean of a cleared view and the plain view, alpha
// premultiplied.
TEST_F(FrameRenderTest, AViewAfterOneThatPlacedNothingGeneratesItsOwnTubes) {
    Scene scene = WithDepthOfField(Scene(), 2, 2);
    scene.focusDistance = 1e-30f;
    scene.aperture = 16.0f;
    scene.blurLevel = 1.0f;
    Scene plain = scene;
    plain.all.renderSettings_dOFEnabled = 0;
    const Image view = Render(plain);
    ASSERT_GT(Measure(view, 1e9).coloured, 100);
    Image expected = view;
    for (size_t i = 0; i < expected.texels.size(); i += 4) {
        const float alpha = view.texels[i + 3];
        for (size_t c = 0; c < 3; ++c) {
            expected.texels[i + c] = 0.5f * view.texels[i + c] * alpha;
        }
        expected.texels[i + 3] = 0.5f * alpha;
    }

    Scene thicker = Scene();
    thicker.all.wire_wireDiameter = 3.0f * kWireDiameter;
    thicker.all.wiresSource_diameter = 0.7f * kDiameter;
    Scene longer = Scene();
    longer.WithDefaultForces();
    longer.all.wireLength = 400.0f;
    for (const Scene* before : {&thicker, &longer, &plain}) {
        SCOPED_TRACE(before == &plain ? "after the plain view" : before == &thicker ? "after thicker tubes"
                                                                                    : "after longer wires");
        const Image earlier = Render(*before);
        if (before != &plain) {
            ASSERT_GT(CountFar(view, earlier, 1e-4f), 100) << "the earlier frame's tubes must show";
        }
        const Image image = Render(scene);
        ExpectFinite(image);
        EXPECT_EQ(CountFar(expected, image, 1e-6f), 0);
    }
}

}  // namespace
}  // namespace frametest
