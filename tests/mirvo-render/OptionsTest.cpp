// The command line: every kind of bad input is refused with a message that
// names the option and the value, by the parser and by the program (exit
// code 2, nothing written); good input gives the settings it says.

#include "RenderOptions.h"
#include "HostilePng.h"
#include "NestedJson.h"
#include "PngFile.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

using nq::test::Nested;
using nq::tool::InputError;
using nq::tool::ParseOptions;
using toolprocess::TempFolder;

// A folder of input files the cases name by relative path.
class OptionsTest : public ::testing::Test {
protected:
    // The fixture files are written through mFolder before the working directory changes, so every
    // case can name them by a bare relative path once the directory is switched below.
    void SetUp() override {
        // A minimal valid OBJ of three vertices and one face, for the case where `--source
        // model.obj` is accepted as a model.
        std::ofstream(mFolder / "model.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        // The one well-formed values file: an array of objects, each with an integer id and a
        // value; DefaultsAndGivenValues reads it back compactly dumped.
        std::ofstream(mFolder / "values.json") << R"([{"id": 102, "value": 0.25}])";
        // Cut off inside the first object, so it is not JSON at all; ValuesNotJson has a null
        // message and only checks that the parser's text contains the file name and "is not JSON:
        // ".
        std::ofstream(mFolder / "notjson.json") << "[{\"id\": 1,";
        // Valid JSON, but an object rather than an array, which gives the "holds no array"
        // message.
        std::ofstream(mFolder / "object.json") << R"({"id": 102, "value": 0.25})";
        std::ofstream(mFolder / "noid.json") << R"([{"value": 0.25}])";
        std::ofstream(mFolder / "textid.json") << R"([{"id": "Level", "value": 0.25}])";
        // 1e400 overflows a double; inside the array it is reported as a bad entry, while as the
        // whole document it gets the range message.
        std::ofstream(mFolder / "overflow-entry.json") << "[1e400]";
        std::ofstream(mFolder / "overflow-document.json") << "-1e400";
        // Nested 200000 levels deep, as a whole document and as an entry's
        // value, in arrays and in objects.
        std::ofstream(mFolder / "deep-arrays.json") << Nested(200000, "[", "]", "");
        // At 5 bytes per `{"a":` level, the 513th level's brace starts at byte 512 x 5 + 1 = 2561,
        // the offset ValuesDeepObjects expects; deep-arrays is refused at byte 513, one bracket
        // per level.
        std::ofstream(mFolder / "deep-objects.json") << Nested(200000, "{\"a\":", "}", "1");
        // The 19-byte prefix already opens two levels (array and entry object), so the 513th level
        // is the 511th nested bracket at byte 19 + 511 = 530.
        std::ofstream(mFolder / "deep-value.json") << R"([{"id":102,"value":)" + Nested(200000, "[", "]", "") + "}]";
        // As above, but with 5-byte object levels: 19 + 510 x 5 + 1 = 2570.
        std::ofstream(mFolder / "deep-object-value.json")
            << R"([{"id":102,"value":)" + Nested(200000, "{\"a\":", "}", "1") + "}]";
        // A .png name whose bytes are plain text, so the PNG reader refuses it, not the
        // source-kind check.
        std::ofstream(mFolder / "fake.png") << "not a png at all";
        const hostilepng::Bytes hugeText = hostilepng::ClaimingChunk("tEXt");
        // Binary mode keeps the chunk bytes as they are, with no newline translation.
        std::ofstream(mFolder / "huge-text.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(hugeText.data()), std::streamsize(hugeText.size()));
        std::ofstream(mFolder / "notes.txt") << "text";
        // A directory named like an image, so the path exists but the "is not a file" check fires.
        std::filesystem::create_directory(mFolder / "folder.png");
        std::filesystem::create_directory(mFolder / "out");
        // The previous working directory is kept so TearDown can restore it, and later tests in
        // the same process do not run inside this fixture's folder.
        mCwd = std::filesystem::current_path();
        std::filesystem::current_path(mFolder.Path());
    }
    void TearDown() override { std::filesystem::current_path(mCwd); }

    TempFolder mFolder;
    std::filesystem::path mCwd;
};

// One refused command line: name is also the generated test name, and a null message means only a
// prefix is checked (the JSON parser's own wording follows it).
struct BadCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;  // the whole message after "mirvo-render: "
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Each case must fail on its own, with the defaults filling every option it does not give;
// DownsampleBeyondFrame and the host-time cases depend on that combination (size 10 x 10, 25
// frames per second).
const BadCase kBadCases[] = {
    {"UnknownOption", {"--colour", "red"}, "\"--colour\" is not an option (see --help)"},
    {"MissingValue", {"--size"}, "--size: a value is missing"},
    {"ValueOnFlag", {"--progress=yes"}, "--progress: \"yes\" given to an option that takes no value"},
    {"ZeroSize", {"--size", "0x540"},
     "--size: \"0x540\" is not a frame size WIDTHxHEIGHT: two whole numbers from 1 to 30000"},
    {"HugeSize", {"--size=100000x100000"},
     "--size: \"100000x100000\" is not a frame size WIDTHxHEIGHT: two whole numbers from 1 to 30000"},
    {"NegativeSize", {"--size", "-5x5"},
     "--size: \"-5x5\" is not a frame size WIDTHxHEIGHT: two whole numbers from 1 to 30000"},
    {"SizeWithoutHeight", {"--size", "640"},
     "--size: \"640\" is not a frame size WIDTHxHEIGHT: two whole numbers from 1 to 30000"},
    {"FractionalSize", {"--size", "640.5x480"},
     "--size: \"640.5x480\" is not a frame size WIDTHxHEIGHT: two whole numbers from 1 to 30000"},
    {"BitDepth12", {"--bit-depth", "12"}, "--bit-depth: \"12\" is not a bit depth: 8, 16 or 32"},
    {"BitDepthText", {"--bit-depth", "eight"}, "--bit-depth: \"eight\" is not a bit depth: 8, 16 or 32"},
    {"DownsampleZero", {"--downsample", "0"},
     "--downsample: \"0\" is not a downsampling N or NxM: one or two whole numbers from 1 to 64"},
    {"DownsampleBeyondFrame", {"--size", "10x10", "--downsample", "16"},
     "--downsample: \"16x16\" is larger than the frame size 10 x 10"},
    {"FramesBackwards", {"--frames", "9-3"},
     "--frames: \"9-3\" is not a frame range: the last frame comes before the first"},
    {"FramesNegative", {"--frames", "-3"},
     "--frames: \"-3\" is not a frame range: FIRST or FIRST-LAST, whole numbers from 0 to 1000000"},
    {"FramesText", {"--frames", "1-x"},
     "--frames: \"1-x\" is not a frame range: FIRST or FIRST-LAST, whole numbers from 0 to 1000000"},
    {"FramesTooMany", {"--frames", "0-2000000"},
     "--frames: \"0-2000000\" is not a frame range: FIRST or FIRST-LAST, whole numbers from 0 to 1000000"},
    {"FpsZero", {"--fps", "0"}, "--fps: \"0\" is not a frame rate: a number from 0.001 to 1000"},
    {"FpsNaN", {"--fps", "nan"}, "--fps: \"nan\" is not a frame rate: a number from 0.001 to 1000"},
    // Below a thousandth of a frame per second the host's time scale would be 0.
    {"FpsTiny", {"--fps", "0.0005"}, "--fps: \"0.0005\" is not a frame rate: a number from 0.001 to 1000"},
    {"FpsUnderflow", {"--fps", "1e-400"}, "--fps: \"1e-400\" is not a frame rate: a number from 0.001 to 1000"},
    // The host times values in 32-bit ticks of 1/120000 s: 447392 x 4800 fits.
    {"FramesPastHostTime", {"--frames", "447393"},
     "--frames: \"447393\" is past the host's time: at 25 frames per second it renders frames 0 to 447392"},
    {"FrameRangePastHostTime", {"--frames", "447000-447393"},
     "--frames: \"447000-447393\" is past the host's time: at 25 frames per second it renders frames 0 to "
     "447392"},
    {"FramesPastHostTimeNtsc", {"--fps", "29.97", "--frames", "536335"},
     "--frames: \"536335\" is past the host's time: at 29.97 frames per second it renders frames 0 to 536334"},
    {"FramesPastHostTimeSlow", {"--frames", "20", "--fps", "0.001"},
     "--frames: \"20\" is past the host's time: at 0.001 frames per second it renders frames 0 to 17"},
    {"SourceUnknown", {"--source", "notes.txt"},
     "--source: \"notes.txt\" is no source: sphere, box, an .obj model or a .png image"},
    {"SourceModelMissing", {"--source", "missing.obj"}, "--source: \"missing.obj\" does not exist"},
    {"SourceImageFolder", {"--source", "folder.png"}, "--source: \"folder.png\" is not a file"},
    {"SourceImageNotPng", {"--source", "fake.png"},
     "--source: \"fake.png\" is not a source image: \"fake.png\" is not a PNG file"},
    // 104 bytes whose text chunk claims 2 GiB: refused at once.
    {"SourceImageHugeTextChunk", {"--source", "huge-text.png"},
     "--source: \"huge-text.png\" is not a source image: cannot read the PNG file \"huge-text.png\": Read Error "
     "(tEXt: chunk data is too large)"},
    {"ValuesMissing", {"--values", "nothing.json"}, "--values: \"nothing.json\" does not exist"},
    {"ValuesNotJson", {"--values", "notjson.json"}, nullptr},
    {"ValuesNotArray", {"--values", "object.json"},
     "--values: \"object.json\" holds no array of {\"id\", \"value\"} entries"},
    {"ValuesWithoutId", {"--values", "noid.json"},
     "--values: \"noid.json\" entry 0 ({\"value\":0.25}) is not an object with an integer \"id\" and a \"value\""},
    // A number too large for a double in an entry is refused with the
    // entry's parameter (ParamValuesTest); anywhere else the shape is wrong.
    {"ValuesNumberOverflowAsEntry", {"--values", "overflow-entry.json"},
     "--values: \"overflow-entry.json\" entry 0 (1e400) is not an object with an integer \"id\" and a \"value\""},
    {"ValuesNumberOverflowAsDocument", {"--values", "overflow-document.json"},
     "--values: \"overflow-document.json\" holds no array of {\"id\", \"value\"} entries: -1e400 is out of "
     "range for a double"},
    // Refused at the bracket of the 513th level (the byte in the file).
    {"ValuesDeepArrays", {"--values", "deep-arrays.json"},
     "--values: \"deep-arrays.json\" cannot be read: JSON nested deeper than 512 levels of arrays and objects (at "
     "byte 513)"},
    {"ValuesDeepObjects", {"--values", "deep-objects.json"},
     "--values: \"deep-objects.json\" cannot be read: JSON nested deeper than 512 levels of arrays and objects (at "
     "byte 2561)"},
    {"ValuesDeepValue", {"--values", "deep-value.json"},
     "--values: \"deep-value.json\" cannot be read: JSON nested deeper than 512 levels of arrays and objects (at "
     "byte 530)"},
    {"ValuesDeepObjectValue", {"--values", "deep-object-value.json"},
     "--values: \"deep-object-value.json\" cannot be read: JSON nested deeper than 512 levels of arrays and "
     "objects (at byte 2570)"},
    {"ValuesTextId", {"--values", "textid.json"},
     "--values: \"textid.json\" entry 0 ({\"id\":\"Level\",\"value\":0.25}) is not an object with an integer "
     "\"id\" and a \"value\""},
    {"SetWithoutEquals", {"--set", "Level"}, "--set: \"Level\" is not NAME=VALUE"},
    {"SetWithoutName", {"--set", "=3"}, "--set: \"=3\" is not NAME=VALUE"},
    {"PluginMissing", {"--plugin", "nowhere.so"}, "--plugin: \"nowhere.so\" does not exist"},
    {"CameraPointShort", {"--camera-position", "1,2"},
     "--camera-position: \"1,2\" is not a point: three numbers X,Y,Z from -10000000 to 10000000"},
    {"CameraZoomZero", {"--camera-zoom", "0"},
     "--camera-zoom: \"0\" is not a zoom: a number of pixels above 0 and at most 1000000"},
    {"CameraLooksNowhere", {"--camera-position", "1,2,3", "--camera-point-of-interest", "1,2,3"},
     "--camera-point-of-interest: \"1,2,3\" is the camera's position: the camera would look nowhere"},
    {"FocusDistanceZero", {"--camera-focus-distance", "0"},
     "--camera-focus-distance: \"0\" is not a focus distance: a number of pixels above 0 and at most 10000000"},
    {"FocusDistanceText", {"--camera-focus-distance", "near"},
     "--camera-focus-distance: \"near\" is not a focus distance: a number of pixels above 0 and at most 10000000"},
    {"ApertureNegative", {"--camera-aperture", "-1"},
     "--camera-aperture: \"-1\" is not an aperture: a number of pixels from 0 to 10000000"},
    {"ApertureInfinite", {"--camera-aperture", "inf"},
     "--camera-aperture: \"inf\" is not an aperture: a number of pixels from 0 to 10000000"},
    {"BlurLevelAbove", {"--camera-blur-level", "1001"},
     "--camera-blur-level: \"1001\" is not a blur level: a percentage from 0 to 1000"},
    {"BlurLevelNaN", {"--camera-blur-level", "nan"},
     "--camera-blur-level: \"nan\" is not a blur level: a percentage from 0 to 1000"},
    {"FitModelWithValue", {"--fit-model=yes"}, "--fit-model: \"yes\" given to an option that takes no value"},
    {"NameWithFolder", {"--name", "a/b"}, "--name: \"a/b\" is not a file name: a name without '/'"},
    {"OutputEmpty", {"--output="}, "--output: \"\" is not a folder"},
};

// Joins the file fixture with the parameter, so each bad case runs with the files and the working
// directory set up by OptionsTest.
class BadInputTest : public OptionsTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInputTest, IsRefusedByTheParserAndTheProgram) {
    const BadCase& c = GetParam();
    std::string parserMessage;
    try {
        // Any exception other than InputError escapes the try and fails the test, so the parser
        // must refuse with this one type.
        ParseOptions(c.arguments);
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        parserMessage = e.what();
    }
    if (c.message != nullptr) {
        EXPECT_EQ(parserMessage, c.message);
    } else {
        // Only this fragment is fixed because the text after it comes from the JSON library's own
        // error.
        EXPECT_NE(parserMessage.find("notjson.json\" is not JSON: "), std::string::npos) << parserMessage;
    }

    // The program says the same, exits 2 and writes nothing, not even the
    // output folder.
    TempFolder logs;
    std::vector<std::string> arguments = c.arguments;
    // An output folder that would show up in mFolder's entries, so a program that wrongly went on
    // to render would be caught by the comparison below.
    arguments.insert(arguments.end(), {"--output", "render-out"});
    // OutputEmpty is run with its own arguments only: the value under test is the --output itself,
    // and an appended --output would add a second one.
    if (std::string(c.name) == "OutputEmpty") {
        arguments = c.arguments;
    }
    // Snapshot of the folder before the run; equality afterwards means nothing was created, not
    // even the output folder.
    const auto before = mFolder.Entries();
    // Logs go to their own temporary folder so that writing them does not change mFolder's
    // entries.
    const toolprocess::ToolRun run = toolprocess::RunTool(arguments, mFolder.Path(), logs.Path());
    EXPECT_EQ(run.exitCode, 2) << run.err;
    // The program must print exactly what the parser threw, behind the tool's prefix and one
    // newline, so the two paths cannot drift apart.
    EXPECT_EQ(run.err, "mirvo-render: " + parserMessage + "\n");
    EXPECT_EQ(mFolder.Entries(), before);
}

// Test names come from BadCase::name, so every name in kBadCases must be distinct and a valid
// gtest name.
INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(OptionsTest, DefaultsAndGivenValues) {
    const auto defaults = ParseOptions({});
    EXPECT_EQ(defaults.width, 960);
    EXPECT_EQ(defaults.height, 540);
    EXPECT_EQ(defaults.bitDepth, 8);
    EXPECT_EQ(defaults.firstFrame, 0);
    EXPECT_EQ(defaults.lastFrame, 0);
    EXPECT_EQ(defaults.outputFolder, "out/render");
    EXPECT_EQ(defaults.source, nq::tool::SourceKind::Default);
    EXPECT_FALSE(defaults.camera.has_value());
    EXPECT_FALSE(defaults.fitModel);
    EXPECT_EQ(nq::tool::FramePath(defaults, 7), "out/render/frame_0007.png");

    // Mixes `--opt=value` with `--opt value`, gives the source as "BOX" in capitals, and a --set
    // value whose text holds '=': it splits at the first '=' only, giving Name and a=b.
    const auto given = ParseOptions({"--size=320x200", "--bit-depth", "32", "--downsample", "2x4", "--frames",
                                     "3-12", "--source", "BOX", "--set", "Level=0.5", "--set", "Name=a=b",
                                     "--values", "values.json", "--camera-zoom", "800", "--output", "out",
                                     "--name", "shot"});
    EXPECT_EQ(given.width, 320);
    EXPECT_EQ(given.height, 200);
    EXPECT_EQ(given.bitDepth, 32);
    EXPECT_EQ(given.downsampleX, 2);
    EXPECT_EQ(given.downsampleY, 4);
    EXPECT_EQ(given.firstFrame, 3);
    EXPECT_EQ(given.lastFrame, 12);
    EXPECT_EQ(given.source, nq::tool::SourceKind::Box);
    ASSERT_EQ(given.sets.size(), 2u);
    EXPECT_EQ(given.sets[1], (std::pair<std::string, std::string>{"Name", "a=b"}));
    EXPECT_EQ(given.values.dump(), R"([{"id":102,"value":0.25}])");
    ASSERT_TRUE(given.camera.has_value());
    EXPECT_EQ(given.camera->zoom, 800.0);
    // --camera-zoom alone creates the camera but leaves its position unset.
    EXPECT_FALSE(given.camera->position.has_value());
    EXPECT_EQ(nq::tool::FramePath(given, 12345), "out/shot_12345.png");

    // The button's anchor point is kept at full resolution, whatever the
    // downsampling.
    const auto fitDownsampled = ParseOptions({"--fit-model", "--size", "64x64", "--downsample", "2x1"});
    EXPECT_TRUE(fitDownsampled.fitModel);
    EXPECT_EQ(fitDownsampled.downsampleX, 2);
    EXPECT_EQ(fitDownsampled.downsampleY, 1);

    // Depth of field alone adds the camera and turns its switch on.
    const auto depth = ParseOptions({"--camera-focus-distance", "1200.5", "--camera-aperture", "0", "--camera-blur-level",
                                     "250", "--fit-model"});
    ASSERT_TRUE(depth.camera.has_value());
    EXPECT_EQ(depth.camera->focusDistance, 1200.5);
    EXPECT_EQ(depth.camera->aperture, 0.0);
    EXPECT_EQ(depth.camera->blurLevel, 250.0);
    EXPECT_TRUE(depth.camera->DepthOfField());
    EXPECT_FALSE(depth.camera->zoom.has_value());
    EXPECT_TRUE(depth.fitModel);
    EXPECT_FALSE(given.camera->DepthOfField());

    const auto model = ParseOptions({"--source", "model.obj"});
    EXPECT_EQ(model.source, nq::tool::SourceKind::Model);
    EXPECT_EQ(model.sourcePath, "model.obj");
}

// Each rate becomes a whole-number scale and step: 29.97 is 30000/1001, 12.5 is 12500/1000 and
// 0.001 is 1/1000, so the time of frame n is exactly n x step / scale.
TEST_F(OptionsTest, FrameRatesBecomeExactTimeScales) {
    const struct {
        const char* fps;
        uint32_t scale;
        int32_t step;
    } cases[] = {{"25", 25, 1}, {"60", 60, 1}, {"29.97", 30000, 1001}, {"23.976", 24000, 1001},
                 {"59.94", 60000, 1001}, {"12.5", 12500, 1000}, {"0.001", 1, 1000}, {"1000", 1000, 1}};
    for (const auto& c : cases) {
        const auto options = ParseOptions({"--fps", c.fps});
        EXPECT_EQ(options.timeScale, c.scale) << c.fps;
        EXPECT_EQ(options.timeStep, c.step) << c.fps;
    }
    // The last frame the host times, and every frame at high rates.
    EXPECT_EQ(ParseOptions({"--frames", "447392"}).lastFrame, 447392);
    EXPECT_EQ(ParseOptions({"--fps", "29.97", "--frames", "536334"}).lastFrame, 536334);
    // At 1000 fps a frame is only 120 ticks, so the whole 0 to 1000000 range fits and the parser's
    // own frame limit is the bound.
    EXPECT_EQ(ParseOptions({"--fps", "1000", "--frames", "0-1000000"}).lastFrame, 1000000);
}

// Checks the help text for every option and for some phrases of its explanations, such as the
// point format X,Y,Z and the GROUP/NAME and id:ID forms.
TEST_F(OptionsTest, HelpNamesEveryOption) {
    TempFolder logs;
    const toolprocess::ToolRun run = toolprocess::RunTool({"--help"}, mFolder.Path(), logs.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* option :
         {"--plugin", "--source", "--values", "--set", "--size", "--bit-depth", "--downsample", "--frames", "--fps",
          "--camera-position", "--camera-point-of-interest", "--camera-zoom", "--camera-focus-distance",
          "--camera-aperture", "--camera-blur-level", "--fit-model", "X,Y,Z", "--output", "--name", "--progress",
          "--verbose", "--help", "un-premultiplied", "16-bit PNG", "GROUP/NAME", "id:ID"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

TEST_F(OptionsTest, ALibraryThatCannotBeLoadedIsBadInput) {
    TempFolder logs;
    const auto before = mFolder.Entries();
    const toolprocess::ToolRun run =
        toolprocess::RunTool({"--plugin", "notes.txt", "--output", "render-out"}, mFolder.Path(), logs.Path());
    EXPECT_EQ(run.exitCode, 2);
    // notes.txt exists but is no library; the message names it by its absolute path under mFolder,
    // and the loader's reason after it differs from platform to platform.
    const std::string start = "mirvo-render: --plugin: \"" + (mFolder / "notes.txt").string() + "\" cannot be loaded: ";
    // rfind with position 0 only matches at the start, so this is a starts-with test on stderr.
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    EXPECT_EQ(mFolder.Entries(), before);
}

TEST_F(OptionsTest, AnImageSourceGivesTheFrameItsSize) {
    // A real 3 x 2 PNG made by the tool's writer (tested on its own).
    nq::tool::RgbaImage image{3, 2, 8, std::vector<uint16_t>(24, 255)};
    nq::tool::WritePngAtomically(mFolder / "source.png", image);
    // With no --size the frame takes the image's size; a different --size is refused below instead
    // of scaling the image.
    const auto options = ParseOptions({"--source", "source.png"});
    EXPECT_EQ(options.source, nq::tool::SourceKind::Image);
    EXPECT_EQ(options.width, 3);
    EXPECT_EQ(options.height, 2);
    try {
        ParseOptions({"--source", "source.png", "--size", "4x2"});
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(),
                     "--source: \"source.png\" is 3 x 2 pixels, not the frame size 4 x 2 given by --size");
    }
}

TEST_F(OptionsTest, ValuesNestedToTheLimitAreReadAndOneLevelMoreIsNot) {
    // The array and the entry are two levels: a value may nest 510 more.
    const auto write = [&](const char* name, size_t levels) {
        std::ofstream(mFolder / name) << R"([{"id": 111, "value": )" + Nested(levels, "[", "]", "0.5") + "}]";
    };
    write("limit.json", 510);
    write("past.json", 511);
    const auto options = ParseOptions({"--values", "limit.json"});
    ASSERT_EQ(options.values.size(), 1u);
    const nlohmann::json* value = &options.values[0]["value"];
    // Walks down the 510 single-element arrays one at a time, so a parser that flattened or cut
    // the nesting would fail at the level it lost.
    for (size_t level = 0; level < 510; ++level) {
        ASSERT_TRUE(value->is_array() && value->size() == 1) << level;
        value = &(*value)[0];
    }
    EXPECT_EQ(*value, 0.5);
    try {
        ParseOptions({"--values", "past.json"});
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "--values: \"past.json\" cannot be read: JSON nested deeper than 512 levels of arrays and objects "
                  "(at byte 533)");
    }
}

}  // namespace
