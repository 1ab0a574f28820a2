/*
 * Turns the host's rendered output world into a frame-sized RGBA image, and finds the camera
 * rotations that aim at a point. FrameFromOutput starts from a zeroed frame, checks the output
 * buffer's layout, then copies each output pixel to its place in the frame, clipping whatever
 * falls outside. 8-bit channels are copied as they are, while host 16-bit and float channels are
 * scaled to 0..65535, and the bits field records which of these two ranges the samples hold.
 * LookAtRotations builds the camera's axes and reads three Euler angles from them.
 */
#include "FrameImage.h"

#include <NqHost/WorldStore.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace nq::tool {

namespace {

uint16_t From16(uint16_t host) {
    // Values above the host's white clamp to it; adding half the divisor rounds, so white maps to
    // exactly 65535.
    const uint32_t clamped = std::min<uint32_t>(host, uint32_t(nq::host::kHost16BitWhite));
    return static_cast<uint16_t>((clamped * 65535u + uint32_t(nq::host::kHost16BitWhite) / 2u) /
                                 uint32_t(nq::host::kHost16BitWhite));
}

uint16_t FromFloat(float value) {
    // Zero, negatives and NaN all fail this test; 0.5 gives lround(32767.5) = 32768, and anything
    // above 1 gives 65535.
    if (!(value > 0.0f)) {
        return 0;  // NaN too
    }
    return static_cast<uint16_t>(std::lround(std::min(value, 1.0f) * 65535.0f));
}

using Vec3 = std::array<double, 3>;

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3 Normalize(const Vec3& v) {
    const double length = Length(v);
    return {v[0] / length, v[1] / length, v[2] / length};
}

}  // namespace

RgbaImage FrameFromOutput(const nq::host::SmartRenderResult& result, int32_t frameWidth, int32_t frameHeight) {
    RgbaImage image;
    image.width = uint32_t(frameWidth);
    image.height = uint32_t(frameHeight);
    image.bits = result.outputFormat == PF_PixelFormat_ARGB32 ? 8 : 16;
    // Pixels that the output world does not cover stay transparent black.
    image.samples.assign(size_t(frameWidth) * size_t(frameHeight) * 4u, 0);
    // An output that was never checked out gives that blank frame, not an error.
    if (!result.outputCheckedOut || result.outputBytes.empty()) {
        return image;
    }
    const int32_t pixelSize = nq::host::WorldStore::BytesPerPixel(result.outputFormat);
    // Throws when the format has no known pixel size, a row is shorter than its pixels or the
    // buffer is shorter than its rows.
    if (pixelSize == 0 || result.outputRowBytes < result.outputWidth * pixelSize ||
        result.outputBytes.size() < size_t(result.outputRowBytes) * size_t(result.outputHeight)) {
        throw std::runtime_error(fmt::format("the host's output world has pixel format {} and {} bytes for {} rows of {}",
                                             int(result.outputFormat), result.outputBytes.size(),
                                             result.outputHeight, result.outputRowBytes));
    }
    for (A_long y = 0; y < result.outputHeight; ++y) {
        // The output world can sit at an offset in the frame; 64-bit sums keep origin plus index
        // from overflowing.
        const int64_t frameY = int64_t(result.outputOriginY) + y;
        if (frameY < 0 || frameY >= frameHeight) {
            continue;
        }
        for (A_long x = 0; x < result.outputWidth; ++x) {
            const int64_t frameX = int64_t(result.outputOriginX) + x;
            if (frameX < 0 || frameX >= frameWidth) {
                continue;
            }
            // Rows advance by outputRowBytes, which may be larger than the pixels of the row.
            const uint8_t* p = result.outputBytes.data() + size_t(y) * size_t(result.outputRowBytes) +
                               size_t(x) * size_t(pixelSize);
            uint16_t argb[4] = {};
            for (int c = 0; c < 4; ++c) {
                switch (result.outputFormat) {
                case PF_PixelFormat_ARGB32: argb[c] = p[c]; break;
                case PF_PixelFormat_ARGB64: {
                    uint16_t value = 0;
                    std::memcpy(&value, p + 2 * c, 2);
                    argb[c] = From16(value);
                    break;
                }
                // Every other format with a known pixel size is read as four 32-bit floats.
                default: {
                    float value = 0.0f;
                    std::memcpy(&value, p + 4 * c, 4);
                    argb[c] = FromFloat(value);
                    break;
                }
                }
            }
            uint16_t* out = image.samples.data() + (size_t(frameY) * size_t(frameWidth) + size_t(frameX)) * 4u;
            // The host's order is alpha first; the image stores alpha last.
            out[0] = argb[1];
            out[1] = argb[2];
            out[2] = argb[3];
            out[3] = argb[0];
        }
    }
    return image;
}

std::array<double, 3> LookAtRotations(const std::array<double, 3>& position,
                                      const std::array<double, 3>& pointOfInterest) {
    const Vec3 forward = Normalize({pointOfInterest[0] - position[0], pointOfInterest[1] - position[1],
                                    pointOfInterest[2] - position[2]});
    // Right is up crossed with forward, and down is forward crossed with right. Aiming along +Z
    // gives right (1,0,0) and down (0,1,0), so r is the identity and every angle is 0.
    Vec3 right = Cross({0.0, 1.0, 0.0}, forward);
    // When forward lies along the Y axis the cross product vanishes, so +X is used as right.
    right = Length(right) < 1e-9 ? Vec3{1.0, 0.0, 0.0} : Normalize(right);
    const Vec3 down = Cross(forward, right);
    // r[row][column], the columns being the camera's axes in the world.
    const double r[3][3] = {{right[0], down[0], forward[0]},
                            {right[1], down[1], forward[1]},
                            {right[2], down[2], forward[2]}};
    // r = Rx(a) Ry(b) Rz(c): r[0][2] = sin b, r[1][2] = -sin a cos b,
    // r[2][2] = cos a cos b, r[0][0] = cos b cos c, r[0][1] = -cos b sin c.
    const double toDegrees = 180.0 / 3.14159265358979323846;
    // The clamp keeps rounding just past ±1 from making asin return NaN.
    const double b = std::asin(std::clamp(r[0][2], -1.0, 1.0));
    double a = 0.0;
    double c = 0.0;
    // When cos b is near 0, a and c turn about the same axis, so c stays 0. Aiming along +X gives
    // r[0][2] = 1, b = 90 and a = atan2(0, 1) = 0.
    if (std::fabs(std::cos(b)) > 1e-9) {
        a = std::atan2(-r[1][2], r[2][2]);
        c = std::atan2(-r[0][1], r[0][0]);
    } else {
        a = std::atan2(r[2][1], r[1][1]);
    }
    return {a * toDegrees, b * toDegrees, c * toDegrees};
}

}  // namespace nq::tool
