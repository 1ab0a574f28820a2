#pragma once

// Ownership of render objects: every create operation returns its object in a
// unique pointer whose deleter is a function object supplied by the factory
// that made it, so an object is always destroyed the way it was made (a
// descriptor range returns its slots to its heap, a Vulkan object goes back
// to its pool, ...).

#include <functional>
#include <memory>
#include <utility>

namespace nq::render {

template <typename T>
using Deleter = std::function<void(T*)>;

template <typename T>
using UniquePtr = std::unique_ptr<T, Deleter<T>>;

// Makes a Concrete object owned as an Interface pointer that is deleted
// through its virtual destructor.
template <typename Interface, typename Concrete = Interface, typename... Args>
UniquePtr<Interface> MakeUnique(Args&&... args) {
    return UniquePtr<Interface>(new Concrete(std::forward<Args>(args)...), [](Interface* object) { delete object; });
}

}  // namespace nq::render
