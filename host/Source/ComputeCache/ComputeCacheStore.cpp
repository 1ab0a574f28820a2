/*
 * Caches values that plug-in classes compute, keyed by class id plus a 128-bit key that the
 * class's generate_key callback derives from the caller's options. A caller checks a value out and
 * gets a heap Receipt that points at its Entry and raises entry.receipts. It reads the value
 * through that receipt and checks it back in. Only entries that are ready and hold no receipts are
 * deleted, by UnregisterClass or EvictUnreferenced. One mutex guards classes, entries, receipts
 * and the waiting count. generate_key, compute and delete_compute_value run with it released,
 * approx_size_value under it, and a condition variable wakes threads waiting on another thread's
 * computation.
 */
#include <NqHost/ComputeCacheStore.h>

#include <AE_Effect.h>

#include <cstring>

#include <fmt/format.h>

namespace nq::host {

// Orders map keys by class id first, then by the GUID's raw bytes in memory order, so two keys of
// one class that first differ at byte 3 are ordered by that byte.
bool ComputeCacheStore::Key::operator<(const Key& other) const {
    if (classId != other.classId) {
        return classId < other.classId;
    }
    return std::memcmp(&key, &other.key, sizeof(key)) < 0;
}

// Receipts are plain heap objects owned through mReceipts, so outstanding ones are freed here; the
// Entry objects go with mEntries.
ComputeCacheStore::~ComputeCacheStore() {
    // Values of classes the plug-in never unregistered: their callbacks
    // may belong to an unloaded plug-in, so they are not called; Problems()
    // has reported them.
    for (Receipt* receipt : mReceipts) {
        delete receipt;
    }
}

// The three checked callbacks are required, while approx_size_value may be null (SizesOf reads it
// as size 0). Registering an id again replaces its callbacks and keeps its computation count;
// entries already cached keep the callbacks copied into them when they were computed.
A_Err ComputeCacheStore::RegisterClass(const char* classId, const AEGP_ComputeCacheCallbacks* callbacks) {
    if (!classId || !callbacks || !callbacks->generate_key || !callbacks->compute || !callbacks->delete_compute_value) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard lock(mMutex);
    Class& entry = mClasses[classId];
    entry.callbacks = *callbacks;
    return A_Err_NONE;
}

A_Err ComputeCacheStore::UnregisterClass(const char* classId) {
    if (!classId) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Deleters and values are gathered under the lock and called after it is released, so the
    // plug-in's delete callback never runs while the store's lock is held.
    std::vector<std::pair<void (*)(AEGP_CCComputeValueRefcon), AEGP_CCComputeValueRefcon>> doomed;
    {
        std::lock_guard lock(mMutex);
        const auto found = mClasses.find(classId);
        if (found == mClasses.end()) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        for (auto it = mEntries.begin(); it != mEntries.end();) {
            Entry& entry = *it->second;
            // Only finished values that nobody holds are removed; checked-out entries and entries
            // still being computed stay in mEntries after their class is gone.
            if (entry.key.classId == classId && entry.receipts == 0 && entry.ready) {
                doomed.emplace_back(entry.callbacks.delete_compute_value, entry.value);
                it = mEntries.erase(it);
            } else {
                ++it;
            }
        }
        // After this, IsRegistered is false and ComputeCount returns 0 for the id.
        mClasses.erase(found);
    }
    for (const auto& [deleter, value] : doomed) {
        deleter(value);
    }
    return A_Err_NONE;
}

// Caller must hold mMutex.
ComputeCacheStore::Entry* ComputeCacheStore::FindEntry(const Key& key) const {
    const auto found = mEntries.find(key);
    return found == mEntries.end() ? nullptr : found->second.get();
}

// Caller holds mMutex. The Receipt address itself is the opaque receipt the plug-in sees; keeping
// it in mReceipts lets GetReceiptValue and Checkin reject pointers never issued or already checked
// in.
AEGP_CCCheckoutReceiptP ComputeCacheStore::MakeReceipt(Entry& entry) {
    auto* receipt = new Receipt{&entry};
    mReceipts.insert(receipt);
    ++entry.receipts;
    return reinterpret_cast<AEGP_CCCheckoutReceiptP>(receipt);
}

// The registered class's callbacks and the key they give these options.
A_Err ComputeCacheStore::MakeKey(const char* classId, void* options, AEGP_GUID& key,
                                 AEGP_ComputeCacheCallbacks& callbacks) {
    {
        std::lock_guard lock(mMutex);
        const auto found = mClasses.find(classId);
        if (found == mClasses.end()) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Callbacks are copied under the lock so generate_key can run unlocked against a stable
        // copy even if the class is unregistered meanwhile.
        callbacks = found->second.callbacks;
    }
    // Any failure code from generate_key is reported as PF_Err_INTERNAL_STRUCT_DAMAGED.
    if (callbacks.generate_key(options, &key) != A_Err_NONE) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    return A_Err_NONE;
}

A_Err ComputeCacheStore::ComputeIfNeededAndCheckout(const char* classId, void* options, bool waitForOtherThreads,
                                                    AEGP_CCCheckoutReceiptP* outReceipt) {
    if (!classId || !outReceipt) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *outReceipt = nullptr;
    Key key{classId, {}};
    AEGP_ComputeCacheCallbacks callbacks;
    if (const A_Err err = MakeKey(classId, options, key.key, callbacks); err != A_Err_NONE) {
        return err;
    }

    std::unique_lock lock(mMutex);
    // Each pass has three cases: a ready entry is checked out, no entry means this thread
    // computes, and an entry not yet ready means another thread is computing it.
    for (;;) {
        Entry* entry = FindEntry(key);
        if (entry && entry->ready) {
            *outReceipt = MakeReceipt(*entry);
            return A_Err_NONE;
        }
        if (!entry) {
            break;
        }
        // Another thread is computing this key.
        if (!waitForOtherThreads) {
            // Success with *outReceipt still null tells the caller nothing was checked out.
            return A_Err_NONE;
        }
        ++mWaiting;
        // Any finished or failed computation wakes every waiter, so the key is looked up again; if
        // the other thread's compute failed, its entry is gone and this thread computes instead.
        mComputed.wait(lock);
        --mWaiting;
    }

    // The not-ready placeholder goes in before unlocking, so other threads asking for the same key
    // wait or return instead of computing it twice.
    auto owned = std::make_unique<Entry>();
    owned->key = key;
    owned->callbacks = callbacks;
    Entry* entry = owned.get();
    mEntries.emplace(key, std::move(owned));
    // Counts computations started, failed ones included.
    ++mClasses[classId].computations;
    lock.unlock();

    AEGP_CCComputeValueRefcon value = nullptr;
    // compute runs without the lock so other keys and readers proceed meanwhile.
    const A_Err err = callbacks.compute(options, &value);

    lock.lock();
    if (err != A_Err_NONE) {
        // On failure the placeholder is removed and waiters are woken so one of them can retry;
        // the callback's code is replaced.
        mEntries.erase(key);
        mComputed.notify_all();
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    // entry is still valid: eviction and unregistering skip entries that are not ready, and only
    // this thread erases the placeholder.
    entry->value = value;
    entry->ready = true;
    *outReceipt = MakeReceipt(*entry);
    mComputed.notify_all();
    return A_Err_NONE;
}

// Never computes: a missing key and a key still being computed both give A_Err_NOT_IN_CACHE.
A_Err ComputeCacheStore::CheckoutCached(const char* classId, void* options, AEGP_CCCheckoutReceiptP* outReceipt) {
    if (!classId || !outReceipt) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *outReceipt = nullptr;
    Key key{classId, {}};
    AEGP_ComputeCacheCallbacks callbacks;
    if (const A_Err err = MakeKey(classId, options, key.key, callbacks); err != A_Err_NONE) {
        return err;
    }
    std::lock_guard lock(mMutex);
    Entry* entry = FindEntry(key);
    if (!entry || !entry->ready) {
        return A_Err_NOT_IN_CACHE;
    }
    *outReceipt = MakeReceipt(*entry);
    return A_Err_NONE;
}

A_Err ComputeCacheStore::GetReceiptValue(AEGP_CCCheckoutReceiptP receipt, AEGP_CCComputeValueRefcon* outValue) {
    if (!outValue) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard lock(mMutex);
    auto* held = reinterpret_cast<Receipt*>(receipt);
    if (!mReceipts.contains(held)) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *outValue = held->entry->value;
    return A_Err_NONE;
}

A_Err ComputeCacheStore::Checkin(AEGP_CCCheckoutReceiptP receipt) {
    std::lock_guard lock(mMutex);
    auto* held = reinterpret_cast<Receipt*>(receipt);
    // erase returns 0 for a pointer never issued or already checked in.
    if (!mReceipts.erase(held)) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Reaching zero receipts frees nothing; the value stays cached until EvictUnreferenced or
    // UnregisterClass.
    --held->entry->receipts;
    delete held;
    return A_Err_NONE;
}

// Returns how many values were deleted.
size_t ComputeCacheStore::EvictUnreferenced() {
    std::vector<std::pair<void (*)(AEGP_CCComputeValueRefcon), AEGP_CCComputeValueRefcon>> doomed;
    {
        std::lock_guard lock(mMutex);
        for (auto it = mEntries.begin(); it != mEntries.end();) {
            Entry& entry = *it->second;
            if (entry.ready && entry.receipts == 0) {
                doomed.emplace_back(entry.callbacks.delete_compute_value, entry.value);
                it = mEntries.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& [deleter, value] : doomed) {
        deleter(value);
    }
    return doomed.size();
}

int64_t ComputeCacheStore::ComputeCount(const std::string& classId) const {
    std::lock_guard lock(mMutex);
    const auto found = mClasses.find(classId);
    return found == mClasses.end() ? 0 : found->second.computations;
}

int64_t ComputeCacheStore::LiveReceipts() const {
    std::lock_guard lock(mMutex);
    return static_cast<int64_t>(mReceipts.size());
}

// In-flight placeholders are not counted.
size_t ComputeCacheStore::ValueCount() const {
    std::lock_guard lock(mMutex);
    size_t count = 0;
    for (const auto& [key, entry] : mEntries) {
        count += entry->ready ? 1 : 0;
    }
    return count;
}

uint64_t ComputeCacheStore::ApproxBytes() const {
    uint64_t total = 0;
    // Sums over every class; values whose class gives no approx_size_value add 0.
    for (const uint64_t size : SizesOf(nullptr)) {
        total += size;
    }
    return total;
}

std::vector<uint64_t> ComputeCacheStore::ValueSizes(const std::string& classId) const {
    return SizesOf(&classId);
}

// A null classId means all classes.
std::vector<uint64_t> ComputeCacheStore::SizesOf(const std::string* classId) const {
    // Under the lock, so no eviction deletes a value being measured.
    std::lock_guard lock(mMutex);
    std::vector<uint64_t> sizes;
    for (const auto& [key, entry] : mEntries) {
        if (entry->ready && (classId == nullptr || key.classId == *classId)) {
            sizes.push_back(entry->callbacks.approx_size_value ? entry->callbacks.approx_size_value(entry->value) : 0);
        }
    }
    return sizes;
}

bool ComputeCacheStore::IsRegistered(const std::string& classId) const {
    std::lock_guard lock(mMutex);
    return mClasses.contains(classId);
}

int64_t ComputeCacheStore::Waiting() const {
    std::lock_guard lock(mMutex);
    return mWaiting;
}

// One line for all outstanding receipts together plus one per class still registered; two receipts
// and one class give two lines.
std::vector<std::string> ComputeCacheStore::Problems() const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> problems;
    if (!mReceipts.empty()) {
        problems.push_back(fmt::format("{} compute cache receipts not checked in", mReceipts.size()));
    }
    for (const auto& [classId, entry] : mClasses) {
        problems.push_back(fmt::format("compute cache class \"{}\" not unregistered", classId));
    }
    return problems;
}

}  // namespace nq::host
