#pragma once

// Clip pixels from the host.
// - ClipContentProviderFromRequestAE works inside one smart render, from the
//   checkout ids that pre-render stored (per request, per frame); its
//   contents check the pixels back in when released, and must all be
//   released before the render returns.
// - ClipContentProviderFromClipDataAE works in any host call: it checks the
//   layer parameter out at the frame's time; the content checks it back in.
// Releasing a content never throws: a host failure is reported as the call's
// message.

#include <PluginBase/Parameters/ClipRequest.h>

#include <AE_Effect.h>

#include <cstdint>
#include <vector>

namespace nq {

class ParametersManagerBase;

class ClipContentProviderFromRequestAE : public ClipContentProvider {
public:
    // The extra record and the ids are borrowed.
    ClipContentProviderFromRequestAE(PF_ProgPtr effectRef, PF_SmartRenderExtra& extra,
                                     const std::vector<std::vector<int32_t>>& checkoutIds);

    ClipContent MakeContent(const ClipRequest& request, int requestIndex, int frameIndex) override;

private:
    PF_ProgPtr mEffectRef;
    PF_SmartRenderExtra& mExtra;
    const std::vector<std::vector<int32_t>>& mCheckoutIds;
};

class ClipContentProviderFromClipDataAE : public ClipContentProvider {
public:
    explicit ClipContentProviderFromClipDataAE(const ParametersManagerBase& manager);

    ClipContent MakeContent(const ClipRequest& request, int requestIndex, int frameIndex) override;

private:
    const ParametersManagerBase& mManager;
};

}  // namespace nq
