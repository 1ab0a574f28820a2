// Custom values as parameters through EffectMain: the typed readers and the
// writer over the host's arbitrary-data handles, keyframed values read at
// any time through the host's checkout (interpolated by the plug-in's own
// callbacks), edits written back as the value or as a keyframe, and the
// failures that leave the stored value alone.

#include "ParamsHostFixture.h"

#include <PluginBase/Parameters/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterValueSetterAE.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>
#include <PluginBase/Parameters/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

namespace params4 {
namespace {

using nqtest::Contains;
using nq::test::TextPart;
using nq::test::Throws;

// Pure primary colours, used as the gradient end keys so expected colours compare exactly.
const glm::vec3 kRed(1.0f, 0.0f, 0.0f);
const glm::vec3 kGreen(0.0f, 1.0f, 0.0f);
const glm::vec3 kBlue(0.0f, 0.0f, 1.0f);

// Takes its starting value by copy, overwrites it with FromJSON, and returns it, so const test
// values can be built from text.
template <typename T>
T FromText(T value, const std::string& json) {
    value.FromJSON(json);
    return value;
}

// A single closed path with three vertices. Its nonzero path count sets it apart from the default,
// which has no paths.
nq::VectorPath2DData Square() {
    nq::VectorPath2DData path;
    path.FromJSON(R"({"paths":[{"open":false,"vertices":[{"pos":[0,0]},{"pos":[10,0]},{"pos":[10,10]}]}]})");
    return path;
}

class CustomValuesTest : public ParamsHostTest {
protected:
    // Hands a value to the store as a new handle made by the plug-in.
    PF_ParamDefUnion Handle(PF_ParamIndex index, const nq::CustomBase& value) {
        // Zero-initialised so that only arb_d.value carries data.
        PF_ParamDefUnion u{};
        // The plug-in's own scan callback turns the JSON into a handle, the same way the host
        // would when it reads stored text.
        u.arb_d.value = mStore.Arbitrary(index).Callbacks().Scan(value.ToJSON());
        return u;
    }

    // The stored value at a frame, as the host prints it.
    std::string StoredAt(PF_ParamIndex index, A_long frame) {
        // Frames are counted at 25 per second, so frame 50 is the instant two seconds in.
        return mStore.Arbitrary(index).CopyText(nq::host::ParamStore::ArbTime(frame, 25));
    }

    // Sets keys at frames 0 and 50, that is at 0 and 2 seconds, so frame 25 lies exactly halfway
    // between them.
    void Keyframes(PF_ParamIndex index, const nq::CustomBase& first, const nq::CustomBase& second) {
        mStore.SetKeyframe(index, 0, 25, Handle(index, first));
        mStore.SetKeyframe(index, 50, 25, Handle(index, second));
    }
};

TEST_F(CustomValuesTest, TypedReadersStartFromTheDefinedDefaults) {
    const auto result = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_ParamDef** params) {
        nq::ParameterCurrentValueGetterAE getter(*mManager, mComposition, params);
        // Nothing has been written yet, so each reader returns the default given when the
        // parameter was defined.
        EXPECT_EQ(getter.GetRamp(kWidth)->ToJSON(), kRampDefault);
        EXPECT_EQ(getter.GetGradient(kColors)->ToJSON(), kGradientDefault);
        const auto fog = getter.GetGradientColorSpace(kFog);
        // The fog default runs from red at position 0 to blue at position 1.
        EXPECT_EQ(fog->GetColor(0.0f, nq::GradientColorSpace::kColorSpaceLinearRGB, 0, nullptr), kRed);
        EXPECT_EQ(fog->GetColor(1.0f, nq::GradientColorSpace::kColorSpaceLinearRGB, 0, nullptr), kBlue);
        EXPECT_EQ(getter.GetVectorPath2D(kOutline)->GetNumPaths(), 0);
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
}

TEST_F(CustomValuesTest, WrittenValuesReplaceTheStoredOnes) {
    // The ramp's constructor arguments are replaced entirely by the JSON that follows.
    const nq::Ramp ramp = FromText(nq::Ramp(0, 1.0f, 1.0f), R"({"interpolation":2,"keys":[[0.5,0.25]],"type":0})");
    const nq::Gradient gradient(nq::Gradient::kKeyEased, kGreen, kRed);
    const nq::GradientColorSpace fog(nq::GradientColorSpace::kKeyConstant, kBlue, kGreen);
    const nq::VectorPath2DData outline = Square();
    const struct {
        int32_t position;
        PF_ParamIndex host;
        const nq::CustomBase* value;
    } cases[] = {{kWidth, kWidthHost, &ramp},
                 {kColors, kColorsHost, &gradient},
                 {kFog, kFogHost, &fog},
                 {kOutline, kOutlineHost, &outline}};

    const auto written = Run(PF_Cmd_USER_CHANGED_PARAM, 0, [&](PF_ParamDef** params) {
        nq::ParameterValueSetterAE setter(*mManager, mComposition, params);
        for (const auto& c : cases) {
            setter.SetCustomValue(c.position, *c.value);
        }
        // A parameter of another host is passed over.
        setter.SetCustomValue(kSkippedRamp, ramp);
    });
    ASSERT_EQ(written.err, PF_Err_NONE) << written.message;

    for (const auto& c : cases) {
        // The host's stored text must equal the plug-in's JSON for each type.
        EXPECT_EQ(StoredAt(c.host, 0), c.value->ToJSON()) << c.value->TypeName();
    }
    // Read at frame 10: the values carry no keyframes, so the value written at frame 0 holds at
    // every time.
    const auto read = Run(PF_Cmd_UPDATE_PARAMS_UI, 10, [&](PF_ParamDef** params) {
        nq::ParameterCurrentValueGetterAE getter(*mManager, mComposition, params);
        EXPECT_TRUE(getter.GetRamp(kWidth)->Equals(ramp));
        EXPECT_TRUE(getter.GetGradient(kColors)->Equals(gradient));
        EXPECT_TRUE(getter.GetGradientColorSpace(kFog)->Equals(fog));
        EXPECT_TRUE(getter.GetVectorPath2D(kOutline)->Equals(outline));
    });
    ASSERT_EQ(read.err, PF_Err_NONE) << read.message;
}

TEST_F(CustomValuesTest, KeyframedGradientsInterpolateAtAnyTime) {
    const nq::Gradient first(nq::Gradient::kKeyOklab, kRed, kBlue);
    const nq::Gradient second(nq::Gradient::kKeyOklab, kGreen, kGreen);
    Keyframes(kColorsHost, first, second);
    ASSERT_EQ(mStore.KeyframeCount(kColorsHost), 2u);

    const struct {
        nq::Time time;
        double t;  // between the keyframes at frames 0 and 50 (25 per second)
    } cases[] = {
        {{-10, 1, 25}, 0.0}, {{0, 1, 25}, 0.0},    {{25, 1, 25}, 0.5},  {{10, 1, 25}, 0.2},
        {{1000, 1, 2000}, 0.25},  // another time scale: half a second
        {{50, 1, 25}, 1.0},  {{75, 1, 25}, 1.0},
    };
    // Run at frame 25, halfway between the keys, so the call's own array holds the 0.5 blend.
    const auto result = Run(PF_Cmd_UPDATE_PARAMS_UI, 25, [&](PF_ParamDef** params) {
        // The call's own parameter array holds the value at its time.
        nq::ParameterCurrentValueGetterAE current(*mManager, mComposition, params);
        EXPECT_TRUE(current.GetGradient(kColors)->Equals(*first.Interpolate(second, 0.5)));

        nq::ParameterTemporalValueGetterAE temporal(*mManager, mComposition);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.time.mTime << "/" << c.time.mTimeScale);
            // Reads through a checkout at c.time instead of through the call's array.
            nq::ParameterCurrentValueGetterFromTemporal at(*mManager, mComposition, &temporal, c.time);
            const auto expected = first.Interpolate(second, c.t);
            EXPECT_TRUE(at.GetGradient(kColors)->Equals(*expected)) << at.GetCustom(kColors);
        }
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
}

TEST_F(CustomValuesTest, KeyframedRampAndColorSpaceGradientInterpolateByTheirTypes) {
    const nq::Ramp low = FromText(nq::Ramp(0, 1.0f, 1.0f), R"({"interpolation":1,"keys":[[0,0],[1,0]],"type":1})");
    const nq::Ramp high = FromText(nq::Ramp(0, 1.0f, 1.0f), R"({"interpolation":1,"keys":[[0,1],[1,0.5]],"type":1})");
    Keyframes(kWidthHost, low, high);
    const nq::GradientColorSpace black(nq::GradientColorSpace::kKeyMix, glm::vec3(0.0f), glm::vec3(0.0f));
    const nq::GradientColorSpace white(nq::GradientColorSpace::kKeyMix, glm::vec3(1.0f), glm::vec3(1.0f));
    Keyframes(kFogHost, black, white);

    const auto result = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_ParamDef**) {
        nq::ParameterTemporalValueGetterAE temporal(*mManager, mComposition);
        // 12/25 s is 0.48 s of the 2 s between the keys, so t = 0.24. The ramp blends key values
        // linearly: at 0 it gives 0 to 1, so 0.24, and at 1 it gives 0 to 0.5, so 0.12.
        nq::ParameterCurrentValueGetterFromTemporal quarter(*mManager, mComposition, &temporal, nq::Time{12, 1, 25});
        const auto ramp = quarter.GetRamp(kWidth);
        EXPECT_NEAR(ramp->GetValue(0.0f), 0.24f, 1e-5f);
        EXPECT_NEAR(ramp->GetValue(1.0f), 0.12f, 1e-5f);
        // Between keyframes the gradient keeps both key sets and the factor.
        const auto fog = quarter.GetGradientColorSpace(kFog);
        EXPECT_TRUE(fog->Equals(*black.Interpolate(white, 0.24)));
        const glm::vec3 grey = fog->GetColor(0.5f, nq::GradientColorSpace::kColorSpaceLinearRGB, 0, nullptr);
        // A mix between black and white at 0.24 gives 0.24 in each channel, green included.
        EXPECT_NEAR(grey.g, 0.24f, 1e-5f);
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
}

TEST_F(CustomValuesTest, EditsOfKeyframedValuesBecomeKeyframes) {
    const nq::Gradient first(nq::Gradient::kKeyOklab, kRed, kBlue);
    const nq::Gradient second(nq::Gradient::kKeyOklab, kGreen, kGreen);
    Keyframes(kColorsHost, first, second);
    const nq::Gradient edited(nq::Gradient::kKeyConstant, kBlue, kRed);

    // The edit lands at frame 25, between the two existing keys, so it adds a key there instead of
    // replacing either one.
    const auto result = Run(PF_Cmd_USER_CHANGED_PARAM, 25, [&](PF_ParamDef** params) {
        nq::ParameterValueSetterAE setter(*mManager, mComposition, params);
        setter.SetCustomValue(kColors, edited);
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    EXPECT_EQ(mStore.KeyframeCount(kColorsHost), 3u);
    EXPECT_EQ(StoredAt(kColorsHost, 25), edited.ToJSON());
    // The keys at frames 0 and 50 keep their own values.
    EXPECT_EQ(StoredAt(kColorsHost, 0), first.ToJSON());
    EXPECT_EQ(StoredAt(kColorsHost, 50), second.ToJSON());
}

TEST_F(CustomValuesTest, UnchangedValuesAndFailedEditsLeaveTheStoredValue) {
    const std::string before = StoredAt(kColorsHost, 0);
    // Recorded so the checks below can show that no handle is leaked or left over.
    const size_t handles = mHost.Handles().LiveCount();

    // Read but not written: the call's copy goes back to the plug-in.
    auto result = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_ParamDef** params) {
        nq::ParameterCurrentValueGetterAE getter(*mManager, mComposition, params);
        EXPECT_EQ(getter.GetGradient(kColors)->ToJSON(), before);
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    // The copy handed out for the read went back, so the live handle count is unchanged.
    EXPECT_EQ(mHost.Handles().LiveCount(), handles);

    // Malformed text fails the call; nothing of it is taken.
    result = Run(PF_Cmd_USER_CHANGED_PARAM, 0, [&](PF_ParamDef** params) {
        nq::ParameterValueSetterAE setter(*mManager, mComposition, params);
        // The malformed text makes the call fail with PF_Err_INTERNAL_STRUCT_DAMAGED, and the
        // stored text and handle count stay as they were.
        setter.SetCustom(kColors, "Gradient", R"({"keys":[[0.5,{"color":[0,1,0],"type":0}]],"useOklabInsteadOfLinear":3})");
    });
    EXPECT_EQ(result.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(Contains(result.message, "Unexpected exception with message")) << result.message;
    EXPECT_EQ(StoredAt(kColorsHost, 0), before);
    EXPECT_EQ(mHost.Handles().LiveCount(), handles);

    // A value of a parameter this host does not have.
    result = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_ParamDef** params) {
        nq::ParameterCurrentValueGetterAE getter(*mManager, mComposition, params);
        // Throws catches this exception inside the call, so the command itself still ends with
        // PF_Err_NONE.
        EXPECT_TRUE(Throws([&] { getter.GetRamp(kSkippedRamp); }, TextPart("with message \"Parameter \"Other Ramp\" has no host parameter on this host\"")));
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
}

TEST_F(CustomValuesTest, AValueThePluginCannotCopyFailsTheCheckout) {
    const nq::Gradient first(nq::Gradient::kKeyOklab, kRed, kBlue);
    const nq::Gradient second(nq::Gradient::kKeyOklab, kGreen, kGreen);
    Keyframes(kColorsHost, first, second);
    const auto result = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_ParamDef**) {
        nq::ParameterTemporalValueGetterAE temporal(*mManager, mComposition);
        nq::ParameterCurrentValueGetterFromTemporal at(*mManager, mComposition, &temporal, nq::Time{25, 1, 25});
        // The interpolated value needs a new handle, which the host refuses.
        mHost.Calls().FailCall("host_new_handle", 1, nq::host::FaultMode::Once);
        EXPECT_TRUE(Throws([&] { at.GetGradient(kColors); }, TextPart("with message \"Failed to call PF_CHECKOUT_PARAM(nq::InData(), index, time.mTime, "
                             "time.mTimeStep, time.mTimeScale, &mDef)\" and code PF_Err_OUT_OF_MEMORY")));
        // The next read gets its handle.
        EXPECT_TRUE(at.GetGradient(kColors)->Equals(*first.Interpolate(second, 0.5)));
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    // Both checkouts, the failed one included, were returned, and reading added no keyframes.
    EXPECT_EQ(mStore.OutstandingCheckouts(), 0);
    EXPECT_EQ(mStore.KeyframeCount(kColorsHost), 2u);
}

}  // namespace
}  // namespace params4
