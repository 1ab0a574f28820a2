// The framework's custom types as every manager's Init registers them: which
// handlers each type adds under After Effects and under the other hosts.
// A handler registered for an index shows as a refusal to register another.

#include <PluginBase/Parameters/Custom/Interact.h>
#include <PluginBase/Parameters/FrameworkCustomTypes.h>
#include <PluginBase/Parameters/GradientColorSpaceSettings.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Builds one parameter description in which the name fills fullName, hint and scriptName alike;
// update then merges the extra keys over the base ones, so an extra key with the same name as a
// base key replaces it.
json Entry(const std::string& control, int id, const std::string& name, json extra = json::object()) {
    json entry = {{"control", control}, {"uniqueID", id}, {"fullName", name}, {"hint", name}, {"scriptName", name}};
    entry.update(extra);
    return entry;
}

// Both keys of this gradient, at 0.0 and 1.0, carry the same colour; it is parsed anew as the
// default of each gradient-valued entry.
const char* kGradient = R"({"keys":[[0.0,{"color":[1.0,1.0,1.0],"type":3}],[1.0,{"color":[1.0,1.0,1.0],"type":3}]]})";

// The index fields inside the Custom entries refer to array positions, not uniqueIDs. For example,
// Gradient's colorIndex 3 points at "Key Color", whose uniqueID is 4, and Spaced's indices 5, 6
// and 7 point at "Spaced Color", "Space" and "Hue".
json Descriptions() {
    return json::array({
        Entry("SourceClip", 1, "Source"),
        Entry("Custom", 2, "Gradient",
              {{"valueType", "Gradient"}, {"default", json::parse(kGradient)}, {"showControlIndex", 2}, {"colorIndex", 3}}),
        Entry("Checkbox", 3, "Show"),
        Entry("Color", 4, "Key Color"),
        Entry("Custom", 5, "Spaced",
              {{"valueType", "GradientColorSpace"},
               {"default", json::parse(kGradient)},
               {"showControlIndex", 2},
               {"colorIndex", 5},
               {"colorSpaceIndex", 6},
               {"hueInterpolationIndex", 7}}),
        Entry("Color", 6, "Spaced Color"),
        Entry("Popup", 7, "Space", {{"enum", {{"value", {"Linear", "Oklab", "LCh"}}}}}),
        Entry("Popup", 8, "Hue", {{"enum", {{"value", {"Near", "Far"}}}}}),
        Entry("Custom", 9, "Width", {{"valueType", "Ramp"}, {"default", json::parse(R"({"interpolation":0,"keys":[[0.0,1.0],[1.0,1.0]],"type":0})")}, {"showControlIndex", -1}}),
        Entry("Custom", 10, "Outline", {{"valueType", "VectorPath2D"}, {"default", json::parse(R"({"paths":[]})")}}),
    });
}

// Probes for an existing handler by trying to register one. A successful registration means none
// was there, and the probe leaves its own handler behind, so each check needs a fresh manager.
bool HasChangeHandler(nq::ParametersManagerBase& manager, int index) {
    try {
        manager.RegisterParameterChangedHandler(index, [](auto&, auto&, int32_t) {});
        return false;
    } catch (const std::exception& e) {
        // Any other exception still counts as a handler but fails the test, so an unrelated error
        // cannot pass as a registered handler.
        EXPECT_NE(std::string(e.what()).find("already registered"), std::string::npos) << e.what();
        return true;
    }
}

// Positions: 1 Gradient (Color 3), 4 GradientColorSpace (Color 5, popups 6
// and 7), 8 Ramp, 9 VectorPath2D.
TEST(FrameworkCustomTypes, HandlersUnderEachHost) {
    struct Case {
        nq::HostEditor host;
        // Expected only outside After Effects, as the three cases below show.
        bool colorHandlers;  // change handlers on the linked Color parameters
    };
    for (const Case& c : {Case{nq::HostEditor::AE, false}, Case{nq::HostEditor::Nuke, true},
                          Case{nq::HostEditor::FinalCut, true}}) {
        // Tags each failure with the numeric host, since the same checks run once per host.
        SCOPED_TRACE(static_cast<int>(c.host));
        // Builds a new manager per probe, registering the types before LoadDescriptions reads the
        // Custom entries that name them.
        auto load = [&] {
            auto manager = std::make_unique<nq::ParametersManagerBase>();
            nq::RegisterFrameworkCustomParameterTypes(*manager, c.host);
            manager->LoadDescriptions(c.host, Descriptions());
            return manager;
        };
        // Position 3 is the Color linked by Gradient's colorIndex, and position 5 the one linked
        // by Spaced's.
        EXPECT_EQ(HasChangeHandler(*load(), 3), c.colorHandlers);
        EXPECT_EQ(HasChangeHandler(*load(), 5), c.colorHandlers);
        // Under every host the colour-space and hue popups are watched.
        EXPECT_TRUE(HasChangeHandler(*load(), 6));
        EXPECT_TRUE(HasChangeHandler(*load(), 7));
        // Position 2, the checkbox that both gradients name as showControlIndex, gets no change
        // handler under any host.
        EXPECT_FALSE(HasChangeHandler(*load(), 2));

        const auto manager = load();
        // Spaced is at position 4, and its settings come back as the GradientColorSpace kind, with
        // the popup positions 6 and 7 taken from its description.
        const auto& spaced = manager->GetDescription(4).GetSettings<nq::GradientColorSpaceSettings>();
        EXPECT_EQ(spaced.mTypeName, "GradientColorSpace");
        EXPECT_EQ(spaced.mColorSpaceIndex, 6);
        EXPECT_EQ(spaced.mHueInterpolationIndex, 7);
        EXPECT_NE(spaced.mArbHandler, nullptr);
        EXPECT_EQ(manager->GetDescription(1).GetSettings<nq::ParameterCustomSettings>().mTypeName, "Gradient");
        EXPECT_EQ(manager->GetDescription(8).GetSettings<nq::ParameterCustomSettings>().mTypeName, "Ramp");
        const auto& outline = manager->GetDescription(9);
        EXPECT_EQ(outline.GetSettings<nq::ParameterCustomSettings>().mTypeName, "VectorPath2D");
        // Of the custom types only VectorPath2D is checked for interact info, and it must have it.
        ASSERT_TRUE(outline.mInteractInfo.has_value());
        EXPECT_TRUE(outline.mInteractInfo->mOverlay);
        EXPECT_EQ(outline.mInteractInfo->mWidth, 109);
        EXPECT_EQ(outline.mInteractInfo->mHeight, 28);
        // The vector path editor is built in: the factory makes it for the
        // parameter, which it watches.
        const nq::InteractPtr editor = outline.mInteractInfo->mFactory(9);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetWatchedParameters(), std::vector<int32_t>{9});
    }
}

// A type the manager's Init registered can still be replaced by a later
// registration of the same name.
TEST(FrameworkCustomTypes, ALaterRegistrationReplacesAType) {
    // Registers the framework types for After Effects, then registers "Ramp" again before any
    // descriptions are loaded.
    nq::ParametersManagerBase manager;
    nq::RegisterFrameworkCustomParameterTypes(manager, nq::HostEditor::AE);
    manager.RegisterCustomParameterType("Ramp", nullptr, [](nq::ParameterDescription&, const json&) {
        auto* settings = new nq::ParameterCustomSettings;
        settings->mTypeName = "Stand-in";
        // The deleter pairs with the new above, so the settings are freed through the same
        // allocator.
        return nq::ParameterCustomSettingsPtr(settings, [](nq::ParameterCustomSettings* s) { delete s; });
    }, nullptr);
    manager.LoadDescriptions(nq::HostEditor::AE, Descriptions());
    EXPECT_EQ(manager.GetDescription(8).GetSettings<nq::ParameterCustomSettings>().mTypeName, "Stand-in");
    // Nothing of the framework's Ramp survives the replacement: position 8 has no interact info.
    EXPECT_FALSE(manager.GetDescription(8).mInteractInfo.has_value());
}

}  // namespace
