// The Fit Model button through the host: the align anchor, translation and
// scale it writes for spheres, boxes, OBJ models and the Source layer's
// contours, checked against the fit worked out here from the composition's
// size and the surface's extent, and the warnings that leave every value as
// it was.

#include "EffectEventsFixture.h"

#include "ModelFit.h"

#include <PackedParameters.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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

// An OBJ file chosen in the Obj Model parameter, written to a scratch file
// with the given text.
class ModelFitFiles : public ModelFit {
protected:
    void TearDown() override {
        ModelFit::TearDown();
        if (!mFolder.empty()) {
            std::filesystem::remove_all(mFolder);
        }
    }

    std::filesystem::path ChooseObj(const std::string& name, const std::optional<std::string>& text) {
        if (mFolder.empty()) {
            mFolder = std::filesystem::temp_directory_path() / ("mirvo-fit-" + std::to_string(::getpid()));
            std::filesystem::remove_all(mFolder);
            std::filesystem::create_directories(mFolder);
        }
        const std::filesystem::path path = mFolder / name;
        if (text) {
            std::ofstream(path, std::ios::binary) << *text;
        }
        const std::string utf8 = path.string();
        nq::host::ProjectItem& footage =
            mModel.AddFootageItem(name, std::u16string(utf8.begin(), utf8.end()), 0, 0);
        nq::host::ProjectLayer& layer = mModel.AddLayer(*mComp, &footage);
        Stream(HostIndex(P::WiresSource_objModel)).value.layer_id = layer.id;
        return path;
    }

    // The Source layer as an 8-bit world of the host's, `inside` pixels
    // opaque white, the rest transparent.
    void SetSourcePixels(A_long width, A_long height, const std::function<bool(A_long, A_long)>& inside) {
        ASSERT_EQ(mHost.Worlds().NewWorld(width, height, PF_PixelFormat_ARGB32, &mWorld), PF_Err_NONE);
        for (A_long y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<PF_Pixel*>(reinterpret_cast<char*>(mWorld.data) + y * mWorld.rowbytes);
            for (A_long x = 0; x < width; ++x) {
                row[x] = inside(x, y) ? PF_Pixel{255, 255, 255, 255} : PF_Pixel{0, 0, 0, 0};
            }
        }
        SetValue(0, [&](PF_ParamDefUnion& u) { u.ld = mWorld; });
    }

    void DisposeSourcePixels() {
        SetValue(0, [](PF_ParamDefUnion& u) { u.ld = PF_LayerDef{}; });
        EXPECT_EQ(mHost.Worlds().DisposeWorld(&mWorld), PF_Err_NONE);
    }

    std::filesystem::path mFolder;
    PF_EffectWorld mWorld{};
};

// Vertices spanning x 0..2, y 0..1, z -1..1: the centre (1, 0.5, 0) turned
// over in y and z and in scene units is the anchor; the scale fills 80 % of
// the tighter of 1920 / 2000 and 1080 / 1000.
TEST_F(ModelFitFiles, AnObjModelIsCentredAndScaledFromItsVertices) {
    ChooseObj("box.obj", "v 0 0 -1\nv 2 0 -1\nv 2 1 1\nv 0 1 1\nf 1 2 3\nf 1 3 4\n");
    SetPopup(P::WiresSource_sourceType, 1);
    const auto result = Press(P::ModelAlign_fitModel);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    ExpectPoint(P::ModelAlign_alignAnchorPoint, 1000.0, -500.0, 0.0);
    ExpectPoint(P::ModelAlign_alignTranslation, 0.0, 0.0, 0.0);
    EXPECT_NEAR(Value(P::ModelAlign_alignScale).u.fs_d.value, 100.0 * 0.8 * std::min(1920.0 / 2000.0, 1080.0 / 1000.0),
                1e-6);
    EXPECT_TRUE(Dialogs().empty());
}

// One vertex (its one face has no area): no extent, so the anchor and the
// translation are set and the scale stays.
TEST_F(ModelFitFiles, AModelWithoutExtentKeepsItsScale) {
    ChooseObj("point.obj", "v 3 4 5\nf 1 1 1\n");
    SetPopup(P::WiresSource_sourceType, 1);
    const auto result = Press(P::ModelAlign_fitModel);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    ExpectPoint(P::ModelAlign_alignAnchorPoint, 3000.0, -4000.0, -5000.0);
    ExpectPoint(P::ModelAlign_alignTranslation, 0.0, 0.0, 0.0);
    EXPECT_EQ(Value(P::ModelAlign_alignScale).u.fs_d.value, 55.0);
}

TEST_F(ModelFitFiles, AModelThatFailsToLoadOrHasNoVerticesSaysSoAndChangesNothing) {
    const std::filesystem::path missing = ChooseObj("missing.obj", std::nullopt);
    SetPopup(P::WiresSource_sourceType, 1);
    auto result = Press(P::ModelAlign_fitModel);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    ASSERT_EQ(Dialogs().size(), 2u);
    EXPECT_EQ(Dialogs()[0].title, "Error");
    ASSERT_FALSE(Dialogs()[0].texts.empty());
    EXPECT_EQ(Dialogs()[0].texts[0].rfind("Failed to load model \"" + missing.string() + "\":", 0), 0u)
        << Dialogs()[0].texts[0];
    EXPECT_NE(Dialogs()[0].texts[0].find("Failed to open the file."), std::string::npos) << Dialogs()[0].texts[0];
    EXPECT_EQ(Dialogs()[1].title, "Warning");
    EXPECT_EQ(Dialogs()[1].texts, (std::vector<std::string>{"The selected model has no vertices.", "OK"}));
    ExpectUntouched();

    // A file with vertices but no faces is refused by the loader: its
    // reason, then the warning.
    mModel.Scripts().Clear();
    const std::filesystem::path faceless = ChooseObj("faceless.obj", std::string("v 0 0 0\nv 1 0 0\n"));
    result = Press(P::ModelAlign_fitModel);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    ASSERT_EQ(Dialogs().size(), 2u);
    EXPECT_EQ(Dialogs()[0].title, "Error");
    ASSERT_FALSE(Dialogs()[0].texts.empty());
    EXPECT_EQ(Dialogs()[0].texts[0].rfind("Failed to load model \"" + faceless.string() + "\":", 0), 0u);
    EXPECT_NE(Dialogs()[0].texts[0].find("The file holds no faces."), std::string::npos) << Dialogs()[0].texts[0];
    EXPECT_EQ(Dialogs()[1].texts, (std::vector<std::string>{"The selected model has no vertices.", "OK"}));
    ExpectUntouched();

    // An empty file loads, without error, into a model without vertices: the
    // load dialog has no reason to give, the warning follows.
    mModel.Scripts().Clear();
    const std::filesystem::path empty = ChooseObj("empty.obj", std::string("# nothing\n"));
    result = Press(P::ModelAlign_fitModel);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    ASSERT_EQ(Dialogs().size(), 2u);
    EXPECT_EQ(Dialogs()[0].title, "Error");
    ASSERT_FALSE(Dialogs()[0].texts.empty());
    EXPECT_EQ(Dialogs()[0].texts[0], "Failed to load model \"" + empty.string() + "\":");
    EXPECT_EQ(Dialogs()[1].title, "Warning");
    EXPECT_EQ(Dialogs()[1].texts, (std::vector<std::string>{"The selected model has no vertices.", "OK"}));
    ExpectUntouched();
}

// A rectangle of pixels x 100..299, y 50..149 in a 400 x 200 layer: its
// outline spans x 100..300 and y 50..150, centred on the layer, 200 x 100.
TEST_F(ModelFitFiles, SourceContoursAreCentredAndScaledFromTheirOutlines) {
    SetPopup(P::WiresSource_sourceType, 0);
    SetSourcePixels(400, 200, [](A_long x, A_long y) { return x >= 100 && x < 300 && y >= 50 && y < 150; });
    const auto result = Press(P::ModelAlign_fitModel);
    DisposeSourcePixels();
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    ExpectPoint(P::ModelAlign_alignAnchorPoint, 0.0, 0.0, 0.0);
    ExpectPoint(P::ModelAlign_alignTranslation, 0.0, 0.0, 0.0);
    EXPECT_NEAR(Value(P::ModelAlign_alignScale).u.fs_d.value, 100.0 * 0.8 * std::min(1920.0 / 200.0, 1080.0 / 100.0),
                1e-4);
    EXPECT_TRUE(Dialogs().empty());

    // Off centre: x 20..59, y 10..29 in the same layer.
    SetSourcePixels(400, 200, [](A_long x, A_long y) { return x >= 20 && x < 60 && y >= 10 && y < 30; });
    const auto offCentre = Press(P::ModelAlign_fitModel);
    DisposeSourcePixels();
    ASSERT_EQ(offCentre.err, PF_Err_NONE) << offCentre.message;
    ExpectPoint(P::ModelAlign_alignAnchorPoint, 40.0 - 200.0, 20.0 - 100.0, 0.0);
}

TEST_F(ModelFitFiles, SourceContoursWithoutALayerOrOutlinesWarnAndChangeNothing) {
    SetPopup(P::WiresSource_sourceType, 0);
    auto result = Press(P::ModelAlign_fitModel);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    ExpectOneDialog("Warning", "Please connect the Source clip to fit source contours.");
    ExpectUntouched();

    mModel.Scripts().Clear();
    SetSourcePixels(64, 32, [](A_long, A_long) { return false; });
    result = Press(P::ModelAlign_fitModel);
    DisposeSourcePixels();
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    ExpectOneDialog("Warning", "No contour points were extracted from the Source clip.");
    ExpectUntouched();
}

}  // namespace
}  // namespace events_test
