#pragma once

// The host's compute cache behind "AEGP Compute Cache": classes registered
// by plug-ins with their callbacks, values keyed by (class, 16-byte key),
// checkout receipts with counts, and eviction of values that no receipt
// holds. Thread-safe: plug-in callbacks run outside the store's lock; a
// request for a key that another thread is computing waits for it (when the
// caller asks to wait) and shares its value.

#include <AE_ComputeCacheSuite.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace nq::host {

class ComputeCacheStore {
public:
    ComputeCacheStore() = default;
    ~ComputeCacheStore();
    ComputeCacheStore(const ComputeCacheStore&) = delete;
    ComputeCacheStore& operator=(const ComputeCacheStore&) = delete;

    // The suite's operations. Unknown classes and receipts give
    // PF_Err_BAD_CALLBACK_PARAM; a failing plug-in callback fails the
    // request with PF_Err_INTERNAL_STRUCT_DAMAGED.
    A_Err RegisterClass(const char* classId, const AEGP_ComputeCacheCallbacks* callbacks);
    A_Err UnregisterClass(const char* classId);
    A_Err ComputeIfNeededAndCheckout(const char* classId, void* options, bool waitForOtherThreads,
                                     AEGP_CCCheckoutReceiptP* outReceipt);
    A_Err CheckoutCached(const char* classId, void* options, AEGP_CCCheckoutReceiptP* outReceipt);
    A_Err GetReceiptValue(AEGP_CCCheckoutReceiptP receipt, AEGP_CCComputeValueRefcon* outValue);
    A_Err Checkin(AEGP_CCCheckoutReceiptP receipt);

    // Memory pressure: deletes every computed value that no receipt holds and
    // returns how many were deleted.
    size_t EvictUnreferenced();

    // Computations started for a class (failed ones included).
    int64_t ComputeCount(const std::string& classId) const;
    int64_t LiveReceipts() const;
    size_t ValueCount() const;
    // Sum of the values' approximate sizes, as the plug-in reports them.
    uint64_t ApproxBytes() const;
    // The approximate size of each computed value of a class, as the
    // plug-in reports it (0 when the class gives no size).
    std::vector<uint64_t> ValueSizes(const std::string& classId) const;
    bool IsRegistered(const std::string& classId) const;
    // Requests now waiting for another thread's computation.
    int64_t Waiting() const;

    // Receipts not checked in and classes not unregistered, for a teardown report.
    std::vector<std::string> Problems() const;

private:
    struct Key {
        std::string classId;
        AEGP_GUID key;
        bool operator<(const Key& other) const;
    };
    struct Entry {
        Key key;
        bool ready = false;
        AEGP_CCComputeValueRefcon value = nullptr;
        int64_t receipts = 0;
        AEGP_ComputeCacheCallbacks callbacks{};
    };
    struct Class {
        AEGP_ComputeCacheCallbacks callbacks{};
        int64_t computations = 0;
    };
    struct Receipt {
        Entry* entry;
    };

    // The values of one class, or of all when `classId` is null.
    std::vector<uint64_t> SizesOf(const std::string* classId) const;
    // Under the lock.
    AEGP_CCCheckoutReceiptP MakeReceipt(Entry& entry);
    Entry* FindEntry(const Key& key) const;
    A_Err MakeKey(const char* classId, void* options, AEGP_GUID& key, AEGP_ComputeCacheCallbacks& callbacks);

    mutable std::mutex mMutex;
    std::condition_variable mComputed;
    std::map<std::string, Class> mClasses;
    std::map<Key, std::unique_ptr<Entry>> mEntries;
    std::set<Receipt*> mReceipts;
    int64_t mWaiting = 0;
};

}  // namespace nq::host
