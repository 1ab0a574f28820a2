/*
 * Drives the host's two-phase smart render. PreRender builds only the PreDraw part of the plugin
 * state and sets the result rectangle from the output-rect request, clipped to what the host asked
 * for. It then checks out each needed input-layer frame and hands the host a PreRenderDataAE
 * recording the checkout ids of every request. SmartRender receives that data, builds the full
 * state, turns the checked-out frames into inputs and clip textures, then checks out the output
 * world and draws into it. Both phases build the same render spatial values and getters.
 */
#include <PluginBase/AE/PluginBaseAE.h>

#include <PluginBase/AE/ClipContentProviderAE.h>
#include <PluginBase/AE/ImageInfoUtilAE.h>
#include <PluginBase/AE/PreRenderDataAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/ClipsTextures.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/ClipInfoGetterAE.h>
#include <PluginBase/Parameters/AE/CurrentTimeAE.h>
#include <PluginBase/Parameters/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Parameters/SpatialValues.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/ThreadResourcesCache.h>
#include <PluginBase/StateDump.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace nq {

// The host calls this to free the pre-render data, which arrives as void* and so must be deleted
// as PreRenderDataAE.
void DeletePreRenderDataAE(void* data) {
    delete static_cast<PreRenderDataAE*>(data);
}

namespace {

// Mode 0, absolute scaling off, relative scaling by the composition size
// (each quotient in double precision, stored as float).
SpatialValues MakeRenderSpatialValues(PluginBaseAE& plugin) {
    // For a 1920 by 1080 comp the factors are 1/1920, 1/1080 and 1/1080, so the third factor also
    // uses the height.
    const PluginBaseAE::CompSize size = plugin.GetCompSize();
    SpatialValues values = SpatialValues::ForComposition(size.width, size.height);
    values.mRelative.mFactors = {static_cast<float>(1.0 / size.width), static_cast<float>(1.0 / size.height),
                                 static_cast<float>(1.0 / size.height)};
    return values;
}

// Render calls, unlike the optional parameter commands, cannot run without a manager.
const ParametersManagerBase& RequireManager(const ParametersManagerBase* manager, const char* function) {
    if (manager == nullptr) {
        NQ_THROW_IN(function, kErrInternalStructDamaged, "The plug-in has no parameter manager to render with");
    }
    return *manager;
}

// A GPU frame capture from construction to destruction, ended on every way
// out of the render.
class FrameCaptureScope {
public:
    explicit FrameCaptureScope(render::Device& device) : mDevice(device) { mDevice.BeginFrameCapture(); }
    ~FrameCaptureScope() {
        // Ending the capture runs through ReportExceptionsAE rather than being called bare from
        // the destructor.
        ReportExceptionsAE([this] { mDevice.EndFrameCapture(); });
    }
    FrameCaptureScope(const FrameCaptureScope&) = delete;
    FrameCaptureScope& operator=(const FrameCaptureScope&) = delete;

private:
    render::Device& mDevice;
};

// The rectangle {x, y, width, height} of the effect's answer.
ClipRect OutputRectOf(const OutputRectRequest& request, ClipInfoGetter& clips, const glm::dvec2& downsample) {
    // Mode 0 takes the source layer's rect and mode 1 the full frame scaled by downsample, for
    // example {0, 0, 960, 540} for 1920 by 1080 at half resolution. Mode 2 uses the request's own
    // rect, and any other mode gives a default ClipRect.
    switch (request.mode) {
    case 0: return clips.GetSourceRect();
    case 1: {
        const PF_InData* in = InData();
        // The casts truncate, so a width of 1919 at 0.5 becomes 959.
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

    // Only the PreDraw part is built, because the rectangles and the clip requests are derived
    // from it alone.
    const std::array<PluginStatePartType, 1> types = {PluginStatePartType::PreDraw};
    const nlohmann::json preDraw = MakeState(current, temporal, types).GetView().GetPreDrawData();

    // requestId starts at 1 and numbers each layer checkout below; it is also passed to
    // ClipInfoGetterAE.
    int32_t requestId = 1;
    ClipInfoGetterAE clips(manager, *extra, requestId);

    const PF_InData* in = InData();
    const glm::dvec2 downsample{static_cast<double>(in->downsample_x.num) / static_cast<double>(in->downsample_x.den),
                                static_cast<double>(in->downsample_y.num) / static_cast<double>(in->downsample_y.den)};

    const ClipRect rect = OutputRectOf(GetOutputRectRequest(preDraw, clips, downsample), clips, downsample);
    PF_PreRenderOutput& output = *extra->output;
    // Converts {x, y, width, height} to the host's {left, top, right, bottom}, so {10, 20, 100,
    // 50} becomes {10, 20, 110, 70}.
    output.max_result_rect = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    const PF_LRect& requested = extra->input->output_request.rect;
    // Intersects the maximum rect with the host's request: max {0,0,1920,1080} and request
    // {1800,0,2000,500} give {1800,0,1920,500}. A negative overlap collapses to all zeros, but a
    // zero-width one is kept.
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
    // One id list per request, kept index-aligned with mRequests for the provider in SmartRender.
    data->mCheckoutIds.resize(data->mRequests.size());

    const Time now = GetCurrentTimeAE();
    for (size_t i = 0; i < data->mRequests.size(); ++i) {
        ClipRequest& request = data->mRequests[i];
        // Requests with ResultClipType 1 check out no layer and keep an empty id list.
        if (request.ResultClipType == 1) {
            continue;
        }
        if (!clips.HasContent(request.Index)) {
            request.Empty = true;
        }
        PF_RenderRequest req{};
        req.channel_mask = PF_ChannelMask_ARGB;
        req.preserve_rgb_of_zero_alpha = 1;
        // A type 0 request with content uses its layer's own rect, while every other request uses
        // the rect it carries.
        const ClipRect clipRect =
            (request.Type != 0 || request.Empty) ? request.Rect : clips.GetRect(request.Index);
        req.rect = {clipRect.x, clipRect.y, clipRect.x + clipRect.width, clipRect.y + clipRect.height};
        // A request with no frames gets the current time, so each request past the skip above
        // checks out at least one frame.
        if (request.Frames.empty()) {
            request.Frames.push_back(now);
        }
        std::vector<int32_t>& ids = data->mCheckoutIds[i];
        for (const Time& time : request.Frames) {
            if (request.Empty) {
                // -1 marks a frame with no layer to check out, which keeps ids one-to-one with
                // Frames.
                ids.push_back(-1);
                continue;
            }
            // The manager's index is mapped to the host's parameter index for the checkout.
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

    // Ownership passes to the host only after every checkout has succeeded; the host later frees
    // the data with DeletePreRenderDataAE.
    output.pre_render_data = data.release();
    output.delete_pre_render_data_func = &DeletePreRenderDataAE;
}

void PluginBaseAE::SmartRender(PF_SmartRenderExtra* extra) {
    if (extra == nullptr || extra->input == nullptr || extra->cb == nullptr) {
        NQ_THROW("The smart render arrived without its records");
    }
    // This is the PreRenderDataAE the host received from PreRender; SmartRender only reads it.
    auto* data = static_cast<PreRenderDataAE*>(extra->input->pre_render_data);
    if (data == nullptr) {
        NQ_THROW("The smart render arrived without the data of its pre-render");
    }
    render::Device& device = GetRender().GetAnyDevice();
    render::CurrentThreadContextGuard guard(device);
    const ParametersManagerBase& manager = RequireManager(GetParametersManager(), "nq::PluginBaseAE::SmartRender");

    const PF_InData* in = InData();
    const glm::vec2 downsample{static_cast<float>(in->downsample_x.num) / static_cast<float>(in->downsample_x.den),
                               static_cast<float>(in->downsample_y.num) / static_cast<float>(in->downsample_y.den)};
    const SpatialValues spatial = MakeRenderSpatialValues(*this);
    ParameterTemporalValueGetterAE temporal(manager, spatial);
    ParameterCurrentValueGetterFromTemporal current(manager, spatial, &temporal);

    const std::array<PluginStatePartType, 7> types = {
        PluginStatePartType::Camera,  PluginStatePartType::CommonData, PluginStatePartType::Lights,
        PluginStatePartType::PackedParameters, PluginStatePartType::PreDraw, PluginStatePartType::Draw,
        PluginStatePartType::DrawBinary};
    const PluginState state = MakeState(current, temporal, types);
    const PluginStateView view = state.GetView();
    const PluginStateHeader header = view.GetHeader();
    const PackedParametersView packed(view.GetPart(PluginStatePartType::PackedParameters));
    const nlohmann::json preDraw = view.GetPreDrawData();
    const nlohmann::json drawData = view.GetDrawData();

    // One-shot requests; a heavily downsampled render leaves them pending.
    const bool lowRes = downsample.x < 0.1f;
    const bool dumpState = !lowRes && TakeRenderStateCaptureRequest();
    const bool captureFrame = !lowRes && device.IsFrameCaptureAvailable() && TakeGAPICallsCaptureRequest();
    // Declared before the dump and the render objects, so the capture ends only after all of them
    // are destroyed.
    std::optional<FrameCaptureScope> capture;
    if (captureFrame) {
        // Every per-thread object of the effect is made again inside the capture.
        device.GetCurrentThreadContext().mDeviceCache.reset();
        capture.emplace(device);
    }

    StateDump dump(dumpState, &manager);
    ClipsTextures& clipsTextures = GetClipsTextures(device, device.GetThreadResourcesCache());
    // The provider maps each request's frames to the checkout ids recorded in PreRender.
    ClipContentProviderFromRequestAE provider(in->effect_ref, *extra, data->mCheckoutIds);
    const InputContents inputs = MakeInputContents(provider, data->mRequests, dump);

    DrawContext context;
    context.mPackedParameters = &packed;
    context.mDrawData = &drawData;
    context.mDrawBinary = view.GetPart(PluginStatePartType::DrawBinary);
    context.mCameraInfo = view.GetCamera();
    context.mGlobalTransform = header.mGlobalTransform;
    context.mMSAA = header.mMSAA != 0;
    // Lights are read only when the header asks for them; otherwise the span stays empty.
    context.mLights = header.mNeedLights != 0 ? view.GetLights() : std::span<const LightInfo>();
    context.mClipsTextures = MakeClipsTextures(preDraw, clipsTextures, provider, data->mRequests, dump);
    context.mInputContents = &inputs;

    OutputDataAE outputData;
    // The output world is checked out only after the inputs and clip textures are prepared.
    outputData.Init();
    const ImageInfo output = outputData.GetImageInfo();
    OutputInfo& info = context.mOutputInfo;
    info.mFullWidth = in->width;
    info.mFullHeight = in->height;
    info.mScaleX = downsample.x;
    info.mScaleY = downsample.y;
    // The pivot is the output world's origin offset, while the full size stays unscaled and mScale
    // carries the downsample.
    info.mPivotX = output.mOffsetX;
    info.mPivotY = output.mOffsetY;
    info.mOutputWidth = output.mWidth;
    info.mOutputHeight = output.mHeight;
    info.mNativeOrigin = NativeOrigin::Native;

    // The dump is written before drawing, so it records the state even if drawing then fails.
    dump.DumpState(context, view, output, data->mRequests);
    DrawTiledToOutput(device, context, output);
}

}  // namespace nq
