/*
 * Checks how a parameters manager turns JSON parameter entries into descriptions for each host
 * editor. It covers skip rules, host-index assignment, lookup by unique ID and by id string,
 * per-control settings and defaults, interact info for image editors and the logo, custom-type
 * registration, and the texts of load failures. Most tests build entries with the Entry, Slider,
 * Angle3D, Point3 and FilePath helpers and pass them to Load with a host editor. They then read
 * descriptions back by position, by host index or by id. A few tests change a loaded description
 * through const_cast and then rerun AssignHostIndexes or AssignParameterIndex to reach configs
 * that no host picks at load time.
 */
#include "ParamsTestUtil.h"

#include <PluginBase/Parameters/FrameworkEditors.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace nqtest;
using nq::HostEditor;
using nq::ParameterControlType;
using nq::ParameterFlag;

// The order of this array is the column order of the expected strings in the skip table, so
// reordering it would silently shift every expectation.
constexpr HostEditor kHosts[] = {HostEditor::AE,       HostEditor::DaVinci,  HostEditor::Nuke,
                                 HostEditor::OFXOther, HostEditor::FinalCut, HostEditor::NQ};

// Counts every occurrence of the flag, not just whether it is present, so a Skip flag added twice
// by overlapping rules shows up as 2.
int CountFlag(const nq::ParameterDescription& description, ParameterFlag flag) {
    return static_cast<int>(std::count(description.mFlags.begin(), description.mFlags.end(), flag));
}

// One row per skip setting; the expected column has one character per host
// in the order AE, DaVinci, Nuke, OFXOther, FinalCut, NQ ('1' = skipped).
TEST(ParameterSkipRules, TableOverHostsAndSettings) {
    // Each row merges its keys into one Checkbox entry. For example, skipAPI {"OpenFX"} gives
    // "011100", so DaVinci, Nuke and OFXOther are skipped. Rules of different keys combine:
    // skipEditor AE plus skipAPI OpenFX gives "111100", the union of "100000" and "011100".
    const struct {
        json keys;
        const char* skipped;
    } cases[] = {
        {json::object(), "000000"},
        {{{"skipAPI", {"OpenFX"}}}, "011100"},
        {{{"skipAPI", {"AE"}}}, "100000"},
        {{{"skipAPI", {"AE", "FxPlug", "NQ"}}}, "100011"},
        {{{"skipAPI", json::array()}}, "000000"},
        {{{"skipEditor", {"!Nuke"}}}, "110111"},
        {{{"skipEditor", {"Nuke"}}}, "001000"},
        {{{"skipEditor", {"!DaVinci", "Nuke"}}}, "001000"},
        {{{"skipEditor", {"!Nuke", "!DaVinci"}}}, "100111"},
        {{{"skipEditor", {"OpenFX"}}}, "000000"},  // an API name is no editor name
        {{{"skipEditor", json::array()}}, "000000"},
        {{{"skipConfigs", {"Release"}}}, "111111"},
        {{{"skipConfigs", {"Debug"}}}, "000000"},
        {{{"flags", {"Skip"}}}, "111111"},
        {{{"skipEditor", {"AE"}}, {"skipAPI", {"OpenFX"}}}, "111100"},
        {{{"skipAPI", {"ae"}}}, "000000"},  // exact, case-sensitive
    };
    // Every row is loaded afresh for each host, so no state carries over between hosts or rows.
    for (const auto& c : cases) {
        for (size_t h = 0; h < std::size(kHosts); ++h) {
            const auto manager = Load(json::array({Entry("Checkbox", 1, "Box", c.keys)}), kHosts[h]);
            const auto& description = manager->GetDescription(0);
            // The streamed keys and host position name the failing row, because the loop itself
            // gives no trace.
            EXPECT_EQ(description.IsSkipped(), c.skipped[h] == '1') << c.keys.dump() << " host " << h;
            // However many rules apply, the Skip flag may appear at most once.
            EXPECT_LE(CountFlag(description, ParameterFlag::Skip), 1) << c.keys.dump();
            // A skipped description must get no host index (-1), and a kept one must get a real
            // index, so skipping and host-index assignment have to agree.
            EXPECT_EQ(description.mHostIndex == -1, c.skipped[h] == '1') << c.keys.dump() << " host " << h;
        }
    }
}

// Skip is both listed in flags and implied by skipConfigs and skipAPI on the default host; the
// flags must stay exactly as written, with Skip once and still ahead of Optional.
TEST(ParameterSkipRules, ExplicitSkipWithApplyingRulesHoldsSkipOnce) {
    const auto manager = Load(json::array(
        {Entry("Checkbox", 1, "Box", {{"flags", {"Skip", "Optional"}}, {"skipConfigs", {"Release"}}, {"skipAPI", {"AE"}}})}));
    const auto& description = manager->GetDescription(0);
    // Comparing the whole vector checks order and count together, not just membership.
    EXPECT_EQ(description.mFlags, (std::vector<ParameterFlag>{ParameterFlag::Skip, ParameterFlag::Optional}));
}

// FilePath(4, "Model", 1, 2) names the two buttons at description positions 1 and 2. Button 6 is
// not referenced and must stay unskipped.
TEST(ParameterSkipRules, OutputDepthAndButtonsOfAStandaloneFilePathAreSkipped) {
    const json parameters = json::array({Entry("SourceClip", 1, "Source"), Entry("Button", 2, "Open"),
                                         Entry("Button", 3, "Reset"), FilePath(4, "Model", 1, 2),
                                         Entry("OutputDepth", 5, "Depth"), Entry("Button", 6, "Other")});
    // Under AE the file path's buttons and the OutputDepth entry are skipped, while the
    // unreferenced Button at position 5 is kept.
    const auto ae = Load(parameters, HostEditor::AE);
    EXPECT_TRUE(ae->GetDescription(1).IsSkipped());
    EXPECT_TRUE(ae->GetDescription(2).IsSkipped());
    EXPECT_TRUE(ae->GetDescription(4).IsSkipped());
    EXPECT_FALSE(ae->GetDescription(5).IsSkipped());
    // Under FinalCut the referenced buttons are kept, but OutputDepth is still skipped.
    const auto finalCut = Load(parameters, HostEditor::FinalCut);
    EXPECT_FALSE(finalCut->GetDescription(1).IsSkipped());
    EXPECT_FALSE(finalCut->GetDescription(2).IsSkipped());
    EXPECT_TRUE(finalCut->GetDescription(4).IsSkipped());
}

// Host-index assignment: the index of every description, one past the last
// index, which host indexes map to which description, and which map to none.
TEST(ParameterHostIndexes, AssignmentTable) {
    const json source = Entry("SourceClip", 1, "Source");
    const json slider = Slider(2, "Slider");
    const json box = Entry("Checkbox", 3, "Box");
    const json skipped = Slider(4, "Skipped", {{"skipAPI", {"AE"}}});
    // hostIndexes lists each description's host index, next is the expected GetNextHostIndex,
    // hostToIndex pairs a host index with the description position it resolves to, and unmapped
    // lists host indexes that must throw.
    const struct {
        const char* name;
        HostEditor host;
        json parameters;
        std::vector<int32_t> hostIndexes;
        int32_t next;
        std::vector<std::pair<int32_t, int32_t>> hostToIndex;
        std::vector<int32_t> unmapped;
    } cases[] = {
        {"source clip first", HostEditor::AE, {source, slider, box}, {0, 1, 2}, 3, {{0, 0}, {1, 1}, {2, 2}}, {3}},
        {"no source clip", HostEditor::AE, {slider, box}, {1, 2}, 3, {{1, 0}, {2, 1}}, {0}},
        {"source clip later", HostEditor::AE, {slider, source}, {1, 2}, 3, {{1, 0}, {2, 1}}, {0}},
        {"skipped gap", HostEditor::AE, {source, skipped, box}, {0, -1, 1}, 2, {{0, 0}, {1, 2}}, {2}},
        {"angles split (AE)", HostEditor::AE, {source, Angle3D(5, "Rot", 50), box}, {0, 1, 4}, 5,
         {{1, 1}, {2, 1}, {3, 1}, {4, 2}}, {}},
        {"angles in one (Nuke)", HostEditor::Nuke, {source, Angle3D(5, "Rot", 50), box}, {0, 1, 4}, 5,
         {{1, 1}, {2, 1}, {3, 1}, {4, 2}}, {}},
        {"point in one (AE)", HostEditor::AE, {source, Point3(6, "Pos", 60), box}, {0, 1, 2}, 3,
         {{1, 1}, {2, 2}}, {}},
        {"point as sliders (FinalCut)", HostEditor::FinalCut, {source, Point3(6, "Pos", 60), box}, {0, 1, 4}, 5,
         {{1, 1}, {2, 1}, {3, 1}, {4, 2}}, {}},
        {"file path alone (AE)", HostEditor::AE,
         {source, Entry("Button", 7, "Open"), Entry("Button", 8, "Reset"), FilePath(9, "File", 1, 2), box},
         {0, -1, -1, 1, 2}, 3, {{1, 3}, {2, 4}}, {3}},
        {"file path with buttons (FinalCut)", HostEditor::FinalCut,
         {source, Entry("Button", 7, "Open"), Entry("Button", 8, "Reset"), FilePath(9, "File", 1, 2), box},
         {0, 1, 2, 3, 5}, 6, {{1, 1}, {2, 2}, {3, 3}, {5, 4}}, {4}},
        {"empty list", HostEditor::AE, json::array(), {}, 1, {}, {0, 1}},
        {"null list", HostEditor::AE, json(nullptr), {}, 1, {}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto manager = Load(c.parameters, c.host);
        // This is an ASSERT so the loop below never reads past the loaded descriptions when the
        // count is wrong.
        ASSERT_EQ(manager->GetDescriptionCount(), static_cast<int32_t>(c.hostIndexes.size()));
        for (size_t i = 0; i < c.hostIndexes.size(); ++i) {
            EXPECT_EQ(manager->GetDescription(static_cast<int32_t>(i)).mHostIndex, c.hostIndexes[i]) << i;
        }
        // Host index 0 stays reserved even with no source clip. In "no source clip" the slider
        // gets 1 and the box 2, so next is 3 and 0 is unmapped. "empty list" still reports next as
        // 1.
        EXPECT_EQ(manager->GetNextHostIndex(), c.next);
        for (const auto& [hostIndex, index] : c.hostToIndex) {
            EXPECT_EQ(manager->GetDescriptionByHostIndex(hostIndex).mIndex, index) << hostIndex;
        }
        // "skipped gap" shows that a skipped description leaves no hole: the box takes 1 right
        // after the source, and 2 is unmapped.
        for (const int32_t hostIndex : c.unmapped) {
            EXPECT_THROW(manager->GetDescriptionByHostIndex(hostIndex), nq::Exception) << hostIndex;
        }
    }
}

// On the default host an Angle3D is split into three sub-descriptions, each taking its own host
// index.
TEST(ParameterHostIndexes, SplitControlsGiveTheirSubDescriptionsConsecutiveIndexes) {
    const auto manager = Load(json::array({Entry("SourceClip", 1, "Source"), Angle3D(5, "Rot", 50)}));
    const auto& angles = manager->GetDescription(1).GetSettings<nq::ParameterAngle3DSettings>();
    // Config 1 is the split form; the table test shows which hosts get it.
    EXPECT_EQ(angles.mConfig, 1);
    EXPECT_EQ(angles.mX.mHostIndex, 1);
    EXPECT_EQ(angles.mY.mHostIndex, 2);
    EXPECT_EQ(angles.mZ.mHostIndex, 3);
    // The parent shares its host index with its first sub-description, so host index 1 resolves to
    // the parent.
    EXPECT_EQ(manager->GetDescription(1).mHostIndex, angles.mX.mHostIndex);
}

// Point3 takes host indexes 1 (XY) and 2 (Z), so the following slider moves from 2 to 3.
TEST(ParameterHostIndexes, PointAsPointAndSliderTakesTwoIndexes) {
    // No host reads a Point3 in this form; it is reached by setting the config.
    auto manager = Load(json::array({Entry("SourceClip", 1, "Source"), Point3(6, "Pos", 60), Slider(2, "S")}));
    // GetDescription returns a const reference; the cast lets the test change the config of a
    // record the manager owns.
    auto& description = const_cast<nq::ParameterDescription&>(manager->GetDescription(1));
    description.GetSettings<nq::ParameterPoint3Settings>().mConfig = 1;
    // Host indexes are not recomputed when the config changes, so they must be assigned again
    // before reading them.
    manager->AssignHostIndexes();
    const auto& settings = description.GetSettings<nq::ParameterPoint3Settings>();
    EXPECT_EQ(description.mHostIndex, 1);
    EXPECT_EQ(settings.mXY.mHostIndex, 1);
    EXPECT_EQ(settings.mZ.mHostIndex, 2);
    EXPECT_EQ(manager->GetDescription(2).mHostIndex, 3);
    // The Z sub-index resolves back to the parent description, not to any sub-record.
    EXPECT_EQ(manager->GetDescriptionByHostIndex(2).mIndex, 1);
}

// AssignParameterIndex takes the first free host index and returns the next free one, so the
// difference is how many indexes the control uses.
TEST(ParameterHostIndexes, AssignParameterIndexByControlAndConfig) {
    const auto manager = Load(json::array({Angle3D(1, "Rot", 10), Point3(2, "Pos", 20), FilePath(3, "F", 3, 3),
                                           Slider(4, "S")}),
                              HostEditor::FinalCut);
    auto& angle = const_cast<nq::ParameterDescription&>(manager->GetDescription(0));
    auto& point = const_cast<nq::ParameterDescription&>(manager->GetDescription(1));
    auto& file = const_cast<nq::ParameterDescription&>(manager->GetDescription(2));
    auto& slider = const_cast<nq::ParameterDescription&>(manager->GetDescription(3));
    // Angle3D on FinalCut has config 1, so it uses three indexes: 10, 11 and 12, and returns 13.
    // The description keeps the first one.
    EXPECT_EQ(angle.AssignParameterIndex(10), 13);
    EXPECT_EQ(angle.mHostIndex, 10);
    // A plain slider takes one index: 7 in, 8 out.
    EXPECT_EQ(slider.AssignParameterIndex(7), 8);
    // Point3 config 0 takes one index (10 to 11), and config 1 takes two (10 to 12).
    const std::pair<int, int32_t> pointCases[] = {{0, 11}, {1, 12}};
    for (const auto& [config, next] : pointCases) {
        point.GetSettings<nq::ParameterPoint3Settings>().mConfig = config;
        EXPECT_EQ(point.AssignParameterIndex(10), next) << config;
    }
    // FilePath follows the same pattern: config 0 takes one index and config 1 takes two.
    const std::pair<int, int32_t> fileCases[] = {{0, 11}, {1, 12}};
    for (const auto& [config, next] : fileCases) {
        file.GetSettings<nq::ParameterFilePathSettings>().mConfig = config;
        EXPECT_EQ(file.AssignParameterIndex(10), next) << config;
    }
    // Config 2 is rejected by both controls with an exception. Its text carries a source-file
    // location and the function-qualified message checked below.
    point.GetSettings<nq::ParameterPoint3Settings>().mConfig = 2;
    EXPECT_TRUE(Throws([&] { point.AssignParameterIndex(0); }, TextPart("ParameterDescription.cpp(")) &&
                Throws([&] { point.AssignParameterIndex(0); }, TextPart(Message("nq::ParameterDescription::AssignParameterIndex", "Unexpected Point3 config."))));
    file.GetSettings<nq::ParameterFilePathSettings>().mConfig = 2;
    EXPECT_TRUE(Throws([&] { file.AssignParameterIndex(0); }, TextPart(Message("nq::ParameterDescription::AssignParameterIndex", "Unexpected FilePath config."))));
}

// When two records claim the same key, the first one read keeps it. The duplicate 10, the Slider
// 31 that collides with a Point3 sub-id and the second uniqueID 1 all resolve to the earlier
// record.
TEST(ParameterIds, FirstRecordOfAKeyWins) {
    const auto manager = Load(json::array({Entry("SourceClip", 1, "Source"), Slider(10, "First"),
                                           Slider(10, "Duplicate"), Point3(20, "Pos", 30), Slider(31, "Late 31"),
                                           Entry("Checkbox", 1, "Source again")}));
    // Both lookups use the same table of keys, one with the numeric unique ID and one with its
    // string form.
    EXPECT_EQ(manager->FindIndexByUniqueID(10), 1);
    EXPECT_EQ(manager->FindIndexById("10"), 1);
    EXPECT_EQ(manager->FindIndexByUniqueID(20), 3);
    // Point3(20, "Pos", 30) reserves the sub-ids 30 through 33 for itself. That is why the later
    // Slider(31) cannot be found by 31.
    for (int sub = 30; sub <= 33; ++sub) {
        EXPECT_EQ(manager->FindIndexByUniqueID(sub), 3) << sub;  // sub-entries map to the parent
        EXPECT_EQ(manager->FindIndexById(std::to_string(sub)), 3) << sub;
    }
    EXPECT_EQ(manager->FindIndexByUniqueID(1), 0);
    // Unknown keys give -1 rather than throwing, unlike GetDescriptionByHostIndex.
    EXPECT_EQ(manager->FindIndexByUniqueID(99), -1);
    EXPECT_EQ(manager->FindIndexById("99"), -1);
    // The duplicate still keeps its own id string; it is only left out of the lookup.
    EXPECT_EQ(manager->GetDescription(2).mId, "10");
}

// A Clip's id depends on the host. Under DaVinci it is the value of davinciId, and a Clip without
// one gets an empty id. Under AE it is the uniqueID as text.
TEST(ParameterIds, ClipUnderDaVinciUsesItsDaVinciId) {
    const json parameters = json::array({Entry("Clip", 7, "Texture", {{"davinciId", {{"value", "ModelTexture"}}}}),
                                         Entry("Clip", 8, "Other")});
    const auto davinci = Load(parameters, HostEditor::DaVinci);
    EXPECT_EQ(davinci->GetDescription(0).mId, "ModelTexture");
    EXPECT_EQ(davinci->GetDescription(1).mId, "");
    // The DaVinci id is also the key for FindIndexById, so lookups use the id the host sees.
    EXPECT_EQ(davinci->FindIndexById("ModelTexture"), 0);
    const auto ae = Load(parameters, HostEditor::AE);
    EXPECT_EQ(ae->GetDescription(0).mId, "7");
}

TEST(ParameterDescriptionRecord, NewRecordAndReadFields) {
    // These defaults tell an unloaded record apart from a loaded one: index and host index -1,
    // unique ID 0, and no interact info or settings.
    const nq::ParameterDescription fresh;
    EXPECT_EQ(fresh.mIndex, -1);
    EXPECT_EQ(fresh.mControl, ParameterControlType::SourceClip);
    EXPECT_EQ(fresh.mValueType, nq::ParameterValueType::None);
    EXPECT_EQ(fresh.mHostIndex, -1);
    EXPECT_EQ(fresh.mUniqueID, 0);
    EXPECT_FALSE(fresh.mInteractInfo);
    EXPECT_FALSE(fresh.mSettings);

    // Each entry exercises one default or one reading rule for its control kind, in the order the
    // checks below read them.
    const auto manager = Load(json::array(
        {Entry("SourceClip", 1, "Source"),
         Entry("IntSlider", 2, "Seed", {{"displayMin", {{"value", 0}}}, {"displayMax", {{"value", 100}}}}),
         Slider(3, "Plain"), Slider(4, "Precise", {{"precision", {{"value", 3}}}, {"validMin", {{"value", -5}}}}),
         Slider(5, "NullPrecision", {{"precision", nullptr}}), Entry("Angle", 6, "Turn"),
         Entry("Popup", 7, "Mode", {{"enum", {{"value", {"Normal", "Add"}}}}}),
         Entry("Button", 8, "Docs", {{"label", {{"value", "Open"}}}, {"extra", {{"a", 1}}}}),
         Entry("Checkbox", 9, "Box", {{"flags", {"ReceiveOnChangeEvent", "NotAnimatable"}}}),
         Entry("Color", 10, "Tint"), Entry("GroupBegin", 11, "Group", {{"hint", "Group hint"}})}));
    const auto& source = manager->GetDescription(0);
    EXPECT_EQ(source.mValueType, nq::ParameterValueType::Clip);
    EXPECT_FALSE(source.mSettings);
    const auto& seed = manager->GetDescription(1).GetSettings<nq::ParameterIntSliderSettings>();
    // Only display bounds were given, so the valid range of an IntSlider falls back to the full
    // int32 range.
    EXPECT_EQ(seed.mValidMin, -2147483648);
    EXPECT_EQ(seed.mValidMax, 2147483647);
    EXPECT_EQ(seed.mDisplayMax, 100);
    const auto& plain = manager->GetDescription(2).GetSettings<nq::ParameterFloatSliderSettings>();
    // With no precision key, a float slider defaults to precision 1 and a valid range of plus or
    // minus the largest finite double.
    EXPECT_EQ(plain.mPrecision, 1);
    EXPECT_EQ(plain.mValidMin, -1.7976931348623157e308);
    EXPECT_EQ(plain.mValidMax, 1.7976931348623157e308);
    const auto& precise = manager->GetDescription(3).GetSettings<nq::ParameterFloatSliderSettings>();
    EXPECT_EQ(precise.mPrecision, 3);
    EXPECT_EQ(precise.mValidMin, -5.0);
    // A precision key set to null is treated as missing and also gives 1.
    EXPECT_EQ(manager->GetDescription(4).GetSettings<nq::ParameterFloatSliderSettings>().mPrecision, 1);
    const auto& turn = manager->GetDescription(5);
    EXPECT_EQ(turn.mValueType, nq::ParameterValueType::Double);
    EXPECT_EQ(turn.GetSettings<nq::ParameterAngleSettings>().mValidMax, 1.7976931348623157e308);
    const auto& mode = manager->GetDescription(6);
    EXPECT_EQ(mode.mValueType, nq::ParameterValueType::Popup);
    EXPECT_EQ(mode.GetSettings<nq::ParameterPopupSettings>().mChoices, (std::vector<std::string>{"Normal", "Add"}));
    const auto& docs = manager->GetDescription(7);
    EXPECT_EQ(docs.GetSettings<nq::ParameterButtonCheckboxSettings>().mLabel, "Open");
    // The extra object is kept as serialized JSON text, not as a JSON value. An entry without
    // extra gets an empty string.
    EXPECT_EQ(docs.mExtra, "{\n\"a\": 1\n}");
    const auto& box = manager->GetDescription(8);
    // A Checkbox without a label key gets an empty label, and its flags are kept in the order
    // written.
    EXPECT_EQ(box.GetSettings<nq::ParameterButtonCheckboxSettings>().mLabel, "");
    EXPECT_EQ(box.mFlags,
              (std::vector<ParameterFlag>{ParameterFlag::ReceiveOnChangeEvent, ParameterFlag::NotAnimatable}));
    EXPECT_EQ(box.mExtra, "");
    EXPECT_EQ(manager->GetDescription(9).mValueType, nq::ParameterValueType::Vec3);
    EXPECT_FALSE(manager->GetDescription(9).mSettings);
    const auto& group = manager->GetDescription(10);
    // Unlike most keys, hint is read as a plain string, not as an object with a value member. The
    // script name comes from the full name here.
    EXPECT_EQ(group.mHint, "Group hint");
    EXPECT_EQ(group.mScriptName, "Group");
    EXPECT_EQ(group.mIndex, 10);
    // Asking for the wrong settings kind throws with the parameter's name and control in the text,
    // rather than returning a null or mistyped record.
    EXPECT_TRUE(Throws([&] { group.GetSettings<nq::ParameterPopupSettings>(); }, TextPart("Parameter \"Group\" (control 2) has no settings of the requested kind")));
}

TEST(ParameterDescriptionRecord, SplitControlConfigsByHost) {
    const json parameters = json::array({Angle3D(1, "Rot", 10), Point3(2, "Pos", 20), FilePath(3, "File", 0, 0)});
    // Each row gives the config each split control gets on one host. For example, FinalCut gets
    // Angle3D 1, Point3 2 and FilePath 1, while Nuke gets 0 for all three.
    const struct {
        HostEditor host;
        int angleConfig;
        int pointConfig;
        int fileConfig;
    } cases[] = {
        {HostEditor::AE, 1, 0, 0},      {HostEditor::DaVinci, 1, 0, 0},  {HostEditor::Nuke, 0, 0, 0},
        {HostEditor::OFXOther, 1, 0, 0}, {HostEditor::FinalCut, 1, 2, 1}, {HostEditor::NQ, 0, 2, 0},
    };
    for (const auto& c : cases) {
        const auto manager = Load(parameters, c.host);
        const auto& angle = manager->GetDescription(0).GetSettings<nq::ParameterAngle3DSettings>();
        EXPECT_EQ(angle.mConfig, c.angleConfig) << static_cast<int>(c.host);
        EXPECT_EQ(manager->GetDescription(1).GetSettings<nq::ParameterPoint3Settings>().mConfig, c.pointConfig)
            << static_cast<int>(c.host);
        EXPECT_EQ(manager->GetDescription(2).GetSettings<nq::ParameterFilePathSettings>().mConfig, c.fileConfig)
            << static_cast<int>(c.host);
        // Sub-descriptions are numbered inside their parent: Y is sub-index 0 here, and it takes
        // the parent's base ID 10 plus 1.
        EXPECT_EQ(angle.mY.mIndex, 0);
        EXPECT_EQ(angle.mY.mUniqueID, 11);
        EXPECT_EQ(angle.mY.mControl, ParameterControlType::Angle);
    }
    const auto manager = Load(parameters);
    const auto& point = manager->GetDescription(1).GetSettings<nq::ParameterPoint3Settings>();
    // The XY part of a Point3 is a Point2 control with " XY" added to the name, and the Z part is
    // marked by the ZCoordinate flag.
    EXPECT_EQ(point.mXY.mControl, ParameterControlType::Point2);
    EXPECT_EQ(point.mXY.mFullName, "Pos XY");
    EXPECT_TRUE(point.mZ.HasFlag(ParameterFlag::ZCoordinate));
    EXPECT_EQ(point.mZ.mIndex, 1);
    const auto& file = manager->GetDescription(2).GetSettings<nq::ParameterFilePathSettings>();
    // The helper FilePath fills in the caption and a single filter, which these checks pin.
    EXPECT_EQ(file.mCaption, "Load File");
    ASSERT_EQ(file.mFilters.size(), 1u);
    EXPECT_EQ(file.mFilters[0].mCaption, "Obj Model");
    EXPECT_EQ(file.mFilters[0].mExtensions, (std::vector<std::string>{"obj", "OBJ"}));
}

// Each VersionInfo and ImagePreview gets interact info 100 wide. Only ImagePreview gets settings.
TEST(ParameterDescriptionRecord, ImageEditorsOfVersionInfoAndImagePreview) {
    const auto manager = Load(json::array(
        {Entry("SourceClip", 1, "Source"), Entry("VersionInfo", 2, "Version"),
         Entry("VersionInfo", 3, "Version flagged", {{"flags", {"ExpandedAtStart"}}}),
         Entry("ImagePreview", 4, "Preview",
               {{"height", {{"value", 64}}}, {"showControlIndex", 0}, {"masterControlIndexes", {0, 2}}}),
         Entry("ImagePreview", 5, "Flat", {{"showControlIndex", -1}, {"masterControlIndexes", json::array()}})}));
    const auto& version = manager->GetDescription(1);
    // VersionInfo always has ExpandedAtStart, and listing it explicitly does not add it twice.
    EXPECT_EQ(version.mFlags, std::vector<ParameterFlag>{ParameterFlag::ExpandedAtStart});
    EXPECT_EQ(manager->GetDescription(2).mFlags, std::vector<ParameterFlag>{ParameterFlag::ExpandedAtStart});
    ASSERT_TRUE(version.mInteractInfo);
    EXPECT_EQ(version.mInteractInfo->mWidth, 100);
    // VersionInfo's height comes from the content provider's logo height, not from the entry.
    EXPECT_EQ(version.mInteractInfo->mHeight, manager->GetEmbeddedContentProvider().GetLogoHeight());
    EXPECT_FALSE(version.mInteractInfo->mOverlay);
    EXPECT_FALSE(version.mSettings);
    // The last VersionInfo read is the one that shows the logo.
    EXPECT_EQ(manager->GetEmbeddedContentProvider().GetLogoParameterIndex(), 2);

    // The ImagePreview height comes from height.value. The second preview has no height key and
    // gets 0.
    const auto& preview = manager->GetDescription(3);
    ASSERT_TRUE(preview.mInteractInfo);
    EXPECT_EQ(preview.mInteractInfo->mWidth, 100);
    EXPECT_EQ(preview.mInteractInfo->mHeight, 64);
    EXPECT_FALSE(preview.mInteractInfo->mOverlay);
    EXPECT_EQ(preview.GetSettings<nq::ParameterImagePreviewSettings>().mMasterControlIndexes,
              (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(manager->GetDescription(4).mInteractInfo->mHeight, 0);
    // The factory asks the image editor's maker, with the parameter's show
    // control and watched list; without a maker it fails by name.
    ASSERT_TRUE(preview.mInteractInfo->mFactory);
    // With an empty maker installed, the factory fails with a message naming the index it was
    // called with.
    nq::SetFrameworkEditorMaker(nq::FrameworkEditor::Image, {});
    EXPECT_TRUE(Throws([&] { preview.mInteractInfo->mFactory(3); },
                       TextPart("The image editor of parameter 3 is not built in")));
    nq::FrameworkEditorArgs seen;
    // The recording maker captures the arguments the factory builds from the entry's
    // showControlIndex and masterControlIndexes.
    nq::SetFrameworkEditorMaker(nq::FrameworkEditor::Image, [&seen](const nq::FrameworkEditorArgs& args) {
        seen = args;
        return nq::InteractPtr();
    });
    EXPECT_EQ(preview.mInteractInfo->mFactory(3), nullptr);
    // The empty maker is put back before the checks, so a failing expectation cannot leave the
    // capturing lambda installed for later code.
    nq::SetFrameworkEditorMaker(nq::FrameworkEditor::Image, {});
    EXPECT_EQ(seen.index, 3);
    EXPECT_EQ(seen.showControlIndex, 0);
    EXPECT_EQ(seen.watchedParameters, (std::vector<int32_t>{0, 2}));
}

// A logo source whose height is 42 only after a logo index has been set, and 0 before.
class CountingLogoSource : public nq::ParameterLogoSource {
public:
    void SetLogoParameterIndex(int32_t index) override { mIndex = index; }
    int32_t GetLogoParameterIndex() const override { return mIndex; }
    // Because height depends on the index, a height of 42 proves the manager set the logo index
    // before it read the height.
    int32_t GetLogoHeight() const override { return mIndex == -1 ? 0 : 42; }

private:
    int32_t mIndex = -1;
};

TEST(ParameterDescriptionRecord, VersionInfoTakesTheLogoHeightOfTheProvider) {
    nq::ParametersManagerBase manager;
    // The manager takes the source together with its deleter, so the source is freed by the
    // matching delete.
    manager.SetEmbeddedContentProvider(
        {new CountingLogoSource, [](nq::ParameterLogoSource* source) { delete source; }});
    manager.LoadDescriptions(HostEditor::AE, json::array({Entry("VersionInfo", 2, "Version")}));
    // There is only one entry, so the logo index is 0, and the height is 42 rather than 0.
    EXPECT_EQ(manager.GetDescription(0).mInteractInfo->mHeight, 42);
    EXPECT_EQ(manager.GetEmbeddedContentProvider().GetLogoParameterIndex(), 0);
}

// Checks that registering a second time for a type name replaces the first set of makers. On load
// the makers run in the order interact, settings, then registrar.
TEST(ParameterCustomTypes, MakersRunInOrderAndASecondRegistrationReplaces) {
    nq::ParametersManagerBase manager;
    std::vector<std::string> calls;
    // The settings maker records the description's position, which shows that mIndex is already
    // set before settings are made.
    auto settingsMaker = [&](nq::ParameterDescription& description, const json& entry) {
        calls.push_back("settings " + std::to_string(description.mIndex));
        auto* settings = new nq::ParameterCustomSettings;
        settings->mTypeName = entry.at("valueType").get<std::string>();
        return nq::ParameterCustomSettingsPtr(settings, [&calls](nq::ParameterCustomSettings* s) {
            calls.push_back("deleted " + s->mTypeName);
            delete s;
        });
    };
    // This first registration has only a settings maker. If it were kept, no "interact" or
    // "registrar" call would appear in the log.
    manager.RegisterCustomParameterType("Ramp", nullptr, settingsMaker, nullptr);
    manager.RegisterCustomParameterType(
        "Ramp",
        [&](nq::ParameterDescription&, const json& entry) {
            calls.push_back("interact");
            nq::ParameterInteractInfo info;
            info.mWidth = 150;
            info.mHeight = 140;
            info.mOverlay = entry.contains("overlay");
            return info;
        },
        settingsMaker,
        [&](nq::ParametersManagerBase& owner, nq::ParameterDescription& description, const json&) {
            EXPECT_EQ(&owner, &manager);
            calls.push_back("registrar " + description.mFullName);
        });
    manager.LoadDescriptions(HostEditor::AE,
                             json::array({Entry("Custom", 1, "Strength",
                                                {{"valueType", "Ramp"}, {"default", {{"points", {1, 2}}}}})}));
    // Each maker runs exactly once, and the first registration's settings maker does not also run.
    EXPECT_EQ(calls, (std::vector<std::string>{"interact", "settings 0", "registrar Strength"}));
    const auto& description = manager.GetDescription(0);
    EXPECT_EQ(description.mValueType, nq::ParameterValueType::Custom);
    EXPECT_EQ(description.mInteractInfo->mWidth, 150);
    EXPECT_EQ(description.GetSettings<nq::ParameterCustomSettings>().mTypeName, "Ramp");
    // Reloading with an empty list releases the old record through the maker's deleter. This
    // happens while calls is still alive; calls is declared after manager and so is destroyed
    // before it.
    manager.LoadDescriptions(HostEditor::AE, json::array());
    EXPECT_EQ(calls.back(), "deleted Ramp");  // the record goes through the maker's own deleter
}

TEST(ParameterDescriptionFailures, TextsOfMalformedEntries) {
    // Each row pairs a malformed list with the qualified function name and text that its failure
    // must contain.
    const struct {
        const char* name;
        json parameters;
        std::string expected;
    } cases[] = {
        {"control", json::array({Entry("Slidr", 1, "S")}),
         Message("nq::GetControlTypeFromString", "Failed to get a control type from string Slidr")},
        {"control case", json::array({Entry("checkbox", 1, "S")}),
         Message("nq::GetControlTypeFromString", "Failed to get a control type from string checkbox")},
        {"flag", json::array({Entry("Checkbox", 1, "S", {{"flags", {"Hidden"}}})}),
         Message("nq::GetParameterFlagFromString", "Failed to get a parameter flag from string Hidden")},
        {"custom type", json::array({Entry("Custom", 1, "S", {{"valueType", "Spline"}, {"default", 0}})}),
         Message("nq::ParametersManagerBase::LoadDesc", "Failed to find custom parameter of type \"Spline\"")},
        {"required key", json::array({json{{"control", "Checkbox"}, {"uniqueID", 1}, {"fullName", "S"}}}),
         Message("nq::detail::RequiredKey", "The parameter entry S lacks the key \"hint\"")},
        {"required value", json::array({Entry("IntSlider", 1, "S", {{"displayMin", {{"value", 0}}}})}),
         Message("nq::detail::RequiredValue", "The parameter entry S lacks the key \"displayMax\"")},
        {"value member", json::array({Entry("Checkbox", 1, "S", {{"default", true}})}),
         Message("nq::detail::FindValue", "The key \"default\" of parameter entry S has no \"value\"")},
    };
    // Throws together with TextPart checks only that the message contains the text, so extra
    // context such as a source location is allowed.
    for (const auto& c : cases) {
        EXPECT_TRUE(Throws([&] { Load(c.parameters); }, TextPart(c.expected))) << c.name;
    }
}

// These failures reach the caller as the library's own exception types, not wrapped in
// nq::Exception.
TEST(ParameterDescriptionFailures, LibraryExceptionsOfBadJsonAndIndexes) {
    // A skip element that is not a string, a value of the wrong JSON type.
    EXPECT_THROW(Load(json::array({Entry("Checkbox", 1, "S", {{"skipAPI", {1}}})})), json::type_error);
    EXPECT_THROW(Load(json::array({Entry("Checkbox", 1, "S", {{"skipEditor", {nullptr}}})})), json::type_error);
    EXPECT_THROW(Load(json::array({Entry("Checkbox", 1, "S", {{"uniqueID", "one"}})})), json::type_error);
    // The top level must be an array or null. An object is rejected by the JSON library's type
    // check.
    EXPECT_THROW(Load(json::object({{"a", 1}})), json::type_error);
    // A FilePath whose button index is no description index.
    EXPECT_THROW(Load(json::array({FilePath(1, "F", 0, 5)})), std::out_of_range);
    // A custom type without a settings maker.
    nq::ParametersManagerBase manager;
    // A custom type registered without a settings maker fails when the empty std::function is
    // called during load.
    manager.RegisterCustomParameterType("Empty", nullptr, nullptr, nullptr);
    EXPECT_THROW(manager.LoadDescriptions(HostEditor::AE,
                                          json::array({Entry("Custom", 1, "S", {{"valueType", "Empty"}, {"default", 0}})})),
                 std::bad_function_call);
    // Positions outside the list.
    const auto loaded = Load(json::array({Slider(1, "S")}));
    // The test pins the exact what() text of the bounds-checked vector access, not just the
    // exception type.
    try {
        loaded->GetDescription(1);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector subscript");
    }
    EXPECT_THROW(loaded->GetDescription(-1), std::out_of_range);
    // By contrast, a host index that maps to no description fails with the manager's own message.
    EXPECT_TRUE(Throws([&] { loaded->GetDescriptionByHostIndex(7); }, TextPart("No parameter description has the host index 7")));
    nq::ParametersManagerBase empty;
    // Asking a manager with no descriptions loaded for a default value getter throws instead of
    // returning an empty getter.
    EXPECT_TRUE(Throws([&] { empty.GetDefaultValueGetter(); }, TextPart("The parameter descriptions are not loaded")));
}

// Each host answers to one API name and one editor name. For Nuke, "OpenFX" is the API and "Nuke"
// is the editor, which is why a skipAPI list needs the API name.
TEST(ParameterTypes, NameLookupsAndHostNames) {
    EXPECT_EQ(nq::GetControlTypeFromString("VersionInfo"), ParameterControlType::VersionInfo);
    EXPECT_EQ(nq::GetControlTypeFromString("SourceClip"), ParameterControlType::SourceClip);
    EXPECT_EQ(nq::GetParameterFlagFromString("SerializeAbsoluteCoordinate"), ParameterFlag::SerializeAbsoluteCoordinate);
    EXPECT_EQ(nq::GetParameterFlagFromString("Skip"), ParameterFlag::Skip);
    EXPECT_TRUE(nq::IsHostAPIName(HostEditor::Nuke, "OpenFX"));
    EXPECT_FALSE(nq::IsHostAPIName(HostEditor::Nuke, "Nuke"));
    EXPECT_TRUE(nq::IsHostEditorName(HostEditor::Nuke, "Nuke"));
    EXPECT_TRUE(nq::IsHostAPIName(HostEditor::FinalCut, "FxPlug"));
    EXPECT_TRUE(nq::IsHostEditorName(HostEditor::OFXOther, "OFXOther"));
}

}  // namespace
