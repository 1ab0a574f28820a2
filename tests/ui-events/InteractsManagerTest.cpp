// The window manager's rules without a host: visibility per area, the
// order clicks are offered in, which change report wins, the captured
// interact across clicks, and the watched parameters.

#include "CustomOnlySetter.h"
#include "ParamsTestUtil.h"
#include "RecordingInteract.h"

#include <PluginBase/Parameters/Custom/InteractsManager.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <gtest/gtest.h>

namespace {

using nq::InteractArea;
using nq::test::InteractCall;
using nq::test::RecordingInteract;
using nq::test::RecordingInteractSetup;

// The interacts here never write.
class RefusingSetter : public nq::test::CustomOnlySetter {
public:
    using nq::test::CustomOnlySetter::CustomOnlySetter;

protected:
    // Every manager call in these tests receives this setter, so an interact that tried to write a
    // parameter would fail the test with an exception instead of changing anything.
    void WriteCustom(const nq::ParameterDescription&, const std::string&, const std::string&) override {
        throw std::logic_error("no interact of this test writes");
    }
};

// Each test starts with an empty parameter set, a getter and setter over it, an empty shared call
// log and an empty manager; interacts join the manager in the order Add is called.
class InteractsManagerTest : public ::testing::Test {
protected:
    // mGetter and mSetter are built from *mParameters, so mParameters must stay declared above
    // them: members initialise in declaration order.
    InteractsManagerTest() : mParameters(nqtest::Load(nlohmann::json::array())) {}

    RecordingInteract& Add(RecordingInteractSetup setup) {
        auto interact = nq::MakeInteract<RecordingInteract>(std::move(setup), mLog);
        // The typed pointer is taken before ownership moves into the manager, because after the
        // move the local owner is empty and the test could no longer reach the interact.
        auto* added = static_cast<RecordingInteract*>(interact.get());
        mManager.Add(std::move(interact));
        return *added;
    }

    // Flattens the shared log into "name op" strings, such as "b OnClick", so the order of calls
    // across all interacts can be checked in one comparison.
    std::vector<std::string> Order() const {
        std::vector<std::string> order;
        for (const InteractCall& call : *mLog) {
            order.push_back(call.interact + " " + call.op);
        }
        return order;
    }

    // Only the area is set; every other field keeps its default.
    nq::InteractEvent WindowEvent() const {
        nq::InteractEvent event;
        event.area = InteractArea::Window;
        return event;
    }

    std::unique_ptr<nq::ParametersManagerBase> mParameters;
    nq::ParameterDefaultValueGetter mGetter{*mParameters};
    RefusingSetter mSetter{*mParameters, nq::SpatialValues::Identity()};
    // One log shared by the fixture and every RecordingInteract, so the calls of all interacts
    // land in a single list in call order.
    std::shared_ptr<std::vector<InteractCall>> mLog = std::make_shared<std::vector<InteractCall>>();
    nq::InteractsManager mManager;
};

TEST_F(InteractsManagerTest, HiddenInteractsGetNothing) {
    // a would handle the click, but it is visible only in EffectControl, so a Window event skips
    // it; b, with the default visibility, receives both calls.
    Add({.name = "a", .visibleIn = {InteractArea::EffectControl}, .clickAnswer = {.handled = true}});
    Add({.name = "b"});
    mManager.OnClick(mGetter, mSetter, WindowEvent(), 1);
    mManager.OnAdjustCursor(mGetter, mSetter, WindowEvent());
    EXPECT_EQ(Order(), (std::vector<std::string>{"b OnClick", "b OnAdjustCursor"}));
}

TEST_F(InteractsManagerTest, TheLastTriedChangeReportWinsAndRedrawsMerge) {
    Add({.name = "a", .clickAnswer = {.handled = true, .reportChange = true, .parameterIndex = 4}});
    Add({.name = "b", .clickAnswer = {.needsRedraw = true, .reportChange = true, .parameterIndex = 9}});
    // Interacts are tried from the last added to the first: b, then a. b does not handle, so a is
    // tried too. b's redraw and a's handled merge, and parameterIndex 4 comes from a, the last to
    // report a change. The click count of 2 reaches the interact unchanged.
    const nq::InteractClickResult result = mManager.OnClick(mGetter, mSetter, WindowEvent(), 2);
    EXPECT_TRUE(result.handled);
    EXPECT_TRUE(result.needsRedraw);
    EXPECT_TRUE(result.reportChange);
    EXPECT_EQ(result.parameterIndex, 4);
    EXPECT_FALSE(result.captureDrag);
    EXPECT_EQ(Order(), (std::vector<std::string>{"b OnClick", "a OnClick"}));
    EXPECT_EQ(mLog->at(0).clickCount, 2);
}

TEST_F(InteractsManagerTest, TheCaptureLastsUntilAnotherInteractCaptures) {
    Add({.name = "a", .clickAnswer = {.handled = true, .captureDrag = true}, .dragAnswer = {.handled = true}});
    Add({.name = "b", .clickAnswer = {.captureDrag = true}, .dragAnswer = {.needsRedraw = true}});
    // With nothing captured the index is -1, and a drag reaches no one and comes back unhandled.
    EXPECT_EQ(mManager.GetCapturedIndex(), -1);
    EXPECT_FALSE(mManager.OnDrag(mGetter, mSetter, WindowEvent()).handled);

    // b captures but does not handle, so a is tried and captures last.
    const auto click = mManager.OnClick(mGetter, mSetter, WindowEvent(), 1);
    EXPECT_TRUE(click.captureDrag);
    // Index 0 is a, the first interact added.
    EXPECT_EQ(mManager.GetCapturedIndex(), 0);
    EXPECT_TRUE(mManager.OnDrag(mGetter, mSetter, WindowEvent()).handled);
    // A click nobody captures leaves the capture in place.
    Add({.name = "c", .clickAnswer = {.handled = true}});
    // c is tried first and handles without asking to capture, so the capture stays with a.
    mManager.OnClick(mGetter, mSetter, WindowEvent(), 1);
    EXPECT_EQ(mManager.GetCapturedIndex(), 0);
    mLog->clear();
    // The log is cleared first, so only this drag's calls remain: it goes to the captured interact
    // a alone.
    mManager.OnDrag(mGetter, mSetter, WindowEvent());
    EXPECT_EQ(Order(), (std::vector<std::string>{"a OnDrag"}));
}

TEST_F(InteractsManagerTest, HoverEventsStopAtTheFirstHandledAnswer) {
    Add({.name = "a", .cursorAnswer = {.handled = true}, .exitAnswer = {.handled = true}});
    Add({.name = "b", .cursorAnswer = {.handled = true, .needsRedraw = true}, .exitAnswer = {.needsRedraw = true}});
    // b handles the cursor, so a never sees it. For the exit, b only asks for a redraw, so a is
    // tried and handles; the two answers merge.
    const auto cursor = mManager.OnAdjustCursor(mGetter, mSetter, WindowEvent());
    const auto exited = mManager.OnMouseExited(mGetter, mSetter, WindowEvent());
    EXPECT_TRUE(cursor.handled && cursor.needsRedraw);
    EXPECT_TRUE(exited.handled && exited.needsRedraw);
    EXPECT_EQ(Order(), (std::vector<std::string>{"b OnAdjustCursor", "b OnMouseExited", "a OnMouseExited"}));
}

TEST_F(InteractsManagerTest, WatchedParametersAreConcatenatedInListOrder) {
    // b watches nothing and adds nothing; the duplicate 1 from a and c is kept.
    Add({.name = "a", .watched = {3, 1}});
    Add({.name = "b"});
    Add({.name = "c", .watched = {1, 7}});
    EXPECT_EQ(mManager.GetWatchedParameters(), (std::vector<int32_t>{3, 1, 1, 7}));
    // None of the three interacts sets visibleIn, and the title area still counts as visible.
    EXPECT_TRUE(mManager.IsVisible(InteractArea::EffectTitle, mGetter));
}

TEST_F(InteractsManagerTest, CollectingNeedsAFactoryForEveryOverlayEditor) {
    auto parameters = nqtest::Load(nlohmann::json::array());
    parameters->AddOverlayInteractFactory([this] { return nq::MakeInteract<RecordingInteract>(RecordingInteractSetup{}, mLog); });
    nq::InteractsManager collected;
    // Collecting with true builds one interact from the registered factory. An empty factory is
    // rejected already at registration, with the message checked below.
    collected.CollectInteracts(*parameters, true);
    EXPECT_EQ(collected.GetCount(), 1);
    EXPECT_TRUE(nq::test::Throws([&] { parameters->AddOverlayInteractFactory({}); },
                                 nq::test::TextPart("An overlay interact factory must not be empty")));
}

}  // namespace
