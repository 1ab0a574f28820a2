/*
 * Tests the plug-in's host-backed compute cache and hasher against the test host. The tests cover
 * which implementation is picked when suites are offered, missing or null, and computing a value
 * once per key while receipts hold it. They also cover eviction and unregistration, two threads
 * asking for one key, and the texts and codes carried by failures. `Model` is the cacheable under
 * test, and its `Create` is steered through file-scope globals: counters, a failure switch and a
 * start/release handshake. `SetUp` resets these globals, and every cache is made inside a host
 * call and destroyed inside a global-setdown call.
 */
#include <PluginBase/ComputeCache/ComputeCache.h>
#include <PluginBase/ComputeCache/ComputeCacheAE.h>
#include <PluginBase/ComputeCache/HasherAE.h>

#include <AE_ComputeCacheSuite.h>
#include <AE_HashSuite.h>

#include <atomic>
#include <future>
#include <thread>

#include "ExpectThrow.h"
#include "HostCall.h"

namespace {

using nq::test::HostCall;
using nq::test::InFunction;
using nq::test::Throws;
using nq::test::HostTest;

// Counts of `Model` objects made and destroyed, so tests can tell computation and deletion apart
// from checkout and check-in.
std::atomic<int> gCreated{0};
std::atomic<int> gDestroyed{0};
// When true, `Create` throws before doing anything else, so no `Model` is made or counted.
std::atomic<bool> gFailCreate{false};
// When set, Create signals that it started and waits for the release.
std::promise<void>* gStarted = nullptr;
// Shared so any thread blocked in `Create` can wait on the one release signal the test later sets.
std::shared_future<void> gRelease;

struct Model final : nq::CacheableBase {
    struct Options final : nq::CacheableOptionsBase {
        std::string mPath;
    };

    static std::string CacheId() { return "ObjModel"; }

    // The failure check comes before the handshake, and `gCreated` rises only after both, so it
    // counts finished computations only.
    static std::unique_ptr<Model> Create(const Options& options) {
        if (gFailCreate) {
            throw std::runtime_error("cannot load " + options.mPath);
        }
        if (gStarted) {
            gStarted->set_value();
            gRelease.wait();
        }
        ++gCreated;
        return std::make_unique<Model>(options.mPath);
    }

    // The key depends only on the path bytes, so equal paths map to one cached value and different
    // paths to different ones.
    static nq::ComputeCacheKey GenerateKey(nq::HasherBase& hasher, const Options& options) {
        auto state = hasher.CreateState();
        state->Update(options.mPath.data(), static_cast<uint32_t>(options.mPath.size()));
        return nq::ComputeCacheKey::FromDigest(state->Final());
    }

    explicit Model(std::string path) : mPath(std::move(path)) {}
    ~Model() override { ++gDestroyed; }
    // With "a.obj" this gives 1000 + 5 = 1005, the byte total the store reports in
    // `ValuesAreComputedOnceAndHeldByReceipts`.
    uint64_t GetApproxSize() const override { return 1000 + mPath.size(); }

    std::string mPath;
};

Model::Options ModelOptions(std::string path) {
    Model::Options options;
    options.mPath = std::move(path);
    return options;
}

class HostComputeCacheTest : public HostTest {
protected:
    // The globals outlive each test, so they are reset here or a previous test's switch or
    // handshake would leak in.
    void SetUp() override {
        gCreated = 0;
        gDestroyed = 0;
        gFailCreate = false;
        gStarted = nullptr;
    }

    // Injected call faults are cleared before the base teardown so that teardown runs against a
    // host with no failures queued.
    void TearDown() override {
        mHost.Calls().ClearAll();
        HostTest::TearDown();
    }

    // The cache of one plug-in lifetime: made, used and destroyed inside host calls.
    std::unique_ptr<nq::ComputeCacheAE> MakeCache() {
        // The cache is constructed and `Model` is registered inside a host call; the returned
        // cache outlives that call.
        HostCall call(mHost);
        auto cache = std::make_unique<nq::ComputeCacheAE>();
        cache->Register<Model>();
        return cache;
    }

    void DestroyCache(std::unique_ptr<nq::ComputeCacheAE>& cache) {
        // Destroying under `PF_Cmd_GLOBAL_SETDOWN` unregisters the class, which deletes any values
        // still held by the host.
        HostCall call(mHost, PF_Cmd_GLOBAL_SETDOWN);
        cache.reset();
    }

    nq::host::ComputeCacheStore& Store() { return mHost.ComputeCache(); }
};

// With both suites offered the factories return the host-backed types, and with both missing they
// return the plain `ComputeCache` and `Hasher`.
TEST_F(HostComputeCacheTest, CreateComputeCacheAndHasherPickTheHostWhenOffered) {
    {
        HostCall call(mHost);
        const nq::ComputeCachePtr cache = nq::CreateComputeCache();
        EXPECT_NE(dynamic_cast<nq::ComputeCacheAE*>(cache.get()), nullptr);
        const nq::HasherPtr hasher = nq::CreateHasher();
        EXPECT_NE(dynamic_cast<nq::HasherAE*>(hasher.get()), nullptr);
    }
    mHost.Suites().MakeMissing(kAEGPComputeCacheSuite, kAEGPComputeCacheSuiteVersion1);
    mHost.Suites().MakeMissing(kAEGPHashSuite, kAEGPHashSuiteVersion1);
    {
        HostCall call(mHost);
        const nq::ComputeCachePtr cache = nq::CreateComputeCache();
        EXPECT_NE(dynamic_cast<nq::ComputeCache*>(cache.get()), nullptr);
        const nq::HasherPtr hasher = nq::CreateHasher();
        EXPECT_NE(dynamic_cast<nq::Hasher*>(hasher.get()), nullptr);
    }
    // Passing false undoes the earlier call, so the next block sees a suite that is offered but
    // comes back null.
    mHost.Suites().MakeMissing(kAEGPComputeCacheSuite, kAEGPComputeCacheSuiteVersion1, false);
    mHost.Suites().MakeNull(kAEGPComputeCacheSuite, kAEGPComputeCacheSuiteVersion1);
    {
        HostCall call(mHost);
        EXPECT_FALSE(nq::ComputeCacheAE::IsAvailable()) << "a suite that comes back null is not offered";
        // The construction failure carries code 512 together with the suite's name.
        EXPECT_NQ_THROW(nq::ComputeCacheAE(), "nq::ComputeCacheAE::ComputeCacheAE",
                        "Failed to acquire suite AEGP Compute Cache", 512);
    }
    mHost.Suites().MakeNull(kAEGPComputeCacheSuite, kAEGPComputeCacheSuiteVersion1, false);
}

// Two checkouts of one key share one value and one computation but hold two receipts. Values stay
// in the host after check-in until an eviction removes unreferenced ones. Destroying the cache
// deletes the one value still cached, bringing `gDestroyed` from 1 to 2.
TEST_F(HostComputeCacheTest, ValuesAreComputedOnceAndHeldByReceipts) {
    auto cache = MakeCache();
    EXPECT_TRUE(Store().IsRegistered("ObjModel"));
    {
        HostCall call(mHost, PF_Cmd_SMART_RENDER);
        auto first = cache->ComputeIfNeededAndCheckout<Model>(ModelOptions("a.obj"));
        EXPECT_EQ(first->mPath, "a.obj");
        EXPECT_NE(first.GetReceipt(), nullptr);
        auto second = cache->ComputeIfNeededAndCheckout<Model>(ModelOptions("a.obj"));
        EXPECT_EQ(second.Get(), first.Get());
        EXPECT_EQ(Store().ComputeCount("ObjModel"), 1);
        EXPECT_EQ(Store().LiveReceipts(), 2);
        EXPECT_EQ(Store().ApproxBytes(), 1005u);

        // Both receipts are still out here, so nothing is unreferenced.
        EXPECT_EQ(Store().EvictUnreferenced(), 0u) << "held values stay";
    }
    EXPECT_EQ(Store().LiveReceipts(), 0);
    EXPECT_EQ(gDestroyed, 0) << "the host keeps values after check-in";
    EXPECT_EQ(Store().EvictUnreferenced(), 1u);
    EXPECT_EQ(gDestroyed, 1);
    {
        HostCall call(mHost, PF_Cmd_SMART_RENDER);
        auto again = cache->ComputeIfNeededAndCheckout<Model>(ModelOptions("a.obj"));
        EXPECT_EQ(Store().ComputeCount("ObjModel"), 2) << "an evicted value is computed again";
    }
    DestroyCache(cache);
    EXPECT_FALSE(Store().IsRegistered("ObjModel"));
    EXPECT_EQ(gDestroyed, 2) << "unregistering the class deletes its values";
}

// `HasValue` reports whether a key is cached and leaves no receipt behind. An injected checkout
// failure surfaces as an exception with the host's code.
TEST_F(HostComputeCacheTest, HasValueAnswersNotCachedWithoutLeavingAReceipt) {
    auto cache = MakeCache();
    {
        HostCall call(mHost);
        EXPECT_FALSE(cache->HasValue<Model>(ModelOptions("a.obj")));
        { auto result = cache->ComputeIfNeededAndCheckout<Model>(ModelOptions("a.obj")); }
        EXPECT_TRUE(cache->HasValue<Model>(ModelOptions("a.obj")));
        EXPECT_EQ(Store().LiveReceipts(), 0);
        EXPECT_FALSE(cache->HasValue<Model>(ModelOptions("b.obj")));

        mHost.Calls().FailCall("AEGP_CheckoutCached", PF_Err_OUT_OF_MEMORY, nq::host::FaultMode::Once);
        EXPECT_NQ_THROW(cache->HasValue<Model>(ModelOptions("a.obj")), "nq::ComputeCacheAE::DoHasValue",
                        "Failed to checkout a cached value", PF_Err_OUT_OF_MEMORY);
    }
    DestroyCache(cache);
}

// The first thread blocks inside `Create` after signalling, and the second asks for the same key.
// The main thread releases only once the store reports a waiter, which proves the second request
// waited instead of computing.
TEST_F(HostComputeCacheTest, TwoThreadsAskingForOneKeyComputeOnce) {
    auto cache = MakeCache();
    std::promise<void> started;
    std::promise<void> release;
    gStarted = &started;
    gRelease = release.get_future().share();

    const void* values[2] = {};
    std::thread first([&] {
        HostCall call(mHost, PF_Cmd_SMART_RENDER);
        auto result = cache->ComputeIfNeededAndCheckout<Model>(ModelOptions("shared.obj"));
        values[0] = result.Get();
    });
    started.get_future().wait();
    // Cleared before the second thread starts, because a second `set_value` on the same promise
    // would throw if `Create` ran again.
    gStarted = nullptr;
    std::thread second([&] {
        HostCall call(mHost, PF_Cmd_SMART_RENDER);
        auto result = cache->ComputeIfNeededAndCheckout<Model>(ModelOptions("shared.obj"));
        values[1] = result.Get();
    });
    // Spins until the second thread is registered as waiting, so the release cannot come before it
    // asks.
    while (Store().Waiting() == 0) {
        std::this_thread::yield();
    }
    release.set_value();
    first.join();
    second.join();

    EXPECT_EQ(gCreated, 1);
    EXPECT_EQ(Store().ComputeCount("ObjModel"), 1);
    EXPECT_EQ(values[0], values[1]);
    EXPECT_EQ(Store().LiveReceipts(), 0);
    DestroyCache(cache);
}

// Each failure path carries its function name, its text and the code it reports.
TEST_F(HostComputeCacheTest, FailuresCarryTheirTextsAndCodes) {
    auto cache = MakeCache();
    {
        HostCall call(mHost);
        const Model::Options options = ModelOptions("a.obj");
        const char* function = "nq::ComputeCacheAE::DoComputeIfNeededAndCheckout";
        // A class name that was never registered is refused with code 512, both by compute and by
        // `HasValue`.
        EXPECT_NQ_THROW(cache->DoComputeIfNeededAndCheckout("Texture", options), function,
                        "Failed to compute a cache value of unregistered type Texture", 512);
        EXPECT_NQ_THROW(cache->DoHasValue("Texture", options), "nq::ComputeCacheAE::DoHasValue",
                        "Failed to compute a cache value of unregistered type Texture", 512);

        gFailCreate = true;
        // A throwing `Create` comes back from the host call as `PF_Err_INTERNAL_STRUCT_DAMAGED`,
        // not as the exception's text.
        EXPECT_NQ_THROW(cache->ComputeIfNeededAndCheckout<Model>(options), function,
                        "Failed to call mComputeCache->AEGP_ComputeIfNeededAndCheckout( className.c_str(), "
                        "&optionsAE, true, &receipt)",
                        PF_Err_INTERNAL_STRUCT_DAMAGED);
        gFailCreate = false;

        mHost.Calls().FailCall("AEGP_GetReceiptComputeValue", PF_Err_BAD_CALLBACK_PARAM, nq::host::FaultMode::Once);
        EXPECT_NQ_THROW(cache->ComputeIfNeededAndCheckout<Model>(options), function,
                        "Failed to call mComputeCache->AEGP_GetReceiptComputeValue(receipt, &refcon)",
                        PF_Err_BAD_CALLBACK_PARAM);
        // Even though reading the value failed, the receipt from that checkout was checked back
        // in.
        EXPECT_EQ(Store().LiveReceipts(), 0) << "the receipt of a failed checkout is given back";

        auto result = cache->ComputeIfNeededAndCheckout<Model>(options);
        mHost.Calls().FailCall("AEGP_CheckinComputeReceipt", PF_Err_OUT_OF_MEMORY, nq::host::FaultMode::Once);
        EXPECT_NQ_THROW(cache->Checkin(result, result.GetReceipt()), "nq::ComputeCacheAE::Checkin",
                        "Failed to call mComputeCache->AEGP_CheckinComputeReceipt(receipt)", PF_Err_OUT_OF_MEMORY);
    }
    {
        HostCall call(mHost);
        mHost.Calls().FailCall("AEGP_ClassRegister", PF_Err_OUT_OF_MEMORY, nq::host::FaultMode::Once);
        EXPECT_NQ_THROW(cache->Register<Model>(), "nq::ComputeCacheAE::RegisterCacheable",
                        "Failed to call mComputeCache->AEGP_ClassRegister(className.c_str(), &cb)",
                        PF_Err_OUT_OF_MEMORY);
    }
    DestroyCache(cache);
}

// Hashes the blocks in order with the host hasher and returns the digest bytes as a string so
// digests can be compared with `EXPECT_EQ`.
std::string HostKey(const std::vector<std::string>& blocks) {
    nq::HasherAE hasher;
    auto state = hasher.CreateState();
    for (const auto& block : blocks) {
        state->Update(block.data(), static_cast<uint32_t>(block.size()));
    }
    const nq::HashDigest digest = state->Final();
    return std::string(digest.begin(), digest.end());
}

// Four `HostKey` calls each start one hash, and only {"a", "bc"} has a second block to mix in,
// hence 4 creates and 1 mix. The equality shows mixing continues one hash rather than combining
// separate ones.
TEST_F(HostComputeCacheTest, HostHasherStartsAndMixesBlocks) {
    HostCall call(mHost);
    EXPECT_EQ(HostKey({"abc"}), HostKey({"a", "bc"})) << "the host's hash continues over mixed-in blocks";
    EXPECT_NE(HostKey({"abc"}), HostKey({"abd"}));
    EXPECT_EQ(mHost.Calls().Count("AEGP_CreateHashFromPtr"), 4);
    EXPECT_EQ(mHost.Calls().Count("AEGP_HashMixInPtr"), 1);

    nq::HasherAE hasher;
    auto state = hasher.CreateState();
    // The failed first `Update` leaves the state unstarted, so the next `Update` creates the hash
    // again and the one after it is the first to mix.
    mHost.Calls().FailCall("AEGP_CreateHashFromPtr", PF_Err_OUT_OF_MEMORY, nq::host::FaultMode::Once);
    EXPECT_NQ_THROW(state->Update("a", 1), "nq::HasherAE::CreateHash",
                    "Failed to call mSuite->AEGP_CreateHashFromPtr( size, ptr, reinterpret_cast<AEGP_GUID*>(&key))",
                    PF_Err_OUT_OF_MEMORY);
    state->Update("a", 1);
    mHost.Calls().FailCall("AEGP_HashMixInPtr", PF_Err_OUT_OF_MEMORY, nq::host::FaultMode::Once);
    EXPECT_NQ_THROW(state->Update("b", 1), "nq::HasherAE::MixHash",
                    "Failed to call mSuite->AEGP_HashMixInPtr( size, ptr, reinterpret_cast<AEGP_GUID*>(&inOutKey))",
                    PF_Err_OUT_OF_MEMORY);
}

// The exception carries the host's own not-found code for the suite instead of a generic one.
TEST_F(HostComputeCacheTest, MissingHashSuiteFailsTheHostHasher) {
    mHost.Suites().MakeMissing(kAEGPHashSuite, kAEGPHashSuiteVersion1);
    HostCall call(mHost);
    EXPECT_FALSE(nq::HasherAE::IsAvailable());
    // The host's code of the missing suite is the exception's code.
    EXPECT_TRUE(Throws([&] { nq::HasherAE hasher; },
                       InFunction("nq::HasherAE::HasherAE", "Failed to acquire suite AEGP Hash Suite",
                                  kSPSuiteNotFoundError)));
}

}  // namespace
