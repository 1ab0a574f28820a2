/*
 * Turns clip requests into ClipContent images, either by checking out layer pixels during a smart
 * render or by reading clip data for a parameter at a frame time. Each ClipContent carries a
 * deleter that releases the host resource (a pixel check-in, or a clip data cleanup) and frees its
 * storage. The release therefore happens whenever the content is destroyed, on success or on a
 * throw. Both paths finish with StampRequest.
 */
#include <PluginBase/AE/ClipContentProviderAE.h>

#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/AE/ImageInfoUtilAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <memory>

namespace nq {

namespace {

// Runs after the image is filled, so the request's colour space and premultiplication override
// replace whatever the host data gave.
void StampRequest(const ClipRequest& request, ImageInfo& image) {
    image.mColorSpace = request.ColorSpace;
    ApplyPreMultiplicationOverride(request.OverridePremulitplyAlpha, image);
}

}  // namespace

ClipContentProviderFromRequestAE::ClipContentProviderFromRequestAE(
    PF_ProgPtr effectRef, PF_SmartRenderExtra& extra, const std::vector<std::vector<int32_t>>& checkoutIds)
    : mEffectRef(effectRef), mExtra(extra), mCheckoutIds(checkoutIds) {}

ClipContent ClipContentProviderFromRequestAE::MakeContent(const ClipRequest& request, int requestIndex,
                                                          int frameIndex) {
    // Ids are indexed by request, then by frame. A bad index throws from at before any pixels are
    // checked out.
    const int32_t currentId = mCheckoutIds.at(static_cast<size_t>(requestIndex)).at(static_cast<size_t>(frameIndex));
    PF_EffectWorld* world = nullptr;
    // On failure the throw comes before there is anything to check in.
    const PF_Err err = mExtra.cb->checkout_layer_pixels(mEffectRef, currentId, &world);
    if (err != PF_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call mExtra->cb->checkout_layer_pixels(mEffectRef, currentId, &world)");
    }
    // From here on the pixels are checked back in on every way out.
    PF_ProgPtr effectRef = mEffectRef;
    // The deleter holds this address, so the record it points to must still exist when the content
    // is released.
    PF_SmartRenderExtra* extra = &mExtra;
    auto checkin = [effectRef, extra, currentId](ImageInfo* image) {
        ReportExceptionsAE([&] { extra->cb->checkin_layer_pixels(effectRef, currentId); });
        delete image;
    };
    // Built right after checkout, so a throw from the image conversion or from StampRequest still
    // checks the pixels back in.
    ClipContent content(new ImageInfo, checkin);
    // A world with data gives full image info, a world without data gives only its offsets, and a
    // null world leaves a default image. All three are stamped.
    if (world != nullptr && world->data != nullptr) {
        *content = GetImageInfoByEffectWorldAE(world);
    } else if (world != nullptr) {
        // A layer without pixels: its place, no data.
        content->mOffsetX = world->origin_x;
        content->mOffsetY = world->origin_y;
    }
    StampRequest(request, *content);
    return content;
}

ClipContentProviderFromClipDataAE::ClipContentProviderFromClipDataAE(const ParametersManagerBase& manager)
    : mManager(manager) {}

ClipContent ClipContentProviderFromClipDataAE::MakeContent(const ClipRequest& request, int /*requestIndex*/,
                                                           int frameIndex) {
    const ParameterDescription& desc = mManager.GetDescription(request.Index);
    const Time time = request.Frames.at(static_cast<size_t>(frameIndex));
    auto data = std::make_unique<ClipDataAE>();
    data->Init(desc.mHostIndex, time);
    struct Held {
        std::unique_ptr<ClipDataAE> data;
        ImageInfo image;
    };
    // Data and image share one allocation, so the image pointer stays valid as long as the clip
    // data. The deleter ignores its argument and deletes the whole block.
    auto* held = new Held{std::move(data), {}};
    ClipContent content(&held->image, [held](ImageInfo*) {
        // Cleanup runs before the delete, and its errors are reported rather than thrown.
        ReportExceptionsAE([held] { held->data->Cleanup(); });
        delete held;
    });
    // Without data the image stays default-constructed.
    if (held->data->HasData()) {
        held->image = held->data->GetImageInfo();
    }
    StampRequest(request, *content);
    return content;
}

}  // namespace nq
