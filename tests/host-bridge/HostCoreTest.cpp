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
    const size_t capacity = host.Handles().GetCapacity(handle);
    ASSERT_GT(capacity, 5u);
    const auto* bytes = static_cast<const unsigned char*>(*handle);
    for (size_t i = 0; i < capacity; ++i) {
        EXPECT_EQ(bytes[i], i < 5 ? nq::host::HandleStore::kFillByte : 0) << i;
    }

    auto* block = static_cast<char*>(suite.host_lock_handle(handle));
    std::memcpy(block, "abcde", 5);
    EXPECT_EQ(suite.host_resize_handle(64, &handle), PF_Err_INTERNAL_STRUCT_DAMAGED) << "locked blocks stay put";
    suite.host_unlock_handle(handle);

    PF_Handle same = handle;
    ASSERT_EQ(suite.host_resize_handle(64, &handle), PF_Err_NONE);
    EXPECT_EQ(handle, same);
    EXPECT_EQ(std::memcmp(*handle, "abcde", 5), 0);
    EXPECT_EQ(suite.host_get_handle_size(handle), 64u);

    EXPECT_THAT(host.TeardownProblems(), ElementsAre(HasSubstr("live handle #1 of size 64"),
                                                     HasSubstr("suite \"PF Handle Suite\" version 2 not released")));
    suite.host_dispose_handle(handle);
    host.GetBasicSuite()->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    EXPECT_THAT(host.TeardownProblems(), IsEmpty());
}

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
    EXPECT_EQ(basic.AcquireSuite("No Such Suite", 1, &suite), kSPSuiteNotFoundError);
    EXPECT_EQ(suite, nullptr);
    EXPECT_THAT(host.Suites().UnknownRequests(), ElementsAre("No Such Suite 1"));

    host.Suites().MakeMissing(kPFHandleSuite, kPFHandleSuiteVersion1);
    EXPECT_EQ(basic.AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &suite), kSPSuiteNotFoundError);
    host.Suites().MakeMissing(kPFHandleSuite, kPFHandleSuiteVersion1, false);
    host.Suites().MakeNull(kPFHandleSuite, kPFHandleSuiteVersion1);
    EXPECT_EQ(basic.AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &suite), kSPNoError);
    EXPECT_EQ(suite, nullptr);
    basic.ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    host.Suites().MakeNull(kPFHandleSuite, kPFHandleSuiteVersion1, false);

    host.Calls().FailCall("AcquireSuite", 77, nq::host::FaultMode::Once);
    EXPECT_EQ(basic.AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &suite), 77);
    EXPECT_EQ(basic.AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &suite), kSPNoError);
    basic.ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);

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
    EXPECT_THAT(host.TeardownProblems(), ElementsAre("1 basic-suite blocks not freed"));
    basic.FreeBlock(block);
    EXPECT_THAT(host.TeardownProblems(), IsEmpty());
}

TEST(HostCore, OnlyOneHostAtATime) {
    nq::host::Host host;
    EXPECT_EQ(&nq::host::Host::Current(), &host);
    EXPECT_THROW(nq::host::Host second, std::logic_error);
}

// What the sequence plug-in below answers to a resetup.
enum class HostCoreResetupAnswer { NewHandle, KeepsTheHandle, Fails };
HostCoreResetupAnswer gHostCoreResetupAnswer = HostCoreResetupAnswer::NewHandle;

// A plug-in that keeps sequence data in a handle and flattens it: flatten
// replaces the handle (disposing of it), the flattened-data request returns
// a copy, resetup reads the handle it is given and answers as told.
PF_Err SequencePlugin(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) {
    const void* raw = nullptr;
    in->pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &raw);
    const auto& handles = *static_cast<const PF_HandleSuite1*>(raw);
    PF_Err err = PF_Err_NONE;
    switch (cmd) {
    case PF_Cmd_SEQUENCE_SETUP: out->sequence_data = handles.host_new_handle(1); break;
    case PF_Cmd_SEQUENCE_SETDOWN: handles.host_dispose_handle(in->sequence_data); break;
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
    case PF_Cmd_SEQUENCE_RESETUP:
        switch (gHostCoreResetupAnswer) {
        case HostCoreResetupAnswer::NewHandle: out->sequence_data = handles.host_new_handle(1); break;
        case HostCoreResetupAnswer::KeepsTheHandle: break;
        case HostCoreResetupAnswer::Fails: err = PF_Err_OUT_OF_MEMORY; break;
        }
        break;
    default: break;
    }
    in->pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    return err;
}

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

// Resetup hands the plug-in the stored data to read, and the host keeps
// owning it: once the plug-in has replaced it, the host disposes of it;
// when the call fails or keeps the handle, it stays the sequence data.
// Either way nothing is left live after setdown and nothing is disposed
// twice (the teardown report lists both).
TEST(HostCore, ResetupFreesTheDataHandedInOnceThePluginReplacedIt) {
    const struct {
        const char* what;
        bool flattened;  // resetup from flattened data, else from none
        HostCoreResetupAnswer answer;
        bool replaced;
    } cases[] = {
        {"new data from the flattened", true, HostCoreResetupAnswer::NewHandle, true},
        {"the plug-in keeps the handle", true, HostCoreResetupAnswer::KeepsTheHandle, false},
        {"the plug-in fails", true, HostCoreResetupAnswer::Fails, false},
        {"new data from none", false, HostCoreResetupAnswer::NewHandle, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nq::host::Host host;
        nq::host::EffectInstance effect(host, &SequencePlugin);
        PF_Handle handedIn = nullptr;
        if (c.flattened) {
            ASSERT_EQ(effect.Call(PF_Cmd_SEQUENCE_SETUP).err, PF_Err_NONE);
            ASSERT_EQ(effect.Call(PF_Cmd_SEQUENCE_FLATTEN).err, PF_Err_NONE);
            handedIn = effect.GetSequenceData();
            ASSERT_NE(handedIn, nullptr);
            ASSERT_EQ(host.Handles().LiveCount(), 1u);
        }
        gHostCoreResetupAnswer = c.answer;
        const auto resetup = effect.Call(PF_Cmd_SEQUENCE_RESETUP);
        gHostCoreResetupAnswer = HostCoreResetupAnswer::NewHandle;
        EXPECT_EQ(resetup.err, c.answer == HostCoreResetupAnswer::Fails ? PF_Err_OUT_OF_MEMORY : PF_Err_NONE);
        PF_Handle kept = effect.GetSequenceData();
        if (c.replaced) {
            EXPECT_NE(kept, handedIn);
            EXPECT_TRUE(host.Handles().IsLive(kept));
        } else {
            EXPECT_EQ(kept, handedIn);
        }
        if (handedIn != nullptr) {
            EXPECT_EQ(host.Handles().IsLive(handedIn), !c.replaced);
        }
        EXPECT_EQ(host.Handles().LiveCount(), 1u) << "the instance's sequence data alone";
        EXPECT_EQ(effect.Call(PF_Cmd_SEQUENCE_SETDOWN).err, PF_Err_NONE);
        EXPECT_THAT(host.TeardownProblems(), IsEmpty());
    }
}

}  // namespace
