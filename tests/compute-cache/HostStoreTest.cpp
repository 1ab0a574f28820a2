/*
 * Tests the test host's compute-cache store directly through its C callbacks, plus its world
 * store. `Options` is the refcon every callback casts back to, holding the key word, a failure
 * switch and a start/release handshake. The fixture registers the "Ints" class before each test.
 * Afterwards it unregisters the class and requires an empty `Problems()` list, which stays
 * non-empty while a receipt or world is still out.
 */
#include <NqHost/ComputeCacheStore.h>
#include <NqHost/WorldStore.h>

#include <AE_Effect.h>

#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Options of the store's callbacks: the key's first word and a counter of
// deleted values.
struct Options {
    // Copied into the first key byte, so two `Options` with equal `keyWord` name the same cached
    // value.
    A_long keyWord = 0;
    bool failCompute = false;
    std::promise<void>* started = nullptr;
    std::shared_future<void> release;
};
int gDeleted = 0;

A_Err GenerateKey(AEGP_CCComputeOptionsRefcon options, AEGP_CCComputeKeyP key) {
    *key = AEGP_GUID{};
    key->bytes[0] = static_cast<Options*>(options)->keyWord;
    return A_Err_NONE;
}

// Blocks first when a handshake is set, then fails or stores a heap int holding `keyWord`.
A_Err Compute(AEGP_CCComputeOptionsRefcon options, AEGP_CCComputeValueRefcon* value) {
    auto* typed = static_cast<Options*>(options);
    if (typed->started) {
        typed->started->set_value();
        typed->release.wait();
    }
    if (typed->failCompute) {
        // Any nonzero return counts as a failed computation; the store reports it to the caller as
        // `PF_Err_INTERNAL_STRUCT_DAMAGED`.
        return 1;
    }
    *value = new int(typed->keyWord);
    return A_Err_NONE;
}

size_t ApproxSize(AEGP_CCComputeValueRefcon) { return sizeof(int); }

// Frees the int made by `Compute` and counts each deletion for the eviction checks.
void Delete(AEGP_CCComputeValueRefcon value) {
    ++gDeleted;
    delete static_cast<int*>(value);
}

// The order must match the callback struct's fields: key, compute, size, delete.
const AEGP_ComputeCacheCallbacks kCallbacks = {&GenerateKey, &Compute, &ApproxSize, &Delete};

class ComputeCacheStoreTest : public testing::Test {
protected:
    void SetUp() override {
        gDeleted = 0;
        ASSERT_EQ(mStore.RegisterClass("Ints", &kCallbacks), A_Err_NONE);
    }
    void TearDown() override {
        EXPECT_EQ(mStore.UnregisterClass("Ints"), A_Err_NONE);
        EXPECT_TRUE(mStore.Problems().empty());
    }

    nq::host::ComputeCacheStore mStore;
};

// Unknown class names are refused, and an uncached key gives `A_Err_NOT_IN_CACHE` with the receipt
// left null. A receipt can be checked in only once, and after that it can no longer be read.
TEST_F(ComputeCacheStoreTest, MisuseIsRefused) {
    Options options;
    AEGP_CCCheckoutReceiptP receipt = nullptr;
    EXPECT_EQ(mStore.ComputeIfNeededAndCheckout("Other", &options, true, &receipt), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(mStore.CheckoutCached("Other", &options, &receipt), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(mStore.UnregisterClass("Other"), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(mStore.CheckoutCached("Ints", &options, &receipt), A_Err_NOT_IN_CACHE);
    EXPECT_EQ(receipt, nullptr);

    ASSERT_EQ(mStore.ComputeIfNeededAndCheckout("Ints", &options, true, &receipt), A_Err_NONE);
    AEGP_CCComputeValueRefcon value = nullptr;
    EXPECT_EQ(mStore.GetReceiptValue(receipt, &value), A_Err_NONE);
    EXPECT_EQ(*static_cast<int*>(value), 0);
    EXPECT_FALSE(mStore.Problems().empty()) << "a receipt is out";
    EXPECT_EQ(mStore.Checkin(receipt), A_Err_NONE);
    EXPECT_EQ(mStore.Checkin(receipt), PF_Err_BAD_CALLBACK_PARAM) << "a receipt is checked in once";
    EXPECT_EQ(mStore.GetReceiptValue(receipt, &value), PF_Err_BAD_CALLBACK_PARAM);
}

// A failed computation leaves no value and no receipt, yet still counts as a computation, so the
// retry brings `ComputeCount` to 2.
TEST_F(ComputeCacheStoreTest, FailedComputationStoresNothing) {
    Options options;
    options.failCompute = true;
    AEGP_CCCheckoutReceiptP receipt = nullptr;
    EXPECT_EQ(mStore.ComputeIfNeededAndCheckout("Ints", &options, true, &receipt), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(receipt, nullptr);
    EXPECT_EQ(mStore.ValueCount(), 0u);
    options.failCompute = false;
    EXPECT_EQ(mStore.ComputeIfNeededAndCheckout("Ints", &options, true, &receipt), A_Err_NONE);
    EXPECT_EQ(mStore.ComputeCount("Ints"), 2);
    EXPECT_EQ(mStore.Checkin(receipt), A_Err_NONE);
}

TEST_F(ComputeCacheStoreTest, ARequestThatDoesNotWaitComesBackWithoutAReceipt) {
    std::promise<void> started;
    std::promise<void> release;
    Options computing;
    computing.keyWord = 7;
    computing.started = &started;
    computing.release = release.get_future().share();
    AEGP_CCCheckoutReceiptP first = nullptr;
    std::thread thread([&] { mStore.ComputeIfNeededAndCheckout("Ints", &computing, true, &first); });
    started.get_future().wait();

    Options same;
    same.keyWord = 7;
    // Seeded with a non-null value so the next check proves the store cleared it.
    AEGP_CCCheckoutReceiptP second = reinterpret_cast<AEGP_CCCheckoutReceiptP>(&same);
    // With `wait` false, a request for a key that is still being computed returns success at once
    // without a receipt.
    EXPECT_EQ(mStore.ComputeIfNeededAndCheckout("Ints", &same, false, &second), A_Err_NONE);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(mStore.CheckoutCached("Ints", &same, &second), A_Err_NOT_IN_CACHE) << "not ready yet";
    EXPECT_TRUE(mStore.ValueSizes("Ints").empty()) << "not ready yet";

    release.set_value();
    thread.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mStore.ApproxBytes(), sizeof(int));
    EXPECT_EQ(mStore.ValueSizes("Ints"), std::vector<uint64_t>{sizeof(int)});
    EXPECT_TRUE(mStore.ValueSizes("Other").empty());
    EXPECT_EQ(mStore.Checkin(first), A_Err_NONE);
    // Only after check-in is the value unreferenced, so eviction removes it and calls `Delete`
    // once.
    EXPECT_EQ(mStore.EvictUnreferenced(), 1u);
    EXPECT_EQ(gDeleted, 1);
}

TEST(WorldStore, MakesPaddedWorldsOfTheArgbFormats) {
    nq::host::WorldStore store;
    PF_EffectWorld world{};
    ASSERT_EQ(store.NewWorld(3, 2, PF_PixelFormat_ARGB128, &world, 8), PF_Err_NONE);
    // `ARGB128` is four 4-byte floats per pixel, so 3 pixels take 48 bytes and the 8 bytes of
    // padding make 56.
    EXPECT_EQ(world.rowbytes, 3 * 16 + 8);
    EXPECT_NE(world.data, nullptr);
    PF_PixelFormat format = 0;
    EXPECT_EQ(store.GetPixelFormat(&world, &format), PF_Err_NONE);
    EXPECT_EQ(format, PF_PixelFormat_ARGB128);
    // An undisposed world is listed as a problem until `DisposeWorld`.
    EXPECT_FALSE(store.Problems().empty());
    EXPECT_EQ(store.DisposeWorld(&world), PF_Err_NONE);
    EXPECT_TRUE(store.Problems().empty());

    for (const PF_PixelFormat refused : {PF_PixelFormat(PF_PixelFormat_BGRA32), PF_PixelFormat(0)}) {
        EXPECT_EQ(store.NewWorld(3, 2, refused, &world), PF_Err_BAD_CALLBACK_PARAM) << refused;
    }
    EXPECT_EQ(store.NewWorld(0, 2, PF_PixelFormat_ARGB32, &world), PF_Err_BAD_CALLBACK_PARAM);
    // The world was disposed above, so the store no longer knows it.
    EXPECT_EQ(store.GetPixelFormat(&world, &format), PF_Err_BAD_CALLBACK_PARAM) << "an unknown world";
}

}  // namespace
