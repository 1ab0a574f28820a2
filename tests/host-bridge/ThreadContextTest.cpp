// The per-call thread context: accessors outside a host call, nested calls,
// the point-parameter scale and the call's world suite.

#include "HostBridgeFixture.h"

#include <PluginBase/AE/AEFXWorldSuiteAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <gmock/gmock.h>

#include <ostream>

#include <functional>
#include <string>
#include <utility>

using ::testing::HasSubstr;

namespace {

// One accessor to call outside any host call, with the function name and text its exception must
// carry.
struct AccessorCase {
    const char* function;
    const char* message;
    std::function<void()> call;
};

TEST(ThreadContextOutsideACall, AccessorsFailWithTheirTexts) {
    // The last case calls GetPlugin but expects nq::InData's function name and text, so its
    // failure comes from the in-data accessor.
    const AccessorCase cases[] = {
        {"nq::InData", "Accessing 'in data' from non AE thread", [] { nq::InData(); }},
        {"nq::OutData", "Accessing 'out data' from non AE thread", [] { nq::OutData(); }},
        {"nq::SmartRenderExtra", "Accessing 'smart render extra' from non AE thread", [] { nq::SmartRenderExtra(); }},
        {"nq::AEGPSuites", "Accessing AEGP suites from non AE thread", [] { nq::AEGPSuites(); }},
        {"nq::AEGetDVecParamInvScale", "Accessing 'AEGetDVecParamScale' from non AE thread",
         [] { nq::AEGetDVecParamInvScale(); }},
        {"nq::WorldSuite", "Accessing World suite from non AE thread", [] { nq::WorldSuite(); }},
        {"nq::InData", "Accessing 'in data' from non AE thread", [] { nq::GetPlugin(); }},
    };
    for (const AccessorCase& c : cases) {
        EXPECT_TRUE(nq::test::Throws(c.call, nq::test::InFunction(c.function, c.message))) << c.function;
    }
    // Unlike the other accessors, GetParamsAE returns null outside a call instead of throwing.
    EXPECT_EQ(nq::GetParamsAE(), nullptr);
}

using ThreadContextTest = HostBridgeTest;

TEST_F(ThreadContextTest, NestedCallSeesItsOwnRecords) {
    // Global setup runs first and global teardown last, bracketing the commands this test sends.
    SetUpGlobal();
    PF_ParamDef outerParam{};
    PF_ParamDef* outerParams[] = {&outerParam};
    PF_ParamDef innerParam{};
    PF_ParamDef* innerParams[] = {&innerParam};

    PF_InData* outerIn = nullptr;
    PF_InData* innerIn = nullptr;
    PF_InData* outerAfter = nullptr;
    PF_ParamDef** innerSeen = nullptr;
    PF_ParamDef** outerSeenAfter = nullptr;
    // Both calls use the same command, so they are told apart only by the params array pointer
    // each one receives.
    testplugin::Get().behaviour = [&](const testplugin::CallInfo& call) {
        if (call.op == "UpdateParamsUI" && call.params == outerParams) {
            outerIn = nq::InData();
            // The host calls back into the plug-in while the plug-in calls it.
            const auto inner = mEffect.Call(PF_Cmd_UPDATE_PARAMS_UI, innerParams);
            EXPECT_EQ(inner.err, PF_Err_NONE);
            // Read after the inner call returns, to show the outer call's records came back
            // instead of staying on the inner ones.
            outerAfter = nq::InData();
            outerSeenAfter = nq::GetParamsAE();
        } else if (call.op == "UpdateParamsUI") {
            innerIn = nq::InData();
            innerSeen = nq::GetParamsAE();
        }
    };
    EXPECT_EQ(mEffect.Call(PF_Cmd_UPDATE_PARAMS_UI, outerParams).err, PF_Err_NONE);
    // The behaviour is cleared before teardown so later calls into the test plug-in do not run a
    // lambda holding references to this test's locals.
    testplugin::Get().behaviour = nullptr;
    SetDownGlobal();

    ASSERT_NE(outerIn, nullptr);
    ASSERT_NE(innerIn, nullptr);
    // Each call has its own in-data record, so the inner pointer must differ from the outer one.
    EXPECT_NE(innerIn, outerIn);
    EXPECT_EQ(innerSeen, innerParams);
    EXPECT_EQ(outerAfter, outerIn);
    EXPECT_EQ(outerSeenAfter, outerParams);
    // Once both calls are over, no parameter array is visible any more.
    EXPECT_EQ(nq::GetParamsAE(), nullptr);
}

TEST_F(ThreadContextTest, CallEndingBeforeTheCallNestedInItLeavesThatCallInPlace) {
    // Ending the outer call first removes only that call; the inner one stays current until it
    // ends, after which no call is left and the accessors throw again.
    nq::test::HostCall outer(mHost);
    nq::test::HostCall inner(mHost);
    EXPECT_EQ(nq::InData(), &inner.In());
    outer.End();
    EXPECT_EQ(nq::InData(), &inner.In());
    inner.End();
    EXPECT_TRUE(nq::test::Throws([] { nq::InData(); },
                                 nq::test::InFunction("nq::InData", "Accessing 'in data' from non AE thread")));
}

// A command, the window type that matters only for PF_Cmd_EVENT, and the inverse scale pair
// expected for that combination.
struct ScaleCase {
    const char* name;
    PF_Cmd cmd;
    PF_WindowType window;  // for EVENT
    std::pair<double, double> expected;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class PointScale : public HostBridgeTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(PointScale, FollowsTheCommandAndWindow) {
    const ScaleCase& c = GetParam();
    SetUpGlobal();
    // Downsampling of 1/2 in x and 1/4 in y gives an inverse scale of 2.0 and 4.0 wherever the
    // command applies it, and 1.0, 1.0 wherever it does not.
    mEffect.InDataSettings().downsample_x = {1, 2};
    mEffect.InDataSettings().downsample_y = {1, 4};
    std::pair<double, double> seen{};
    testplugin::Get().behaviour = [&](const testplugin::CallInfo&) { seen = nq::AEGetDVecParamInvScale(); };

    PF_Context context{};
    context.w_type = c.window;
    PF_ContextPtr contextPtr = &context;
    PF_EventExtra event{};
    event.contextH = &contextPtr;
    PF_UserChangedParamExtra changed{1};
    PF_SmartRenderExtra render{};
    // The extra pointer must match the command: the event extra for EVENT, the changed-parameter
    // extra for USER_CHANGED_PARAM, and a smart-render extra for the other two commands.
    void* extra = c.cmd == PF_Cmd_EVENT ? static_cast<void*>(&event)
                  : c.cmd == PF_Cmd_USER_CHANGED_PARAM ? static_cast<void*>(&changed)
                                                       : static_cast<void*>(&render);
    EXPECT_EQ(mEffect.Call(c.cmd, nullptr, nullptr, extra).err, PF_Err_NONE);
    testplugin::Get().behaviour = nullptr;
    SetDownGlobal();
    EXPECT_EQ(seen, c.expected);
}

// Smart render, params UI update and events in the effect window get the downsample inverse, while
// user-changed params and events in the composition or layer window get 1.0, 1.0; each case's name
// becomes its test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointScale,
    ::testing::Values(ScaleCase{"SmartRender", PF_Cmd_SMART_RENDER, 0, {2.0, 4.0}},
                      ScaleCase{"UpdateParamsUI", PF_Cmd_UPDATE_PARAMS_UI, 0, {2.0, 4.0}},
                      ScaleCase{"UserChangedParam", PF_Cmd_USER_CHANGED_PARAM, 0, {1.0, 1.0}},
                      ScaleCase{"EventInComp", PF_Cmd_EVENT, PF_Window_COMP, {1.0, 1.0}},
                      ScaleCase{"EventInLayer", PF_Cmd_EVENT, PF_Window_LAYER, {1.0, 1.0}},
                      ScaleCase{"EventInEffectPanel", PF_Cmd_EVENT, PF_Window_EFFECT, {2.0, 4.0}}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST_F(ThreadContextTest, ZeroDownsampleFactorIsRefused) {
    nq::test::HostCall call(mHost, PF_Cmd_SMART_RENDER);
    // A zero numerator cannot be inverted, as 1/(0/1) would divide by zero, so the accessor throws
    // with the factor in its text.
    call.In().downsample_x = {0, 1};
    EXPECT_TRUE(nq::test::Throws([] { nq::AEGetDVecParamInvScale(); }, nq::test::TextPart("Invalid downsample factor 0/1")));
}

// A world suite the host offers in this test only.
PF_Err GetPixelFormat(const PF_EffectWorld*, PF_PixelFormat* format) {
    *format = PF_PixelFormat_ARGB32;
    return PF_Err_NONE;
}

class WorldSuiteTest : public HostBridgeTest {
protected:
    void SetUp() override {
        HostBridgeTest::SetUp();
        // Only PF_GetPixelFormat is filled in; every other member of the value-initialised suite
        // stays null.
        mWorldSuite.PF_GetPixelFormat = &GetPixelFormat;
        // Registered under the suite name and version 2, the pair whose counts this fixture reads
        // back.
        mHost.Suites().Register(kPFWorldSuite, kPFWorldSuiteVersion2, &mWorldSuite);
    }
    nq::host::SuiteRegistry::Counts Counts() const {
        // Suites() is called on a non-const Host here, hence the const_cast inside this const
        // helper.
        return const_cast<nq::host::Host&>(mHost).Suites().GetCounts(kPFWorldSuite, kPFWorldSuiteVersion2);
    }
    PF_WorldSuite2 mWorldSuite{};
};

TEST_F(WorldSuiteTest, OnePerCallReleasedWhenTheCallEnds) {
    nq::AEFX::WorldSuiteAE* first = nullptr;
    {
        nq::test::HostCall call(mHost);
        // Within one call, WorldSuite returns the same object each time and acquires the host
        // suite only once.
        first = &nq::WorldSuite();
        EXPECT_EQ(&nq::WorldSuite(), first);
        EXPECT_EQ(first->GetSuite(), &mWorldSuite);
        EXPECT_EQ(Counts().acquired, 1);
        EXPECT_EQ(Counts().released, 0);
    }
    // Leaving the scope destroys the HostCall, which ends the call and releases the suite.
    EXPECT_EQ(Counts().released, 1);

    // A new call acquires afresh, bringing the count to 2, and End releases it without waiting for
    // the destructor.
    nq::test::HostCall next(mHost);
    nq::WorldSuite();
    EXPECT_EQ(Counts().acquired, 2);
    next.End();
    EXPECT_EQ(Counts().released, 2);
}

TEST_F(WorldSuiteTest, MissingSuiteFailsTheCommand) {
    // With the suite missing, the acquire inside the behaviour throws and the whole command fails.
    mHost.Suites().MakeMissing(kPFWorldSuite, kPFWorldSuiteVersion2);
    SetUpGlobal();
    testplugin::Get().behaviour = [](const testplugin::CallInfo&) { nq::WorldSuite(); };
    const auto result = mEffect.Call(PF_Cmd_SMART_PRE_RENDER);
    testplugin::Get().behaviour = nullptr;
    SetDownGlobal();
    // The failure comes back as PF_Err_BAD_CALLBACK_PARAM, the same code the acquire failure
    // carries in the next test.
    EXPECT_EQ(result.err, PF_Err_BAD_CALLBACK_PARAM);
    // The suite helper's own text comes first and wins.
    EXPECT_EQ(result.message, "Failed to load the AEFX world suite.");
    EXPECT_TRUE(result.DisplaysError());
}

TEST_F(WorldSuiteTest, AcquireFailureNamesTheCall) {
    mHost.Suites().MakeMissing(kPFWorldSuite, kPFWorldSuiteVersion2);
    nq::test::HostCall call(mHost);
    // The exception names the WorldSuiteAE constructor and quotes the failed acquire expression
    // verbatim, together with its error code.
    EXPECT_TRUE(nq::test::Throws(
        [] { nq::WorldSuite(); },
        nq::test::InFunction("nq::AEFX::WorldSuiteAE::WorldSuiteAE",
                             "Failed to call AEFX_AcquireSuite(nq::InData(), nq::OutData(), kPFWorldSuite, "
                             "kPFWorldSuiteVersion2, \"Failed to load the AEFX world suite.\", "
                             "reinterpret_cast<void**>(&mWorldSuite))",
                             PF_Err_BAD_CALLBACK_PARAM)));
}

}  // namespace
