// The Fit Model button through the host: the align anchor, translation and
// scale it writes for spheres and boxes, checked against the fit worked out
// here from the composition's size, and the warnings that leave every value
// as it was.

#include "EffectEventsFixture.h"

#include "ModelFit.h"

#include <PackedParameters.h>

#include <algorithm>
#include <string>
#include <vector>

namespace events_test {
namespace {

namespace P = ParamInd;

class ModelFit : public EffectEvents {
protected:
    void SetUp() override {
        EffectEvents::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Values a fit must replace.
        SetValue(P::ModelAlign_alignAnchorPoint, [](PF_ParamDefUnion& u) {
            u.point3d_d.x_value = 11.0;
            u.point3d_d.y_value = 12.0;
            u.point3d_d.z_value = 13.0;
        });
        SetValue(P::ModelAlign_alignTranslation, [](PF_ParamDefUnion& u) {
            u.point3d_d.x_value = 21.0;
            u.point3d_d.y_value = 22.0;
            u.point3d_d.z_value = 23.0;
        });
        SetFloat(P::ModelAlign_alignScale, 55.0);
    }

    void ExpectPoint(int position, double x, double y, double z) {
        const PF_ParamDef def = Value(position);
        EXPECT_NEAR(def.u.point3d_d.x_value, x, 1e-9) << "parameter " << position;
        EXPECT_NEAR(def.u.point3d_d.y_value, y, 1e-9) << "parameter " << position;
        EXPECT_NEAR(def.u.point3d_d.z_value, z, 1e-9) << "parameter " << position;
    }

    void ExpectUntouched() {
        ExpectPoint(P::ModelAlign_alignAnchorPoint, 11.0, 12.0, 13.0);
        ExpectPoint(P::ModelAlign_alignTranslation, 21.0, 22.0, 23.0);
        EXPECT_EQ(Value(P::ModelAlign_alignScale).u.fs_d.value, 55.0);
    }

    void ExpectOneDialog(const std::string& title, const std::string& text) {
        ASSERT_EQ(Dialogs().size(), 1u);
        EXPECT_EQ(Dialogs()[0].title, title);
        EXPECT_EQ(Dialogs()[0].texts, (std::vector<std::string>{text, "OK"}));
    }
};

TEST_F(ModelFit, SphereAndBoxFillEightyPercentOfTheComposition) {
    struct Case {
        const char* what;
        int sourceType;
        std::vector<std::pair<int, double>> sizes;
        double percent;  // 80 % of the tighter of width / w and height / h, in percent
    };
    const std::vector<Case> cases = {
        // 0.8 * min(1920 / 500, 1080 / 500) = 1.728
        {"sphere of diameter 500", 2, {{P::WiresSource_diameter, 500.0}}, 172.8},
        // 0.8 * min(1920 / 3000, 1080 / 3000) = 0.288
        {"sphere wider than the composition", 2, {{P::WiresSource_diameter, 3000.0}}, 28.8},
        // 0.8 * min(1920 / 400, 1080 / 100) = 3.84: the width is tighter
        {"wide box",
         3,
         {{P::WiresSource_width, 400.0}, {P::WiresSource_height, 100.0}, {P::WiresSource_depth, 50.0}},
         384.0},
        // 0.8 * min(1920 / 100, 1080 / 600) = 1.44: the height is tighter;
        // the depth is not part of the fit
        {"tall box",
         3,
         {{P::WiresSource_width, 100.0}, {P::WiresSource_height, 600.0}, {P::WiresSource_depth, 5000.0}},
         144.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPopup(P::WiresSource_sourceType, c.sourceType);
        for (const auto& [position, value] : c.sizes) {
            SetFloat(position, value);
        }
        const auto result = Press(P::ModelAlign_fitModel);
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
        ExpectPoint(P::ModelAlign_alignAnchorPoint, 0.0, 0.0, 0.0);
        ExpectPoint(P::ModelAlign_alignTranslation, 0.0, 0.0, 0.0);
        EXPECT_NEAR(Value(P::ModelAlign_alignScale).u.fs_d.value, c.percent, 1e-9);
        EXPECT_TRUE(Dialogs().empty());
    }
}

TEST_F(ModelFit, EmptySizesWarnAndChangeNothing) {
    struct Case {
        const char* what;
        int sourceType;
        std::vector<std::pair<int, double>> sizes;
        const char* warning;
    };
    const char* box = "Rounded box width, height and depth must be greater than zero.";
    const std::vector<Case> cases = {
        {"sphere of diameter 0", 2, {{P::WiresSource_diameter, 0.0}}, "Sphere diameter must be greater than zero."},
        {"box of depth 0",
         3,
         {{P::WiresSource_width, 400.0}, {P::WiresSource_height, 100.0}, {P::WiresSource_depth, 0.0}},
         box},
        {"box of width 0",
         3,
         {{P::WiresSource_width, 0.0}, {P::WiresSource_height, 100.0}, {P::WiresSource_depth, 10.0}},
         box},
        {"box of height 0",
         3,
         {{P::WiresSource_width, 10.0}, {P::WiresSource_height, 0.0}, {P::WiresSource_depth, 10.0}},
         box},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mModel.Scripts().Clear();
        SetPopup(P::WiresSource_sourceType, c.sourceType);
        for (const auto& [position, value] : c.sizes) {
            SetFloat(position, value);
        }
        const auto result = Press(P::ModelAlign_fitModel);
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
        ExpectOneDialog("Warning", c.warning);
        ExpectUntouched();
    }
}

TEST_F(ModelFit, ObjModelWithoutAFileAsksForOne) {
    SetPopup(P::WiresSource_sourceType, 1);
    const auto result = Press(P::ModelAlign_fitModel);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    ExpectOneDialog("Warning",
                    "Please import an obj file, add it to a composition and select in popup \"Obj Model\" to apply "
                    "a model.");
    ExpectUntouched();
}

TEST_F(ModelFit, ObjModelsAndContoursFailByNameInThisBuild) {
    // An OBJ file chosen in the Obj Model parameter.
    nq::host::ProjectItem& footage = mModel.AddFootageItem("cube.obj", u"/models/cube.obj", 0, 0);
    nq::host::ProjectLayer& layer = mModel.AddLayer(*mComp, &footage);
    Stream(HostIndex(P::WiresSource_objModel)).value.layer_id = layer.id;

    SetPopup(P::WiresSource_sourceType, 1);
    const auto obj = Press(P::ModelAlign_fitModel);
    EXPECT_NE(obj.err, PF_Err_NONE);
    EXPECT_NE(obj.message.find("Fitting an OBJ model is not available in this build."), std::string::npos)
        << obj.message;
    ExpectUntouched();

    SetPopup(P::WiresSource_sourceType, 0);
    const auto contours = Press(P::ModelAlign_fitModel);
    EXPECT_NE(contours.err, PF_Err_NONE);
    EXPECT_NE(contours.message.find("not available in this build."), std::string::npos) << contours.message;
    ExpectUntouched();
    EXPECT_TRUE(Dialogs().empty());
}

}  // namespace
}  // namespace events_test
