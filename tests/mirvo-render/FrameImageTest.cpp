// The host's output world turned into the frame's samples (placement at the
// world's origin, row padding, 8/16/32 bits, clamping) and the camera
// rotations that look at a point of interest through the host's transform.

#include "FrameImage.h"

#include <NqHost/SmartRender.h>

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using nq::host::SmartRenderResult;

// A world of w x h pixels at (ox, oy) with `padding` bytes after each row,
// pixel (x, y) holding the ARGB values value(x, y, c) in the format.
template <typename F>
SmartRenderResult World(PF_PixelFormat format, A_long w, A_long h, A_long ox, A_long oy, A_long padding, F value) {
    SmartRenderResult result;
    result.outputCheckedOut = true;
    result.outputFormat = format;
    result.outputWidth = w;
    result.outputHeight = h;
    result.outputOriginX = ox;
    result.outputOriginY = oy;
    const A_long size = format == PF_PixelFormat_ARGB32 ? 4 : format == PF_PixelFormat_ARGB64 ? 8 : 16;
    result.outputRowBytes = w * size + padding;
    result.outputBytes.assign(size_t(result.outputRowBytes) * size_t(h), 0xEE);
    for (A_long y = 0; y < h; ++y) {
        for (A_long x = 0; x < w; ++x) {
            uint8_t* p = result.outputBytes.data() + size_t(y * result.outputRowBytes + x * size);
            for (int c = 0; c < 4; ++c) {
                const double v = value(x, y, c);
                if (format == PF_PixelFormat_ARGB32) {
                    p[c] = uint8_t(v);
                } else if (format == PF_PixelFormat_ARGB64) {
                    const uint16_t s = uint16_t(v);
                    std::memcpy(p + 2 * c, &s, 2);
                } else {
                    const float f = float(v);
                    std::memcpy(p + 4 * c, &f, 4);
                }
            }
        }
    }
    return result;
}

TEST(FrameImageTest, EightBitWorldsArePlacedAtTheirOriginWithChannelsReordered) {
    // A 3 x 2 world at (2, 1) in a 6 x 4 frame; ARGB (10c + x + 100y).
    const auto result = World(PF_PixelFormat_ARGB32, 3, 2, 2, 1, 5,
                              [](A_long x, A_long y, int c) { return 10 * c + x + 100 * y; });
    const nq::tool::RgbaImage image = nq::tool::FrameFromOutput(result, 6, 4);
    ASSERT_EQ(image.bits, 8);
    ASSERT_EQ(image.samples.size(), 6u * 4u * 4u);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            for (int c = 0; c < 4; ++c) {
                // RGBA from ARGB: R is world channel 1, A is channel 0.
                const int worldChannel = (c + 1) % 4;
                const int expected = inside ? 10 * worldChannel + int(x - 2) + 100 * int(y - 1) : 0;
                EXPECT_EQ(image.At(x, y, c), expected) << x << ", " << y << " channel " << c;
            }
        }
    }
}

TEST(FrameImageTest, WorldsReachingOutsideTheFrameAreCut) {
    const auto result = World(PF_PixelFormat_ARGB32, 4, 4, -2, 3, 0, [](A_long, A_long, int) { return 200; });
    const nq::tool::RgbaImage image = nq::tool::FrameFromOutput(result, 3, 5);
    int covered = 0;
    for (uint32_t y = 0; y < 5; ++y) {
        for (uint32_t x = 0; x < 3; ++x) {
            covered += image.At(x, y, 3) == 200 ? 1 : 0;
            EXPECT_EQ(image.At(x, y, 3) == 200, x < 2 && y >= 3) << x << ", " << y;
        }
    }
    EXPECT_EQ(covered, 4);
}

TEST(FrameImageTest, SixteenAndThirtyTwoBitWorldsGiveSixteenBitSamples) {
    // 16 bits: the host's white is 32768, the PNG's 65535; beyond white clamps.
    const uint16_t host16[] = {0, 1, 16384, 32767, 32768, 40000};
    const uint16_t png16[] = {0, 2, 32768, 65533, 65535, 65535};
    const auto sixteen = World(PF_PixelFormat_ARGB64, 6, 1, 0, 0, 2,
                               [&](A_long x, A_long, int) { return host16[x]; });
    const auto image16 = nq::tool::FrameFromOutput(sixteen, 6, 1);
    ASSERT_EQ(image16.bits, 16);
    for (uint32_t x = 0; x < 6; ++x) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(image16.At(x, 0, c), png16[x]) << "16-bit value " << host16[x];
        }
    }

    // 32 bits: clamped to 0..1, NaN black.
    const float host32[] = {-0.5f, 0.0f, 0.25f, 1.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()};
    const uint16_t png32[] = {0, 0, 16384, 65535, 65535, 0};
    const auto thirtyTwo = World(PF_PixelFormat_ARGB128, 6, 1, 0, 0, 0,
                                 [&](A_long x, A_long, int) { return double(host32[x]); });
    const auto image32 = nq::tool::FrameFromOutput(thirtyTwo, 6, 1);
    ASSERT_EQ(image32.bits, 16);
    for (uint32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(image32.At(x, 0, 0), png32[x]) << "32-bit value " << host32[x];
    }
}

TEST(FrameImageTest, AFrameWithoutOutputIsTransparent) {
    SmartRenderResult result;
    result.outputFormat = PF_PixelFormat_ARGB32;
    const auto image = nq::tool::FrameFromOutput(result, 4, 3);
    EXPECT_EQ(image.samples, std::vector<uint16_t>(4 * 3 * 4, 0));
}

TEST(FrameImageTest, TooFewBytesForTheWorldFail) {
    auto result = World(PF_PixelFormat_ARGB32, 3, 3, 0, 0, 0, [](A_long, A_long, int) { return 1; });
    result.outputBytes.resize(20);
    EXPECT_THROW(nq::tool::FrameFromOutput(result, 3, 3), std::runtime_error);
}

// The camera's axes after the host's layer transform: rotate X, then Y,
// then Z applied to the camera (translate * Rx * Ry * Rz).
glm::dmat4 HostRotation(const std::array<double, 3>& degrees) {
    glm::dmat4 m(1.0);
    m = glm::rotate(m, glm::radians(degrees[0]), glm::dvec3(1, 0, 0));
    m = glm::rotate(m, glm::radians(degrees[1]), glm::dvec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(degrees[2]), glm::dvec3(0, 0, 1));
    return m;
}

TEST(FrameImageTest, LookAtRotationsTurnTheCameraToThePointOfInterestWithoutRoll) {
    const std::array<double, 3> positions[] = {{480, 270, -960}, {0, 0, 0}, {100, -50, 20}, {3, 4, 5},
                                               {0, 0, 0},         {0, 0, 0}};
    const std::array<double, 3> targets[] = {{480, 270, 0}, {10, 0, 0}, {-300, 400, -800}, {3, 4, -5},
                                             {0, 10, 0},    {0, -10, 0}};
    for (size_t i = 0; i < std::size(positions); ++i) {
        const auto rotation = nq::tool::LookAtRotations(positions[i], targets[i]);
        const glm::dmat4 m = HostRotation(rotation);
        const glm::dvec3 forward(m[2]);
        const glm::dvec3 right(m[0]);
        const glm::dvec3 wanted = glm::normalize(glm::dvec3(targets[i][0] - positions[i][0],
                                                            targets[i][1] - positions[i][1],
                                                            targets[i][2] - positions[i][2]));
        EXPECT_NEAR(glm::length(forward - wanted), 0.0, 1e-9) << "case " << i;
        // No roll: the right axis stays level (no Y), unless the camera
        // looks straight up or down.
        if (std::fabs(wanted.y) < 0.999) {
            EXPECT_NEAR(right.y, 0.0, 1e-9) << "case " << i;
            // Right is to the right of forward with +Y down: cross(down, forward).
            EXPECT_GT(glm::dot(right, glm::cross(glm::dvec3(0, 1, 0), wanted)), 0.0) << "case " << i;
        }
    }
    // The default camera looks along +Z unturned.
    const auto straight = nq::tool::LookAtRotations({480, 270, -960}, {480, 270, 0});
    EXPECT_NEAR(straight[0], 0.0, 1e-12);
    EXPECT_NEAR(straight[1], 0.0, 1e-12);
    EXPECT_NEAR(straight[2], 0.0, 1e-12);
}

}  // namespace
