// The image editor on its own: the background and the picture its content
// provider gives for a dark or light panel, clicks that report the
// parameter changed (the control's edges included), what it watches; and
// the editor makers this library registers.

#include "EditorDoubles.h"
#include "ParamsTestUtil.h"

#include <PluginBase/Parameters/Custom/FrameworkEditorsUI.h>
#include <PluginBase/Parameters/Custom/ImageInteract.h>
#include <PluginBase/Parameters/Custom/RampInteract.h>
#include <PluginBase/Parameters/FrameworkEditors.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>

#include <gtest/gtest.h>

namespace {

using editors_test::RecordingGraphics;
using editors_test::StoringSetter;

// Answers with a 2 x 1 picture for parameter 4 and remembers what it was
// asked.
class TestPictures : public nq::ui::ContentProvider {
public:
    // Every request is logged, including those for other indices, so tests can check which index
    // and brightness the editor asked for.
    nq::ui::ImageView GetImage(nq::ParameterCurrentValueGetter&, int32_t index, bool dark) override {
        mAsked.push_back({index, dark});
        if (index != 4) {
            return {};
        }
        // Two 4-byte pixels: dark panels get the all-255 buffer and light ones the opaque black
        // one; tests tell the choice apart by the buffer pointer.
        return {2, 1, dark ? mDark : mLight};
    }

    std::vector<std::pair<int32_t, bool>> mAsked;
    uint8_t mDark[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t mLight[8] = {0, 0, 0, 255, 0, 0, 0, 255};
};

// Builds a manager with no descriptions, a getter over it and a storing setter; members are
// declared in that order because each one is built from the one before.
class ImageInteractTest : public ::testing::Test {
protected:
    ImageInteractTest()
        : mManager(nqtest::Load(nlohmann::json::array())), mValues(*mManager), mSetter(*mManager, mValues) {
        // The view spans x 10 to 110 and y 20 to 62, the bounds the click cases probe.
        mView.x = 10.0f;
        mView.y = 20.0f;
        mView.width = 100.0f;
        mView.height = 42.0f;
    }

    // Copies the view into the event's view part first, then sets area and mouse, so the given
    // area overrides the view's.
    nq::InteractEvent At(float x, float y, nq::InteractArea area = nq::InteractArea::EffectControl) const {
        nq::InteractEvent event;
        static_cast<nq::InteractView&>(event) = mView;
        event.area = area;
        event.mouseX = x;
        event.mouseY = y;
        return event;
    }

    std::unique_ptr<nq::ParametersManagerBase> mManager;
    nq::ParameterDefaultValueGetter mValues;
    StoringSetter mSetter;
    nq::InteractView mView;
    TestPictures mPictures;
    // Parameter 4 is the only one TestPictures answers for; 7 and 2 are the extra watched
    // parameters, expected after 4.
    nq::ImageInteract mEditor{4, -1, {7, 2}};
};

TEST_F(ImageInteractTest, DrawsTheBackgroundAndThePictureForItsBrightness) {
    const struct {
        nq::ui::Color background;
        bool dark;
    } cases[] = {
        {{0.2f, 0.2f, 0.2f, 1.0f}, true},
        {{0.7f, 0.7f, 0.7f, 1.0f}, false},
        {{0.0f, 0.0f, 1.0f, 1.0f}, true},  // pure blue: luminance 0.0722
        {{0.0f, 0.7f, 0.0f, 1.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.background.red << " " << c.background.green << " " << c.background.blue);
        // Fresh graphics per case keep the log empty, while mPictures is shared, so only its last
        // request is checked.
        RecordingGraphics graphics(&mPictures);
        graphics.mBackground = c.background;
        EXPECT_TRUE(mEditor.Draw(mValues, mView, graphics));
        const auto& strokes = graphics.mLog.mStrokes;
        // Exactly two calls: the background fill over the whole view, then the picture at the
        // view's origin.
        ASSERT_EQ(strokes.size(), 2u);
        EXPECT_EQ(strokes[0].op, "FillRect");
        EXPECT_EQ(strokes[0].rect.x, 10.0f);
        EXPECT_EQ(strokes[0].rect.width, 100.0f);
        EXPECT_EQ(strokes[0].rect.height, 42.0f);
        EXPECT_EQ(strokes[0].color.blue, c.background.blue);
        EXPECT_EQ(strokes[0].color.alpha, 1.0f);
        EXPECT_EQ(strokes[1].op, "Image");
        EXPECT_EQ(strokes[1].points.at(0).x, 10.0f);
        EXPECT_EQ(strokes[1].points.at(0).y, 20.0f);
        EXPECT_EQ(strokes[1].image.pixels, c.dark ? mPictures.mDark : mPictures.mLight);
        EXPECT_EQ(mPictures.mAsked.back(), (std::pair<int32_t, bool>{4, c.dark}));
    }
    // The classifier is static: pure blue counts as dark and mid grey does not.
    EXPECT_TRUE(nq::ImageInteract::IsDarkBackground(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(nq::ImageInteract::IsDarkBackground(0.5f, 0.5f, 0.5f));

    // Without a provider: the background only; outside the control nothing.
    RecordingGraphics bare;
    // With a null provider the editor still reports it drew, leaving only the background fill.
    EXPECT_TRUE(mEditor.Draw(mValues, mView, bare));
    EXPECT_EQ(bare.mLog.mStrokes.size(), 1u);
    // Outside the effect control the editor declines to draw and records nothing, even with
    // pictures available.
    for (nq::InteractArea area : {nq::InteractArea::EffectTitle, nq::InteractArea::Window}) {
        nq::InteractView view = mView;
        view.area = area;
        RecordingGraphics graphics(&mPictures);
        EXPECT_FALSE(mEditor.Draw(mValues, view, graphics));
        EXPECT_TRUE(graphics.mLog.mStrokes.empty());
    }
}

// Edges are inclusive: x from 10 to 110 and y from 20 to 62 are inside, while 110.5 and 19 are
// not.
TEST_F(ImageInteractTest, ClicksInsideReportTheParameterChanged) {
    const struct {
        const char* what;
        nq::InteractEvent event;
        bool inside;
    } cases[] = {
        {"centre", At(60, 41), true},
        {"right edge", At(110, 41), true},
        {"bottom-left corner", At(10, 62), true},
        {"right of it", At(110.5f, 41), false},
        {"above it", At(60, 19), false},
        {"its title", At(60, 41, nq::InteractArea::EffectTitle), false},
        {"a window", At(60, 41, nq::InteractArea::Window), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Single and double clicks must give identical results.
        for (int clicks : {1, 2}) {
            const nq::InteractClickResult result = mEditor.OnClick(mValues, mSetter, c.event, clicks);
            EXPECT_EQ(result.handled, c.inside);
            EXPECT_EQ(result.reportChange, c.inside);
            // Unhandled clicks name no parameter, which is shown as -1.
            EXPECT_EQ(result.parameterIndex, c.inside ? 4 : -1);
            EXPECT_FALSE(result.captureDrag);
            EXPECT_FALSE(result.needsRedraw);
        }
        const auto cursor = mEditor.OnAdjustCursor(mValues, mSetter, c.event);
        EXPECT_EQ(cursor.handled, c.inside);
        EXPECT_FALSE(cursor.needsRedraw);
    }
    // Drags and mouse exits are the control's wherever they go.
    EXPECT_TRUE(mEditor.OnDrag(mValues, mSetter, At(500, 500)).handled);
    EXPECT_TRUE(mEditor.OnMouseExited(mValues, mSetter, At(500, 500)).handled);
    EXPECT_FALSE(mEditor.OnDrag(mValues, mSetter, At(60, 41, nq::InteractArea::Window)).handled);
    // No event writes a value; a change is only reported through reportChange.
    EXPECT_TRUE(mSetter.mWrites.empty());
}

TEST_F(ImageInteractTest, WatchesItsParameterThenTheGivenOnes) {
    EXPECT_EQ(mEditor.GetWatchedParameters(), (std::vector<int32_t>{4, 7, 2}));
    EXPECT_TRUE(mEditor.IsVisible(nq::InteractArea::EffectControl, mValues));
}

// Registration must come first so that MakeFrameworkEditor has makers; the ramp ignores the extra
// watched parameter {1}, while the image editor appends it after its own index.
TEST(FrameworkEditorsUI, RegistersTheRampAndImageEditorsAndTheContentProvider) {
    nq::RegisterFrameworkEditors();
    nq::FrameworkEditorArgs args;
    args.index = 5;
    args.showControlIndex = -1;
    args.watchedParameters = {1};
    const nq::InteractPtr ramp = nq::MakeFrameworkEditor(nq::FrameworkEditor::Ramp, args);
    EXPECT_NE(dynamic_cast<nq::RampInteract*>(ramp.get()), nullptr);
    EXPECT_EQ(ramp->GetWatchedParameters(), std::vector<int32_t>{5});
    const nq::InteractPtr image = nq::MakeFrameworkEditor(nq::FrameworkEditor::Image, args);
    ASSERT_NE(dynamic_cast<nq::ImageInteract*>(image.get()), nullptr);
    EXPECT_EQ(image->GetWatchedParameters(), (std::vector<int32_t>{5, 1}));

    // The maker accepts a null argument and still returns a content provider.
    const nq::ParameterLogoSourcePtr provider = nq::MakeFrameworkContentProvider(nullptr);
    EXPECT_NE(dynamic_cast<nq::ui::ContentProvider*>(provider.get()), nullptr);
}

}  // namespace
