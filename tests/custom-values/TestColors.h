/*
 * Five fixed colours, and a check that compares a colour's three channels one by one within a
 * tolerance.
 */
#pragma once

// Colours and a per-channel comparison the colour tests share.

#include <string>

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

namespace nq {

inline const glm::vec3 kRed(1.0f, 0.0f, 0.0f);
inline const glm::vec3 kGreen(0.0f, 1.0f, 0.0f);
inline const glm::vec3 kBlue(0.0f, 0.0f, 1.0f);
inline const glm::vec3 kWhite(1.0f);
inline const glm::vec3 kBlack(0.0f);

inline void ExpectColorNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance,
                            const std::string& what) {
    for (int i = 0; i < 3; ++i) {
        // EXPECT rather than ASSERT, so every channel that misses is reported, each tagged with
        // the caller's label and its index.
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
    }
}

}  // namespace nq
