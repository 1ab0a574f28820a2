#pragma once

// The outlines of the source layer's visible shapes, traced on the CPU: the
// image is thresholded by alpha or by luminance into a one-bit bitmap, traced
// with Potrace, and Potrace's curves are flattened into closed polylines in
// the image's pixel coordinates shifted by its origin (x right, y down the
// rows). Outer boundaries and holes come back in one list.
//
// Pure functions of the image: no state, callable from any thread. Invalid
// images and failed traces give no contours, never an exception.

#include <PluginBase/ImageInfo.h>

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

// One outline; uploaded to the GPU as is.
struct ContourInfo {
    glm::vec2 boundsMin{0.0f};  // smallest x and y of its points
    glm::vec2 boundsMax{0.0f};  // largest x and y
    int32_t firstPoint = 0;     // index of its first point in SourceContours::points
    int32_t endPoint = 0;       // firstPoint + pointCount
    int32_t pointCount = 0;
    int32_t isOuter = 0;  // 1 for an outer boundary, 0 for a hole
};
static_assert(sizeof(ContourInfo) == 32, "ContourInfo is uploaded to the GPU as 32 bytes");

struct SourceContours {
    std::vector<ContourInfo> contours;
    std::vector<glm::vec2> points;  // the outlines one after another; each repeats its first point last
    glm::vec2 origin{0.0f};         // the image's offset
    glm::vec2 size{0.0f};           // the image's width and height
};

// A pixel is inside when its value is above the threshold (clamped to
// [0, 1]): alpha for ExtractContoursByAlpha, Rec. 709 luma for
// ExtractContoursByLuminance.
SourceContours ExtractContoursByAlpha(const nq::ImageInfo& image, float threshold);
SourceContours ExtractContoursByLuminance(const nq::ImageInfo& image, float threshold);
