// The host SDK stand-in: values the plug-in relies on and the suite helper
// code, over a minimal basic suite.

#include <AEFX_SuiteHelper.h>
#include <AEGP_SuiteHandler.h>
#include <AE_Effect.h>
#include <AE_EffectCB.h>
#include <AE_EffectCBSuites.h>
#include <AE_EffectSuites.h>
#include <AE_EffectUI.h>
#include <AE_GeneralPlug.h>
#include <AE_Macros.h>
#include <SPBasic.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// These checks run at compile time: a header whose sizes or flag values differ from the ones
// asserted here stops the build before any test runs.
static_assert(sizeof(PF_OutData::return_msg) == 256);
static_assert(sizeof(PF_ParamDef::name) == 32);
// The same version at release and at beta stage must give two distinct words, and each is pinned
// exactly.
static_assert(PF_VERSION(1, 0, 0, PF_Stage_RELEASE, 0) == 0x00080600);
static_assert(PF_VERSION(1, 0, 0, PF_Stage_BETA, 0) == 0x00080400);
static_assert((PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL) == 0x82);
static_assert((PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT) == 7);
static_assert(PF_Kind_EFFECT == 0x65464B54);
// The flags are joined with | and compared as one value, so one wrong bit in any of them fails the
// assertion.
static_assert((PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING | PF_OutFlag_USE_OUTPUT_EXTENT | PF_OutFlag_CUSTOM_UI |
               PF_OutFlag_DEEP_COLOR_AWARE) == 0x02008050);
static_assert((PF_OutFlag2_I_USE_3D_CAMERA | PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE |
               PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA | PF_OutFlag2_SUPPORTS_THREADED_RENDERING) ==
              0x08801402);
static_assert(PF_OutFlag_DISPLAY_ERROR_MESSAGE == 0x100);
static_assert(PF_OutFlag_REFRESH_UI == 0x400000);

// Every output flag is its own bit: a flag reported under one name must not
// be read by the host as another.
constexpr bool OutFlagsAreDistinctBits() {
    // Each listed flag must be nonzero, a single bit, and not already seen; a flag that is left
    // out of this list is not checked at all.
    const long flags[] = {PF_OutFlag_KEEP_RESOURCE_OPEN,
                          PF_OutFlag_WIDE_TIME_INPUT,
                          PF_OutFlag_NON_PARAM_VARY,
                          PF_OutFlag_RESERVED6,
                          PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING,
                          PF_OutFlag_I_DO_DIALOG,
                          PF_OutFlag_USE_OUTPUT_EXTENT,
                          PF_OutFlag_SEND_DO_DIALOG,
                          PF_OutFlag_DISPLAY_ERROR_MESSAGE,
                          PF_OutFlag_I_EXPAND_BUFFER,
                          PF_OutFlag_PIX_INDEPENDENT,
                          PF_OutFlag_I_WRITE_INPUT_BUFFER,
                          PF_OutFlag_I_SHRINK_BUFFER,
                          PF_OutFlag_WORKS_IN_PLACE,
                          PF_OutFlag_I_HAVE_EXTERNAL_DEPENDENCIES,
                          PF_OutFlag_CUSTOM_UI,
                          PF_OutFlag_RESERVED3,
                          PF_OutFlag_I_USE_SHUTTER_ANGLE,
                          PF_OutFlag_I_USE_AUDIO,
                          PF_OutFlag_I_AM_OBSOLETE,
                          PF_OutFlag_FORCE_RERENDER,
                          PF_OutFlag_PiPL_OVERRIDES_OUTDATA_OUTFLAGS,
                          PF_OutFlag_REFRESH_UI,
                          PF_OutFlag_DEEP_COLOR_AWARE,
                          PF_OutFlag_SEND_UPDATE_PARAMS_UI};
    long seen = 0;
    for (long flag : flags) {
        // flag & (flag - 1) clears the lowest set bit, so it is zero only for a power of two: 0x6
        // gives 0x4 and fails. The seen test catches two names that share one bit.
        if (flag == 0 || (flag & (flag - 1)) != 0 || (seen & flag) != 0) {
            return false;
        }
        seen |= flag;
    }
    return true;
}
// The compiler evaluates the function, so a collision fails the build rather than a test.
static_assert(OutFlagsAreDistinctBits());

// A basic suite that knows one handle-suite table and logs its calls.
struct FakeBasic {
    // The state is static so that the plain function pointers placed in SPBasicSuite can reach it;
    // SuiteHelpers::SetUp resets it before each fixture test.
    static inline std::vector<std::string> log;
    static inline bool missing = false;
    static inline bool nullSuite = false;
    static inline PF_HandleSuite1 handleSuite{};

    // Every call is logged first, refused ones included. Only the handle suite's name is known,
    // and nullSuite reports success while handing back a null pointer.
    static SPErr Acquire(const char* name, int32_t version, const void** suite) {
        log.push_back(std::string("acquire ") + name + " " + std::to_string(version));
        if (missing || std::strcmp(name, kPFHandleSuite) != 0) {
            return kSPSuiteNotFoundError;
        }
        *suite = nullSuite ? nullptr : &handleSuite;
        return kSPNoError;
    }
    // Always succeeds; the log lets tests count how many releases were made.
    static SPErr Release(const char* name, int32_t version) {
        log.push_back(std::string("release ") + name + " " + std::to_string(version));
        return kSPNoError;
    }
    // Only the acquire and release entries are set; every other entry stays null from
    // value-initialisation.
    static SPBasicSuite Make() {
        SPBasicSuite basic{};
        basic.AcquireSuite = &Acquire;
        basic.ReleaseSuite = &Release;
        return basic;
    }
};

class SuiteHelpers : public ::testing::Test {
protected:
    // The static members outlive each test, so they are reset here; otherwise one test's log or
    // failure switches would carry into the next.
    void SetUp() override {
        FakeBasic::log.clear();
        FakeBasic::missing = false;
        FakeBasic::nullSuite = false;
    }
    SPBasicSuite mBasic = FakeBasic::Make();
};

// Construction acquires nothing. The first HandleSuite1 call acquires, the second reuses that
// suite, and leaving the scope releases it, so the log holds exactly one entry of each.
TEST_F(SuiteHelpers, HandlerAcquiresOnceAndReleasesAtDestruction) {
    {
        AEGP_SuiteHandler suites(&mBasic);
        EXPECT_TRUE(FakeBasic::log.empty());
        EXPECT_EQ(suites.HandleSuite1(), &FakeBasic::handleSuite);
        EXPECT_EQ(suites.HandleSuite1(), &FakeBasic::handleSuite);
    }
    EXPECT_EQ(FakeBasic::log, (std::vector<std::string>{"acquire PF Handle Suite 2", "release PF Handle Suite 2"}));
}

TEST_F(SuiteHelpers, MissingOrNullSuiteThrowsTheBadCallbackCode) {
    // Covers a refused acquire and a successful acquire of null; both must surface as the same
    // thrown int code.
    for (const bool nullSuite : {false, true}) {
        FakeBasic::log.clear();
        FakeBasic::missing = !nullSuite;
        FakeBasic::nullSuite = nullSuite;
        {
            AEGP_SuiteHandler suites(&mBasic);
            try {
                suites.HandleSuite1();
                ADD_FAILURE() << "no throw";
            } catch (int code) {
                EXPECT_EQ(code, PF_Err_BAD_CALLBACK_PARAM);
            }
        }
        // A null suite that came with success is released at once; a refused one never was acquired.
        const size_t expected = nullSuite ? 2 : 1;
        EXPECT_EQ(FakeBasic::log.size(), expected) << nullSuite;
    }
}

// The fake knows no world suite, so the first two acquires are refused. suite starts non-null to
// show that a failure writes nullptr into it.
TEST_F(SuiteHelpers, AefxAcquireReportsTheGivenTextOnFailure) {
    PF_InData in{};
    PF_OutData out{};
    in.pica_basicP = &mBasic;
    void* suite = &in;
    EXPECT_EQ(AEFX_AcquireSuite(&in, &out, kPFWorldSuite, kPFWorldSuiteVersion2, "Failed to load.", &suite),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(suite, nullptr);
    // The given text is copied into return_msg, and the error-display flag is raised so the host
    // shows it.
    EXPECT_STREQ(out.return_msg, "Failed to load.");
    EXPECT_EQ(out.out_flags, PF_OutFlag_DISPLAY_ERROR_MESSAGE);

    // With no text, a failure leaves out_flags untouched at zero.
    PF_OutData quiet{};
    EXPECT_EQ(AEFX_AcquireSuite(&in, &quiet, kPFWorldSuite, kPFWorldSuiteVersion2, nullptr, &suite),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(quiet.out_flags, 0);

    EXPECT_EQ(AEFX_AcquireSuite(&in, &out, kPFHandleSuite, kPFHandleSuiteVersion1, nullptr, &suite), PF_Err_NONE);
    EXPECT_EQ(suite, &FakeBasic::handleSuite);
    EXPECT_EQ(AEFX_ReleaseSuite(&in, &out, kPFHandleSuite, kPFHandleSuiteVersion1, nullptr), PF_Err_NONE);
}

// ERR runs its expression only while err is still PF_Err_NONE, so the second call is skipped and
// the first code is kept. ERR2 runs even though err is set and puts its result in err2.
TEST(ErrMacros, KeepTheFirstError) {
    PF_Err err = PF_Err_NONE;
    PF_Err err2 = PF_Err_NONE;
    int calls = 0;
    auto fail = [&](PF_Err code) { ++calls; return code; };
    ERR(fail(4));
    ERR(fail(5));
    EXPECT_EQ(err, 4);
    EXPECT_EQ(calls, 1);
    ERR2(fail(6));
    EXPECT_EQ(err, 4);
    EXPECT_EQ(err2, 6);
    EXPECT_EQ(calls, 2);
}

}  // namespace
