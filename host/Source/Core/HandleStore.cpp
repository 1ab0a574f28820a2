/*
 * Emulates movable memory handles: each PF_Handle is the address of a Block's master pointer, so
 * the handle stays fixed while Resize moves the storage under it. A block keeps its size, padded
 * capacity, lock count and a serial for messages. Misuse such as unknown handles, unbalanced
 * unlocks and disposal while locked is recorded as text. Problems() returns that text plus one
 * line per block still alive. One mutex guards the map, serial counter and misuse list.
 */
#include <NqHost/HandleStore.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace nq::host {

HandleStore::~HandleStore() = default;

// Rounds up to a multiple of 16 with 16 as minimum: 0 and 1 give 16, 17 gives 32, 32 stays 32.
size_t HandleStore::CapacityFor(size_t size) {
    // Blocks come in 16-byte steps, as from a general-purpose allocator.
    return std::max<size_t>(16, (size + 15) / 16 * 16);
}

HandleStore::Block* HandleStore::Find(PF_Handle handle) const {
    const auto it = mBlocks.find(handle);
    return it == mBlocks.end() ? nullptr : it->second.get();
}

PF_Handle HandleStore::New(size_t size) {
    auto block = std::make_unique<Block>();
    block->capacity = CapacityFor(size);
    // nothrow makes an allocation failure return a null handle instead of throwing.
    block->storage.reset(new (std::nothrow) unsigned char[block->capacity]);
    if (!block->storage) {
        return nullptr;
    }
    // Requested bytes get kFillByte so reads of unwritten contents show a known pattern; the
    // padding up to capacity is zeroed.
    std::memset(block->storage.get(), kFillByte, size);
    std::memset(block->storage.get() + size, 0, block->capacity - size);
    block->size = size;
    block->master = block->storage.get();
    // Storage is allocated outside the lock; only the serial and map insertion need it.
    std::lock_guard lock(mMutex);
    block->serial = mNextSerial++;
    // The handle is the address of master inside the heap Block, which stays put for the block's
    // life.
    PF_Handle handle = &block->master;
    mBlocks.emplace(handle, std::move(block));
    return handle;
}

void* HandleStore::Lock(PF_Handle handle) {
    std::lock_guard lock(mMutex);
    Block* block = Find(handle);
    if (block == nullptr) {
        mMisuse.push_back("lock of an unknown handle");
        return nullptr;
    }
    ++block->locks;
    // The address is stable while locked because Resize refuses locked blocks.
    return block->master;
}

void HandleStore::Unlock(PF_Handle handle) {
    std::lock_guard lock(mMutex);
    Block* block = Find(handle);
    if (block == nullptr) {
        mMisuse.push_back("unlock of an unknown handle");
        return;
    }
    if (block->locks == 0) {
        mMisuse.push_back(fmt::format("unlock of handle #{} that is not locked", block->serial));
        return;
    }
    --block->locks;
}

void HandleStore::Dispose(PF_Handle handle) {
    std::lock_guard lock(mMutex);
    const auto it = mBlocks.find(handle);
    if (it == mBlocks.end()) {
        mMisuse.push_back("dispose of an unknown handle");
        return;
    }
    // A locked block is still disposed; the lock count only goes into the misuse message.
    if (it->second->locks != 0) {
        mMisuse.push_back(fmt::format("handle #{} of size {} disposed while locked {} times", it->second->serial,
                                      it->second->size, it->second->locks));
    }
    mBlocks.erase(it);
}

size_t HandleStore::GetSize(PF_Handle handle) const {
    std::lock_guard lock(mMutex);
    const Block* block = Find(handle);
    return block == nullptr ? 0 : block->size;
}

// *handle is read to find the block but never changed, since the master pointer moves and the
// handle does not.
PF_Err HandleStore::Resize(size_t size, PF_Handle* handle) {
    if (handle == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard lock(mMutex);
    Block* block = Find(*handle);
    if (block == nullptr) {
        mMisuse.push_back("resize of an unknown handle");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (block->locks != 0) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;  // a locked block cannot move
    }
    // Always moves, so that code keeping a stale block address shows.
    const size_t capacity = CapacityFor(size);
    std::unique_ptr<unsigned char[]> storage(new (std::nothrow) unsigned char[capacity]);
    if (!storage) {
        return PF_Err_OUT_OF_MEMORY;
    }
    // Growing 10 to 40 bytes copies 10, fills 30 with kFillByte, and zeroes the 8 bytes of padding
    // up to capacity 48; shrinking 40 to 10 copies 10 and zeroes 6 up to capacity 16.
    const size_t kept = std::min(size, block->size);
    std::memcpy(storage.get(), block->storage.get(), kept);
    std::memset(storage.get() + kept, kFillByte, size - kept);
    std::memset(storage.get() + size, 0, capacity - size);
    block->storage = std::move(storage);
    block->capacity = capacity;
    block->size = size;
    block->master = block->storage.get();
    return PF_Err_NONE;
}

bool HandleStore::IsLive(PF_Handle handle) const {
    std::lock_guard lock(mMutex);
    return Find(handle) != nullptr;
}

int HandleStore::GetLockCount(PF_Handle handle) const {
    std::lock_guard lock(mMutex);
    const Block* block = Find(handle);
    return block == nullptr ? 0 : block->locks;
}

size_t HandleStore::GetCapacity(PF_Handle handle) const {
    std::lock_guard lock(mMutex);
    const Block* block = Find(handle);
    return block == nullptr ? 0 : block->capacity;
}

size_t HandleStore::LiveCount() const {
    std::lock_guard lock(mMutex);
    return mBlocks.size();
}

// Recorded misuse comes first, then one line per live handle in map order.
std::vector<std::string> HandleStore::Problems() const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> problems = mMisuse;
    for (const auto& [handle, block] : mBlocks) {
        problems.push_back(fmt::format("live handle #{} of size {} (locked {} times)", block->serial, block->size,
                                       block->locks));
    }
    return problems;
}

}  // namespace nq::host
