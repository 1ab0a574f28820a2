// Source contours traced from synthetic images: shapes whose outlines,
// bounds, areas, orientation and outer flags are known in advance, in every
// layout and channel format, with the threshold, origin and bitmap word
// edges where a fault would show.

#include "ContourImages.h"

#include <SourceContours.h>

#include <gtest/gtest.h>

#include <glm/common.hpp>

#include <cmath>
#include <random>
#include <string>

namespace {

using nq::ChannelFormat;
using nq::PixelChannels;
using Pixel = std::function<float(int, int)>;

// Shoelace formula over a contour's points (closed: the last repeats the
// first). Positive for a counter-clockwise outline on screen axes (x right,
// y down) read as y up.
double SignedArea(const SourceContours& c, const ContourInfo& info) {
    double sum = 0.0;
    // The loop stops one point early: the last point repeats the first, so the closing edge is
    // already the final pair and no wrap-around term is needed. For the 10 by 8 square this gives
    // 80.
    for (int32_t k = info.firstPoint; k + 1 < info.endPoint; ++k) {
        sum += static_cast<double>(c.points[k].x) * c.points[k + 1].y -
               static_cast<double>(c.points[k + 1].x) * c.points[k].y;
    }
    return 0.5 * sum;
}

// The records partition the points in order, each outline closed.
void ExpectWellFormed(const SourceContours& c, const std::string& name) {
    // The start each record must have: 0 for the first, then the previous record's end, so there
    // are no gaps or overlaps.
    int32_t next = 0;
    for (const ContourInfo& info : c.contours) {
        EXPECT_EQ(info.firstPoint, next) << name;
        EXPECT_EQ(info.endPoint, info.firstPoint + info.pointCount) << name;
        EXPECT_GE(info.pointCount, 3) << name;
        next = info.endPoint;
        // Checked before indexing the points so that a bad record ends this case instead of
        // reading past the array.
        ASSERT_LE(static_cast<size_t>(info.endPoint), c.points.size()) << name;
        EXPECT_EQ(c.points[info.firstPoint], c.points[info.endPoint - 1]) << name << ": outline not closed";
        // Bounds are recomputed from the points and compared exactly, so the stored bounds must be
        // the true minimum and maximum, not a padded box.
        glm::vec2 low = c.points[info.firstPoint], high = low;
        for (int32_t k = info.firstPoint; k < info.endPoint; ++k) {
            low = glm::min(low, c.points[k]);
            high = glm::max(high, c.points[k]);
        }
        EXPECT_EQ(info.boundsMin, low) << name;
        EXPECT_EQ(info.boundsMax, high) << name;
    }
    // After the last record nothing may remain, so every point belongs to some outline.
    EXPECT_EQ(static_cast<size_t>(next), c.points.size()) << name;
}

// Pixels 5..14 in x and 4..11 in y: 10 by 8 = 80 pixels, with edges on the lines x = 5, x = 15, y
// = 4 and y = 12.
float Square(int x, int y) { return x >= 5 && x < 15 && y >= 4 && y < 12 ? 1.0f : 0.0f; }

// A ring around (32, 32): radii 12 and 24.
float Ring(int x, int y) {
    // Distances are taken from pixel centres, hence the + 0.5.
    const double r = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0);
    return r < 24.0 && r >= 12.0 ? 1.0f : 0.0f;
}

// A 12 by 12 block of 144 pixels at (2, 2) and a 20 by 10 block of 200 pixels at (20, 4), 6 pixels
// apart, so they never merge.
float TwoBlobs(int x, int y) {
    return (x >= 2 && x < 14 && y >= 2 && y < 14) || (x >= 20 && x < 40 && y >= 4 && y < 14) ? 1.0f : 0.0f;
}

float Zero(int, int) { return 0.0f; }

// Alpha holds the square and colour is black, so only alpha can find it.
TEST(SourceContoursTest, AFilledSquareIsOneOuterOutlineOnItsPixelEdges) {
    const TestImage image = MakeImage(20, 20, PixelChannels::RGBA, ChannelFormat::U8, Square, Zero);
    const SourceContours c = ExtractContoursByAlpha(image.info, 0.5f);
    ExpectWellFormed(c, "square");
    ASSERT_EQ(c.contours.size(), 1u);
    const ContourInfo& info = c.contours[0];
    EXPECT_EQ(info.isOuter, 1);
    EXPECT_EQ(info.boundsMin, glm::vec2(5.0f, 4.0f));
    EXPECT_EQ(info.boundsMax, glm::vec2(15.0f, 12.0f));
    // Exact, because a straight-edged square keeps its corners; positive, so outer outlines run
    // counter-clockwise in the sense of SignedArea.
    EXPECT_DOUBLE_EQ(SignedArea(c, info), 80.0);
    for (int32_t k = info.firstPoint; k < info.endPoint; ++k) {
        const glm::vec2 p = c.points[k];
        // Each point must sit on one of the four edge lines, which rules out rounded corners or
        // points inside the square.
        EXPECT_TRUE(p.x == 5.0f || p.x == 15.0f || p.y == 4.0f || p.y == 12.0f)
            << "(" << p.x << ", " << p.y << ") is off the square's edges";
    }
    // With no offset the origin is 0 and the size is the image's width and height.
    EXPECT_EQ(c.origin, glm::vec2(0.0f));
    EXPECT_EQ(c.size, glm::vec2(20.0f, 20.0f));
}

// The ring in every layout and channel format, traced by alpha and by
// luminance: an outer outline near radius 24 and a hole near radius 12,
// wound opposite ways, areas near the pixel count.
TEST(SourceContoursTest, ARingIsAnOuterOutlineAndAHoleInEveryFormat) {
    // The ring's pixel count is the reference for the summed area below.
    int pixels = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            pixels += Ring(x, y) > 0.5f ? 1 : 0;
        }
    }
    // RGB has no alpha and Alpha has no colour, so those layouts appear only where the traced
    // channel can still carry the ring.
    const struct {
        PixelChannels layout;
        ChannelFormat format;
        bool luminance;
    } cases[] = {
        {PixelChannels::RGBA, ChannelFormat::U8, false},  {PixelChannels::RGBA, ChannelFormat::U16, false},
        {PixelChannels::RGBA, ChannelFormat::I16, false}, {PixelChannels::RGBA, ChannelFormat::F16, false},
        {PixelChannels::RGBA, ChannelFormat::F32, false}, {PixelChannels::ARGB, ChannelFormat::U8, false},
        {PixelChannels::ARGB, ChannelFormat::I16, false}, {PixelChannels::Alpha, ChannelFormat::F32, false},
        {PixelChannels::RGB, ChannelFormat::U8, true},    {PixelChannels::RGBA, ChannelFormat::I16, true},
        {PixelChannels::ARGB, ChannelFormat::F32, true},  {PixelChannels::Alpha, ChannelFormat::U8, true},
        {PixelChannels::RGB, ChannelFormat::F16, true},
    };
    for (const auto& k : cases) {
        const std::string name = "layout " + std::to_string(static_cast<int>(k.layout)) + " format " +
                                 std::to_string(static_cast<int>(k.format)) + (k.luminance ? " luminance" : " alpha");
        // Tracing by luminance: the ring is white on an opaque black ground,
        // so alpha carries nothing; by alpha the colour is black throughout.
        const Pixel alpha = k.luminance ? Pixel([](int, int) { return 1.0f; }) : Pixel(Ring);
        const Pixel gray = k.luminance ? Pixel(Ring) : Pixel(Zero);
        const TestImage image = MakeImage(64, 64, k.layout, k.format,
                                          k.layout == PixelChannels::Alpha ? Pixel(Ring) : alpha, gray);
        const SourceContours c =
            k.luminance ? ExtractContoursByLuminance(image.info, 0.5f) : ExtractContoursByAlpha(image.info, 0.5f);
        ExpectWellFormed(c, name);
        // Exactly two outlines, the outer edge and the hole.
        ASSERT_EQ(c.contours.size(), 2u) << name;
        double area = 0.0;
        for (const ContourInfo& info : c.contours) {
            // Each point must lie within one pixel of its own circle: 24 for the outer outline, 12
            // for the hole.
            const double radius = info.isOuter ? 24.0 : 12.0;
            for (int32_t p = info.firstPoint; p < info.endPoint; ++p) {
                const double r = std::hypot(c.points[p].x - 32.0, c.points[p].y - 32.0);
                EXPECT_NEAR(r, radius, 1.0) << name << ": a point strays from its circle";
            }
            const double signedArea = SignedArea(c, info);
            // A negative area for the hole and a positive one for the outer outline.
            EXPECT_EQ(signedArea > 0.0, info.isOuter == 1) << name << ": outer outlines and holes wind opposite ways";
            // Adding signed areas subtracts the hole, so the sum approaches the ring's pixel
            // count, here within 5 percent, since curves cut across pixel corners.
            area += signedArea;
            // Only the left and bottom bounds are checked against the circle.
            EXPECT_NEAR(info.boundsMin.x, 32.0 - radius, 1.0) << name;
            EXPECT_NEAR(info.boundsMax.y, 32.0 + radius, 1.0) << name;
        }
        // isOuter is 0 or 1, so a sum of 1 means one outer outline and one hole.
        EXPECT_EQ(c.contours[0].isOuter + c.contours[1].isOuter, 1) << name;
        EXPECT_NEAR(area, pixels, 0.05 * pixels) << name;
    }
}

TEST(SourceContoursTest, TwoBlobsAreTwoOuterOutlines) {
    // F32 alpha, so this exercises the float path at exact pixel values.
    const TestImage image = MakeImage(48, 18, PixelChannels::RGBA, ChannelFormat::F32, TwoBlobs, Zero);
    const SourceContours c = ExtractContoursByAlpha(image.info, 0.5f);
    ExpectWellFormed(c, "two blobs");
    ASSERT_EQ(c.contours.size(), 2u);
    // The order of the outlines is not fixed, so they are told apart by their left bound: the
    // small block starts at x = 2, the wide one at 20.
    const bool firstIsSmall = c.contours[0].boundsMin.x < 10.0f;
    const ContourInfo& small = c.contours[firstIsSmall ? 0 : 1];
    const ContourInfo& wide = c.contours[firstIsSmall ? 1 : 0];
    EXPECT_EQ(small.isOuter, 1);
    EXPECT_EQ(wide.isOuter, 1);
    EXPECT_EQ(small.boundsMin, glm::vec2(2.0f, 2.0f));
    EXPECT_EQ(small.boundsMax, glm::vec2(14.0f, 14.0f));
    EXPECT_EQ(wide.boundsMin, glm::vec2(20.0f, 4.0f));
    EXPECT_EQ(wide.boundsMax, glm::vec2(40.0f, 14.0f));
    // Both blocks are rectangles, so areas match their pixel counts exactly: 144 and 200.
    EXPECT_DOUBLE_EQ(SignedArea(c, small), 144.0);
    EXPECT_DOUBLE_EQ(SignedArea(c, wide), 200.0);
}

// Shapes across the bitmap's word boundaries (64 and 128 pixels): the rows
// are packed in Potrace's own word size.
TEST(SourceContoursTest, ShapesAcrossBitmapWordsKeepTheirBounds) {
    // The first block spans x 60..69, across the 64-pixel edge; the second spans 100..189, across
    // 128. Both cover rows 3..8.
    const auto blocks = [](int x, int y) {
        return ((x >= 60 && x < 70) || (x >= 100 && x < 190)) && y >= 3 && y < 9 ? 1.0f : 0.0f;
    };
    // 200 pixels wide, so a row covers more than three 64-bit words.
    const TestImage image = MakeImage(200, 12, PixelChannels::Alpha, ChannelFormat::U8, blocks, Zero);
    const SourceContours c = ExtractContoursByAlpha(image.info, 0.5f);
    ExpectWellFormed(c, "word edges");
    ASSERT_EQ(c.contours.size(), 2u);
    const bool firstLeft = c.contours[0].boundsMin.x < 80.0f;
    EXPECT_EQ(c.contours[firstLeft ? 0 : 1].boundsMin, glm::vec2(60.0f, 3.0f));
    EXPECT_EQ(c.contours[firstLeft ? 0 : 1].boundsMax, glm::vec2(70.0f, 9.0f));
    EXPECT_EQ(c.contours[firstLeft ? 1 : 0].boundsMin, glm::vec2(100.0f, 3.0f));
    EXPECT_EQ(c.contours[firstLeft ? 1 : 0].boundsMax, glm::vec2(190.0f, 9.0f));
}

TEST(SourceContoursTest, ThresholdsAndChannelRanges) {
    // Makes a picker that writes one level into every square pixel and 0 elsewhere.
    const auto uniformSquare = [](float level) {
        return [level](int x, int y) { return Square(x, y) > 0.0f ? level : 0.0f; };
    };
    // The rows show that a pixel is inside only when its value is strictly above the threshold
    // (0.5 at 0.5 is outside, at 0.49 inside), and that the threshold is clamped to [0, 1] (7 acts
    // as 1, -3 as 0); for U8, 128/255 ≈ 0.502 clears 0.5 and 127/255 ≈ 0.498 does not.
    const struct {
        std::string name;
        ChannelFormat format;
        float level;  // written into the square
        float threshold;
        size_t contours;
    } cases[] = {
        {"a value at the threshold is outside", ChannelFormat::F32, 0.5f, 0.5f, 0},
        {"a value just above it is inside", ChannelFormat::F32, 0.5f, 0.49f, 1},
        {"threshold 1 sets nothing", ChannelFormat::F32, 1.0f, 1.0f, 0},
        {"threshold above 1 is 1", ChannelFormat::F32, 1.0f, 7.0f, 0},
        {"threshold below 0 is 0", ChannelFormat::F32, 0.25f, -3.0f, 1},
        {"16-bit host white (32768) is full", ChannelFormat::I16, 1.0f, 0.99f, 1},
        {"16-bit host half", ChannelFormat::I16, 0.5f, 0.49f, 1},
        {"16-bit host half under a higher threshold", ChannelFormat::I16, 0.5f, 0.51f, 0},
        {"plain 16-bit white", ChannelFormat::U16, 1.0f, 0.99f, 1},
        {"half-float white", ChannelFormat::F16, 1.0f, 0.99f, 1},
        {"8-bit 128 of 255", ChannelFormat::U8, 128.0f / 255.0f, 0.5f, 1},
        {"8-bit 127 of 255", ChannelFormat::U8, 127.0f / 255.0f, 0.5f, 0},
    };
    for (const auto& k : cases) {
        const TestImage image = MakeImage(20, 20, PixelChannels::RGBA, k.format, uniformSquare(k.level), Zero);
        // One square means one outline and nothing traced means none.
        EXPECT_EQ(ExtractContoursByAlpha(image.info, k.threshold).contours.size(), k.contours) << k.name;
    }
    // Float values past 1 clamp to 1; NaN and negative values count as 0.
    const auto mixed = [](int x, int y) {
        // Outside the square, columns 0..2 hold NaN and the rest -5; the square itself holds 40.
        if (Square(x, y) == 0.0f) return x < 3 ? std::nanf("") : -5.0f;
        return 40.0f;
    };
    const TestImage wild = MakeImage(20, 20, PixelChannels::RGBA, ChannelFormat::F32, mixed, Zero);
    // At 0.99 only the clamped 40 (read as 1) is above; NaN and -5 read as 0, so the single
    // outline keeps the square's own bounds.
    const SourceContours c = ExtractContoursByAlpha(wild.info, 0.99f);
    ASSERT_EQ(c.contours.size(), 1u);
    EXPECT_EQ(c.contours[0].boundsMin, glm::vec2(5.0f, 4.0f));
    // A NaN threshold still separates the square from its ground: one outline.
    EXPECT_TRUE(ExtractContoursByAlpha(wild.info, std::nanf("")).contours.size() == 1u);
}

TEST(SourceContoursTest, OpaqueAndTransparentImages) {
    const auto one = [](int, int) { return 1.0f; };
    // RGB has no alpha: every pixel is opaque, the outline is the image.
    const TestImage rgb = MakeImage(12, 7, PixelChannels::RGB, ChannelFormat::U8, one, Zero);
    const SourceContours full = ExtractContoursByAlpha(rgb.info, 0.5f);
    ASSERT_EQ(full.contours.size(), 1u);
    EXPECT_EQ(full.contours[0].boundsMin, glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(full.contours[0].boundsMax, glm::vec2(12.0f, 7.0f));
    // Full opacity is 1, not above a threshold of 1, so nothing is traced.
    EXPECT_TRUE(ExtractContoursByAlpha(rgb.info, 1.0f).contours.empty());
    // A transparent image, in alpha mode, has nothing to trace even under
    // white colour.
    const TestImage clear = MakeImage(12, 7, PixelChannels::RGBA, ChannelFormat::U8, Zero, one);
    EXPECT_TRUE(ExtractContoursByAlpha(clear.info, 0.0f).contours.empty());
    // Luminance mode reads only the colour, so the white image traces to one outline even where
    // alpha is 0.
    EXPECT_EQ(ExtractContoursByLuminance(clear.info, 0.5f).contours.size(), 1u);
}

TEST(SourceContoursTest, TheOriginShiftsPointsAndBoundsButNotTheSize) {
    TestImage image = MakeImage(20, 20, PixelChannels::RGBA, ChannelFormat::U8, Square, Zero);
    // The square's bounds (5, 4) to (15, 12) shift by (100, -50) to (105, -46) to (115, -38),
    // while the size stays 20 by 20.
    image.info.mOffsetX = 100;
    image.info.mOffsetY = -50;
    const SourceContours c = ExtractContoursByAlpha(image.info, 0.5f);
    ExpectWellFormed(c, "shifted");
    ASSERT_EQ(c.contours.size(), 1u);
    EXPECT_EQ(c.contours[0].boundsMin, glm::vec2(105.0f, -46.0f));
    EXPECT_EQ(c.contours[0].boundsMax, glm::vec2(115.0f, -38.0f));
    EXPECT_EQ(c.origin, glm::vec2(100.0f, -50.0f));
    EXPECT_EQ(c.size, glm::vec2(20.0f, 20.0f));
}

TEST(SourceContoursTest, InvalidImagesGiveNothing) {
    const TestImage image = MakeImage(20, 20, PixelChannels::RGBA, ChannelFormat::U8, Square, Zero);
    // Each broken copy also gets offset 3, so a result whose origin is still 0 shows the offset
    // was ignored and not half-applied.
    const auto broken = [&](auto change) {
        nq::ImageInfo info = image.info;
        info.mOffsetX = 3;
        change(info);
        return info;
    };
    // Null data, zero width, negative height and zero row stride: each must give empty outlines,
    // empty points, and zero origin and size.
    const nq::ImageInfo cases[] = {
        broken([](nq::ImageInfo& i) { i.mData = nullptr; }),
        broken([](nq::ImageInfo& i) { i.mWidth = 0; }),
        broken([](nq::ImageInfo& i) { i.mHeight = -4; }),
        broken([](nq::ImageInfo& i) { i.mRowBytes = 0; }),
    };
    for (const nq::ImageInfo& info : cases) {
        const SourceContours c = ExtractContoursByAlpha(info, 0.5f);
        EXPECT_TRUE(c.contours.empty());
        EXPECT_TRUE(c.points.empty());
        EXPECT_EQ(c.origin, glm::vec2(0.0f));
        EXPECT_EQ(c.size, glm::vec2(0.0f));
    }
    // Specks of one or two pixels are below Potrace's default size limit.
    const auto speck = [](int x, int y) { return x == 9 && y == 9 ? 1.0f : 0.0f; };
    const TestImage tiny = MakeImage(20, 20, PixelChannels::RGBA, ChannelFormat::U8, speck, Zero);
    EXPECT_TRUE(ExtractContoursByAlpha(tiny.info, 0.5f).contours.empty());
}

// Random bytes in every layout and format (NaN and infinite floats, values
// past the host's 16-bit white) trace into well-formed outlines whose points
// stay within the image, give or take the pixel that Potrace's curves may
// bulge past a pixel edge.
TEST(SourceContoursTest, RandomPixelsTraceIntoWellFormedOutlines) {
    // Fixed seed, so a failure repeats from run to run.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const PixelChannels layout :
         {PixelChannels::RGBA, PixelChannels::RGB, PixelChannels::Alpha, PixelChannels::ARGB}) {
        for (const ChannelFormat format : {ChannelFormat::U8, ChannelFormat::U16, ChannelFormat::I16,
                                           ChannelFormat::F16, ChannelFormat::F32}) {
            TestImage image = MakeImage(37, 29, layout, format, Zero, Zero);
            // Every byte is random, padding included, so floats may be NaN or infinite and I16
            // values may pass host white.
            for (std::byte& b : image.bytes) {
                b = static_cast<std::byte>(byte(random));
            }
            // With offset -7 the image spans x -7..30 and y 0..29; the check below allows one
            // pixel more on each side.
            image.info.mOffsetX = -7;
            const std::string name = "layout " + std::to_string(static_cast<int>(layout)) + " format " +
                                     std::to_string(static_cast<int>(format));
            // Thresholds at the bottom, middle and near the top of the range, each traced by alpha
            // and by luminance.
            for (const float threshold : {0.0f, 0.3f, 0.999f}) {
                for (const bool luminance : {false, true}) {
                    const SourceContours c = luminance ? ExtractContoursByLuminance(image.info, threshold)
                                                       : ExtractContoursByAlpha(image.info, threshold);
                    ExpectWellFormed(c, name);
                    for (const glm::vec2& p : c.points) {
                        EXPECT_TRUE(p.x >= -8.0f && p.x <= 31.0f && p.y >= -1.0f && p.y <= 30.0f)
                            << name << ": (" << p.x << ", " << p.y << ")";
                    }
                }
            }
        }
    }
}

}  // namespace
