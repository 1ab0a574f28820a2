/*
 * Tests nq::ComputeCache with a small cacheable type, Mesh, whose creations and destructions are
 * counted through options that stay out of the key. The tests cover reuse of a value under one
 * key, lookups that do not compute, unregistered and mismatched classes, two threads racing to
 * fill one key, teardown, and replacement of a creator. A spy cache shows the check-in rules of
 * ComputeCacheResultBase. The last test checks how ComputeCacheKey packs digest bytes into words.
 */
#include <PluginBase/ComputeCache/ComputeCache.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "ExpectThrow.h"

namespace {

// Holds each arriving thread until all `count` have arrived. Not std::latch:
// the Windows toolchain's standard library (GCC 12), lacking futexes there,
// can lose the wake-up of std::atomic waits and leave a waiter blocked for
// ever.
class Rendezvous {
public:
    explicit Rendezvous(int count) : mLeft(count) {}

    // The last thread to arrive wakes the others and returns, and the predicate makes a waiter
    // ignore spurious wake-ups. mLeft is never reset, so an instance serves one rendezvous only.
    void ArriveAndWait() {
        std::unique_lock lock(mMutex);
        if (--mLeft == 0) {
            mAllArrived.notify_all();
            return;
        }
        mAllArrived.wait(lock, [this] { return mLeft == 0; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mAllArrived;
    int mLeft;
};

// The counters are atomic because Create and ~Mesh run on worker threads in the two-thread test.
struct Counters {
    std::atomic<int> mCreated{0};
    std::atomic<int> mDestroyed{0};
    Rendezvous* mBothComputing = nullptr;  // makes two threads compute at once
};

// A cached value computed from a path; its options carry the test's
// counters, which do not enter the key.
struct Mesh final : nq::CacheableBase {
    struct Options final : nq::CacheableOptionsBase {
        std::string mPath;
        Counters* mCounters = nullptr;
    };

    static std::string CacheId() { return "Mesh"; }

    static std::unique_ptr<Mesh> Create(const Options& options) {
        // With a rendezvous set, each Create blocks until two are under way, so both threads have
        // missed the key before either stores a value.
        if (options.mCounters->mBothComputing) {
            options.mCounters->mBothComputing->ArriveAndWait();
        }
        ++options.mCounters->mCreated;
        return std::make_unique<Mesh>(options.mPath, options.mCounters);
    }

    static nq::ComputeCacheKey GenerateKey(nq::HasherBase& hasher, const Options& options) {
        auto state = hasher.CreateState();
        // Only the path is hashed, so options that differ only in mCounters share a key.
        state->Update(options.mPath.data(), static_cast<uint32_t>(options.mPath.size()));
        return nq::ComputeCacheKey::FromDigest(state->Final());
    }

    Mesh(std::string path, Counters* counters) : mPath(std::move(path)), mCounters(counters) {}
    ~Mesh() override { ++mCounters->mDestroyed; }
    uint64_t GetApproxSize() const override { return mPath.size(); }

    std::string mPath;
    Counters* mCounters;
};

class ComputeCacheTest : public testing::Test {
protected:
    // Every test starts with Mesh registered under its CacheId.
    ComputeCacheTest() : mCache(nq::HasherPtr(new nq::Hasher())) { mCache.Register<Mesh>(); }

    Mesh::Options Options(std::string path) {
        Mesh::Options options;
        options.mPath = std::move(path);
        options.mCounters = &mCounters;
        return options;
    }

    // Declared before mCache, so it is destroyed after the cache. Values the cache destroys at
    // teardown therefore still count into live counters.
    Counters mCounters;
    nq::ComputeCache mCache;
};

TEST_F(ComputeCacheTest, SameKeyGivesTheSameValueWithoutComputingAgain) {
    auto first = mCache.ComputeIfNeededAndCheckout<Mesh>(Options("model.obj"));
    EXPECT_EQ(first->mPath, "model.obj");
    // For this cache the receipt equals the value pointer, as asserted.
    EXPECT_EQ(first.GetReceipt(), first.GetValue());
    {
        auto second = mCache.ComputeIfNeededAndCheckout<Mesh>(Options("model.obj"));
        // Checking out the same key again gives the same object, and leaving this scope checks it
        // back in.
        EXPECT_EQ(second.Get(), first.Get());
    }
    EXPECT_EQ(mCounters.mCreated, 1);
    EXPECT_EQ(mCounters.mDestroyed, 0) << "checking a value in keeps it";

    auto other = mCache.ComputeIfNeededAndCheckout<Mesh>(Options("other.obj"));
    EXPECT_NE(other.Get(), first.Get());
    EXPECT_EQ(mCounters.mCreated, 2);
}

TEST_F(ComputeCacheTest, HasValueAnswersWithoutComputing) {
    EXPECT_FALSE(mCache.HasValue<Mesh>(Options("model.obj")));
    { auto result = mCache.ComputeIfNeededAndCheckout<Mesh>(Options("model.obj")); }
    EXPECT_TRUE(mCache.HasValue<Mesh>(Options("model.obj")));
    EXPECT_FALSE(mCache.HasValue<Mesh>(Options("other.obj")));
    EXPECT_EQ(mCounters.mCreated, 1);
}

TEST_F(ComputeCacheTest, UnregisteredClassFailsNamingIt) {
    const Mesh::Options options = Options("model.obj");
    // Only the class name is checked, so options of the right type still fail when the name is
    // unknown.
    EXPECT_NQ_THROW(mCache.DoComputeIfNeededAndCheckout("Texture", options),
                    "nq::ComputeCache::DoComputeIfNeededAndCheckout",
                    "Failed to compute a cache of unregistered class Texture", 512);
    EXPECT_NQ_THROW(mCache.DoHasValue("Texture", options), "nq::ComputeCache::DoHasValue",
                    "Failed to compute a cache of unregistered class Texture", 512);
}

TEST_F(ComputeCacheTest, TwoThreadsMissingOneKeyShareOneValue) {
    Rendezvous bothComputing(2);
    mCounters.mBothComputing = &bothComputing;
    const Mesh::Options options = Options("model.obj");
    nq::ComputeCacheResultBase results[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        // Each thread captures i by value and the rest by reference, and writes only its own slot
        // of results.
        threads[i] = std::thread([&, i] { results[i] = mCache.DoComputeIfNeededAndCheckout("Mesh", options); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mCounters.mCreated, 2) << "both threads missed and computed";
    EXPECT_EQ(results[0].GetValue(), results[1].GetValue()) << "the first stored value wins for both";
    EXPECT_EQ(mCounters.mDestroyed, 1) << "the losing value is released before it is handed out";

    // The rendezvous is spent, so a third arrival would wait forever. Clearing it keeps any
    // further Create from blocking.
    mCounters.mBothComputing = nullptr;
    auto later = mCache.ComputeIfNeededAndCheckout<Mesh>(options);
    EXPECT_EQ(later.GetValue(), results[0].GetValue());
    EXPECT_EQ(mCounters.mCreated, 2);
}

TEST_F(ComputeCacheTest, DestroyingTheCacheDestroysEveryValue) {
    {
        nq::ComputeCache cache(nq::HasherPtr(new nq::Hasher()));
        cache.Register<Mesh>();
        for (const char* path : {"a.obj", "b.obj", "c.obj"}) {
            // Each result is checked in at the end of its iteration, yet all three values stay
            // until the cache is destroyed.
            auto result = cache.ComputeIfNeededAndCheckout<Mesh>(Options(path));
        }
        EXPECT_EQ(mCounters.mDestroyed, 0);
    }
    EXPECT_EQ(mCounters.mDestroyed, 3);
}

// A second creator under a registered identifier replaces the first. The
// count of destroyed creators is shared: the cache that holds the last
// creator outlives the test body.
class TaggedCreator final : public nq::CacheableCreatorBase {
public:
    TaggedCreator(std::string tag, std::shared_ptr<int> destroyed)
        : mTag(std::move(tag)), mDestroyed(std::move(destroyed)) {}
    ~TaggedCreator() override { ++*mDestroyed; }
    std::string GetCacheId() const override { return "Mesh"; }
    // The tag becomes mPath, which shows which creator built a value. A reference dynamic_cast
    // throws std::bad_cast for options of another type.
    std::unique_ptr<nq::CacheableBase> Create(const nq::CacheableOptionsBase& options) const override {
        const auto& typed = dynamic_cast<const Mesh::Options&>(options);
        ++typed.mCounters->mCreated;
        return std::make_unique<Mesh>(mTag, typed.mCounters);
    }
    nq::ComputeCacheKey GenerateKey(nq::HasherBase& hasher, const nq::CacheableOptionsBase& options) const override {
        return Mesh::GenerateKey(hasher, dynamic_cast<const Mesh::Options&>(options));
    }

private:
    std::string mTag;
    std::shared_ptr<int> mDestroyed;
};

TEST_F(ComputeCacheTest, RegisteringAgainReplacesTheCreator) {
    const auto creatorsDestroyed = std::make_shared<int>(0);
    mCache.RegisterCacheable(std::make_unique<TaggedCreator>("first", creatorsDestroyed));
    // The fixture's own Mesh creator is replaced first, then "first" is replaced by "second", so
    // the count of destroyed tagged creators is 1.
    mCache.RegisterCacheable(std::make_unique<TaggedCreator>("second", creatorsDestroyed));
    EXPECT_EQ(*creatorsDestroyed, 1);
    auto result = mCache.ComputeIfNeededAndCheckout<Mesh>(Options("model.obj"));
    EXPECT_EQ(result->mPath, "second");
}

TEST_F(ComputeCacheTest, OptionsOfAnotherTypeAreRefused) {
    struct OtherOptions final : nq::CacheableOptionsBase {};
    // The cache reports the mismatch as nq::Exception.
    EXPECT_THROW(mCache.DoComputeIfNeededAndCheckout("Mesh", OtherOptions{}), nq::Exception);
}

// Records check-ins to show when a result gives its value back.
class CheckinSpy final : public nq::ComputeCacheBase {
public:
    void RegisterCacheable(std::unique_ptr<nq::CacheableCreatorBase>) override {}
    nq::ComputeCacheResultBase DoComputeIfNeededAndCheckout(const std::string&,
                                                            const nq::CacheableOptionsBase&) override {
        return {};
    }
    bool DoHasValue(const std::string&, const nq::CacheableOptionsBase&) override { return false; }
    // The receipt is recorded before any throw, so failing calls are still counted.
    void Checkin(nq::ComputeCacheResultBase& result, void* receipt) override {
        mReceipts.push_back(receipt);
        if (mThrow) {
            throw std::runtime_error("check-in failed");
        }
    }

    std::vector<void*> mReceipts;
    bool mThrow = false;
};

TEST(ComputeCacheResult, ChecksInOnceAndOnlyWithAReceipt) {
    CheckinSpy spy;
    int receipt = 0;
    { nq::ComputeCacheResultBase none(&spy, nullptr, nullptr); }
    EXPECT_TRUE(spy.mReceipts.empty());
    {
        nq::ComputeCacheResultBase held(&spy, nullptr, &receipt);
        // Moving hands the receipt over, so only the moved-to result checks in, and only once.
        nq::ComputeCacheResultBase moved(std::move(held));
        EXPECT_EQ(held.GetReceipt(), nullptr);
    }
    EXPECT_EQ(spy.mReceipts, std::vector<void*>{&receipt});

    spy.mThrow = true;
    // A throwing check-in does not escape the destructor, yet it was still made, making two
    // receipts in all.
    EXPECT_NO_THROW({ nq::ComputeCacheResultBase failing(&spy, nullptr, &receipt); });
    EXPECT_EQ(spy.mReceipts.size(), 2u);
}

TEST(ComputeCacheKey, DigestRoundTripAndEquality) {
    nq::HashDigest digest{};
    for (size_t i = 0; i < digest.size(); ++i) {
        // The digest bytes are 1 to 16 in order.
        digest[i] = static_cast<uint8_t>(i + 1);
    }
    const nq::ComputeCacheKey key = nq::ComputeCacheKey::FromDigest(digest);
    // Words are packed little-endian: bytes 01 02 03 04 give 0x04030201, and bytes 13 to 16 give
    // 0x100F0E0D.
    EXPECT_EQ(key.mWords[0], 0x04030201u);
    EXPECT_EQ(key.mWords[3], 0x100F0E0Du);
    EXPECT_EQ(key.ToDigest(), digest);
    nq::ComputeCacheKey other = key;
    EXPECT_EQ(other, key);
    // Flipping one bit of the last word breaks equality and, for these values, changes the hash.
    other.mWords[3] ^= 1;
    EXPECT_FALSE(other == key);
    EXPECT_NE(nq::ComputeCacheKeyHash{}(other), nq::ComputeCacheKeyHash{}(key));
}

}  // namespace
