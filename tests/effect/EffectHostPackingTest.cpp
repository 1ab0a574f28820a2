// The effect's plug-in object in the in-process host, packing the values the
// host holds: the blocks at the default values, one parameter changed through
// the host changing exactly its member, and the parameter values exported as
// JSON, reset and imported again giving back the same blocks. The plug-in
// object is the effect's own; the test only adds a probe that runs inside the
// host's parameter-UI command, where the call's parameters are available.

#include "ParametersManager.h"
#include "Plugin.h"

#include <PackedParameters.h>

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginState.h>


#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EffectHostFixture.h"

namespace {

// A Plugin that behaves exactly like the effect's own, except that after the base parameter-UI
// update it runs mProbe, if one is set. This lets a test reach the plug-in's methods at a moment
// when the host's parameters for the call are available.
class ProbePlugin : public Plugin {
public:
    // The base update runs first, so the probe sees the values and stream flags as that update
    // left them.
    void UpdateParamsUI(PF_ParamDef* params[]) override {
        Plugin::UpdateParamsUI(params);
        if (mProbe) {
            mProbe(*this);
        }
    }
    // Stays empty except while Run has a probe installed, so ordinary UI updates from the fixture
    // only run the base code.
    std::function<void(ProbePlugin&)> mProbe;
};

// Points at the single ProbePlugin the host made through CreatePlugin, and is cleared when that
// object is deleted. The fixture reaches the plug-in through it and does not own it.
ProbePlugin* gPlugin = nullptr;

}  // namespace

// Makes the effect's plug-in as a ProbePlugin and records it in gPlugin before handing ownership
// to the returned owner.
nq::PluginOwner CreatePlugin() {
    gPlugin = new ProbePlugin();
    return nq::PluginOwner(gPlugin, [](nq::PluginBase* plugin) {
        // The deleter casts back to ProbePlugin so the derived object is the one destroyed. It
        // then nulls gPlugin, so Run's check fails instead of using a deleted plug-in.
        delete static_cast<ProbePlugin*>(plugin);
        gPlugin = nullptr;
    });
}

namespace {

using Blocks = std::map<std::string, std::vector<std::byte>>;

class EffectInHost : public nq::test::EffectHostTest {
protected:
    // Builds the in-process host around the effect's EffectMain entry point, with Vulkan requested
    // by the option.
    EffectInHost() : EffectHostTest(&EffectMain, {.needsVulkan = true}) {}

    // Runs the probe inside a parameter-UI command of the host.
    void Run(std::function<void(ProbePlugin&)> probe) {
        // A null pointer here means the host has not made the plug-in yet, or has already deleted
        // it.
        ASSERT_NE(gPlugin, nullptr);
        gPlugin->mProbe = std::move(probe);
        const auto result = mStore.Call(PF_Cmd_UPDATE_PARAMS_UI);
        // The probe is removed before the result is checked. A failing ASSERT returns from Run,
        // and clearing first keeps a stale probe from firing on the next update.
        gPlugin->mProbe = nullptr;
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    }

    // Packs the current values the same way the plug-in builds its state, asking only for the
    // packed-parameter part. It returns each named block as an owned byte vector.
    Blocks Pack() {
        Blocks blocks;
        Run([&](ProbePlugin& plugin) {
            auto current = plugin.CreateCurrentValueGetterAtTime();
            auto temporal = plugin.CreateTemporalValueGetter();
            const std::array<nq::PluginStatePartType, 1> types = {nq::PluginStatePartType::PackedParameters};
            // The state and its view live only inside the probe, so the blocks are copied out into
            // owned vectors before the lambda ends.
            const nq::PluginState state = plugin.MakeState(*current, *temporal, types);
            const nq::PackedParametersView view(state.GetView().GetPart(nq::PluginStatePartType::PackedParameters));
            for (const auto name : view.GetNames()) {
                const auto bytes = view.Get(name);
                blocks[std::string(name)] = {bytes.begin(), bytes.end()};
            }
        });
        return blocks;
    }

    // Returns the plug-in's pre-draw JSON for the host's current values. It has to be built inside
    // the UPDATE_PARAMS_UI command, where the getters can read them.
    nlohmann::json PreDraw() {
        nlohmann::json data;
        Run([&](ProbePlugin& plugin) {
            auto current = plugin.CreateCurrentValueGetterAtTime();
            auto temporal = plugin.CreateTemporalValueGetter();
            data = plugin.GetPreDrawData(*current, *temporal);
        });
        return data;
    }

    // Maps a description position to the host's parameter index through the plug-in's manager. It
    // needs gPlugin to be set.
    PF_ParamIndex HostIndex(int32_t position) override {
        return gPlugin->GetParametersManager()->GetDescription(position).mHostIndex;
    }
};

// Copies sizeof(T) bytes starting at offset into a T. memcpy avoids unaligned or type-punned
// reads, and the caller must keep offset + sizeof(T) within the vector.
template <typename T>
T At(const std::vector<std::byte>& bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// The byte ranges in which two blocks differ, as [first, last] offsets.
std::vector<size_t> Differences(const std::vector<std::byte>& a, const std::vector<std::byte>& b) {
    // Collects every offset at which the two blocks differ, one entry per byte, within the shorter
    // block's length. A block's bytes past that length are not compared.
    std::vector<size_t> offsets;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            offsets.push_back(i);
        }
    }
    return offsets;
}

TEST_F(EffectInHost, BlocksAtTheHostsDefaults) {
    const Blocks blocks = Pack();
    // Four blocks are expected: the two parameter structs, the ramp rows and the gradient rows.
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks.at("AllParameters").size(), 768u);
    EXPECT_EQ(blocks.at("CppParameters").size(), 232u);
    EXPECT_EQ(blocks.at("Ramps").size(), 36864u);
    EXPECT_EQ(blocks.at("Gradients").size(), 49152u);

    const auto& all = blocks.at("AllParameters");
    AllParameters view;
    std::memcpy(&view, all.data(), sizeof(view));
    EXPECT_EQ(view.wiresCount, 500);
    EXPECT_EQ(view.showGizmos, 1u);
    EXPECT_EQ(view.flowNoise_type, static_cast<int32_t>(FlowNoiseType::Curl));
    EXPECT_EQ(view.distortion_coordinates, static_cast<int32_t>(NoiseCoordinates::Local));
    EXPECT_FLOAT_EQ(view.wireEnd, 1.0f);                          // 100 %
    EXPECT_FLOAT_EQ(view.scatteringSphere_feather, 0.5f);         // 50 %
    EXPECT_FLOAT_EQ(view.environmentMap_intensity, 0.2f);         // 20 %
    EXPECT_FLOAT_EQ(view.wire_wireDiameter, 1.5f);
    EXPECT_EQ(view.wire_wireSegments, 7);
    EXPECT_EQ(view.renderSettings_dOFRandomSeed, 1);
    EXPECT_EQ(view.renderSettings_anti_Aliasing, 1u);
    EXPECT_FLOAT_EQ(view.renderSettings_clipPlaneFar, 1000000.0f);
    EXPECT_FLOAT_EQ(view.renderSettings_fog_start, 2200.0f);
    EXPECT_EQ(view.renderSettings_colorSpace, 0);  // not defined in this host
    EXPECT_FLOAT_EQ(view.wiresSource_modelColor.x, 1.0f);
    EXPECT_FLOAT_EQ(view.wiresSource_modelColor.z, 1.0f);

    CppParameters cpp;
    std::memcpy(&cpp, blocks.at("CppParameters").data(), sizeof(cpp));
    EXPECT_EQ(cpp.wiresSource_backPlane, 1u);
    EXPECT_FLOAT_EQ(cpp.wiresSource_contourAlphaThreshold, 0.5f);
    EXPECT_FLOAT_EQ(cpp.transform_scale, 1.0f);
    EXPECT_EQ(cpp.transform_uniformScale, 1u);
    EXPECT_EQ(cpp.debug_lBVHDepthRangeStart, 0);  // Debug group absent

    // Ramp and gradient rows from the host's arbitrary data.
    const auto& ramps = blocks.at("Ramps");
    // Row r of Ramps starts at r * kRampsRowBytes and holds 1024 floats. Sample 1023, at byte 1023
    // * 4, is the end of the flow-noise ramp, whose keys run from (0, 0) to (1, 0.1).
    EXPECT_FLOAT_EQ(At<float>(ramps, kRampRow_flowNoise_factorRamp * kRampsRowBytes), 0.0f);
    EXPECT_NEAR(At<float>(ramps, kRampRow_flowNoise_factorRamp * kRampsRowBytes + 1023 * 4), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(At<float>(ramps, kRampRow_wire_widthRamp * kRampsRowBytes + 500 * 4), 1.0f);
    const auto& gradients = blocks.at("Gradients");
    const size_t fog = kGradientRow_renderSettings_fog_colorGradient * kGradientsRowBytes;
    // A gradient row is made of 16-byte RGBA float entries. Entry 700 of the fog row should be its
    // single grey key, 0.3, and the +12 offset reads that entry's alpha.
    EXPECT_NEAR(At<float>(gradients, fog + 700 * 16), 0.3f, 1e-5f);
    EXPECT_NEAR(At<float>(gradients, fog + 700 * 16 + 12), 1.0f, 1e-6f);
    EXPECT_NEAR(At<float>(gradients, 0), 1.0f, 1e-5f);  // the wire gradient's first key: red 1
}

TEST_F(EffectInHost, AChangedParameterChangesExactlyItsMember) {
    const Blocks before = Pack();
    // Each case names its parameter position, the change to make to the host's union, the block
    // that should change, and the offset of the 4-byte member that holds it. isFloat chooses which
    // of the two expected values is checked.
    struct Case {
        const char* what;
        int position;
        std::function<void(PF_ParamDefUnion&)> change;
        const char* pack;
        size_t offset;
        int32_t expectedInt;
        float expectedFloat;
        bool isFloat;
    };
    const std::vector<Case> cases = {
        {"Wires Count", 62, [](PF_ParamDefUnion& u) { u.sd.value = 1234; }, "AllParameters", 168, 1234, 0, false},
        {"Gradient Factor 40 %", 134, [](PF_ParamDefUnion& u) { u.fs_d.value = 40.0; }, "AllParameters", 384, 0, 0.4f,
         true},
        {"Contour Alpha Threshold 75 %", 21, [](PF_ParamDefUnion& u) { u.fs_d.value = 75.0; }, "CppParameters", 20, 0,
         0.75f, true},
        {"Blend Mode Add", 5, [](PF_ParamDefUnion& u) { u.pd.value = 2; }, "AllParameters", 0, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole definition is saved so the value can be put back at the end of the case. Every
        // case is compared against the same `before`, and a change left in place would show up as
        // an extra difference in each later case.
        const PF_ParamDef original = mStore.Definition(HostIndex(c.position));
        SetValue(c.position, c.change);
        const Blocks after = Pack();
        for (const auto& [name, bytes] : after) {
            const auto diff = Differences(before.at(name), bytes);
            // A case may change only its own block; every other block must stay byte-for-byte
            // equal to `before`.
            if (name != c.pack) {
                EXPECT_TRUE(diff.empty()) << name << " changed at " << (diff.empty() ? 0 : diff.front());
                continue;
            }
            ASSERT_FALSE(diff.empty());
            // Every changed byte must fall within the member's four bytes, at offset through
            // offset + 3.
            EXPECT_GE(diff.front(), c.offset);
            EXPECT_LT(diff.back(), c.offset + 4);
            if (c.isFloat) {
                EXPECT_FLOAT_EQ(At<float>(bytes, c.offset), c.expectedFloat);
            } else {
                EXPECT_EQ(At<int32_t>(bytes, c.offset), c.expectedInt);
            }
        }
        mStore.SetValue(HostIndex(c.position), original.u);
    }
    // A popup read by both blocks: the source type lands in each.
    SetValue(9, [](PF_ParamDefUnion& u) { u.pd.value = 3; });  // "Sphere"
    const Blocks sphere = Pack();
    // The default source type is 0, so changing the int32 to 2 changes only its lowest byte. That
    // leaves a single differing offset in each block: 12 in AllParameters and 0 in CppParameters.
    EXPECT_EQ(Differences(before.at("AllParameters"), sphere.at("AllParameters")), (std::vector<size_t>{12}));
    EXPECT_EQ(Differences(before.at("CppParameters"), sphere.at("CppParameters")), (std::vector<size_t>{0}));
    EXPECT_EQ(At<int32_t>(sphere.at("AllParameters"), 12), static_cast<int32_t>(SourceType::Sphere));
}

TEST_F(EffectInHost, PreDrawDataFollowsTheHostsValues) {
    EXPECT_EQ(PreDraw(), (nlohmann::json{{"UseEnvMap", false},
                                         {"UseGradientTexture", false},
                                         {"UseSeparateModelTexture", false},
                                         {"UseSourceContoursImageInfo", true},
                                         {"ColorSpace", "RGB"}}));
    SetValue(9, [](PF_ParamDefUnion& u) { u.pd.value = 2; });    // 3D Model
    SetValue(13, [](PF_ParamDefUnion& u) { u.bd.value = 1; });   // separate model texture
    SetValue(158, [](PF_ParamDefUnion& u) { u.bd.value = 1; });  // environment map
    SetValue(124, [](PF_ParamDefUnion& u) { u.pd.value = 2; });  // gradient from image
    EXPECT_EQ(PreDraw(), (nlohmann::json{{"UseEnvMap", true},
                                         {"UseGradientTexture", true},
                                         {"UseSeparateModelTexture", true},
                                         {"UseSourceContoursImageInfo", false},
                                         {"ColorSpace", "RGB"}}));
}

// Packs the defaults, changes six parameters, packs again and exports the values as JSON. It then
// resets and expects the default blocks back, and finally imports the JSON and expects the changed
// blocks back.
TEST_F(EffectInHost, ValuesJsonExportedResetAndImportedGiveBackTheBlocks) {
    const Blocks defaults = Pack();
    SetValue(62, [](PF_ParamDefUnion& u) { u.sd.value = 777; });
    // Host popup value 4 is Rounded Box. Position 7 is Show Gizmos, switched off, position 24 gets
    // a colour, 149 is the wire diameter and 182 the transform scale in percent.
    SetValue(9, [](PF_ParamDefUnion& u) { u.pd.value = 4; });
    SetValue(7, [](PF_ParamDefUnion& u) { u.bd.value = 0; });
    SetValue(24, [](PF_ParamDefUnion& u) { u.cd.value = {255, 0, 128, 255}; });
    SetValue(149, [](PF_ParamDefUnion& u) { u.fs_d.value = 3.25; });
    SetValue(182, [](PF_ParamDefUnion& u) { u.fs_d.value = 60.0; });
    const Blocks changed = Pack();
    // Without this check, a set of changes that altered nothing would let the import comparison
    // pass without proving anything.
    ASSERT_NE(changed, defaults);

    nlohmann::json values;
    Run([&](ProbePlugin& plugin) { values = plugin.GetParameterValuesJSON(-1); });
    ASSERT_TRUE(values.is_array());
    EXPECT_GT(values.size(), 100u);
    // Ramps and gradients travel as their JSON values.
    bool rampSeen = false;
    for (const auto& item : values) {
        // 479 is the uniqueID of the flow-noise factor ramp at position 70. Its exported value
        // must carry the ramp's key list.
        if (item.at("id") == 479) {
            rampSeen = true;
            EXPECT_TRUE(item.at("value").contains("keys")) << item.dump();
        }
    }
    EXPECT_TRUE(rampSeen);

    Run([](ProbePlugin& plugin) { plugin.ResetParametersToDefaults(-1); });
    const Blocks reset = Pack();
    for (const auto& [name, bytes] : defaults) {
        auto diff = Differences(bytes, reset.at(name));
        if (name == "CppParameters") {
            // Translation's default is the layer's centre, in pixels; the
            // reset writes it as a fraction of the composition, which comes
            // back through the float reciprocal of its size (960 as
            // 959.99994). Compared within a thousandth of a pixel.
            const size_t translation = offsetof(CppParameters, transform_translation);
            std::erase_if(diff, [&](size_t i) { return i >= translation && i < translation + 12; });
            EXPECT_NEAR(At<float>(bytes, translation), 960.0f, 1e-3);
            EXPECT_NEAR(At<float>(bytes, translation + 4), 540.0f, 1e-3);
            EXPECT_NEAR(At<float>(reset.at(name), translation), 960.0f, 1e-3);
            EXPECT_NEAR(At<float>(reset.at(name), translation + 4), 540.0f, 1e-3);
        }
        EXPECT_TRUE(diff.empty()) << name << " differs from the defaults at " << (diff.empty() ? 0 : diff.front())
                                  << " (" << diff.size() << " bytes)";
    }

    Run([&](ProbePlugin& plugin) { plugin.SetParameterValuesFromJSON(values); });
    const Blocks imported = Pack();
    // The import is compared with `changed`, not with the defaults, so every value has to make the
    // round trip through the JSON.
    for (const auto& [name, bytes] : changed) {
        auto diff = Differences(bytes, imported.at(name));
        if (name == "CppParameters") {
            // Translation travels as a fraction of the composition and comes
            // back through the float reciprocal of its size: 960 returns as
            // 959.99994. Compared within a thousandth of a pixel.
            const size_t translation = offsetof(CppParameters, transform_translation);
            std::erase_if(diff, [&](size_t i) { return i >= translation && i < translation + 12; });
            // Every one of the three floats of the translation Vec3 is compared within the same
            // tolerance, since all 12 of its bytes were taken out of the exact comparison.
            for (size_t axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(At<float>(imported.at(name), translation + 4 * axis),
                            At<float>(bytes, translation + 4 * axis), 1e-3)
                    << "translation axis " << axis;
            }
        }
        EXPECT_TRUE(diff.empty()) << name << " differs at " << (diff.empty() ? 0 : diff.front());
    }
}

}  // namespace
