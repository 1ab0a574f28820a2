// Value access at the host boundary: the conversions between the host's
// parameter records and the framework's values, read and written through the
// host getters, setter and properties inside a host call.

#include "HostCall.h"
#include "ParamsTestUtil.h"

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Parameters/CustomBase.h>
#include <PluginBase/Parameters/AE/ParameterConversionAE.h>
#include <PluginBase/Parameters/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterPropertiesAE.h>
#include <PluginBase/Parameters/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterValueSetterAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>

#include <cstring>
#include <map>
#include <numbers>

namespace {

using namespace nqtest;

// Converts to 16.16 fixed point by scaling by 65536 and truncating toward zero, e.g. 90 gives
// 5898240 and 50.125 gives 3284992; it has no range check of its own.
constexpr PF_Fixed Fixed(double value) { return static_cast<PF_Fixed>(value * 65536.0); }

// Host indexes: Source 0, Alpha 1, Depth 2, Turn 3, Mode 4, Tint 5, Center 6,
// Pos 7, On 8, Seed 9, Rot 10-12, Anchor 13.
json Parameters() {
    // Description positions follow this array's order, 0 to 13, but do not always match host
    // indexes: Rot takes host 10-12, so Anchor is description 11 at host 13, Skipped (description
    // 12) has no host parameter on AE, and Ramp is description 13 at host 14.
    return json::array({
        Entry("SourceClip", 1, "Source"),
        Slider(2, "Alpha", {{"flags", {"DisplayPercent"}}}),
        Slider(3, "Depth", {{"flags", {"ZCoordinate"}}}),
        Entry("Angle", 4, "Turn"),
        Entry("Popup", 5, "Mode", {{"enum", {{"value", {"A", "B", "C"}}}}}),
        Entry("Color", 6, "Tint"),
        Entry("Point2", 7, "Center"),
        Point3(8, "Pos", 80),
        Entry("Checkbox", 9, "On"),
        Entry("IntSlider", 10, "Seed", {{"displayMin", {{"value", 0}}}, {"displayMax", {{"value", 9}}}}),
        Angle3D(11, "Rot", 110),
        Entry("Point2", 12, "Anchor", {{"flags", {"SerializeAbsoluteCoordinate"}}}),
        Slider(13, "Skipped", {{"skipAPI", {"AE"}}}),
        Entry("Custom", 14, "Ramp", {{"valueType", "Text"}, {"default", "x"}}),
    });
}

// Host indexes 0-14: the thirteen listed above plus the Ramp custom parameter at 14, which the
// getter tests read as description 13.
constexpr int kHostParams = 15;

// A custom value that keeps its JSON text as it is.
class TextValue : public nq::CustomBase {
public:
    // The type name must match the "Text" type registered in SetUp and the Ramp entry's valueType.
    std::string TypeName() const override { return "Text"; }
    Ptr Clone() const override { return MakePtr<TextValue>(*this); }
    // Ignores the other value and the fraction and returns a copy of this one.
    Ptr Interpolate(const CustomBase&, double) const override { return Clone(); }
    // Equality is by JSON text, so two values with the same text compare equal whatever their
    // type.
    bool Equals(const CustomBase& other) const override { return ToJSON() == other.ToJSON(); }
    std::string ToJSON() const override { return mText; }
    // Replaces the text without parsing it, so SetCustom's "[1,2]" can be checked in mText as
    // written.
    void FromJSON(std::string_view text) override { mText = std::string(text); }

    // Starts as a JSON string, which GetCustom returns before anything is written.
    std::string mText = "\"stored\"";
};

// Calls of the in-process host (nq::test::HostCall) with this fixture's
// parameter records: its in_data checks parameters out of them, and its
// parameter-utility and handle suites, registered with the host, log the UI
// updates and count the handle locks. The host's teardown check sees that
// every suite acquired was released.
class HostBoundary : public nq::test::HostTest {
protected:
    void SetUp() override {
        // Set first: the static checkout, checkin, update and lock callbacks reach this fixture
        // only through sCurrent.
        sCurrent = this;
        manager = std::make_unique<nq::ParametersManagerBase>();
        // Registers the "Text" type before the descriptions load, because the Ramp entry names it;
        // the factory returns empty settings with a matching deleter.
        manager->RegisterCustomParameterType(
            "Text", nullptr,
            [](nq::ParameterDescription&, const json&) {
                return nq::ParameterCustomSettingsPtr(new nq::ParameterCustomSettings,
                                                      [](nq::ParameterCustomSettings* s) { delete s; });
            },
            nullptr);
        manager->LoadDescriptions(nq::HostEditor::AE, Parameters());
        // Zeroes every in_data field the tests do not set.
        std::memset(&inData, 0, sizeof(inData));
        inData.num_params = kHostParams;
        // The call's time is 48 in steps of 2 on a scale of 24, which the checkout log shows as
        // "48/2/24".
        inData.current_time = 48;
        inData.time_step = 2;
        inData.time_scale = 24;
        // No downsampling unless a test asks for it.
        SetDownsample(1, 1, 1, 1);
        inData.inter.checkout_param = &Checkout;
        inData.inter.checkin_param = &Checkin;
        paramUtils.PF_UpdateParamUI = &UpdateParamUI;
        // Each lock is counted and returns the handle's master pointer; TearDown expects every
        // lock to be matched by an unlock.
        handles.host_lock_handle = [](PF_Handle handle) -> void* {
            ++sCurrent->locks;
            return *handle;
        };
        handles.host_unlock_handle = [](PF_Handle) { --sCurrent->locks; };
        mHost.Suites().Register(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3, &paramUtils);
        mHost.Suites().Register(kPFHandleSuite, kPFHandleSuiteVersion1, &handles);
        // Getters and setters get these pointers, so they read and write the fixture's records
        // directly and tests can check them.
        for (int i = 0; i < kHostParams; ++i) {
            std::memset(&records[i], 0, sizeof(PF_ParamDef));
            pointers[i] = &records[i];
        }
    }

    void TearDown() override {
        // Checked before sCurrent is cleared and before the host's own teardown runs.
        EXPECT_EQ(checkouts, checkins) << "checkouts and checkins out of balance";
        EXPECT_EQ(locks, 0) << "handles left locked";
        sCurrent = nullptr;
        HostTest::TearDown();
    }

    // Each axis is a numerator over a denominator, e.g. 1/2 means the host's points are at half
    // resolution on that axis.
    void SetDownsample(A_long xNum, A_u_long xDen, A_long yNum, A_u_long yDen) {
        inData.downsample_x = {xNum, xDen};
        inData.downsample_y = {yNum, yDen};
    }

    // A call with the fixture's in_data as it is now.
    nq::test::HostCall Call(PF_Cmd cmd = PF_Cmd_SMART_RENDER) { return nq::test::HostCall(mHost, cmd, inData); }

    static PF_Err Checkout(PF_ProgPtr, PF_ParamIndex index, A_long time, A_long step, A_u_long scale,
                           PF_ParamDef* param) {
        // An invalid index fails before anything is counted, so a rejected checkout needs no
        // checkin to stay balanced.
        if (index < 0 || index >= kHostParams) {
            return PF_Err_INVALID_INDEX;
        }
        ++sCurrent->checkouts;
        // Logged as index@time/step/scale, e.g. "2@10/1/24".
        sCurrent->checkoutLog.push_back(fmt::format("{}@{}/{}/{}", index, time, step, scale));
        *param = sCurrent->records[index];
        // Keyed values: sliders move with time.
        if (index == 2) {
            // The Depth record reports the checkout time as its value, so a read at time 10
            // returns 10.0 and a read at the call's time returns 48.0.
            param->u.fs_d.value = time;
        }
        return PF_Err_NONE;
    }

    // Only counts; the record passed in is not checked.
    static PF_Err Checkin(PF_ProgPtr, PF_ParamDef*) {
        ++sCurrent->checkins;
        return PF_Err_NONE;
    }

    // Records what the properties object sent and returns updateResult, so a test can make the
    // suite fail.
    static PF_Err UpdateParamUI(PF_ProgPtr, PF_ParamIndex index, const PF_ParamDef* def) {
        sCurrent->uiUpdates.push_back({index, def->ui_flags, def->flags});
        return sCurrent->updateResult;
    }

    // Defaulted equality lets a whole vector of updates be compared at once.
    struct UIUpdate {
        PF_ParamIndex index;
        PF_ParamUIFlags uiFlags;
        PF_ParamFlags flags;
        bool operator==(const UIUpdate&) const = default;
    };

    // Static because the host callbacks are plain function pointers with no fixture argument.
    static inline HostBoundary* sCurrent = nullptr;

    std::unique_ptr<nq::ParametersManagerBase> manager;
    // A 1920x1080 composition: serialized fractions become pixels against it, e.g. 0.5 becomes 960
    // across and 540 down.
    nq::SpatialValues composition = nq::SpatialValues::ForComposition(1920, 1080);
    PF_InData inData;
    PF_ParamUtilsSuite3 paramUtils{};
    PF_HandleSuite1 handles{};
    int locks = 0;
    PF_ParamDef records[kHostParams];
    PF_ParamDef* pointers[kHostParams];
    int checkouts = 0;
    int checkins = 0;
    std::vector<std::string> checkoutLog;
    std::vector<UIUpdate> uiUpdates;
    // What UpdateParamUI returns; a test sets it to make the suite fail.
    PF_Err updateResult = PF_Err_NONE;
};

TEST_F(HostBoundary, ReadsConvertHostValues) {
    const auto call = Call();
    // Alpha is a percent slider, so 50 reads as 0.5; Depth has no such flag and reads 50
    // unchanged.
    records[1].u.fs_d.value = 50;
    records[2].u.fs_d.value = 50;
    records[3].u.ad.value = Fixed(90);
    records[4].u.pd.value = 1;
    // PF_Pixel order is alpha, red, green, blue: red 255, green 0 and blue 51 read as 1, 0 and
    // 51/255 = 0.2, and alpha is not part of the vec3.
    records[5].u.cd.value = {77, 255, 0, 51};
    // Points are 16.16 pixels: GetVec2 gives (960, 540), and the serialized form divides by the
    // composition, 960/1920 = 0.5.
    records[6].u.td = {Fixed(960), Fixed(540)};
    records[7].u.point3d_d.x_value = 960, records[7].u.point3d_d.y_value = 540, records[7].u.point3d_d.z_value = 100;
    records[8].u.bd.value = 1;
    records[9].u.sd.value = 42;
    // The three split angle records are read as one vec3 through Rot's first index: 180 degrees
    // gives pi and -90 gives -pi/2.
    records[10].u.ad.value = Fixed(180), records[11].u.ad.value = Fixed(-90), records[12].u.ad.value = 0;
    records[13].u.td = {Fixed(960), Fixed(540)};

    nq::ParameterCurrentValueGetterAE getter(*manager, composition, pointers);
    EXPECT_DOUBLE_EQ(getter.GetDouble(1), 0.5);  // percent
    EXPECT_DOUBLE_EQ(getter.GetDouble(2), 50.0);
    EXPECT_NEAR(getter.GetDouble(3), 1.5707963, 1e-7);  // 16.16 degrees to radians
    EXPECT_EQ(getter.GetPopup(4), 0);  // counted from 1 at the host
    EXPECT_EQ(getter.GetVec3(5), glm::vec3(1.0f, 0.0f, 0.2f));
    EXPECT_EQ(getter.GetVec2(6), glm::vec2(960, 540));
    EXPECT_EQ(getter.GetSerializedVec2(6), glm::vec2(0.5f, 0.5f));
    // Description 11 is Anchor at host 13, flagged SerializeAbsoluteCoordinate, so its serialized
    // value stays in pixels rather than fractions.
    EXPECT_EQ(getter.GetSerializedVec2(11), glm::vec2(960, 540));
    EXPECT_EQ(getter.GetVec3(7), glm::vec3(960, 540, 100));
    EXPECT_TRUE(getter.GetBool(8));
    EXPECT_EQ(getter.GetInt(9), 42);
    const glm::vec3 rot = getter.GetVec3(10);
    EXPECT_FLOAT_EQ(rot.x, static_cast<float>(std::numbers::pi));
    EXPECT_FLOAT_EQ(rot.y, static_cast<float>(-std::numbers::pi / 2));
    EXPECT_EQ(rot.z, 0.0f);
    EXPECT_TRUE(getter.HasClip(0));  // the effect's own layer
}

// Points come downsampled from the host in most calls; they are read and
// written in full-resolution pixels, each axis with its own factor.
TEST_F(HostBoundary, PointsAtFullHalfAndUnevenResolution) {
    // Each case gives the host values that stand for (960, 540, 200) at full resolution; e.g. at x
    // 1/2 and y 1/4 the 2D point is 960/2 = 480 and 540/4 = 135, and z is halved like x, 200 to
    // 100.
    const struct {
        const char* name;
        int cmd;
        A_long xNum;
        A_u_long xDen;
        A_long yNum;
        A_u_long yDen;
        glm::vec2 host;
        glm::vec3 host3;
    } cases[] = {
        {"full", PF_Cmd_SMART_RENDER, 1, 1, 1, 1, {960, 540}, {960, 540, 200}},
        {"half", PF_Cmd_SMART_RENDER, 1, 2, 1, 2, {480, 270}, {480, 270, 100}},
        {"x half, y quarter", PF_Cmd_SMART_RENDER, 1, 2, 1, 4, {480, 135}, {480, 135, 100}},
        {"user change: unscaled", PF_Cmd_USER_CHANGED_PARAM, 1, 2, 1, 2, {960, 540}, {960, 540, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDownsample(c.xNum, c.xDen, c.yNum, c.yDen);
        // Made after SetDownsample because Call takes in_data as it is at that moment.
        const auto call = Call(c.cmd);
        records[6].u.td = {Fixed(c.host.x), Fixed(c.host.y)};
        records[7].u.point3d_d.x_value = c.host3.x;
        records[7].u.point3d_d.y_value = c.host3.y;
        records[7].u.point3d_d.z_value = c.host3.z;
        nq::ParameterCurrentValueGetterAE getter(*manager, composition, pointers);
        EXPECT_EQ(getter.GetVec2(6), glm::vec2(960, 540));
        EXPECT_EQ(getter.GetSerializedVec2(6), glm::vec2(0.5f, 0.5f));
        EXPECT_EQ(getter.GetVec3(7), glm::vec3(960, 540, 200));

        // Cleared so what is checked next comes only from the setter's writes.
        records[6].u.td = {};
        records[7].u.point3d_d = {};
        nq::ParameterValueSetterAE setter(*manager, composition, pointers);
        // Fractions of the composition come back within a few 16.16 units
        // (1 / 1920 is not exact in single precision).
        setter.SetSerializedVec2(6, {0.5f, 0.5f});
        // A tolerance of 8 units of 1/65536 pixel.
        EXPECT_NEAR(records[6].u.td.x_value, Fixed(c.host.x), 8);
        EXPECT_NEAR(records[6].u.td.y_value, Fixed(c.host.y), 8);
        setter.SetVec3(7, {960, 540, 200});
        EXPECT_EQ(records[7].u.point3d_d.x_value, c.host3.x);
        EXPECT_EQ(records[7].u.point3d_d.y_value, c.host3.y);
        EXPECT_EQ(records[7].u.point3d_d.z_value, c.host3.z);
    }
}

TEST_F(HostBoundary, WritesConvertToHostValuesAndFlagChanges) {
    const auto call = Call();
    // Alpha is set to 77 so the test can see the setter keeps it while writing red, green and
    // blue.
    records[5].u.cd.value = {77, 1, 2, 3};
    nq::ParameterValueSetterAE setter(*manager, composition, pointers);
    // Percent slider: 0.25 becomes 25; Depth takes 0.25 as it is.
    setter.SetDouble(1, 0.25);
    setter.SetDouble(2, 0.25);
    // -0.5 radians is -0.5 * 180 / pi = -28.64789 degrees, times 65536 gives -1877468.
    setter.SetDouble(3, -0.5);
    // Popups count from 1 at the host, so choice 0 is written as 1.
    setter.SetPopup(4, 0);
    // Channels are clamped to 0-1 and scaled by 255: 1.2 becomes 255, -0.1 becomes 0 and 0.5
    // becomes 127.
    setter.SetVec3(5, {1.2f, -0.1f, 0.5f});
    setter.SetBool(8, true);
    setter.SetInt(9, -3);
    // Split across host records 10, 11 and 12: -0.5 radians, 0, and pi as 180 degrees.
    setter.SetVec3(10, {-0.5f, 0.0f, static_cast<float>(std::numbers::pi)});
    setter.SetDouble(12, 1.0);  // skipped: nothing written, nothing raised
    EXPECT_EQ(records[1].u.fs_d.value, 25.0);
    EXPECT_EQ(records[2].u.fs_d.value, 0.25);
    EXPECT_EQ(records[3].u.ad.value, -1877468);  // -28.64789 degrees
    EXPECT_EQ(records[4].u.pd.value, 1);
    EXPECT_EQ(records[5].u.cd.value.red, 255);
    EXPECT_EQ(records[5].u.cd.value.green, 0);
    EXPECT_EQ(records[5].u.cd.value.blue, 127);
    EXPECT_EQ(records[5].u.cd.value.alpha, 77);  // kept
    EXPECT_EQ(records[8].u.bd.value, 1);
    EXPECT_EQ(records[9].u.sd.value, -3);
    EXPECT_EQ(records[10].u.ad.value, -1877468);
    EXPECT_EQ(records[11].u.ad.value, 0);
    EXPECT_EQ(records[12].u.ad.value, Fixed(180));
    // Every record written gets CHANGED_VALUE, including all three angle records of Rot.
    for (const int index : {1, 2, 3, 4, 5, 8, 9, 10, 11, 12}) {
        EXPECT_EQ(records[index].uu.change_flags, PF_ChangeFlag_CHANGED_VALUE) << index;
    }
    // The layer, both points and Anchor were not written, so their flags stay 0.
    for (const int index : {0, 6, 7, 13}) {
        EXPECT_EQ(records[index].uu.change_flags, 0) << index;
    }
    // Values the host cannot hold fail instead of wrapping.
    EXPECT_TRUE(Throws([&] { setter.SetDouble(3, 1e9); }, TextPart("outside the host's fixed-point range")));
    // The failed write leaves the earlier value in place.
    EXPECT_EQ(records[3].u.ad.value, -1877468);
}

TEST_F(HostBoundary, CustomValuesLiveInTheirHandles) {
    TextValue value;
    // The handle points at a master pointer that holds the value object, so reads and writes
    // through the handle reach value itself.
    void* master = &value;
    records[14].u.arb_d.value = reinterpret_cast<PF_Handle>(&master);
    const auto call = Call();
    nq::ParameterCurrentValueGetterAE getter(*manager, composition, pointers);
    // Description 13 is Ramp at host 14; the text comes back through ToJSON as stored.
    EXPECT_EQ(getter.GetCustom(13), "\"stored\"");
    nq::ParameterValueSetterAE setter(*manager, composition, pointers);
    // The setter writes through the handle with FromJSON, so the change shows up in value.mText.
    setter.SetCustom(13, "Text", "[1,2]");
    EXPECT_EQ(value.mText, "[1,2]");
    EXPECT_EQ(records[14].uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
    nq::ParameterTemporalValueGetterAE temporal(*manager, composition);
    // The temporal getter's checkout copies record 14 with the same handle, so it sees the text
    // just written.
    EXPECT_EQ(temporal.DoGetCustom(manager->GetDescription(13), nq::Time{0, 1, 24}), "[1,2]");
    // Description 8 is the On checkbox, which cannot be read as a custom value.
    EXPECT_TRUE(Throws([&] { getter.GetCustom(8); }, TextPart("Unsupported control type 12")));
    // With no handle, the read fails and names the parameter.
    records[14].u.arb_d.value = nullptr;
    EXPECT_TRUE(Throws([&] { getter.GetCustom(13); }, TextPart("Parameter \"Ramp\" has no value handle")));
}

TEST_F(HostBoundary, ConversionFunctionsTable) {
    PF_AngleDef angle{};
    const std::pair<double, PF_Fixed> angles[] = {{0.0, 0}, {-0.5, -1877468}, {std::numbers::pi, Fixed(180)},
                                                  {std::numbers::pi / 2, Fixed(90)}};
    // Each angle goes to 16.16 degrees and back; the round trip is only within 1e-6 because 16.16
    // drops the finer bits.
    for (const auto& [radians, fixed] : angles) {
        nq::AngleToHostAE(angle, radians);
        EXPECT_EQ(angle.value, fixed) << radians;
        EXPECT_NEAR(nq::AngleFromHostAE(angle), radians, 1e-6) << radians;
    }
    PF_ColorDef color{};
    const std::pair<glm::vec3, std::array<int, 3>> colors[] = {
        {{1.2f, -0.1f, 0.5f}, {255, 0, 127}}, {{0, 1, 0.2f}, {0, 255, 51}}, {{NAN, 2, -2}, {0, 255, 0}}};
    for (const auto& [value, bytes] : colors) {
        nq::ColorToHostAE(color, value);
        EXPECT_EQ((std::array<int, 3>{color.value.red, color.value.green, color.value.blue}), bytes);
    }
    PF_PopupDef popup{};
    // Popup choices 0-2 map to host values 1-3 and back.
    for (int choice = 0; choice < 3; ++choice) {
        nq::PopupToHostAE(popup, choice);
        EXPECT_EQ(popup.value, choice + 1);
        EXPECT_EQ(nq::PopupFromHostAE(popup), choice);
    }
    PF_FloatSliderDef slider{};
    // The flag marks a percent slider: 0.5 is written as 50, and reading 50 without the flag
    // returns 50.
    nq::FloatSliderToHostAE(slider, 0.5, true);
    EXPECT_EQ(slider.value, 50.0);
    EXPECT_EQ(nq::FloatSliderFromHostAE(slider, true), 0.5);
    EXPECT_EQ(nq::FloatSliderFromHostAE(slider, false), 50.0);
    PF_PointDef point{};
    // Each axis is divided by its own scale: 100.25 / 2 = 50.125 and -3 / 4 = -0.75, and reading
    // multiplies them back.
    nq::PointToHostAE(point, {100.25f, -3.0f}, {2.0, 4.0});
    EXPECT_EQ(point.x_value, Fixed(50.125));
    EXPECT_EQ(point.y_value, Fixed(-0.75));
    EXPECT_EQ(nq::PointFromHostAE(point, {2.0, 4.0}), glm::vec2(100.25f, -3.0f));
    // A zero scale on either axis fails instead of dividing by zero.
    EXPECT_TRUE(Throws([&] { nq::PointToHostAE(point, {1, 1}, {0.0, 1.0}); }, TextPart("The point scale is zero")));
}

TEST_F(HostBoundary, UnsupportedControlsAndSkippedParametersFail) {
    // Not const: the test changes this call's own in_data below.
    auto call = Call();
    nq::ParameterCurrentValueGetterAE getter(*manager, composition, pointers);
    // The On checkbox cannot be read as a double, and the Center point cannot be read as a vec3.
    EXPECT_TRUE(Throws([&] { getter.GetDouble(8); }, TextPart(Message("nq::ParameterCurrentValueGetterAE::DoGetDouble", "Unsupported control type 12"))));
    EXPECT_TRUE(Throws([&] { getter.GetVec3(6); }, TextPart(Message("nq::ParameterCurrentValueGetterAE::DoGetVec3", "Unsupported control type 10"))));
    // Skipped is excluded from AE by skipAPI, so it has no host index to read.
    EXPECT_TRUE(Throws([&] { getter.GetDouble(12); }, TextPart("Parameter \"Skipped\" has no host parameter on this host")));
    nq::ParameterValueSetterAE setter(*manager, composition, pointers);
    EXPECT_TRUE(Throws([&] { setter.SetDouble(8, 1); }, TextPart(Message("nq::ParameterValueSetterAE::DoSetDouble", "Unsupported control type 12"))));
    // Alpha is a slider and cannot take a vec3.
    EXPECT_TRUE(Throws([&] { setter.SetVec3(1, {}); }, TextPart(Message("nq::ParameterValueSetterAE::DoSetVec3", "Unsupported control type 6"))));
    nq::ParameterTemporalValueGetterAE temporal(*manager, composition);
    // The temporal getter reports the same type errors, naming its own methods.
    nq::ParameterCurrentValueGetterFromTemporal atNow(*manager, composition, &temporal);
    EXPECT_TRUE(Throws([&] { atNow.GetDouble(8); }, TextPart(Message("nq::ParameterTemporalValueGetterAE::DoGetDouble", "Unsupported control type 12"))));
    EXPECT_TRUE(Throws([&] { atNow.GetVec3(6); }, TextPart(Message("nq::ParameterTemporalValueGetterAE::DoGetVec3", "Unsupported control type 10"))));
    // A parameter array shorter than the description says.
    call.In().num_params = 5;
    EXPECT_TRUE(Throws([&] { getter.GetBool(8); }, TextPart("Host parameter 8 of \"On\" is not among the 5 parameters of this call")));
}

TEST_F(HostBoundary, TemporalReadsCheckOutAtTheAskedTime) {
    const auto call = Call();
    // Alpha 0, red 255, green 255, blue 0, read as (1, 1, 0).
    records[5].u.cd.value = {0, 255, 255, 0};
    records[10].u.ad.value = Fixed(90);
    nq::ParameterTemporalValueGetterAE temporal(*manager, composition);
    // The fixture's Checkout returns the time as Depth's value, so a read at time 10 gives 10.0.
    EXPECT_EQ(temporal.DoGetDouble(manager->GetDescription(2), nq::Time{10, 1, 24}), 10.0);
    {
        // Fixed to the call's time.
        nq::ParameterCurrentValueGetterFromTemporal atNow(*manager, composition, &temporal);
        // With no time given, the reads are at the call's time, 48.
        EXPECT_EQ(atNow.GetDouble(2), 48.0);
        EXPECT_EQ(atNow.GetVec3(5), glm::vec3(1, 1, 0));
        EXPECT_FLOAT_EQ(atNow.GetVec3(10).x, static_cast<float>(std::numbers::pi / 2));
    }
    // One checkout per host record read, in order; the Rot read checks out records 10, 11 and 12,
    // each at the call's 48/2/24.
    EXPECT_EQ(checkoutLog, (std::vector<std::string>{"2@10/1/24", "2@48/2/24", "5@48/2/24", "10@48/2/24",
                                                     "11@48/2/24", "12@48/2/24"}));
    // Pointed at host index 99, which Checkout rejects; the error message carries the failing call
    // and its code.
    auto& description = const_cast<nq::ParameterDescription&>(manager->GetDescription(2));
    description.mHostIndex = 99;
    EXPECT_TRUE(Throws([&] { temporal.DoGetDouble(description, nq::Time{}); }, TextPart(Message("nq::ParameterTemporalValueGetterAE::DefLock::DefLock",
                      "Failed to call PF_CHECKOUT_PARAM(nq::InData(), index, time.mTime, time.mTimeStep, "
                      "time.mTimeScale, &mDef)",
                      "PF_Err_INVALID_INDEX"))));
}

TEST_F(HostBoundary, EnablingGoesThroughTheParamUtilsSuite) {
    {
        // Enabling and disabling are only done in a parameter-UI call here.
        const auto call = Call(PF_Cmd_UPDATE_PARAMS_UI);
        // On starts disabled; Seed's record keeps its zeroed flags and so counts as enabled.
        records[8].ui_flags = PF_PUI_DISABLED;
        nq::ParameterPropertiesAE properties(*manager, pointers);
        EXPECT_FALSE(properties.IsEnabled(8));
        EXPECT_TRUE(properties.IsEnabled(9));
        properties.Enable(9, true);  // already enabled: nothing to do
        EXPECT_FALSE(properties.IsChanged());
        EXPECT_TRUE(uiUpdates.empty());
        properties.Enable(8, true);
        properties.Enable(10, false);  // split angles: all three host parameters
        EXPECT_TRUE(properties.IsChanged());
        // Enabling On clears its UI flags to 0; disabling Rot sends PF_PUI_DISABLED for each of
        // its three records; every update carries PF_ParamFlag_COLLAPSE_TWIRLY.
        EXPECT_EQ(uiUpdates, (std::vector<UIUpdate>{{8, 0, PF_ParamFlag_COLLAPSE_TWIRLY},
                                                    {10, PF_PUI_DISABLED, PF_ParamFlag_COLLAPSE_TWIRLY},
                                                    {11, PF_PUI_DISABLED, PF_ParamFlag_COLLAPSE_TWIRLY},
                                                    {12, PF_PUI_DISABLED, PF_ParamFlag_COLLAPSE_TWIRLY}}));
        // The call's own records are left to the host.
        EXPECT_EQ(records[8].ui_flags, PF_PUI_DISABLED);
    }
    {
        const auto call = Call(PF_Cmd_UPDATE_PARAMS_UI);
        // From here on the suite's update fails with this code.
        updateResult = PF_Err_INVALID_CALLBACK;
        nq::ParameterPropertiesAE properties(*manager, pointers);
        EXPECT_TRUE(Throws(
            [&] { properties.Enable(9, false); },
            TextPart(Message("nq::ParameterPropertiesAE::DoEnable",
                    "Failed to call AEGPSuites().ParamUtilsSuite3()->PF_UpdateParamUI( InData()->effect_ref, "
                    "parameterIndex, &def)",
                    "PF_Err_INVALID_CALLBACK"))));
        // A failed update does not count as a change.
        EXPECT_FALSE(properties.IsChanged());
    }
}

}  // namespace
