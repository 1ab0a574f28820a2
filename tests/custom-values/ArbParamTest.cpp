// The host's lifecycle of arbitrary-data parameters, driven through the
// plug-in's callbacks: the parameter array gets copies, changed values are
// compared and replaced, keyframes interpolate, projects save and load the
// flat form, and copy and paste go through the printed text.

#include <NqHost/ArbParam.h>

#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ArbTestPlugin.h"
#include "CustomValueSamples.h"

namespace nq {
namespace {

using ::testing::HasSubstr;

// End colours for the gradients; the keyframe tests mix red with blue or green, so the expected
// halfway values are simple, such as 0.5 per channel.
const glm::vec3 kRed(1.0f, 0.0f, 0.0f);
const glm::vec3 kGreen(0.0f, 1.0f, 0.0f);
const glm::vec3 kBlue(0.0f, 0.0f, 1.0f);

// Adds to the host fixture a way to build one arbitrary-data parameter per value type and to move
// values in and out of it as JSON text through the plug-in's own callbacks.
class ArbParamTest : public testing::ArbHostFixture {
protected:
    // A parameter defined the way the plug-in defines it: the default handle
    // made by the type's handler, the handler as the refcon.
    template <typename T>
    std::unique_ptr<host::ArbParam> MakeParam(PF_ParamIndex index = 1) {
        // Zero-initialized, so only the refcon and the default handle are set; the parameter
        // builds its current value from that default, which is why construction adds two live
        // handles.
        PF_ArbitraryDef def{};
        def.refconPV = static_cast<ArbHandlerBaseAE*>(&ArbHandlerAE<T>::Get());
        // The default handle is made by the plug-in's New callback; destroying the parameter
        // releases it, as the handle count in ParameterArrayGetsACopy shows.
        def.dephault = CallbacksFor<T>(index).New();
        return std::make_unique<host::ArbParam>(*mInstance, index, def);
    }

    // Reads the value at a time by printing it through CopyText and parsing that into a fresh
    // default, so every comparison in these tests goes through the JSON form.
    template <typename T>
    T Read(host::ArbParam& param, A_long time) {
        T value = ReadDefault<T>();
        value.FromJSON(param.CopyText(time));
        return value;
    }

    // Specialized below for the three types these tests put in a parameter.
    template <typename T>
    static T ReadDefault();

    // Scans the value's JSON into a new handle; SetValue and SetKeyframe take it, and the
    // unchanged handle counts after each call show that whichever handle is not kept gets
    // disposed.
    template <typename T>
    PF_ArbitraryH Make(host::ArbParam& param, const T& value) {
        return param.Callbacks().Scan(value.ToJSON());
    }
};

template <>
Gradient ArbParamTest::ReadDefault<Gradient>() {
    return GradientSample::Default();
}
template <>
GradientColorSpace ArbParamTest::ReadDefault<GradientColorSpace>() {
    return GradientColorSpaceSample::Default();
}
template <>
Ramp ArbParamTest::ReadDefault<Ramp>() {
    return RampSample::Default();
}

// Counts: construction adds the default and the value (+2); a checkout is a separate but equal
// handle (+3); checking it in and destroying the parameter each bring the count back.
TEST_F(ArbParamTest, ParameterArrayGetsACopy) {
    const size_t before = LiveHandles();
    auto param = MakeParam<Gradient>();
    EXPECT_EQ(LiveHandles(), before + 2);  // default and value
    PF_ArbitraryH checkedOut = param->Checkout(0);
    EXPECT_NE(checkedOut, param->GetDefault());
    EXPECT_EQ(param->Callbacks().Compare(checkedOut, param->GetDefault()), PF_ArbCompare_EQUAL);
    EXPECT_EQ(LiveHandles(), before + 3);
    param->Checkin(checkedOut);
    EXPECT_EQ(LiveHandles(), before + 2);
    param.reset();
    EXPECT_EQ(LiveHandles(), before);
}

// SetValue returns true only when the plug-in's compare says the values differ; either way the
// count returns to `before`, so the replaced or rejected handle is freed.
TEST_F(ArbParamTest, ChangedValueIsComparedReplacedAndTheOldOneDisposed) {
    auto param = MakeParam<Gradient>();
    const size_t before = LiveHandles();
    const Gradient changed(0, kRed, kBlue);
    EXPECT_TRUE(param->SetValue(Make(*param, changed)));
    EXPECT_EQ(LiveHandles(), before);
    EXPECT_TRUE(Read<Gradient>(*param, 0).Equals(changed));
    // An equal value (the selection is not compared) changes nothing and goes.
    Gradient selected = changed;
    selected.SetInteractInfo(1);
    EXPECT_FALSE(param->SetValue(Make(*param, selected)));
    EXPECT_EQ(LiveHandles(), before);
    // Still -1 because the stored value is the earlier `changed`; the selected copy compared equal
    // and was dropped.
    EXPECT_EQ(Read<Gradient>(*param, 0).GetInteractInfo(), -1);
}

// Keyframes at 0 and 10, so time 3 gives t = 3 / 10 = 0.3 and time 5 gives 0.5; before the first
// keyframe the first value holds, and at or after the last the second holds.
TEST_F(ArbParamTest, KeyframedGradientsInterpolate) {
    auto param = MakeParam<Gradient>();
    const Gradient first(3, kRed, kBlue);
    const Gradient second(3, kGreen, kGreen);
    param->SetKeyframe(0, Make(*param, first));
    param->SetKeyframe(10, Make(*param, second));
    EXPECT_EQ(param->GetKeyframeCount(), 2u);
    const size_t before = LiveHandles();

    const struct {
        A_long time;
        double t;  // between the keyframes; -1 before, 2 after
    } cases[] = {{-5, -1}, {0, 0}, {3, 0.3}, {5, 0.5}, {10, 2}, {20, 2}};
    for (const auto& c : cases) {
        const Gradient value = Read<Gradient>(*param, c.time);
        // Time -5 (t -1) and time 0 (t 0) must both read exactly the first keyframe.
        if (c.t < 0 || c.t == 0) {
            EXPECT_TRUE(value.Equals(first)) << c.time;
        } else if (c.t > 1) {
            EXPECT_TRUE(value.Equals(second)) << c.time;
        } else {
            EXPECT_TRUE(value.Equals(*first.Interpolate(second, c.t))) << c.time;
        }
    }
    // At time 5 the key at 0 mixes red (1, 0, 0) and green (0, 1, 0) at 0.5, giving red and green
    // channels of 0.5.
    const Gradient middle = Read<Gradient>(*param, 5);
    const glm::vec3 left = middle.GetKeys().at(0.0f).mColor;
    EXPECT_NEAR(left.r, 0.5f, 1e-6f);
    EXPECT_NEAR(left.g, 0.5f, 1e-6f);
    // The reads above left no handles behind.
    EXPECT_EQ(LiveHandles(), before);
}

// Colour-space gradients are not mixed at keyframes: the result keeps both key sets plus a blend
// factor, here time 1 between keyframes 0 and 4, so t = 0.25.
TEST_F(ArbParamTest, KeyframedColourSpaceGradientsKeepBothKeySets) {
    auto param = MakeParam<GradientColorSpace>();
    param->SetKeyframe(0, Make(*param, GradientColorSpace(0, kRed, kRed)));
    param->SetKeyframe(4, Make(*param, GradientColorSpace(0, kBlue, kBlue)));
    const GradientColorSpace value = Read<GradientColorSpace>(*param, 1);
    EXPECT_TRUE(value.GetInterpolationMode());
    EXPECT_EQ(value.GetInterpolationT(), 0.25);
    // Sampling in linear RGB blends the two sets: 0.75 of red plus 0.25 of blue gives r 0.75 and b
    // 0.25.
    const glm::vec3 sampled = value.GetColor(0.5f, GradientColorSpace::kColorSpaceLinearRGB, 0, nullptr);
    EXPECT_NEAR(sampled.r, 0.75f, 1e-6f);
    EXPECT_NEAR(sampled.b, 0.25f, 1e-6f);
}

// SetValue with a time that lands on a keyframe replaces that keyframe instead of adding one.
TEST_F(ArbParamTest, ChangeAtAKeyframeReplacesIt) {
    auto param = MakeParam<Ramp>();
    param->SetKeyframe(0, Make(*param, Ramp(1, 0.0f, 0.0f)));
    param->SetKeyframe(8, Make(*param, Ramp(1, 1.0f, 1.0f)));
    const size_t before = LiveHandles();
    EXPECT_TRUE(param->SetValue(Make(*param, Ramp(1, 0.5f, 0.5f)), 8));
    EXPECT_EQ(LiveHandles(), before);
    EXPECT_TRUE(Read<Ramp>(*param, 8).Equals(Ramp(1, 0.5f, 0.5f)));
    // Time 4 is halfway between the flat 0.0 ramp at 0 and the new flat 0.5 ramp at 8, so every
    // position reads 0.25.
    EXPECT_NEAR(Read<Ramp>(*param, 4).GetValue(0.3f), 0.25f, 1e-6f);
}

// Save yields the static value and each keyframe as the type's binary record; loading into a
// second parameter must rebuild both.
TEST_F(ArbParamTest, SaveAndLoadFlattenAndUnflatten) {
    auto param = MakeParam<Ramp>();
    Ramp bezier(0, 0.0f, 1.0f);
    bezier.SetInterpolation(Ramp::kInterpolationBezier);
    bezier.GetKeys()[0.5f] = 0.2f;
    EXPECT_TRUE(param->SetValue(Make(*param, bezier)));
    param->SetKeyframe(3, Make(*param, Ramp(1, 0.25f, 0.75f)));
    const host::ArbParam::Saved saved = param->Save();
    // ToBin called with null gives the record size, then the second call writes the record into
    // the sized buffer.
    std::vector<uint8_t> record(bezier.ToBin(nullptr));
    bezier.ToBin(record.data());
    EXPECT_EQ(saved.value, record);
    ASSERT_EQ(saved.keyframes.size(), 1u);
    EXPECT_EQ(saved.keyframes.at(3).size(), 28u);

    auto loaded = MakeParam<Ramp>(2);
    loaded->Load(saved);
    EXPECT_EQ(loaded->GetKeyframeCount(), 1u);
    EXPECT_TRUE(Read<Ramp>(*loaded, 3).Equals(Ramp(1, 0.25f, 0.75f)));
    // With the keyframes gone the loaded static value shows through, and it must be the Bezier
    // ramp saved earlier.
    loaded->RemoveKeyframes();
    EXPECT_TRUE(Read<Ramp>(*loaded, 0).Equals(bezier));
    // Neither flattening nor unflattening may resize a host handle.
    EXPECT_EQ(mHost.Calls().Count("host_resize_handle"), 0);
}

// A cut record in any keyframe must fail the whole load: the intact keyframe at 0 is not taken
// either, and the target keeps its own value and keyframe count.
TEST_F(ArbParamTest, CorruptedProjectFailsToLoadAndKeepsTheParameter) {
    auto param = MakeParam<Ramp>();
    param->SetKeyframe(0, Make(*param, Ramp(1, 0.1f, 0.2f)));
    param->SetKeyframe(5, Make(*param, Ramp(1, 0.3f, 0.4f)));
    host::ArbParam::Saved saved = param->Save();
    // 19 bytes is shorter than the record Save wrote, so the plug-in's unflatten must refuse it.
    saved.keyframes.at(5).resize(19);  // the second keyframe's record is cut
    auto target = MakeParam<Ramp>(2);
    EXPECT_TRUE(target->SetValue(Make(*target, Ramp(1, 0.9f, 0.9f))));
    const size_t before = LiveHandles();
    try {
        target->Load(saved);
        FAIL() << "a cut record was loaded";
    } catch (const host::ArbCallError& e) {
        EXPECT_EQ(e.GetErr(), PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_THAT(e.GetMessage(), HasSubstr("Failed to deserialize a ramp"));
    }
    // Handles made for records read before the failure were released.
    EXPECT_EQ(LiveHandles(), before);
    EXPECT_EQ(target->GetKeyframeCount(), 0u);
    EXPECT_TRUE(Read<Ramp>(*target, 0).Equals(Ramp(1, 0.9f, 0.9f)));
}

// Copy prints the value to text equal to ToJSON; paste scans it, and returns true only when the
// value changed.
TEST_F(ArbParamTest, CopyAndPastePrintAndScan) {
    auto source = MakeParam<GradientColorSpace>();
    const GradientColorSpace value = GradientColorSpaceSample::Sample();
    EXPECT_TRUE(source->SetValue(Make(*source, value)));
    const std::string text = source->CopyText(0);
    EXPECT_EQ(text, value.ToJSON());
    auto target = MakeParam<GradientColorSpace>(2);
    EXPECT_TRUE(target->PasteText(text));
    EXPECT_TRUE(Read<GradientColorSpace>(*target, 0).Equals(value));
    // Pasting the same text again leaves an equal value, so it reports no change.
    EXPECT_FALSE(target->PasteText(text));
}

// An empty text, a key missing its colour, and non-JSON each throw a damaged-structure error with
// the parser's message, free any handle made for them, and leave the default value.
TEST_F(ArbParamTest, MalformedPasteFailsAndLeavesNoHandle) {
    auto param = MakeParam<Gradient>();
    const size_t before = LiveHandles();
    for (const char* text : {"", "{\"keys\":[[0.5]]}", "not json"}) {
        try {
            param->PasteText(text);
            ADD_FAILURE() << "pasted " << text;
        } catch (const host::ArbCallError& e) {
            EXPECT_EQ(e.GetErr(), PF_Err_INTERNAL_STRUCT_DAMAGED);
            EXPECT_THAT(e.GetMessage(), ::testing::AnyOf(HasSubstr("parse error"), HasSubstr("out of range")));
        }
        EXPECT_EQ(LiveHandles(), before) << text;
    }
    EXPECT_TRUE(Read<Gradient>(*param, 0).Equals(GradientSample::Default()));
}

// Four threads share one parameter; thread k reads times k, k + 4, k + 8 and so on, so together
// they cover 0 to 99 once.
TEST_F(ArbParamTest, CheckoutsFromSeveralThreads) {
    auto param = MakeParam<Gradient>();
    param->SetKeyframe(0, Make(*param, Gradient(0, kRed, kRed)));
    param->SetKeyframe(100, Make(*param, Gradient(0, kBlue, kBlue)));
    const size_t before = LiveHandles();
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&, thread] {
            for (A_long time = thread; time < 100; time += 4) {
                PF_ArbitraryH handle = param->Checkout(time);
                Gradient value(0, kRed, kRed);
                value.FromJSON(param->Callbacks().Print(handle));
                // Red at time 0 and blue at time 100 mix linearly, so the blue channel at time t
                // is t / 100, e.g. 0.37 at 37.
                const float expected = static_cast<float>(time) / 100.0f;
                if (std::fabs(value.GetKeys().at(0.0f).mColor.b - expected) > 1e-5f) {
                    ++mismatches;
                }
                param->Checkin(handle);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    // Every checkout was checked in, so the count is back.
    EXPECT_EQ(LiveHandles(), before);
}

}  // namespace
}  // namespace nq
