// The effect's parameter set and packed blocks, checked against facts
// written down here independently of the description: entries, skips, host
// indexes, slider ranges, pack layouts, the generated views and the packed
// bytes at the default values. The manager is the effect's own, initialised
// with nothing registered by the test.

#include "ParametersEmbedded.h"
#include "ParametersManager.h"
#include "Plugin.h"

#include <PackedParameters.h>

#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/Parameters/Custom/GradientInteract.h>
#include <PluginBase/Parameters/Custom/ImageInteract.h>
#include <PluginBase/Parameters/Custom/Interact.h>
#include <PluginBase/Parameters/Custom/RampInteract.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/PluginState.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using nq::ParameterControlType;

// Shares one ParametersManager across the whole suite, built once from the embedded description
// with the AE host editor. The text and binary loaders are created first and handed to it as raw
// pointers.
class EffectParameters : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sFiles = std::make_unique<nq::TextFileLoader>();
        sBinFiles = std::make_unique<nq::BinFileLoader>();
        sManager = std::make_unique<ParametersManager>();
        sManager->SetTextFileLoader(sFiles.get());
        sManager->Init(nq::HostEditor::AE, false, sBinFiles.get());
    }
    // The manager is reset before the loaders it was given pointers to.
    static void TearDownTestSuite() {
        sManager.reset();
        sBinFiles.reset();
        sFiles.reset();
    }

    // Parses the embedded description again on every call, so a test cannot change what another
    // one reads.
    static json Document() { return json::parse(GetParametersDescriptionText()); }
    // Returns the manager's parsed description at a position, counted over all 245 entries,
    // including positions this host skips.
    static const nq::ParameterDescription& Desc(int index) { return sManager->GetDescription(index); }

    // Runs the packer with the given getter into a fresh state and returns the packed-parameter
    // part as owned bytes.
    static std::vector<std::byte> PackDefaults(nq::ParameterCurrentValueGetter& getter) {
        nq::PluginState state;
        {
            nq::PluginState::PartWriter writer(state, nq::PluginStatePartType::PackedParameters);
            // The writer lives in its own block, so it is gone before the part is read back.
            sManager->GetPacker().PackFromGetter(writer, getter);
        }
        const auto bytes = state.GetView().GetPart(nq::PluginStatePartType::PackedParameters).GetBytes();
        return {bytes.begin(), bytes.end()};
    }

    static std::unique_ptr<nq::TextFileLoader> sFiles;
    static std::unique_ptr<nq::BinFileLoader> sBinFiles;
    static std::unique_ptr<ParametersManager> sManager;
};

std::unique_ptr<nq::TextFileLoader> EffectParameters::sFiles;
std::unique_ptr<nq::BinFileLoader> EffectParameters::sBinFiles;
std::unique_ptr<ParametersManager> EffectParameters::sManager;

// --- The description ---------------------------------------------------------

TEST_F(EffectParameters, DocumentShape) {
    const json document = Document();
    // The document has 245 top-level entries. The nested controls checked below are not counted in
    // that number.
    ASSERT_EQ(document.at("parameters").size(), 245u);
    EXPECT_EQ(document.at("packJSFilenames"), json::array({"Script/PackedParameters.js"}));
    std::vector<std::string> packs;
    for (const auto& pack : document.at("packs")) {
        packs.push_back(pack.at("name"));
    }
    EXPECT_EQ(packs, (std::vector<std::string>{"AllParameters", "CppParameters", "Ramps", "Gradients"}));
    // The embedded text is zero-terminated and its length leaves the zero out.
    EXPECT_EQ(std::strlen(kParametersDescriptionText), kParametersDescriptionTextLength);

    // Every entry and nested control: hint is the full name, fullId the
    // script name; uniqueIDs are unique.
    std::set<int> ids;
    // A std::function is used so the lambda can call itself for nested controls.
    std::function<void(const json&)> check = [&](const json& entry) {
        EXPECT_EQ(entry.at("hint"), entry.at("fullName")) << entry.at("scriptName");
        EXPECT_EQ(entry.at("fullId"), entry.at("scriptName"));
        EXPECT_TRUE(ids.insert(entry.at("uniqueID").get<int>()).second) << "uniqueID " << entry.at("uniqueID");
        // Nested controls are checked by the same rules, and their uniqueIDs go into the same set,
        // so a sub-control's ID must also differ from every other entry's.
        for (const char* key : {"xyControl", "xControl", "yControl", "zControl"}) {
            if (entry.contains(key)) {
                check(entry.at(key));
            }
        }
    };
    for (const auto& entry : document.at("parameters")) {
        check(entry);
    }
    // The manager holds one description per top-level entry.
    EXPECT_EQ(sManager->GetDescriptionCount(), 245);
}

// One entry's expected control type, uniqueID, script name and full name. Only the keys listed in
// settings are checked, and the entry may carry other keys.
struct EntryFact {
    int pos;
    const char* control;
    int uniqueID;
    const char* scriptName;
    const char* fullName;
    json settings;  // keys that must hold exactly these values
};

TEST_F(EffectParameters, SampleEntries) {
    // Shorthand for the {"value": 1} form many of the settings below use.
    const json v1 = {{"value", 1}};
    const std::vector<EntryFact> facts = {
        {0, "SourceClip", 1, "Source", "Source", json::object()},
        {1, "VersionInfo", 596, "VersionInfo", "Version Info", json::object()},
        {3, "Camera3D", 2, "NukeCamera", "Camera", {{"flags", {"Optional"}}, {"skipEditor", {"!Nuke"}}}},
        {4, "Button", 3, "Placeholder", "Placeholder", {{"skipAPI", {"AE"}}}},
        {5, "Popup", 138, "BlendMode", "Blend Mode", {{"default", {{"value", 0}}}, {"enum", {{"value", {"Normal", "Add"}}}}}},
        {7, "Checkbox", 355, "ShowGizmos", "Show Gizmos", {{"default", {{"value", true}}}}},
        {9, "Popup", 140, "WiresSource_sourceType", "Source Type",
         {{"enum", {{"value", {"Extrude Source Contours", "3D Model", "Sphere", "Rounded Box"}}}},
          {"flags", {"ReceiveOnChangeEvent", "NotAnimatable"}}}},
        {12, "FilePath", 212, "WiresSource_objModel", "Obj Model",
         {{"openButtonIndex", 10},
          {"resetButtonIndex", 11},
          {"openDialog", {{"caption", "Load Obj Model"}, {"filters", {{{"caption", "Obj Model"}, {"extensions", {"obj"}}}}}}}}},
        {14, "Clip", 333, "WiresSource_modelTexture", "Model Texture", {{"davinciId", {{"value", "ModelTexture"}}}}},
        {21, "FloatSlider", 261, "WiresSource_contourAlphaThreshold", "Contour Alpha Threshold",
         {{"default", {{"value", 50}}}, {"validMin", {{"value", 0}}}, {"validMax", {{"value", 100}}},
          {"displayMin", {{"value", 0}}}, {"displayMax", {{"value", 100}}}, {"precision", v1}, {"flags", {"DisplayPercent"}}}},
        {30, "FloatSlider", 421, "WiresSource_roundRadius", "Round Radius",
         {{"default", {{"value", 100}}}, {"displayMax", {{"value", 500}}}, {"flags", {"XCoordinate"}}}},
        {34, "Point3", 232, "ModelAlign_alignAnchorPoint", "Align Anchor Point",
         {{"flags", {"SerializeAbsoluteCoordinate"}}, {"skipAPI", {"FxPlug"}}}},
        {62, "IntSlider", 4, "WiresCount", "Wires Count",
         {{"default", {{"value", 500}}}, {"validMin", v1}, {"validMax", {{"value", 10000000}}}, {"displayMax", {{"value", 1000}}}}},
        {70, "Custom", 479, "FlowNoise_factorRamp", "Flow Noise Factor Ramp",
         {{"valueType", "Ramp"}, {"showControlIndex", 71}, {"flags", {"ExpandedAtStart"}},
          {"default", {{"type", 0}, {"interpolation", 0}, {"keys", {{0, 0}, {1, 0.1}}}}}}},
        {71, "Checkbox", 561, "FlowNoise_editFactorRamp", "Flow Noise Edit Factor Ramp",
         {{"label", {{"value", ""}}}, {"skipAPI", {"AE", "FxPlug", "NQ"}}}},
        {73, "FloatSlider", 304, "FlowNoise_scale", "Flow Noise Scale",
         {{"default", {{"value", 1000}}}, {"validMin", {{"value", 0.001}}}, {"displayMax", {{"value", 1000}}}}},
        {125, "Custom", 150, "Gradient", "Gradient",
         {{"valueType", "Gradient"}, {"showControlIndex", 127}, {"colorIndex", 126},
          {"default",
           {{"keys", {{0, {{"color", {1, 0, 0.2980392157}}, {"type", 3}}}, {1, {{"color", {0, 0.5137254902, 1}}, {"type", 3}}}}},
            {"useOklabInsteadOfLinear", true}}}}},
        {132, "FloatSlider", 593, "GradientImageSettings_stripesImageRandomize", "Stripes Image Randomize",
         {{"precision", {{"value", 2}}}, {"validMin", {{"value", 0}}}}},
        {149, "FloatSlider", 96, "Wire_wireDiameter", "Wire Diameter", {{"default", {{"value", 1.5}}}, {"displayMax", {{"value", 10}}}}},
        {178, "Button", 600, "Transform_createNullObject", "Create",
         {{"label", {{"value", "Null Object"}}}, {"skipAPI", {"OpenFX", "FxPlug"}}}},
        {181, "Point3", 22, "Transform_translation", "Translation", {{"defaultCameraOffset", {{"value", true}}}}},
        {190, "Point3", 38, "Camera_translation", "Translation", {{"defaultCameraPosition", {{"value", true}}}}},
        {206, "Popup", 115, "RenderSettings_dOFShiftType", "DOF Shift Type",
         {{"enum",
           {{"value",
             {"Random", "Circle", "Center + Circle", "Circle With Noise Step", "Center + Circle With Noise Step",
              "Center + Random + Circle With Noise Step"}}}}}},
        {212, "Custom", 224, "RenderSettings_fog_colorGradient", "Fog Color Gradient",
         {{"default", {{"keys", {{0.5, {{"color", {0.3, 0.3, 0.3}}, {"type", 3}}}}}, {"useOklabInsteadOfLinear", true}}}}},
        {221, "FloatSlider", 69, "RenderSettings_clipPlaneFar", "Clip Plane Far",
         {{"default", {{"value", 1000000}}}, {"displayMax", {{"value", 1000000}}}}},
        {233, "Color", 280, "Debug_nodesColor", "Nodes Color",
         {{"defaultRed", {{"value", 0.7}}}, {"defaultGreen", {{"value", 0.7}}}, {"skipConfigs", {"Release"}}}},
        {244, "GroupEnd", 76, "Debug_groupEnd", "Debug", {{"skipConfigs", {"Release"}}}},
    };
    const json parameters = Document().at("parameters");
    for (const auto& fact : facts) {
        SCOPED_TRACE("position " + std::to_string(fact.pos));
        // `pos` indexes the top-level parameters array directly.
        const json& entry = parameters.at(fact.pos);
        EXPECT_EQ(entry.at("control"), fact.control);
        EXPECT_EQ(entry.at("uniqueID"), fact.uniqueID);
        EXPECT_EQ(entry.at("scriptName"), fact.scriptName);
        EXPECT_EQ(entry.at("fullName"), fact.fullName);
        for (const auto& [key, value] : fact.settings.items()) {
            ASSERT_TRUE(entry.contains(key)) << key;
            // Key lists mix integer and float literals on both sides. The entry's value and the
            // expected value are each serialised and parsed again before they are compared.
            if (key == "default" && value.contains("keys")) {
                // Numbers compared as numbers: 0 and 0.0 are the same key.
                EXPECT_EQ(json::parse(entry.at(key).dump()), json::parse(value.dump())) << key;
            } else {
                EXPECT_EQ(entry.at(key), value) << key;
            }
        }
        // The manager's parsed description must agree with the raw document at the same position.
        EXPECT_EQ(Desc(fact.pos).mUniqueID, fact.uniqueID);
        EXPECT_EQ(Desc(fact.pos).mControl, nq::GetControlTypeFromString(fact.control));
    }
}

TEST_F(EffectParameters, NestedControls) {
    const json parameters = Document().at("parameters");
    // Position 34 is the Point3 anchor, which is split into an XY control and a Z control.
    const json& anchor = parameters.at(34);
    EXPECT_EQ(anchor.at("xyControl").at("control"), "Point2");
    EXPECT_EQ(anchor.at("xyControl").at("uniqueID"), 365);
    EXPECT_EQ(anchor.at("xyControl").at("fullName"), "Align Anchor Point XY");
    EXPECT_EQ(anchor.at("zControl").at("scriptName"), "ModelAlign_alignAnchorPointZ");
    EXPECT_EQ(anchor.at("zControl").at("uniqueID"), 368);
    EXPECT_EQ(anchor.at("zControl").at("flags"), json::array({"ZCoordinate"}));
    EXPECT_EQ(anchor.at("zControl").at("displayMax").at("value"), 1000);
    EXPECT_EQ(parameters.at(74).at("xyControl").at("uniqueID"), 305);
    // Position 82 is the flow-vector rotation, which has per-axis Angle sub-controls.
    const json& rotation = parameters.at(82);
    EXPECT_EQ(rotation.at("yControl").at("control"), "Angle");
    EXPECT_EQ(rotation.at("yControl").at("uniqueID"), 564);
    EXPECT_EQ(rotation.at("yControl").at("fullName"), "Flow Vector Y Rotation");
    EXPECT_EQ(parameters.at(187).at("zControl").at("scriptName"), "Transform_zRotation");
    // A sub-entry's uniqueID finds its parent.
    EXPECT_EQ(sManager->FindIndexByUniqueID(402), 174);
    EXPECT_EQ(sManager->FindIndexByUniqueID(278), 236);
}

// --- This host's parameters ---------------------------------------------------

TEST_F(EffectParameters, SkippedPositionsAndHostIndexes) {
    // Positions this host does not define, whether by skipAPI, skipEditor or skipConfigs; 189 to
    // 201 and 230 to 244 are added by the loops below. The set holds 20 + 13 + 15 = 48 positions.
    std::set<int> skipped = {3, 4, 10, 11, 71, 81, 86, 90, 94, 97, 102, 112, 126, 127, 142, 143, 152, 213, 214, 218};
    for (int i = 189; i <= 201; ++i) {
        skipped.insert(i);
    }
    for (int i = 230; i <= 244; ++i) {
        skipped.insert(i);
    }
    for (int i = 0; i < 245; ++i) {
        // A position has host index -1 exactly when it is in the skipped set. Every description's
        // mIndex equals its position.
        EXPECT_EQ(Desc(i).mHostIndex == -1, skipped.count(i) == 1) << "position " << i;
        EXPECT_EQ(Desc(i).mIndex, i);
    }
    // 197 defined positions, the four Angle3D among them taking three host
    // parameters each; the source layer is host parameter 0.
    EXPECT_EQ(sManager->GetNextHostIndex(), 205);
    EXPECT_EQ(Desc(0).mHostIndex, 0);
    // Positions 0 to 2 take host indexes 0 to 2, 3 and 4 are skipped, so position 5 gets 3.
    // Counting on, 9 gets 7, and with 10 and 11 skipped, 12 gets 8.
    EXPECT_EQ(Desc(5).mHostIndex, 3);
    EXPECT_EQ(Desc(9).mHostIndex, 7);
    EXPECT_EQ(Desc(12).mHostIndex, 8);
    EXPECT_EQ(Desc(13).mHostIndex, 9);
    // Position 37 is an Angle3D, so it spans three host indexes and the next defined position
    // starts three later.
    EXPECT_EQ(Desc(38).mHostIndex, Desc(37).mHostIndex + 3);
    // The third host index of an Angle3D still maps back to its own position.
    EXPECT_EQ(sManager->GetDescriptionByHostIndex(Desc(37).mHostIndex + 2).mIndex, 37);
    // Host index 204 is the last one, and it belongs to position 229, the last defined position
    // before the skipped 230 to 244.
    EXPECT_EQ(sManager->GetDescriptionByHostIndex(204).mIndex, 229);
}

TEST_F(EffectParameters, SliderRangesAndDefaultsAreValid) {
    nq::ParameterDefaultValueGetter& defaults = sManager->GetDefaultValueGetter();
    // Every int and float slider must have validMin ≤ displayMin ≤ displayMax ≤ validMax, with its
    // default inside the valid range.
    for (const auto& d : sManager->GetDescriptions()) {
        SCOPED_TRACE("position " + std::to_string(d.mIndex));
        if (d.mControl == ParameterControlType::IntSlider) {
            const auto& s = d.GetSettings<nq::ParameterIntSliderSettings>();
            EXPECT_LE(s.mValidMin, s.mDisplayMin);
            EXPECT_LE(s.mDisplayMin, s.mDisplayMax);
            EXPECT_LE(s.mDisplayMax, s.mValidMax);
            EXPECT_GE(defaults.GetInt(d.mIndex), s.mValidMin);
            EXPECT_LE(defaults.GetInt(d.mIndex), s.mValidMax);
        } else if (d.mControl == ParameterControlType::FloatSlider) {
            const auto& s = d.GetSettings<nq::ParameterFloatSliderSettings>();
            // The default getter returns a DisplayPercent slider as a fraction while its limits
            // stay in percent. The default is multiplied by 100 before the comparison; for
            // example, 0.5 becomes 50, which is checked against 0 to 100.
            const double percent = d.HasFlag(nq::ParameterFlag::DisplayPercent) ? 100.0 : 1.0;
            EXPECT_LE(s.mValidMin, s.mDisplayMin);
            EXPECT_LE(s.mDisplayMin, s.mDisplayMax);
            EXPECT_LE(s.mDisplayMax, s.mValidMax);
            EXPECT_GE(defaults.GetDouble(d.mIndex) * percent, s.mValidMin - 1e-9);
            EXPECT_LE(defaults.GetDouble(d.mIndex) * percent, s.mValidMax + 1e-9);
        }
    }
    // The mended entries: sliders start at their valid minimum, the DOF seed
    // defaults to its smallest valid value.
    EXPECT_EQ(Desc(62).GetSettings<nq::ParameterIntSliderSettings>().mDisplayMin, 1);
    EXPECT_EQ(Desc(220).GetSettings<nq::ParameterFloatSliderSettings>().mDisplayMin, 10.0);
    EXPECT_EQ(Desc(220).GetSettings<nq::ParameterFloatSliderSettings>().mValidMin, 10.0);
    EXPECT_EQ(defaults.GetInt(205), 1);
}

// Every Ramp and Gradient custom parameter must carry the framework's own type name, an
// arbitrary-data handler and an editor. Ramp editors are 150 by 140 and gradient editors 150 by
// 50.
TEST_F(EffectParameters, CustomTypesOfTheFrameworkWithoutStandIns) {
    for (const auto& [index, type] : std::vector<std::pair<int, std::string>>{
             {70, "Ramp"}, {151, "Ramp"}, {125, "Gradient"}, {141, "Gradient"}, {212, "Gradient"}}) {
        const auto& d = Desc(index);
        const auto& settings = d.GetSettings<nq::ParameterCustomSettings>();
        EXPECT_EQ(settings.mTypeName, type);
        EXPECT_NE(settings.mArbHandler, nullptr);
        ASSERT_TRUE(d.mInteractInfo.has_value());
        EXPECT_EQ(d.mInteractInfo->mWidth, 150);
        EXPECT_EQ(d.mInteractInfo->mHeight, type == "Ramp" ? 140 : 50);
        const nq::InteractPtr editor = d.mInteractInfo->mFactory(index);
        ASSERT_NE(editor, nullptr) << index;
        if (type == "Ramp") {
            // The custom-UI library's ramp editor.
            EXPECT_NE(dynamic_cast<nq::RampInteract*>(editor.get()), nullptr) << index;
        } else {
            // The gradient editor, made for the parameter, watches the
            // entry's colour and show-control parameters.
            EXPECT_NE(dynamic_cast<nq::GradientInteract*>(editor.get()), nullptr) << index;
            // For the gradient at 125 the watched parameters are 126 and 127, its colorIndex and
            // showControlIndex.
            EXPECT_EQ(editor->GetWatchedParameters(), (std::vector<int32_t>{index + 1, index + 2}));
        }
    }
}

TEST_F(EffectParameters, TheVersionInfoShowsTheStoredLogo) {
    // Init made the provider of the stored pictures; the VersionInfo control
    // is as high as the logo and its editor is the image editor.
    const auto& version = Desc(1);
    // Position 1 is the VersionInfo entry; the manager's embedded-content provider names it as the
    // logo parameter.
    ASSERT_EQ(version.mControl, ParameterControlType::VersionInfo);
    EXPECT_EQ(sManager->GetEmbeddedContentProvider().GetLogoParameterIndex(), 1);
    EXPECT_EQ(sManager->GetEmbeddedContentProvider().GetLogoHeight(), 42);
    ASSERT_TRUE(version.mInteractInfo.has_value());
    EXPECT_EQ(version.mInteractInfo->mWidth, 100);
    // The control's height equals the logo's height, 42, and its width is 100.
    EXPECT_EQ(version.mInteractInfo->mHeight, 42);
    EXPECT_FALSE(version.mInteractInfo->mOverlay);
    const nq::InteractPtr editor = version.mInteractInfo->mFactory(1);
    EXPECT_NE(dynamic_cast<nq::ImageInteract*>(editor.get()), nullptr);
    // The image editor watches only its own parameter.
    EXPECT_EQ(editor->GetWatchedParameters(), std::vector<int32_t>{1});
}

// --- Packs --------------------------------------------------------------------

TEST_F(EffectParameters, PackLayouts) {
    const nq::ParameterPacker& packer = sManager->GetPacker();
    EXPECT_EQ(packer.GetPackNames(),
              (std::vector<std::string>{"AllParameters", "CppParameters", "Ramps", "Gradients"}));
    // Maps each pack name to its size in bytes and its member count.
    const std::map<std::string, std::pair<int, size_t>> sizes = {
        {"AllParameters", {768, 109}}, {"CppParameters", {232, 27}}, {"Ramps", {36864, 9}}, {"Gradients", {49152, 3}}};
    for (const auto& [name, expected] : sizes) {
        EXPECT_EQ(packer.GetPack(name).mSizeInBytes, expected.first) << name;
        EXPECT_EQ(packer.GetPack(name).mMembers.size(), expected.second) << name;
    }
    // The generated structs must have the packer's sizes, so a memcpy of a block fills them
    // exactly.
    EXPECT_EQ(sizeof(AllParameters), 768u);
    EXPECT_EQ(sizeof(CppParameters), 232u);
    EXPECT_EQ(kAllParametersMemberCount, 109);
    EXPECT_EQ(kCppParametersMemberCount, 27);
    EXPECT_EQ(kRampsRowCount, 9u);
    EXPECT_EQ(kRampsRowLength, 1024u);
    EXPECT_EQ(kGradientsRowCount, 3u);
    EXPECT_EQ(kGradientsRowLength, 1024u);

    struct MemberFact {
        const char* pack;
        const char* name;
        int offset;
        const char* type;
        int source;
        size_t cppOffset;  // the generated C++ view
    };
// Each macro turns the member name into a string and takes its offsetof in the generated struct.
// The check further down can then compare the packer's layout with the C++ view.
#define ALL(member, off, type, src) {"AllParameters", #member, off, type, src, offsetof(AllParameters, member)}
#define CPP(member, off, type, src) {"CppParameters", #member, off, type, src, offsetof(CppParameters, member)}
    const std::vector<MemberFact> facts = {
        ALL(blendMode, 0, "Int32", 5),
        ALL(drawSource, 4, "Bool", 6),
        ALL(wiresSource_modelColor, 32, "Vec3", 24),
        ALL(wiresSource_modelScatteringSeed, 48, "Int32", 25),
        ALL(scatteringSphere_center, 80, "Vec3", 42),
        ALL(flowNoise_scale, 196, "Float32", 73),
        ALL(flowNoise_offset, 208, "Vec3", 74),
        ALL(flowNoise_evolution, 224, "Float32", 75),
        ALL(flowNoise_seed, 232, "Int32", 77),
        ALL(flowVector_rotation, 240, "Vec3", 82),
        ALL(sphereAttractorFlowMode, 272, "Int32", 104),
        ALL(sphereAttractor_center, 288, "Vec3", 105),
        ALL(randomizeFactor, 408, "Float32", 144),
        ALL(randomizeSeed, 412, "Int32", 145),
        ALL(stuck_vector_rotation, 496, "Vec3", 174),
        ALL(renderSettings_dOFEnabled, 512, "Bool", 203),
        ALL(renderSettings_colorSpace, 552, "Int32", 218),
        ALL(renderSettings_drawDepth_far, 580, "Float32", 226),
        ALL(debug_trianglesColor, 592, "Vec3", 232),
        ALL(debug_closestPointColor, 640, "Vec3", 235),
        CPP(wiresSource_sourceType, 0, "Int32", 9),
        CPP(wiresSource_contourLightnessThreshold, 24, "Float32", 22),
        CPP(modelAlign_alignAnchorPoint, 32, "Vec3", 34),
        CPP(modelAlign_alignScale, 64, "Float32", 36),
        CPP(modelAlign_alignRotation, 80, "Vec3", 37),
        CPP(transform_scale, 144, "Float32", 182),
        CPP(transform_rotation, 176, "Vec3", 187),
        CPP(debug_testPoint, 208, "Vec3", 236),
        CPP(debug_lBVHDepthRangeSize, 228, "Int32", 238),
    };
#undef ALL
#undef CPP
    // Maps the type names used in the facts to the packer's member types.
    const std::map<std::string, nq::ParameterPacker::MemberType> types = {
        {"Bool", nq::ParameterPacker::MemberType::Bool},
        {"Int32", nq::ParameterPacker::MemberType::Int32},
        {"Float32", nq::ParameterPacker::MemberType::Float32},
        {"Vec3", nq::ParameterPacker::MemberType::Vec3}};
    for (const auto& fact : facts) {
        SCOPED_TRACE(std::string(fact.pack) + "." + fact.name);
        const auto& members = packer.GetPack(fact.pack).mMembers;
        // Members are looked up by name, so the facts do not depend on the order of the members.
        const auto it = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.mName == fact.name; });
        ASSERT_NE(it, members.end());
        EXPECT_EQ(it->mOffset, fact.offset);
        EXPECT_EQ(it->mType, types.at(fact.type));
        EXPECT_EQ(it->mSourceParameter, fact.source);
        // The offset in the generated struct must match the packer's offset, or a memcpy of the
        // block would misread the member.
        EXPECT_EQ(fact.cppOffset, static_cast<size_t>(fact.offset));
    }
    const std::vector<std::pair<std::string, int>> rampSources = {
        {"flowNoise_factorRamp", 70}, {"flowVector_factorRamp", 80}, {"flowNormalsFactorRamp", 85},
        {"surfaceDistanceRepulsionRamp", 89}, {"attractionFactorRamp", 93}, {"distanceAttractionRamp", 96},
        {"sphereAttractorFactorRamp", 101}, {"distortion_factorRamp", 111}, {"wire_widthRamp", 151}};
    const auto& ramps = packer.GetPack("Ramps").mMembers;
    // Ramps are stored in declaration order, one row each. A row holds 1024 floats, 4096 bytes, so
    // 9 rows make the 36864-byte pack.
    for (size_t row = 0; row < rampSources.size(); ++row) {
        EXPECT_EQ(ramps[row].mName, rampSources[row].first);
        EXPECT_EQ(ramps[row].mSourceParameter, rampSources[row].second);
        EXPECT_EQ(ramps[row].mOffset, static_cast<int>(row * 4096));
        EXPECT_EQ(ramps[row].mArraySize, 1024);
    }
    EXPECT_EQ(kRampRow_flowNoise_factorRamp, 0u);
    EXPECT_EQ(kRampRow_wire_widthRamp, 8u);
    const auto& gradients = packer.GetPack("Gradients").mMembers;
    EXPECT_EQ(gradients[1].mName, "randomizeGradient");
    EXPECT_EQ(gradients[1].mSourceParameter, 141);
    // A gradient row holds 1024 RGBA floats, 16384 bytes, so row 2 starts at 32768 and 3 rows make
    // 49152 bytes.
    EXPECT_EQ(gradients[2].mOffset, 32768);
    EXPECT_EQ(kGradientRow_renderSettings_fog_colorGradient, 2u);
}

// Reads a T at a byte offset with memcpy, so the read does not depend on alignment. The caller
// keeps offset + sizeof(T) within the span.
template <typename T>
T At(std::span<const std::byte> bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

TEST_F(EffectParameters, PackedBlocksAtDefaultValues) {
    const std::vector<std::byte> part = PackDefaults(sManager->GetDefaultValueGetter());
    // The view reads the names and blocks from the copied part bytes, which stay alive in `part`
    // for the whole test.
    const nq::PackedParametersView view({nq::PluginStatePartType::PackedParameters, part.data(), part.size()});
    const auto all = view.Get("AllParameters");
    const auto cpp = view.Get("CppParameters");
    const auto ramps = view.Get("Ramps");
    const auto gradients = view.Get("Gradients");
    ASSERT_EQ(all.size(), 768u);
    ASSERT_EQ(cpp.size(), 232u);
    ASSERT_EQ(ramps.size(), 36864u);
    ASSERT_EQ(gradients.size(), 49152u);

    // Percent sliders arrive as fractions; members whose parameter this host
    // does not define (colour space, Debug group) are zero.
    const std::vector<std::pair<int, int32_t>> ints = {
        {0, 0},     {4, 0},   {8, 1},     {12, 0},  {16, 0},  {20, 1},  {48, 0},   {72, 0},   {168, 500},
        {192, 1},   {232, 0}, {272, 0},   {312, 1}, {316, 1}, {368, 0}, {376, 1},  {400, 0},  {420, 7},
        {436, 0},   {452, 1}, {516, 10},  {520, 1}, {524, 0}, {528, 1}, {552, 0},  {568, 0},  {572, 0}};
    for (const auto& [offset, value] : ints) {
        EXPECT_EQ(At<int32_t>(all, offset), value) << "AllParameters int at " << offset;
    }
    const std::vector<std::pair<int, float>> floats = {
        {24, 100.0f},  {52, 1000.0f}, {68, 100.0f},  {100, 0.5f},   {108, 1.0f},    {172, 500.0f},
        {176, 0.0f},   {180, 10.0f},  {188, 1.0f},   {196, 1000.0f}, {320, 10.0f},  {356, 1000.0f},
        {372, 0.5f},   {384, 1.0f},   {416, 1.5f},   {444, 0.2f},   {448, 0.3f},    {488, 0.1f},
        {540, 1.0f},   {544, 2200.0f}, {548, 2800.0f}, {556, 0.5f}, {560, 100.0f},  {564, 1000000.0f},
        {576, 100.0f}, {580, 10000.0f}};
    for (const auto& [offset, value] : floats) {
        // The tolerance scales with the expected value: 1e-6 for values up to 1, and 1 for the
        // 1000000 far clip plane.
        EXPECT_NEAR(At<float>(all, offset), value, 1e-6f * std::max(1.0f, value)) << "AllParameters float at " << offset;
    }
    // Vec3 members: the colour, and a zero fourth float.
    EXPECT_EQ(At<float>(all, 32), 1.0f);
    EXPECT_EQ(At<float>(all, 40), 1.0f);
    EXPECT_EQ(At<float>(all, 44), 0.0f);
    // From 592, where the Debug members begin, up to the end of the 768-byte block, everything
    // must be zero. Those members' positions are skipped in this host.
    for (int offset = 592; offset < 768; offset += 4) {
        EXPECT_EQ(At<uint32_t>(all, offset), 0u) << "AllParameters past the data at " << offset;
    }

    const std::vector<std::pair<int, int32_t>> cppInts = {{0, 0}, {4, 1}, {8, 1}, {12, 1}, {16, 0}, {96, 0},
                                                           {148, 1}, {192, 0}, {224, 0}, {228, 0}};
    for (const auto& [offset, value] : cppInts) {
        EXPECT_EQ(At<int32_t>(cpp, offset), value) << "CppParameters int at " << offset;
    }
    for (const auto& [offset, value] : std::vector<std::pair<int, float>>{
             {20, 0.5f}, {24, 0.2f}, {64, 1.0f}, {144, 1.0f}, {152, 1.0f}, {160, 1.0f}}) {
        EXPECT_FLOAT_EQ(At<float>(cpp, offset), value) << "CppParameters float at " << offset;
    }

    // Ramps: one row of 1024 samples per ramp, from x = 0 to x = 1.
    auto ramp = [&](int row, int i) { return At<float>(ramps, static_cast<size_t>(row) * 4096 + i * 4); };
    EXPECT_FLOAT_EQ(ramp(0, 0), 0.0f);
    EXPECT_NEAR(ramp(0, 1023), 0.1f, 1e-6f);
    EXPECT_GT(ramp(0, 512), 0.0f);
    EXPECT_LT(ramp(0, 512), 0.1f);
    // Every 31st sample is checked across the row, enough to catch a ramp that is not flat.
    for (int i = 0; i < 1024; i += 31) {
        EXPECT_EQ(ramp(1, i), 0.0f) << i;    // flow vector (0, 0), (1, 0)
        EXPECT_EQ(ramp(4, i), 1.0f) << i;    // attraction (0, 1), (1, 1)
        EXPECT_EQ(ramp(8, i), 1.0f) << i;    // wire width
    }
    // Repulsion falls from 1 at x = 0 to 0 at x = 1.
    EXPECT_FLOAT_EQ(ramp(3, 0), 1.0f);  // repulsion (0, 1), (1, 0)
    EXPECT_NEAR(ramp(3, 1023), 0.0f, 1e-6f);

    // Gradients: 1024 RGBA entries per row, alpha 1.
    auto rgba = [&](int row, int i, int c) {
        // Row r, entry i, channel c lies at byte r * 16384 + i * 16 + c * 4, so channel 3 is
        // alpha.
        return At<float>(gradients, static_cast<size_t>(row) * 16384 + i * 16 + c * 4);
    };
    // The two keys of the default gradient at position 125, each with alpha 1 added.
    const float first[] = {1.0f, 0.0f, 0.2980392157f, 1.0f};
    const float last[] = {0.0f, 0.5137254902f, 1.0f, 1.0f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(rgba(0, 0, c), first[c], 1e-5f) << c;
        EXPECT_NEAR(rgba(0, 1023, c), last[c], 1e-5f) << c;
        for (int i = 0; i < 1024; i += 97) {
            EXPECT_NEAR(rgba(1, i, c), 1.0f, 1e-5f);                       // randomize: white
            EXPECT_NEAR(rgba(2, i, c), c == 3 ? 1.0f : 0.3f, 1e-5f);      // fog: one grey key
        }
    }
}

// --- Script and names ---------------------------------------------------------

// The "name: number" pairs of `const <name> = {...};` in the script. Read by
// hand: std::regex recurses once per character and overflows the stack on a
// body this long in unoptimised builds.
std::map<std::string, int> ScriptObject(const std::string& script, const std::string& name) {
    // Takes the first `const <name> = {` in the script and its body up to the next `};`. For each
    // ": " in that body, it walks back over letters, digits and '_' to find the key, and forward
    // over an optional '-' and digits to find the value. For example, `_3DModel: 1` gives key
    // "_3DModel" and value 1.
    std::map<std::string, int> entries;
    const std::string opening = "const " + name + " = {";
    const size_t begin = script.find(opening);
    // If the object is not declared, the result is an empty map.
    if (begin == std::string::npos) {
        return entries;
    }
    const size_t end = script.find("};", begin);
    // If no `};` follows, `end` is npos, and the huge count makes substr take the rest of the
    // script.
    const std::string body = script.substr(begin + opening.size(), end - begin - opening.size());
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    for (size_t colon = body.find(": "); colon != std::string::npos; colon = body.find(": ", colon + 2)) {
        size_t keyBegin = colon;
        while (keyBegin > 0 && word(body[keyBegin - 1])) {
            --keyBegin;
        }
        size_t valueEnd = colon + 2;
        if (valueEnd < body.size() && body[valueEnd] == '-') {
            ++valueEnd;
        }
        while (valueEnd < body.size() && std::isdigit(static_cast<unsigned char>(body[valueEnd])) != 0) {
            ++valueEnd;
        }
        // A pair is recorded only when both the key and the number are non-empty. A later
        // duplicate key overwrites an earlier one.
        if (keyBegin < colon && valueEnd > colon + 2) {
            entries[body.substr(keyBegin, colon - keyBegin)] = std::stoi(body.substr(colon + 2, valueEnd - colon - 2));
        }
    }
    return entries;
}

TEST_F(EffectParameters, PackingScriptDeclarations) {
    const std::string script(GetPackedParametersScriptText());
    EXPECT_EQ(std::strlen(kPackedParametersScriptText), kPackedParametersScriptTextLength);
    // The registry hands the same text out under the packer's name.
    EXPECT_EQ(sFiles->Load("Script/PackedParameters.js")->GetText(), script);

    const auto paramInd = ScriptObject(script, "ParamInd");
    // 245 positions minus the 17 listed below leaves 228 names. Positions that are skipped only in
    // this host, such as 4, still have a name.
    EXPECT_EQ(paramInd.size(), 228u);
    std::set<int> positions;
    for (const auto& [name, position] : paramInd) {
        positions.insert(position);
        // Every script name must map to the position whose description carries that name.
        EXPECT_EQ(Desc(position).mScriptName, name);
    }
    for (int missing : {10, 11, 71, 81, 86, 90, 94, 97, 102, 112, 126, 127, 142, 143, 152, 213, 214}) {
        EXPECT_EQ(positions.count(missing), 0u) << missing;
    }
    EXPECT_EQ(paramInd.at("Placeholder"), 4);
    EXPECT_EQ(paramInd.at("Debug_render"), 239);

    // Each enum object must list exactly these members and values, with no extras.
    const std::map<std::string, std::map<std::string, int>> enums = {
        {"RenderGAPI", {{"Default", 0}, {"Vulkan", 1}}},
        {"ColorSpace", {{"Linear", 0}, {"SRGB", 1}}},
        {"BlendMode", {{"Normal", 0}, {"Add", 1}}},
        {"ColorizeMode", {{"Blend", 0}, {"Add", 1}, {"Multiply", 2}}},
        {"GradientType", {{"GradientAlongLines", 0}, {"GradientFromImage", 1}}},
        {"EnvMode", {{"Add", 0}, {"Multiply", 1}, {"Overlay", 2}}},
        {"DOFShiftType",
         {{"Random", 0}, {"Circle", 1}, {"Center_Circle", 2}, {"CircleWithNoiseStep", 3},
          {"Center_CircleWithNoiseStep", 4}, {"Center_Random_CircleWithNoiseStep", 5}}},
        {"SourceType", {{"ExtrudeSourceContours", 0}, {"_3DModel", 1}, {"Sphere", 2}, {"RoundedBox", 3}}},
        {"ContourMode", {{"Alpha", 0}, {"Lightness", 1}}},
        {"SphereLimitCenterFlowMode", {{"RepulseFromCenter", 0}, {"AttractToCenter", 1}}},
        {"FlowNoiseType", {{"Noise", 0}, {"Curl", 1}}},
        {"NoiseCoordinates", {{"WorldSpace", 0}, {"Local", 1}}}};
    for (const auto& [name, members] : enums) {
        EXPECT_EQ(ScriptObject(script, name), members) << name;
    }
    // Pack objects: declared in pack order, with their initial values.
    const size_t allAt = script.find("var AllParameters = {");
    const size_t cppAt = script.find("var CppParameters = {");
    const size_t rampsAt = script.find("var Ramps = {");
    const size_t gradientsAt = script.find("var Gradients = {");
    ASSERT_NE(allAt, std::string::npos);
    EXPECT_LT(allAt, cppAt);
    EXPECT_LT(cppAt, rampsAt);
    EXPECT_LT(rampsAt, gradientsAt);
    // Initial values in the script: a zero vec3, and 1024 floats per ramp and 4 * 1024 per
    // gradient, matching the row lengths.
    EXPECT_NE(script.find("wiresSource_modelColor: new vec3(0.0, 0.0, 0.0)"), std::string::npos);
    EXPECT_NE(script.find("wire_widthRamp: new Float32Array(1024)"), std::string::npos);
    EXPECT_NE(script.find("gradient: new Float32Array(4 * 1024)"), std::string::npos);

    // The C++ names.
    EXPECT_EQ(ParamInd::WiresSource_sourceType, 9);
    EXPECT_EQ(ParamInd::RenderSettings_clipPlaneFar, 221);
    EXPECT_EQ(static_cast<int>(SourceType::RoundedBox), 3);
    EXPECT_EQ(static_cast<int>(DOFShiftType::Center_Circle), 2);
    // The generated C++ constants must agree with the script and the description.
    EXPECT_EQ(kParameterCount, 245);
}

// --- Hooks over parameter values -------------------------------------------

class EffectHooks : public EffectParameters {
protected:
    // A getter with the description's defaults, changed per case.
    nq::ParameterDefaultValueGetter& Values() { return sManager->GetDefaultValueGetter(); }
    // The default getter belongs to the suite-wide manager, so any value a case changes would
    // carry over into later tests, PackedBlocksAtDefaultValues among them. Each value the hooks
    // change is set back here to its default.
    void TearDown() override {
        // Put back what the cases changed.
        Values().SetPopup(9, 0);
        Values().SetBool(13, false);
        Values().SetBool(158, false);
        Values().SetPopup(124, 0);
        Values().SetBool(183, true);
        Values().SetDouble(182, 100.0);
        Values().SetDouble(184, 100.0);
        Values().SetDouble(185, 100.0);
        Values().SetDouble(186, 100.0);
    }
};

// Maps each channel format to a render format. 16-bit integer pixels go to 32-bit float, and the
// pixel order and the third argument do not change the result.
TEST_F(EffectHooks, RenderFormatTable) {
    Plugin plugin;
    using F = nq::render::Format;
    using C = nq::ChannelFormat;
    const std::vector<std::pair<C, F>> table = {{C::U8, F::R8G8B8A8Unorm},
                                                {C::U16, F::R16G16B16A16Unorm},
                                                {C::F16, F::R16G16B16A16Float},
                                                {C::I16, F::R32G32B32A32Float},
                                                {C::F32, F::R32G32B32A32Float}};
    for (const auto& [channels, format] : table) {
        EXPECT_EQ(plugin.GetRenderFormat(nq::PixelChannels::RGBA, channels, 512), format)
            << static_cast<int>(channels);
        EXPECT_EQ(static_cast<int>(plugin.GetRenderFormat(nq::PixelChannels::ARGB, channels, 64)),
                  static_cast<int>(format));
    }
    // The numeric values of the format enum are fixed here as well.
    EXPECT_EQ(static_cast<int>(F::R8G8B8A8Unorm), 13);
    EXPECT_EQ(static_cast<int>(F::R16G16B16A16Unorm), 6);
    EXPECT_EQ(static_cast<int>(F::R16G16B16A16Float), 5);
    EXPECT_EQ(static_cast<int>(F::R32G32B32A32Float), 1);
}

// A clip source with no content and empty rects, whose source rect is 1 by 1. It lets the clip and
// output-rect requests be built without any layers.
class NoClips : public nq::ClipInfoGetter {
public:
    bool HasContent(int) override { return false; }
    nq::ClipRect GetRect(int) override { return {}; }
    nq::ClipRect GetSourceRect() override { return {0, 0, 1, 1}; }
};

TEST_F(EffectHooks, PreDrawDataAndClipRequests) {
    // Each case gives the source type and the switches, with the values the pre-draw flags must
    // take for them. The contour flag is on only for source type 0, the model-texture flag only
    // for a non-contour source with a separate texture, and the gradient flag only for gradient
    // type 1.
    struct Case {
        int sourceType;
        bool separateTexture;
        bool envMap;
        int gradientType;
        // Expected pre-draw flags.
        bool useEnv, useGradient, useModelTexture, useContours;
    };
    const std::vector<Case> cases = {
        {0, false, false, 0, false, false, false, true},
        {0, true, true, 1, true, true, false, true},
        {1, true, false, 0, false, false, true, false},
        {2, false, true, 0, true, false, false, false},
        {3, true, false, 1, false, true, true, false},
    };
    Plugin plugin;
    NoClips clips;
    for (const auto& c : cases) {
        SCOPED_TRACE("source type " + std::to_string(c.sourceType));
        Values().SetPopup(9, c.sourceType);
        Values().SetBool(13, c.separateTexture);
        Values().SetBool(158, c.envMap);
        Values().SetPopup(124, c.gradientType);
        // The getter's popup values count from 0, unlike the host's, so 1 here is 3D Model.
        const json preDraw = Plugin::MakePreDrawData(Values());
        EXPECT_EQ(preDraw, (json{{"UseEnvMap", c.useEnv},
                                 {"UseGradientTexture", c.useGradient},
                                 {"UseSeparateModelTexture", c.useModelTexture},
                                 {"UseSourceContoursImageInfo", c.useContours},
                                 {"ColorSpace", "RGB"}}));
        // Each request is reduced to its parameter index, empty flag and result clip type. Every
        // other field must be the same in all requests.
        const auto requests = plugin.GetClipRequests(preDraw, clips, {1.0, 1.0});
        std::vector<std::tuple<int, bool, int>> got;
        for (const auto& r : requests) {
            got.emplace_back(r.Index, r.Empty, r.ResultClipType);
            EXPECT_EQ(r.ColorSpace, nq::ColorSpace::RGB);
            EXPECT_EQ(r.Type, 0);
            EXPECT_TRUE(r.Frames.empty());
            EXPECT_EQ(r.OverridePremulitplyAlpha, 0);
        }
        // The source layer is always requested first. When contours are used, it is requested a
        // second time with clip type 2. Then come the environment map (160), the gradient image
        // (128) and the model texture (14), each marked empty when its flag is off.
        std::vector<std::tuple<int, bool, int>> expected = {{0, false, 0}};
        if (c.useContours) {
            expected.emplace_back(0, false, 2);
        }
        expected.emplace_back(160, !c.useEnv, 0);
        expected.emplace_back(128, !c.useGradient, 0);
        expected.emplace_back(14, !c.useModelTexture, 0);
        EXPECT_EQ(got, expected);
    }
    // The colour space travels from the pre-draw data into every request.
    json srgb = Plugin::MakePreDrawData(Values());
    // Only the colour space is changed, so the requests differ from the earlier ones in nothing
    // but that field.
    srgb["ColorSpace"] = "sRGB";
    for (const auto& r : plugin.GetClipRequests(srgb, clips, {1.0, 1.0})) {
        EXPECT_EQ(r.ColorSpace, nq::ColorSpace::sRGB);
    }
    // Pre-draw data without its flags is refused by name.
    try {
        plugin.GetClipRequests(json{{"ColorSpace", "RGB"}}, clips, {1.0, 1.0});
        // Reached only if no exception was thrown.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("UseSourceContoursImageInfo"), std::string::npos) << e.what();
    }
    const auto rect = plugin.GetOutputRectRequest(srgb, clips, {0.5, 0.5});
    // With no clip content, the output rect comes back as mode 1 with zero position and size.
    EXPECT_EQ(std::vector<int>({rect.mode, rect.x, rect.y, rect.width, rect.height}), std::vector<int>({1, 0, 0, 0, 0}));
}

TEST_F(EffectHooks, DrawDataOnlyForTheModelSource) {
    // For the contour, sphere and box sources, the draw data is an empty object.
    for (int type : {0, 2, 3}) {
        Values().SetPopup(9, type);
        EXPECT_EQ(Plugin::MakeDrawData(Values()), json::object()) << type;
    }
    Values().SetPopup(9, 1);
    const json data = Plugin::MakeDrawData(Values());
    ASSERT_TRUE(data.contains("ObjModel"));
    // For the 3D Model source the draw data carries the model path, which is empty because no file
    // has been chosen.
    EXPECT_EQ(data.at("ObjModel"), "");  // no file chosen
}

TEST_F(EffectHooks, ScaleVectorAndModelMatrix) {
    // With uniform scale off, each axis is the overall scale times that axis's scale: 0.5 × 2 = 1,
    // 0.5 × 0.5 = 0.25 and 0.5 × 1 = 0.5.
    Values().SetBool(183, false);
    // Percent sliders: the values are stored in percent and read as fractions.
    Values().SetDouble(182, 50.0);
    Values().SetDouble(184, 200.0);
    Values().SetDouble(185, 50.0);
    Values().SetDouble(186, 100.0);
    EXPECT_EQ(Plugin::GetScaleVector(Values()), glm::vec3(1.0f, 0.25f, 0.5f));
    Values().SetBool(183, true);
    // With uniform scale on, the axis scales are ignored and every axis takes the overall 0.5.
    EXPECT_EQ(Plugin::GetScaleVector(Values()), glm::vec3(0.5f, 0.5f, 0.5f));

    // A point moved by -anchor, scaled, turned about z by 90 degrees, moved
    // back by the anchor and then by the translation.
    const glm::vec3 anchor(10.0f, 20.0f, 30.0f);
    const glm::vec3 translation(100.0f, 0.0f, -5.0f);
    const glm::mat4 m =
        Plugin::MakeModelMatrix(anchor, translation, glm::vec3(0.0f, 0.0f, 1.5707963f), glm::vec3(2.0f, 3.0f, 4.0f));
    // The point is (11, 22, 33) with w = 1, so the translation part of the matrix applies.
    const glm::vec4 p = m * glm::vec4(11.0f, 22.0f, 33.0f, 1.0f);
    // p - a = (1, 2, 3); scaled (2, 6, 12); z turn: (x, y) -> (-y, x) = (-6, 2, 12).
    EXPECT_NEAR(p.x, -6.0f + 10.0f + 100.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f + 20.0f, 1e-4f);
    EXPECT_NEAR(p.z, 12.0f + 30.0f - 5.0f, 1e-4f);
    EXPECT_EQ(p.w, 1.0f);
    // The anchor itself only moves by the translation.
    const glm::vec4 a = m * glm::vec4(anchor, 1.0f);
    // The anchor maps to itself before the translation, because scaling and turning act on the
    // offset from the anchor, which is zero.
    EXPECT_NEAR(glm::distance(glm::vec3(a), anchor + translation), 0.0f, 1e-4f);
}

TEST(EffectColorSpace, JsonNames) {
    EXPECT_EQ(json(nq::ColorSpace::RGB), "RGB");
    EXPECT_EQ(json(nq::ColorSpace::sRGB), "sRGB");
    // These cases show that an unknown value serialises as "RGB", and that any name other than
    // "sRGB", such as "Linear", reads back as RGB.
    EXPECT_EQ(json(static_cast<nq::ColorSpace>(7)), "RGB");
    EXPECT_EQ(json("sRGB").get<nq::ColorSpace>(), nq::ColorSpace::sRGB);
    EXPECT_EQ(json("RGB").get<nq::ColorSpace>(), nq::ColorSpace::RGB);
    EXPECT_EQ(json("Linear").get<nq::ColorSpace>(), nq::ColorSpace::RGB);
}

}  // namespace
