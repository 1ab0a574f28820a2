#pragma once

// Depth of field by accumulation: the tile is drawn once per lens sample,
// each time from a camera moved sideways by the sample while the plane at
// the camera's focus distance stays in place, and the views are averaged on
// the GPU (DepthOfFieldPasses.h). The frame (FrameRenderContext) draws the
// views; this holds the samples and their sum.

#include "FrameCache.h"

#include <PluginBase/CameraInfo.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

// The unit lens offsets of `count` samples (at least one is made) for a
// DOFShiftType `pattern`:
// - Random: points uniform on the unit disc;
// - Circle: evenly round the unit circle from angle 0;
// - CircleWithNoiseStep: round the circle, each angle placed at random in
//   the middle 40 % of its step;
// - the Center_ kinds end with the centre (0, 0); Center_Random_ goes once
//   round a circle of (count - 1) / 2 noisy steps first, then over the
//   second half of a circle of count - 1 noisy steps;
// - any other value: every sample at the centre.
// Random numbers come from a 32-bit Mersenne Twister (std::mt19937) seeded
// with `seed`, each taking the top 24 bits of one draw: the same seed gives
// the same offsets.
std::vector<glm::vec2> MakeLensSamples(int32_t pattern, int32_t count, int32_t seed);

// The lens scale (blur level x aperture / 2, in pixels) that turns a unit
// offset into the camera's shift. 0 where the camera gives no focus plane
// to keep in place: no composition camera (focus distance 0), a focus
// distance that is not positive, or values whose shift of the frustum would
// not be finite. Every view is then the plain one.
float GetLensScale(const nq::CameraInfo& camera);

// The lens offset of each view (sample i scaled by `scale`) and whether the
// view must be drawn: a view whose offset equals the one before it is the
// same picture, so the drawn one is accumulated again instead. With a lens
// scale of 0 (no focus plane) one view is drawn for all of them.
struct LensView {
    glm::vec2 offset{0.0f};
    bool draw = true;
};
std::vector<LensView> MakeLensViews(const std::vector<glm::vec2>& samples, float scale);

// The sum of a tile's views in the cache's accumulation texture and the
// resolve that leaves their average (premultiplied, as every view) in the
// target. The frame draws each view into the target and adds it here, all
// through one list. Lives for one recording, on the cache's thread.
class LensViewAccumulation {
public:
    // Makes the passes and the accumulation texture for `target`, for
    // `viewCount` views of width x height pixels.
    LensViewAccumulation(Cache& cache, nq::render::Device& device, nq::render::Texture& target, int32_t width,
                         int32_t height, size_t viewCount);

    // Adds the view now in the target; the first view sets the sum.
    void Add(nq::CommandListWrapper& list, bool first);
    // Draws the average of the views into the target.
    void Resolve(nq::CommandListWrapper& list);

private:
    Cache& mCache;
    nq::render::Texture& mTarget;
    int32_t mWidth;
    int32_t mHeight;
    DOFConstants mConstants;
};
