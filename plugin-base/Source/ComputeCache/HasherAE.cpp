/*
 * Hashes bytes through the host's hash suite. The hasher acquires the suite when constructed and
 * releases it when destroyed. Each state creates a key from its first Update and mixes every later
 * chunk into it. Keys travel as HashDigest and are copied byte for byte to and from the host's
 * GUID type. Any suite failure throws with the host's error code.
 */
#include <PluginBase/ComputeCache/HasherAE.h>

#include <cstring>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

namespace nq {

namespace {

AEGP_GUID ToGuid(const HashDigest& digest) {
    AEGP_GUID guid;
    // The digest and the GUID must have the same size for the byte copies in both directions to be
    // exact.
    static_assert(sizeof(guid) == sizeof(digest));
    std::memcpy(&guid, digest.data(), sizeof(guid));
    return guid;
}

HashDigest ToDigest(const AEGP_GUID& guid) {
    HashDigest digest;
    std::memcpy(digest.data(), &guid, sizeof(guid));
    return digest;
}

}  // namespace

class HasherAE::HasherStateAE final : public HasherBase::State {
public:
    explicit HasherStateAE(const HasherAE& hasher) : mHasher(hasher) {}

    void Update(const void* data, uint32_t size) override {
        // The first call, whatever its size, creates the key and each later call mixes into it, so
        // the chunks must arrive in data order.
        if (!mStarted) {
            mKey = mHasher.CreateHash(data, size);
            mStarted = true;
        } else {
            mHasher.MixHash(data, size, mKey);
        }
    }

    // Without any Update the key is all zero.
    HashDigest Final() override { return mKey; }

private:
    // The state refers to its hasher, which must outlive every state it creates.
    const HasherAE& mHasher;  // not owned
    bool mStarted = false;
    HashDigest mKey{};
};

// Probes the suite without keeping it: a successful acquisition is released at once.
bool HasherAE::IsAvailable() {
    const SPBasicSuite* basic = nq::InData()->pica_basicP;
    const void* suite = nullptr;
    const SPErr err = basic->AcquireSuite(kAEGPHashSuite, kAEGPHashSuiteVersion1, &suite);
    // Every successful acquisition is paired with a release, also one that
    // came back without a suite.
    if (err == kSPNoError) {
        basic->ReleaseSuite(kAEGPHashSuite, kAEGPHashSuiteVersion1);
    }
    // A success that hands back no suite still counts as unavailable.
    return err == kSPNoError && suite;
}

// The suite acquired here stays held until the destructor releases it; a failed acquisition
// throws, so no hasher exists without a suite.
HasherAE::HasherAE() : mBasic(nq::InData()->pica_basicP) {
    const void* suite = nullptr;
    const SPErr err = mBasic->AcquireSuite(kAEGPHashSuite, kAEGPHashSuiteVersion1, &suite);
    if (err != kSPNoError || !suite) {
        if (err == kSPNoError) {
            mBasic->ReleaseSuite(kAEGPHashSuite, kAEGPHashSuiteVersion1);
        }
        // A host that answers success without a suite must not make the
        // failure look like success to the command's guard.
        NQ_THROW_CODE(err != kSPNoError ? err : kErrInternalStructDamaged, "Failed to acquire suite AEGP Hash Suite");
    }
    mSuite = static_cast<AEGP_HashSuite1*>(const_cast<void*>(suite));
}

HasherAE::~HasherAE() {
    try {
        mBasic->ReleaseSuite(kAEGPHashSuite, kAEGPHashSuiteVersion1);
    } catch (...) {
    }
}

HasherBase::StatePtr HasherAE::CreateState() { return StatePtr(new HasherStateAE(*this)); }

HashDigest HasherAE::CreateHash(const void* ptr, uint32_t size) const {
    AEGP_GUID key{};
    const A_Err err = mSuite->AEGP_CreateHashFromPtr(size, ptr, &key);
    if (err != A_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call mSuite->AEGP_CreateHashFromPtr( size, ptr, reinterpret_cast<AEGP_GUID*>(&key))");
    }
    return ToDigest(key);
}

void HasherAE::MixHash(const void* ptr, uint32_t size, HashDigest& inOutKey) const {
    // The key is mixed in a GUID copy and written back only on success, so a failed mix leaves
    // inOutKey unchanged.
    AEGP_GUID key = ToGuid(inOutKey);
    const A_Err err = mSuite->AEGP_HashMixInPtr(size, ptr, &key);
    if (err != A_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call mSuite->AEGP_HashMixInPtr( size, ptr, reinterpret_cast<AEGP_GUID*>(&inOutKey))");
    }
    inOutKey = ToDigest(key);
}

}  // namespace nq
