// The version logo in the effect panel of the in-process host: the
// VersionInfo control takes the logo's height, its drawing (saved as PNG)
// is the stored picture for the panel's brightness laid over the panel,
// pixel for pixel against a decode of the file by Cairo, and a click on it
// reaches the parameter manager's change handler.

#include "ParamsTestUtil.h"
#include "UIHostFixture.h"

#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Parameters/FrameworkCustomTypes.h>

#include <cairo.h>

#include <cstdlib>
#include <string>

namespace imageeditor {
namespace {

using nlohmann::json;
using nq::host::Rgba8;

enum Position : int32_t {
    kSource = 0,
    kVersion = 1,
    kPreview = 2,
};

// A stored picture as Cairo reads it (premultiplied), laid over an opaque
// background: what the panel must show.
class Expected {
public:
    explicit Expected(const std::string& name)
        : mSurface(cairo_image_surface_create_from_png((std::string(NQ_ASSETS_DIR) + "/" + name).c_str())) {}
    ~Expected() { cairo_surface_destroy(mSurface); }
    Expected(const Expected&) = delete;
    Expected& operator=(const Expected&) = delete;

    bool Loaded() const { return cairo_surface_status(mSurface) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(mSurface); }
    int Height() const { return cairo_image_surface_get_height(mSurface); }

    Rgba8 Over(int x, int y, Rgba8 background) const {
        const unsigned char* row =
            cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface);
        const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        const uint32_t a = p >> 24;
        auto channel = [&](int shift, uint8_t under) {
            return static_cast<uint8_t>(((p >> shift) & 0xFF) + (under * (255 - a) + 127) / 255);
        };
        return {channel(16, background.r), channel(8, background.g), channel(0, background.b), 255};
    }

private:
    cairo_surface_t* mSurface;
};

class ImageEditorTest : public nq::test::UIHostTest {
protected:
    json Descriptions() override {
        using nqtest::Entry;
        return json::array({
            Entry("SourceClip", 1, "Source"),
            Entry("VersionInfo", 2, "Version Info"),
            Entry("ImagePreview", 3, "Preview",
                  {{"height", {{"value", 30}}}, {"showControlIndex", -1}, {"masterControlIndexes", json::array()}}),
        });
    }

    // The framework's types and the manager's own provider of the stored
    // pictures, before the descriptions (VersionInfo takes the logo's height).
    void RegisterTypes(nq::ParametersManagerBase& manager) override {
        nq::RegisterFrameworkCustomParameterTypes(manager, nq::HostEditor::AE);
        manager.SetEmbeddedContentProvider(manager.MakeEmbeddedContentProvider(&mFiles));
    }

    void PrepareManager(nq::ParametersManagerBase& manager) override {
        manager.RegisterParameterChangedHandler(
            kVersion, [this](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&, int32_t index) {
                mChanged.push_back(index);
            });
    }

    nq::BinFileLoader mFiles;
    std::vector<int32_t> mChanged;
};

TEST_F(ImageEditorTest, TheLogoIsDrawnIntoTheVersionInfoControl) {
    const struct {
        const char* what;
        PF_App_Color background;
        const char* picture;
    } cases[] = {
        {"grey-dark", {0x3333, 0x3333, 0x3333}, "LogoDark.png"},
        {"grey-light", {0xB333, 0xB333, 0xB333}, "LogoLight.png"},
        {"blue", {0x0000, 0x0000, 0xFFFF}, "LogoDark.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mUI.SetBackgroundColor(c.background);
        auto& panel = OpenEffectPanel();
        const PF_Rect control = panel.ControlFrame(HostIndex(kVersion));
        ASSERT_EQ(control.right - control.left, 100);
        ASSERT_EQ(control.bottom - control.top, 42);  // the logo's height

        const auto drawn = panel.Draw(HostIndex(kVersion));
        ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
        EXPECT_TRUE(drawn.Handled());
        SaveWindow(panel, std::string("version-info-") + c.what);

        const Expected expected(c.picture);
        ASSERT_TRUE(expected.Loaded());
        ASSERT_EQ(expected.Height(), 42);
        const Rgba8 background{static_cast<uint8_t>(c.background.red >> 8),
                               static_cast<uint8_t>(c.background.green >> 8),
                               static_cast<uint8_t>(c.background.blue >> 8), 255};
        int differing = 0;
        int inked = 0;
        for (int y = 0; y < 42; ++y) {
            for (int x = 0; x < 100; ++x) {
                const Rgba8 want = expected.Over(x, y, background);
                const Rgba8 got = panel.Surface().Pixel(control.left + x, control.top + y);
                const int worst =
                    std::max({std::abs(want.r - got.r), std::abs(want.g - got.g), std::abs(want.b - got.b)});
                differing += worst > 3;
                inked += !(want == background);
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 300);  // the wires and the start of the word
    }
}

TEST_F(ImageEditorTest, AClickOnTheLogoReportsTheParameterChanged) {
    auto& panel = OpenEffectPanel();
    const PF_Rect control = panel.ControlFrame(HostIndex(kVersion));
    const auto clicked = panel.Click({(control.left + control.right) / 2, control.top + 20}, HostIndex(kVersion));
    ASSERT_FALSE(clicked.Failed()) << clicked.call.message;
    EXPECT_TRUE(clicked.Handled());
    EXPECT_FALSE(clicked.SendDrag());
    EXPECT_EQ(mChanged, std::vector<int32_t>{kVersion});

    // The preview reports itself; no handler waits for it.
    const PF_Rect preview = panel.ControlFrame(HostIndex(kPreview));
    EXPECT_TRUE(panel.Click({preview.left + 3, preview.top + 3}, HostIndex(kPreview)).Handled());
    EXPECT_EQ(mChanged, std::vector<int32_t>{kVersion});
    EXPECT_TRUE(panel.AdjustCursor({control.left + 1, control.top + 1}, HostIndex(kVersion)).Handled());
}

TEST_F(ImageEditorTest, AnImagePreviewWithoutAPictureShowsThePanel) {
    auto& panel = OpenEffectPanel();
    const PF_Rect preview = panel.ControlFrame(HostIndex(kPreview));
    ASSERT_EQ(preview.bottom - preview.top, 30);
    ASSERT_FALSE(panel.Draw(HostIndex(kPreview)).Failed());
    const Rgba8 background{0x33, 0x33, 0x33, 255};
    for (A_long y = preview.top; y < preview.bottom; y += 3) {
        for (A_long x = preview.left; x < preview.right; x += 3) {
            ASSERT_EQ(panel.Surface().Pixel(x, y), background) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace imageeditor
