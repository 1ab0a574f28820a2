// The mirvo-render program end to end against the test effect library: it
// loads the library, sets the parameters from the command line and the
// values file, renders frames through smart render on the Vulkan device and
// writes PNG files whose pixels equal the effect's pattern, computed here.
// The effect's own
// failures come out as its message with exit code 1; input it refuses,
// files whose content cannot be used included, leaves nothing behind.

#include "PngFile.h"
#include "RunFixture.h"
#include "TestEffect.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>

namespace {

using toolprocess::ToolRun;
using toolprocess::TempFolder;
using runfixture::RunTest;

TEST_F(RunTest, SphereFramesInEveryBitDepthCarryThePattern) {
    // bits is what --bit-depth gets, fileBits is what the PNG must hold, and tolerance is the
    // allowed error in 0..1. That is 2.5 steps of 255 for 8 bits, 10 of 65535 for 16, and 1.5 of
    // 65535 for "32", which is still written as a 16-bit file.
    const struct {
        const char* bits;
        int fileBits;
        double tolerance;
    } depths[] = {{"8", 8, 2.5 / 255.0}, {"16", 16, 10.0 / 65535.0}, {"32", 16, 1.5 / 65535.0}};
    for (const auto& depth : depths) {
        SCOPED_TRACE(depth.bits);
        // Each depth renders into its own folder, so the three runs sit side by side and one
        // listing at the end checks them all.
        const std::string folder = std::string("out") + depth.bits;
        // --frames 2-4 includes both ends, so three frames are written, each named by its own
        // frame number (frame_0002 to frame_0004). --progress asks for the progress lines that the
        // next check reads.
        const ToolRun run = Render({"--source", "sphere", "--set", "Level=0.25", "--size", "61x37", "--frames", "2-4",
                                "--bit-depth", depth.bits, "--output", folder, "--progress"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The count runs within this run, while the number in brackets is the frame's own: the
        // last of the three frames is frame 4.
        EXPECT_NE(run.err.find("mirvo-render: frame 3 of 3 (frame 4) written to " + folder + "/frame_0004.png, "),
                  std::string::npos)
            << run.err;
        for (const char* name : {"frame_0002.png", "frame_0003.png", "frame_0004.png"}) {
            // Level 0.25 comes from --set, and source type 2 is what the sphere gives in the
            // pattern's blue channel (2 / 3).
            ExpectPattern(mFolder / folder / name, 61, 37, depth.fileBits, depth.tolerance, 0.25, 2);
        }
    }
    // The whole folder after all three runs, listed in sorted order, so "out8" follows "out32".
    // Nothing but the frames is left, not even a temporary file.
    EXPECT_EQ(mFolder.Entries(),
              (std::vector<std::string>{"out16", "out16/frame_0002.png", "out16/frame_0003.png", "out16/frame_0004.png",
                                        "out32", "out32/frame_0002.png", "out32/frame_0003.png", "out32/frame_0004.png",
                                        "out8", "out8/frame_0002.png", "out8/frame_0003.png", "out8/frame_0004.png"}));
}

// In values.json, id 102 sets the level to 0.75 and id 101 sets the source type to 3, as the first
// expected pattern shows.
TEST_F(RunTest, ValuesFileThenSetsAtTheDownsampledSize) {
    std::ofstream(mFolder / "values.json") << R"([{"id": 102, "value": 0.75}, {"id": 101, "value": 3}])";
    const ToolRun fromFile = Render({"--values", "values.json", "--size", "61x37", "--downsample", "2", "--output", "a"});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(fromFile.err, "");  // no progress unless asked or on a terminal
    // Downsampling by 2 rounds down: 61 / 2 = 30 and 37 / 2 = 18.
    ExpectPattern(mFolder / "a" / "frame_0000.png", 30, 18, 8, 2.5 / 255.0, 0.75, 3);

    // --set comes after the file.
    const ToolRun overridden = Render({"--values", "values.json", "--set", "Source Type=Sphere", "--size", "61x37",
                                   "--downsample", "3x2", "--output", "b", "--name", "shot"});
    // With --downsample 3x2 the factors differ per axis: 61 / 3 = 20 wide and 37 / 2 = 18 high.
    // --name replaces the "frame" prefix of the file name.
    ASSERT_EQ(overridden.exitCode, 0) << overridden.err;
    // Level 0.75 still comes from the file, while the --set read after it turns source type 3 into
    // 2.
    ExpectPattern(mFolder / "b" / "shot_0000.png", 20, 18, 8, 2.5 / 255.0, 0.75, 2);
}

// Without --size the frame takes the source image's size, 20 by 10. The expected pattern depends
// only on the level and source type 0, not on the image's pixels.
TEST_F(RunTest, AnImageSourceIsTheLayerAndSetsTheContourSource) {
    // An 8-bit image of 20 by 10 pixels in which every sample is 200.
    nq::tool::RgbaImage image{20, 10, 8, std::vector<uint16_t>(20 * 10 * 4, 200)};
    nq::tool::WritePngAtomically(mFolder / "source.png", image);
    const ToolRun run = Render({"--source", "source.png", "--output", "out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Level is not set here, so 0.5 is the value the effect starts with.
    ExpectPattern(mFolder / "out" / "frame_0000.png", 20, 10, 8, 2.5 / 255.0, 0.5, 0);
}

// The camera the effect was given, from its report.
struct ReportedCamera {
    // Zero until ParseCamera fills it, so a report that does not parse also fails every distance
    // check that follows.
    double zoom = 0;
    glm::dvec3 position{0}, forward{0}, right{0};
};

// Finds the first "camera zoom ..." text anywhere in stderr and reads its ten numbers. The number
// class takes only signs, digits and points, so a value printed with an exponent would not match.
// On no match it records a failure and returns the zeros.
ReportedCamera ParseCamera(const std::string& text) {
    const std::regex pattern(
        R"(camera zoom ([-\d.]+) position ([-\d.]+),([-\d.]+),([-\d.]+) forward ([-\d.]+),([-\d.]+),([-\d.]+) right ([-\d.]+),([-\d.]+),([-\d.]+))");
    std::smatch match;
    ReportedCamera camera;
    if (!std::regex_search(text, match, pattern)) {
        ADD_FAILURE() << "no camera in: " << text;
        return camera;
    }
    // Group i of the match as a double; groups 1 to 10 are the zoom, then position, forward and
    // right in that order.
    const auto n = [&](size_t i) { return std::stod(match[i].str()); };
    camera.zoom = n(1);
    camera.position = {n(2), n(3), n(4)};
    camera.forward = {n(5), n(6), n(7)};
    camera.right = {n(8), n(9), n(10)};
    return camera;
}

TEST_F(RunTest, TheCompositionCameraReachesTheEffect) {
    const ToolRun run = Render({"--set", "Report Camera=true", "--size", "64x48", "--camera-position", "100,50,-400",
                            "--camera-point-of-interest", "300,150,0", "--camera-zoom", "900"});
    // Report Camera makes the effect fail with the camera in its message, so the run ends with
    // exit code 1 and the numbers are read from stderr.
    ASSERT_EQ(run.exitCode, 1) << run.err;
    const ReportedCamera camera = ParseCamera(run.err);
    EXPECT_NEAR(camera.zoom, 900.0, 0.01);
    EXPECT_NEAR(glm::length(camera.position - glm::dvec3(100, 50, -400)), 0.0, 0.05);
    // Point of interest minus position: (300,150,0) - (100,50,-400) = (200,100,400), then
    // normalised.
    const glm::dvec3 forward = glm::normalize(glm::dvec3(200, 100, 400));
    EXPECT_NEAR(glm::length(camera.forward - forward), 0.0, 1e-3);
    // Level: right = cross(down, forward), normalised.
    const glm::dvec3 right = glm::normalize(glm::dvec3(forward.z, 0.0, -forward.x));
    // cross((0,1,0), f) = (f.z, 0, -f.x), here (400, 0, -200) before normalising: a right vector
    // with no vertical part.
    EXPECT_NEAR(glm::length(camera.right - right), 0.0, 1e-3);

    // Only a zoom: the camera stands at (W/2, H/2, -zoom) looking along +Z.
    const ToolRun zoomOnly = Render({"--set", "Report Camera=true", "--size", "64x48", "--camera-zoom", "500"});
    ASSERT_EQ(zoomOnly.exitCode, 1) << zoomOnly.err;
    const ReportedCamera defaults = ParseCamera(zoomOnly.err);
    EXPECT_NEAR(defaults.zoom, 500.0, 0.01);
    // (32, 24, -500) is half of 64 by 48, set back from the layer by the zoom of 500.
    EXPECT_NEAR(glm::length(defaults.position - glm::dvec3(32, 24, -500)), 0.0, 0.05);
    EXPECT_NEAR(glm::length(defaults.forward - glm::dvec3(0, 0, 1)), 0.0, 1e-4);
    // The effect's failure ends the run before any frame, so no "out" folder appears.
    EXPECT_FALSE(std::filesystem::exists(mFolder / "out"));
}

// The camera's depth of field as the effect reads it (aperture and blur
// level in the effect's units: a tenth of the host's pixels, a fraction),
// points in the layer's full-resolution pixels at any downsampling, and
// parameters of one name each reached by its group or its id.
TEST_F(RunTest, TheCamerasDepthOfFieldAndPointsReachTheEffect) {
    // Eleven numbers in this order: focus, aperture, blur, the switch as one digit, centre x and
    // y, anchor x, y and z, and the two scales. The indices below follow this order.
    const std::regex pattern(
        R"(focus ([-\d.]+) aperture ([-\d.]+) blur ([-\d.]+) dof (\d) centre ([-\d.]+),([-\d.]+) anchor ([-\d.]+),([-\d.]+),([-\d.]+) scales ([-\d.]+),([-\d.]+))");
    // Adds Report Values and a 64x48 size, expects the effect's reporting failure (exit 1) and
    // returns the numbers. It returns an empty vector when no report is found, which the size
    // assertions then stop on.
    const auto report = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--set", "Report Values=true", "--size", "64x48"});
        const ToolRun run = Render(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        std::smatch match;
        std::vector<double> values;
        if (!std::regex_search(run.err, match, pattern)) {
            ADD_FAILURE() << "no report in: " << run.err;
            return values;
        }
        for (size_t i = 1; i < match.size(); ++i) {
            values.push_back(std::stod(match[i].str()));
        }
        return values;
    };
    const std::vector<double> given =
        report({"--camera-zoom", "500", "--camera-focus-distance", "750.5", "--camera-aperture", "40",
                "--camera-blur-level", "150", "--set", "Centre=12.5,-40", "--set", "Anchor=100,-200.25,3000",
                "--set", "Details/Scale=0.5", "--set", "id:119=2"});
    ASSERT_EQ(given.size(), 11u);
    EXPECT_NEAR(given[0], 750.5, 0.005);
    // An aperture of 40 host pixels is 4.0 in the effect's units (a tenth), and a blur level of
    // 150 is 1.5 (a fraction).
    EXPECT_NEAR(given[1], 4.0, 0.0005);
    EXPECT_NEAR(given[2], 1.5, 0.0005);
    // The switch is on here, where the camera's depth-of-field options are given, and off for the
    // plain camera below.
    EXPECT_EQ(given[3], 1.0);
    EXPECT_NEAR(given[4], 12.5, 0.0005);
    EXPECT_NEAR(given[5], -40.0, 0.0005);
    EXPECT_NEAR(given[6], 100.0, 0.0005);
    EXPECT_NEAR(given[7], -200.25, 0.0005);
    EXPECT_NEAR(given[8], 3000.0, 0.0005);
    // The two "Scale"s, one by its group, one by its id.
    EXPECT_NEAR(given[9], 0.5, 0.0005);
    EXPECT_NEAR(given[10], 2.0, 0.0005);

    // Downsampled, the render reads the points at full resolution still:
    // the host hands them shrunk and the effect scales them back.
    for (const char* downsample : {"2", "3x2"}) {
        SCOPED_TRACE(downsample);
        const std::vector<double> shrunk =
            report({"--downsample", downsample, "--set", "Centre=12.5,-40", "--set", "Anchor=100,-200.25,3000"});
        ASSERT_EQ(shrunk.size(), 11u);
        EXPECT_NEAR(shrunk[4], 12.5, 0.0005);
        EXPECT_NEAR(shrunk[5], -40.0, 0.0005);
        EXPECT_NEAR(shrunk[6], 100.0, 0.0005);
        EXPECT_NEAR(shrunk[7], -200.25, 0.0005);
        EXPECT_NEAR(shrunk[8], 3000.0, 0.0005);
    }

    // A camera without depth-of-field options: the focus at the zoom, the
    // host's aperture and blur level, the switch off.
    const std::vector<double> plain = report({"--camera-zoom", "500"});
    ASSERT_EQ(plain.size(), 11u);
    // Focus 500 equals the zoom. Aperture 2.5 and blur 1.0 are the host's values in the effect's
    // units, that is 25 pixels and 100 %.
    EXPECT_NEAR(plain[0], 500.0, 0.005);
    EXPECT_NEAR(plain[1], 2.5, 0.0005);
    EXPECT_NEAR(plain[2], 1.0, 0.0005);
    EXPECT_EQ(plain[3], 0.0);
}

// name is the test's name and what PrintTo shows. message is the whole of stderr after the
// "mirvo-render: " prefix, without its newline.
struct BadParameterCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

// Lets gtest print a failing case by its name rather than by the struct's bytes.
void PrintTo(const BadParameterCase& c, std::ostream* os) { *os << c.name; }

class BadParameterTest : public RunTest, public ::testing::WithParamInterface<BadParameterCase> {};

// A refused parameter must give exit code 2 and one exact line, and leave the folder as it was
// before the run, the JSON files written above included.
TEST_P(BadParameterTest, IsRefusedBeforeAnythingIsWritten) {
    const BadParameterCase& c = GetParam();
    // Entries count from 0: id 4242 is entry 1 of unknown-id.json, id 104 is entry 0 of
    // wrong-type.json, and -1e400, beyond a double's range, is entry 1 of overflow.json.
    std::ofstream(mFolder / "unknown-id.json") << R"([{"id": 102, "value": 0.5}, {"id": 4242, "value": 1}])";
    std::ofstream(mFolder / "wrong-type.json") << R"([{"id": 104, "value": "yes"}])";
    std::ofstream(mFolder / "overflow.json") << R"([{"id": 102, "value": 0.5}, {"id": 103, "value": -1e400}])";
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--size", "16x16", "--output", "out"});
    // Taken after the JSON files are written, so that they count among what must stay unchanged.
    const auto before = mFolder.Entries();
    const ToolRun run = Render(arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.err, std::string("mirvo-render: ") + c.message + "\n");
    EXPECT_EQ(mFolder.Entries(), before);
}

// An overflowing number is refused as out of range and shown as written: bare when it comes from a
// file, quoted when it comes from --set. MissingLayerFile's message starts at the parameter, with
// no option in front. With --size 16x16, (8,8,0) is the frame's centre at depth 0, the point of
// interest when none is given. The last argument names each instance after its case, so case names
// must be unique valid test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadParameterTest,
    ::testing::Values(
        BadParameterCase{"UnknownName",
                         {"--set", "Colour=1"},
                         "--set \"Colour=1\": the effect has no parameter \"Colour\" (its parameters: \"Source Type\", "
                         "\"Level\", \"Count\", \"Report Camera\", \"Tint\", \"Turn\", \"Offset\", \"Details/Scale\", "
                         "\"Depth\", \"Obj Model\", \"Centre\", \"Anchor\", \"Report Values\", "
                         "\"Extras/Scale\")"},
        BadParameterCase{"OutOfRange", {"--set", "Count=11"},
                         "--set \"Count=11\": parameter \"Count\": 11.0 is out of range: 0 to 10"},
        BadParameterCase{"WrongType", {"--set", "Level=bright"},
                         "--set \"Level=bright\": parameter \"Level\": \"bright\" is not a number"},
        BadParameterCase{"UnknownPopupItem", {"--set", "Source Type=Torus"},
                         "--set \"Source Type=Torus\": parameter \"Source Type\": \"Torus\" is not an item "
                         "(\"Extrude Source Contours\", \"3D Model\", \"Sphere\", \"Rounded Box\")"},
        BadParameterCase{"UnknownId", {"--values", "unknown-id.json"},
                         "--values \"unknown-id.json\" entry 1: the effect has no parameter with id 4242"},
        BadParameterCase{"WrongTypeInFile", {"--values", "wrong-type.json"},
                         "--values \"wrong-type.json\" entry 0: parameter \"Report Camera\": \"yes\" is not true or "
                         "false"},
        // Numbers too large for a double: out of the parameter's range.
        BadParameterCase{"NumberOverflowInFile", {"--values", "overflow.json"},
                         "--values \"overflow.json\" entry 1: parameter \"Count\": -1e400 is out of range: 0 to 10"},
        BadParameterCase{"NumberOverflowInSet", {"--set", "Level=1e400"},
                         "--set \"Level=1e400\": parameter \"Level\": \"1e400\" is out of range: 0 to 1"},
        BadParameterCase{"MissingLayerFile", {"--set", "Obj Model=gone.obj"},
                         "parameter \"Obj Model\": \"gone.obj\" is not a file"},
        BadParameterCase{"PointWrongCount", {"--set", "Anchor=1,2"},
                         "--set \"Anchor=1,2\": parameter \"Anchor\": \"1,2\" is not a 3-D point X,Y,Z: 2 numbers "
                         "instead of 3 (pixels of the layer at full resolution)"},
        BadParameterCase{"PointNotFinite", {"--set", "Centre=nan,4"},
                         "--set \"Centre=nan,4\": parameter \"Centre\": \"nan,4\" is not a point X,Y: \"nan\" is not "
                         "a finite number"},
        BadParameterCase{"FitModelWithoutTheButton", {"--source", "sphere", "--fit-model"},
                         "--fit-model: the effect has no button \"Fit Model\""},
        BadParameterCase{"CameraOnItsTarget", {"--camera-position", "8,8,0"},
                         "--camera-position: \"8,8,0\" is the camera's point of interest: the camera would look "
                         "nowhere"}),
    [](const ::testing::TestParamInfo<BadParameterCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A folder named frame_0001.png makes the second frame impossible to write. The run must stop
// there with exit code 1 and keep the first frame whole.
TEST_F(RunTest, AFrameThatCannotBeWrittenStopsTheRunAndLeavesNoPartOfIt) {
    // The second frame's name is taken by a folder.
    std::filesystem::create_directories(mFolder / "out" / "frame_0001.png");
    const ToolRun run = Render({"--size", "16x16", "--frames", "0-2", "--output", "out"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("mirvo-render: frame 1: cannot write \"out/frame_0001.png\": "), std::string::npos)
        << run.err;
    // Frame 0 is whole; frame 1 left no temporary file; frame 2 was not tried.
    EXPECT_EQ(mFolder.Entries(), (std::vector<std::string>{"out", "out/frame_0000.png", "out/frame_0001.png"}));
    // Frame 0 carries the default pattern: level 0.5 and source type 0.
    ExpectPattern(mFolder / "out" / "frame_0000.png", 16, 16, 8, 2.5 / 255.0, 0.5, 0);

    // An output "folder" that is a file. The frame would be empty (contours
    // without a source image), yet the note is not said: nothing was made.
    std::ofstream(mFolder / "taken") << "a file";
    // --output is taken relative to the test folder, as the checks of mFolder / "out" show, so it
    // names the plain file just made.
    const ToolRun taken = Render({"--size", "16x16", "--output", "taken"});
    EXPECT_EQ(taken.exitCode, 1);
    // rfind at position 0 returns 0 only when stderr starts with that text.
    EXPECT_EQ(taken.err.rfind("mirvo-render: cannot make the output folder \"taken\": ", 0), 0u) << taken.err;
    // A single newline means that line is all of stderr: the empty-frame note of kNoSourceImage is
    // not added.
    EXPECT_EQ(std::count(taken.err.begin(), taken.err.end(), '\n'), 1) << taken.err;
}

}  // namespace

namespace {

// What the program says and leaves for input that leads nowhere useful: a
// frame that is empty because of the input is written with the reason on
// stderr; a file whose content cannot be used is refused (exit 2) before
// anything is written, with or without --fit-model; a name two parameters
// share is refused with the names that pick each; the effect's failure
// comes without where in its code it was raised, unless --verbose.
struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
    // In the cases below, 2 is for input refused before anything is written, 1 for the effect's
    // failure, and 0 for a written frame.
    int exitCode;
    // The whole of stderr; "{folder}" is the run's folder, "*" any text.
    std::string err;
    // Paths relative to the test folder that the run adds. They are appended to the listing from
    // before the run and sorted before the comparison.
    std::vector<std::string> written;
};

// As for BadParameterCase: gtest shows the case's name.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Matches text against a pattern in which "*" stands for any run of characters, empty included.
// The part before the first star must start the text. The rest of the pattern, matched recursively
// so that further stars work, is then tried at every later position. For "a*c" against "abc": "a"
// matches, then "c" is tried against "bc" and then "c", which matches.
bool Matches(const std::string& text, const std::string& pattern) {
    const size_t star = pattern.find('*');
    if (star == std::string::npos) {
        return text == pattern;
    }
    const std::string head = pattern.substr(0, star);
    const std::string tail = pattern.substr(star + 1);
    if (text.compare(0, head.size(), head) != 0) {
        return false;
    }
    // at may reach text.size(), so a star can take the whole rest of the text and a trailing star
    // matches anything.
    for (size_t at = head.size(); at <= text.size(); ++at) {
        if (Matches(text.substr(at), tail)) {
            return true;
        }
    }
    return false;
}

// Replaces every occurrence. The search resumes after the inserted text, so a replacement that
// contains what is never replaced again. For example, "{folder}/cube.obj" becomes the folder's
// path followed by "/cube.obj".
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

class RunCaseTest : public RunTest, public ::testing::WithParamInterface<RunCase> {
protected:
    // Writes the input files the cases name into the test folder, after the base class's device
    // check.
    void SetUp() override {
        RunTest::SetUp();
        // GTEST_SKIP in the base SetUp only returns from that function, so this check keeps a
        // skipped test from writing files.
        if (IsSkipped()) {
            return;
        }
        // Three vertices and one face. The cases that use it expect the test effect's "cannot load
        // yet" failure in pre-render.
        std::ofstream(mFolder / "cube.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        std::ofstream(mFolder / "bad.obj") << "v 0 0 0\nf 1 2 3\n";
        // The face's third index, written with a sign as +9, lies past the three vertices.
        std::ofstream(mFolder / "signed.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 +9\n";
        // A vertex and no face; blank.obj below holds only a comment, and the cases expect
        // different outcomes for the two.
        std::ofstream(mFolder / "empty.obj") << "v 0 0 0\n";
        std::ofstream(mFolder / "blank.obj") << "# nothing yet\n";
        // The length 16 is given so that the string keeps its zero bytes instead of ending at the
        // first one.
        std::ofstream(mFolder / "binary.obj", std::ios::binary) << std::string("\x89\x00\x01\xfe\xff binary\x00\n\x7f", 16);
        // 16 by 16, the same as the --size the test body appends.
        const nq::tool::RgbaImage image{16, 16, 8, std::vector<uint16_t>(16 * 16 * 4, 200)};
        nq::tool::WritePngAtomically(mFolder / "source.png", image);
        // The same image with a byte of its pixel data changed: the header
        // reads, the pixels do not.
        std::string bytes = toolprocess::ReadText(mFolder / "source.png");
        // After the type "IDAT" the chunk's data starts 4 bytes on with the two-byte zlib header,
        // so data + 6 is the first byte of the compressed stream. The expected message reports
        // that byte as an invalid block type.
        const size_t data = bytes.find("IDAT");
        ASSERT_NE(data, std::string::npos);
        bytes[data + 6] = char(bytes[data + 6] ^ 0x55);
        std::ofstream(mFolder / "corrupt.png", std::ios::binary) << bytes;
    }
};

// Checks the exit code, the whole of stderr as a pattern, and that the folder listing grew by
// exactly the case's written paths.
TEST_P(RunCaseTest, SaysWhatItDidAndLeavesWhatItSays) {
    const RunCase& c = GetParam();
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--size", "16x16", "--output", "out"});
    const auto before = mFolder.Entries();
    const ToolRun run = Render(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // The effect names models by their absolute path, so {folder} becomes this test's folder.
    const std::string err = Replace(c.err, "{folder}", mFolder.Path().string());
    EXPECT_TRUE(Matches(run.err, err)) << "stderr:\n" << run.err << "expected:\n" << err;
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), c.written.begin(), c.written.end());
    // Sorted because the listing it is compared against is sorted by name.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(mFolder.Entries(), expected);
}

// Said with exit 0 once the frame is written, when no source image was given for the
// outline-drawing source.
const std::string kNoSourceImage =
    "mirvo-render: Source Type is \"Extrude Source Contours\", which draws the outlines of the source layer, and no "
    "source image was given (--source FILE.png): the frames are empty\n";
// Has no prefix, so each case adds the option that named the file, --source or --set.
const std::string kBadModel =
    "parameter \"Obj Model\": the model does not load: Invalid vertex index in OBJ. A face refers to vertex 3 of a "
    "file with 1 vertices (OBJ model \"bad.obj\", line 2)\n";
// The {folder} in it is replaced with the test folder before matching.
const std::string kCannotLoadYet = "The 3D Model source cannot load \"{folder}/cube.obj\" yet\n";
// What a one-frame run with --output out adds.
const std::vector<std::string> kFrame = {"out", "out/frame_0000.png"};

// A file that the loader refuses (exit 2) is refused the same way with --fit-model. blank.obj, and
// a 3D Model with no file, get past that check and end in the effect's pre-render failure (exit
// 1). The stars in UnknownGroup skip the rest of the parameter list, and the star in
// EffectFailureVerbose skips the place in TestEffect.cpp.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunCaseTest,
    ::testing::Values(
        RunCase{"ContoursWithoutSourceImage", {}, 0, kNoSourceImage, kFrame},
        RunCase{"ContoursWithSourceImage", {"--source", "source.png"}, 0, "", kFrame},
        RunCase{"Sphere", {"--source", "sphere"}, 0, "", kFrame},
        // The reason a frame is empty is said once the frame is written:
        // a failure before leaves it unsaid.
        RunCase{"ModelWithoutFile",
                {"--set", "Source Type=3D Model"},
                1,
                "mirvo-render: frame 0: the effect failed smart pre-render: The 3D Model source cannot load \"\" "
                "yet\n",
                {}},
        RunCase{"ModelWithoutFaces",
                {"--source", "blank.obj"},
                1,
                "mirvo-render: frame 0: the effect failed smart pre-render: The 3D Model source cannot load "
                "\"{folder}/blank.obj\" yet\n",
                {}},
        // The effect's loader refuses a file that says something yet holds
        // no face: so does the program.
        RunCase{"ModelOfVerticesOnly",
                {"--source", "empty.obj"},
                2,
                "mirvo-render: --source \"empty.obj\": parameter \"Obj Model\": the model does not load: The file "
                "holds no faces. OBJ model \"empty.obj\"\n",
                {}},
        RunCase{"ModelThatIsNotText",
                {"--source", "binary.obj"},
                2,
                "mirvo-render: --source \"binary.obj\": parameter \"Obj Model\": the model does not load: The file "
                "holds no faces. OBJ model \"binary.obj\"\n",
                {}},
        RunCase{"ModelThatIsNotTextToFit",
                {"--source", "binary.obj", "--fit-model"},
                2,
                "mirvo-render: --source \"binary.obj\": parameter \"Obj Model\": the model does not load: The file "
                "holds no faces. OBJ model \"binary.obj\"\n",
                {}},

        RunCase{"ModelThatDoesNotLoad", {"--source", "bad.obj"}, 2, "mirvo-render: --source \"bad.obj\": " + kBadModel,
                {}},
        RunCase{"ModelThatDoesNotLoadToFit",
                {"--source", "bad.obj", "--fit-model"},
                2,
                "mirvo-render: --source \"bad.obj\": " + kBadModel,
                {}},
        RunCase{"ModelThatDoesNotLoadBySet",
                {"--source", "sphere", "--set", "Obj Model=bad.obj"},
                2,
                "mirvo-render: --set \"Obj Model=bad.obj\": " + kBadModel,
                {}},
        RunCase{"ModelWithASignedIndexPastItsVertices",
                {"--source", "signed.obj", "--fit-model"},
                2,
                "mirvo-render: --source \"signed.obj\": parameter \"Obj Model\": the model does not load: Invalid "
                "vertex index in OBJ. A face refers to vertex 9 of a file with 3 vertices (OBJ model \"signed.obj\", "
                "line 4)\n",
                {}},
        RunCase{"ImageThatDoesNotDecode",
                {"--source", "corrupt.png"},
                2,
                "mirvo-render: --source: cannot read the PNG file \"corrupt.png\": IDAT: invalid block type\n",
                {}},
        RunCase{"ImageThatDoesNotDecodeToFit",
                {"--source", "corrupt.png", "--fit-model"},
                2,
                "mirvo-render: --source: cannot read the PNG file \"corrupt.png\": IDAT: invalid block type\n",
                {}},
        RunCase{"SharedName",
                {"--source", "sphere", "--set", "Scale=0.5"},
                2,
                "mirvo-render: --set \"Scale=0.5\": 2 parameters are named \"Scale\": name one as \"Details/Scale\" "
                "or \"Extras/Scale\"\n",
                {}},
        RunCase{"SharedNameByGroup", {"--source", "sphere", "--set", "Extras/Scale=3"}, 0, "", kFrame},
        RunCase{"SharedNameById", {"--source", "sphere", "--set", "id:109=0.5"}, 0, "", kFrame},
        RunCase{"UnknownGroup",
                {"--source", "sphere", "--set", "Effects/Scale=0.5"},
                2,
                "mirvo-render: --set \"Effects/Scale=0.5\": the effect has no parameter \"Effects/Scale\" (its "
                "parameters: *\"Details/Scale\"*\"Extras/Scale\")\n",
                {}},
        RunCase{"EffectFailure",
                {"--source", "cube.obj"},
                1,
                "mirvo-render: frame 0: the effect failed smart pre-render: " + kCannotLoadYet,
                {}},
        RunCase{"EffectFailureVerbose",
                {"--source", "cube.obj", "--verbose"},
                1,
                "mirvo-render: frame 0: the effect failed smart pre-render: TestEffect.cpp(*): Throw in function "
                "testeffect::{anonymous}::TestEffect::GetPreDrawData() with message \"The 3D Model source cannot "
                "load \"{folder}/cube.obj\" yet\" and code PF_Err_INTERNAL_STRUCT_DAMAGED\n",
                {}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
