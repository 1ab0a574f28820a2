/*
 * Gives the extents of layer parameters in two ways. ClipInfoGetterAE, used during pre-render,
 * checks each layer out with an empty request rectangle and reads max_result_rect, giving every
 * checkout the next id from the caller's counter mRequestId. ClipInfoGetterFromClipDataAE checks
 * the layer's clip data out at the current time and reads offset and size from its image info.
 * Both turn a parameter position into its host index through the manager. For the source, the
 * checkout getter uses host index 0, while the clip-data getter uses position 0.
 */
#include <PluginBase/Parameters/AE/ClipInfoGetterAE.h>

#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/AE/ImageInfoUtilAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/CurrentTimeAE.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

namespace nq {

namespace {

ClipRect ToClipRect(const PF_LRect& rect) {
    // For example, left 10 and right 30 give a width of 20.
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The effect's own render request with an empty rectangle: the host reports
// the layer's extent and renders nothing.
PF_RenderRequest ExtentRequest(const PF_PreRenderExtra& extra) {
    // Every field of the effect's output request except the rectangle is kept.
    PF_RenderRequest req = extra.input->output_request;
    req.rect = {0, 0, 0, 0};
    return req;
}

// Checks a layer parameter out and back in at the call's time; the check-in
// runs on every way out.
class ClipDataScope {
public:
    ClipDataScope(int hostIndex, const Time& time) { mData.Init(hostIndex, time); }
    ~ClipDataScope() {
        // The check-in runs through ReportExceptionsAE, since a destructor can run while another
        // exception is unwinding.
        ReportExceptionsAE([this] { mData.Cleanup(); });
    }
    ClipDataScope(const ClipDataScope&) = delete;
    ClipDataScope& operator=(const ClipDataScope&) = delete;

    const ClipDataAE& Get() const { return mData; }

private:
    ClipDataAE mData;
};

}  // namespace

ClipInfoGetterAE::ClipInfoGetterAE(const ParametersManagerBase& manager, PF_PreRenderExtra& extra,
                                   int32_t& requestId)
    : mManager(manager), mExtra(extra), mRequestId(requestId) {}

bool ClipInfoGetterAE::HasContent(int position) {
    const ClipRect rect = GetRect(position);
    // A rectangle with zero width or zero height counts as having no content.
    return rect.width >= 1 && rect.height >= 1;
}

ClipRect ClipInfoGetterAE::GetRect(int position) {
    const ParameterDescription& desc = mManager.GetDescription(position);
    const PF_InData* in_data = InData();
    const PF_RenderRequest req = ExtentRequest(mExtra);
    PF_CheckoutResult result{};
    // mRequestId refers to the caller's counter, so getters that share it never reuse an id.
    const PF_Err err = mExtra.cb->checkout_layer(in_data->effect_ref, desc.mHostIndex, static_cast<A_long>(mRequestId),
                                                 &req, in_data->current_time, in_data->time_step,
                                                 in_data->time_scale, &result);
    if (err != PF_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call mExtra->cb->checkout_layer(in_data->effect_ref, desc.mParameterIndex, "
                           "static_cast<A_long>(mRequestId), &req, in_data->current_time, in_data->time_step, "
                           "in_data->time_scale, &result)");
    }
    // The counter advances only after a successful checkout.
    ++mRequestId;
    return ToClipRect(result.max_result_rect);
}

ClipRect ClipInfoGetterAE::GetSourceRect() {
    const PF_InData* in_data = InData();
    const PF_RenderRequest req = ExtentRequest(mExtra);
    PF_CheckoutResult result{};
    // Host parameter 0 is the effect's input layer.
    const PF_Err err = mExtra.cb->checkout_layer(in_data->effect_ref, 0, static_cast<A_long>(mRequestId), &req,
                                                 in_data->current_time, in_data->time_step, in_data->time_scale,
                                                 &result);
    if (err != PF_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call mExtra->cb->checkout_layer(in_data->effect_ref, 0, "
                           "static_cast<A_long>(mRequestId), &req, in_data->current_time, in_data->time_step, "
                           "in_data->time_scale, &result)");
    }
    ++mRequestId;
    return ToClipRect(result.max_result_rect);
}

ClipInfoGetterFromClipDataAE::ClipInfoGetterFromClipDataAE(const ParametersManagerBase& manager)
    : mManager(manager) {}

bool ClipInfoGetterFromClipDataAE::HasContent(int position) {
    const ParameterDescription& desc = mManager.GetDescription(position);
    // Each call checks the clip data out and back in again; nothing is cached between calls.
    ClipDataScope scope(desc.mHostIndex, GetCurrentTimeAE());
    return scope.Get().HasData();
}

ClipRect ClipInfoGetterFromClipDataAE::GetRect(int position) {
    const ParameterDescription& desc = mManager.GetDescription(position);
    ClipDataScope scope(desc.mHostIndex, GetCurrentTimeAE());
    if (!scope.Get().HasData()) {
        // A layer without data gives an empty ClipRect.
        return {};
    }
    const ImageInfo image = scope.Get().GetImageInfo();
    return {image.mOffsetX, image.mOffsetY, image.mWidth, image.mHeight};
}

ClipRect ClipInfoGetterFromClipDataAE::GetSourceRect() {
    // Position 0 goes through the manager like any other parameter position.
    return GetRect(0);
}

}  // namespace nq
