#pragma once

// Host memory handles. A handle is the address of a master pointer that
// stays put for the handle's life; the master pointer holds the block's
// current address, which may change when the handle is resized while
// unlocked. New blocks are not cleared: the requested bytes hold a fill
// pattern (0xCD), so code relying on zeroed host memory shows; the bytes the
// host keeps beyond the requested size are zero. Misuse (unlocking an
// unlocked handle, disposing of a locked or unknown handle) is recorded for
// the teardown report. Thread-safe.

#include <AE_Effect.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nq::host {

class HandleStore {
public:
    static constexpr unsigned char kFillByte = 0xCD;

    HandleStore() = default;
    ~HandleStore();
    HandleStore(const HandleStore&) = delete;
    HandleStore& operator=(const HandleStore&) = delete;

    PF_Handle New(size_t size);
    void* Lock(PF_Handle handle);
    void Unlock(PF_Handle handle);
    void Dispose(PF_Handle handle);
    size_t GetSize(PF_Handle handle) const;
    PF_Err Resize(size_t size, PF_Handle* handle);

    bool IsLive(PF_Handle handle) const;
    int GetLockCount(PF_Handle handle) const;
    // Bytes of the block as allocated, the slack beyond the size included.
    size_t GetCapacity(PF_Handle handle) const;
    size_t LiveCount() const;

    // Live handles and recorded misuse, described for a teardown report.
    std::vector<std::string> Problems() const;

private:
    struct Block {
        void* master = nullptr;  // the handle is &master
        std::unique_ptr<unsigned char[]> storage;
        size_t size = 0;
        size_t capacity = 0;
        int locks = 0;
        uint64_t serial = 0;
    };

    static size_t CapacityFor(size_t size);
    Block* Find(PF_Handle handle) const;

    mutable std::mutex mMutex;
    std::map<PF_Handle, std::unique_ptr<Block>> mBlocks;
    std::vector<std::string> mMisuse;
    uint64_t mNextSerial = 1;
};

}  // namespace nq::host
