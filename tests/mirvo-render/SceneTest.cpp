// mirvo-render with the Mirvo plug-in on the Vulkan device, for the scenes
// that need the effect itself: a model fitted by the effect's Fit Model
// button, checked against the model's vertices fitted and projected here;
// the button's warnings stopping the run; and depth of field through the
// composition camera, whose blur is measured on the frame against the
// lens geometry worked out here.

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "PngCheck.h"
#include "ToolProcess.h"
#include "VulkanFixture.h"

namespace {

using toolprocess::RunTool;
using toolprocess::TempFolder;
using toolprocess::ToolRun;

// The extent of the pixels with any alpha; empty when there are none.
struct Extent {
    int left = std::numeric_limits<int>::max();
    int right = -1;
    int top = std::numeric_limits<int>::max();
    int bottom = -1;

    bool Empty() const { return right < 0; }
};

Extent Coloured(const pngcheck::Png& png) {
    Extent extent;
    for (uint32_t y = 0; y < png.height; ++y) {
        for (uint32_t x = 0; x < png.width; ++x) {
            if (png.At(x, y, 3) > 0) {
                extent.left = std::min(extent.left, int(x));
                extent.right = std::max(extent.right, int(x));
                extent.top = std::min(extent.top, int(y));
                extent.bottom = std::max(extent.bottom, int(y));
            }
        }
    }
    return extent;
}

int64_t AlphaSum(const pngcheck::Png& png) {
    int64_t sum = 0;
    for (uint32_t y = 0; y < png.height; ++y) {
        for (uint32_t x = 0; x < png.width; ++x) {
            sum += png.At(x, y, 3);
        }
    }
    return sum;
}

std::vector<std::array<double, 3>> ObjVertices(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::array<double, 3>> vertices;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("v ", 0) == 0) {
            std::istringstream fields(line.substr(2));
            std::array<double, 3> v{};
            fields >> v[0] >> v[1] >> v[2];
            vertices.push_back(v);
        }
    }
    return vertices;
}

// A fully transparent RGBA image of width x height pixels.
bool WriteClearPng(const std::filesystem::path& path, uint32_t width, uint32_t height) {
    std::vector<uint8_t> clear(size_t(width) * height * 4, 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, clear.data(), 0, nullptr) != 0;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = nq::test::MissingVulkanDevice()) {
            GTEST_SKIP() << "No Vulkan device: " << *missing;
        }
    }

    ToolRun Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--plugin", NQ_MIRVO_PLUGIN});
        return RunTool(arguments, mFolder.Path(), mLogs.Path());
    }

    // Renders frame 0 into folder `name` and reads it back.
    pngcheck::Png Render(const std::string& name, std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--output", name});
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        return pngcheck::Read(mFolder / name / "frame_0000.png");
    }

    TempFolder mFolder;
    TempFolder mLogs;
};

// The model's wireframe preview alone (wires of no length draw nothing).
// Without a composition camera the effect looks from (W/2, H/2, -W) with a
// focal length of W, so the plane z = 0 is drawn at one pixel per unit.
TEST_F(SceneTest, FitModelCentresAnObjModelAndFillsEightyPercentOfTheFrame) {
    constexpr int kW = 240;
    constexpr int kH = 135;
    const std::filesystem::path model = std::filesystem::path(NQ_TEST_MODELS_DIR) / "house.obj";
    const std::vector<std::string> scene = {"--source", model.string(), "--size", "240x135",
                                            "--set", "Preview Model=true", "--set", "Wire Length=0"};

    // Where the file puts it, the model is out of the frame.
    const pngcheck::Png unfitted = Render("unfitted", scene);
    EXPECT_TRUE(Coloured(unfitted).Empty());

    std::vector<std::string> fitted = scene;
    fitted.push_back("--fit-model");
    const pngcheck::Png png = Render("fitted", fitted);
    ASSERT_EQ(png.width, uint32_t(kW));

    // The fit: the bounds' centre (y and z turned over, 1000 scene units to
    // an OBJ unit) goes to the origin, scaled so that the larger share of
    // width or height is 80 % of the frame.
    const auto vertices = ObjVertices(model);
    ASSERT_FALSE(vertices.empty());
    std::array<double, 3> low = vertices.front();
    std::array<double, 3> high = low;
    for (const auto& v : vertices) {
        for (int i = 0; i < 3; ++i) {
            low[size_t(i)] = std::min(low[size_t(i)], v[size_t(i)]);
            high[size_t(i)] = std::max(high[size_t(i)], v[size_t(i)]);
        }
    }
    const double unit = 1000.0;
    const double scale =
        0.8 * std::min(kW / (unit * (high[0] - low[0])), kH / (unit * (high[1] - low[1])));
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const auto& v : vertices) {
        const double x = (v[0] - 0.5 * (low[0] + high[0])) * unit * scale;
        const double y = -(v[1] - 0.5 * (low[1] + high[1])) * unit * scale;
        const double z = -(v[2] - 0.5 * (low[2] + high[2])) * unit * scale;
        const double perspective = kW / (kW + z);
        left = std::min(left, kW / 2.0 + x * perspective);
        right = std::max(right, kW / 2.0 + x * perspective);
        top = std::min(top, kH / 2.0 + y * perspective);
        bottom = std::max(bottom, kH / 2.0 + y * perspective);
    }
    // The fitted model itself spans 80 % of the height here (the tighter
    // side), before perspective.
    EXPECT_NEAR(unit * scale * (high[1] - low[1]), 0.8 * kH, 1e-9);

    const Extent extent = Coloured(png);
    ASSERT_FALSE(extent.Empty());
    // Pixel x covers [x, x + 1): an edge at e lights pixel floor(e).
    EXPECT_NEAR(extent.left, std::floor(left), 1.0);
    EXPECT_NEAR(extent.right, std::floor(right), 1.0);
    EXPECT_NEAR(extent.top, std::floor(top), 1.0);
    EXPECT_NEAR(extent.bottom, std::floor(bottom), 1.0);
    // The model is symmetric left to right: centred to the pixel.
    EXPECT_NEAR((extent.left + extent.right + 1) / 2.0, kW / 2.0, 1.0);
}

// The coloured pixels' centroid (of pixel centres, alpha-weighted) in frame
// coordinates.
std::array<double, 2> Centroid(const pngcheck::Png& png) {
    double x = 0.0, y = 0.0, weight = 0.0;
    for (uint32_t row = 0; row < png.height; ++row) {
        for (uint32_t column = 0; column < png.width; ++column) {
            const double alpha = png.At(column, row, 3);
            x += alpha * (column + 0.5);
            y += alpha * (row + 0.5);
            weight += alpha;
        }
    }
    return {x / weight, y / weight};
}

// A model fitted at half resolution: the button places it at full
// resolution, the render gets its anchor point downsampled, and the frame
// is the full-size one shrunk to half: the same centroid and extent, halved.
TEST_F(SceneTest, AFittedModelRenderedAtHalfResolutionIsTheFullSizeFrameShrunk) {
    constexpr int kW = 240;
    constexpr int kH = 136;
    const std::filesystem::path model = std::filesystem::path(NQ_TEST_MODELS_DIR) / "house.obj";
    const std::vector<std::string> scene = {"--source", model.string(), "--size", "240x136", "--fit-model",
                                            "--set", "Preview Model=true", "--set", "Wire Length=0"};
    const pngcheck::Png full = Render("full", scene);
    std::vector<std::string> halfScene = scene;
    halfScene.insert(halfScene.end(), {"--downsample", "2"});
    const pngcheck::Png half = Render("half", halfScene);
    ASSERT_EQ(full.width, uint32_t(kW));
    ASSERT_EQ(half.width, uint32_t(kW / 2));
    ASSERT_EQ(half.height, uint32_t(kH / 2));

    const Extent large = Coloured(full);
    const Extent small = Coloured(half);
    ASSERT_FALSE(large.Empty());
    ASSERT_FALSE(small.Empty());
    // Edges in frame coordinates: pixel x covers [x, x + 1).
    EXPECT_NEAR(small.left, large.left / 2.0, 1.0);
    EXPECT_NEAR(small.right + 1, (large.right + 1) / 2.0, 1.0);
    EXPECT_NEAR(small.top, large.top / 2.0, 1.0);
    EXPECT_NEAR(small.bottom + 1, (large.bottom + 1) / 2.0, 1.0);
    // Fitted to the middle of the frame at either size.
    const std::array<double, 2> largeCentre = Centroid(full);
    const std::array<double, 2> smallCentre = Centroid(half);
    EXPECT_NEAR(largeCentre[0], kW / 2.0, 3.0);
    EXPECT_NEAR(smallCentre[0], largeCentre[0] / 2.0, 1.0);
    EXPECT_NEAR(smallCentre[1], largeCentre[1] / 2.0, 1.0);
}

// A PNG source: the outlines traced from the image, centred and scaled to
// 80 % of the frame. The back plane of the extruded outlines lies at the
// source layer's depth, z = 0, where one unit is one pixel; the front plane
// and the walls are left out.
TEST_F(SceneTest, FitModelCentresAndScalesTheOutlinesOfAPngSource) {
    constexpr int kW = 160;
    constexpr int kH = 90;
    // An opaque rectangle over pixels x 10..49, y 15..34: outlines from
    // x 10 to 50 and y 15 to 35.
    std::vector<uint8_t> rgba(size_t(kW) * kH * 4, 0);
    for (int y = 15; y < 35; ++y) {
        for (int x = 10; x < 50; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
            p[0] = 255, p[1] = 200, p[2] = 40, p[3] = 255;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kW;
    image.height = kH;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_NE(png_image_write_to_file(&image, (mFolder / "rect.png").c_str(), 0, rgba.data(), 0, nullptr), 0);

    const std::vector<std::string> scene = {"--source", "rect.png",           "--set", "Preview Model=true",
                                            "--set",    "Wire Length=0",      "--set", "Front Plane=false",
                                            "--set",    "Side Walls=false"};
    const pngcheck::Png unfitted = Render("unfitted", scene);
    std::vector<std::string> fittedScene = scene;
    fittedScene.push_back("--fit-model");
    const pngcheck::Png fitted = Render("fitted", fittedScene);

    // Unfitted, the outlines stay where the image has them.
    const Extent before = Coloured(unfitted);
    ASSERT_FALSE(before.Empty());
    EXPECT_NEAR(before.left, 10, 1.0);
    EXPECT_NEAR(before.right, 49, 1.0);
    EXPECT_NEAR(before.top, 15, 1.0);
    EXPECT_NEAR(before.bottom, 34, 1.0);

    // Fitted: 0.8 x min(160 / 40, 90 / 20) = 3.2, so 128 x 64 pixels about
    // the frame's centre.
    const double scale = 0.8 * std::min(kW / 40.0, kH / 20.0);
    const double halfWidth = 0.5 * 40.0 * scale;
    const double halfHeight = 0.5 * 20.0 * scale;
    const Extent after = Coloured(fitted);
    ASSERT_FALSE(after.Empty());
    EXPECT_NEAR(after.left, kW / 2.0 - halfWidth, 1.0);
    EXPECT_NEAR(after.right, kW / 2.0 + halfWidth - 1.0, 1.0);
    EXPECT_NEAR(after.top, kH / 2.0 - halfHeight, 1.0);
    EXPECT_NEAR(after.bottom, kH / 2.0 + halfHeight - 1.0, 1.0);
}

// Every dialog of the button says that nothing was fitted: each is shown,
// the run stops with exit status 1 and writes nothing.
TEST_F(SceneTest, FitModelWarningsStopTheRun) {
    std::ofstream(mFolder / "faceless.obj") << "# no faces\n";
    ASSERT_TRUE(WriteClearPng(mFolder / "clear.png", 32, 16));
    // The effect names the model file by the absolute path the host holds.
    const std::string faceless = (mFolder / "faceless.obj").string();
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> lines;
    } cases[] = {
        {"a model without faces",
         {"--source", "faceless.obj"},
         {"mirvo-render: Fit Model: Error: Failed to load model \"" + faceless + "\":",
          "mirvo-render: Fit Model: Warning: The selected model has no vertices.",
          "mirvo-render: --fit-model: the effect's Fit Model fitted nothing: The selected model has no vertices."}},
        // The image reached the button as the Source layer: it was traced.
        {"an image without outlines",
         {"--source", "clear.png"},
         {"mirvo-render: Fit Model: Warning: No contour points were extracted from the Source clip.",
          "mirvo-render: --fit-model: the effect's Fit Model fitted nothing: No contour points were extracted from "
          "the Source clip."}},
        {"a sphere of no size",
         {"--source", "sphere", "--set", "Diameter=0"},
         {"mirvo-render: Fit Model: Warning: Sphere diameter must be greater than zero.",
          "mirvo-render: --fit-model: the effect's Fit Model fitted nothing: Sphere diameter must be greater than "
          "zero."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--fit-model", "--size", "32x16", "--output", "out"});
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        std::istringstream lines(run.err);
        std::string line;
        for (const std::string& expected : c.lines) {
            ASSERT_TRUE(std::getline(lines, line)) << run.err;
            EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
        }
        EXPECT_FALSE(std::getline(lines, line)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(mFolder / "out"));
    }
}

// Input that the effect's own loader refuses or that leaves the frames
// empty, with the effect itself: a file that does not load is refused (exit
// 2, the loader's reason without where in its code it was raised, nothing
// written), with or without --fit-model; a frame empty because of the input
// is written, and the reason is said once it is.
TEST_F(SceneTest, ModelsThatDoNotLoadAreRefusedAndEmptyFramesSayWhy) {
    std::ofstream(mFolder / "model.obj", std::ios::binary)
        << std::string("\x89\x00\x01\xfe\xff\x7f binary\x00\x10 bytes\n\x02\x03", 23);
    std::ofstream(mFolder / "vertices.obj") << "v 0 0 0\nv 1 0 0\n";
    std::ofstream(mFolder / "blank.obj") << "# nothing yet\n\n";
    // A texture coordinate the file does not have, its index written with a
    // sign.
    std::ofstream(mFolder / "signed.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3/+9\n";
    // Three corners on one line, twice: faces without an area.
    std::ofstream(mFolder / "flat.obj") << "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nf 1 2 3\nf 4 4 1\n";
    ASSERT_TRUE(WriteClearPng(mFolder / "clear.png", 32, 16));
    const std::string refused = "mirvo-render: --source \"{0}\": parameter \"Obj Model\": the model does not load: ";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    } cases[] = {
        {"binary bytes", {"--source", "model.obj"}, 2,
         refused + "The file holds no faces. OBJ model \"model.obj\"\n"},
        {"binary bytes to fit", {"--source", "model.obj", "--fit-model"}, 2,
         refused + "The file holds no faces. OBJ model \"model.obj\"\n"},
        {"vertices alone", {"--source", "vertices.obj"}, 2,
         refused + "The file holds no faces. OBJ model \"vertices.obj\"\n"},
        {"an index with a sign past the file's", {"--source", "signed.obj"}, 2,
         refused + "Invalid texture coordinate index in OBJ. A face refers to texture coordinate 9 of a file with 0 "
                   "texture coordinates (OBJ model \"signed.obj\", line 4)\n"},
        {"binary bytes for another source", {"--source", "sphere", "--set", "Obj Model=model.obj"}, 2,
         "mirvo-render: --set \"Obj Model=model.obj\": parameter \"Obj Model\": the model does not load: The file "
         "holds no faces. OBJ model \"model.obj\"\n"},
        {"no faces", {"--source", "blank.obj"}, 0,
         "mirvo-render: Source Type is \"3D Model\" and the model \"blank.obj\" holds no faces: the frames are "
         "empty\n"},
        {"no triangle with an area", {"--source", "flat.obj"}, 0,
         "mirvo-render: Source Type is \"3D Model\" and no triangle of the model \"flat.obj\" has an area: the "
         "frames are empty\n"},
        {"no triangle with an area, fitted", {"--source", "flat.obj", "--fit-model"}, 0,
         "mirvo-render: Source Type is \"3D Model\" and no triangle of the model \"flat.obj\" has an area: the "
         "frames are empty\n"},
        {"a transparent image", {"--source", "clear.png"}, 0,
         "mirvo-render: Source Type is \"Extrude Source Contours\" and the source image \"clear.png\" is fully "
         "transparent: it has no outlines and the frames are empty\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string output = std::string("out-") + std::to_string(&c - cases);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--size", "32x16", "--output", output});
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        std::string err = c.err;
        if (const size_t at = err.find("{0}"); at != std::string::npos) {
            err.replace(at, 3, c.arguments[1]);
        }
        EXPECT_EQ(run.err, err);
        if (c.exitCode == 0) {
            EXPECT_TRUE(Coloured(pngcheck::Read(mFolder / output / "frame_0000.png")).Empty());
        } else {
            EXPECT_FALSE(std::filesystem::exists(mFolder / output));
        }
    }
}

// A fitted sphere of short wires seen by a camera at (W/2, H/2, -W), W the
// zoom: its centre 160 pixels away. With the lens samples on a circle the
// view moves by the lens radius D around the centre while the focus plane
// stays, so a point at distance z moves on the frame by
// zoom x D x |1/focus - 1/z|: the sphere's silhouette is smeared by that
// radius r both ways: its coloured extent grows by r and its fully opaque
// part shrinks by r, while the light (alpha) it spreads stays the same.
TEST_F(SceneTest, DepthOfFieldBlursWhatIsOutOfFocusByTheLensGeometry) {
    constexpr int kW = 160;
    constexpr int kH = 90;
    const std::vector<std::string> scene = {
        "--source", "sphere", "--fit-model", "--size", "160x90", "--camera-zoom", "160",
        "--set", "Wire Length=1", "--set", "Wires Count=20000",
        "--set", "DOF Shift Type=Circle", "--set", "DOF Iterations=32"};
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = scene;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    const double aperture = 100.0;  // pixels
    const double focus = 80.0;
    const pngcheck::Png sharp = Render("sharp", scene);
    const pngcheck::Png blurred = Render(
        "blurred", with({"--camera-focus-distance", "80", "--camera-aperture", "100", "--set", "DOF Enabled=true"}));
    // The camera's depth of field alone does not blur: the effect's switch
    // is off.
    const pngcheck::Png switchOff =
        Render("switch-off", with({"--camera-focus-distance", "80", "--camera-aperture", "100"}));
    // Focused on the sphere's silhouette, it stays sharp.
    const pngcheck::Png focused = Render(
        "focused", with({"--camera-focus-distance", "152", "--camera-aperture", "100", "--set", "DOF Enabled=true"}));

    ASSERT_EQ(sharp.width, uint32_t(kW));
    ASSERT_EQ(blurred.width, uint32_t(kW));
    // Without the switch the frame is the sharp one, pixel for pixel.
    ASSERT_EQ(switchOff.samples.size(), sharp.samples.size());
    EXPECT_TRUE(switchOff.samples == sharp.samples) << "the frame differs from the sharp one";

    // The sphere fills 80 % of the height at distance 160: radius 36. Its
    // silhouette lies where the view rays touch it, at distance
    // 160 - 36^2 / 160.
    const double radius = 0.8 * kH / 2.0;
    const double silhouette = kW - radius * radius / kW;
    // The lens radius: the aperture (pixels) over 10, halved, at a blur
    // level of 100 %.
    const double lens = 0.5 * aperture / 10.0;
    const double r = kW * lens * std::fabs(1.0 / focus - 1.0 / silhouette);
    ASSERT_GT(r, 3.0);  // a blur that the frame can show

    // Along the middle row and column.
    const auto profile = [](const pngcheck::Png& png, bool row) {
        std::vector<int> alpha;
        const uint32_t n = row ? png.width : png.height;
        for (uint32_t i = 0; i < n; ++i) {
            alpha.push_back(row ? png.At(i, png.height / 2, 3) : png.At(png.width / 2, i, 3));
        }
        return alpha;
    };
    const auto first = [](const std::vector<int>& alpha, int atLeast) {
        return int(std::find_if(alpha.begin(), alpha.end(), [&](int a) { return a >= atLeast; }) - alpha.begin());
    };
    const auto last = [](const std::vector<int>& alpha, int atLeast) {
        return int(alpha.rend() - std::find_if(alpha.rbegin(), alpha.rend(), [&](int a) { return a >= atLeast; })) -
               1;
    };
    for (const bool row : {true, false}) {
        SCOPED_TRACE(row ? "middle row" : "middle column");
        const std::vector<int> s = profile(sharp, row);
        const std::vector<int> b = profile(blurred, row);
        const std::vector<int> f = profile(focused, row);
        // Outer extent: grown by r on both sides.
        EXPECT_NEAR(first(b, 1), first(s, 1) - r, 1.5);
        EXPECT_NEAR(last(b, 1), last(s, 1) + r, 1.5);
        // Fully covered part: shrunk by r on both sides.
        EXPECT_NEAR(first(b, 250), first(s, 1) + r, 1.5);
        EXPECT_NEAR(last(b, 250), last(s, 1) - r, 1.5);
        // In focus: the silhouette stays where the sharp one is.
        EXPECT_NEAR(first(f, 1), first(s, 1), 1.0);
        EXPECT_NEAR(last(f, 1), last(s, 1), 1.0);
    }
    // The blur moves the light, it makes none.
    const double light = double(AlphaSum(sharp));
    EXPECT_NEAR(double(AlphaSum(blurred)) / light, 1.0, 0.02);
}

// A custom value nested tens of thousands of levels deep ended the program
// with SIGSEGV (its messages and the value's copies recursed once per
// level): it is refused as it is read, naming the parameter, with an
// excerpt of the value, and nothing is written.
TEST_F(SceneTest, DeeplyNestedCustomValuesAreRefusedNamingTheirParameter) {
    const std::string deep(65000, '[');
    const std::string tooDeep = "cannot be read: JSON nested deeper than 512 levels of arrays and objects";
    const ToolRun set = Run({"--set", "Flow Noise Factor Ramp=" + deep, "--output", "out"});
    EXPECT_EQ(set.exitCode, 2) << set.err;
    EXPECT_EQ(set.err, "mirvo-render: --set \"Flow Noise Factor Ramp=" + std::string(41, '[') +
                           "...\": parameter \"Flow Noise Factor Ramp\": \"" + std::string(64, '[') + "...\" " +
                           tooDeep + " (at byte 513)\n");

    std::ofstream(mFolder / "deep.json") << R"([{"id":479,"value":)" + deep + std::string(65000, ']') + "}]";
    const ToolRun values = Run({"--values", "deep.json", "--output", "out"});
    EXPECT_EQ(values.exitCode, 2) << values.err;
    EXPECT_EQ(values.err, "mirvo-render: --values: \"deep.json\" " + tooDeep + " (at byte 530)\n");
    EXPECT_FALSE(std::filesystem::exists(mFolder / "out"));
}

}  // namespace
