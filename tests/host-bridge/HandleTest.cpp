// nq::handle: sizes asked of the host, refusals, null handling and the
// pointer blocks.

#include "HostBridgeFixture.h"

#include <PluginBase/AE/HandleAE.h>
#include <PluginBase/Exception.h>

#include <NqHost/HandleStore.h>

#include <gmock/gmock.h>

#include <ostream>

#include <cstring>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// This is the handle fixture, with helpers that read the host's call log and call counts.
class HandleTest : public HostBridgeTest {
protected:
    // The handle calls of the log, in order.
    std::vector<std::string> HandleCalls() const {
        std::vector<std::string> calls;
        // Calls() is reached through a non-const host, hence the cast. rfind with position 0 tests
        // for the "host_" prefix.
        for (const std::string& entry : const_cast<nq::host::Host&>(mHost).Calls().Log()) {
            if (entry.rfind("host_", 0) == 0) {
                calls.push_back(entry);
            }
        }
        return calls;
    }
    int64_t Count(const char* call) { return mHost.Calls().Count(call); }
};

// New(72) asks the host for 80 bytes, starts with the lock count at 0, and sets only the 8 extra
// bytes to zero.
TEST_F(HandleTest, NewAsksForEightBytesMoreAndZeroesThem) {
    nq::test::HostCall call(mHost);
    PF_Handle handle = nq::handle::New(72);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(mHost.Handles().GetSize(handle), 80u);
    EXPECT_EQ(mHost.Handles().GetLockCount(handle), 0);

    const auto* bytes = static_cast<const unsigned char*>(nq::handle::Lock(handle));
    // The caller's bytes are the host's (not cleared); the extra ones are zero.
    EXPECT_EQ(bytes[0], nq::host::HandleStore::kFillByte);
    EXPECT_EQ(bytes[71], nq::host::HandleStore::kFillByte);
    for (int i = 72; i < 80; ++i) {
        EXPECT_EQ(bytes[i], 0) << i;
    }
    nq::handle::Unlock(handle);
    nq::handle::Dispose(handle);
    EXPECT_FALSE(mHost.Handles().IsLive(handle));
}

struct RefusalCase {
    const char* name;
    std::function<void()> call;
    std::string function;
    std::string message;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class HandleRefusal : public HandleTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each refused host call throws code 4 from the function named in the case. It leaves the existing
// handle live and unlocked.
TEST_P(HandleRefusal, FailsWithCodeFourAndChangesNothing) {
    const RefusalCase& c = GetParam();
    nq::test::HostCall call(mHost);
    PF_Handle existing = nq::handle::New(8);
    // The Lock case has no call of its own because it needs the handle made above. It is picked
    // out by name here and in the lambda.
    mHost.Calls().FailCall(c.name == std::string("Lock") ? "host_lock_handle" : "host_new_handle", 1);
    EXPECT_TRUE(nq::test::Throws(
        [&] {
            if (c.name == std::string("Lock")) {
                nq::handle::Lock(existing);
            } else {
                c.call();
            }
        },
        nq::test::InFunction(c.function, c.message, PF_Err_OUT_OF_MEMORY)));
    // The fault stays in place until cleared, so it is removed before the handle is disposed of.
    mHost.Calls().ClearAll();
    EXPECT_EQ(mHost.Handles().LiveCount(), 1u);
    EXPECT_EQ(mHost.Handles().GetLockCount(existing), 0);
    nq::handle::Dispose(existing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandleRefusal,
    ::testing::Values(
        RefusalCase{"New", [] { nq::handle::New(72); }, "nq::handle::New", "Failed to allocate the handle of size 80"},
        RefusalCase{"NewPointer", [] { nq::handle::NewPointer(72); }, "nq::handle::New",
                    "Failed to allocate the handle of size 88"},
        RefusalCase{"Lock", nullptr, "nq::handle::Lock", "Failed to lock the handle"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(HandleTest, NewPointerLockFailureLeavesNoHandle) {
    nq::test::HostCall call(mHost);
    // The first lock (clearing the extra bytes) succeeds, the pointer's lock fails.
    mHost.Calls().FailCall("host_lock_handle", 1, nq::host::FaultMode::Once);
    // Once NewPointer throws, its half-made handle must already be gone.
    EXPECT_THROW(nq::handle::NewPointer(16), nq::Exception);
    EXPECT_EQ(mHost.Handles().LiveCount(), 0u);
}

// Null handles and null pointer blocks return at once, without even acquiring the handle suite.
TEST_F(HandleTest, NullIsIgnoredWithoutCallingTheHost) {
    nq::test::HostCall call(mHost);
    EXPECT_EQ(nq::handle::Lock(nullptr), nullptr);
    nq::handle::Unlock(nullptr);
    nq::handle::Dispose(nullptr);
    nq::handle::DeletePointer(nullptr);
    // A block whose stored handle is null.
    unsigned char block[16] = {};
    // The 8 bytes before block + 8 are zero, so the stored handle is null and nothing is called.
    nq::handle::DeletePointer(block + 8);
    EXPECT_EQ(Count("AcquireSuite"), 0);
    EXPECT_TRUE(HandleCalls().empty());
}

TEST_F(HandleTest, PointerBlockStoresItsHandleAndDeleteUnlocksBeforeDisposing) {
    nq::test::HostCall call(mHost);
    void* pointer = nq::handle::NewPointer(72);
    ASSERT_NE(pointer, nullptr);
    PF_Handle handle = nullptr;
    // The handle sits in the 8 bytes just before the pointer. The pointer lies 8 bytes into the
    // locked block, and the block stays locked while the pointer is in use.
    std::memcpy(&handle, static_cast<unsigned char*>(pointer) - 8, sizeof(handle));
    ASSERT_TRUE(mHost.Handles().IsLive(handle));
    EXPECT_EQ(mHost.Handles().GetSize(handle), 88u);
    EXPECT_EQ(mHost.Handles().GetLockCount(handle), 1);
    EXPECT_EQ(static_cast<unsigned char*>(pointer) - 8, *handle);
    // The caller's bytes are overwritten so that deleting cannot depend on their contents.
    std::memset(pointer, 0x5A, 72);

    // The log is cleared so that only the delete's host calls are left in it.
    mHost.Calls().ClearLog();
    nq::handle::DeletePointer(pointer);
    EXPECT_THAT(HandleCalls(), ElementsAre("host_unlock_handle", "host_dispose_handle"));
    EXPECT_FALSE(mHost.Handles().IsLive(handle));
}

// Two News and two Disposes share the suite acquired once for the call. It is released only when
// the call ends.
TEST_F(HandleTest, SuiteIsAcquiredOncePerCallAndReleasedAtItsEnd) {
    nq::test::HostCall call(mHost);
    PF_Handle a = nq::handle::New(1);
    PF_Handle b = nq::handle::New(2);
    nq::handle::Dispose(a);
    nq::handle::Dispose(b);
    auto counts = mHost.Suites().GetCounts(kPFHandleSuite, kPFHandleSuiteVersion1);
    EXPECT_EQ(counts.acquired, 1);
    EXPECT_EQ(counts.released, 0);
    call.End();
    counts = mHost.Suites().GetCounts(kPFHandleSuite, kPFHandleSuiteVersion1);
    EXPECT_EQ(counts.released, 1);
}

TEST_F(HandleTest, MissingOrNullSuiteThrowsTheBareCode) {
    // The first pass makes the suite missing. The second turns that off and makes the suite null.
    // Either way New throws the bare int PF_Err_BAD_CALLBACK_PARAM and makes no handle.
    for (const bool null : {false, true}) {
        if (null) {
            mHost.Suites().MakeMissing(kPFHandleSuite, kPFHandleSuiteVersion1, false);
            mHost.Suites().MakeNull(kPFHandleSuite, kPFHandleSuiteVersion1);
        } else {
            mHost.Suites().MakeMissing(kPFHandleSuite, kPFHandleSuiteVersion1);
        }
        nq::test::HostCall call(mHost);
        try {
            nq::handle::New(4);
            ADD_FAILURE() << "no throw";
        } catch (int code) {
            EXPECT_EQ(code, PF_Err_BAD_CALLBACK_PARAM) << null;
        }
    }
    EXPECT_EQ(mHost.Handles().LiveCount(), 0u);
}

}  // namespace
