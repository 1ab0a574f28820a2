#include <PluginBase/AE/PluginBaseAE.h>

#include <PluginBase/AE/PreRenderDataAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/ClipInfoGetterAE.h>
#include <PluginBase/Parameters/AE/CurrentTimeAE.h>
#include <PluginBase/Parameters/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Parameters/SpatialValues.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <memory>

namespace nq {

void DeletePreRenderDataAE(void* data) {
    delete static_cast<PreRenderDataAE*>(data);
}

namespace {

// Mode 0, absolute scaling off, relative scaling by the composition size
// (each quotient in double precision, stored as float).
SpatialValues MakeRenderSpatialValues(PluginBaseAE& plugin) {
    const PluginBaseAE::CompSize size = plugin.GetCompSize();
    SpatialValues values = SpatialValues::ForComposition(size.width, size.height);
    values.mRelative.mFactors = {static_cast<float>(1.0 / size.width), static_cast<float>(1.0 / size.height),
                                 static_cast<float>(1.0 / size.height)};
    return values;
}

const ParametersManagerBase& RequireManager(const ParametersManagerBase* manager, const char* function) {
    if (manager == nullptr) {
        NQ_THROW_IN(function, kErrInternalStructDamaged, "The plug-in has no parameter manager to render with");
    }
    return *manager;
}

// The rectangle {x, y, width, height} of the effect's answer.
ClipRect OutputRectOf(const OutputRectRequest& request, ClipInfoGetter& clips, const glm::dvec2& downsample) {
    switch (request.mode) {
    case 0: return clips.GetSourceRect();
    case 1: {
        const PF_InData* in = InData();
        return {0, 0, static_cast<int32_t>(in->width * downsample.x), static_cast<int32_t>(in->height * downsample.y)};
    }
    case 2: return {request.x, request.y, request.width, request.height};
    default: return {};
    }
}

}  // namespace

void PluginBaseAE::PreRender(PF_PreRenderExtra* extra) {
    if (extra == nullptr || extra->input == nullptr || extra->output == nullptr || extra->cb == nullptr) {
        NQ_THROW("The smart pre-render arrived without its records");
    }
    const ParametersManagerBase& manager = RequireManager(GetParametersManager(), "nq::PluginBaseAE::PreRender");

    const SpatialValues spatial = MakeRenderSpatialValues(*this);
    ParameterTemporalValueGetterAE temporal(manager, spatial);
    ParameterCurrentValueGetterFromTemporal current(manager, spatial, &temporal);

    const std::array<PluginStatePartType, 1> types = {PluginStatePartType::PreDraw};
    const nlohmann::json preDraw = MakeState(current, temporal, types).GetView().GetPreDrawData();

    int32_t requestId = 1;
    ClipInfoGetterAE clips(manager, *extra, requestId);

    const PF_InData* in = InData();
    const glm::dvec2 downsample{static_cast<double>(in->downsample_x.num) / static_cast<double>(in->downsample_x.den),
                                static_cast<double>(in->downsample_y.num) / static_cast<double>(in->downsample_y.den)};

    const ClipRect rect = OutputRectOf(GetOutputRectRequest(preDraw, clips, downsample), clips, downsample);
    PF_PreRenderOutput& output = *extra->output;
    output.max_result_rect = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    const PF_LRect& requested = extra->input->output_request.rect;
    PF_LRect result{std::max(output.max_result_rect.left, requested.left),
                    std::max(output.max_result_rect.top, requested.top),
                    std::min(output.max_result_rect.right, requested.right),
                    std::min(output.max_result_rect.bottom, requested.bottom)};
    if (result.right - result.left < 0 || result.bottom - result.top < 0) {
        result = {0, 0, 0, 0};
    }
    output.result_rect = result;

    // Owned here until the host holds it, so that a failure below frees it.
    auto data = std::make_unique<PreRenderDataAE>();
    data->mRequests = GetClipRequests(preDraw, clips, downsample);
    FillClipRequests(data->mRequests, clips);
    data->mCheckoutIds.resize(data->mRequests.size());

    const Time now = GetCurrentTimeAE();
    for (size_t i = 0; i < data->mRequests.size(); ++i) {
        ClipRequest& request = data->mRequests[i];
        if (request.ResultClipType == 1) {
            continue;
        }
        if (!clips.HasContent(request.Index)) {
            request.Empty = true;
        }
        PF_RenderRequest req{};
        req.channel_mask = PF_ChannelMask_ARGB;
        req.preserve_rgb_of_zero_alpha = 1;
        const ClipRect clipRect =
            (request.Type != 0 || request.Empty) ? request.Rect : clips.GetRect(request.Index);
        req.rect = {clipRect.x, clipRect.y, clipRect.x + clipRect.width, clipRect.y + clipRect.height};
        if (request.Frames.empty()) {
            request.Frames.push_back(now);
        }
        std::vector<int32_t>& ids = data->mCheckoutIds[i];
        for (const Time& time : request.Frames) {
            if (request.Empty) {
                ids.push_back(-1);
                continue;
            }
            const int32_t aeInd = manager.GetDescription(request.Index).mHostIndex;
            PF_CheckoutResult result{};
            const PF_Err err = extra->cb->checkout_layer(in->effect_ref, aeInd, static_cast<A_long>(requestId), &req,
                                                         time.mTime, time.mTimeStep, time.mTimeScale, &result);
            if (err != PF_Err_NONE) {
                NQ_THROW_CODE(err, "Failed to call extra->cb->checkout_layer(in_data->effect_ref, aeInd, "
                                   "static_cast<A_long>(requestId), &req, time.mTime, time.mTimeStep, "
                                   "time.mTimeScale, &result)");
            }
            ids.push_back(requestId);
            ++requestId;
        }
    }

    output.pre_render_data = data.release();
    output.delete_pre_render_data_func = &DeletePreRenderDataAE;
}

}  // namespace nq
