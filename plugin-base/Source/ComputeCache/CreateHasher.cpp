/*
 * Factories that pick the host-backed hasher and compute cache when the host offers them, and the
 * plain Hasher and ComputeCache otherwise.
 */
#include <PluginBase/ComputeCache/ComputeCache.h>
#include <PluginBase/ComputeCache/ComputeCacheAE.h>
#include <PluginBase/ComputeCache/Hasher.h>
#include <PluginBase/ComputeCache/HasherAE.h>

namespace nq {

HasherPtr CreateHasher() {
    // Availability is probed on every call, so the choice follows the host at that moment.
    if (HasherAE::IsAvailable()) {
        return HasherPtr(new HasherAE());
    }
    return HasherPtr(new Hasher());
}

ComputeCachePtr CreateComputeCache() {
    if (ComputeCacheAE::IsAvailable()) {
        return ComputeCachePtr(new ComputeCacheAE());
    }
    return ComputeCachePtr(new ComputeCache());
}

}  // namespace nq
