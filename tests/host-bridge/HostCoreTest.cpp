// The in-process host itself: handles, suites, faults and the teardown
// report that the other tests rely on.

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>

#include <AE_EffectCBSuites.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// This helper acquires the handle suite through the basic suite and expects success. The caller
// must release the suite again.
const PF_HandleSuite1& HandleSuite(nq::host::Host& host, const void** raw) {
    EXPECT_EQ(host.GetBasicSuite()->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, raw), kSPNoError);
    return *static_cast<const PF_HandleSuite1*>(*raw);
}

TEST(HostCore, HandlesKeepTheirMasterPointerAndZeroTheirSlack) {
    nq::host::Host host;
    const void* raw = nullptr;
    const PF_HandleSuite1& suite = HandleSuite(host, &raw);

    PF_Handle handle = suite.host_new_handle(5);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(suite.host_get_handle_size(handle), 5u);
    // The capacity is more than the 5 bytes asked for. The bytes in the size hold kFillByte and
    // the slack beyond is zero.
    const size_t capacity = host.Handles().GetCapacity(handle);
    ASSERT_GT(capacity, 5u);
    const auto* bytes = static_cast<const unsigned char*>(*handle);
    for (size_t i = 0; i < capacity; ++i) {
        EXPECT_EQ(bytes[i], i < 5 ? nq::host::HandleStore::kFillByte : 0) << i;
    }

    auto* block = static_cast<char*>(suite.host_lock_handle(handle));
    std::memcpy(block, "abcde", 5);
    // While the handle is locked, a resize fails with 512, so the address handed out stays valid.
    EXPECT_EQ(suite.host_resize_handle(64, &handle), PF_Err_INTERNAL_STRUCT_DAMAGED) << "locked blocks stay put";
    suite.host_unlock_handle(handle);

    PF_Handle same = handle;
    // Once unlocked, the resize keeps the handle value itself along with the first 5 bytes.
    ASSERT_EQ(suite.host_resize_handle(64, &handle), PF_Err_NONE);
    EXPECT_EQ(handle, same);
    EXPECT_EQ(std::memcmp(*handle, "abcde", 5), 0);
    EXPECT_EQ(suite.host_get_handle_size(handle), 64u);

    // The teardown report lists the live handle and the unreleased suite, and it is empty once
    // both are cleaned up.
    EXPECT_THAT(host.TeardownProblems(), ElementsAre(HasSubstr("live handle #1 of size 64"),
                                                     HasSubstr("suite \"PF Handle Suite\" version 2 not released")));
    suite.host_dispose_handle(handle);
    host.GetBasicSuite()->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    EXPECT_THAT(host.TeardownProblems(), IsEmpty());
}

// Each misuse adds one entry, in order. An unlock while not locked does not push the count below
// zero, so the later lock makes it 1.
TEST(HostCore, MisuseIsReported) {
    nq::host::Host host;
    PF_Handle handle = host.Handles().New(8);
    host.Handles().Unlock(handle);
    host.Handles().Lock(handle);
    host.Handles().Dispose(handle);
    host.Handles().Dispose(handle);
    host.GetBasicSuite()->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    EXPECT_THAT(host.TeardownProblems(),
                ElementsAre(HasSubstr("unlock of handle #1 that is not locked"),
                            HasSubstr("handle #1 of size 8 disposed while locked 1 times"),
                            HasSubstr("dispose of an unknown handle"),
                            HasSubstr("released more often than acquired")));
}

TEST(HostCore, SuitesCanBeMissingOrNullAndCallsFailOnceOrAlways) {
    nq::host::Host host;
    SPBasicSuite& basic = *host.GetBasicSuite();
    const void* suite = &host;
    // The output starts non-null so the test can show that a failed acquire writes null.
    EXPECT_EQ(basic.AcquireSuite("No Such Suite", 1, &suite), kSPSuiteNotFoundError);
    EXPECT_EQ(suite, nullptr);
    // An unknown request is recorded as its name followed by its version.
    EXPECT_THAT(host.Suites().UnknownRequests(), ElementsAre("No Such Suite 1"));

    host.Suites().MakeMissing(kPFHandleSuite, kPFHandleSuiteVersion1);
    EXPECT_EQ(basic.AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &suite), kSPSuiteNotFoundError);
    // Passing false turns the missing flag off again. With MakeNull the acquire then succeeds but
    // hands out a null table.
    host.Suites().MakeMissing(kPFHandleSuite, kPFHandleSuiteVersion1, false);
    host.Suites().MakeNull(kPFHandleSuite, kPFHandleSuiteVersion1);
    EXPECT_EQ(basic.AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &suite), kSPNoError);
    EXPECT_EQ(suite, nullptr);
    // A successful acquire counts even when the table is null, so it is released.
    basic.ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    host.Suites().MakeNull(kPFHandleSuite, kPFHandleSuiteVersion1, false);

    // In Once mode the next call fails with the given code and the one after it succeeds.
    host.Calls().FailCall("AcquireSuite", 77, nq::host::FaultMode::Once);
    EXPECT_EQ(basic.AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &suite), 77);
    EXPECT_EQ(basic.AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &suite), kSPNoError);
    basic.ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);

    // Without a mode the fault stays until ClearFault. Count includes the failed calls, so it is 3
    // here.
    host.Calls().FailCall("host_new_handle", 1);
    const auto& handles = *static_cast<const PF_HandleSuite1*>(suite);
    EXPECT_EQ(handles.host_new_handle(4), nullptr);
    EXPECT_EQ(handles.host_new_handle(4), nullptr);
    host.Calls().ClearFault("host_new_handle");
    PF_Handle handle = handles.host_new_handle(4);
    EXPECT_NE(handle, nullptr);
    handles.host_dispose_handle(handle);
    EXPECT_EQ(host.Calls().Count("host_new_handle"), 3);

    void* block = nullptr;
    EXPECT_EQ(basic.AllocateBlock(10, &block), kSPNoError);
    // Blocks from the basic suite are tracked too, and the report counts any not freed.
    EXPECT_THAT(host.TeardownProblems(), ElementsAre("1 basic-suite blocks not freed"));
    basic.FreeBlock(block);
    EXPECT_THAT(host.TeardownProblems(), IsEmpty());
}

TEST(HostCore, OnlyOneHostAtATime) {
    nq::host::Host host;
    EXPECT_EQ(&nq::host::Host::Current(), &host);
    // While one Host lives, constructing a second throws std::logic_error.
    EXPECT_THROW(nq::host::Host second, std::logic_error);
}

// How the sequence plug-in below answers the one command it is told to
// (every other command it answers normally). A new handle holds "new"; where
// the command disposes of the handle handed in (flatten and setdown), the
// plug-in does so before it succeeds, and never when it fails.
enum class HostCoreAnswer {
    Normally,
    NewHandle,
    NewHandleFails,
    KeepsTheHandle,
    KeepsTheHandleFails,
    NoHandle,
    NoHandleFails,
};
// This is true for the three answers that do the same work as their base answer but return
// PF_Err_OUT_OF_MEMORY.
bool Fails(HostCoreAnswer answer) {
    return answer == HostCoreAnswer::NewHandleFails || answer == HostCoreAnswer::KeepsTheHandleFails ||
           answer == HostCoreAnswer::NoHandleFails;
}
// These globals steer SequencePlugin: which command gets the special answer, and what that answer
// is. The tests put them back right after the call.
PF_Cmd gHostCoreAnswered = PF_Cmd_ABOUT;
HostCoreAnswer gHostCoreAnswer = HostCoreAnswer::Normally;
PF_Handle gHostCoreMade = nullptr;  // the handle the last answer made

// A plug-in that keeps sequence data in a handle and flattens it: flatten
// replaces the handle (disposing of it), the flattened-data request returns
// a copy, resetup reads the handle it is given and makes a new one.
PF_Err SequencePlugin(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) {
    // The suite is acquired on every call and released before returning, so the plug-in never
    // leaves one unreleased.
    const void* raw = nullptr;
    in->pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &raw);
    const auto& handles = *static_cast<const PF_HandleSuite1*>(raw);
    const bool disposesHandedIn = cmd == PF_Cmd_SEQUENCE_FLATTEN || cmd == PF_Cmd_SEQUENCE_SETDOWN;
    const HostCoreAnswer answer = cmd == gHostCoreAnswered ? gHostCoreAnswer : HostCoreAnswer::Normally;
    PF_Err err = PF_Err_NONE;
    switch (answer) {
    case HostCoreAnswer::Normally:
        switch (cmd) {
        case PF_Cmd_SEQUENCE_SETUP:
        // A normal resetup makes a new 1-byte handle and does not dispose of the handle handed in;
        // the host has to.
        case PF_Cmd_SEQUENCE_RESETUP: out->sequence_data = handles.host_new_handle(1); break;
        case PF_Cmd_SEQUENCE_SETDOWN:
            if (in->sequence_data != nullptr) {
                handles.host_dispose_handle(in->sequence_data);
            }
            break;
        // A normal flatten disposes of the handle handed in and returns an "abc" handle. The
        // flattened-data request returns the same bytes but leaves its input alone.
        case PF_Cmd_SEQUENCE_FLATTEN:
        case PF_Cmd_GET_FLATTENED_SEQUENCE_DATA: {
            PF_Handle flat = handles.host_new_handle(3);
            std::memcpy(*flat, "abc", 3);
            if (cmd == PF_Cmd_SEQUENCE_FLATTEN) {
                handles.host_dispose_handle(in->sequence_data);
            }
            out->sequence_data = flat;
            break;
        }
        default: break;
        }
        break;
    case HostCoreAnswer::NewHandle:
    case HostCoreAnswer::NewHandleFails:
        gHostCoreMade = handles.host_new_handle(3);
        std::memcpy(*gHostCoreMade, "new", 3);
        out->sequence_data = gHostCoreMade;
        break;
    case HostCoreAnswer::NoHandle:
    case HostCoreAnswer::NoHandleFails: out->sequence_data = nullptr; break;
    case HostCoreAnswer::KeepsTheHandle:
    // These answers leave out->sequence_data untouched.
    case HostCoreAnswer::KeepsTheHandleFails: break;
    }
    // A failing answer never disposes of anything. A special answer to flatten or setdown disposes
    // of the handle handed in unless that same handle is handed back. For example, flatten with
    // NewHandle gets H1 and returns H2, so H1 is disposed of.
    if (Fails(answer)) {
        err = PF_Err_OUT_OF_MEMORY;
    } else if (answer != HostCoreAnswer::Normally && disposesHandedIn && in->sequence_data != nullptr &&
               out->sequence_data != in->sequence_data) {
        handles.host_dispose_handle(in->sequence_data);
    }
    in->pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    return err;
}

// The flattened-data request returns its bytes as a copy, and the instance's sequence handle is
// unchanged by it. Setdown then clears that handle.
TEST(HostCore, EffectInstanceKeepsSequenceDataAndTakesFlattenedData) {
    nq::host::Host host;
    nq::host::EffectInstance effect(host, &SequencePlugin);
    EXPECT_EQ(effect.Call(PF_Cmd_SEQUENCE_SETUP).err, PF_Err_NONE);
    PF_Handle sequence = effect.GetSequenceData();
    EXPECT_NE(sequence, nullptr);
    const auto flat = effect.Call(PF_Cmd_GET_FLATTENED_SEQUENCE_DATA);
    EXPECT_EQ(flat.flattened, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(effect.GetSequenceData(), sequence);
    EXPECT_EQ(effect.Call(PF_Cmd_SEQUENCE_SETDOWN).err, PF_Err_NONE);
    EXPECT_EQ(effect.GetSequenceData(), nullptr);
    EXPECT_THAT(host.TeardownProblems(), IsEmpty());
}

// Every command that exchanges sequence data, on every way a plug-in can
// answer it. The host owns the handle it hands in and every handle it is
// handed back: resetup only reads the handle handed in, so the host disposes
// of it once the plug-in has replaced it (with new data or with none); flatten
// and setdown dispose of it themselves; a handle handed back by a failed
// command, by setdown or by the flattened-data request (once its bytes are
// copied) is nobody's, so the host disposes of it. A failed command leaves the
// instance's sequence data as it was. Nothing is left live after setdown and
// nothing is disposed of twice (the teardown report lists both).
TEST(HostCore, SequenceDataHandedInAndBackIsFreedOnceOnEveryPath) {
    // This is the state made before the command under test. Flattened means setup followed by
    // flatten, which replaces the setup handle.
    enum class Before { None, Setup, Flattened };
    enum class After { HandedIn, Made, None };  // the instance's sequence data
    using A = HostCoreAnswer;
    const struct {
        const char* what;
        PF_Cmd cmd;
        Before before;
        HostCoreAnswer answer;
        After after;
    } cases[] = {
        {"setup makes data", PF_Cmd_SEQUENCE_SETUP, Before::None, A::NewHandle, After::Made},
        {"setup makes a handle and fails", PF_Cmd_SEQUENCE_SETUP, Before::None, A::NewHandleFails, After::None},
        {"resetup makes new data from the flattened", PF_Cmd_SEQUENCE_RESETUP, Before::Flattened, A::NewHandle,
         After::Made},
        {"resetup keeps the handle", PF_Cmd_SEQUENCE_RESETUP, Before::Flattened, A::KeepsTheHandle, After::HandedIn},
        {"resetup keeps the handle and fails", PF_Cmd_SEQUENCE_RESETUP, Before::Flattened, A::KeepsTheHandleFails,
         After::HandedIn},
        {"resetup makes new data from none", PF_Cmd_SEQUENCE_RESETUP, Before::None, A::NewHandle, After::Made},
        {"resetup makes a handle and fails", PF_Cmd_SEQUENCE_RESETUP, Before::Flattened, A::NewHandleFails,
         After::HandedIn},
        {"resetup hands back no handle", PF_Cmd_SEQUENCE_RESETUP, Before::Flattened, A::NoHandle, After::None},
        {"resetup hands back no handle and fails", PF_Cmd_SEQUENCE_RESETUP, Before::Flattened, A::NoHandleFails,
         After::HandedIn},
        {"flatten replaces the data", PF_Cmd_SEQUENCE_FLATTEN, Before::Setup, A::NewHandle, After::Made},
        {"flatten makes a handle and fails", PF_Cmd_SEQUENCE_FLATTEN, Before::Setup, A::NewHandleFails,
         After::HandedIn},
        {"flatten hands back no handle", PF_Cmd_SEQUENCE_FLATTEN, Before::Setup, A::NoHandle, After::None},
        {"flattened data on request", PF_Cmd_GET_FLATTENED_SEQUENCE_DATA, Before::Setup, A::NewHandle,
         After::HandedIn},
        {"flattened data makes a handle and fails", PF_Cmd_GET_FLATTENED_SEQUENCE_DATA, Before::Setup,
         A::NewHandleFails, After::HandedIn},
        {"setdown hands back a handle", PF_Cmd_SEQUENCE_SETDOWN, Before::Setup, A::NewHandle, After::None},
        {"setdown hands back a handle and fails", PF_Cmd_SEQUENCE_SETDOWN, Before::Setup, A::NewHandleFails,
         After::None},
    };
    // Every case gets a fresh host and instance, so one case's leftovers cannot hide in another's
    // teardown report.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nq::host::Host host;
        nq::host::EffectInstance effect(host, &SequencePlugin);
        if (c.before != Before::None) {
            ASSERT_EQ(effect.Call(PF_Cmd_SEQUENCE_SETUP).err, PF_Err_NONE);
        }
        if (c.before == Before::Flattened) {
            ASSERT_EQ(effect.Call(PF_Cmd_SEQUENCE_FLATTEN).err, PF_Err_NONE);
        }
        PF_Handle handedIn = effect.GetSequenceData();
        ASSERT_EQ(handedIn != nullptr, c.before != Before::None);
        // One handle is live before the command: the instance's data. Flatten has already disposed
        // of the setup handle.
        ASSERT_EQ(host.Handles().LiveCount(), c.before == Before::None ? 0u : 1u);

        // The settings apply only to this call; they are restored before the final setdown, which
        // must answer normally.
        gHostCoreAnswered = c.cmd;
        gHostCoreAnswer = c.answer;
        gHostCoreMade = nullptr;
        const auto result = effect.Call(c.cmd);
        gHostCoreAnswered = PF_Cmd_ABOUT;
        gHostCoreAnswer = HostCoreAnswer::Normally;
        EXPECT_EQ(result.err, Fails(c.answer) ? PF_Err_OUT_OF_MEMORY : PF_Err_NONE);

        // Take "resetup hands back no handle": the handed-in "abc" handle is replaced by none, so
        // the host must dispose of it, and nothing is left live.
        PF_Handle expected = c.after == After::HandedIn ? handedIn : c.after == After::Made ? gHostCoreMade : nullptr;
        EXPECT_EQ(effect.GetSequenceData(), expected);
        if (expected != nullptr) {
            EXPECT_TRUE(host.Handles().IsLive(expected));
        }
        if (handedIn != nullptr) {
            // The handed-in handle may survive only when the instance still holds it.
            EXPECT_EQ(host.Handles().IsLive(handedIn), c.after == After::HandedIn) << "the handle handed in";
        }
        // If the plug-in made a handle and the instance did not keep it, the host must have
        // disposed of it.
        if (gHostCoreMade != nullptr && c.after != After::Made) {
            EXPECT_FALSE(host.Handles().IsLive(gHostCoreMade)) << "the handle the plug-in made";
        }
        EXPECT_EQ(host.Handles().LiveCount(), expected == nullptr ? 0u : 1u) << "the instance's sequence data alone";
        // Bytes are copied only when the flattened-data request succeeds with a new handle, giving
        // "new".
        const bool copied = c.cmd == PF_Cmd_GET_FLATTENED_SEQUENCE_DATA && c.answer == A::NewHandle;
        const std::vector<uint8_t> made{'n', 'e', 'w'};
        EXPECT_EQ(result.flattened, copied ? made : std::vector<uint8_t>());

        // The final normal setdown must leave the teardown report empty, which catches both leaks
        // and double disposals.
        EXPECT_EQ(effect.Call(PF_Cmd_SEQUENCE_SETDOWN).err, PF_Err_NONE);
        EXPECT_EQ(effect.GetSequenceData(), nullptr);
        EXPECT_THAT(host.TeardownProblems(), IsEmpty());
    }
}

}  // namespace
