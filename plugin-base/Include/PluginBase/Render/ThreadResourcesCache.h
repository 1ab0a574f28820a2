#pragma once

// The framework's GPU objects that belong to one render context: samplers and
// their descriptors, the tiled output's render targets and passes, the
// thread's clip textures, the output conversion and the copy utilities. Each
// is made the first time a render on a thread holding the context needs it,
// and reused by every later render that gets the same context. Reached with
// Device::GetThreadResourcesCache; destroyed with its context. A cache belongs
// to one thread at a time and takes no lock.
//
// Members are added by the utilities that fill them; they are destroyed in
// reverse order, so descriptor ranges go back to their heaps before the
// context's heaps are destroyed.

namespace nq::render {

class ThreadResourcesCache {
public:
    ThreadResourcesCache() = default;
    virtual ~ThreadResourcesCache() = default;

    ThreadResourcesCache(const ThreadResourcesCache&) = delete;
    ThreadResourcesCache& operator=(const ThreadResourcesCache&) = delete;
};

}  // namespace nq::render
