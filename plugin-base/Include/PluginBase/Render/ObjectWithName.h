#pragma once

// Base of the render objects that carry a name: devices, buffers, textures,
// samplers, render passes, root signatures, shader libraries, pipeline
// states, descriptor heaps, command queues and command lists. Backends give
// the name to their native objects as debug name.

#include <string>
#include <string_view>

namespace nq::render {

class ObjectWithName {
public:
    explicit ObjectWithName(std::string_view name) : mName(name) {}
    virtual ~ObjectWithName() = default;

    ObjectWithName(const ObjectWithName&) = delete;
    ObjectWithName& operator=(const ObjectWithName&) = delete;

    const std::string& GetName() const noexcept { return mName; }

private:
    std::string mName;
};

}  // namespace nq::render
