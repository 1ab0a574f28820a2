#pragma once

// Hashing for compute-cache keys. A hasher makes independent states; each
// state digests the bytes fed to it into 16 bytes. The hasher keeps no
// changing data, so states of one hasher may live on several threads; one
// state belongs to one thread.

#include <array>
#include <cstdint>
#include <memory>

namespace nq {

using HashDigest = std::array<uint8_t, 16>;

class HasherBase {
public:
    class State {
    public:
        virtual ~State() = default;
        virtual void Update(const void* data, uint32_t size) = 0;
        // The digest of everything fed so far.
        virtual HashDigest Final() = 0;
    };

    struct StateDeleter {
        void operator()(State* state) const noexcept { delete state; }
    };
    using StatePtr = std::unique_ptr<State, StateDeleter>;

    virtual ~HasherBase() = default;
    virtual StatePtr CreateState() = 0;
};

struct HasherDeleter {
    void operator()(HasherBase* hasher) const noexcept { delete hasher; }
};
using HasherPtr = std::unique_ptr<HasherBase, HasherDeleter>;

// In-process MD5 (RFC 1321). It never fails.
class Hasher final : public HasherBase {
public:
    class HasherState;

    StatePtr CreateState() override;
};

// The host's hash suite when the running host call offers it, else the
// in-process MD5 hasher.
HasherPtr CreateHasher();

}  // namespace nq
