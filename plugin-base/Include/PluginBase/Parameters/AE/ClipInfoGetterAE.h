#pragma once

// Clip rectangles and presence from the host.
// - ClipInfoGetterAE works inside one smart pre-render: every query is a
//   checkout_layer with an empty rectangle (the host answers the layer's
//   extent without rendering), under a checkout id taken from the counter it
//   shares with pre-render's own checkouts.
// - ClipInfoGetterFromClipDataAE works in any host call: every query checks
//   the layer parameter out at the call's time and back in.

#include <PluginBase/Parameters/ClipRequest.h>

#include <AE_Effect.h>

#include <cstdint>

namespace nq {

class ParametersManagerBase;

class ClipInfoGetterAE : public ClipInfoGetter {
public:
    // All three are borrowed; `requestId` is the next checkout id.
    ClipInfoGetterAE(const ParametersManagerBase& manager, PF_PreRenderExtra& extra, int32_t& requestId);

    bool HasContent(int position) override;
    ClipRect GetRect(int position) override;
    ClipRect GetSourceRect() override;

private:
    const ParametersManagerBase& mManager;
    PF_PreRenderExtra& mExtra;
    int32_t& mRequestId;
};

class ClipInfoGetterFromClipDataAE : public ClipInfoGetter {
public:
    explicit ClipInfoGetterFromClipDataAE(const ParametersManagerBase& manager);

    bool HasContent(int position) override;
    ClipRect GetRect(int position) override;
    ClipRect GetSourceRect() override;

private:
    const ParametersManagerBase& mManager;
};

}  // namespace nq
