// The masks of the effect's layer through the getters, at the call's time
// and at any time, in full-resolution pixels whatever the downsampling.

#include "ParamsHostFixture.h"

#include <PluginBase/Parameters/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/Parameters/VectorPath2D.h>

namespace params4 {
namespace {

// Adds two masks to the effect's layer after the base setup: a closed three-vertex path first and
// an open two-vertex one second, so each query below should report exactly two paths in that
// order.
class GetterMaskPathsTest : public ParamsHostTest {
protected:
    void SetUp() override {
        ParamsHostTest::SetUp();
        // In the host's coordinates at the call's downsampling.
        mModel.AddMask(*mLayer, false, {{0, 0, 0, 0, 0, 0}, {30, 0, 0, 0, 0, 0}, {30, 40, 0, 0, 0, 0}});
        // Passing true makes this mask open. The fifth and sixth numbers of its first vertex come
        // back as that vertex's out-tangent (5, 0), which is why that vertex reads as Bezier while
        // the triangle's all-zero vertices read as corners.
        mModel.AddMask(*mLayer, true, {{10, 20, 0, 0, 5, 0}, {110, 20, -5, 0, 0, 0}});
    }
};

TEST_F(GetterMaskPathsTest, MasksInFullResolutionPixels) {
    const struct {
        const char* name;
        // Downsampling ratios per axis: {1, 2} means half resolution, so each host unit is two
        // full-resolution pixels.
        PF_RationalScale x, y;
        float sx, sy;  // full-resolution pixels per host unit
    } cases[] = {
        {"full resolution", {1, 1}, {1, 1}, 1.0f, 1.0f},
        {"half resolution", {1, 2}, {1, 2}, 2.0f, 2.0f},
        {"half by quarter", {1, 2}, {1, 4}, 2.0f, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are written before Run so that the command's in-data carries them.
        mEffect.InDataSettings().downsample_x = c.x;
        mEffect.InDataSettings().downsample_y = c.y;
        const auto result = Run(PF_Cmd_UPDATE_PARAMS_UI, 5, [&](PF_ParamDef** params) {
            nq::ParameterCurrentValueGetterAE getter(*mManager, mComposition, params);
            nq::ParameterTemporalValueGetterAE temporal(*mManager, mComposition);
            // The current getter reads at the command's frame 5. The temporal getter is asked at
            // frame 40 of time scale 25, and both results must carry the same geometry.
            const auto now = getter.GetVectorPath2DQuery();
            const auto later = temporal.DoGetVectorPath2DQuery(nq::Time{40, 1, 25});
            for (const nq::VectorPath2DQuery* query : {now.get(), later.get()}) {
                // An ASSERT failing inside the lambda leaves only the lambda, not the test.
                ASSERT_NE(query, nullptr);
                ASSERT_EQ(query->GetNumPaths(), 2);
                const auto triangle = query->GetPath(0);
                EXPECT_FALSE(triangle->IsOpen());
                EXPECT_EQ(triangle->GetNumSegments(), 3);
                // Worked case "half by quarter": the host vertex (30, 40) becomes (30 × 2, 40 × 4)
                // = (60, 160).
                EXPECT_EQ(triangle->GetVertex(2).pos, glm::vec2(30.0f * c.sx, 40.0f * c.sy));
                EXPECT_EQ(triangle->GetVertex(2).type, nq::VectorPath2DVertexType::Corner);
                // Segment 2 of the three is the closing one, from the last vertex back to the
                // first at (0, 0). The origin stays at the origin under any scale, and
                // near-equality allows float error on the computed point.
                const auto closing = triangle->GetSegmentPoints(2, 2);
                ASSERT_EQ(closing.size(), 2u);
                EXPECT_NEAR(closing.back().x, 0.0f, 1e-3f);
                EXPECT_NEAR(closing.back().y, 0.0f, 1e-3f);

                const auto curve = query->GetPath(1);
                EXPECT_TRUE(curve->IsOpen());
                const nq::VectorPath2DVertex start = curve->GetVertex(0);
                EXPECT_EQ(start.pos, glm::vec2(10.0f * c.sx, 20.0f * c.sy));
                // Only x of the tangent is non-zero, so at half resolution it reads (10, 0), and
                // its y stays 0 whatever the vertical scale.
                EXPECT_EQ(start.tanOut, glm::vec2(5.0f * c.sx, 0.0f));
                EXPECT_EQ(start.type, nq::VectorPath2DVertexType::Bezier);
            }
            // Every path is checked in again once its object goes.
            EXPECT_EQ(mModel.LivePathCheckouts(), 0);
        });
        // Any exception from the body comes back here as err and message instead of reaching the
        // test.
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    }
    // Two queries, two paths each and three cases give 2 × 2 × 3 = 12 check-ins.
    EXPECT_EQ(mModel.PathCheckins(), 2 * 2 * 3);
}

TEST_F(GetterMaskPathsTest, AFailedCheckoutNamesTheHostCall) {
    // Once: only the first PF_CheckoutPath fails, so later calls in the same host are unaffected.
    mHost.Calls().FailCall("PF_CheckoutPath", PF_Err_OUT_OF_MEMORY, nq::host::FaultMode::Once);
    const auto result = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_ParamDef** params) {
        nq::ParameterCurrentValueGetterAE getter(*mManager, mComposition, params);
        // GetPath(0) throws on the failed checkout, and EffectMain turns the exception into the
        // error code and message checked below.
        getter.GetVectorPath2DQuery()->GetPath(0);
    });
    EXPECT_EQ(result.err, PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(nqtest::Contains(result.message, "Failed to call GetSuites().PathQuerySuite1()->PF_CheckoutPath("))
        << result.message;
    // Even after the failure, no checkout may stay open.
    EXPECT_EQ(mModel.LivePathCheckouts(), 0);
}

}  // namespace
}  // namespace params4
