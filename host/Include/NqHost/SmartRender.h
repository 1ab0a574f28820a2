#pragma once

// Smart pre-render and smart render of one effect instance, as the host
// application runs them for one frame:
// - PF_Cmd_SMART_PRE_RENDER with the output request and the checkout_layer
//   callback; every checkout is answered from the layers given to this
//   object (by parameter index, 0 the effect's input layer), at the call's
//   downsampling;
// - PF_Cmd_SMART_RENDER with the pre-render data and the pixel and output
//   callbacks; layer pixels and the output world are host worlds in the
//   request's bit depth (ARGB 8, 16 or 32 bits per channel);
// - the pre-render data's delete function, once, after the render (also when
//   the render failed or did not run).
// Every checkout_layer_pixels must be matched by checkin_layer_pixels within
// the render; whatever is left is reported and freed.
//
// The callbacks run as the host's named calls (detail::SuiteCall:
// "checkout_layer", "checkout_layer_pixels", "checkin_layer_pixels",
// "checkout_output"), so each is counted and can be made to fail. Frames may
// be rendered on several threads at once: each Render call keeps its own
// records, and the callbacks find them through the calling thread.

#include <NqHost/EffectInstance.h>

#include <AE_Effect.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nq::host {

class ParamStore;

// A layer at full resolution: width × height pixels, top row first.
struct LayerPixels {
    A_long width = 0;
    A_long height = 0;
    std::vector<PF_PixelFloat> pixels;

    const PF_PixelFloat& At(A_long x, A_long y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct SmartRenderRequest {
    PF_LRect rect{0, 0, 0, 0};  // the output request, in downsampled layer pixels
    A_short bitdepth = 8;        // 8, 16 or 32
    A_long outputRowPadding = 0;  // bytes added to every output row
    // Fill of the output world's bytes before the effect draws, so that
    // pixels it does not write are seen.
    uint8_t outputFill = 0xCD;
    // Makes the n-th checkout_layer call of the frame (1 the first) fail
    // with failCode; 0 fails none.
    int failCheckoutLayerCall = 0;
    PF_Err failCode = PF_Err_INTERNAL_STRUCT_DAMAGED;
};

struct LayerCheckout {
    A_long id = 0;
    PF_ParamIndex index = 0;
    A_long time = 0;
    A_long timeStep = 0;
    A_u_long timeScale = 0;
    PF_RenderRequest request{};
    PF_CheckoutResult result{};
};

struct SmartRenderResult {
    CallResult preRender;
    bool rendered = false;  // SMART_RENDER ran (pre-render succeeded)
    CallResult render;
    // What pre-render answered (the pre-render data pointer is cleared once
    // the data is deleted).
    PF_PreRenderOutput preRenderOutput{};
    bool preRenderDataDeleted = false;
    std::vector<LayerCheckout> checkouts;   // successful ones, in call order
    int checkoutLayerCalls = 0;
    std::vector<A_long> pixelCheckouts;     // checkout ids, in call order
    // The output world as the render left it (empty when never checked out).
    bool outputCheckedOut = false;
    PF_PixelFormat outputFormat = PF_PixelFormat_INVALID;
    A_long outputWidth = 0;
    A_long outputHeight = 0;
    A_long outputRowBytes = 0;
    A_long outputOriginX = 0;
    A_long outputOriginY = 0;
    std::vector<uint8_t> outputBytes;
    // Checkins missing, unknown ids and other misuse seen in this frame.
    std::vector<std::string> problems;

    // An output pixel in channels 0..1 (16 bits: 32768 is 1).
    PF_PixelFloat OutputPixel(A_long x, A_long y) const;
};

class SmartRenderHost {
public:
    // Parameters come from `params` when given (the parameter array of both
    // commands, and the check that a checkout names a layer parameter).
    explicit SmartRenderHost(EffectInstance& instance, ParamStore* params = nullptr);
    ~SmartRenderHost();
    SmartRenderHost(const SmartRenderHost&) = delete;
    SmartRenderHost& operator=(const SmartRenderHost&) = delete;

    // The layer that the layer parameter at `index` shows; a parameter
    // without a layer checks out empty.
    void SetLayer(PF_ParamIndex index, LayerPixels layer);
    void ClearLayer(PF_ParamIndex index);

    // Runs one frame at the instance's current in_data settings.
    SmartRenderResult Render(const SmartRenderRequest& request);

    // Problems of every frame rendered so far.
    std::vector<std::string> Problems() const;

    // Entry points of the callbacks (the calling thread's frame).
    struct Frame;

private:
    EffectInstance& mInstance;
    ParamStore* mParams;
    mutable std::mutex mMutex;
    std::map<PF_ParamIndex, LayerPixels> mLayers;
    std::vector<std::string> mProblems;
};

// Bytes per channel value 1.0 of the host's 16-bit format.
inline constexpr int32_t kHost16BitWhite = 32768;

}  // namespace nq::host
