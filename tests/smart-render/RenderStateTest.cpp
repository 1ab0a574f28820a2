// The render state built from the effect's hooks: the hooks are asked in
// part order with the call's getters, the camera and lights only when the
// effect needs them, and the packed blocks come from the manager's packer.

#include "ExpectThrow.h"
#include "SmartRenderFixture.h"

#include <PluginBase/Parameters/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cstring>

namespace {

using smartrender::Get;
using Type = nq::PluginStatePartType;

// The seven part types of a full render state, listed in type order.
constexpr std::array<Type, 7> kRenderTypes = {Type::Camera,           Type::CommonData, Type::Lights,
                                              Type::PackedParameters, Type::PreDraw,    Type::Draw,
                                              Type::DrawBinary};

class RenderStateTest : public SmartRenderTest {
protected:
    // The state of the given types, built in a host call with the call's
    // getters at the current time.
    nq::PluginState Make(std::span<const Type> types) {
        Call call(*this);
        nq::PluginBase& plugin = *nq::GetPlugin();
        const nq::ParametersManagerBase& manager = *plugin.GetParametersManager();
        const nq::SpatialValues spatial = nq::SpatialValues::Identity();
        nq::ParameterTemporalValueGetterAE temporal(manager, spatial);
        nq::ParameterCurrentValueGetterFromTemporal current(manager, spatial, &temporal);
        // MakeState asks the hooks only for the parts of the given types.
        return plugin.MakeState(current, temporal, types);
    }
};

TEST_F(RenderStateTest, HooksFillEveryPartInTypeOrder) {
    PF_ParamDefUnion level{};
    level.fs_d.value = 0.75;
    // Level 0.75, visible in the hooks' log and in the packed block.
    mStore.SetValue(smartrender::kLevelPosition, level);
    Get().needCamera = true;
    Get().camera.mFocalLength = 123.0f;
    Get().camera.mView = glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f});
    Get().needLights = true;
    Get().lights.resize(2);
    Get().lights[1].mIntensity = 4.0f;
    Get().globalTransform = glm::scale(glm::mat4(1.0f), {2.0f, 2.0f, 2.0f});
    // Anti-aliasing on shows as mMSAA 1 in the header.
    Get().antiAliasing = true;
    Get().drawData = {{"ObjModel", "model.obj"}};
    Get().drawBinary = "bin";

    const nq::PluginState state = Make(kRenderTypes);
    // NeedCamera and NeedLights run before their getters, and the level-dependent hooks see 0.75.
    EXPECT_EQ(Get().log, (std::vector<std::string>{"GetGlobalTransform", "IsAntiAliasingEnabled",
                                                   "NeedCamera level 0.75", "GetCamera", "NeedLights", "GetLights",
                                                   "PrepareParameterScript level 0.75", "GetPreDrawData level 0.75",
                                                   "GetDrawData", "WriteDrawBinary"}));
    const nq::PluginStateView view = state.GetView();
    const nq::PluginStateHeader header = view.GetHeader();
    EXPECT_EQ(header.mGlobalTransform, Get().globalTransform);
    EXPECT_EQ(header.mMSAA, 1);
    EXPECT_EQ(view.GetCamera().mFocalLength, 123.0f);
    EXPECT_EQ(view.GetCamera().mView, Get().camera.mView);
    ASSERT_EQ(view.GetLights().size(), 2u);
    EXPECT_EQ(view.GetLights()[1].mIntensity, 4.0f);
    EXPECT_EQ(view.GetPreDrawData(), (nlohmann::json{{"Level", 0.75}, {"Name", "Pr\u00e9"}}));
    EXPECT_EQ(view.GetDrawData(), Get().drawData);
    // DrawBinary is raw bytes; the hook's "bin" comes back with its exact size.
    const auto binary = view.GetPart(Type::DrawBinary);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(binary.mData), binary.mSize), "bin");

    // A single block named AllParameters, 16 bytes long, with the level as a float in its first
    // four bytes.
    const nq::PackedParametersView packed(view.GetPart(Type::PackedParameters));
    ASSERT_EQ(packed.GetNames().size(), 1u);
    const auto block = packed.Get("AllParameters");
    ASSERT_EQ(block.size(), 16u);
    float value = 0.0f;
    std::memcpy(&value, block.data(), sizeof(value));
    EXPECT_EQ(value, 0.75f);
}

TEST_F(RenderStateTest, CameraAndLightsOnlyWhenNeeded) {
    // Camera and lights are set, but with needCamera and needLights unset their getters are never
    // called.
    Get().camera.mFocalLength = 123.0f;
    Get().lights.resize(1);
    const nq::PluginState state = Make(kRenderTypes);
    for (const char* skipped : {"GetCamera", "GetLights"}) {
        EXPECT_EQ(std::count(Get().log.begin(), Get().log.end(), skipped), 0) << skipped;
    }
    const nq::PluginStateView view = state.GetView();
    // The state holds a default camera, zoom 1 and focal length 0, not the one set above.
    EXPECT_EQ(view.GetCamera().mZoom, 1.0f);
    EXPECT_EQ(view.GetCamera().mFocalLength, 0.0f);
    EXPECT_TRUE(view.GetLights().empty());
    // The first part slot in the header has size 0.
    EXPECT_EQ(view.GetHeader().mParts[0].mSize, 0u);
}

TEST_F(RenderStateTest, PreDrawAloneAsksOnlyItsHook) {
    const std::array<Type, 1> types = {Type::PreDraw};
    const nq::PluginState state = Make(types);
    // Without a value set, the level reads 0.5.
    EXPECT_EQ(Get().log, std::vector<std::string>{"GetPreDrawData level 0.5"});
    const nq::PluginStateView view = state.GetView();
    // Parts not asked for stay empty: null draw data and a zero-size packed block.
    EXPECT_TRUE(view.GetDrawData().is_null());
    EXPECT_EQ(view.GetPart(Type::PackedParameters).mSize, 0u);
}

TEST_F(RenderStateTest, AnUnknownTypeFailsAfterTheValidParts) {
    // 7 is not a known part type, as the error message shows; it comes before a valid type.
    const std::array<Type, 2> types = {static_cast<Type>(7), Type::PreDraw};
    EXPECT_NQ_THROW(Make(types), "nq::PluginBaseCommon::MakeState", "Unexpected plugin state part type 7", 512);
    // PreDraw's hook still ran, so the valid part is made before the unknown type fails the call.
    EXPECT_EQ(Get().log, std::vector<std::string>{"GetPreDrawData level 0.5"});
}

}  // namespace
