/*
 * Tests, against a simulated host, how image descriptions are read from the host's effect worlds,
 * and how failures become nq::Exception values carrying the function, the failed call and the
 * host's error code, as EXPECT_NQ_THROW checks. A HostCall must be alive while the code under test
 * runs, because it supplies the in and out data and the suites are acquired within it. Worlds made
 * through the host's world store are kept in a list and disposed in TearDown. The checkout
 * callbacks keep their state in globals, and each test that sets them resets them at its end.
 */
#include <PluginBase/AE/AEFXWorldSuiteAE.h>
#include <PluginBase/AE/ImageInfoUtilAE.h>

#include <NqHost/WorldStore.h>

#include "ExpectThrow.h"
#include "HostCall.h"

namespace {

using nq::test::HostCall;
using nq::test::HostTest;

// Every world made with MakeWorld is kept so that TearDown disposes each one, even after a failed
// check.
class HostWorldTest : public HostTest {
protected:
    // A world of the host with the given format, released by the test's end.
    PF_EffectWorld MakeWorld(PF_PixelFormat format, A_long width, A_long height, A_long rowPadding = 0) {
        PF_EffectWorld world{};
        // EXPECT rather than ASSERT, because the function returns a value; the world is recorded
        // either way.
        EXPECT_EQ(mHost.Worlds().NewWorld(width, height, format, &world, rowPadding), PF_Err_NONE);
        mWorlds.push_back(world);
        return world;
    }

    void TearDown() override {
        for (auto& world : mWorlds) {
            EXPECT_EQ(mHost.Worlds().DisposeWorld(&world), PF_Err_NONE);
        }
        HostTest::TearDown();
    }

    std::vector<PF_EffectWorld> mWorlds;
};

TEST_F(HostWorldTest, SupportedFormatsDescribeTheWorld) {
    const struct {
        PF_PixelFormat format;
        nq::ChannelFormat channelFormat;
        int32_t channelSize;
    } cases[] = {
        {PF_PixelFormat_ARGB32, nq::ChannelFormat::U8, 1},
        {PF_PixelFormat_ARGB64, nq::ChannelFormat::I16, 2},
        {PF_PixelFormat_ARGB128, nq::ChannelFormat::F32, 4},
    };
    HostCall call(mHost);
    for (const auto& c : cases) {
        // 12 bytes of padding per row: for ARGB32 the row is 5 × 4 × 1 + 12 = 32 bytes, and for
        // ARGB128 it is 5 × 4 × 4 + 12 = 92.
        PF_EffectWorld world = MakeWorld(c.format, 5, 3, 12);  // padded rows
        // The origin is set after creation, so the offsets must be read from the struct itself.
        world.origin_x = -4;
        world.origin_y = 7;
        const nq::ImageInfo info = nq::GetImageInfoByEffectWorldAE(&world);
        EXPECT_EQ(info.mOffsetX, -4);
        EXPECT_EQ(info.mOffsetY, 7);
        EXPECT_EQ(info.mWidth, 5);
        EXPECT_EQ(info.mHeight, 3);
        EXPECT_EQ(info.mRowBytes, 5 * 4 * c.channelSize + 12) << "row bytes come from the host";
        EXPECT_EQ(info.mData, world.data);
        EXPECT_EQ(info.mPixelChannels, nq::PixelChannels::ARGB);
        EXPECT_EQ(info.mChannelFormat, c.channelFormat);
        EXPECT_EQ(nq::GetChannelSize(info.mChannelFormat), c.channelSize);
        EXPECT_EQ(info.mColorSpace, nq::ColorSpace::RGB);
        EXPECT_EQ(info.mPreMultiplication, nq::PreMultiplication::UnPreMultiplied);
    }
}

// Formats that the host knows but the code does not decode are "Unsupported"; any other value is
// "Unknown", with the number printed in decimal (0x12345678 becomes 305419896).
TEST_F(HostWorldTest, UnsupportedAndUnknownFormatsFailWithTheCode) {
    const struct {
        PF_PixelFormat format;
        const char* message;
    } cases[] = {
        {PF_PixelFormat_BGRA32, "Unsupported image format 1634887522"},
        {PF_PixelFormat_VUYA32, "Unsupported image format 1635349878"},
        {PF_PixelFormat_INVALID, "Unsupported image format 1717854562"},
        {PF_PixelFormat_NTSCDV25, "Unsupported image format 1631863616"},
        {PF_PixelFormat_PALDV25, "Unsupported image format 1094992704"},
        {PF_PixelFormat_NTSCDV50, "Unsupported image format 846100068"},
        {PF_PixelFormat_PALDV50, "Unsupported image format 846231140"},
        {0x12345678, "Unknown image format 305419896"},
        {0, "Unknown image format 0"},
    };
    HostCall call(mHost);
    // 2 rows × 8 row bytes need only 16 of these 64 bytes.
    std::vector<uint8_t> pixels(64);
    for (const auto& c : cases) {
        PF_EffectWorld world{};
        world.data = reinterpret_cast<PF_PixelPtr>(pixels.data());
        world.width = 2;
        world.height = 2;
        world.rowbytes = 8;
        // Gives the hand-made world a format in the host's store, so the pixel-format query
        // answers with c.format; it is unregistered before the next case reuses the struct.
        mHost.Worlds().Register(world, c.format);
        EXPECT_NQ_THROW(nq::GetImageInfoByEffectWorldAE(&world), "nq::GetImageInfoByEffectWorldAE", c.message, 512);
        mHost.Worlds().Unregister(world);
    }
}

// Two uses of the world suite within one call acquire it only once, and it is released once the
// call's scope ends.
TEST_F(HostWorldTest, WorldSuiteIsAcquiredOncePerCallAndReleased) {
    {
        HostCall call(mHost);
        const PF_EffectWorld world = MakeWorld(PF_PixelFormat_ARGB32, 1, 1);
        EXPECT_EQ(nq::WorldSuite().GetPixelFormat(&world), PF_PixelFormat_ARGB32);
        nq::GetImageInfoByEffectWorldAE(&world);
        const auto counts = mHost.Suites().GetCounts(kPFWorldSuite, kPFWorldSuiteVersion2);
        EXPECT_EQ(counts.acquired, 1);
    }
    const auto counts = mHost.Suites().GetCounts(kPFWorldSuite, kPFWorldSuiteVersion2);
    EXPECT_EQ(counts.released, 1);
}

TEST_F(HostWorldTest, FailedPixelFormatQueryCarriesTheHostResult) {
    HostCall call(mHost);
    const PF_EffectWorld world = MakeWorld(PF_PixelFormat_ARGB32, 1, 1);
    // The host's PF_GetPixelFormat now returns this error, which must reach the exception's code;
    // ClearAll removes the failure so that later calls behave normally.
    mHost.Calls().FailCall("PF_GetPixelFormat", PF_Err_INVALID_CALLBACK);
    EXPECT_NQ_THROW(nq::GetImageInfoByEffectWorldAE(&world), "nq::AEFX::WorldSuiteAE::GetPixelFormat",
                    "Failed to call mWorldSuite->PF_GetPixelFormat(worldP, &format)", PF_Err_INVALID_CALLBACK);
    mHost.Calls().ClearAll();
}

TEST_F(HostWorldTest, MissingWorldSuiteFailsAndTellsTheHost) {
    // Made missing before the call starts, so acquiring the suite inside the call fails and the
    // message is left in the call's out data.
    mHost.Suites().MakeMissing(kPFWorldSuite, kPFWorldSuiteVersion2);
    HostCall call(mHost);
    PF_EffectWorld world{};
    EXPECT_NQ_THROW(nq::GetImageInfoByEffectWorldAE(&world), "nq::AEFX::WorldSuiteAE::WorldSuiteAE",
                    "Failed to call AEFX_AcquireSuite(nq::InData(), nq::OutData(), kPFWorldSuite, "
                    "kPFWorldSuiteVersion2, \"Failed to load the AEFX world suite.\", "
                    "reinterpret_cast<void**>(&mWorldSuite))",
                    PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_STREQ(call.Out().return_msg, "Failed to load the AEFX world suite.");
}

// This world was neither made nor registered through the host, so the host refuses it; only the
// exception type is checked.
TEST_F(HostWorldTest, UnknownWorldsAreRefusedByTheHost) {
    HostCall call(mHost);
    uint8_t pixel[4] = {};
    PF_EffectWorld world{};
    world.data = reinterpret_cast<PF_PixelPtr>(pixel);
    EXPECT_THROW(nq::GetImageInfoByEffectWorldAE(&world), nq::Exception);
}

// The output world of a smart render, checked out through the call's
// smart-render callbacks.
PF_EffectWorld* gOutput = nullptr;
// The callback receives no user state, so what it returns is kept in globals; gOutput is cleared
// at the test's end so that it never points at a disposed world.
PF_Err gCheckoutResult = PF_Err_NONE;

PF_Err CheckoutOutput(PF_ProgPtr, PF_EffectWorld** output) {
    *output = gOutput;
    return gCheckoutResult;
}

// Init checks the output world out through the smart-render callbacks set with
// SetSmartRenderExtraAE; a failed checkout throws with the callback's result.
TEST_F(HostWorldTest, OutputDataChecksTheOutputOut) {
    PF_SmartRenderCallbacks callbacks{};
    callbacks.checkout_output = &CheckoutOutput;
    PF_SmartRenderExtra extra{};
    extra.cb = &callbacks;
    HostCall call(mHost, PF_Cmd_SMART_RENDER);
    nq::SetSmartRenderExtraAE(&extra);

    PF_EffectWorld world = MakeWorld(PF_PixelFormat_ARGB128, 6, 4);
    gOutput = &world;
    gCheckoutResult = PF_Err_NONE;
    nq::OutputDataAE output;
    output.Init();
    const nq::ImageInfo info = output.GetImageInfo();
    EXPECT_EQ(info.mWidth, 6);
    EXPECT_EQ(info.mChannelFormat, nq::ChannelFormat::F32);

    gCheckoutResult = PF_Err_OUT_OF_MEMORY;
    nq::OutputDataAE failing;
    EXPECT_NQ_THROW(failing.Init(), "nq::OutputDataAE::Init",
                    "Failed to call nq::SmartRenderExtra()->cb->checkout_output( nq::InData()->effect_ref, &mWorld)",
                    PF_Err_OUT_OF_MEMORY);
    gOutput = nullptr;
}

// A layer parameter checked out through the call's interaction callbacks.
struct CheckoutLog {
    // When set, its contents are copied into the parameter's layer.
    PF_EffectWorld* world = nullptr;  // null: the parameter is set to no layer
    PF_Err checkoutResult = PF_Err_NONE;
    PF_Err checkinResult = PF_Err_NONE;
    std::vector<std::string> calls;
} gCheckouts;

// Records each call's arguments as text so that their order and values can be compared; on a set
// failure it returns before filling the parameter.
PF_Err CheckoutParam(PF_ProgPtr, PF_ParamIndex index, A_long time, A_long step, A_u_long scale, PF_ParamDef* param) {
    gCheckouts.calls.push_back(fmt::format("checkout {} {} {} {}", index, time, step, scale));
    if (gCheckouts.checkoutResult != PF_Err_NONE) {
        return gCheckouts.checkoutResult;
    }
    param->param_type = PF_Param_LAYER;
    if (gCheckouts.world) {
        param->u.ld = *gCheckouts.world;
    }
    return PF_Err_NONE;
}

PF_Err CheckinParam(PF_ProgPtr, PF_ParamDef* param) {
    gCheckouts.calls.push_back("checkin");
    return gCheckouts.checkinResult;
}

TEST_F(HostWorldTest, ClipDataChecksTheLayerOutAndIn) {
    HostCall call(mHost);
    call.In().inter.checkout_param = &CheckoutParam;
    call.In().inter.checkin_param = &CheckinParam;
    PF_EffectWorld world = MakeWorld(PF_PixelFormat_ARGB64, 3, 2, 4);
    // Cleared first, so no call recorded by an earlier test remains.
    gCheckouts = {};
    gCheckouts.world = &world;

    nq::ClipDataAE clip;
    // Time{48, 2, 24} reaches the checkout as time 48, step 2, scale 24, as the recorded "checkout
    // 2 48 2 24" shows.
    clip.Init(2, nq::Time{48, 2, 24});
    EXPECT_TRUE(clip.HasData());
    const nq::ImageInfo info = clip.GetImageInfo();
    EXPECT_EQ(info.mChannelFormat, nq::ChannelFormat::I16);
    // ARGB64 takes 8 bytes per pixel: 3 × 8 + 4 of padding = 28.
    EXPECT_EQ(info.mRowBytes, 3 * 8 + 4);
    clip.Cleanup();
    EXPECT_EQ(gCheckouts.calls, (std::vector<std::string>{"checkout 2 48 2 24", "checkin"}));

    gCheckouts.world = nullptr;
    nq::ClipDataAE empty;
    empty.Init(1, nq::Time{0, 1, 24});
    EXPECT_FALSE(empty.HasData()) << "a layer parameter set to no layer has no pixels";
    empty.Cleanup();

    // A failed checkout throws from Init with the host's code.
    gCheckouts.checkoutResult = PF_Err_INVALID_INDEX;
    nq::ClipDataAE failing;
    EXPECT_NQ_THROW(failing.Init(9, nq::Time{}), "nq::ClipDataAE::Init",
                    "Failed to call PF_CHECKOUT_PARAM(nq::InData(), index, time.mTime, time.mTimeStep, "
                    "time.mTimeScale, &mParamDef)",
                    PF_Err_INVALID_INDEX);
    gCheckouts.checkoutResult = PF_Err_NONE;
    // Cleanup reports a failed checkin with the host's code.
    gCheckouts.checkinResult = PF_Err_OUT_OF_MEMORY;
    EXPECT_NQ_THROW(empty.Cleanup(), "nq::ClipDataAE::Cleanup",
                    "Failed to call PF_CHECKIN_PARAM(nq::InData(), &mParamDef)", PF_Err_OUT_OF_MEMORY);
    // Reset so that no later test sees these failures or the pointer to this test's world.
    gCheckouts = {};
}

}  // namespace
