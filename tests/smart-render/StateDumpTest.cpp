// The render-state dump written into a temporary folder, and the TGA writer
// with its channel conversion.

#include "ExpectThrow.h"

#include <PluginBase/Misc/HalfFloat.h>
#include <PluginBase/Misc/TGAFile.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/StateDump.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Copies the whole file byte for byte. If the file cannot be opened, the stream yields nothing and
// the vector is empty, which the failure test below relies on.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A missing or malformed file makes json::parse throw, which fails the calling test.
json ReadJSON(const fs::path& path) {
    std::ifstream file(path);
    return json::parse(file);
}

// Gives each test a fresh, uniquely named folder and removes it with all its contents afterwards,
// even when the test failed.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, so after the call the string
        // holds the path of the folder it created. The ASSERT stops the test if no folder could be
        // made.
        std::string pattern = (fs::temp_directory_path() / "nq-statedump-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps TearDown from throwing when the folder is already gone or
        // cannot be removed.
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
    fs::path mFolder;
};

using TGATest = TempFolderTest;

// The header is 18 bytes: image type 2 at byte 2, width 2 and height 1 as little-endian words at
// bytes 12 and 14, 32 bits per pixel, and descriptor 0x28 (8 alpha bits, top-left origin). The
// RGBA input pixels then come out as BGRA: 255,0,0,255 becomes 0,0,255,255.
TEST_F(TGATest, BytesOfASmallImage) {
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 128};
    nq::ImageInfo image;
    image.mWidth = 2;
    image.mHeight = 1;
    // Two pixels of 4 bytes each, so the rows carry no padding.
    image.mRowBytes = 8;
    image.mData = const_cast<uint8_t*>(pixels);
    nq::SaveTGA(image, mFolder / "small.tga");
    const std::vector<uint8_t> expected = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28,
                                           0, 0, 255, 255, 255, 0, 0, 128};
    EXPECT_EQ(ReadBytes(mFolder / "small.tga"), expected);
}

TEST_F(TGATest, ArgbRowsWithPaddingTopRowFirst) {
    // 1 x 2 ARGB floats with 8 bytes of padding per row.
    float rows[2][6] = {{1.0f, 0.0f, 0.5f, 1.0f, 9.0f, 9.0f}, {0.5f, 1.0f, 0.0f, 0.0f, 9.0f, 9.0f}};
    nq::ImageInfo image;
    image.mWidth = 1;
    image.mHeight = 2;
    image.mRowBytes = sizeof(rows[0]);
    image.mPixelChannels = nq::PixelChannels::ARGB;
    image.mChannelFormat = nq::ChannelFormat::F32;
    image.mData = rows;
    nq::SaveTGA(image, mFolder / "argb.tga");
    const std::vector<uint8_t> bytes = ReadBytes(mFolder / "argb.tga");
    // 18 header bytes plus 2 pixels of 4 bytes.
    ASSERT_EQ(bytes.size(), 18u + 8u);
    // These are the low bytes of the width (1) and height (2).
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(bytes[14], 2);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.end()),
              (std::vector<uint8_t>{255, 127, 0, 255, 0, 0, 255, 127}));
}

TEST_F(TGATest, FailuresNameTheProblem) {
    nq::ImageInfo image;
    image.mWidth = 1;
    image.mHeight = 1;
    // The pixel's content is irrelevant; each call fails before any pixels are written.
    const uint8_t pixel[4] = {};
    image.mData = const_cast<uint8_t*>(pixel);
    for (nq::PixelChannels channels : {nq::PixelChannels::RGB, nq::PixelChannels::Alpha}) {
        image.mPixelChannels = channels;
        // Code 512 is the default code of the ExpectThrow helpers. The file must then be empty or
        // absent; ReadBytes gives an empty vector in both cases.
        EXPECT_NQ_THROW(nq::SaveTGA(image, mFolder / "rgb.tga"), "nq::SaveTGA", "Not implemented", 512);
        EXPECT_TRUE(ReadBytes(mFolder / "rgb.tga").empty());
    }
    image.mPixelChannels = nq::PixelChannels::RGBA;
    const fs::path folder = mFolder / "a folder";
    fs::create_directories(folder);
    // The path is an existing directory, so opening it as a file fails, and the message quotes the
    // path.
    EXPECT_NQ_THROW(nq::SaveTGA(image, folder), "nq::SaveTGA",
                    fmt::format("Could not open file for writing \"{}\".", folder.string()), 512);
}

// Each lambda stores its argument and passes its address, so the F16 cases convert raw half bit
// patterns. The cases pin down the scaling: U16 32768 × 255 / 65535 ≈ 127.5 truncates to 127. I16
// treats 32768 as full scale and clamps anything above it. Floats are clamped to 0..1, and NaN
// gives 0.
TEST(ChannelToByteTest, ScaledTruncatedAndClamped) {
    auto u16 = [](uint16_t v) { return nq::ChannelToByte(&v, nq::ChannelFormat::U16); };
    auto i16 = [](uint16_t v) { return nq::ChannelToByte(&v, nq::ChannelFormat::I16); };
    auto f16 = [](uint16_t v) { return nq::ChannelToByte(&v, nq::ChannelFormat::F16); };
    auto f32 = [](float v) { return nq::ChannelToByte(&v, nq::ChannelFormat::F32); };
    const uint8_t u8 = 200;
    const struct {
        const char* name;
        uint8_t actual;
        uint8_t expected;
    } cases[] = {
        {"U8 200", nq::ChannelToByte(&u8, nq::ChannelFormat::U8), 200},
        {"U16 65535", u16(65535), 255},
        {"U16 32768", u16(32768), 127},
        {"I16 32768 (white)", i16(32768), 255},
        {"I16 16384", i16(16384), 127},
        {"I16 65535", i16(65535), 255},
        {"F16 1.0", f16(0x3C00), 255},
        {"F16 0.5", f16(0x3800), 127},
        {"F16 -2", f16(0xC000), 0},
        {"F16 infinity", f16(0x7C00), 255},
        {"F16 NaN", f16(0x7E00), 0},
        {"F32 0.5", f32(0.5f), 127},
        {"F32 1.5", f32(1.5f), 255},
        {"F32 -0.5", f32(-0.5f), 0},
        {"F32 1e30", f32(1e30f), 255},
        {"F32 -infinity", f32(-std::numeric_limits<float>::infinity()), 0},
        {"F32 NaN", f32(std::numeric_limits<float>::quiet_NaN()), 0},
    };
    // The case name is streamed so that a failure identifies which conversion broke.
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name;
    }
}

// Every half value is exactly representable as a float, so exact equality is used. The cases cover
// zero, normals, the smallest and largest subnormals (2^-24 and 1023 × 2^-24), the largest finite
// half (65504) and both infinities.
TEST(HalfToFloatTest, EveryKindOfValue) {
    const struct {
        uint16_t half;
        float value;
    } cases[] = {
        {0x0000, 0.0f},       {0x3C00, 1.0f},   {0xC000, -2.0f},    {0x3555, 0.333251953125f},
        {0x0001, std::ldexp(1.0f, -24)},       {0x03FF, 1023.0f * std::ldexp(1.0f, -24)},
        {0x7BFF, 65504.0f},   {0x7C00, std::numeric_limits<float>::infinity()},
        {0xFC00, -std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nq::HalfToFloat(c.half), c.value) << std::hex << c.half;
    }
    // Negative zero compares equal to 0.0f, so only its sign bit can tell it apart.
    EXPECT_TRUE(std::signbit(nq::HalfToFloat(0x8000)));
    // A NaN never equals itself, so both NaN patterns are checked with isnan.
    EXPECT_TRUE(std::isnan(nq::HalfToFloat(0x7E00)));
    EXPECT_TRUE(std::isnan(nq::HalfToFloat(0xFD00)));
}

// Lists a SourceClip named "Source" and a Clip named "Layer". The dump below names requests by
// their position in this list, not by uniqueID: Index 0 gives "Source" and Index 1 gives "Layer".
class Manager final : public nq::ParametersManagerBase {
public:
    std::string GetParametersJSON() override {
        auto entry = [](const std::string& control, int id, const std::string& name) {
            return json{{"control", control}, {"uniqueID", id}, {"fullName", name}, {"hint", name}, {"scriptName", name}};
        };
        return json{{"parameters", {entry("SourceClip", 1, "Source"), entry("Clip", 2, "Layer")}}}.dump();
    }
};

class StateDumpTest : public TempFolderTest {
protected:
    // A 2 × 2 RGBA U8 image has 8 bytes of pixels per row plus 4 bytes of padding, so 2 rows of 12
    // bytes fill all 24 bytes of mPixels. Numbering the bytes 0 to 23 lets the raw dump be
    // compared exactly, padding included.
    void SetUp() override {
        TempFolderTest::SetUp();
        // The manager is initialised before any dump is made, so its parameter names are available
        // for naming inputs and requests.
        mManager.Init(nq::HostEditor::AE, false, nullptr);
        mImage.mOffsetX = -2;
        mImage.mOffsetY = 3;
        mImage.mWidth = 2;
        mImage.mHeight = 2;
        mImage.mRowBytes = 12;  // 4 bytes of padding per row
        mImage.mColorSpace = nq::ColorSpace::sRGB;
        mImage.mPreMultiplication = nq::PreMultiplication::PreMultiplied;
        for (size_t i = 0; i < sizeof(mPixels); ++i) {
            mPixels[i] = static_cast<uint8_t>(i);
        }
        mImage.mData = mPixels;
    }

    fs::path Inputs() const { return mFolder / "StateInputs"; }

    Manager mManager;
    uint8_t mPixels[24];
    nq::ImageInfo mImage;
};

TEST_F(StateDumpTest, InputsAreWrittenAsJsonRawBytesAndTGA) {
    fs::create_directories(Inputs());
    // The stale file is created before the StateDump is constructed, to show that constructing an
    // enabled dump empties StateInputs.
    std::ofstream(Inputs() / "stale.txt") << "from an earlier dump";
    nq::StateDump dump(true, &mManager, mFolder);
    EXPECT_FALSE(fs::exists(Inputs() / "stale.txt")) << "the folder is emptied";

    nq::ClipRequest request;
    request.Index = 1;
    // Files are named after the request's parameter and the second argument: Index 1 with 0 and 1
    // gives Layer_0 and Layer_1. Each input gets a .json, a .dat and a .tga file.
    dump.DumpInput(request, 0, &mImage);
    dump.DumpInput(request, 1, &mImage);
    for (const char* base : {"Layer_0", "Layer_1"}) {
        const fs::path path = Inputs() / base;
        EXPECT_EQ(ReadJSON(fs::path(path).concat(".json")),
                  (json{{"mOffsetX", -2},
                        {"mOffsetY", 3},
                        {"mWidth", 2},
                        {"mHeight", 2},
                        {"mRowBytes", 12},
                        {"mPixelChannels", "RGBA"},
                        {"mChannelFormat", "U8"},
                        {"mColorSpace", "sRGB"},
                        {"mPreMultiplication", "PreMultiplied"}}))
            << base;
        // The raw dump keeps the row padding exactly as given, all 24 bytes.
        EXPECT_EQ(ReadBytes(fs::path(path).concat(".dat")), std::vector<uint8_t>(mPixels, mPixels + 24)) << base;
        // 18 header bytes plus 2 × 2 pixels of 4 bytes each; the padding is dropped from the TGA.
        EXPECT_EQ(ReadBytes(fs::path(path).concat(".tga")).size(), 18u + 16u) << base;
    }

    // Nothing for an empty request, a missing content or one without pixels.
    request.Empty = true;
    dump.DumpInput(request, 2, &mImage);
    request.Empty = false;
    dump.DumpInput(request, 3, nullptr);
    nq::ImageInfo noPixels = mImage;
    noPixels.mData = nullptr;
    dump.DumpInput(request, 4, &noPixels);
    // Two inputs of three files each make 6 entries. This also confirms that the stale file stayed
    // deleted.
    EXPECT_EQ(std::distance(fs::directory_iterator(Inputs()), fs::directory_iterator()), 6);
}

TEST_F(StateDumpTest, ADisabledDumpWritesNothing) {
    nq::StateDump dump(false, &mManager, mFolder);
    nq::ClipRequest request;
    dump.DumpInput(request, 0, &mImage);
    dump.DumpState({}, nq::PluginState().GetView(), mImage, {request});
    // The folder was empty when mkdtemp made it. A disabled dump creates neither StateInputs nor
    // the state file.
    EXPECT_TRUE(fs::is_empty(mFolder));
}

TEST_F(StateDumpTest, StateFileHoldsTheRenderAndItsRequests) {
    nq::StateDump dump(true, &mManager, mFolder);
    nq::PluginState state;
    nq::CameraInfo camera;
    camera.mFocalLength = 50.0f;
    camera.mUseAperture = 1;
    camera.mAperture = {36.0f, 24.0f};
    state.SetNeedCamera(true);
    state.SetCamera(camera);
    state.SetMSAA(true);
    {
        nq::PluginState::PartWriter writer(state, nq::PluginStatePartType::Draw);
        const std::string text = R"({"ObjModel":"m.obj"})";
        writer.Append(text.data(), text.size());
    }
    {
        nq::PluginState::PartWriter writer(state, nq::PluginStatePartType::DrawBinary);
        writer.Append("\x01\x02", 2);
    }
    nq::DrawContext context;
    context.mOutputInfo.mOutputWidth = 7;
    context.mCameraInfo = camera;
    nq::ClipRequest empty;
    empty.Index = 1;
    empty.Empty = true;
    nq::ClipRequest source;
    source.Type = 1;
    source.Rect = {1, 2, 3, 4};
    source.Frames.resize(2);
    source.ResultClipType = 2;
    source.OverridePremulitplyAlpha = 3;
    // Requests are dumped in the order given. Frames is written as a count (2), and the empty
    // request keeps its default fields.
    dump.DumpState(context, state.GetView(), mImage, {empty, source});

    const json j = ReadJSON(mFolder / "StateDump.nqs");
    // The four top-level keys are DrawInfo, ImageInfo, InputClipRequests and State.
    EXPECT_EQ(j.size(), 4u);
    EXPECT_EQ(j.at("DrawInfo").at("mOutputInfo").at("mOutputWidth"), 7);
    EXPECT_EQ(j.at("DrawInfo").at("mCameraInfo").at("mFocalLength"), 50.0);
    EXPECT_EQ(j.at("ImageInfo").at("mRowBytes"), 12);
    EXPECT_EQ(j.at("InputClipRequests"),
              (json{{{"Index", 1}, {"Empty", true}, {"Name", "Layer"}, {"Type", 0}, {"ResultClipType", 0},
                     {"OverridePremulitplyAlpha", 0}, {"Rect", {{"mX", 0}, {"mY", 0}, {"mWidth", 0}, {"mHeight", 0}}},
                     {"Frames", 0}},
                    {{"Index", 0}, {"Empty", false}, {"Name", "Source"}, {"Type", 1}, {"ResultClipType", 2},
                     {"OverridePremulitplyAlpha", 3}, {"Rect", {{"mX", 1}, {"mY", 2}, {"mWidth", 3}, {"mHeight", 4}}},
                     {"Frames", 2}}}));

    const json& s = j.at("State");
    EXPECT_EQ(s.at("NeedCamera"), true);
    EXPECT_EQ(s.at("Camera").at("FocalLength"), 50.0);
    EXPECT_EQ(s.at("Camera").at("UseAperture"), 1);
    EXPECT_EQ(s.at("Camera").at("Horizontal"), 36.0);
    EXPECT_EQ(s.at("Camera").at("Vertical"), 24.0);
    EXPECT_EQ(s.at("Camera").at("View").size(), 16u);
    EXPECT_EQ(s.at("CommonData").at("MSAA"), true);
    EXPECT_EQ(s.at("NeedLights"), false);
    // Lights is left out when NeedLights is false, whereas PreDraw, never written, is still
    // present as null.
    EXPECT_FALSE(s.contains("Lights"));
    EXPECT_TRUE(s.at("PreDraw").is_null());
    EXPECT_EQ(s.at("Draw"), (json{{"ObjModel", "m.obj"}}));
    // The binary part is written in nlohmann's text form for binary values, with the bytes listed
    // as numbers.
    EXPECT_EQ(s.at("DrawBinary"), (json{{"bytes", {1, 2}}, {"subtype", nullptr}}));

    // The text form is indented by two spaces.
    std::ifstream file(mFolder / "StateDump.nqs");
    std::string first, second;
    std::getline(file, first);
    std::getline(file, second);
    EXPECT_EQ(first, "{");
    // rfind with position 0 is a starts-with test: the second line must open with two spaces and a
    // quote.
    EXPECT_EQ(second.rfind("  \"", 0), 0u) << second;
}

}  // namespace
