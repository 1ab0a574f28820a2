/*
 * Backs the compute cache with the host's compute cache suite. Classes are registered with the
 * host together with four callbacks. Each request passes a Request holding the in data, out data,
 * hasher, creator and options as the host's options refcon. The host calls back to build the key
 * and, on a miss, to compute; it then owns the value, asks its size and deletes it through the
 * callbacks. A checkout yields a receipt that the result carries back through Checkin, and the
 * destructor unregisters every class before releasing the suite.
 */
#include <PluginBase/ComputeCache/ComputeCacheAE.h>

#include <cstring>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

namespace nq {

namespace {

// The host's callbacks. No exception crosses into the host: a failure
// becomes the result 1, which fails the request.
A_Err GenerateKey(AEGP_CCComputeOptionsRefcon options, AEGP_CCComputeKeyP outKey) {
    try {
        // options is the Request built on the stack by DoComputeIfNeededAndCheckout or DoHasValue,
        // valid only during that host call.
        const auto* request = static_cast<const ComputeCacheAE::Request*>(options);
        const HashDigest digest =
            request->mCreator->GenerateKey(*request->mHasher, *request->mOptions).ToDigest();
        // The digest must match the host key's size exactly, so it is copied whole.
        static_assert(sizeof(*outKey) == sizeof(digest));
        std::memcpy(outKey, digest.data(), sizeof(*outKey));
        return A_Err_NONE;
    } catch (...) {
        return 1;
    }
}

A_Err Compute(AEGP_CCComputeOptionsRefcon options, AEGP_CCComputeValueRefcon* outValue) {
    try {
        const auto* request = static_cast<const ComputeCacheAE::Request*>(options);
        *outValue = request->mCreator->Create(*request->mOptions).release();
        return A_Err_NONE;
    } catch (...) {
        return 1;
    }
}

size_t ApproxSize(AEGP_CCComputeValueRefcon value) {
    // A null value reports a size of 0.
    return value ? static_cast<size_t>(static_cast<const CacheableBase*>(value)->GetApproxSize()) : 0;
}

void DeleteValue(AEGP_CCComputeValueRefcon value) { delete static_cast<CacheableBase*>(value); }

// One callback table serves every class; the Request tells the callbacks which creator to use.
const AEGP_ComputeCacheCallbacks kCallbacks = {&GenerateKey, &Compute, &ApproxSize, &DeleteValue};

}  // namespace

// Checks whether the host offers the suite by acquiring it and releasing it at once.
bool ComputeCacheAE::IsAvailable() {
    const SPBasicSuite* basic = nq::InData()->pica_basicP;
    const void* suite = nullptr;
    const SPErr err = basic->AcquireSuite(kAEGPComputeCacheSuite, kAEGPComputeCacheSuiteVersion1, &suite);
    // Every successful acquisition is paired with a release, also one that
    // came back without a suite.
    if (err == kSPNoError) {
        basic->ReleaseSuite(kAEGPComputeCacheSuite, kAEGPComputeCacheSuiteVersion1);
    }
    // Availability also requires a non-null suite.
    return err == kSPNoError && suite;
}

ComputeCacheAE::ComputeCacheAE() : mBasic(nq::InData()->pica_basicP), mHasher(CreateHasher()) {
    const void* suite = nullptr;
    const SPErr err = mBasic->AcquireSuite(kAEGPComputeCacheSuite, kAEGPComputeCacheSuiteVersion1, &suite);
    if (err != kSPNoError || !suite) {
        if (err == kSPNoError) {
            mBasic->ReleaseSuite(kAEGPComputeCacheSuite, kAEGPComputeCacheSuiteVersion1);
        }
        // A host that answers success without a suite must not make the
        // failure look like success to the command's guard.
        NQ_THROW_CODE(err != kSPNoError ? err : kErrInternalStructDamaged, "Failed to acquire suite AEGP Compute Cache");
    }
    mComputeCache = static_cast<AEGP_ComputeCacheSuite1*>(const_cast<void*>(suite));
}

ComputeCacheAE::~ComputeCacheAE() {
    if (mComputeCache) {
        // Each registered class is unregistered before the suite is released.
        for (const auto& [cacheId, creator] : mClasses) {
            mComputeCache->AEGP_ClassUnregister(cacheId.c_str());
        }
        mBasic->ReleaseSuite(kAEGPComputeCacheSuite, kAEGPComputeCacheSuiteVersion1);
    }
}

void ComputeCacheAE::RegisterCacheable(std::unique_ptr<CacheableCreatorBase> creator) {
    if (!creator) {
        NQ_THROW("Cannot register a null cacheable creator");
    }
    const std::string className = creator->GetCacheId();
    // Registering with the host first means a failure leaves mClasses unchanged.
    const A_Err err = mComputeCache->AEGP_ClassRegister(className.c_str(), &kCallbacks);
    if (err != A_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call mComputeCache->AEGP_ClassRegister(className.c_str(), &cb)");
    }
    mClasses[className] = std::move(creator);
}

const CacheableCreatorBase* ComputeCacheAE::FindCreator(const std::string& cacheId) const {
    const auto found = mClasses.find(cacheId);
    return found == mClasses.end() ? nullptr : found->second.get();
}

ComputeCacheResultBase ComputeCacheAE::DoComputeIfNeededAndCheckout(const std::string& className,
                                                                    const CacheableOptionsBase& options) {
    const CacheableCreatorBase* creator = FindCreator(className);
    if (!creator) {
        NQ_THROW("Failed to compute a cache value of unregistered type {}", className);
    }
    Request optionsAE{nq::InData(), nq::OutData(), mHasher.get(), creator, &options};
    AEGP_CCCheckoutReceiptP receipt = nullptr;
    const A_Err err = mComputeCache->AEGP_ComputeIfNeededAndCheckout(className.c_str(), &optionsAE, true, &receipt);
    if (err != A_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call mComputeCache->AEGP_ComputeIfNeededAndCheckout( className.c_str(), "
                           "&optionsAE, true, &receipt)");
    }
    // A success without a receipt still throws, since there would be no value to hand back.
    if (!receipt) {
        NQ_THROW("Failed to compute a cache value of type {}", className);
    }
    AEGP_CCComputeValueRefcon refcon = nullptr;
    const A_Err valueErr = mComputeCache->AEGP_GetReceiptComputeValue(receipt, &refcon);
    if (valueErr != A_Err_NONE) {
        // The receipt must not stay checked out behind the failure.
        mComputeCache->AEGP_CheckinComputeReceipt(receipt);
        NQ_THROW_CODE(valueErr, "Failed to call mComputeCache->AEGP_GetReceiptComputeValue(receipt, &refcon)");
    }
    // The receipt travels with the result and returns through Checkin.
    return ComputeCacheResultBase(this, static_cast<CacheableBase*>(refcon), receipt);
}

bool ComputeCacheAE::DoHasValue(const std::string& className, const CacheableOptionsBase& options) {
    const CacheableCreatorBase* creator = FindCreator(className);
    if (!creator) {
        NQ_THROW("Failed to compute a cache value of unregistered type {}", className);
    }
    Request optionsAE{nq::InData(), nq::OutData(), mHasher.get(), creator, &options};
    AEGP_CCCheckoutReceiptP receipt = nullptr;
    const A_Err err = mComputeCache->AEGP_CheckoutCached(className.c_str(), &optionsAE, &receipt);
    // A miss is an expected answer, not an error.
    if (err == A_Err_NOT_IN_CACHE) {
        return false;
    }
    if (err != A_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to checkout a cached value");
    }
    // A hit is checked in again at once, since only presence is asked.
    if (receipt) {
        mComputeCache->AEGP_CheckinComputeReceipt(receipt);
    }
    return true;
}

void ComputeCacheAE::Checkin(ComputeCacheResultBase& result, void* receipt) {
    // A null receipt has nothing checked out, so there is nothing to return.
    if (!receipt) {
        return;
    }
    const A_Err err = mComputeCache->AEGP_CheckinComputeReceipt(static_cast<AEGP_CCCheckoutReceiptP>(receipt));
    if (err != A_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call mComputeCache->AEGP_CheckinComputeReceipt(receipt)");
    }
}

}  // namespace nq
