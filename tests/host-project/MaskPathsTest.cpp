// Mask path wrappers: checked-out outlines checked in exactly once, segment
// preparations always cleaned up, vertices and arc-length sampling.

#include "ProjectFixture.h"

#include <PluginBase/AE/AEGPMaskPaths.h>
#include <PluginBase/Exception.h>

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;

// Every test adds two masks to the effect's layer, and the paths are looked up by index 0 and 1.
// Each vertex is x, y, then tangent in x and y, then tangent out x and y.
class MaskPathsTest : public ProjectTest {
public:
    void SetUp() override {
        ProjectTest::SetUp();
        // An open straight mask of length 100, and a closed triangle.
        mModel.AddMask(*mLayer, true, {{10, 20, 0, 0, 0, 0}, {110, 20, 0, 0, 0, 0}});
        mModel.AddMask(*mLayer, false, {{0, 0, 0, 0, 0, 0}, {30, 0, 0, 0, 0, 0}, {30, 40, 0, 0, 0, 0}});
    }
};

TEST_F(MaskPathsTest, PathsVerticesAndSegments) {
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        const nq::AEGP::Effect effect = suites.GetEffect();
        const nq::AEGP::PathQuery query = effect.GetPathQuery();
        ASSERT_EQ(query.GetNumPaths(), 2);

        const nq::AEGP::Path open = query.GetPath(0, 0, 1, 25);
        EXPECT_TRUE(open.IsOpen());
        // An open path of two vertices has one segment, while the closed triangle has three. Its
        // third segment closes from (30, 40) back to (0, 0), a length of 50.
        EXPECT_EQ(open.GetNumSegments(), 1);
        const PF_PathVertex v = open.GetVertexInfo(1);
        EXPECT_EQ(v.x, 110.0);
        EXPECT_EQ(v.y, 20.0);
        {
            nq::AEGP::PathSegment segment = open.GetSegment(0, 10);
            // The segment runs from (10, 20) to (110, 20), so it is 100 long, and the point at
            // length 25 is (10 + 25, 20).
            EXPECT_NEAR(segment.GetLength(), 100.0, 1e-9);
            const nq::AEGP::PathPoint p = segment.EvalAtLength(25.0);
            EXPECT_NEAR(p.x, 35.0, 1e-9);
            EXPECT_NEAR(p.y, 20.0, 1e-9);
        }

        const nq::AEGP::Path closed = query.GetPath(1, 0, 1, 25);
        EXPECT_FALSE(closed.IsOpen());
        EXPECT_EQ(closed.GetNumSegments(), 3);
        nq::AEGP::PathSegment closing = closed.GetSegment(2, 50);
        EXPECT_NEAR(closing.GetLength(), 50.0, 1e-9);
        // Both paths stay checked out until the scope ends. At that point each is checked in once,
        // and each of the two segments is cleaned up once.
        EXPECT_EQ(mModel.LivePathCheckouts(), 2);
    }
    EXPECT_EQ(mModel.PathCheckins(), 2);
    EXPECT_EQ(mHost.Calls().Count("PF_PathCleanupSegLength"), 2);
}

// The host hands tangents relative to their vertex, not as end points.
TEST_F(MaskPathsTest, VertexTangentsAreRelativeToTheVertex) {
    // This third mask, index 2, has non-zero tangents. The expected values equal the inputs, so
    // GetVertexInfo does not add the vertex position to its tangents.
    mModel.AddMask(*mLayer, true, {{40, 30, -7, 3, 12, 9}, {90, 50, -10, -15, 4, -6}});
    Call call(*this);
    nq::AEGP::Suites suites;
    const nq::AEGP::Path curve = suites.GetEffect().GetPathQuery().GetPath(2, 0, 1, 25);
    const struct {
        A_long index;
        PF_PathVertex expected;
    } cases[] = {
        {0, {40, 30, -7, 3, 12, 9}},
        {1, {90, 50, -10, -15, 4, -6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const PF_PathVertex v = curve.GetVertexInfo(c.index);
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.tan_in_x, c.expected.tan_in_x);
        EXPECT_EQ(v.tan_in_y, c.expected.tan_in_y);
        EXPECT_EQ(v.tan_out_x, c.expected.tan_out_x);
        EXPECT_EQ(v.tan_out_y, c.expected.tan_out_y);
    }
}

TEST_F(MaskPathsTest, MovedPathIsCheckedInOnceByItsNewOwner) {
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        const nq::AEGP::Effect effect = suites.GetEffect();
        std::optional<nq::AEGP::Path> source(effect.GetPathQuery().GetPath(0, 0, 1, 25));
        // After the move the source is empty, so destroying it through reset checks nothing in.
        // Only the target checks the path in, when the scope ends.
        const nq::AEGP::Path target = std::move(*source);
        EXPECT_TRUE(source->IsEmpty());
        source.reset();
        EXPECT_EQ(mHost.Calls().Count("PF_CheckinPath"), 0);
        EXPECT_TRUE(target.IsOpen());
    }
    EXPECT_EQ(mHost.Calls().Count("PF_CheckinPath"), 1);
    EXPECT_EQ(mModel.PathCheckins(), 1);
}

// Index 5 does not exist, so PF_PathInfo fails with PF_Err_INVALID_INDEX before any checkout is
// made, leaving nothing to check in.
TEST_F(MaskPathsTest, FailedPathInfoMakesNoCheckout) {
    Call call(*this);
    nq::AEGP::Suites suites;
    const nq::AEGP::Effect effect = suites.GetEffect();
    EXPECT_TRUE(nq::test::Throws(
        [&] { effect.GetPathQuery().GetPath(5, 0, 1, 25); },
        nq::test::InFunction("nq::AEGP::PathQuery::GetPath",
                             "Failed to call GetSuites().PathQuerySuite1()->PF_PathInfo(mEffectPtr, ind, &pathID)",
                             PF_Err_INVALID_INDEX)));
    EXPECT_EQ(mHost.Calls().Count("PF_CheckoutPath"), 0);
}

}  // namespace
