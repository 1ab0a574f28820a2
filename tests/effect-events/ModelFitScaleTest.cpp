// The model fit's arithmetic without a host, against values worked out here:
// the align scale that fills 80 % of the composition along the tighter axis.

#include "ModelFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

TEST(ModelFitScale, FillsEightyPercentAlongTheTighterAxis) {
    struct Case {
        float w, h, scale;
        int32_t width, height;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {500.0f, 500.0f, 1.0f, 1920, 1080, 0.8 * 1080.0 / 500.0},
        // An OBJ spanning 2 x 1 units at 1000 scene units each.
        {2.0f, 1.0f, GetObjUnitScale(), 1920, 1080, 0.8 * std::min(1920.0 / 2000.0, 1080.0 / 1000.0)},
        {2.0f, 1.0f, GetObjUnitScale(), 4000, 1000, 0.8 * std::min(4000.0 / 2000.0, 1000.0 / 1000.0)},
        // Extent on one axis only: that axis decides.
        {0.0f, 200.0f, 1.0f, 1920, 1080, 0.8 * 1080.0 / 200.0},
        {400.0f, 0.0f, 1.0f, 1920, 1080, 0.8 * 1920.0 / 400.0},
        // No extent at all (a single vertex): no scale.
        {0.0f, 0.0f, 1.0f, 1920, 1080, std::nullopt},
        {1e-8f, 1e-8f, 1.0f, 1920, 1080, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.scale << " in " << c.width << " x "
                                        << c.height);
        const auto scale = ComputeModelFitScale({c.w, c.h}, c.scale, c.width, c.height);
        ASSERT_EQ(scale.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_NEAR(*scale, *c.expected, 1e-12);
        }
    }
}

}  // namespace
