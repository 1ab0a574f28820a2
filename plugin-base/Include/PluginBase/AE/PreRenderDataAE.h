#pragma once

// What smart pre-render hands the host for the render of the same frame: the
// completed clip requests and, per request, the checkout id of each frame (-1
// for an empty request; no ids for custom content). The host deletes it
// through DeletePreRenderDataAE after the render.

#include <PluginBase/Parameters/ClipRequest.h>

#include <cstdint>
#include <vector>

namespace nq {

struct PreRenderDataAE {
    std::vector<ClipRequest> mRequests;
    std::vector<std::vector<int32_t>> mCheckoutIds;
};

// The delete function handed to the host with the data.
void DeletePreRenderDataAE(void* data);

}  // namespace nq
