// The masks of the effect's layer read as vector paths through the host's
// path suites, in full-resolution pixels whatever the call's downsampling.

#include <PluginBase/Parameters/AE/VectorPath2DQueryAE.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/ProjectModel.h>

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/ThreadContextAE.h>

#include "EffectHostFixture.h"
#include "HostCall.h"
#include <PluginBase/Exception.h>

namespace nq {
namespace {

// Runs the effect in a test host with one attached stream, no defined parameters and no footage
// source, on a layer named Solid whose masks the queries read.
class VectorPath2DQueryAETest : public nq::test::EffectHostTest {
protected:
    VectorPath2DQueryAETest()
        : EffectHostTest(&EffectMain,
                         {.defineParameters = false,
                          .attachedStreams = 1,
                          .footageSource = false,
                          .layerName = "Solid"}) {}

    void SetUp() override {
        EffectHostTest::SetUp();
        // Stop before adding masks when the base setup has already failed.
        if (HasFatalFailure()) {
            return;
        }
        host::ProjectLayer& layer = *mLayer;
        // A closed triangle of corners and an open curve with tangents, in
        // the host's coordinates at the call's downsampling.
        mModel.AddMask(layer, false, {{0, 0, 0, 0, 0, 0}, {30, 0, 0, 0, 0, 0}, {30, 40, 0, 0, 0, 0}});
        // Each vertex is position, in-tangent and out-tangent as x, y pairs, and the flag is the
        // open state: the triangle is closed, and this curve is open with out-tangent (5,0) at its
        // first vertex and in-tangent (-5,0) at its second.
        mModel.AddMask(layer, true, {{10, 20, 0, 0, 5, 0}, {110, 20, -5, 0, 0, 0}});
    }

    // One running host call at the given downsampling.
    class Call : public nq::test::HostCall {
    public:
        Call(VectorPath2DQueryAETest& test, PF_RationalScale x, PF_RationalScale y)
            : HostCall(test.mHost, PF_Cmd_SMART_RENDER, In(test, x, y)) {}

    private:
        // Starts from the effect's usual in-data and overrides only the two downsample factors.
        static PF_InData In(VectorPath2DQueryAETest& test, PF_RationalScale x, PF_RationalScale y) {
            PF_InData in = EffectIn(test.mEffect);
            in.downsample_x = x;
            in.downsample_y = y;
            return in;
        }
    };
};

TEST_F(VectorPath2DQueryAETest, MasksAtFullResolution) {
    {
        // Downsampling of 1/2 in x and 1/4 in y, so host units scale by 2 and 4 to reach
        // full-resolution pixels.
        Call call(*this, {1, 2}, {1, 4});
        AEGP::Suites suites;
        const VectorPath2DQueryAE query(suites, Time{0, 1, 25});
        ASSERT_EQ(query.GetNumPaths(), 2);

        const auto triangle = query.GetPath(0);
        EXPECT_FALSE(triangle->IsOpen());
        EXPECT_EQ(triangle->GetNumSegments(), 3);
        const VectorPath2DVertex corner = triangle->GetVertex(2);
        // Host vertex (30,40) times (2,4) is (60,160).
        EXPECT_EQ(corner.pos, glm::vec2(60.0f, 160.0f));
        EXPECT_EQ(corner.type, VectorPath2DVertexType::Corner);
        // The closing segment, 50 host pixels long: evenly spaced by length.
        const auto closing = triangle->GetSegmentPoints(2, 3);
        ASSERT_EQ(closing.size(), 3u);
        EXPECT_NEAR(closing[0].x, 60.0f, 1e-3f);
        EXPECT_NEAR(closing[0].y, 160.0f, 1e-3f);
        // In pixels the segment runs from (60,160) to (0,0), so the middle of three samples is
        // (30,80).
        EXPECT_NEAR(closing[1].x, 30.0f, 1e-3f);
        EXPECT_NEAR(closing[1].y, 80.0f, 1e-3f);
        EXPECT_NEAR(closing[2].x, 0.0f, 1e-3f);
        EXPECT_NEAR(closing[2].y, 0.0f, 1e-3f);
        // Zero samples give an empty list, as with the plain data class.
        EXPECT_TRUE(triangle->GetSegmentPoints(0, 0).empty());

        const auto curve = query.GetPath(1);
        EXPECT_TRUE(curve->IsOpen());
        EXPECT_EQ(curve->GetNumSegments(), 1);
        const VectorPath2DVertex start = curve->GetVertex(0);
        // (10,20) scales to (20,80) and out-tangent (5,0) to (10,0); this vertex, which has a
        // tangent, reads as Bezier.
        EXPECT_EQ(start.pos, glm::vec2(20.0f, 80.0f));
        EXPECT_EQ(start.tanOut, glm::vec2(10.0f, 0.0f));
        EXPECT_EQ(start.type, VectorPath2DVertexType::Bezier);
        const auto middle = curve->GetSegmentPoints(0, 1);
        ASSERT_EQ(middle.size(), 1u);
        // Both ends sit at host y 20, which is 80 in pixels, and both tangents are horizontal, so
        // the midpoint stays at y 80.
        EXPECT_NEAR(middle[0].y, 80.0f, 1e-3f);
        // One checkout for each of the two paths still alive here.
        EXPECT_EQ(mModel.LivePathCheckouts(), 2);
    }
    // Leaving the scope destroys both paths and the query, and each checkout is checked back in.
    EXPECT_EQ(mModel.LivePathCheckouts(), 0);
    EXPECT_EQ(mModel.PathCheckins(), 2);
}

// A curve whose vertices sit away from the origin, with tangents in both
// axes: each tangent read is the host's relative tangent in full-resolution
// pixels, and the host's samples of the segment lie on the cubic that those
// vertices describe.
TEST_F(VectorPath2DQueryAETest, TangentsRelativeToTheirVertex) {
    // A third mask, index 2, on top of the two from SetUp.
    mModel.AddMask(*mLayer, true, {{40, 30, -7, 3, 12, 9}, {90, 50, -10, -15, 4, -6}});
    const struct {
        const char* name;
        PF_RationalScale x, y;
        glm::vec2 scale;  // full-resolution pixels per host unit
    } cases[] = {
        {"half resolution", {1, 2}, {1, 2}, {2.0f, 2.0f}},
        {"half by quarter", {1, 2}, {1, 4}, {2.0f, 4.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Call call(*this, c.x, c.y);
        AEGP::Suites suites;
        const VectorPath2DQueryAE query(suites, Time{0, 1, 25});
        const auto curve = query.GetPath(2);
        const VectorPath2DVertex a = curve->GetVertex(0);
        const VectorPath2DVertex b = curve->GetVertex(1);
        EXPECT_EQ(a.pos, glm::vec2(40.0f, 30.0f) * c.scale);
        EXPECT_EQ(a.tanIn, glm::vec2(-7.0f, 3.0f) * c.scale);
        EXPECT_EQ(a.tanOut, glm::vec2(12.0f, 9.0f) * c.scale);
        EXPECT_EQ(a.type, VectorPath2DVertexType::Bezier);
        EXPECT_EQ(b.pos, glm::vec2(90.0f, 50.0f) * c.scale);
        EXPECT_EQ(b.tanIn, glm::vec2(-10.0f, -15.0f) * c.scale);
        EXPECT_EQ(b.tanOut, glm::vec2(4.0f, -6.0f) * c.scale);

        // The cubic from the host's numbers, densely sampled.
        const glm::vec2 p0 = glm::vec2(40.0f, 30.0f) * c.scale;
        // Control points are each vertex plus its tangent: P1 = (40,30) + (12,9) and P2 = (90,50)
        // + (-10,-15).
        const glm::vec2 p1 = glm::vec2(52.0f, 39.0f) * c.scale;
        const glm::vec2 p2 = glm::vec2(80.0f, 35.0f) * c.scale;
        const glm::vec2 p3 = glm::vec2(90.0f, 50.0f) * c.scale;
        std::vector<glm::vec2> reference;
        // Each queried point must lie within 0.1 pixel of some dense reference sample; this checks
        // that it lies on the cubic without assuming how the host spaces its samples along t.
        constexpr int kSteps = 20000;
        for (int i = 0; i <= kSteps; ++i) {
            const float t = static_cast<float>(i) / kSteps;
            const float u = 1.0f - t;
            reference.push_back(u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3);
        }
        const auto points = curve->GetSegmentPoints(0, 65);
        ASSERT_EQ(points.size(), 65u);
        EXPECT_NEAR(points.front().x, p0.x, 1e-3f);
        EXPECT_NEAR(points.front().y, p0.y, 1e-3f);
        EXPECT_NEAR(points.back().x, p3.x, 1e-3f);
        EXPECT_NEAR(points.back().y, p3.y, 1e-3f);
        for (const glm::vec2& point : points) {
            float nearest = std::numeric_limits<float>::max();
            for (const glm::vec2& r : reference) {
                nearest = std::min(nearest, glm::distance(point, r));
            }
            EXPECT_LT(nearest, 0.1f) << point.x << ", " << point.y;
        }
    }
}

TEST_F(VectorPath2DQueryAETest, FullResolutionCallsKeepHostCoordinates) {
    Call call(*this, {1, 1}, {1, 1});
    AEGP::Suites suites;
    const VectorPath2DQueryAE query(suites, Time{0, 1, 25});
    // With no downsampling the vertex comes back exactly as added, (30,40).
    EXPECT_EQ(query.GetPath(0)->GetVertex(2).pos, glm::vec2(30.0f, 40.0f));
}

TEST_F(VectorPath2DQueryAETest, HostFailuresAreThrown) {
    Call call(*this, {1, 1}, {1, 1});
    AEGP::Suites suites;
    const VectorPath2DQueryAE query(suites, Time{0, 1, 25});
    // Only two masks exist, so index 7 throws the plugin's Exception.
    EXPECT_THROW((void)query.GetPath(7), Exception);
    // The next vertex-info call fails once. GetPath below still succeeds and only the vertex read
    // throws, so GetPath does not make that call; the vertex is fetched from the host when it is
    // asked for.
    mHost.Calls().FailCall("PF_PathVertexInfo", PF_Err_BAD_CALLBACK_PARAM, host::FaultMode::Once);
    const auto path = query.GetPath(0);
    EXPECT_THROW((void)path->GetVertex(0), Exception);
}

}  // namespace
}  // namespace nq
