// The guard around every command and the report into the host's message
// buffer.

#include "HostBridgeFixture.h"
#include "HostMessageCuts.h"

#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/Exception.h>

#include <gmock/gmock.h>

#include <ostream>

#include <functional>
#include <new>
#include <string>

using ::testing::StartsWith;

namespace {

// This type is unrelated to any exception class, so throwing it reaches only the catch-all path.
struct NotAnException {};

int gThrowLine = 0;

[[noreturn]] void ThrowFrameworkException() {
    // `__LINE__ + 1` is the line of the throw that follows, so the two statements must stay next
    // to each other.
    gThrowLine = __LINE__ + 1;
    // This macro names the function explicitly and fills the format, giving "bad index 9" with
    // code 513.
    NQ_THROW_IN("nq::Test::Run", 513, "bad index {}", 9);
}

// The expected text with "{line}" standing for the line of the throw above.
std::string WithThrowLine(std::string text) {
    const auto at = text.find("{line}");
    // The 6 replaced characters are the length of "{line}". Text without the marker is returned
    // unchanged.
    return at == std::string::npos ? text : text.replace(at, 6, std::to_string(gThrowLine));
}

struct GuardCase {
    const char* name;
    std::function<void()> fail;
    PF_Err result;
    std::string message;  // exact, or the start when `prefix`
    // When this is true, the message is compared by its start only.
    bool prefix;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

class GuardedCommand : public HostBridgeTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardedCommand, GivesResultAndMessage) {
    const GuardCase& c = GetParam();
    SetUpGlobal();
    testplugin::Get().behaviour = [&](const testplugin::CallInfo&) { c.fail(); };
    // PARAMS_SETUP reaches the plug-in, so the failure runs inside the guarded command.
    const auto result = mEffect.Call(PF_Cmd_PARAMS_SETUP);
    // The behaviour is cleared first so that setdown does not fail the same way.
    testplugin::Get().behaviour = nullptr;
    SetDownGlobal();

    EXPECT_EQ(result.err, c.result);
    if (c.prefix) {
        EXPECT_THAT(result.message, StartsWith(c.message));
    } else {
        EXPECT_EQ(result.message, WithThrowLine(c.message));
    }
    // The host is told to display an error exactly when there is a message. A cancel (517) gives
    // neither.
    EXPECT_EQ(result.DisplaysError(), !c.message.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuardedCommand,
    ::testing::Values(
        GuardCase{"FrameworkException", [] { ThrowFrameworkException(); }, 513,
                  "ErrorReportTest.cpp({line}): Throw in function nq::Test::Run() with message \"bad index 9\" and code "
                      "PF_Err_INVALID_INDEX",
                  false},
        GuardCase{"Cancel", [] { NQ_THROW_CODE(517, "cancelled"); }, 517, "", false},
        GuardCase{"DerivedException", [] { NQ_THROW_TYPE(nq::ScriptException, 512, "script"); }, 512,
                  "ErrorReportTest.cpp(", true},
        GuardCase{"BadAlloc", [] { throw std::bad_alloc(); }, 512,
                  "Unexpected exception with message \"" + std::string(std::bad_alloc().what()) + "\"", false},
        GuardCase{"KnownCode", [] { throw 516; }, 516, "Unexpected exception with code PF_Err_BAD_CALLBACK_PARAM",
                  false},
        GuardCase{"OtherCode", [] { throw 1234; }, 1234, "Unexpected exception with code 1234", false},
        GuardCase{"AnythingElse", [] { throw NotAnException{}; }, 512, "Unexpected exception", false}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

using ErrorReportTest = HostBridgeTest;

// At most 255 bytes, never ending inside a UTF-8 character.
TEST_F(ErrorReportTest, LongMessageIsCutAtTheLastWholeCharacterOf255Bytes) {
    // Each cut gives a message and the text the host should get. The buffer must end with a
    // terminating zero right after that text, and the display flag must be set.
    for (const nq::test::HostMessageCut& cut : nq::test::HostMessageCuts()) {
        SCOPED_TRACE(cut.name);
        nq::test::HostCall call(mHost);
        // The report needs a running host call; it writes into that call's out data.
        nq::ReportErrorAE(cut.message);
        EXPECT_EQ(std::string(call.Out().return_msg), cut.shown);
        EXPECT_EQ(call.Out().return_msg[cut.shown.size()], 0);
        EXPECT_EQ(call.Out().out_flags, PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    }
}

// Two reports and a throw happen in one call. The result comes from the throw (512), but the
// message shown is the first report.
TEST_F(ErrorReportTest, FirstMessageOfACallIsKept) {
    SetUpGlobal();
    testplugin::Get().behaviour = [](const testplugin::CallInfo&) {
        nq::ReportErrorAE("first");
        nq::ReportErrorAE("second");
        NQ_THROW("third");
    };
    const auto result = mEffect.Call(PF_Cmd_SEQUENCE_SETUP);
    testplugin::Get().behaviour = nullptr;
    EXPECT_EQ(result.err, 512);
    EXPECT_EQ(result.message, "first");

    // The next call starts with an empty buffer.
    const auto next = mEffect.Call(PF_Cmd_SEQUENCE_SETDOWN);
    // The buffer is cleared at the start of every call, not just after a report.
    EXPECT_EQ(next.message, "");
    EXPECT_FALSE(next.DisplaysError());
    SetDownGlobal();
}

TEST_F(ErrorReportTest, ReportNeedsAHostCall) {
    // With no host call running, the report fails inside nq::OutData.
    EXPECT_TRUE(nq::test::Throws([] { nq::ReportErrorAE("lost"); },
                                 nq::test::InFunction("nq::OutData", "Accessing 'out data' from non AE thread")));
}

// ReportExceptionsAE catches anything the step throws, reports it, and lets the caller carry on.
// The first report in a call wins.
TEST_F(ErrorReportTest, ReleaseStepsReportAndCarryOn) {
    nq::test::HostCall call(mHost);
    bool after = false;
    nq::ReportExceptionsAE([] { NQ_THROW_CODE(517, "cancel in a destructor"); });
    nq::ReportExceptionsAE([] { throw NotAnException{}; });
    after = true;
    EXPECT_TRUE(after);
    // A 517 is reported like any other text there; the later report is dropped.
    EXPECT_THAT(std::string(call.Out().return_msg), ::testing::HasSubstr("cancel in a destructor"));

    nq::test::HostCall second(mHost);
    nq::ReportExceptionsAE([] { throw NotAnException{}; });
    // In a fresh call the catch-all report is kept, and its text is exactly "Unexpected
    // exception".
    EXPECT_STREQ(second.Out().return_msg, "Unexpected exception");
}

}  // namespace
