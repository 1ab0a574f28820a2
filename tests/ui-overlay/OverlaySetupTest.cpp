// The plug-in base adds the overlay components panel to the parameter
// manager's overlay factories at global setup only when the plug-in's first
// hook answers no and the second yes; the factory then makes the panel over
// the manager's editors.

#include "FakeRender.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/Parameters/Custom/OverlayComponentsManager.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// The plug-in's answers to the two overlay hooks; the defaults skip the panel.
struct Answers {
    bool skip = true;
    bool use = false;
};
// Read by OverlayPlugin's hooks and set by the test before each global setup.
Answers gAnswers;
// The number of overlay factories seen after the base setup. The test sets it to 99 first, so a
// setup that never reaches the override fails the check.
size_t gFactories = 0;
// -1 when there is no factory, -2 when the first factory makes something that is not the panel,
// and otherwise the panel's component count.
int gPanelComponents = -1;

// A manager whose descriptions need no packing scripts: one parameter with
// an editor.
class BareManager : public nq::ParametersManagerBase {
public:
    // Registers the Probe type, whose factory makes an empty interact at 120 x 40, and then
    // continues with the base Init.
    void Init(nq::HostEditor host, bool flag, const nq::BinFileLoader* binFiles) override {
        RegisterCustomParameterType(
            "Probe",
            [](nq::ParameterDescription&, const nlohmann::json&) {
                return nq::ParameterInteractInfo{[](int32_t) { return nq::InteractPtr(); }, 120, 40, false};
            },
            [](nq::ParameterDescription&, const nlohmann::json&) {
                auto* settings = new nq::ParameterCustomSettings;
                settings->mTypeName = "Probe";
                return nq::ParameterCustomSettingsPtr(settings, [](nq::ParameterCustomSettings* s) { delete s; });
            },
            {});
        nq::ParametersManagerBase::Init(host, flag, binFiles);
    }
    // One source clip and one Custom Probe, so a panel built over this manager should count one
    // component.
    std::string GetParametersJSON() override {
        return R"({"parameters": [
            {"control": "SourceClip", "uniqueID": 1, "fullName": "Source", "hint": "", "scriptName": "Source"},
            {"control": "Custom", "uniqueID": 2, "fullName": "Probe", "hint": "", "scriptName": "Probe",
             "valueType": "Probe", "default": null}]})";
    }
};

class OverlayPlugin : public nq::PluginBase {
public:
    nq::Owner<nq::ParametersManagerBase> CreateParametersManager() override {
        return nq::Owner<nq::ParametersManagerBase>(new BareManager, [](nq::ParametersManagerBase* m) { delete m; });
    }
    bool SkipOverlayComponents() const override { return gAnswers.skip; }
    bool UseOverlayComponents() const override { return gAnswers.use; }
    // After the base setup, builds one interact from the first factory and checks whether it is
    // the panel.
    void GlobalSetup() override {
        nq::PluginBaseAE::GlobalSetup();
        const auto& factories = GetParametersManager()->GetOverlayInteractFactories();
        gFactories = factories.size();
        gPanelComponents = -1;
        if (!factories.empty()) {
            nq::InteractPtr made = factories.front()();
            auto* panel = dynamic_cast<nq::OverlayComponentsManager*>(made.get());
            gPanelComponents = panel != nullptr ? panel->GetCount() : -2;
        }
    }
};

class OverlaySetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test renders through FakeRender; TearDown clears the factory and checks that the
        // host was left clean.
        nq::PluginBaseCommon::SetRenderFactory([](int32_t, int32_t, int32_t mode) {
            return nq::render::MakeUnique<nq::render::Render, nq::test::FakeRender>(mode);
        });
    }
    void TearDown() override {
        nq::PluginBaseCommon::SetRenderFactory({});
        NQ_EXPECT_HOST_CLEAN(mHost);
    }

    nq::host::Host mHost;
    nq::host::EffectInstance mEffect{mHost, &EffectMain};
};

// Only skip false together with use true adds the panel's factory.
TEST_F(OverlaySetupTest, ThePanelIsAddedOnlyWhenThePluginAsksForIt) {
    const struct {
        Answers answers;
        size_t factories;
    } cases[] = {
        {{true, false}, 0},
        {{true, true}, 0},  // the effect's own answers
        {{false, false}, 0},
        {{false, true}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "skip " << c.answers.skip << ", use " << c.answers.use);
        gAnswers = c.answers;
        // A sentinel that the plug-in's GlobalSetup must overwrite.
        gFactories = 99;
        const auto setup = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
        ASSERT_EQ(setup.err, PF_Err_NONE) << setup.message;
        EXPECT_EQ(gFactories, c.factories);
        if (c.factories == 1) {
            EXPECT_EQ(gPanelComponents, 1);
        }
        // Setdown after each case, so the next case's global setup starts from nothing.
        ASSERT_EQ(mEffect.Call(PF_Cmd_GLOBAL_SETDOWN).err, PF_Err_NONE);
    }
}

}  // namespace

// Hands out the OverlayPlugin, owned with a deleter that deletes it.
nq::PluginOwner CreatePlugin() {
    return nq::PluginOwner(new OverlayPlugin(), [](nq::PluginBase* plugin) { delete plugin; });
}

const char* GetPluginMatchName() {
    return "test OverlayPlugin";
}

const char* GetPluginCategory() {
    return "test";
}

// This test plug-in embeds no text or binary files.
void RegisterPluginEmbeddedTextFiles(nq::TextFileLoader&) {}
void RegisterPluginEmbeddedBinFiles(nq::BinFileLoader&) {}
