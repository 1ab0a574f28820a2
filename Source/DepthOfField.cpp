/*
 * Renders depth of field in one call. It makes the lens samples, scales them to view offsets, and
 * draws each distinct view into the target. After each view, a compute pass adds the target into
 * the cache's accumulation texture: DOFSet for the first view, DOFAccumulate for the rest. Finally
 * a full-viewport draw resolves the accumulation back into the target.
 */
#include "DepthOfField.h"

#include <PackedParameters.h>

#include <algorithm>
#include <cmath>
#include <random>

using nq::render::LoadAction;
using nq::render::TextureState;

std::vector<glm::vec2> MakeLensSamples(int32_t pattern, int32_t count, int32_t seed) {
    // At least one sample is always made, even for a count of 0 or less.
    const int32_t n = std::max(count, 1);
    std::mt19937 generator(static_cast<uint32_t>(seed));
    const auto uniform = [&generator] {
        // Keeps the top 24 bits of a 32-bit draw and multiplies by 2^-24, giving a value in [0,
        // 1). The largest draw gives 16777215/16777216.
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
        // Center_Random splits its samples in two. With n = 9, samples 0-3 use 4 steps and go once
        // round the circle. Samples 4-7 use 8 steps, and their own index puts them on steps 4-7,
        // the second half. Sample 8 is the centre.
        int32_t steps = centreLast ? n - 1 : n;
        if (type == DOFShiftType::Center_Random_CircleWithNoiseStep && i < (n - 1) / 2) {
            steps = (n - 1) / 2;
        }
        float angle = 0.0f;
        switch (type) {
            case DOFShiftType::Random: {
                const float u1 = uniform();
                const float u2 = uniform();
                // The square root of a uniform value spreads the points evenly over the disc's
                // area rather than crowding the centre.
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
                // Places the angle at a random fraction between 0.3 and 0.7 of step i.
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

// Blur level 10 with aperture 2 gives a scale of 10. Any non-finite input, or a focus distance
// that is not positive, gives 0.
float GetLensScale(const nq::CameraInfo& camera) {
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
        // The first view is always drawn; a later view is drawn only when its offset differs from
        // the previous one.
        views.push_back({offset, views.empty() || offset != views.back().offset});
    }
    return views;
}

void RenderDepthOfField(FrameRenderContext& frame, nq::CommandListWrapper& list, nq::render::Texture& target) {
    nq::ScopedMarker marker(list, "DepthOfField");
    Cache& cache = *frame.mCache;
    // The passes and an accumulation texture matching the target must exist before the loop
    // records any dispatch.
    cache.CreateDOFWrappers(*frame.mDevice);
    cache.UpdateAccumulationTexture(*frame.mDevice, target);
    nq::render::Texture& accumulation = *cache.mAccumulationTexture;

    const AllParameters& parameters = frame.mAllParameters;
    const std::vector<glm::vec2> samples = MakeLensSamples(
        parameters.renderSettings_dOFShiftType, parameters.renderSettings_dOFIterations,
        parameters.renderSettings_dOFRandomSeed);
    const float scale = GetLensScale(frame.mDrawContext->mCameraInfo);
    DOFConstants constants;
    constants.mWidth = static_cast<uint32_t>(frame.mOutputWidth);
    constants.mHeight = static_cast<uint32_t>(frame.mOutputHeight);
    // The reciprocal of the sample count, given to every pass; 8 samples give 0.125.
    constants.mInvFramesCount = static_cast<float>(1.0 / static_cast<double>(samples.size()));

    const std::vector<LensView> views = MakeLensViews(samples, scale);
    for (size_t i = 0; i < views.size(); ++i) {
        // A repeated view is still in the target: it is accumulated again.
        if (views[i].draw) {
            frame.RenderSingleFrame(list, views[i].offset, target);
        }
        DOFAccumulatePassBase& pass =
            i == 0 ? static_cast<DOFAccumulatePassBase&>(*cache.mDOFSet) : *cache.mDOFAccumulate;
        pass.SetConstants(constants);
        pass.SetInputTexture(&target);
        pass.SetOutputTexture(&accumulation);
        pass.Dispatch(list, frame.mOutputWidth, frame.mOutputHeight, 1);
    }

    DOFResolve& resolve = *cache.mDOFResolve;
    resolve.SetConstants(constants);
    resolve.SetInputTexture(&accumulation);
    // The resolve loads the target and draws over it, with no depth or stencil and a full-output
    // viewport and scissor. Its 6 vertices are two triangles.
    resolve.mColorAttachments = {
        {&target, static_cast<int32_t>(LoadAction::Load), static_cast<int32_t>(TextureState::RenderTarget)}};
    resolve.mDepthAttachment = nullptr;
    resolve.mStencilAttachment = nullptr;
    resolve.mViewport = {0.0f, 0.0f, static_cast<float>(frame.mOutputWidth), static_cast<float>(frame.mOutputHeight),
                         0.0f, 1.0f};
    resolve.mScissorRect = {0, 0, frame.mOutputWidth, frame.mOutputHeight};
    resolve.Draw(list, 0, 6);
    list.EndCopyEncoding();
}
