#pragma once

// One effect instance in the in-process host: its parameter store and
// definition log, and a project whose composition holds the effect's layer.
// The entry point is the test's to give: the EffectMain linked into the test
// or one of a plug-in library loaded from disk. SetUp runs global setup,
// then parameter setup with the layer's size known (point defaults are
// placed relative to it) and attaches the effect to its layer; TearDown
// releases the parameters, runs global setdown and fails the test on
// anything left: checkouts, the store's and the project's problems, and
// whatever the plug-in borrowed from the host.

#include "HostCall.h"
#include "VulkanFixture.h"

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/ParamDefinitionLog.h>
#include <NqHost/ParamStore.h>
#include <NqHost/ProjectModel.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nq::test {

// How the effect is set up in the host.
struct EffectHostSetup {
    // Skip the test (with the reason) where the machine has no Vulkan device:
    // the effect's global setup makes its render on it.
    bool needsVulkan = false;
    // Run parameter setup and attach the effect to a layer with the
    // parameters it defined. Without, the effect is attached with
    // `attachedStreams` parameter streams of its own (no layer where 0).
    bool defineParameters = true;
    int attachedStreams = 0;
    // The layer's size, given to parameter setup; the composition's size
    // where compWidth/compHeight are 0.
    A_long width = 1920;
    A_long height = 1080;
    A_long compWidth = 0;
    A_long compHeight = 0;
    // A footage item of the layer's size as the layer's source, or a layer
    // of its own (a solid) with this name.
    bool footageSource = true;
    std::string layerName;
};

class EffectHostTest : public ::testing::Test {
protected:
    EffectHostTest(PF_EffectMainFunc entry, EffectHostSetup setup) : mSetup(std::move(setup)), mEffect(mHost, entry) {}

    void SetUp() override {
#if !defined(_WIN32)
        // (The Windows build renders with Direct3D 12; its tests run where
        // a device is given and fail where global setup cannot make one.)
        if (mSetup.needsVulkan) {
            if (const auto missing = MissingVulkanDevice()) {
                GTEST_SKIP() << "No Vulkan device: " << *missing;
            }
        }
#endif
        mEffect.InDataSettings().width = mSetup.width;
        mEffect.InDataSettings().height = mSetup.height;
        mGlobalSetup = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
        ASSERT_EQ(mGlobalSetup.err, PF_Err_NONE) << mGlobalSetup.message;
        mSetUp = true;
        int streams = mSetup.attachedStreams;
        if (mSetup.defineParameters) {
            const auto params = mStore.Setup();
            ASSERT_EQ(params.err, PF_Err_NONE) << params.message;
            ASSERT_TRUE(mStore.Problems().empty()) << nq::host::testing::JoinProblems(mStore.Problems());
            streams = mStore.Count();
        } else if (streams == 0) {
            return;
        }

        mComp = &mModel.AddComp("Comp 1", mSetup.compWidth > 0 ? mSetup.compWidth : mSetup.width,
                                mSetup.compHeight > 0 ? mSetup.compHeight : mSetup.height);
        if (mSetup.footageSource) {
            mSource = &mModel.AddFootageItem("Source", u"/footage/source.png", mSetup.width, mSetup.height);
            mLayer = &mModel.AddLayer(*mComp, mSource);
        } else {
            mLayer = &mModel.AddLayer(*mComp, nullptr, mSetup.layerName);
        }
        mStreams = &mModel.AttachEffect(mEffect.GetEffectRef(), *mLayer, streams);
    }

    void TearDown() override {
        if (!mSetUp) {
            return;
        }
        mStore.Release();
        EXPECT_EQ(mStore.OutstandingCheckouts(), 0);
        const auto setdown = mEffect.Call(PF_Cmd_GLOBAL_SETDOWN);
        EXPECT_EQ(setdown.err, PF_Err_NONE) << setdown.message;
        EXPECT_EQ(mEffect.GetGlobalData(), nullptr);
        EXPECT_TRUE(mStore.Problems().empty()) << nq::host::testing::JoinProblems(mStore.Problems());
        EXPECT_TRUE(mLog.Problems().empty()) << nq::host::testing::JoinProblems(mLog.Problems());
        const auto problems = mModel.Problems();
        EXPECT_TRUE(problems.empty()) << "project:" << nq::host::testing::JoinProblems(problems);
        EXPECT_EQ(mHost.Handles().LiveCount(), 0u);
        NQ_EXPECT_HOST_CLEAN(mHost);
    }

    // One running host call of the effect with the instance's settings, for
    // reaching the plug-in object through the thread context.
    class Call : public HostCall {
    public:
        explicit Call(EffectHostTest& test, PF_Cmd cmd = PF_Cmd_SMART_RENDER)
            : HostCall(test.mHost, cmd, test.CallIn()) {}
    };

    // The instance's settings with its reference and global data.
    PF_InData CallIn() {
        PF_InData in = mEffect.InDataSettings();
        in.effect_ref = mEffect.GetEffectRef();
        in.global_data = mEffect.GetGlobalData();
        return in;
    }

    // The host parameter of description position `position`; fixtures that
    // set values by position say where their plug-in's description is.
    virtual PF_ParamIndex HostIndex(int32_t position) {
        ADD_FAILURE() << "this fixture has no description to find position " << position << " in";
        return 0;
    }

    using Change = std::function<void(PF_ParamDefUnion&)>;

    // The stored value of description position `position`, changed by
    // `change`, becomes its value (or its keyframe at `frame` / 25 s).
    void SetValue(int32_t position, const Change& change) {
        PF_ParamDefUnion value = mStore.Definition(HostIndex(position)).u;
        change(value);
        mStore.SetValue(HostIndex(position), value);
    }
    void KeyValue(int32_t position, A_long frame, const Change& change) {
        PF_ParamDefUnion value = mStore.Definition(HostIndex(position)).u;
        change(value);
        mStore.SetKeyframe(HostIndex(position), frame, 25, value);
    }
    // Popup items counted from 0, as the description does; the host counts
    // them from 1.
    void SetPopup(int32_t position, A_long item) {
        SetValue(position, [&](PF_ParamDefUnion& u) { u.pd.value = item + 1; });
    }
    void SetFloat(int32_t position, double number) {
        SetValue(position, [&](PF_ParamDefUnion& u) { u.fs_d.value = number; });
    }
    void SetCheckbox(int32_t position, bool on) {
        SetValue(position, [&](PF_ParamDefUnion& u) { u.bd.value = on ? 1 : 0; });
    }
    void SetPoint3(int32_t position, double x, double y, double z) {
        SetValue(position, [&](PF_ParamDefUnion& u) {
            u.point3d_d.x_value = x;
            u.point3d_d.y_value = y;
            u.point3d_d.z_value = z;
        });
    }
    PF_ParamDef Stored(int32_t position) { return mStore.Definition(HostIndex(position)); }

    EffectHostSetup mSetup;
    nq::host::Host mHost;
    nq::host::ProjectModel mModel{mHost};
    nq::host::EffectInstance mEffect;
    nq::host::ParamStore mStore{mEffect};
    nq::host::ParamDefinitionLog mLog{mEffect, &mStore};
    nq::host::CallResult mGlobalSetup;
    nq::host::ProjectItem* mComp = nullptr;
    nq::host::ProjectItem* mSource = nullptr;
    nq::host::ProjectLayer* mLayer = nullptr;
    nq::host::ProjectEffect* mStreams = nullptr;
    bool mSetUp = false;
};

}  // namespace nq::test
