#pragma once

namespace nq::render {

// Polymorphic base of a user's per-thread cache, kept in a thread context.
// The effect puts its own cache there on first use and finds it again by a
// dynamic downcast; the context owns and destroys it.
class DeviceCache {
public:
    virtual ~DeviceCache() = default;
};

}  // namespace nq::render
