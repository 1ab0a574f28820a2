/*
 * Wraps the host's handle suite. New allocates handles with eight zeroed spare bytes past the
 * requested size. NewPointer builds plain pointers on top of those handles: it stores the owning
 * handle in the first eight bytes of a locked handle and returns the address just after them.
 * DeletePointer reads that handle back from just before the pointer, then unlocks and disposes it,
 * so it accepts only pointers made by NewPointer. Lock, Unlock and Dispose pass a null handle
 * through without calling the host.
 */
#include <PluginBase/AE/HandleAE.h>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <cstring>
#include <limits>

namespace nq::handle {

namespace {

constexpr uint64_t kHeaderSize = 8;
static_assert(sizeof(PF_Handle) <= kHeaderSize);

PF_HandleSuite1& Suite() {
    return *AEGPSuites().HandleSuite1();
}

}  // namespace

PF_Handle New(uint64_t size) {
    // Rejects any size within 16 bytes of A_HandleSize's maximum, so size plus kHeaderSize always
    // fits the host's size type.
    if (size > std::numeric_limits<A_HandleSize>::max() - 2 * kHeaderSize) {
        NQ_THROW_IN("nq::handle::New", kErrOutOfMemory, "Failed to allocate the handle of size {} + {}", size,
                    kHeaderSize);
    }
    const uint64_t requested = size + kHeaderSize;
    PF_HandleSuite1& suite = Suite();
    PF_Handle handle = suite.host_new_handle(static_cast<A_HandleSize>(requested));
    if (handle == nullptr) {
        NQ_THROW_IN("nq::handle::New", kErrOutOfMemory, "Failed to allocate the handle of size {}", requested);
    }
    // The host's memory is not cleared; the bytes beyond what the caller
    // asked for must not carry stale data into stored or flattened values.
    auto* bytes = static_cast<unsigned char*>(suite.host_lock_handle(handle));
    if (bytes == nullptr) {
        // The fresh handle is disposed before throwing, so a failed lock does not leak it.
        suite.host_dispose_handle(handle);
        NQ_THROW_IN("nq::handle::Lock", kErrOutOfMemory, "Failed to lock the handle");
    }
    std::memset(bytes + size, 0, kHeaderSize);
    suite.host_unlock_handle(handle);
    return handle;
}

void* NewPointer(uint64_t size) {
    if (size > std::numeric_limits<uint64_t>::max() - kHeaderSize) {
        NQ_THROW_IN("nq::handle::New", kErrOutOfMemory, "Failed to allocate the handle of size {} + {}", size,
                    2 * kHeaderSize);
    }
    // For size 100 the handle holds 116 bytes: 8 for the stored handle, 100 for the caller, and 8
    // zeroed by New.
    PF_Handle handle = New(size + kHeaderSize);
    void* block = nullptr;
    try {
        block = Lock(handle);
    } catch (...) {
        Dispose(handle);
        throw;
    }
    std::memcpy(block, &handle, sizeof(handle));
    return static_cast<unsigned char*>(block) + kHeaderSize;
}

void DeletePointer(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    PF_Handle handle = nullptr;
    std::memcpy(&handle, static_cast<unsigned char*>(pointer) - kHeaderSize, sizeof(handle));
    if (handle == nullptr) {
        return;
    }
    // The handle has stayed locked since NewPointer, which is why it is unlocked before disposal.
    Unlock(handle);
    Dispose(handle);
}

void* Lock(PF_Handle handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    void* memory = Suite().host_lock_handle(handle);
    if (memory == nullptr) {
        NQ_THROW_IN("nq::handle::Lock", kErrOutOfMemory, "Failed to lock the handle");
    }
    return memory;
}

void Unlock(PF_Handle handle) {
    if (handle != nullptr) {
        Suite().host_unlock_handle(handle);
    }
}

void Dispose(PF_Handle handle) {
    if (handle != nullptr) {
        Suite().host_dispose_handle(handle);
    }
}

}  // namespace nq::handle
