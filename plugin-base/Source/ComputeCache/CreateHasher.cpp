#include <PluginBase/ComputeCache/ComputeCache.h>
#include <PluginBase/ComputeCache/Hasher.h>

namespace nq {

HasherPtr CreateHasher() { return HasherPtr(new Hasher()); }

ComputeCachePtr CreateComputeCache() { return ComputeCachePtr(new ComputeCache()); }

}  // namespace nq
