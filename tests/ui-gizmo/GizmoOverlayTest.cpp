// The effect's gizmos in a composition window: the scattering sphere's rings
// land on the circle a pinhole projection of its centre and radius gives
// (computed here from the camera's position and zoom, or from the host's
// default view without a camera), and nothing is drawn while Show Gizmos,
// or the sphere's preview, is off.

#include "GizmoOverlay.h"
#include "Plugin.h"

#include <PackedParameters.h>

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Parameters/Custom/Interact.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <NqHost/CustomUI.h>
#include <NqHost/UIWindow.h>

#include "EffectHostFixture.h"
#include "ImageCompare.h"

#include <cmath>
#include <cstdlib>
#include <memory>

nq::PluginOwner CreatePlugin() {
    return nq::PluginOwner(new Plugin(), [](nq::PluginBase* plugin) { delete static_cast<Plugin*>(plugin); });
}

namespace {

using nq::host::Rgba8;

constexpr int kCompWidth = 1920;
constexpr int kCompHeight = 1080;
constexpr double kZoom = 0.5;
const Rgba8 kFrame{40, 40, 40, 255};  // the window's pixels under the overlays

nq::test::EffectHostSetup GizmoSetup() {
    nq::test::EffectHostSetup setup;
    setup.needsVulkan = true;
    setup.width = kCompWidth;
    setup.height = kCompHeight;
    return setup;
}

class GizmoOverlayTest : public nq::test::EffectHostTest {
protected:
    GizmoOverlayTest() : EffectHostTest(&EffectMain, GizmoSetup()) {}

    void SetUp() override {
        EffectHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The model matrix is the identity: no anchor, translation or
        // rotation, 100 % scale.
        SetPoint3(ParamInd::Transform_anchorPoint, 0, 0, 0);
        SetPoint3(ParamInd::Transform_translation, 0, 0, 0);
        // Only the scattering sphere, without a feather shell.
        SetCheckbox(ParamInd::ShowGizmos, true);
        SetCheckbox(ParamInd::ScatteringSphere_enabled, true);
        SetCheckbox(ParamInd::ScatteringSphere_preview, true);
        SetPoint3(ParamInd::ScatteringSphere_center, kCenterX, kCenterY, 0);
        SetFloat(ParamInd::ScatteringSphere_diameter, 2 * kRadius);
        SetFloat(ParamInd::ScatteringSphere_feather, 0);
    }

    void TearDown() override {
        mWindow.reset();
        if (mSetUp) {
            const auto problems = mUI.Problems();
            EXPECT_TRUE(problems.empty()) << nq::host::testing::JoinProblems(problems);
        }
        EffectHostTest::TearDown();
    }

    PF_ParamIndex HostIndex(int32_t position) override {
        const auto* plugin = mPlugin();
        return plugin->GetParametersManager()->GetDescription(position).mHostIndex;
    }

    // The effect's composition window at kZoom, drawn once.
    nq::host::UIWindow& DrawWindow(const std::string& name) {
        mWindow = std::make_unique<nq::host::UIWindow>(mStore, mUI, PF_Window_COMP, kCompWidth, kCompHeight, kZoom);
        const auto drawn = mWindow->Draw();
        EXPECT_FALSE(drawn.Failed()) << drawn.call.message;
        EXPECT_TRUE(drawn.Handled());
        mWindow->Surface().SavePng(nq::test::TestOutputFolder() / (name + ".png"));
        return *mWindow;
    }

    // The pixels around a window point carry the ring's colour: the Z ring
    // of the scattering sphere in the main pass, (0.16, 0.4, 0.4).
    ::testing::AssertionResult OnRing(nq::host::UIWindow& window, double x, double y) {
        const Rgba8 ring{41, 102, 102, 255};
        const int px = static_cast<int>(std::floor(x));
        const int py = static_cast<int>(std::floor(y));
        int best = 1 << 30;
        for (int dy = -1; dy <= 0; ++dy) {
            for (int dx = -1; dx <= 0; ++dx) {
                const Rgba8 p = window.Surface().Pixel(px + dx, py + dy);
                best = std::min(best, std::abs(p.r - ring.r) + std::abs(p.g - ring.g) + std::abs(p.b - ring.b));
            }
        }
        if (best <= 6) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no ring pixel at (" << x << ", " << y << "), closest off by " << best;
    }

    // Points of the sphere's Z ring at 0, 90, 180 and 270 degrees under a
    // pinhole camera at (camX, camY, camZ) looking along +z with focal
    // length f, on the composition scaled by kZoom.
    void ExpectRing(nq::host::UIWindow& window, double camX, double camY, double camZ, double f) {
        const double depth = 0.0 - camZ;
        for (const int degrees : {0, 90, 180, 270}) {
            const double theta = degrees * 3.14159265358979323846 / 180.0;
            const double wx = kCenterX + std::cos(theta) * kRadius;
            const double wy = kCenterY + std::sin(theta) * kRadius;
            const double sx = (f * (wx - camX) / depth + kCompWidth / 2.0) * kZoom;
            const double sy = (f * (wy - camY) / depth + kCompHeight / 2.0) * kZoom;
            EXPECT_TRUE(OnRing(window, sx, sy)) << degrees << " degrees";
        }
        // Inside the ring, off the two edge-on rings and the axes: untouched.
        const double inside = 0.5 * kRadius * f / depth * kZoom;
        const double cx = (f * (kCenterX - camX) / depth + kCompWidth / 2.0) * kZoom;
        const double cy = (f * (kCenterY - camY) / depth + kCompHeight / 2.0) * kZoom;
        EXPECT_EQ(window.Surface().Pixel(static_cast<int>(cx + inside), static_cast<int>(cy + inside)), kFrame);
    }

    static constexpr double kCenterX = 960.0;
    static constexpr double kCenterY = 540.0;
    static constexpr double kRadius = 200.0;

    nq::host::CustomUI mUI{mHost};
    std::unique_ptr<nq::host::UIWindow> mWindow;

private:
    // The plug-in object of the instance (the host keeps it in global data).
    const Plugin* mPlugin() {
        Call call(*this, PF_Cmd_EVENT);
        return static_cast<const Plugin*>(nq::GetPlugin());
    }
};

TEST_F(GizmoOverlayTest, WithoutACameraTheRingFollowsTheDefaultView) {
    // The host's view without a camera: the layer's centre at a distance of
    // the layer's width, with the width as focal length.
    auto& window = DrawWindow("no-camera");
    ExpectRing(window, kCompWidth / 2.0, kCompHeight / 2.0, -kCompWidth, kCompWidth);
}

TEST_F(GizmoOverlayTest, ThroughTheCompositionCameraTheRingIsMagnified) {
    nq::host::ProjectLayer& camera = mModel.AddCamera(*mComp, "Camera 1", AEGP_CameraType_PERSPECTIVE);
    camera.streams[AEGP_LayerStream_POSITION].three_d = {kCenterX, kCenterY, -2000.0};
    camera.streams[AEGP_LayerStream_ZOOM].one_d = 4000.0;
    auto& window = DrawWindow("camera");
    ExpectRing(window, kCenterX, kCenterY, -2000.0, 4000.0);
}

TEST_F(GizmoOverlayTest, ANonUniformScaleStretchesTheSphereAlongTheModelsX) {
    // Scaled about the sphere's centre: X Scale 200 %, the others 100 %.
    SetPoint3(ParamInd::Transform_anchorPoint, kCenterX, kCenterY, 0);
    SetCheckbox(ParamInd::Transform_uniformScale, false);
    SetFloat(ParamInd::Transform_xScale, 200);
    auto& window = DrawWindow("stretched");
    // Without a camera a point at depth 0 lands on its own x and y, scaled
    // by the zoom.
    EXPECT_TRUE(OnRing(window, (kCenterX + 2 * kRadius) * kZoom, kCenterY * kZoom));
    EXPECT_TRUE(OnRing(window, (kCenterX - 2 * kRadius) * kZoom, kCenterY * kZoom));
    EXPECT_TRUE(OnRing(window, kCenterX * kZoom, (kCenterY + kRadius) * kZoom));
    EXPECT_EQ(window.Surface().Pixel(static_cast<int>((kCenterX + kRadius) * kZoom) + 1,
                                     static_cast<int>((kCenterY + 0.5 * kRadius) * kZoom)),
              kFrame);
}

TEST_F(GizmoOverlayTest, AFeatherAddsADimmedInnerShell) {
    SetFloat(ParamInd::ScatteringSphere_feather, 50);
    auto& window = DrawWindow("feather");
    ExpectRing(window, kCompWidth / 2.0, kCompHeight / 2.0, -kCompWidth, kCompWidth);
    // The inner shell: half the diameter, its Z ring in (0.144, 0.36, 0.36)
    // at 70 % opacity over the frame. Sampled just above the horizontal ring
    // and left of the outer edge of its band, where nothing else is drawn.
    const double radius = 0.5 * kRadius * kZoom;
    const int y = static_cast<int>(kCenterY * kZoom) - 2;
    const double ringX = kCenterX * kZoom + std::sqrt(radius * radius - std::pow(kCenterY * kZoom - (y + 0.5), 2));
    const nq::host::Rgba8 p = window.Surface().Pixel(static_cast<int>(std::floor(ringX)), y);
    const auto blend = [](double c) { return 0.7 * c * 255.0 + 0.3 * 40.0; };
    EXPECT_NEAR(p.r, blend(0.144), 4);
    EXPECT_NEAR(p.g, blend(0.36), 4);
    EXPECT_NEAR(p.b, blend(0.36), 4);
}

TEST_F(GizmoOverlayTest, NothingIsDrawnWhileTheGizmosOrThePreviewAreOff) {
    const struct {
        int32_t position;
        const char* name;
    } switches[] = {{ParamInd::ShowGizmos, "show-gizmos-off"}, {ParamInd::ScatteringSphere_preview, "preview-off"}};
    for (const auto& off : switches) {
        SCOPED_TRACE(off.name);
        SetCheckbox(off.position, false);
        auto& window = DrawWindow(off.name);
        for (int y = 0; y < window.Surface().Height(); y += 3) {
            for (int x = 0; x < window.Surface().Width(); x += 3) {
                ASSERT_EQ(window.Surface().Pixel(x, y), kFrame) << x << ", " << y;
            }
        }
        SetCheckbox(off.position, true);
    }
    EXPECT_TRUE(OnRing(DrawWindow("back-on"), (kCenterX + kRadius) * kZoom, kCenterY * kZoom));
}

}  // namespace

namespace {

TEST(GizmoOverlayInteract, WatchesTheSpheresTheTransformAndTheCamera) {
    GizmoOverlayInteract gizmo;
    EXPECT_EQ(gizmo.GetWatchedParameters(),
              (std::vector<int32_t>{7,   40,  42,  43,  44,  41,  47,  50,  51,  52,  48,  55,  58,  59,
                                    60,  56,  100, 105, 106, 107, 103, 180, 181, 182, 183, 184, 185, 186,
                                    187, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200}));
}

}  // namespace
