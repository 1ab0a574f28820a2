/*
 * Makes the lens samples and view offsets for depth of field and sums the drawn views on the GPU.
 * The frame first builds a LensViewAccumulation for the target. It then draws each view into the
 * target and calls Add with first = true for the first view only. Resolve comes last and writes
 * the average back into the target. Every call records into the list it is given.
 */
#include "DepthOfField.h"

#include <PackedParameters.h>

#include <algorithm>
#include <cmath>
#include <random>

using nq::render::LoadAction;
using nq::render::TextureState;

std::vector<glm::vec2> MakeLensSamples(int32_t pattern, int32_t count, int32_t seed) {
    // At least one sample is always made.
    const int32_t n = std::max(count, 1);
    std::mt19937 generator(static_cast<uint32_t>(seed));
    const auto uniform = [&generator] {
        // The top 24 bits of a draw, times 2^-24, give a value in [0, 1).
        return static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f);
    };
    constexpr float kTwoPi = 6.2831855f;
    const auto type = static_cast<DOFShiftType>(pattern);
    const bool centreLast = type == DOFShiftType::Center_Circle || type == DOFShiftType::Center_CircleWithNoiseStep ||
                            type == DOFShiftType::Center_Random_CircleWithNoiseStep;

    std::vector<glm::vec2> samples;
    samples.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // A centre-last pattern reaches its centre before it would divide by
        // a step count of 0 (one sample).
        if (centreLast && i == n - 1) {
            samples.emplace_back(0.0f, 0.0f);
            continue;
        }
        int32_t steps = centreLast ? n - 1 : n;
        // For Center_Random with n = 9, samples 0-3 use 4 steps (one full turn). Samples 4-7 use 8
        // steps and land on steps 4-7, the second half. Sample 8 is the centre.
        if (type == DOFShiftType::Center_Random_CircleWithNoiseStep && i < (n - 1) / 2) {
            steps = (n - 1) / 2;
        }
        float angle = 0.0f;
        switch (type) {
            case DOFShiftType::Random: {
                const float u1 = uniform();
                const float u2 = uniform();
                // The square root makes the points uniform over the disc's area.
                const float radius = std::sqrt(u2);
                angle = kTwoPi * u1;
                samples.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
                continue;
            }
            case DOFShiftType::Circle:
            case DOFShiftType::Center_Circle:
                angle = static_cast<float>(i) * kTwoPi / static_cast<float>(steps);
                break;
            case DOFShiftType::CircleWithNoiseStep:
            case DOFShiftType::Center_CircleWithNoiseStep:
            case DOFShiftType::Center_Random_CircleWithNoiseStep: {
                const float step = kTwoPi / static_cast<float>(steps);
                // The angle falls between 0.3 and 0.7 of step i.
                angle = (uniform() * 0.4f + 0.3f) * step + static_cast<float>(i) * step;
                break;
            }
            default:
                samples.emplace_back(0.0f, 0.0f);
                continue;
        }
        samples.emplace_back(std::cos(angle), std::sin(angle));
    }
    return samples;
}

float GetLensScale(const nq::CameraInfo& camera) {
    // Blur level 10 and aperture 2 give 10. A focus distance that is not positive or not finite
    // gives 0.
    const float scale = camera.mDOFBlurLevel * 0.5f * camera.mDOFAperture;
    const float focus = camera.mDOFFocusDistance;
    if (!std::isfinite(scale) || !std::isfinite(focus) || !(focus > 0.0f)) {
        return 0.0f;
    }
    // The projection shifts the frustum by focal length x offset / focus.
    if (!std::isfinite(camera.mFocalLength * scale / focus)) {
        return 0.0f;
    }
    return scale;
}

std::vector<LensView> MakeLensViews(const std::vector<glm::vec2>& samples, float scale) {
    std::vector<LensView> views;
    views.reserve(samples.size());
    for (const glm::vec2& sample : samples) {
        const glm::vec2 offset = scale * sample;
        // The first view is always drawn; a later one only when its offset differs from the one
        // before it.
        views.push_back({offset, views.empty() || offset != views.back().offset});
    }
    return views;
}

LensViewAccumulation::LensViewAccumulation(Cache& cache, nq::render::Device& device, nq::render::Texture& target,
                                           int32_t width, int32_t height, size_t viewCount)
    : mCache(cache), mTarget(target), mWidth(width), mHeight(height) {
    // The passes and the accumulation texture for the target are made here, before any Add records
    // a dispatch. 4 views give a reciprocal of 0.25.
    cache.CreateDOFWrappers(device);
    cache.UpdateAccumulationTexture(device, target);
    mConstants.mWidth = static_cast<uint32_t>(width);
    mConstants.mHeight = static_cast<uint32_t>(height);
    mConstants.mInvFramesCount = static_cast<float>(1.0 / static_cast<double>(viewCount));
}

// Reads the target and writes the accumulation texture, over width x height threads. first must be
// true exactly once, for the first view, so the sum starts from that view rather than from earlier
// content.
void LensViewAccumulation::Add(nq::CommandListWrapper& list, bool first) {
    DOFAccumulatePassBase& pass =
        first ? static_cast<DOFAccumulatePassBase&>(*mCache.mDOFSet) : *mCache.mDOFAccumulate;
    pass.SetConstants(mConstants);
    pass.SetInputTexture(&mTarget);
    // The texture is taken from the cache on each call rather than kept as a member.
    pass.SetOutputTexture(mCache.mAccumulationTexture.get());
    pass.Dispatch(list, mWidth, mHeight, 1);
}

// Loads the target and draws over it with two triangles (6 vertices) over the whole tile, without
// depth or stencil.
void LensViewAccumulation::Resolve(nq::CommandListWrapper& list) {
    DOFResolve& resolve = *mCache.mDOFResolve;
    resolve.SetConstants(mConstants);
    resolve.SetInputTexture(mCache.mAccumulationTexture.get());
    resolve.mColorAttachments = {
        {&mTarget, static_cast<int32_t>(LoadAction::Load), static_cast<int32_t>(TextureState::RenderTarget)}};
    resolve.mDepthAttachment = nullptr;
    resolve.mStencilAttachment = nullptr;
    resolve.mViewport = {0.0f, 0.0f, static_cast<float>(mWidth), static_cast<float>(mHeight), 0.0f, 1.0f};
    resolve.mScissorRect = {0, 0, mWidth, mHeight};
    resolve.Draw(list, 0, 6);
}
