// The drawing layer over the host's DrawBot suites: each primitive lands on
// the pixels computed here from its coordinates (sampled in the window the
// host painted with Cairo), the gradient strip and images in both pixel
// layouts, the standard colours, and the failures: refused layouts, failed
// host calls (with nothing left alive) and objects of another implementation.

#include "ParamsTestUtil.h"
#include "UIHostFixture.h"

#include <PluginBase/Parameters/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/Custom/AE/UIGraphicsAE.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Ramp.h>

#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace {

using nlohmann::json;
using nq::host::Rgba8;

// Used both to find the canvas's frame in the panel and to send it draw events, so every pixel the
// tests sample is read relative to that control.
constexpr int32_t kCanvas = 1;  // the one custom parameter, host index 1
// The editor's size as given to the host in mWidth and mHeight; every sample point must stay
// inside 200 x 120, such as the strip ending at y 118.
constexpr int kCanvasWidth = 200;
constexpr int kCanvasHeight = 120;

// Parsed as the canvas parameter's default value; the drawing bodies never read it.
const char* const kRampDefault = R"({"interpolation":1,"keys":[[0.0,0.0],[1.0,1.0]],"type":1})";

using DrawBody = std::function<void(nq::ui::Graphics&, const nq::InteractView&)>;

// Runs each test body as the draw callback of the one custom control, then reads the painted
// surface through At.
class GraphicsAETest : public nq::test::UIHostTest {
protected:
    // Two parameters: a source clip and the canvas, whose custom type is registered by
    // RegisterTypes.
    json Descriptions() override {
        using nqtest::Entry;
        return json::array({Entry("SourceClip", 1, "Source"),
                            Entry("Custom", 2, "Canvas", {{"valueType", "Ramp"}, {"default", json::parse(kRampDefault)}})});
    }

    // The canvas parameter's editor draws whatever the test's body draws.
    void RegisterTypes(nq::ParametersManagerBase& manager) override {
        // Binds the name "Ramp" to two makers: one for the editor's size and factory, one for the
        // value's settings.
        manager.RegisterCustomParameterType(
            "Ramp",
            [this](nq::ParameterDescription&, const json&) {
                nq::ParameterInteractInfo info;
                info.mWidth = kCanvasWidth;
                info.mHeight = kCanvasHeight;
                // The factory ignores its index argument; every editor it makes is a recording
                // interact named "canvas" that logs into the shared mLog.
                info.mFactory = [this](int32_t) -> nq::InteractPtr {
                    nq::test::RecordingInteractSetup setup;
                    setup.name = "canvas";
                    setup.onDraw = [this](nq::ParameterCurrentValueGetter&, const nq::InteractView& view,
                                          nq::ui::Graphics& graphics) {
                        // Keeps the message and dynamic type name of any std::exception before
                        // rethrowing. Draw only returns the host's error result, so the failure
                        // tests read the thrown text from mThrown.
                        try {
                            mBody(graphics, view);
                        } catch (const std::exception& e) {
                            mThrown = e.what();
                            mThrownType = typeid(e).name();
                            // Rethrowing lets the failure travel on, so the draw result carries
                            // the error code the failure tests check.
                            throw;
                        }
                    };
                    return nq::MakeInteract<nq::test::RecordingInteract>(setup, mLog);
                };
                return info;
            },
            [](nq::ParameterDescription&, const json&) {
                // Owned by the returned pointer, whose deleter matches this new.
                auto* settings = new nq::ParameterCustomSettings;
                settings->mTypeName = "Ramp";
                // The default value and the arb handler both come from the same Ramp handler
                // instance.
                settings->mMakeDefaultValue = [] { return nq::ArbHandlerAE<nq::Ramp>::Get().New(); };
                settings->mArbHandler = &nq::ArbHandlerAE<nq::Ramp>::Get();
                return nq::ParameterCustomSettingsPtr(settings, [](nq::ParameterCustomSettings* s) { delete s; });
            },
            {});
    }

    // One draw event of the canvas in a fresh effect panel; the canvas's
    // top-left corner is (mX, mY) of the panel afterwards.
    nq::host::UIEventResult Draw(DrawBody body) {
        // Set before the panel opens, because the panel's draw event calls mBody through the
        // onDraw callback.
        mBody = std::move(body);
        // Cleared so text from an earlier case cannot satisfy a later find; mThrownType is not
        // cleared.
        mThrown.clear();
        mPanel = &OpenEffectPanel();
        // The frame's top-left corner becomes the origin for At, so samples use canvas
        // coordinates.
        const PF_Rect frame = mPanel->ControlFrame(kCanvas);
        mX = frame.left;
        mY = frame.top;
        // Tests read Failed, Handled, call.err and call.message from this result.
        return mPanel->Draw(kCanvas);
    }

    // Needs a Draw first: mPanel stays null until then.
    Rgba8 At(int x, int y) const { return mPanel->Surface().Pixel(mX + x, mY + y); }
    // The host's colour has 16-bit channels; shifting right by 8 keeps the high byte, so 0x3000
    // becomes 0x30 (48). Alpha is always 255.
    Rgba8 Background() const {
        const PF_App_Color c = mUI.GetBackgroundColor();
        return {static_cast<uint8_t>(c.red >> 8), static_cast<uint8_t>(c.green >> 8), static_cast<uint8_t>(c.blue >> 8),
                255};
    }

    // Passes only if every channel, alpha included, differs by at most the tolerance; with 0 it
    // demands an exact match.
    static ::testing::AssertionResult Near(Rgba8 actual, Rgba8 expected, int tolerance) {
        const int d[4] = {actual.r - expected.r, actual.g - expected.g, actual.b - expected.b, actual.a - expected.a};
        for (int v : d) {
            if (std::abs(v) > tolerance) {
                return ::testing::AssertionFailure()
                       << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", " << int(actual.a)
                       << ") is not within " << tolerance << " of (" << int(expected.r) << ", " << int(expected.g)
                       << ", " << int(expected.b) << ", " << int(expected.a) << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Replaced by each Draw; the editor's draw callback calls it with the graphics and view.
    DrawBody mBody;
    std::string mThrown;
    std::string mThrownType;
    // Shared with each recording interact, so the log outlives the editors made for every panel.
    std::shared_ptr<std::vector<nq::test::InteractCall>> mLog = std::make_shared<std::vector<nq::test::InteractCall>>();
    nq::host::UIWindow* mPanel = nullptr;
    int mX = 0;
    int mY = 0;
};

// Channels of exactly 0 or 1, so their 8-bit forms below can be compared with no tolerance.
const nq::ui::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
const nq::ui::Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const nq::ui::Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};
const nq::ui::Color kYellow{1.0f, 1.0f, 0.0f, 1.0f};
const nq::ui::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Rgba8 kRed8{255, 0, 0, 255};
const Rgba8 kGreen8{0, 255, 0, 255};
const Rgba8 kBlue8{0, 0, 255, 255};
const Rgba8 kYellow8{255, 255, 0, 255};
const Rgba8 kWhite8{255, 255, 255, 255};

// Each shape is offset by the view's origin (v.x, v.y), so the samples below are canvas-relative.
// The rectangle covers columns 10..49 and rows 10..39; the 6-wide line at y 20 covers rows 17..22;
// the 4-wide outline at x 70 covers about 68..71.
TEST_F(GraphicsAETest, PathPrimitivesLandOnTheirPixels) {
    const auto drawn = Draw([](nq::ui::Graphics& g, const nq::InteractView& v) {
        const float x = v.x;
        const float y = v.y;
        g.FillRect({x + 10, y + 10, 40, 30}, *g.MakeBrush(kRed));
        g.DrawLine({x + 70, y + 20}, {x + 150, y + 20}, *g.MakePen(kGreen, 6.0f));
        g.DrawRect({x + 70, y + 40, 60, 40}, *g.MakePen(kBlue, 4.0f));
        // A square with a square hole, as one even-odd polygon.
        auto polygon = g.MakePolygon();
        // Traces the outer square, returns to its start (10, 60), then traces the hole 25..45 x
        // 75..95 back to (25, 75). Even-odd filling leaves the hole empty.
        for (const nq::ui::Point p : {nq::ui::Point{10, 60}, {60, 60}, {60, 110}, {10, 110}, {10, 60}, {25, 75}, {25, 95},
                                      {45, 95}, {45, 75}, {25, 75}}) {
            polygon->AddPoint({x + p.x, y + p.y});
        }
        polygon->Close();
        g.FillPolygon(*polygon, *g.MakeBrush(kYellow));
        // A stroked triangle and a strip.
        auto triangle = g.MakePolygon();
        triangle->AddPoint({x + 150, y + 50});
        triangle->AddPoint({x + 190, y + 50});
        triangle->AddPoint({x + 190, y + 100});
        triangle->Close();
        g.DrawPolygon(*triangle, *g.MakePen(kWhite, 4.0f));
        g.DrawLineStrip({{x + 140, y + 110}, {x + 160, y + 110}, {x + 160, y + 118}}, *g.MakePen(kRed, 2.0f));
    });
    ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
    SaveWindow(*mPanel, "primitives");
    // Pixels that no shape touches must still show the panel's background.
    const Rgba8 bg = Background();

    const struct {
        int x, y;
        Rgba8 expected;
        const char* what;
    } samples[] = {
        {12, 12, kRed8, "rectangle, top-left inside"},
        {48, 38, kRed8, "rectangle, bottom-right inside"},
        {52, 20, bg, "right of the rectangle"},
        {20, 42, bg, "below the rectangle"},
        {110, 18, kGreen8, "line, upper half of its width"},
        {110, 22, kGreen8, "line, lower half"},
        {110, 25, bg, "below the line"},
        {66, 20, bg, "before the line's start"},
        {70, 60, kBlue8, "left edge of the outline"},
        {129, 60, kBlue8, "right edge"},
        {100, 41, kBlue8, "top edge"},
        {100, 60, bg, "inside the outline"},
        {15, 65, kYellow8, "polygon ring"},
        {55, 105, kYellow8, "polygon ring, far corner"},
        {35, 85, bg, "the polygon's hole (even-odd)"},
        {170, 50, kWhite8, "triangle, top edge"},
        {190, 75, kWhite8, "triangle, right edge"},
        {150, 110, kRed8, "strip, first segment"},
        {160, 115, kRed8, "strip, second segment"},
    };
    // A tolerance of 0 requires an exact match, so each sample sits inside a shape or clear of its
    // edges.
    for (const auto& s : samples) {
        EXPECT_TRUE(Near(At(s.x, s.y), s.expected, 0)) << s.what << " at (" << s.x << ", " << s.y << ")";
    }
}

// name labels the test instance and the saved window; support is given to the host before drawing;
// layout is the one the graphics must then choose.
struct LayoutCase {
    const char* name;
    nq::host::PixelLayoutSupport support;
    DRAWBOT_PixelLayout layout;
};

class GraphicsAELayoutTest : public GraphicsAETest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(GraphicsAELayoutTest, GradientStripAndImageKeepTheirColours) {
    // Must be set before Draw, because the graphics settle on a layout before the body runs.
    mUI.Layouts() = GetParam().support;
    constexpr int kColumns = 100;
    std::vector<nq::ui::Color> columns(kColumns);
    for (int i = 0; i < kColumns; ++i) {
        // Runs from 0 at column 0 to exactly 1 at column 99.
        const float t = static_cast<float>(i) / (kColumns - 1);
        // Alpha 0.25 is given, yet the expected pixels below are opaque.
        columns[static_cast<size_t>(i)] = {t, 1.0f - t, 0.5f, 0.25f};  // alpha ignored: opaque
    }
    // 4 x 3 straight RGBA: opaque colours and, in the last pixel, half alpha.
    std::vector<uint8_t> image(4 * 3 * 4);
    // Pixel p gets red 20p and green 255 - 20p. Blue is 40 on even p and 220 on odd p. Only p 11
    // has alpha 128, so it is red 220, green 35, blue 220.
    for (int p = 0; p < 12; ++p) {
        image[static_cast<size_t>(p) * 4 + 0] = static_cast<uint8_t>(20 * p);
        image[static_cast<size_t>(p) * 4 + 1] = static_cast<uint8_t>(255 - 20 * p);
        image[static_cast<size_t>(p) * 4 + 2] = static_cast<uint8_t>(p % 2 == 0 ? 40 : 220);
        image[static_cast<size_t>(p) * 4 + 3] = p == 11 ? 128 : 255;
    }
    // -1 is left in place if the body never runs, so the check below fails.
    DRAWBOT_PixelLayout chosen = -1;
    const auto drawn = Draw([&](nq::ui::Graphics& g, const nq::InteractView& v) {
        // Casting to a reference throws if the graphics are of another type.
        chosen = dynamic_cast<nq::ui::GraphicsAE&>(g).GetPixelLayout();
        // 100.6 x 8.9 is cut to 100 columns and 8 rows, as the checks after the loop show.
        g.FillGradientRect({v.x + 10, v.y + 10, kColumns + 0.6f, 8.9f}, columns.data());
        g.DrawImage({v.x + 150, v.y + 40}, nq::ui::ImageView{4, 3, image.data()});
        // A zero-width image; the last check shows it draws nothing.
        g.DrawImage({v.x + 150, v.y + 60}, nq::ui::ImageView{0, 3, image.data()});
    });
    ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
    EXPECT_EQ(chosen, GetParam().layout);
    SaveWindow(*mPanel, std::string("gradient-image-") + GetParam().name);

    const Rgba8 bg = Background();
    for (int i = 0; i < kColumns; ++i) {
        const nq::ui::Color& c = columns[static_cast<size_t>(i)];
        // Channels are truncated after scaling, and blue 0.5 gives 127.5, which becomes 127. For
        // column 0 that is (0, 255, 127); for column 99, (255, 0, 127).
        const Rgba8 expected{static_cast<uint8_t>(static_cast<int>(c.red * 255.0f)),
                             static_cast<uint8_t>(static_cast<int>(c.green * 255.0f)), 127, 255};
        // The first and last of the eight drawn rows.
        for (const int row : {0, 7}) {
            EXPECT_TRUE(Near(At(10 + i, 10 + row), expected, 0)) << "column " << i << ", row " << row;
        }
    }
    // Width 100.6 and height 8.9 are cut to 100 columns and 8 rows.
    EXPECT_EQ(At(10 + kColumns, 12), bg);
    // Row 18 is the first row below the strip.
    EXPECT_EQ(At(50, 10 + 8), bg);

    // Pixel p lands at column p % 4 and row p / 4 of the image, so p 6 is at (152, 41). Pixel 11
    // is left out here.
    for (int p = 0; p < 11; ++p) {
        const uint8_t* src = image.data() + p * 4;
        EXPECT_EQ(At(150 + p % 4, 40 + p / 4), (Rgba8{src[0], src[1], src[2], 255})) << "image pixel " << p;
    }
    // Half alpha over the background, straight alpha blended.
    const uint8_t* last = image.data() + 11 * 4;
    // Straight alpha at 128/255 over the background: with source 220 and destination 0, 28160 /
    // 255 = 110.4, which rounds to 110.
    const auto blend = [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(std::lround((s * 128 + d * 127) / 255.0)); };
    // Pixel 11 sits at (153, 42); a tolerance of 2 absorbs the host's rounding.
    EXPECT_TRUE(Near(At(153, 42), Rgba8{blend(last[0], bg.r), blend(last[1], bg.g), blend(last[2], bg.b), 255}, 2));
    // An image without width draws nothing.
    EXPECT_EQ(At(150, 60), bg);
}

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Layouts, GraphicsAELayoutTest,
                         ::testing::Values(LayoutCase{"ARGB", {true, true, false, false}, kDRAWBOT_PixelLayout_32ARGB_Straight},
                                           LayoutCase{"BGRA", {false, false, true, true}, kDRAWBOT_PixelLayout_32BGRA_Straight}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 0.9-wide strip has no whole column, so it draws nothing; a 3.7 x 2 strip fills 3 x 2 pixels
// with the first three colours.
TEST_F(GraphicsAETest, AGradientNarrowerThanAPixelDrawsNothingAndTheRestIsCut) {
    const std::vector<nq::ui::Color> columns(3, kGreen);
    const auto drawn = Draw([&](nq::ui::Graphics& g, const nq::InteractView& v) {
        g.FillGradientRect({v.x + 5, v.y + 5, 0.9f, 20.0f}, columns.data());
        g.FillGradientRect({v.x + 20, v.y + 5, 3.7f, 2.0f}, columns.data());
    });
    ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
    // Only one host image is made, so the narrow strip never reaches the host.
    EXPECT_EQ(mHost.Calls().Count("NewImageFromBuffer"), 1);
    const Rgba8 bg = Background();
    EXPECT_EQ(At(5, 5), bg);
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(At(20 + x, 5 + y), kGreen8) << x << ", " << y;
        }
    }
    // Column 23 and row 7 lie just outside the 3 x 2 block.
    EXPECT_EQ(At(23, 5), bg);
    EXPECT_EQ(At(20, 7), bg);
}

TEST_F(GraphicsAETest, StandardColoursComeFromTheHostsInterfaceColours) {
    // Host colours are 16-bit per channel. Each standard index is mapped to one of these colours
    // or to the background.
    mUI.SetBackgroundColor({0x1000, 0x2000, 0x3000});
    mUI.SetColor(PF_App_Color_FRAME, {0xffff, 0, 0});
    mUI.SetColor(PF_App_Color_HILITE, {0, 0xffff, 0});
    mUI.SetColor(PF_App_Color_TEXT_DISABLED, {0, 0, 0xffff});
    mUI.SetColor(PF_App_Color_TEXT, {0x8000, 0x8000, 0x8000});
    mUI.SetColor(PF_App_Color_NONE, {0x4000, 0x4000, 0x4000});
    std::vector<nq::ui::Color> colors;
    const auto drawn = Draw([&](nq::ui::Graphics& g, const nq::InteractView&) {
        for (int index = 0; index < 10; ++index) {
            colors.push_back(g.GetStandardColor(index));
        }
    });
    ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
    // Ten indices ask only nine colour types; by the expected table, index 0 gives the background
    // colour.
    EXPECT_EQ(mUI.AskedColorTypes(), (std::vector<PF_App_ColorType>{0, 5, 5, 26, 2, 2, 2, -1, -1}));
    // Scales a 16-bit channel to 0..1, so 0xffff gives 1 and 0x8000 gives just over 0.5.
    const auto c = [](double r, double g, double b) {
        return nq::ui::Color{static_cast<float>(r / 65535.0), static_cast<float>(g / 65535.0),
                             static_cast<float>(b / 65535.0), 1.0f};
    };
    const nq::ui::Color expected[] = {c(0x1000, 0x2000, 0x3000), c(0xffff, 0, 0),      c(0, 0xffff, 0),
                                      c(0, 0xffff, 0),           c(0, 0, 0xffff),      c(0x8000, 0x8000, 0x8000),
                                      c(0x8000, 0x8000, 0x8000), c(0x8000, 0x8000, 0x8000), c(0x4000, 0x4000, 0x4000),
                                      c(0x4000, 0x4000, 0x4000)};
    // FLOAT_EQ allows the float division to differ by a few units in the last place; alpha must be
    // exactly 1.
    ASSERT_EQ(colors.size(), std::size(expected));
    for (size_t i = 0; i < colors.size(); ++i) {
        EXPECT_FLOAT_EQ(colors[i].red, expected[i].red) << i;
        EXPECT_FLOAT_EQ(colors[i].green, expected[i].green) << i;
        EXPECT_FLOAT_EQ(colors[i].blue, expected[i].blue) << i;
        EXPECT_EQ(colors[i].alpha, 1.0f) << i;
    }
}

// Each support set lacks the layout named in its message. Construction of the graphics throws, so
// the body never runs, the event is not handled and the error code is
// PF_Err_INTERNAL_STRUCT_DAMAGED.
TEST_F(GraphicsAETest, LayoutsTheHostCannotGiveAreRefused) {
    const struct {
        nq::host::PixelLayoutSupport support;
        const char* message;
    } cases[] = {
        {{true, false, true, true}, "The preferred pixels layout ARGB is not supported"},
        {{false, true, false, true}, "The preferred pixels layout BGRA is not supported"},
        {{false, true, true, false}, "The preferred pixels layout BGRA is not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        mUI.Layouts() = c.support;
        bool ran = false;
        // ran stays false only if the throw happens before the draw callback reaches the body.
        const auto drawn = Draw([&](nq::ui::Graphics&, const nq::InteractView&) { ran = true; });
        EXPECT_FALSE(ran);
        EXPECT_EQ(drawn.call.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_NE(drawn.call.message.find(c.message), std::string::npos) << drawn.call.message;
        // The message also names the constructor that threw.
        EXPECT_NE(drawn.call.message.find("nq::ui::GraphicsAE::GraphicsAE"), std::string::npos) << drawn.call.message;
        EXPECT_FALSE(drawn.Handled());
    }
}

// Each case makes one named host call fail with PF_Err_INVALID_INDEX. The thrown text names the
// function and quotes the failing call as written.
TEST_F(GraphicsAETest, FailedHostCallsThrowTheirTextAndLeaveNothingAlive) {
    const struct {
        const char* call;
        const char* function;
        const char* text;
        DrawBody body;
    } cases[] = {
        {"StrokePath", "nq::ui::GraphicsAE::DrawLine",
         "Failed to call mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path)",
         [](nq::ui::Graphics& g, const nq::InteractView&) { g.DrawLine({1, 1}, {5, 5}, *g.MakePen(kRed, 1.0f)); }},
        {"LineTo", "nq::ui::GraphicsAE::DrawLineStrip", "Failed to call mSuites.path_suiteP->LineTo(path, it->x, it->y)",
         [](nq::ui::Graphics& g, const nq::InteractView&) {
             g.DrawLineStrip({{1, 1}, {5, 5}}, *g.MakePen(kRed, 1.0f));
         }},
        {"AddRect", "nq::ui::GraphicsAE::FillRect", "Failed to call mSuites.path_suiteP->AddRect(path, &drawbotRect)",
         [](nq::ui::Graphics& g, const nq::InteractView&) { g.FillRect({1, 1, 5, 5}, *g.MakeBrush(kRed)); }},
        {"Close", "nq::ui::PolygonAE::Close", "Failed to call mSuites.path_suiteP->Close(mPath)",
         [](nq::ui::Graphics& g, const nq::InteractView&) {
             auto polygon = g.MakePolygon();
             polygon->AddPoint({1, 1});
             polygon->Close();
         }},
        {"NewImageFromBuffer", "ImageAE::ImageAE",
         "Failed to call suites.supplier_suiteP->NewImageFromBuffer( supplier, width, height, rowBytes, pl, data, "
         "&mImage)",
         [](nq::ui::Graphics& g, const nq::InteractView&) {
             const uint8_t pixel[4] = {1, 2, 3, 4};
             g.DrawImage({0, 0}, nq::ui::ImageView{1, 1, pixel});
         }},
        {"DrawImage", "nq::ui::GraphicsAE::FillGradientRect",
         "Failed to call mSuites.surface_suiteP->DrawImage(mSurface, gradientImage, &origin, 1.f)",
         [](nq::ui::Graphics& g, const nq::InteractView&) {
             const nq::ui::Color colors[2] = {kRed, kBlue};
             g.FillGradientRect({0, 0, 2, 2}, colors);
         }},
        {"PF_AppGetColor", "nq::ui::GraphicsAE::GetStandardColor",
         "Failed to call (*mAppSuite->PF_AppGetColor)(appColorType, &cl)",
         [](nq::ui::Graphics& g, const nq::InteractView&) { g.GetStandardColor(4); }},
        {"NewPen", "nq::ui::GraphicsAE::MakePen",
         "Failed to call mSuites.supplier_suiteP->NewPen( mSupplier, &drawbotColor, thickness, &pen)",
         [](nq::ui::Graphics& g, const nq::InteractView&) { g.MakePen(kRed, 2.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Set before Draw so the failure hits during this case's body. ClearAll afterwards gives
        // the next case a clean host.
        mHost.Calls().FailCall(c.call, PF_Err_INVALID_INDEX);
        const auto drawn = Draw(c.body);
        mHost.Calls().ClearAll();
        EXPECT_EQ(drawn.call.err, PF_Err_INVALID_INDEX);
        // The exact form of the thrown message: the function, the quoted call, then the code's
        // name.
        const std::string expected = std::string("Throw in function ") + c.function + "() with message \"" + c.text +
                                     "\" and code PF_Err_INVALID_INDEX";
        EXPECT_NE(mThrown.find(expected), std::string::npos) << mThrown;
        // Nothing created before the failure, such as pens, paths or images, is still held by the
        // host.
        EXPECT_EQ(mUI.LiveObjectCount(), 0u);
    }
}

// A pen built directly rather than by MakePen cannot be cast to the host's pen type.
TEST_F(GraphicsAETest, ObjectsOfAnotherImplementationAreRefused) {
    const auto drawn = Draw([](nq::ui::Graphics& g, const nq::InteractView&) {
        const nq::ui::Pen foreign(kRed, 1.0f);
        g.DrawLine({0, 0}, {4, 4}, foreign);
    });
    EXPECT_NE(drawn.call.err, PF_Err_NONE);
    // The cast fails before any host path exists, so NewPath is never called.
    EXPECT_NE(drawn.call.message.find("bad_cast"), std::string::npos) << drawn.call.message;
    EXPECT_EQ(mHost.Calls().Count("NewPath"), 0);
}

// Two draws, so each drawing suite must be acquired and released twice, with none held between
// events.
TEST_F(GraphicsAETest, TheDrawingSuitesAreReleasedAfterEveryDraw) {
    ASSERT_FALSE(Draw([](nq::ui::Graphics&, const nq::InteractView&) {}).Failed());
    // Reuses the open panel without going through Draw, so mBody is still the empty body and no
    // new panel opens.
    ASSERT_FALSE(mPanel->Draw(kCanvas).Failed());
    for (const auto& [name, version] : {std::pair{kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1},
                                        {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1},
                                        {kPFAppSuite, kPFAppSuiteVersion6},
                                        {kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion2}}) {
        const auto counts = mHost.Suites().GetCounts(name, version);
        EXPECT_EQ(counts.acquired, 2) << name;
        EXPECT_EQ(counts.released, 2) << name;
    }
}

}  // namespace
