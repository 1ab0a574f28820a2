/*
 * Turns an image into closed outlines. Each pixel's alpha or luma is compared against the
 * threshold to set one bit of a zero-filled Potrace bitmap. Potrace traces that bitmap, and
 * AddPath flattens each traced path into a polyline. All polylines are appended to one shared
 * points array, and each gets a ContourInfo holding its index range, bounds and sign. Finally
 * every point and bound is shifted by the image's offset. The two public functions differ only in
 * the mode they pass.
 */
#include "SourceContours.h"

#include <PluginBase/Misc/HalfFloat.h>

#include <potracelib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include <glm/common.hpp>
#include <glm/vec2.hpp>

namespace {

enum class ContourMode { Alpha, Luminance };

// Append merges a point into the previous one when both coordinates lie within kSameTracedPoint of
// it. A Bezier piece counts as flat when both control points lie within kFlatness pixels of its
// chord. kFlattenDepth bounds the halving.
constexpr double kSameTracedPoint = 0.0001;
constexpr double kFlatness = 0.75;
constexpr int kFlattenDepth = 16;

// Potrace packs a row into words of its own word size, most significant
// bit first.
constexpr int kWordBits = static_cast<int>(sizeof(potrace_word) * CHAR_BIT);

float Clamp01(float v) {
    // NaN compares false both ways and ends as 0 here.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// Maps one channel to [0, 1] by its format's range, reading through memcpy so that unaligned
// channels are allowed. A format outside the enum reads as 0.
float ReadChannelValue(const std::byte* channel, nq::ChannelFormat format) {
    switch (format) {
        case nq::ChannelFormat::U8:
            return Clamp01(static_cast<float>(std::to_integer<uint8_t>(*channel)) * 0.003921569f);
        case nq::ChannelFormat::U16: {
            uint16_t v;
            std::memcpy(&v, channel, sizeof v);
            return Clamp01(static_cast<float>(v) / 65535.0f);
        }
        case nq::ChannelFormat::I16: {
            // The host's 16-bit channel runs from 0 to 32768: read unsigned,
            // so that full white is 1 and not a negative number.
            uint16_t v;
            std::memcpy(&v, channel, sizeof v);
            return Clamp01(static_cast<float>(v) / 32767.0f);
        }
        case nq::ChannelFormat::F16: {
            uint16_t v;
            std::memcpy(&v, channel, sizeof v);
            return Clamp01(nq::HalfToFloat(v));
        }
        case nq::ChannelFormat::F32: {
            float v;
            std::memcpy(&v, channel, sizeof v);
            return Clamp01(v);
        }
    }
    return 0.0f;
}

// Alpha sits in channel 3 for RGBA and channel 0 for ARGB, where the color then starts at channel
// 1. RGB has no alpha, so in Alpha mode every pixel reads 1 and is inside for any threshold below
// 1. An Alpha-only image uses its one channel in both modes.
float PixelValue(const std::byte* pixel, const nq::ImageInfo& image, int32_t channelSize, ContourMode mode) {
    const auto channel = [&](int index) { return ReadChannelValue(pixel + index * channelSize, image.mChannelFormat); };
    const auto luma = [&](int first) {
        return Clamp01(0.2126f * channel(first) + 0.7152f * channel(first + 1) + 0.0722f * channel(first + 2));
    };
    switch (image.mPixelChannels) {
        case nq::PixelChannels::RGBA:
            return mode == ContourMode::Alpha ? channel(3) : luma(0);
        case nq::PixelChannels::RGB:
            return mode == ContourMode::Alpha ? 1.0f : luma(0);
        case nq::PixelChannels::Alpha:
            return channel(0);
        case nq::PixelChannels::ARGB:
            return mode == ContourMode::Alpha ? channel(0) : luma(1);
    }
    return 0.0f;
}

// One deleter type with two overloads lets unique_ptr free both Potrace objects with their
// matching free functions.
struct PotraceDeleter {
    void operator()(potrace_param_t* p) const { potrace_param_free(p); }
    void operator()(potrace_state_t* s) const { potrace_state_free(s); }
};

bool Differs(const glm::dvec2& a, const glm::dvec2& b) {
    return std::fabs(a.x - b.x) > kSameTracedPoint || std::fabs(a.y - b.y) > kSameTracedPoint;
}

// Skips a point that repeats the last one, so zero-length segments never enter the polyline.
void Append(std::vector<glm::dvec2>& line, const glm::dvec2& p) {
    if (line.empty() || Differs(line.back(), p)) {
        line.push_back(p);
    }
}

// Gives the perpendicular distance from p to the infinite line through a and b. When a and b
// coincide, it gives the distance from p to a instead.
double DistanceToLine(const glm::dvec2& p, const glm::dvec2& a, const glm::dvec2& b) {
    const glm::dvec2 d = b - a;
    const double length2 = d.x * d.x + d.y * d.y;
    if (length2 <= 1e-30) {
        const glm::dvec2 e = p - a;
        return std::sqrt(e.x * e.x + e.y * e.y);
    }
    return std::fabs(d.x * (p.y - a.y) - d.y * (p.x - a.x)) / std::sqrt(length2);
}

// Appends the cubic Bezier's end points of pieces flat within kFlatness;
// the depth bounds it at 2^depth pieces.
void FlattenBezier(std::vector<glm::dvec2>& line, const glm::dvec2& p0, const glm::dvec2& p1, const glm::dvec2& p2,
                   const glm::dvec2& p3, int depth) {
    // Halves the curve at t = 0.5 by de Casteljau while either control point strays farther than
    // kFlatness from the chord. The start point is already in line, so only each piece's end is
    // appended. A depth of 16 gives at most 65536 pieces.
    if (depth > 0 && std::max(DistanceToLine(p1, p0, p3), DistanceToLine(p2, p0, p3)) > kFlatness) {
        const glm::dvec2 p01 = 0.5 * (p0 + p1), p12 = 0.5 * (p1 + p2), p23 = 0.5 * (p2 + p3);
        const glm::dvec2 p012 = 0.5 * (p01 + p12), p123 = 0.5 * (p12 + p23);
        const glm::dvec2 mid = 0.5 * (p012 + p123);
        FlattenBezier(line, p0, p01, p012, mid, depth - 1);
        FlattenBezier(line, mid, p123, p23, p3, depth - 1);
        return;
    }
    Append(line, p3);
}

glm::dvec2 ToVec(const potrace_dpoint_t& p) { return {p.x, p.y}; }

void AddPath(const potrace_path_t& path, SourceContours& result) {
    const potrace_curve_t& curve = path.curve;
    if (curve.n < 1) {
        return;
    }
    // Potrace paths are closed: segment i starts where segment i − 1 ends, so the walk starts at
    // the end of the last segment. A CURVETO uses c[i][0] and c[i][1] as control points. A corner
    // runs through vertex c[i][1] to c[i][2].
    const int n = curve.n;
    std::vector<glm::dvec2> line;
    glm::dvec2 current = ToVec(curve.c[n - 1][2]);
    line.push_back(current);
    for (int i = 0; i < n; ++i) {
        const glm::dvec2 end = ToVec(curve.c[i][2]);
        if (curve.tag[i] == POTRACE_CURVETO) {
            FlattenBezier(line, current, ToVec(curve.c[i][0]), ToVec(curve.c[i][1]), end, kFlattenDepth);
        } else {
            Append(line, ToVec(curve.c[i][1]));
            Append(line, end);
        }
        current = end;
    }
    // The last appended end usually equals the start already. The first point is repeated only
    // when it does not. A line with fewer than three points is dropped as collapsed.
    if (line.size() >= 3 && Differs(line.front(), line.back())) {
        line.push_back(line.front());
    }
    if (line.size() < 3) {
        return;
    }
    ContourInfo info;
    // endPoint is exclusive. For example, a first outline of 10 points spans [0, 10), and the next
    // one starts at index 10.
    info.firstPoint = static_cast<int32_t>(result.points.size());
    info.pointCount = static_cast<int32_t>(line.size());
    info.endPoint = info.firstPoint + info.pointCount;
    // Potrace marks outer boundaries with '+' and holes with '-'.
    info.isOuter = path.sign == '+' ? 1 : 0;
    info.boundsMin = glm::vec2(static_cast<float>(line[0].x), static_cast<float>(line[0].y));
    info.boundsMax = info.boundsMin;
    for (const glm::dvec2& p : line) {
        const glm::vec2 point(static_cast<float>(p.x), static_cast<float>(p.y));
        info.boundsMin = glm::min(info.boundsMin, point);
        info.boundsMax = glm::max(info.boundsMax, point);
        result.points.push_back(point);
    }
    result.contours.push_back(info);
}

SourceContours ExtractContours(const nq::ImageInfo& image, float threshold, ContourMode mode) {
    SourceContours result;
    if (image.mData == nullptr || image.mWidth < 1 || image.mHeight < 1 || image.mRowBytes < 1) {
        return result;
    }
    const int32_t channelSize = nq::GetChannelSize(image.mChannelFormat);
    const int32_t channelCount = nq::GetChannelsCount(image.mPixelChannels);
    if (channelSize < 1 || channelCount < 1) {
        return result;
    }
    result.origin = glm::vec2(static_cast<float>(image.mOffsetX), static_cast<float>(image.mOffsetY));
    result.size = glm::vec2(static_cast<float>(image.mWidth), static_cast<float>(image.mHeight));
    // The threshold is clamped to [0, 1], and NaN becomes 0, so then any value above zero counts
    // as inside.
    const float t = std::isnan(threshold) ? 0.0f : std::clamp(threshold, 0.0f, 1.0f);

    const size_t width = static_cast<size_t>(image.mWidth);
    const size_t height = static_cast<size_t>(image.mHeight);
    // Rows are rounded up to whole words. With 64-bit words, a width of 100 takes 2 words, and the
    // 28 bits past the edge stay zero from the value-initialized array.
    const size_t wordsPerRow = (width + kWordBits - 1) / kWordBits;
    std::unique_ptr<potrace_word[]> words;
    // A failed allocation gives a result with origin and size set but no contours, instead of
    // throwing.
    try {
        words.reset(new potrace_word[wordsPerRow * height]());
    } catch (const std::bad_alloc&) {
        return result;
    }
    const size_t pixelBytes = static_cast<size_t>(channelSize) * static_cast<size_t>(channelCount);
    const auto* data = static_cast<const std::byte*>(image.mData);
    for (size_t y = 0; y < height; ++y) {
        const std::byte* row = data + y * static_cast<size_t>(image.mRowBytes);
        potrace_word* bits = words.get() + y * wordsPerRow;
        for (size_t x = 0; x < width; ++x) {
            if (PixelValue(row + x * pixelBytes, image, channelSize, mode) > t) {
                // Pixel x sets bit x % kWordBits counted from the most significant bit of word x /
                // kWordBits. For example, x = 0 sets the top bit of word 0.
                bits[x / kWordBits] |= potrace_word{1} << (kWordBits - 1 - static_cast<int>(x % kWordBits));
            }
        }
    }

    potrace_bitmap_t bitmap{};
    bitmap.w = image.mWidth;
    bitmap.h = image.mHeight;
    // dy is the stride between rows, counted in words.
    bitmap.dy = static_cast<int>(wordsPerRow);
    bitmap.map = words.get();
    const std::unique_ptr<potrace_param_t, PotraceDeleter> parameters(potrace_param_default());
    if (!parameters) {
        return result;
    }
    // A failed trace also leaves origin and size set with no contours.
    const std::unique_ptr<potrace_state_t, PotraceDeleter> state(potrace_trace(parameters.get(), &bitmap));
    if (!state || state->status != POTRACE_STATUS_OK) {
        return result;
    }
    for (const potrace_path_t* path = state->plist; path != nullptr; path = path->next) {
        AddPath(*path, result);
    }
    // Potrace works from (0, 0), so points and bounds are moved by the image offset afterwards.
    // This shift is skipped when the offset is zero.
    if (result.origin != glm::vec2(0.0f)) {
        for (glm::vec2& p : result.points) {
            p += result.origin;
        }
        for (ContourInfo& info : result.contours) {
            info.boundsMin += result.origin;
            info.boundsMax += result.origin;
        }
    }
    return result;
}

}  // namespace

SourceContours ExtractContoursByAlpha(const nq::ImageInfo& image, float threshold) {
    return ExtractContours(image, threshold, ContourMode::Alpha);
}

SourceContours ExtractContoursByLuminance(const nq::ImageInfo& image, float threshold) {
    return ExtractContours(image, threshold, ContourMode::Luminance);
}
