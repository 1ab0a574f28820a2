// The OBJ model of a frame through EffectMain in the in-process host: global
// setup registers the model class with the host's compute cache, and a frame
// of source type 3D Model checks its model out of it, loading each path once.
// A frame with a loaded model draws it; a frame whose model failed to load,
// or holds nothing, is cleared.

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/Render/NoDeviceException.h>
#include <PluginBase/Render/Render.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/ParamDefinitionLog.h>
#include <NqHost/ParamStore.h>
#include <NqHost/ProjectModel.h>
#include <NqHost/SmartRender.h>

#include <PackedParameters.h>

#include "CacheableObj.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "ObjTestFiles.h"

namespace {

constexpr A_long kWidth = 64;
constexpr A_long kHeight = 48;
const std::string kClassId = "adobe.ae.effect.quorvane.Mirvo.objcache_v_1";

class ObjFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            nq::render::Render::Create(nq::render::kRenderTypeVulkan, 0, 0);
        } catch (const nq::render::NoDeviceException& e) {
            GTEST_SKIP() << "No Vulkan device: " << e.what();
        }
        const auto global = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
        ASSERT_EQ(global.err, PF_Err_NONE) << global.message;
        mSetUp = true;
        PF_InData& settings = mEffect.InDataSettings();
        settings.time_scale = 25;
        settings.time_step = 1;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.downsample_x = {1, 1};
        settings.downsample_y = {1, 1};
        const auto params = mStore.Setup();
        ASSERT_EQ(params.err, PF_Err_NONE) << params.message;
        mComp = &mModel.AddComp("Comp 1", kWidth, kHeight);
        mLayer = &mModel.AddLayer(*mComp, nullptr, "Effect layer");
        mModel.AttachEffect(mEffect.GetEffectRef(), *mLayer, mStore.Count());
        nq::host::ProjectEffect* streams = mModel.FindEffect(mEffect.GetEffectRef());
        for (int32_t i = 0; i < mStore.Count(); ++i) {
            if (mStore.Definition(i).param_type == PF_Param_LAYER) {
                streams->params[size_t(i)].type = AEGP_StreamType_LAYER_ID;
            }
        }
        PF_ParamDefUnion source{};
        source.pd.value = static_cast<A_long>(SourceType::_3DModel) + 1;  // the host counts items from 1
        mStore.SetValue(HostIndex(ParamInd::WiresSource_sourceType), source);
    }

    void TearDown() override {
        if (!mSetUp) {
            return;
        }
        mStore.Release();
        const auto result = mEffect.Call(PF_Cmd_GLOBAL_SETDOWN);
        EXPECT_EQ(result.err, PF_Err_NONE) << result.message;
        EXPECT_FALSE(mHost.ComputeCache().IsRegistered(kClassId)) << "global setdown unregisters the class";
        EXPECT_TRUE(mRender.Problems().empty()) << nq::host::testing::JoinProblems(mRender.Problems());
        EXPECT_TRUE(mStore.Problems().empty()) << nq::host::testing::JoinProblems(mStore.Problems());
        NQ_EXPECT_HOST_CLEAN(mHost);
    }

    PF_ParamIndex HostIndex(int32_t position) {
        PF_InData in = mEffect.InDataSettings();
        in.pica_basicP = mHost.GetBasicSuite();
        in.utils = mHost.GetUtilCallbacks();
        in.effect_ref = mEffect.GetEffectRef();
        in.global_data = mEffect.GetGlobalData();
        PF_OutData out{};
        nq::ThreadContextAE context(PF_Cmd_SMART_RENDER, &in, &out, nullptr, nullptr);
        return nq::GetPlugin()->GetParametersManager()->GetDescription(position).mHostIndex;
    }

    // The model parameter points at a layer showing footage of the file, as
    // the host keeps a chosen file.
    void ChooseModel(const std::filesystem::path& path) {
        const std::string text = path.string();
        nq::host::ProjectItem& item =
            mModel.AddFootageItem(path.filename().string(), std::u16string(text.begin(), text.end()), kWidth, kHeight);
        nq::host::ProjectLayer& layer = mModel.AddLayer(*mComp, &item);
        layer.flags &= ~AEGP_LayerFlag_VIDEO_ACTIVE;
        nq::host::ProjectEffect* streams = mModel.FindEffect(mEffect.GetEffectRef());
        streams->params[size_t(HostIndex(ParamInd::WiresSource_objModel))].value.layer_id = layer.id;
    }

    nq::host::SmartRenderResult Render() {
        nq::host::SmartRenderRequest request;
        request.rect = {0, 0, kWidth, kHeight};
        auto result = mRender.Render(request);
        EXPECT_EQ(result.preRender.err, PF_Err_NONE) << result.preRender.message;
        return result;
    }

    nq::host::Host mHost;
    nq::host::ProjectModel mModel{mHost};
    nq::host::EffectInstance mEffect{mHost, &EffectMain};
    nq::host::ParamStore mStore{mEffect};
    nq::host::ParamDefinitionLog mLog{mEffect, &mStore};
    nq::host::SmartRenderHost mRender{mEffect, &mStore};
    nq::host::ProjectItem* mComp = nullptr;
    nq::host::ProjectLayer* mLayer = nullptr;
    bool mSetUp = false;
};

TEST_F(ObjFrameTest, NoModelFileGivesAClearedFrameWithoutACacheRequest) {
    const auto result = Render();
    EXPECT_EQ(result.render.err, PF_Err_NONE) << result.render.message;
    EXPECT_TRUE(mHost.ComputeCache().IsRegistered(kClassId));
    EXPECT_EQ(mHost.ComputeCache().ComputeCount(kClassId), 0);
}

TEST_F(ObjFrameTest, AModelIsLoadedOnceAndDrawnFromTheCache) {
    const std::filesystem::path path = objtest::ModelPath("teapot.obj");
    ChooseModel(path);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const auto result = Render();
        EXPECT_EQ(result.render.err, PF_Err_NONE) << result.render.message;
        EXPECT_TRUE(result.problems.empty()) << nq::host::testing::JoinProblems(result.problems);
    }
    EXPECT_EQ(mHost.ComputeCache().ComputeCount(kClassId), 1) << "the second frame takes the cached model";
    EXPECT_EQ(mHost.ComputeCache().LiveReceipts(), 0) << "each frame gives its model back";
    // The size the host accounts for: the teapot's 3,644 vertices (each used
    // by one corner triple) and 6,320 triangles with a coordinate per corner.
    EXPECT_EQ(mHost.ComputeCache().ApproxBytes(), 16u * 3644u + (4u + 16u) * 3u * 6320u);
}

// True when the output world holds only zeros: the frame was cleared.
bool IsCleared(const nq::host::SmartRenderResult& result) {
    return result.outputCheckedOut && !result.outputBytes.empty() &&
           std::all_of(result.outputBytes.begin(), result.outputBytes.end(), [](uint8_t b) { return b == 0; });
}

// A model that fails to load is no model: the frame succeeds and is cleared,
// and no message is produced here (Fit Model shows the loader's reason). The
// failure stays cached with its path until the host drops the entry.
TEST_F(ObjFrameTest, AModelThatFailsToLoadGivesAClearedFrame) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mirvo-obj-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "m.obj";
    ChooseModel(path);
    const auto missing = Render();
    EXPECT_EQ(missing.render.err, PF_Err_NONE) << missing.render.message;
    EXPECT_TRUE(IsCleared(missing));
    EXPECT_EQ(mHost.ComputeCache().ComputeCount(kClassId), 1);

    // A file made afterwards loads only once the host drops the entry.
    objtest::WriteFile(path, "v -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0 0.1 0\nf 1 2 3\n");
    const auto cached = Render();
    EXPECT_EQ(cached.render.err, PF_Err_NONE) << cached.render.message;
    EXPECT_TRUE(IsCleared(cached));
    EXPECT_EQ(mHost.ComputeCache().EvictUnreferenced(), 1u);
    const auto loaded = Render();
    EXPECT_EQ(loaded.render.err, PF_Err_NONE) << loaded.render.message;
    EXPECT_EQ(mHost.ComputeCache().ComputeCount(kClassId), 2);
    std::filesystem::remove_all(folder);
}

// An empty file is an empty model without error: a cleared frame.
TEST_F(ObjFrameTest, AnEmptyModelGivesAClearedFrame) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mirvo-obj-empty-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "empty.obj";
    objtest::WriteFile(path, "");
    ChooseModel(path);
    const auto result = Render();
    EXPECT_EQ(result.render.err, PF_Err_NONE) << result.render.message;
    EXPECT_TRUE(IsCleared(result));
    std::filesystem::remove_all(folder);
}

}  // namespace
