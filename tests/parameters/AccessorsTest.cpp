// The host-independent halves of value access: typed accessors, spatial
// scaling, split 3-D controls and the routing of properties, over in-memory
// implementations that record what they were asked.

#include "ParamsTestUtil.h"

#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <map>

namespace {

using namespace nqtest;
using nq::HostEditor;

// Values by uniqueID.
struct Store {
    // The maps are keyed by uniqueID, not by description index, so split parts such as 80 to 83
    // have entries of their own.
    std::map<int32_t, double> doubles;
    std::map<int32_t, glm::vec2> vec2s;
    std::map<int32_t, glm::vec3> vec3s;
    std::map<int32_t, std::u16string> paths;
    // Collects, in call order, what the getter read and what the setter and properties were asked.
    // Tests clear it before each check.
    std::vector<std::string> log;
};

// Answers the getter's primitive reads from Store. Double, vec2 and vec3 reads are logged so the
// routing of split controls can be checked.
class MapGetter : public nq::ParameterCurrentValueGetter {
public:
    MapGetter(const nq::ParametersManagerBase& manager, const nq::SpatialValues& spatial, Store& store)
        : ParameterCurrentValueGetter(manager, spatial), mStore(store) {}

protected:
    // at() throws std::out_of_range for a uniqueID with no stored value.
    int DoGetInt(const nq::ParameterDescription& d) override { return static_cast<int>(mStore.doubles.at(d.mUniqueID)); }
    double DoGetDouble(const nq::ParameterDescription& d) override {
        mStore.log.push_back("double " + std::to_string(d.mUniqueID));
        return mStore.doubles.at(d.mUniqueID);
    }
    glm::vec2 DoGetVec2(const nq::ParameterDescription& d) override {
        mStore.log.push_back("vec2 " + std::to_string(d.mUniqueID));
        return mStore.vec2s.at(d.mUniqueID);
    }
    glm::vec3 DoGetVec3(const nq::ParameterDescription& d) override {
        mStore.log.push_back("vec3 " + std::to_string(d.mUniqueID));
        return mStore.vec3s.at(d.mUniqueID);
    }
    bool DoGetBool(const nq::ParameterDescription&) override { return true; }
    // operator[] inserts an empty path for an unknown uniqueID, so a path never set reads as
    // empty.
    std::u16string DoGetFilePath(const nq::ParameterDescription& d, bool) override { return mStore.paths[d.mUniqueID]; }
    std::u16string DoGetClipPath(const nq::ParameterDescription&) override { return u"clip"; }
    bool DoHasClip(const nq::ParameterDescription&) override { return true; }
    int DoGetPopup(const nq::ParameterDescription&) override { return 1; }
    std::string DoGetCustom(const nq::ParameterDescription&) override { return "{}"; }

private:
    Store& mStore;
};

// Records every primitive write as "kind uniqueID value", which lets tests check how scaling was
// inverted and which parts were written.
class LogSetter : public nq::ParameterValueSetter {
public:
    LogSetter(const nq::ParametersManagerBase& manager, const nq::SpatialValues& spatial, Store& store)
        : ParameterValueSetter(manager, spatial), mStore(store) {}

protected:
    void Log(const std::string& what, const nq::ParameterDescription& d, const std::string& value) {
        mStore.log.push_back(what + " " + std::to_string(d.mUniqueID) + " " + value);
    }
    // {:g} drops trailing zeros: 10 prints "10", 2.5 prints "2.5" and 1.25 prints "1.25".
    static std::string F(double v) { return fmt::format("{:g}", v); }
    void DoSetInt(const nq::ParameterDescription& d, int v) override { Log("int", d, F(v)); }
    void DoSetDouble(const nq::ParameterDescription& d, double v) override { Log("double", d, F(v)); }
    void DoSetVec2(const nq::ParameterDescription& d, const glm::vec2& v) override {
        Log("vec2", d, F(v.x) + "," + F(v.y));
    }
    void DoSetVec3(const nq::ParameterDescription& d, const glm::vec3& v) override {
        Log("vec3", d, F(v.x) + "," + F(v.y) + "," + F(v.z));
    }
    void DoSetBool(const nq::ParameterDescription& d, bool v) override { Log("bool", d, v ? "1" : "0"); }
    // Paths are logged without their value; only the routing is checked.
    void DoSetFilePath(const nq::ParameterDescription& d, const std::u16string&) override { Log("path", d, ""); }
    void DoSetClipPath(const nq::ParameterDescription& d, const std::u16string&) override { Log("clip", d, ""); }
    void DoResetFilePath(const nq::ParameterDescription& d) override { Log("reset", d, ""); }
    void DoSetPopup(const nq::ParameterDescription& d, int v) override { Log("popup", d, F(v)); }
    void DoSetCustom(const nq::ParameterDescription& d, const std::string& type, const std::string& json) override {
        Log("custom", d, type + json);
    }

private:
    Store& mStore;
};

// Logs each property call. Queries end in "?" and answer true, or the description's full name for
// a label.
class LogProperties : public nq::ParameterProperties {
public:
    LogProperties(const nq::ParametersManagerBase& manager, Store& store) : ParameterProperties(manager), mStore(store) {}

protected:
    void Log(const std::string& what, const nq::ParameterDescription& d) {
        mStore.log.push_back(what + " " + std::to_string(d.mUniqueID));
    }
    bool DoIsVisible(const nq::ParameterDescription& d) override { return Log("visible?", d), true; }
    void DoShow(const nq::ParameterDescription& d, bool v) override { Log(v ? "show" : "hide", d); }
    bool DoIsEnabled(const nq::ParameterDescription& d) override { return Log("enabled?", d), true; }
    void DoEnable(const nq::ParameterDescription& d, bool v) override { Log(v ? "enable" : "disable", d); }
    // The comma operator logs first and then returns the full name, so the label of a split part
    // is that part's own name.
    std::string DoGetLabel(const nq::ParameterDescription& d) override { return Log("label?", d), d.mFullName; }
    void DoSetLabel(const nq::ParameterDescription& d, const std::string&) override { Log("label", d); }

private:
    Store& mStore;
};

using Log = std::vector<std::string>;

// Absolute scaling on with the given factors. The relative factors are fixed at (0.5, 0.25, 0.125)
// and act on serialized values.
nq::SpatialValues Absolute(glm::vec3 factors) {
    nq::SpatialValues values;
    values.mAbsolute = {true, factors};
    values.mRelative = {true, {0.5f, 0.25f, 0.125f}};
    return values;
}

class Accessors : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing numbers are description indices; the first argument of each entry is its
        // uniqueID. Point3 parts use 80 to 83 and Angle3D parts 90 to 92; FilePath names the two
        // buttons at indices 11 and 12.
        manager = Load(json::array({
            Entry("SourceClip", 1, "Source"),                                    // 0
            Slider(2, "Plain"),                                                  // 1
            Slider(3, "Width", {{"flags", {"XCoordinate", "YCoordinate"}}}),     // 2
            Slider(4, "Height", {{"flags", {"YCoordinate", "ZCoordinate"}}}),    // 3
            Slider(5, "Depth", {{"flags", {"ZCoordinate"}}}),                    // 4
            Entry("Point2", 6, "Center"),                                        // 5
            Entry("Point2", 7, "Anchor", {{"flags", {"SerializeAbsoluteCoordinate"}}}),  // 6
            Point3(8, "Pos", 80),                                                // 7
            Angle3D(9, "Rot", 90),                                               // 8
            Entry("Color", 10, "Tint"),                                          // 9
            Slider(11, "Skipped", {{"skipAPI", {"AE"}}}),                        // 10
            Entry("Button", 12, "Open"),                                         // 11
            Entry("Button", 13, "Reset"),                                        // 12
            FilePath(14, "File", 11, 12),                                        // 13
            Entry("VersionInfo", 15, "Version"),                                 // 14
        }));
        // Sliders 2 to 5 all hold 10, so scaling is visible directly. 81 to 83 hold the Point3
        // parts and 90 to 92 the angle parts.
        store.doubles = {{2, 10}, {3, 10}, {4, 10}, {5, 10}, {81, 1}, {82, 2}, {83, 3}, {90, 0.1}, {91, 0.2}, {92, 0.3}};
        store.vec2s = {{6, {960, 540}}, {7, {960, 540}}, {80, {4, 5}}};
        store.vec3s = {{8, {960, 540, 1080}}, {9, {1, 2, 3}}, {10, {0.1f, 0.2f, 0.3f}}};
    }

    // Edits the loaded description in place through const_cast. The config chooses which parts a
    // split control reads, writes and shows.
    void SetConfig(int32_t index, int config) {
        auto& description = const_cast<nq::ParameterDescription&>(manager->GetDescription(index));
        if (description.mControl == nq::ParameterControlType::Point3) {
            description.GetSettings<nq::ParameterPoint3Settings>().mConfig = config;
        } else if (description.mControl == nq::ParameterControlType::Angle3D) {
            description.GetSettings<nq::ParameterAngle3DSettings>().mConfig = config;
        } else {
            description.GetSettings<nq::ParameterFilePathSettings>().mConfig = config;
        }
    }

    std::unique_ptr<nq::ParametersManagerBase> manager;
    Store store;
};

TEST_F(Accessors, CoordinateSlidersUseTheirComponentOfTheAbsoluteScale) {
    MapGetter scaled(*manager, Absolute({2, 3, 4}), store);
    // Worked case with factors (2, 3, 4): Width carries X and Y and takes 10 × 2 = 20; Height
    // carries Y and Z and takes 10 × 3 = 30; Depth takes 10 × 4 = 40.
    EXPECT_EQ(scaled.GetDouble(1), 10.0);  // no coordinate flag
    EXPECT_EQ(scaled.GetDouble(2), 20.0);  // X wins over Y
    EXPECT_EQ(scaled.GetDouble(3), 30.0);  // Y wins over Z
    EXPECT_EQ(scaled.GetDouble(4), 40.0);
    EXPECT_EQ(scaled.GetFloat(4), 40.0f);
    MapGetter unscaled(*manager, nq::SpatialValues::ForComposition(1920, 1080), store);
    EXPECT_EQ(unscaled.GetDouble(3), 10.0);  // absolute scale off: unchanged

    // A default SpatialValues set to unavailable fails only for reads that need spatial scaling,
    // and the error names the parameter.
    nq::SpatialValues unavailable;
    unavailable.mMode = nq::SpatialValues::kModeUnavailable;
    MapGetter failing(*manager, unavailable, store);
    EXPECT_EQ(failing.GetDouble(1), 10.0);  // asks for no scaling, so no check
    EXPECT_TRUE(Throws([&] { failing.GetDouble(4); }, TextPart(Message("nq::SpatialValues::CheckMode", "Failed to get spacial parameter Depth"))));
    // Mode 7 is not a known mode, and the error reports the number.
    unavailable.mMode = 7;
    MapGetter invalid(*manager, unavailable, store);
    EXPECT_TRUE(Throws([&] { invalid.GetVec2(5); }, TextPart(Message("nq::SpatialValues::CheckMode", "Unexpected spatial values processing mode of 7"))));
}

TEST_F(Accessors, PointsPlainAndSerializedInACompositionOf1920By1080) {
    MapGetter getter(*manager, nq::SpatialValues::ForComposition(1920, 1080), store);
    EXPECT_EQ(getter.GetVec2(5), glm::vec2(960, 540));
    // Serialized is relative: 960 / 1920 = 0.5 and 540 / 1080 = 0.5.
    EXPECT_EQ(getter.GetSerializedVec2(5), glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(getter.GetSerializedVec2(6), glm::vec2(960, 540));  // SerializeAbsoluteCoordinate
    EXPECT_EQ(getter.GetVec3(7), glm::vec3(960, 540, 1080));
    EXPECT_EQ(getter.GetSerializedVec3(7), glm::vec3(0.5f, 0.5f, 1.0f));  // z by the height
    MapGetter scaled(*manager, Absolute({2, 3, 4}), store);
    EXPECT_EQ(scaled.GetVec2(5), glm::vec2(1920, 1620));
    EXPECT_EQ(scaled.GetVec3(7), glm::vec3(1920, 1620, 4320));
    EXPECT_EQ(scaled.GetSerializedVec2(6), glm::vec2(1920, 1620));
    // Serialized vec3 applies only the relative factors: 960 × 0.5 = 480, 540 × 0.25 = 135, 1080 ×
    // 0.125 = 135. The absolute-flagged Anchor instead takes the absolute factors: (1920, 1620).
    EXPECT_EQ(scaled.GetSerializedVec3(7), glm::vec3(480, 135, 135));
    // Angles and colours are never scaled.
    EXPECT_EQ(scaled.GetVec3(9), glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(scaled.GetSerializedVec3(9), glm::vec3(0.1f, 0.2f, 0.3f));
}

TEST_F(Accessors, SplitControlsReadTheirPartsByConfig) {
    // Factors come from a 100 × 100 composition with absolute scaling off, so the parts come back
    // unscaled.
    MapGetter getter(*manager, nq::SpatialValues::ForComposition(100, 100), store);
    const struct {
        int32_t index;
        int config;
        glm::vec3 value;
        Log reads;
    } cases[] = {
        {7, 0, {960, 540, 1080}, {"vec3 8"}},
        {7, 1, {4, 5, 3}, {"vec2 80", "double 83"}},
        {7, 2, {1, 2, 3}, {"double 81", "double 82", "double 83"}},
        {8, 0, {1, 2, 3}, {"vec3 9"}},
        {8, 1, {0.1f, 0.2f, 0.3f}, {"double 90", "double 91", "double 92"}},
    };
    for (const auto& c : cases) {
        SetConfig(c.index, c.config);
        store.log.clear();
        const glm::vec3 value = c.index == 7 ? getter.GetPoint3(manager->GetDescription(7))
                                             : getter.GetAngle3(manager->GetDescription(8));
        EXPECT_EQ(value, c.value) << c.index << " config " << c.config;
        EXPECT_EQ(store.log, c.reads) << c.index << " config " << c.config;
    }
    // Config 3 is not a Point3 layout, and config 2 is not an Angle3D layout. GetVec3 and
    // GetSerializedVec3 route into GetPoint3 and GetAngle3, which is where the errors arise.
    SetConfig(7, 3);
    EXPECT_TRUE(Throws([&] { getter.GetVec3(7); }, TextPart(Message("nq::ParameterCurrentValueGetter::GetPoint3", "Unexpected Point3 config."))));
    SetConfig(8, 2);
    EXPECT_TRUE(Throws([&] { getter.GetSerializedVec3(8); }, TextPart(Message("nq::ParameterCurrentValueGetter::GetAngle3", "Unexpected Angle3 config."))));
}

TEST_F(Accessors, FilePathsWrapTheSinglePath) {
    MapGetter getter(*manager, nq::SpatialValues::Identity(), store);
    // An empty path yields an empty list, not a list holding one empty string.
    EXPECT_TRUE(getter.GetFilePaths(13, false).empty());
    store.paths[14] = u"/models/a.obj";
    EXPECT_EQ(getter.GetFilePaths(13, false), std::vector<std::u16string>{u"/models/a.obj"});
    // Index 15 is one past the last of the 15 descriptions.
    EXPECT_THROW(getter.GetInt(15), std::out_of_range);
}

TEST_F(Accessors, SettersInvertTheScalingAndPassOverSkippedParameters) {
    LogSetter setter(*manager, nq::SpatialValues::ForComposition(1920, 1080), store);
    // Inverse of the relative scale: (0.5, 0.5) × (1920, 1080) = (960, 540). The absolute-flagged
    // Anchor at index 6 is written as given.
    setter.SetSerializedVec2(5, {0.5f, 0.5f});
    setter.SetSerializedVec2(6, {0.5f, 0.5f});
    setter.SetSerializedVec3(7, {0.5f, 0.5f, 1.0f});
    setter.SetVec3(7, {1, 2, 3});
    setter.SetDouble(4, 10);  // absolute scale off: unchanged
    setter.SetDouble(10, 1);  // skipped: nothing
    setter.SetBool(10, true);
    // The angle is written as three doubles to 90, 91 and 92.
    setter.SetVec3(8, {0.5f, 0.25f, 0});  // split angles on this host
    setter.SetSerializedVec3(9, {1, 1, 1});  // a colour is written as it is
    setter.SetPopup(11, 0);  // the open button of a standalone path is skipped
    EXPECT_EQ(store.log, (Log{"vec2 6 960,540", "vec2 7 0.5,0.5", "vec3 8 960,540,1080", "vec3 8 1,2,3",
                              "double 5 10", "double 90 0.5", "double 91 0.25", "double 92 0", "vec3 10 1,1,1"}));

    store.log.clear();
    // Setters divide by the absolute factors: Width 10 / 2 = 5, Height 10 / 4 = 2.5, Depth 10 / 8
    // = 1.25, and the Point3 (2, 4, 8) / (2, 4, 8) = (1, 1, 1).
    LogSetter scaled(*manager, Absolute({2, 4, 8}), store);
    scaled.SetDouble(2, 10);
    scaled.SetDouble(3, 10);
    scaled.SetDouble(4, 10);
    scaled.SetVec3(7, {2, 4, 8});
    SetConfig(7, 1);
    // Config 1, serialized: 1 / (0.5, 0.25, 0.125) gives (2, 4, 8), written as vec2 80 = (2, 4)
    // and double 83 = 8.
    scaled.SetSerializedVec3(7, {1, 1, 1});
    SetConfig(7, 2);
    // Config 2 writes three doubles, each 1 after dividing by the absolute factors.
    scaled.SetVec3(7, {2, 4, 8});
    EXPECT_EQ(store.log, (Log{"double 3 5", "double 4 2.5", "double 5 1.25", "vec3 8 1,1,1", "vec2 80 2,4",
                              "double 83 8", "double 81 1", "double 82 1", "double 83 1"}));
    // Config 5 is not a valid layout for either control, and both setters refuse it.
    SetConfig(7, 5);
    EXPECT_TRUE(Throws([&] { scaled.SetVec3(7, {}); }, TextPart(Message("nq::ParameterValueSetter::SetPoint3", "Unexpected Point3 config."))));
    SetConfig(8, 5);
    EXPECT_TRUE(Throws([&] { scaled.SetVec3(8, {}); }, TextPart(Message("nq::ParameterValueSetter::SetAngle3", "Unexpected Angle3 config."))));
}

TEST_F(Accessors, PropertiesRouteSplitControlsAndFileButtons) {
    LogProperties properties(*manager, store);
    const struct {
        int32_t index;
        int config;
        Log shown;
        Log queried;
    } cases[] = {
        {7, 0, {"hide 8"}, {"visible?", "8"}},
        {7, 1, {"hide 80", "hide 83"}, {"visible?", "80"}},
        {7, 2, {"hide 81", "hide 82", "hide 83"}, {"visible?", "81"}},
        {8, 0, {"hide 9"}, {"visible?", "9"}},
        {8, 1, {"hide 90", "hide 91", "hide 92"}, {"visible?", "90"}},
        {13, 0, {"hide 14"}, {"visible?", "14"}},
        {13, 1, {"hide 12", "hide 13", "hide 14"}, {"visible?", "14"}},
        {5, -1, {"hide 6"}, {"visible?", "6"}},
    };
    for (const auto& c : cases) {
        if (c.config >= 0) {
            SetConfig(c.index, c.config);
        }
        store.log.clear();
        properties.Show(c.index, false);
        EXPECT_EQ(store.log, c.shown) << c.index << " config " << c.config;
        store.log.clear();
        properties.Enable(c.index, true);
        Log enabled;
        for (const auto& line : c.shown) {
            // substr(4) drops "hide" and keeps " uniqueID", so "hide 80" becomes "enable 80".
            // Enable must reach the same parts that Show did.
            enabled.push_back("enable" + line.substr(4));
        }
        EXPECT_EQ(store.log, enabled) << c.index << " config " << c.config;
        store.log.clear();
        properties.IsVisible(c.index);
        EXPECT_EQ(store.log, Log{c.queried[0] + " " + c.queried[1]}) << c.index << " config " << c.config;
    }
    SetConfig(7, 1);
    store.log.clear();
    // With config 1 the label comes from part 80 alone, the only label query logged.
    EXPECT_EQ(properties.GetLabel(7), "Pos XY");
    // The version label comes from the manager and is not looked up through the properties, so
    // nothing is logged for it.
    EXPECT_EQ(properties.GetLabel(14), "");  // the version text, not set here
    EXPECT_EQ(store.log, Log{"label? 80"});
    manager->SetVersionText("v1.0.0");
    EXPECT_EQ(properties.GetLabel(14), "v1.0.0");

    const struct {
        int32_t index;
        const char* message;
    } failures[] = {{7, "Unexpected Point3 config."}, {8, "Unexpected Angle3 config."}, {13, "Unexpected FilePath config."}};
    for (const auto& f : failures) {
        // Config 9 is invalid for all three controls, so Show and Enable must throw for each.
        SetConfig(f.index, 9);
        EXPECT_TRUE(Throws([&] { properties.Show(f.index, true); }, TextPart(f.message))) << f.index;
        EXPECT_TRUE(Throws([&] { properties.Enable(f.index, true); }, TextPart(f.message))) << f.index;
        // IsVisible on the path is not checked for a throw; only the split controls are.
        if (f.index != 13) {
            EXPECT_TRUE(Throws([&] { properties.IsVisible(f.index); }, TextPart(f.message))) << f.index;
        }
    }
}

// Logs every read with the time's three fields and returns values built from mTime, such as 2 ×
// mTime for a double. This shows which time the wrapper passed on. The destructor raises a flag so
// tests can see who owns the getter.
class TimeGetter : public nq::ParameterTemporalValueGetter {
public:
    TimeGetter(const nq::ParametersManagerBase& manager, Log& log, bool* destroyed = nullptr)
        : ParameterTemporalValueGetter(manager, nq::SpatialValues::Identity()), mLog(log), mDestroyed(destroyed) {}
    ~TimeGetter() override {
        if (mDestroyed) *mDestroyed = true;
    }
    void Note(const char* what, const nq::Time& t) { mLog.push_back(fmt::format("{} {}/{}/{}", what, t.mTime, t.mTimeStep, t.mTimeScale)); }
    int DoGetInt(const nq::ParameterDescription&, const nq::Time& t) override { return Note("int", t), t.mTime; }
    double DoGetDouble(const nq::ParameterDescription&, const nq::Time& t) override { return Note("double", t), 2.0 * t.mTime; }
    glm::vec2 DoGetVec2(const nq::ParameterDescription&, const nq::Time& t) override { return Note("vec2", t), glm::vec2(t.mTime); }
    glm::vec3 DoGetVec3(const nq::ParameterDescription&, const nq::Time& t) override { return Note("vec3", t), glm::vec3(t.mTime); }
    bool DoGetBool(const nq::ParameterDescription&, const nq::Time& t) override { return Note("bool", t), true; }
    std::u16string DoGetFilePath(const nq::ParameterDescription&, const nq::Time& t, bool) override { return Note("path", t), u"p"; }
    std::u16string DoGetClipPath(const nq::ParameterDescription&, const nq::Time& t) override { return Note("clip", t), u"c"; }
    bool DoHasClip(const nq::ParameterDescription&, const nq::Time& t) override { return Note("has", t), false; }
    int DoGetPopup(const nq::ParameterDescription&, const nq::Time& t) override { return Note("popup", t), 3; }
    std::string DoGetCustom(const nq::ParameterDescription&, const nq::Time& t) override { return Note("custom", t), "{}"; }

private:
    Log& mLog;
    bool* mDestroyed;
};

TEST_F(Accessors, CurrentGetterFromTemporalAsksAtItsFixedTime) {
    Log log;
    const nq::Time time{48, 2, 24};
    bool destroyed = false;
    {
        // The owning form takes the getter together with a deleter and must destroy it when the
        // wrapper goes.
        nq::ParameterCurrentValueGetterFromTemporal owning(
            *manager, nq::SpatialValues::ForComposition(100, 100),
            nq::ParameterTemporalValueGetterPtr(new TimeGetter(*manager, log, &destroyed),
                                                [](nq::ParameterTemporalValueGetter* g) { delete g; }),
            time);
        // 2 × 48 = 96.
        EXPECT_EQ(owning.GetDouble(1), 96.0);
        // The vec2 read returns (48, 48), and serializing divides by the 100 × 100 composition:
        // 0.48.
        EXPECT_EQ(owning.GetSerializedVec2(5), glm::vec2(0.48f));
        EXPECT_EQ(owning.GetPopup(1), 3);
        // The single path "p" is wrapped into a list of one.
        EXPECT_EQ(owning.GetFilePaths(13, true), std::vector<std::u16string>{u"p"});
        EXPECT_FALSE(owning.HasClip(0));
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log, (Log{"double 48/2/24", "vec2 48/2/24", "popup 48/2/24", "path 48/2/24", "has 48/2/24"}));
    // Passed by raw pointer and borrowed: the wrapper uses this getter but does not delete it, and
    // the object lives past the wrapper's scope.
    TimeGetter borrowedGetter(*manager, log);
    {
        nq::ParameterCurrentValueGetterFromTemporal borrowing(*manager, nq::SpatialValues::Identity(), &borrowedGetter,
                                                              nq::Time{5, 1, 30});
        EXPECT_EQ(borrowing.GetInt(1), 5);
    }
    EXPECT_EQ(log.back(), "int 5/1/30");
    // A null temporal getter is refused at construction with nq::Exception.
    EXPECT_THROW(nq::ParameterCurrentValueGetterFromTemporal(*manager, nq::SpatialValues::Identity(),
                                                             static_cast<nq::ParameterTemporalValueGetter*>(nullptr),
                                                             nq::Time{}),
                 nq::Exception);
}

TEST(SpatialValues, ScaleComponentsAndTheirFailures) {
    const glm::vec3 f{2, 3, 4};
    // Components 0 and 1 both select x, 2 selects y and 3 selects z. 4 is outside the range and
    // fails with a damaged-structure code.
    EXPECT_EQ(nq::SpatialValues::GetScaleComponents(f, 0), 2.0f);
    EXPECT_EQ(nq::SpatialValues::GetScaleComponents(f, 1), 2.0f);
    EXPECT_EQ(nq::SpatialValues::GetScaleComponents(f, 2), 3.0f);
    EXPECT_EQ(nq::SpatialValues::GetScaleComponents(f, 3), 4.0f);
    EXPECT_EQ(nq::SpatialValues::GetScaleComponents2(f, 0), glm::vec2(2, 3));
    EXPECT_EQ(nq::SpatialValues::GetScaleComponents3(f, 0), f);
    EXPECT_TRUE(Throws([&] { nq::SpatialValues::GetScaleComponents(f, 4); }, TextPart("with message \"Unexpected spatial scale components of 4\" and code PF_Err_INTERNAL_STRUCT_DAMAGED")));
    for (const int component : {1, 2, 3}) {
        const std::string unsupported = "Unsupported spatial scale components of " + std::to_string(component);
        // The 2- and 3-component forms accept only 0; 1 to 3 are reported as unsupported rather
        // than unexpected.
        EXPECT_TRUE(Throws([&] { nq::SpatialValues::GetScaleComponents2(f, component); }, TextPart(unsupported)));
        EXPECT_TRUE(Throws([&] { nq::SpatialValues::GetScaleComponents3(f, component); }, TextPart(unsupported)));
    }
    EXPECT_TRUE(Throws([&] { nq::SpatialValues::GetScaleComponents3(f, -1); }, TextPart("Unexpected spatial scale components of -1")));
    const auto composition = nq::SpatialValues::ForComposition(1920, 1080);
    // ForComposition leaves absolute scaling off, with unit factors, and sets relative factors of
    // 1 / width, 1 / height and 1 / height, so z is measured by the height.
    EXPECT_EQ(composition.mMode, 0);
    EXPECT_FALSE(composition.mAbsolute.mEnabled);
    EXPECT_EQ(composition.mAbsolute.mFactors, glm::vec3(1.0f));
    EXPECT_TRUE(composition.mRelative.mEnabled);
    EXPECT_EQ(composition.mRelative.mFactors, glm::vec3(1.0f / 1920, 1.0f / 1080, 1.0f / 1080));
    // A zero width is refused with nq::Exception.
    EXPECT_THROW(nq::SpatialValues::ForComposition(0, 1080), nq::Exception);
}

}  // namespace
