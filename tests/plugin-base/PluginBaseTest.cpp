/*
 * Drives the plug-in base through an in-process host. Each test sends commands to EffectMain
 * through nq::host::EffectInstance, then checks the error, message and output the host sees, along
 * with the log the recording plug-in keeps. The host's AEGP utility suite is served by
 * RegisterWithAEGP, and gUtility controls its answer. Global setup is expected to register
 * embedded files, build the parameters manager and settings, make the main render, register with
 * AEGP for one application id and report version and flags. Global setdown releases the renders,
 * writes the settings back and destroys the plug-in in a fixed order. Further tests cover damaged
 * settings files, a second render made on first use, and commands arriving without their records
 * or without a parameters manager.
 */
#include "RecordingPlugin.h"
#include "SettingsFolderFixture.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/ArbHandlerAE.h>
#include <PluginBase/UtfText.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// The host's AEGP utility suite as these tests want it: registration logs
// its arguments and answers with a chosen id or error.
struct UtilitySuiteBehaviour {
    // Any value other than A_Err_NONE is returned as the registration's error, and *id is left
    // unwritten.
    A_Err result = A_Err_NONE;
    // Written to *id on success; the setup test expects GetPluginAEID to return it.
    AEGP_PluginID id = 42;
};
// Shared by RegisterWithAEGP and the tests; SetUp resets it to the defaults before each test.
UtilitySuiteBehaviour gUtility;

// Logs whether a refcon was passed and the name it was given, so the setup log shows a null refcon
// followed by the plug-in name.
A_Err RegisterWithAEGP(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* id) {
    recording::Log(fmt::format("AEGP_RegisterWithAEGP {} {}", refcon ? "refcon" : "null", name));
    if (gUtility.result == A_Err_NONE) {
        *id = gUtility.id;
    }
    return gUtility.result;
}

// Aggregate initialisation sets only the first function pointer; the remaining members are
// value-initialised to null.
const AEGP_UtilitySuite3 kUtilitySuite = {&RegisterWithAEGP};

// The in-process host with the recording plug-in behind EffectMain, its
// settings in a fresh temporary folder and its renders made without a GPU.
class PluginBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        recording::Reset();
        gUtility = {};
        // Installed before any command, so render creation during setup goes through the recording
        // factory and is logged.
        nq::PluginBaseCommon::SetRenderFactory(&recording::MakeTestRender);

        // An empty reason means the temporary settings root is ready. Any other reason skips the
        // test instead of failing it.
        const std::string reason = nq::test::MakeTestSettingsRoot(mRoot, mSettingsFolder);
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }

        // Registered before any command so global setup can acquire the suite; the test with
        // another application id checks it was never acquired.
        mHost.Suites().Register(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion3, &kUtilitySuite);
        // AEGP registration depends on this id, and tests override it before calling setup.
        mEffect.InDataSettings().appl_id = PF_APPL_ID_AFTER_EFFECTS;
    }

    void TearDown() override {
        NQ_EXPECT_HOST_CLEAN(mHost);
        // Clearing the factory keeps this test's factory from reaching the next test.
        nq::PluginBaseCommon::SetRenderFactory({});
        recording::Reset();
        nq::test::RemoveTestSettingsRoot(mRoot, mSettingsFolder);
    }

    // Creates the folder first, because it does not exist until the plug-in or a test makes it.
    void WriteSettings(const std::string& name, std::string_view text) {
        fs::create_directories(mSettingsFolder);
        std::ofstream(mSettingsFolder / name, std::ios::binary) << text;
    }

    // Returns an empty string if the file cannot be opened.
    std::string ReadSettings(const std::string& name) {
        std::ifstream file(mSettingsFolder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // Takes the log and leaves it empty, so each check sees only the entries written since the
    // previous call.
    static Log TakeLog() { return std::exchange(recording::Get().log, {}); }

    // Builds the line the recording factory logs for a render of the given type; in these tests
    // only the type varies.
    static std::string RenderFactoryEntry(int32_t type) { return fmt::format("render factory {} 0 0", type); }

    nq::host::Host mHost;
    // Declared after mHost, so it is constructed after the host it refers to and destroyed before
    // it.
    nq::host::EffectInstance mEffect{mHost, &EffectMain};
    fs::path mRoot;
    fs::path mSettingsFolder;
};

TEST_F(PluginBaseTest, GlobalSetupRunsItsStepsInOrderAndReportsVersionAndFlags) {
    WriteSettings("prefs.json", R"({"a": 1})");
    const nq::host::CallResult result = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    EXPECT_EQ(result.message, "");

    // The log fixes the order: embedded text and binary files, the parameters manager with the
    // loaded section names, the main render and its settings, then host registration and the two
    // flag queries.
    EXPECT_EQ(TakeLog(), (Log{
                             "RegisterPluginEmbeddedTextFiles",
                             "RegisterPluginEmbeddedBinFiles",
                             "CreateParametersManager, settings: prefs",
                             RenderFactoryEntry(nq::render::kBuildRenderType),
                             "GetRenderSettings",
                             "AEGP_RegisterWithAEGP null Mirvo",
                             "GetOutFlags",
                             "GetOutFlags2",
                         }));
    EXPECT_EQ(result.out.my_version, 0x00080600u);
    EXPECT_EQ(result.out.out_flags, 0x02008050);
    EXPECT_EQ(result.out.out_flags2, 0x08801402);

    const recording::RecordingPlugin* plugin = recording::Get().plugin;
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->GetPluginAEID(), 42);
    // Members lists what the plug-in holds; after setup the main render, text files, binary files
    // and settings must all be present.
    EXPECT_EQ(plugin->Members(), "main text bin settings");
    ASSERT_NE(plugin->MainRender(), nullptr);
    // The heap sizes the recording plug-in returns from GetRenderSettings must reach the render.
    EXPECT_EQ(plugin->MainRender()->mDescriptorHeapSizes, (std::array<uint32_t, 4>{7, 8, 9, 10}));
    EXPECT_EQ(plugin->GetRenderDevicesDescription(), "No suitable render device was found.");

    EXPECT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETDOWN).err, PF_Err_NONE);
}

TEST_F(PluginBaseTest, PremiereProGetsNoHostRegistration) {
    mEffect.InDataSettings().appl_id = PF_APPL_ID_PREMIERE;
    const nq::host::CallResult result = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;

    const Log log = TakeLog();
    // No AEGP_ entry in the log and no acquisition of the suite: registration is skipped entirely
    // for this application id.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.starts_with("AEGP_"); }), 0)
        << fmt::format("{}", fmt::join(log, "\n"));
    EXPECT_EQ(mHost.Suites().GetCounts(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion3).acquired, 0);
    // The id stays 0 when no registration took place.
    EXPECT_EQ(recording::Get().plugin->GetPluginAEID(), 0);
    // The version and flags must equal those reported under the other application id.
    EXPECT_EQ(result.out.my_version, 0x00080600u);
    EXPECT_EQ(result.out.out_flags, 0x02008050);
    EXPECT_EQ(result.out.out_flags2, 0x08801402);

    EXPECT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETDOWN).err, PF_Err_NONE);
}

TEST_F(PluginBaseTest, FailedHostRegistrationFailsSetupWithTheCallAndItsCode) {
    // An arbitrary nonzero error; it must come back unchanged as the command's error code.
    gUtility.result = 9;
    const nq::host::CallResult result = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
    EXPECT_EQ(result.err, 9);
    EXPECT_NE(result.message.find("Throw in function nq::PluginBaseAE::Init() with message \"Failed to call "
                                  "nq::AEGPSuites().UtilitySuite3()->AEGP_RegisterWithAEGP( nullptr, "
                                  "GetPluginName(), &mPluginAEID)\" and code 9"),
              std::string::npos)
        << result.message;
    // The message starts with the source file name of the throw.
    EXPECT_TRUE(result.message.starts_with("PluginBaseAE.cpp(")) << result.message;
    // After a failed setup, no global data is handed back to the host.
    EXPECT_EQ(mEffect.GetGlobalData(), nullptr);

    // What was made before the failure goes with the plug-in object.
    const Log log = TakeLog();
    // The main render was made before registration failed and must still be destroyed.
    EXPECT_NE(std::find(log.begin(), log.end(), "~render main: no plug-in"), log.end())
        << fmt::format("{}", fmt::join(log, "\n"));
    EXPECT_EQ(recording::Get().plugin, nullptr);
}

TEST_F(PluginBaseTest, GlobalSetdownReleasesInOrderAndWritesTheSettingsBack) {
    // With a second render type set, GetRender makes a second render on first use.
    recording::Get().secondRenderType = nq::render::kRenderTypeVulkan;
    ASSERT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETUP).err, PF_Err_NONE);
    recording::RecordingPlugin& plugin = *recording::Get().plugin;
    plugin.GetRender();  // makes the second render
    plugin.GetPersistentJsonData()->WithSection("prefs", [](nlohmann::json& value) { value["x"] = 1; });
    // Drops setup's entries, so the log checked below holds only setdown.
    TakeLog();

    const nq::host::CallResult result = mEffect.Call(PF_Cmd_GLOBAL_SETDOWN);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    // The second render goes first while the main render still exists, then the main render, then
    // the settings save, then the plug-in's after-setdown step and destructor. The text after each
    // colon shrinks as members are released.
    EXPECT_EQ(TakeLog(), (Log{
                             "~render second: main text bin settings",
                             "~render main: text bin settings",
                             "settings save: text bin",
                             "after setdown: bin",
                             "~plug-in: bin",
                         }));
    // The section changed through WithSection is saved as prefs.json with four-space indentation.
    EXPECT_EQ(ReadSettings("prefs.json"), "{\n    \"x\": 1\n}");
    EXPECT_EQ(mEffect.GetGlobalData(), nullptr);
}

TEST_F(PluginBaseTest, FailedRenderCreationFailsSetupAndReleasesWhatWasMade) {
    // Throws before the main render can be made, so setup fails partway through.
    recording::Get().beforeRender = [] { NQ_THROW("No suitable render device was found."); };
    const nq::host::CallResult result = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
    // NQ_THROW without a code reaches the host as kErrInternalStructDamaged.
    EXPECT_EQ(result.err, nq::kErrInternalStructDamaged);
    EXPECT_NE(result.message.find("with message \"No suitable render device was found.\""), std::string::npos)
        << result.message;
    EXPECT_EQ(mEffect.GetGlobalData(), nullptr);
    EXPECT_EQ(recording::Get().plugin, nullptr);
    // The settings were loaded, so they are written back as they go.
    EXPECT_TRUE(fs::is_directory(mSettingsFolder));
}

// A damaged settings file must not stop the plug-in: setup succeeds, the
// user is told which file was skipped, and the file keeps its contents.
TEST_F(PluginBaseTest, DamagedSettingsFileIsReportedAndKeptWhileSetupSucceeds) {
    WriteSettings("broken.json", "{\"half\": ");
    WriteSettings("good.json", "[1]");
    const nq::host::CallResult result = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    // Setup succeeds but asks the host to display the message.
    EXPECT_TRUE(result.DisplaysError());
    EXPECT_TRUE(result.message.starts_with("The settings file " + (mSettingsFolder / "broken.json").string() +
                                           " could not be read and was left unchanged: "))
        << result.message;
    // Only good.json became a section; the broken file is not loaded.
    EXPECT_EQ(recording::Get().plugin->GetPersistentJsonData()->GetSectionNames(), std::vector<std::string>{"good"});

    ASSERT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETDOWN).err, PF_Err_NONE);
    EXPECT_EQ(ReadSettings("broken.json"), "{\"half\": ");
    // good.json is rewritten at setdown, and broken.json keeps its bytes.
    EXPECT_EQ(ReadSettings("good.json"), "[\n    1\n]");
}

// A damaged settings file whose name is long and written in CJK characters
// (80 of three bytes each): its path is shortened in its middle, so that
// the message keeps where the parser stopped, and what the host shows ends
// between two characters.
TEST_F(PluginBaseTest, DamagedSettingsFileWithALongNameKeepsTheReasonInView) {
    std::string stem;
    for (int i = 0; i < 80; ++i) {
        stem += "\xE8\xA8\xAD";  // U+8A2D
    }
    // PathFromUtf8 turns the stem's UTF-8 bytes into a path on each platform.
    const fs::path file = mSettingsFolder / nq::PathFromUtf8(stem + ".json");
    fs::create_directories(mSettingsFolder);
    std::ofstream(file, std::ios::binary) << "{\"half\": ";
    const nq::host::CallResult result = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    EXPECT_TRUE(result.DisplaysError());
    const std::string path = nq::PathToUtf8(file);
    // The message starts with the beginning of the path, which is kept intact before the cut.
    EXPECT_THAT(result.message, ::testing::StartsWith("The settings file " + path.substr(0, 24)));
    // The cut is marked by an ellipsis followed directly by a whole character.
    EXPECT_THAT(result.message, ::testing::HasSubstr("...\xE8\xA8\xAD"));
    // The end of the file name and the parser's position survive the shortening.
    EXPECT_THAT(result.message, ::testing::HasSubstr("\xE8\xA8\xAD.json could not be read and was left unchanged: "
                                                     "[json.exception.parse_error.101] parse error at line 1, "
                                                     "column 10"));
    // The test relies on ToUtf16 throwing on a character split by the cut.
    EXPECT_NO_THROW((void)nq::ToUtf16(result.message)) << "whole characters";

    ASSERT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETDOWN).err, PF_Err_NONE);
    std::ifstream kept(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "{\"half\": ");
}

// A settings file nested 200000 levels deep ran the host out of stack at
// every global setdown (the save recursed through it) for as long as the
// file stayed. It is refused while it is read: every start reports it, every
// stop leaves it as it was.
TEST_F(PluginBaseTest, DeeplyNestedSettingsFileIsSkippedAtEveryStartAndNeverWritten) {
    // One object holding 200000 nested arrays, far beyond the 512 levels named in the expected
    // message.
    const std::string deep = "{\"a\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
    WriteSettings("deep.json", deep);
    WriteSettings("good.json", "[1]");
    // Two runs: the file must be refused again at the second start, because the first setdown
    // neither rewrote nor removed it.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const nq::host::CallResult setup = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
        ASSERT_EQ(setup.err, PF_Err_NONE) << setup.message;
        EXPECT_TRUE(setup.DisplaysError());
        EXPECT_EQ(setup.message, "The settings file " + (mSettingsFolder / "deep.json").string() +
                                     " could not be read and was left unchanged: JSON nested deeper than 512 levels "
                                     "of arrays and objects (at byte 518)");
        EXPECT_EQ(recording::Get().plugin->GetPersistentJsonData()->GetSectionNames(),
                  std::vector<std::string>{"good"});

        const nq::host::CallResult setdown = mEffect.Call(PF_Cmd_GLOBAL_SETDOWN);
        ASSERT_EQ(setdown.err, PF_Err_NONE) << setdown.message;
        EXPECT_EQ(mEffect.GetGlobalData(), nullptr);
        // The deep file is left unwritten at setdown, while good.json is rewritten.
        EXPECT_EQ(ReadSettings("deep.json"), deep);
        EXPECT_EQ(ReadSettings("good.json"), "[\n    1\n]");
    }
}

TEST_F(PluginBaseTest, SecondRenderIsMadeOnceOnFirstUseWithTheEffectsHeapSizes) {
    recording::Get().secondRenderType = nq::render::kRenderTypeVulkan;
    ASSERT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETUP).err, PF_Err_NONE);
    recording::RecordingPlugin& plugin = *recording::Get().plugin;
    // No second render right after setup; it is made on demand.
    EXPECT_EQ(plugin.SecondRender(), nullptr);
    TakeLog();

    // Eight threads call GetRender at once, and each stores the address it got.
    std::vector<nq::render::Render*> seen(8);
    {
        std::vector<std::jthread> threads;
        for (auto& slot : seen) {
            threads.emplace_back([&plugin, &slot] { slot = &plugin.GetRender(); });
        }
    }
    // All eight addresses are equal: the render is made once even when first use is concurrent.
    EXPECT_EQ(std::set<nq::render::Render*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(seen[0], plugin.SecondRender());
    EXPECT_NE(seen[0], plugin.MainRender());
    // Exactly one factory call and one settings query across all threads.
    EXPECT_EQ(TakeLog(), (Log{RenderFactoryEntry(nq::render::kRenderTypeVulkan), "GetRenderSettings"}));
    EXPECT_EQ(plugin.SecondRender()->mDescriptorHeapSizes, (std::array<uint32_t, 4>{7, 8, 9, 10}));

    EXPECT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETDOWN).err, PF_Err_NONE);
}

TEST_F(PluginBaseTest, WithoutASecondRenderTypeGetRenderIsTheMainRender) {
    ASSERT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETUP).err, PF_Err_NONE);
    recording::RecordingPlugin& plugin = *recording::Get().plugin;
    TakeLog();
    EXPECT_EQ(&plugin.GetRender(), plugin.MainRender());
    EXPECT_EQ(plugin.SecondRender(), nullptr);
    // No factory call: without a second render type, nothing is made on demand.
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETDOWN).err, PF_Err_NONE);
}

TEST_F(PluginBaseTest, BeforeGlobalSetupThereIsNoRender) {
    // Constructed directly, without global setup, so it holds no members.
    recording::RecordingPlugin plugin;
    EXPECT_EQ(plugin.Members(), "");
    // The render type is known before setup, but the render itself is not.
    EXPECT_EQ(plugin.GetRenderType(), nq::render::kBuildRenderType);
    EXPECT_THROW(plugin.GetRender(), nq::Exception);
    EXPECT_THROW(plugin.GetRenderDevicesDescription(), nq::Exception);
}

}  // namespace

namespace {

// A custom value type's handler that answers a new value with a marker
// handle; every other selector is unused here.
class MarkerHandler final : public nq::ArbHandlerBaseAE {
public:
    // A handle made from the address of a static int, so the test can recognise it after the
    // callback.
    static PF_ArbitraryH Marker() { return reinterpret_cast<PF_ArbitraryH>(&sMarker); }

    // Only New does anything; the test reads its result through new_func_params.arbPH.
    PF_ArbitraryH New() const override { return Marker(); }
    void Dispose(PF_ArbitraryH) const override {}
    PF_ArbitraryH Copy(PF_ArbitraryH) const override { return nullptr; }
    A_u_long FlatSize(PF_ArbitraryH) const override { return 0; }
    void Flatten(PF_ArbitraryH, A_u_long, void*) const override {}
    PF_ArbitraryH Unflatten(A_u_long, const void*) const override { return nullptr; }
    PF_ArbitraryH Interpolate(double, PF_ArbitraryH, PF_ArbitraryH) const override { return nullptr; }
    PF_ArbCompareResult Compare(PF_ArbitraryH, PF_ArbitraryH) const override { return PF_ArbCompare_EQUAL; }
    A_u_long PrintSize(PF_ArbitraryH) const override { return 0; }
    void Print(PF_ArbitraryH, A_u_long, A_char*) const override {}
    PF_ArbitraryH Scan(A_u_long, const A_char*) const override { return nullptr; }

private:
    static inline int sMarker = 0;
};

// A plug-in without a parameters manager has no parameters: setup defines
// none and a UI update has nothing to do, while a change names what is
// missing instead of reaching for a manager that is not there.
TEST_F(PluginBaseTest, WithoutAManagerParameterCommandsDefineNothingAndAChangeFails) {
    ASSERT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETUP).err, PF_Err_NONE);

    const nq::host::CallResult setup = mEffect.Call(PF_Cmd_PARAMS_SETUP);
    EXPECT_EQ(setup.err, PF_Err_NONE) << setup.message;
    // No parameters are defined without a manager.
    EXPECT_EQ(setup.out.num_params, 0);
    const nq::host::CallResult update = mEffect.Call(PF_Cmd_UPDATE_PARAMS_UI);
    EXPECT_EQ(update.err, PF_Err_NONE) << update.message;
    // A UI update without a manager sets no output flags.
    EXPECT_EQ(update.out.out_flags, 0);

    PF_UserChangedParamExtra extra{};
    extra.param_index = 1;
    const struct {
        PF_UserChangedParamExtra* extra;
        const char* message;
    } cases[] = {
        {&extra, "A parameter change needs the parameters manager, and this plug-in has none"},
        {nullptr, "The user-changed-parameter command arrived without its record"},
    };
    for (const auto& c : cases) {
        // The record is passed as the extra argument; the null case sends the command without its
        // record.
        const nq::host::CallResult changed = mEffect.Call(PF_Cmd_USER_CHANGED_PARAM, nullptr, nullptr, c.extra);
        // Both cases must fail with PF_Err_INTERNAL_STRUCT_DAMAGED and a message naming what was
        // absent.
        EXPECT_EQ(changed.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_NE(changed.message.find(fmt::format(
                      "Throw in function nq::PluginBaseAE::UserChangedParam() with message \"{}\"", c.message)),
                  std::string::npos)
            << changed.message;
    }

    EXPECT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETDOWN).err, PF_Err_NONE);
}

TEST_F(PluginBaseTest, ArbitraryCallbackGoesToTheParametersHandler) {
    ASSERT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETUP).err, PF_Err_NONE);

    const MarkerHandler handler;
    PF_ArbitraryH made = nullptr;
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_NEW_FUNC;
    // refconPV carries the handler, and the base is expected to route the selector to it.
    extra.refconPV = const_cast<MarkerHandler*>(&handler);
    // Where the handler's new handle is written.
    extra.u.new_func_params.arbPH = &made;
    const nq::host::CallResult result = mEffect.Call(PF_Cmd_ARBITRARY_CALLBACK, nullptr, nullptr, &extra);
    EXPECT_EQ(result.err, PF_Err_NONE) << result.message;
    EXPECT_EQ(made, MarkerHandler::Marker());

    // Without the extra argument the command has no record, and it must fail with a message saying
    // so.
    const nq::host::CallResult missing = mEffect.Call(PF_Cmd_ARBITRARY_CALLBACK);
    EXPECT_EQ(missing.err, nq::kErrInternalStructDamaged);
    EXPECT_NE(missing.message.find("with message \"The arbitrary-data callback arrived without its record\""),
              std::string::npos)
        << missing.message;

    EXPECT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETDOWN).err, PF_Err_NONE);
}

}  // namespace
