// EffectMain: the plug-in object's life in the global data, the command
// table, results of failed setups, and calls from several threads.

#include "HostBridgeFixture.h"

#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/AE/HandleAE.h>
#include <PluginBase/Exception.h>

#include <gmock/gmock.h>

#include <ostream>

#include <atomic>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using EffectMainTest = HostBridgeTest;

// After global setup the global data handle is live and unlocked between calls. Every command in
// the list then answers with no error, an empty message and no out flags. The plug-in's log shows
// which of them reached it and in what order.
TEST_F(EffectMainTest, SetupCommandsIgnoredCommandsAndSetdownsLeaveTheHostClean) {
    SetUpGlobal();
    PF_Handle global = mEffect.GetGlobalData();
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(mHost.Handles().IsLive(global));
    EXPECT_EQ(mHost.Handles().GetLockCount(global), 0);

    // The list mixes commands that reach the plug-in with ones that do not, including the bare
    // numbers 25, 27 and 40. Because the log at the end is compared in order,
    // PF_Cmd_SEQUENCE_SETDOWN has to stay last.
    const PF_Cmd commands[] = {PF_Cmd_PARAMS_SETUP, PF_Cmd_SEQUENCE_SETUP, PF_Cmd_SEQUENCE_RESETUP,
                               PF_Cmd_SEQUENCE_FLATTEN, PF_Cmd_GET_FLATTENED_SEQUENCE_DATA, PF_Cmd_ABOUT,
                               PF_Cmd_UNUSED_0, PF_Cmd_DO_DIALOG, PF_Cmd_FRAME_SETUP, PF_Cmd_RENDER,
                               PF_Cmd_FRAME_SETDOWN, PF_Cmd_COMPLETELY_GENERAL, PF_Cmd_AUDIO_SETUP, 25, 27, 40,
                               PF_Cmd_SEQUENCE_SETDOWN};
    for (const PF_Cmd cmd : commands) {
        const auto result = mEffect.Call(cmd);
        EXPECT_EQ(result.err, PF_Err_NONE) << cmd;
        // The context clears the message buffer, which the host filled with junk.
        EXPECT_EQ(result.message, "") << cmd;
        EXPECT_EQ(result.out.out_flags, 0) << cmd;
    }
    // No command in the list replaces the global data handle.
    EXPECT_EQ(mEffect.GetGlobalData(), global);
    SetDownGlobal();

    EXPECT_THAT(testplugin::Get().log,
                ElementsAre("GlobalSetup", "ParamsSetup", "SequenceSetup", "SequenceResetup", "SequenceFlatten",
                            "GetFlattenedSequenceData", "SequenceSetdown", "GlobalSetdown"));
    EXPECT_EQ(testplugin::Get().constructed, 1);
    EXPECT_EQ(testplugin::Get().destroyed, 1);
    // Global setdown disposes of the handle as well as destroying the plug-in object.
    EXPECT_FALSE(mHost.Handles().IsLive(global));
    // Every suite acquired during the calls went back.
    const auto counts = mHost.Suites().GetCounts(kPFHandleSuite, kPFHandleSuiteVersion1);
    // A nonzero count proves the handle suite was actually used, so the equality below checks
    // something.
    EXPECT_GT(counts.acquired, 0);
    EXPECT_EQ(counts.acquired, counts.released);
}

// EffectMain is called directly here, with the test acting as the host. During setup the plug-in
// already sees the new handle through nq::InData(). Afterwards the caller's in.global_data is
// still null, so the new handle reaches the caller only through out.global_data.
TEST_F(EffectMainTest, GlobalSetupHandsTheHandleToTheHostOnlyThroughOutData) {
    PF_InData in{};
    PF_OutData out{};
    in.pica_basicP = mHost.GetBasicSuite();
    PF_Handle seenInSetup = nullptr;
    testplugin::Get().behaviour = [&](const testplugin::CallInfo&) { seenInSetup = nq::InData()->global_data; };

    ASSERT_EQ(EffectMain(PF_Cmd_GLOBAL_SETUP, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    ASSERT_NE(out.global_data, nullptr);
    EXPECT_EQ(seenInSetup, out.global_data);
    EXPECT_EQ(in.global_data, nullptr);
    // nq::handle::New adds 8 bytes to every request (HandleTest asks for 72 and gets 80), so the
    // global handle is the owner object plus 8.
    EXPECT_EQ(mHost.Handles().GetSize(out.global_data), sizeof(nq::PluginOwner) + 8);

    // Acting as the host, the test hands the returned handle back in for setdown.
    in.global_data = out.global_data;
    ASSERT_EQ(EffectMain(PF_Cmd_GLOBAL_SETDOWN, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    EXPECT_EQ(testplugin::Get().destroyed, 1);
}

TEST_F(EffectMainTest, OperationsGetTheirParametersAndExtras) {
    SetUpGlobal();
    PF_ParamDef param{};
    PF_ParamDef* params[] = {&param};
    PF_UserChangedParamExtra changed{3};
    PF_ArbParamsExtra arb{};
    PF_PreRenderExtra preRender{};
    PF_SmartRenderExtra smartRender{};
    PF_Context context{};
    PF_ContextPtr contextPtr = &context;
    PF_EventExtra event{};
    // The event extra points at a pointer to a real context, as an event extra from a host would.
    event.contextH = &contextPtr;

    std::vector<testplugin::CallInfo> calls;
    PF_SmartRenderExtra* extraDuringRender = nullptr;
    // The behaviour records each call. nq::SmartRenderExtra() must give the extra during
    // SmartRender and throw nq::Exception during every other operation.
    testplugin::Get().behaviour = [&](const testplugin::CallInfo& call) {
        calls.push_back(call);
        if (call.op == "SmartRender") {
            extraDuringRender = nq::SmartRenderExtra();
        } else {
            EXPECT_THROW(nq::SmartRenderExtra(), nq::Exception) << call.op;
        }
    };
    EXPECT_EQ(mEffect.Call(PF_Cmd_USER_CHANGED_PARAM, params, nullptr, &changed).err, PF_Err_NONE);
    EXPECT_EQ(mEffect.Call(PF_Cmd_UPDATE_PARAMS_UI, params, nullptr, &changed).err, PF_Err_NONE);
    EXPECT_EQ(mEffect.Call(PF_Cmd_EVENT, params, nullptr, &event).err, PF_Err_NONE);
    EXPECT_EQ(mEffect.Call(PF_Cmd_ARBITRARY_CALLBACK, params, nullptr, &arb).err, PF_Err_NONE);
    EXPECT_EQ(mEffect.Call(PF_Cmd_SMART_PRE_RENDER, params, nullptr, &preRender).err, PF_Err_NONE);
    EXPECT_EQ(mEffect.Call(PF_Cmd_SMART_RENDER, params, nullptr, &smartRender).err, PF_Err_NONE);
    // The behaviour is cleared before setdown so setdown is not recorded; the count of 6 below
    // relies on this.
    testplugin::Get().behaviour = nullptr;
    SetDownGlobal();

    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].op, "UserChangedParam");
    EXPECT_EQ(calls[0].params, params);
    EXPECT_EQ(calls[0].extra, &changed);
    EXPECT_EQ(calls[1].op, "UpdateParamsUI");
    EXPECT_EQ(calls[1].params, params);
    EXPECT_EQ(calls[1].extra, nullptr);
    EXPECT_EQ(calls[2].op, "Event");
    EXPECT_EQ(calls[2].params, params);
    EXPECT_EQ(calls[2].extra, &event);
    EXPECT_EQ(calls[3].op, "ArbitraryCallback");
    EXPECT_EQ(calls[3].extra, &arb);
    EXPECT_EQ(calls[4].op, "PreRender");
    EXPECT_EQ(calls[4].extra, &preRender);
    EXPECT_EQ(calls[5].op, "SmartRender");
    EXPECT_EQ(calls[5].extra, &smartRender);
    EXPECT_EQ(extraDuringRender, &smartRender);
}

// Commands that need the plug-in object and find none: before global setup,
// and after a global setup that failed.
TEST_F(EffectMainTest, CommandWithoutPluginObjectFailsWithAMessage) {
    // This is a single null entry, so the commands get a params array without any parameter behind
    // it.
    PF_ParamDef* params[] = {nullptr};
    // None of these commands has a plug-in object to use, not even GLOBAL_SETDOWN. Each fails with
    // PF_Err_INTERNAL_STRUCT_DAMAGED and a message the host is told to display.
    const PF_Cmd commands[] = {PF_Cmd_PARAMS_SETUP, PF_Cmd_SEQUENCE_SETUP, PF_Cmd_USER_CHANGED_PARAM,
                               PF_Cmd_EVENT, PF_Cmd_SMART_RENDER, PF_Cmd_GLOBAL_SETDOWN};
    for (const PF_Cmd cmd : commands) {
        const auto result = mEffect.Call(cmd, params);
        EXPECT_EQ(result.err, PF_Err_INTERNAL_STRUCT_DAMAGED) << cmd;
        // The message shows the command as a number, so PF_Cmd_SEQUENCE_SETUP appears as "Command
        // 5" further down.
        EXPECT_THAT(result.message, HasSubstr(fmt::format("Command {} arrived without a plug-in object", cmd)));
        EXPECT_TRUE(result.DisplaysError());
    }

    // A throwing global setup leaves no object in the global data; NQ_THROW without a code gives
    // 512.
    testplugin::Get().behaviour = [](const testplugin::CallInfo& call) {
        if (call.op == "GlobalSetup") {
            NQ_THROW("setup failed");
        }
    };
    EXPECT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETUP).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    const auto after = mEffect.Call(PF_Cmd_SEQUENCE_SETUP);
    EXPECT_EQ(after.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_THAT(after.message, HasSubstr("Command 5 arrived without a plug-in object"));
    // Commands the plug-in ignores never look at the global data.
    EXPECT_EQ(mEffect.Call(PF_Cmd_ABOUT).err, PF_Err_NONE);
    // Only the failed setup reached the plug-in; none of the failed commands did.
    EXPECT_THAT(testplugin::Get().log, ElementsAre("GlobalSetup"));
}

// When the factory yields no object, global setup fails and stores no global data. A later
// nq::GetPlugin() inside a host call then throws.
TEST_F(EffectMainTest, GetPluginNeedsAnObjectInTheGlobalData) {
    testplugin::Get().createEmpty = true;
    const auto result = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
    EXPECT_EQ(result.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(mEffect.GetGlobalData(), nullptr);
    EXPECT_EQ(result.out.global_data, nullptr);

    nq::test::HostCall call(mHost);
    EXPECT_THROW(nq::GetPlugin(), nq::Exception);
}

// This struct describes one way global setup can fail. It holds the fault to arrange, the result
// and message substring to expect, and how many plug-in objects get built.
struct FailedSetupCase {
    const char* name;
    std::function<void(HostBridgeTest&)> arrange;
    PF_Err result;
    std::string message;
    // Both the constructed and the destroyed counts must equal this value, so any object that was
    // built must also be destroyed.
    int constructed;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const FailedSetupCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedGlobalSetup : public HostBridgeTest, public ::testing::WithParamInterface<FailedSetupCase> {};

// A failed global setup leaves no plug-in object, no handle and no global
// data behind (the teardown check runs after each case).
TEST_P(FailedGlobalSetup, LeavesNothingBehind) {
    const FailedSetupCase& c = GetParam();
    // The arrange step gets the fixture so it can set faults on mHost before the call.
    c.arrange(*this);
    const auto result = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
    EXPECT_EQ(result.err, c.result);
    EXPECT_THAT(result.message, HasSubstr(c.message));
    EXPECT_EQ(result.out.global_data, nullptr);
    EXPECT_EQ(mEffect.GetGlobalData(), nullptr);
    EXPECT_EQ(testplugin::Get().constructed, c.constructed);
    EXPECT_EQ(testplugin::Get().destroyed, c.constructed);
    // A handle allocated before the failure must have been disposed of by the time the call
    // returns.
    EXPECT_EQ(mHost.Handles().LiveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedGlobalSetup,
    ::testing::Values(
        FailedSetupCase{"PluginSetupThrows",
                        [](HostBridgeTest&) {
                            testplugin::Get().behaviour = [](const testplugin::CallInfo&) {
                                // Code 513 becomes the command's result unchanged, and the message
                                // names it as PF_Err_INVALID_INDEX.
                                NQ_THROW_CODE(513, "no render device");
                            };
                        },
                        513, "with message \"no render device\" and code PF_Err_INVALID_INDEX", 1},
        FailedSetupCase{"FactoryThrows", [](HostBridgeTest&) { testplugin::Get().createThrows = true; }, 512,
                        "Unexpected exception with message \"plug-in refused\"", 0},
        FailedSetupCase{"HandleRefused",
                        [](HostBridgeTest& t) { t.mHost.Calls().FailCall("host_new_handle", 1); },
                        PF_Err_OUT_OF_MEMORY,
                        fmt::format("Throw in function nq::handle::New() with message \"Failed to allocate the "
                                    "handle of size {}\" and code PF_Err_OUT_OF_MEMORY",
                                    sizeof(nq::PluginOwner) + 8),
                        0},
        FailedSetupCase{"HandleSuiteMissing",
                        [](HostBridgeTest& t) { t.mHost.Suites().MakeMissing(kPFHandleSuite, kPFHandleSuiteVersion1); },
                        PF_Err_BAD_CALLBACK_PARAM, "Unexpected exception with code PF_Err_BAD_CALLBACK_PARAM", 0},
        FailedSetupCase{"HandleLockRefused",
                        [](HostBridgeTest& t) {
                            // With this one-time lock refusal the expected count is 0, so the
                            // failure comes before any plug-in object is built.
                            t.mHost.Calls().FailCall("host_lock_handle", 1, nq::host::FaultMode::Once);
                        },
                        PF_Err_OUT_OF_MEMORY, "message \"Failed to lock the handle\"", 0}),
    [](const ::testing::TestParamInfo<FailedSetupCase>& info) { return info.param.name; });

// Even when setdown throws, the plug-in object is destroyed and the global handle is freed. A
// thrown int becomes the result, here 7.
TEST_F(EffectMainTest, FailedGlobalSetdownStillDestroysThePlugin) {
    SetUpGlobal();
    testplugin::Get().behaviour = [](const testplugin::CallInfo&) { throw 7; };
    const auto result = mEffect.Call(PF_Cmd_GLOBAL_SETDOWN);
    EXPECT_EQ(result.err, 7);
    EXPECT_EQ(result.message, "Unexpected exception with code 7");
    EXPECT_EQ(testplugin::Get().destroyed, 1);
    EXPECT_EQ(mHost.Handles().LiveCount(), 0u);
}

// Six threads run smart renders at once. Each call must see its own extra and use its own handle
// calls while the others run.
TEST_F(EffectMainTest, RendersOnSeveralThreadsSeeTheirOwnRecords) {
    SetUpGlobal();
    std::atomic<int> mismatches{0};
    testplugin::Get().behaviour = [&](const testplugin::CallInfo& call) {
        // The extra is checked before and after a yield, so a record shared with another thread
        // would show up as a mismatch.
        if (nq::SmartRenderExtra() != call.extra) {
            ++mismatches;
        }
        // Each call reaches its own handle suite and host memory.
        void* block = nq::handle::NewPointer(64);
        // The yield lets other threads' calls interleave while this call holds its block.
        std::this_thread::yield();
        if (nq::SmartRenderExtra() != call.extra) {
            ++mismatches;
        }
        nq::handle::DeletePointer(block);
    };
    // Six threads times 40 calls gives 240 smart renders.
    constexpr int kThreads = 6;
    constexpr int kCalls = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i) {
                // Each call gets a fresh extra on its own thread's stack, so the addresses differ
                // between threads running at the same moment.
                PF_SmartRenderExtra extra{};
                if (mEffect.Call(PF_Cmd_SMART_RENDER, nullptr, nullptr, &extra).err != PF_Err_NONE) {
                    ++failures;
                }
            }
        });
    }
    // All threads must finish before the behaviour they use is cleared.
    for (auto& thread : threads) {
        thread.join();
    }
    // The behaviour calls nq::SmartRenderExtra(), which throws outside SmartRender, so leaving it
    // in place would make setdown fail.
    testplugin::Get().behaviour = nullptr;
    SetDownGlobal();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
