/*
 * Gathers what a frame's plug-in state needs from the plug-in's own hooks. MakeState wraps the
 * plug-in and the call's value getters in a PluginHooksSource and hands it to BuildPluginState,
 * which asks it only for the requested parts. MakeInputContents separately collects the per-frame
 * clip contents of type-2 clip requests.
 */
#include <PluginBase/PluginBaseCommon.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginStateBuilder.h>
#include <PluginBase/StateDump.h>

#include <nlohmann/json.hpp>

namespace nq {

namespace {

// The plug-in's hooks with the call's getters, and the manager's packer.
class PluginHooksSource final : public PluginStateSource {
public:
    // Holds references only, so it must not outlive the MakeState call that creates it on the
    // stack.
    PluginHooksSource(PluginBaseCommon& plugin, ParameterCurrentValueGetter& current,
                      ParameterTemporalValueGetter& temporal)
        : mPlugin(plugin), mCurrent(current), mTemporal(temporal) {}

    glm::mat4 GetGlobalTransform() override { return mPlugin.GetGlobalTransform(mCurrent, mTemporal); }
    bool IsAntiAliasingEnabled() override { return mPlugin.IsAntiAliasingEnabled(mCurrent, mTemporal); }
    bool NeedCamera() override { return mPlugin.NeedCamera(mCurrent, mTemporal); }
    CameraInfo GetCamera() override { return mPlugin.GetCamera(mCurrent, mTemporal); }
    bool NeedLights() override { return mPlugin.NeedLights(mCurrent, mTemporal); }
    // Lights are the one hook called without the value getters.
    std::vector<LightInfo> GetLights() override { return mPlugin.GetLights(); }
    void PackParameters(PluginState::PartWriter& writer) override {
        ParametersManagerBase* manager = mPlugin.GetParametersManager();
        // Only a requested packed-parameters part needs the manager; when it is missing, building
        // fails here.
        if (manager == nullptr) {
            NQ_THROW_IN("nq::PluginBaseCommon::MakeState", kErrInternalStructDamaged,
                        "The plug-in has no parameter manager to pack the parameters with");
        }
        // Packs the current values, read through the call's getter, into the part being written.
        manager->GetPacker().PackFromGetter(writer, mCurrent);
    }
    nlohmann::json GetPreDrawData() override { return mPlugin.GetPreDrawData(mCurrent, mTemporal); }
    nlohmann::json GetDrawData() override { return mPlugin.GetDrawData(mCurrent, mTemporal); }
    void WriteDrawBinary(PluginState::PartWriter& writer) override {
        mPlugin.WriteDrawBinary(mCurrent, mTemporal, writer);
    }

private:
    PluginBaseCommon& mPlugin;
    ParameterCurrentValueGetter& mCurrent;
    ParameterTemporalValueGetter& mTemporal;
};

}  // namespace

nlohmann::json PluginBaseCommon::GetPreDrawData(ParameterCurrentValueGetter&, ParameterTemporalValueGetter&) {
    // AppendJson still writes null JSON as the text null, so the part is four bytes long, not
    // empty.
    return nullptr;
}

nlohmann::json PluginBaseCommon::GetDrawData(ParameterCurrentValueGetter&, ParameterTemporalValueGetter&) {
    return nullptr;
}

PluginState PluginBaseCommon::MakeState(ParameterCurrentValueGetter& current, ParameterTemporalValueGetter& temporal,
                                        std::span<const PluginStatePartType> types) {
    // The requested types decide which hooks run; the source is destroyed once the state is
    // returned.
    PluginHooksSource source(*this, current, temporal);
    return BuildPluginState(source, types);
}

InputContents PluginBaseCommon::MakeInputContents(ClipContentProvider& provider,
                                                  const std::vector<ClipRequest>& requests, StateDump& dump) {
    InputContents contents;
    // Starts with a load factor of 1 and eight buckets; more indices than that rehash as usual.
    contents.max_load_factor(1.0f);
    contents.rehash(8);
    for (size_t i = 0; i < requests.size(); ++i) {
        const ClipRequest& request = requests[i];
        // Only type-2 requests become input contents; types 0 and 1 become textures in
        // MakeClipsTextures.
        if (request.ResultClipType != 2) {
            continue;
        }
        // The map entry is created before the empty check, so an empty clip still appears with an
        // empty list, and a repeated index adds to the same list.
        std::vector<ClipContent>& list = contents[request.Index];
        if (request.Empty) {
            continue;
        }
        if (mParametersManager == nullptr) {
            NQ_THROW("The plug-in has no parameter manager for the clip of position {}", request.Index);
        }
        mParametersManager->GetDescription(request.Index);
        for (size_t k = 0; k < request.Frames.size(); ++k) {
            // Frames are made, dumped and stored in order, so for a single request per index,
            // position k in the list holds frame k.
            ClipContent content = provider.MakeContent(request, static_cast<int>(i), static_cast<int>(k));
            dump.DumpInput(request, static_cast<int>(k), content.get());
            list.push_back(std::move(content));
        }
    }
    return contents;
}

}  // namespace nq
