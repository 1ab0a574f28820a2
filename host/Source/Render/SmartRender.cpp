/*
 * Runs one smart render of an effect instance and records what the effect did during it. Render
 * copies the layers, downsample factors and pixel format into a Frame on its own stack and
 * publishes it through a thread-local pointer. It then sends the smart pre-render and smart render
 * commands with callback tables. Each callback finds the Frame through that pointer and the effect
 * ref, checks the call, allocates worlds through the host's world store and logs checkouts and
 * problems into the SmartRenderResult. Afterwards Render disposes of any layer worlds left checked
 * out, copies the output world's bytes into the result and deletes the pre-render data.
 */
#include <NqHost/SmartRender.h>

#include <NqHost/Host.h>
#include <NqHost/ParamStore.h>

#include <fmt/format.h>

#include "Core/SuiteCall.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace nq::host {

// Holds the state of one render. It lives only for the duration of Render, and callbacks reach it
// solely through tFrame.
struct SmartRenderHost::Frame {
    PF_ProgPtr effectRef = nullptr;
    ParamStore* params = nullptr;
    // A copy taken under the host's lock, so a SetLayer or ClearLayer during a render does not
    // change the pixels this render sees.
    std::map<PF_ParamIndex, LayerPixels> layers;
    PF_RationalScale downsampleX{1, 1};
    PF_RationalScale downsampleY{1, 1};
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    SmartRenderRequest request;
    PF_LRect outputRect{0, 0, 0, 0};
    // Points at Render's local result; every checkout and problem of this render is appended
    // there.
    SmartRenderResult* result = nullptr;
    // Layer pixels checked out and not yet checked in, by checkout id.
    std::map<A_long, PF_EffectWorld> pixelWorlds;
    // The output world is made at most once per render, so repeated checkout_output calls get the
    // same world.
    bool outputMade = false;
    PF_EffectWorld output{};
};

namespace {

using Frame = SmartRenderHost::Frame;

// Thread-local so that renders running at once on different threads each see only their own frame.
thread_local SmartRenderHost::Frame* tFrame = nullptr;

// Clearing in the destructor also covers an exception leaving Render, so a callback arriving after
// Render has ended finds no frame.
struct FrameScope {
    explicit FrameScope(SmartRenderHost::Frame& frame) { tFrame = &frame; }
    ~FrameScope() { tFrame = nullptr; }
};

// A bitdepth of 16 maps to ARGB64 and 32 maps to ARGB128; 8 and any other value fall back to
// ARGB32.
PF_PixelFormat FormatOfBitdepth(A_short bitdepth) {
    switch (bitdepth) {
    case 16: return PF_PixelFormat_ARGB64;
    case 32: return PF_PixelFormat_ARGB128;
    default: return PF_PixelFormat_ARGB32;
    }
}

// Returns the size scaled by the rational factor, computed in 64 bits so the product cannot
// overflow. For example, 1920 at 1/2 gives 960. A zero denominator gives 0, which later leaves the
// layer's rects empty.
A_long Scaled(A_long size, const PF_RationalScale& scale) {
    if (scale.den == 0) {
        return 0;
    }
    return static_cast<A_long>(int64_t(size) * scale.num / int64_t(scale.den));
}

// The full-resolution coordinate of a downsampled one.
A_long FullResolution(A_long coordinate, const PF_RationalScale& scale) {
    // Inverts the downsample by multiplying by den/num and truncating. For example, 10 at 1/2
    // gives 20. A non-positive numerator leaves the coordinate as it is.
    if (scale.num <= 0) {
        return coordinate;
    }
    return static_cast<A_long>(int64_t(coordinate) * int64_t(scale.den) / scale.num);
}

PF_LRect Intersect(const PF_LRect& a, const PF_LRect& b) {
    PF_LRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    // A disjoint or touching pair yields the all-zero rect, so callers compute a width or height
    // of 0 and skip allocation.
    if (r.right <= r.left || r.bottom <= r.top) {
        return {0, 0, 0, 0};
    }
    return r;
}

// Writes the channels in ARGB order. For 8 bits it rounds v*255, so 0.5 becomes 128. For 16 bits
// it scales to kHost16BitWhite. For float it copies the raw, unclamped channel value.
void StorePixel(uint8_t* target, PF_PixelFormat format, const PF_PixelFloat& pixel) {
    const float channels[4] = {pixel.alpha, pixel.red, pixel.green, pixel.blue};
    for (int c = 0; c < 4; ++c) {
        const float v = std::clamp(channels[c], 0.0f, 1.0f);
        switch (format) {
        case PF_PixelFormat_ARGB32: target[c] = static_cast<uint8_t>(std::lround(v * 255.0f)); break;
        case PF_PixelFormat_ARGB64: {
            const auto value = static_cast<uint16_t>(std::lround(v * float(kHost16BitWhite)));
            std::memcpy(target + 2 * c, &value, 2);
            break;
        }
        default: std::memcpy(target + 4 * c, &channels[c], 4); break;
        }
    }
}

// Logs the problem into this render's result and reports a bad callback parameter to the effect.
PF_Err Refuse(SmartRenderHost::Frame& frame, std::string problem) {
    frame.result->problems.push_back(std::move(problem));
    return PF_Err_BAD_CALLBACK_PARAM;
}

// Returns null when no render is running on this thread or when the ref belongs to another effect.
SmartRenderHost::Frame* FrameOf(PF_ProgPtr effectRef) {
    SmartRenderHost::Frame* frame = tFrame;
    if (frame == nullptr || frame->effectRef != effectRef) {
        return nullptr;
    }
    return frame;
}

// Index 0, the effect's own input, always counts as a layer. Without a parameter store, any index
// with pixels set counts. Otherwise the parameter's declared type decides, and out-of-range
// indices are rejected.
bool IsLayerParameter(const SmartRenderHost::Frame& frame, PF_ParamIndex index) {
    if (index == 0) {
        return true;
    }
    if (frame.params == nullptr) {
        return frame.layers.count(index) != 0;
    }
    if (index < 0 || index >= frame.params->Count()) {
        return false;
    }
    return frame.params->Definition(index).param_type == PF_Param_LAYER;
}

PF_Err CheckoutLayer(PF_ProgPtr effectRef, PF_ParamIndex index, A_long checkoutId, const PF_RenderRequest* req,
                     A_long whatTime, A_long timeStep, A_u_long timeScale, PF_CheckoutResult* checkoutResult) {
    return detail::SuiteCallOn("checkout_layer", FrameOf(effectRef), [&](Frame* frame, Host&) -> PF_Err {
        // The counter rises before any check, so refused calls count too. With
        // failCheckoutLayerCall set to 2, the second call returns failCode and records nothing.
        if (++frame->result->checkoutLayerCalls == frame->request.failCheckoutLayerCall) {
            return frame->request.failCode;
        }
        if (req == nullptr || checkoutResult == nullptr) {
            return Refuse(*frame, "checkout_layer without its request or result");
        }
        if (!IsLayerParameter(*frame, index)) {
            return Refuse(*frame, fmt::format("checkout_layer of parameter {}, which is no layer parameter", index));
        }
        // Checkout ids must be unique across the whole render, not just among open checkouts.
        for (const LayerCheckout& earlier : frame->result->checkouts) {
            if (earlier.id == checkoutId) {
                return Refuse(*frame, fmt::format("checkout_layer reused checkout id {}", checkoutId));
            }
        }
        // A layer parameter with no pixels set still succeeds, with zero sizes and empty rects.
        PF_CheckoutResult result{};
        result.par = {1, 1};
        const auto found = frame->layers.find(index);
        if (found != frame->layers.end()) {
            const LayerPixels& layer = found->second;
            result.ref_width = layer.width;
            result.ref_height = layer.height;
            // The extent is the downsampled layer size. For example, a 1000x500 layer at 1/2 gives
            // 0,0,500,250, and the requested rect is clipped to it.
            const PF_LRect extent{0, 0, Scaled(layer.width, frame->downsampleX),
                                  Scaled(layer.height, frame->downsampleY)};
            if (extent.right > 0 && extent.bottom > 0) {
                result.max_result_rect = extent;
                result.result_rect = Intersect(req->rect, extent);
            }
        }
        *checkoutResult = result;
        // The recorded checkout, including its copied request and result, is what
        // checkout_layer_pixels later looks up by id.
        frame->result->checkouts.push_back({checkoutId, index, whatTime, timeStep, timeScale, *req, result});
        return PF_Err_NONE;
    });
}

PF_Err CheckoutLayerPixels(PF_ProgPtr effectRef, A_long checkoutId, PF_EffectWorld** pixels) {
    return detail::SuiteCallOn("checkout_layer_pixels", FrameOf(effectRef), [&](Frame* frame, Host& host) -> PF_Err {
        if (pixels == nullptr) {
            return Refuse(*frame, "checkout_layer_pixels without a result pointer");
        }
        const auto checkout = std::find_if(frame->result->checkouts.begin(), frame->result->checkouts.end(),
                                           [&](const LayerCheckout& c) { return c.id == checkoutId; });
        if (checkout == frame->result->checkouts.end()) {
            return Refuse(*frame, fmt::format("checkout_layer_pixels of unknown checkout id {}", checkoutId));
        }
        // An id's pixels can be held only once at a time. Check-in erases the entry, so the same
        // id can then be checked out again.
        if (frame->pixelWorlds.count(checkoutId) != 0) {
            return Refuse(*frame, fmt::format("checkout_layer_pixels of checkout id {} twice", checkoutId));
        }
        const PF_LRect rect = checkout->result.result_rect;
        PF_EffectWorld world{};
        const A_long width = rect.right - rect.left;
        const A_long height = rect.bottom - rect.top;
        // An empty result rect leaves a zeroed world with null data, which is still recorded and
        // returned.
        if (width > 0 && height > 0) {
            const PF_Err err = host.Worlds().NewWorld(width, height, frame->format, &world);
            if (err != PF_Err_NONE) {
                return err;
            }
            // A non-empty result rect arises only when the layer was found at checkout, so this
            // lookup succeeds.
            const LayerPixels& layer = frame->layers.at(checkout->index);
            const int32_t pixelSize = WorldStore::BytesPerPixel(frame->format);
            for (A_long y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<uint8_t*>(world.data) + size_t(y) * size_t(world.rowbytes);
                for (A_long x = 0; x < width; ++x) {
                    // Nearest full-resolution pixel of the downsampled one.
                    const A_long sx = FullResolution(x + rect.left, frame->downsampleX);
                    const A_long sy = FullResolution(y + rect.top, frame->downsampleY);
                    StorePixel(row + size_t(x) * size_t(pixelSize), frame->format,
                               layer.At(std::min(sx, layer.width - 1), std::min(sy, layer.height - 1)));
                }
            }
            // The origin makes world pixel (0,0) correspond to the rect's top-left in downsampled
            // layer coordinates.
            world.origin_x = rect.left;
            world.origin_y = rect.top;
        }
        frame->pixelWorlds[checkoutId] = world;
        frame->result->pixelCheckouts.push_back(checkoutId);
        *pixels = &frame->pixelWorlds[checkoutId];
        return PF_Err_NONE;
    });
}

PF_Err CheckinLayerPixels(PF_ProgPtr effectRef, A_long checkoutId) {
    return detail::SuiteCallOn("checkin_layer_pixels", FrameOf(effectRef), [&](Frame* frame, Host& host) -> PF_Err {
        const auto found = frame->pixelWorlds.find(checkoutId);
        if (found == frame->pixelWorlds.end()) {
            return Refuse(*frame,
                          fmt::format("checkin_layer_pixels of checkout id {}, which is not checked out", checkoutId));
        }
        // Zero-size worlds never allocated data, so there is nothing to dispose.
        if (found->second.data != nullptr) {
            host.Worlds().DisposeWorld(&found->second);
        }
        frame->pixelWorlds.erase(found);
        return PF_Err_NONE;
    });
}

PF_Err CheckoutOutput(PF_ProgPtr effectRef, PF_EffectWorld** output) {
    return detail::SuiteCallOn("checkout_output", FrameOf(effectRef), [&](Frame* frame, Host& host) -> PF_Err {
        if (output == nullptr) {
            return Refuse(*frame, "checkout_output without a result pointer");
        }
        // The size comes from the pre-render's result_rect. A non-positive size still marks the
        // output as made, leaving a zeroed world.
        if (!frame->outputMade) {
            const PF_LRect rect = frame->outputRect;
            const A_long width = rect.right - rect.left;
            const A_long height = rect.bottom - rect.top;
            if (width > 0 && height > 0) {
                const PF_Err err = host.Worlds().NewWorld(width, height, frame->format, &frame->output,
                                                          frame->request.outputRowPadding);
                if (err != PF_Err_NONE) {
                    return err;
                }
                // Fills every byte, padding included, with outputFill so that pixels the effect
                // never wrote can be told apart afterwards.
                std::memset(frame->output.data, frame->request.outputFill,
                            size_t(frame->output.rowbytes) * size_t(height));
                frame->output.origin_x = rect.left;
                frame->output.origin_y = rect.top;
            }
            frame->outputMade = true;
        }
        *output = &frame->output;
        return PF_Err_NONE;
    });
}

}  // namespace

// Reads back in the same layouts StorePixel writes. For example, an 8-bit byte of 255 gives 1.0,
// and float channels come back as stored.
PF_PixelFloat SmartRenderResult::OutputPixel(A_long x, A_long y) const {
    const int32_t pixelSize = WorldStore::BytesPerPixel(outputFormat);
    const uint8_t* p = outputBytes.data() + size_t(y) * size_t(outputRowBytes) + size_t(x) * size_t(pixelSize);
    float channels[4] = {};
    for (int c = 0; c < 4; ++c) {
        switch (outputFormat) {
        case PF_PixelFormat_ARGB32: channels[c] = float(p[c]) / 255.0f; break;
        case PF_PixelFormat_ARGB64: {
            uint16_t value = 0;
            std::memcpy(&value, p + 2 * c, 2);
            channels[c] = float(value) / float(kHost16BitWhite);
            break;
        }
        default: std::memcpy(&channels[c], p + 4 * c, 4); break;
        }
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

SmartRenderHost::SmartRenderHost(EffectInstance& instance, ParamStore* params)
    : mInstance(instance), mParams(params) {}

SmartRenderHost::~SmartRenderHost() = default;

void SmartRenderHost::SetLayer(PF_ParamIndex index, LayerPixels layer) {
    std::lock_guard lock(mMutex);
    mLayers[index] = std::move(layer);
}

void SmartRenderHost::ClearLayer(PF_ParamIndex index) {
    std::lock_guard lock(mMutex);
    mLayers.erase(index);
}

std::vector<std::string> SmartRenderHost::Problems() const {
    std::lock_guard lock(mMutex);
    return mProblems;
}

SmartRenderResult SmartRenderHost::Render(const SmartRenderRequest& request) {
    SmartRenderResult result;
    Frame frame;
    frame.effectRef = mInstance.GetEffectRef();
    frame.params = mParams;
    {
        std::lock_guard lock(mMutex);
        frame.layers = mLayers;
    }
    const PF_InData settings = mInstance.Settings();
    frame.downsampleX = settings.downsample_x;
    frame.downsampleY = settings.downsample_y;
    frame.format = FormatOfBitdepth(request.bitdepth);
    frame.request = request;
    frame.result = &result;
    FrameScope scope(frame);

    // Commands go through the parameter store when there is one, otherwise straight to the
    // instance.
    const auto call = [this](PF_Cmd cmd, void* extra) {
        return mParams ? mParams->Call(cmd, nullptr, extra) : mInstance.Call(cmd, nullptr, nullptr, extra);
    };

    PF_PreRenderInput preInput{};
    preInput.output_request.rect = request.rect;
    preInput.output_request.channel_mask = PF_ChannelMask_ARGB;
    preInput.bitdepth = request.bitdepth;
    PF_PreRenderOutput preOutput{};
    PF_PreRenderCallbacks preCallbacks{};
    preCallbacks.checkout_layer = &CheckoutLayer;
    PF_PreRenderExtra preExtra{&preInput, &preOutput, &preCallbacks};
    result.preRender = call(PF_Cmd_SMART_PRE_RENDER, &preExtra);
    result.preRenderOutput = preOutput;

    // A failed pre-render skips the smart render, and rendered stays false.
    if (result.preRender.err == PF_Err_NONE) {
        frame.outputRect = preOutput.result_rect;
        PF_SmartRenderInput input{};
        input.output_request = preInput.output_request;
        input.bitdepth = request.bitdepth;
        input.pre_render_data = preOutput.pre_render_data;
        PF_SmartRenderCallbacks callbacks{};
        callbacks.checkout_layer_pixels = &CheckoutLayerPixels;
        callbacks.checkin_layer_pixels = &CheckinLayerPixels;
        callbacks.checkout_output = &CheckoutOutput;
        PF_SmartRenderExtra extra{&input, &callbacks};
        result.render = call(PF_Cmd_SMART_RENDER, &extra);
        result.rendered = true;
    }

    // Worlds the effect left checked out are reported one by one and disposed of, so none outlives
    // the render.
    for (auto& [id, world] : frame.pixelWorlds) {
        result.problems.push_back(fmt::format("layer pixels of checkout id {} were not checked in", id));
        if (world.data != nullptr) {
            Host::Current().Worlds().DisposeWorld(&world);
        }
    }
    frame.pixelWorlds.clear();

    // The output is copied row by row with its padding, so outputRowBytes remains the stride for
    // OutputPixel.
    if (frame.outputMade) {
        result.outputCheckedOut = true;
        result.outputFormat = frame.format;
        result.outputWidth = frame.output.width;
        result.outputHeight = frame.output.height;
        result.outputRowBytes = frame.output.rowbytes;
        result.outputOriginX = frame.output.origin_x;
        result.outputOriginY = frame.output.origin_y;
        if (frame.output.data != nullptr) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(frame.output.data);
            result.outputBytes.assign(bytes, bytes + size_t(frame.output.rowbytes) * size_t(frame.output.height));
            Host::Current().Worlds().DisposeWorld(&frame.output);
        }
    }

    // The pre-render data is deleted whether or not the render ran. The copy in the result is
    // nulled so callers never see the freed pointer.
    if (preOutput.pre_render_data != nullptr) {
        if (preOutput.delete_pre_render_data_func == nullptr) {
            result.problems.push_back("pre-render data came without its delete function");
        } else {
            preOutput.delete_pre_render_data_func(preOutput.pre_render_data);
            result.preRenderDataDeleted = true;
        }
        result.preRenderOutput.pre_render_data = nullptr;
    }

    // Appends this render's problems to the host's running list, under the same lock as SetLayer
    // and Problems.
    std::lock_guard lock(mMutex);
    mProblems.insert(mProblems.end(), result.problems.begin(), result.problems.end());
    return result;
}

}  // namespace nq::host
