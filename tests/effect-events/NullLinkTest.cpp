// Linking the Transform group to a null layer through the host's project:
// the null's name, place in the layer stack, 3-D switch and transform, the
// expressions on the effect's streams, the undo groups, relinking and
// unlinking.

#include "EffectEventsFixture.h"

#include <PackedParameters.h>

#include <PluginBase/Parameters/ParameterDescription.h>

#include <string>
#include <vector>

namespace events_test {
namespace {

namespace P = ParamInd;

// The fixed tail of the X rotation expression, after its "relValue = value - N;" line. The
// expected text returns relValue alone when the null's fromWorldVec of the x axis is shorter than
// 0.00001. When the null's world z axis lies within 0.999999 of x, it takes the angle from the x
// and y axes instead of the z axis.
const std::string kX =
    "\nif (length(nullLayer.fromWorldVec([1, 0, 0])) < 0.00001) { relValue }\nelse {\n  zVec = "
    "normalize(nullLayer.toWorldVec([0, 0, 1]));\n  if (Math.abs(zVec[0]) > 0.999999) {\n    xVec = "
    "normalize(nullLayer.toWorldVec([1, 0, 0]));\n    yVec = normalize(nullLayer.toWorldVec([0, 1, 0]));\n    "
    "relValue + radiansToDegrees(Math.atan2(xVec[1], yVec[1])) * ((zVec[0] < 0.0) ? -1.0 : 1.0)\n  } else { "
    "relValue + radiansToDegrees(Math.atan2(-zVec[1], zVec[2])) }\n}";
// The Y tail adds the asin of the world z axis's x component, in degrees, under the same
// short-vector guard.
const std::string kY =
    "\nif (length(nullLayer.fromWorldVec([1, 0, 0])) < 0.00001) { relValue }\nelse {\n  zVec = "
    "normalize(nullLayer.toWorldVec([0, 0, 1]));\n  relValue + radiansToDegrees(Math.asin(zVec[0]))\n}";
// The Z tail keeps relValue unchanged near the same 0.999999 limit where the X tail switches
// method; otherwise it adds atan2(-yVec[0], xVec[0]) in degrees.
const std::string kZ =
    "\nif (length(nullLayer.fromWorldVec([1, 0, 0])) < 0.00001) { relValue }\nelse {\n  zVec = "
    "normalize(nullLayer.toWorldVec([0, 0, 1]));\n  if (Math.abs(zVec[0]) > 0.999999) { relValue }\n  else {\n    "
    "xVec = normalize(nullLayer.toWorldVec([1, 0, 0]));\n    yVec = normalize(nullLayer.toWorldVec([0, 1, "
    "0]));\n    relValue + radiansToDegrees(Math.atan2(-yVec[0], xVec[0]))\n  }\n}";

// A zeroed stream value with only three_d filled, so the stream tables and comparisons see no
// stale union bytes.
AEGP_StreamVal2 Three(double x, double y, double z) {
    AEGP_StreamVal2 v{};
    v.three_d = {x, y, z};
    return v;
}

// The one-dimensional counterpart of Three, used for the three rotation streams.
AEGP_StreamVal2 One(double x) {
    AEGP_StreamVal2 v{};
    v.one_d = x;
    return v;
}

// Each test starts with the effect's own Transform streams seeded, so every number the link copies
// or writes into an expression can be traced back to one value set here.
class NullLink : public EffectEvents {
protected:
    void SetUp() override {
        EffectEvents::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Rotation is one description whose Angle3D settings carry a host index per axis, so the
        // three stream indices come from the settings rather than from HostIndex.
        const auto& angles =
            Manager().GetDescription(P::Transform_rotation).GetSettings<nq::ParameterAngle3DSettings>();
        mRotation = {angles.mX.mHostIndex, angles.mY.mHostIndex, angles.mZ.mHostIndex};
        mAnchor = HostIndex(P::Transform_anchorPoint);
        mTranslation = HostIndex(P::Transform_translation);
        mScales = {HostIndex(P::Transform_xScale), HostIndex(P::Transform_yScale), HostIndex(P::Transform_zScale)};
        // The Transform values as the effect's streams hold them.
        Stream(mAnchor).value = Three(960.0, 540.0, 0.0);
        // A fraction, a negative and a quarter test the number text: -200 must appear as "pos[1] -
        // -200" and 0.25 unrounded.
        Stream(mTranslation).value = Three(100.5, -200.0, 0.25);
        Stream(mRotation[0]).value = One(10.0);
        Stream(mRotation[1]).value = One(-20.5);
        Stream(mRotation[2]).value = One(30.0);
    }

    // The eight streams the link writes, in the unlink's order.
    std::vector<PF_ParamIndex> Linked() const {
        return {mAnchor, mTranslation, mScales[0], mScales[1], mScales[2], mRotation[0], mRotation[1], mRotation[2]};
    }

    // The expected text for all eight streams under one layer name, built from the values seeded
    // in SetUp; for example, rotation Y at -20.5 yields "relValue = value - -20.5;" followed by
    // kY.
    void ExpectExpressionsName(const std::string& name) {
        const std::string prefix = "nullLayer = thisComp.layer(\"" + name + "\");";
        EXPECT_EQ(Stream(mAnchor).expression, prefix + "\nvalue + nullLayer.transform.anchorPoint - [960, 540, 0];");
        EXPECT_EQ(Stream(mTranslation).expression,
                  prefix +
                      "\nanchorOffset = nullLayer.transform.anchorPoint - [960, 540, 0];\n"
                      "pos = nullLayer.toWorld(nullLayer.anchorPoint);\n"
                      "value + [pos[0] - 100.5, pos[1] - -200, pos[2] - 0.25] - anchorOffset;");
        EXPECT_EQ(Stream(mRotation[0]).expression, prefix + "\nrelValue = value - 10;" + kX);
        EXPECT_EQ(Stream(mRotation[1]).expression, prefix + "\nrelValue = value - -20.5;" + kY);
        EXPECT_EQ(Stream(mRotation[2]).expression, prefix + "\nrelValue = value - 30;" + kZ);
        EXPECT_EQ(Stream(mScales[0]).expression, prefix + "\nvalue * 0.01 * nullLayer.transform.scale[0]");
        EXPECT_EQ(Stream(mScales[1]).expression, prefix + "\nvalue * 0.01 * nullLayer.transform.scale[1]");
        EXPECT_EQ(Stream(mScales[2]).expression, prefix + "\nvalue * 0.01 * nullLayer.transform.scale[2]");
        // Writing the text is not enough; each linked stream must also have its expression
        // switched on.
        for (const PF_ParamIndex index : Linked()) {
            EXPECT_TRUE(Stream(index).expressionEnabled) << "host parameter " << index;
        }
    }

    // The null is expected at the front of the composition's layer list, above the effect's own
    // layer, which the two-layer count below confirms.
    nq::host::ProjectLayer& Top() { return *mComp->comp->layers.front(); }

    PF_ParamIndex mAnchor = 0;
    PF_ParamIndex mTranslation = 0;
    std::vector<PF_ParamIndex> mScales;
    std::vector<PF_ParamIndex> mRotation;
};

TEST_F(NullLink, FirstLinkMakesTheNullAtTheEffectsTransform) {
    const auto result = Press(P::Transform_createNullObject);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;

    // One layer before the press, so exactly one null was added.
    ASSERT_EQ(mComp->comp->layers.size(), 2u);
    nq::host::ProjectLayer& null = Top();
    EXPECT_EQ(null.name, "Mirvo Transform Null");
    EXPECT_NE(null.flags & AEGP_LayerFlag_NULL_LAYER, 0);
    EXPECT_NE(null.flags & AEGP_LayerFlag_LAYER_IS_3D, 0);
    const auto& anchor = null.streams.at(AEGP_LayerStream_ANCHORPOINT).three_d;
    EXPECT_EQ(anchor.x, 960.0);
    EXPECT_EQ(anchor.y, 540.0);
    EXPECT_EQ(anchor.z, 0.0);
    const auto& position = null.streams.at(AEGP_LayerStream_POSITION).three_d;
    EXPECT_EQ(position.x, 100.5);
    EXPECT_EQ(position.y, -200.0);
    EXPECT_EQ(position.z, 0.25);
    // The effect's Z rotation lands on the null's plain ROTATION stream, and X and Y on ROTATE_X
    // and ROTATE_Y.
    EXPECT_EQ(null.streams.at(AEGP_LayerStream_ROTATE_X).one_d, 10.0);
    EXPECT_EQ(null.streams.at(AEGP_LayerStream_ROTATE_Y).one_d, -20.5);
    EXPECT_EQ(null.streams.at(AEGP_LayerStream_ROTATION).one_d, 30.0);
    // The scale stays the null's own 100 %: the scale expressions multiply by
    // it.
    const auto& scale = null.streams.at(AEGP_LayerStream_SCALE).three_d;
    EXPECT_EQ(scale.x, 100.0);
    EXPECT_EQ(scale.y, 100.0);
    EXPECT_EQ(scale.z, 100.0);

    ExpectExpressionsName("Mirvo Transform Null");
    // Linking leaves the uniform-scale checkbox at 0; without a link it reads 1, as the last
    // unlink test shows.
    EXPECT_EQ(Value(P::Transform_uniformScale).u.bd.value, 0);
    // The whole link is one undo group, and it must be closed again.
    ASSERT_EQ(mModel.UndoGroups().size(), 1u);
    EXPECT_EQ(mModel.UndoGroups()[0].name, "Link Null Object");
    EXPECT_TRUE(mModel.UndoGroups()[0].closed);
}

// The link reads expressionValue, the result after the existing expression, rather than the raw
// value. Both the null's anchor and the new expression's constant therefore use 961, 541, 1.
TEST_F(NullLink, ValuesAfterExpressionsAreWhatTheLinkReads) {
    // A stream whose expression already moves it is read as the host shows
    // it, after the expression.
    Stream(mAnchor).expressionEnabled = true;
    Stream(mAnchor).expression = "value + [1, 1, 1]";
    Stream(mAnchor).expressionValue = Three(961.0, 541.0, 1.0);
    ASSERT_EQ(Press(P::Transform_createNullObject).err, PF_Err_NONE);
    const auto& anchor = Top().streams.at(AEGP_LayerStream_ANCHORPOINT).three_d;
    EXPECT_EQ(anchor.x, 961.0);
    EXPECT_EQ(anchor.y, 541.0);
    EXPECT_EQ(anchor.z, 1.0);
    EXPECT_NE(Stream(mAnchor).expression.find("- [961, 541, 1];"), std::string::npos) << Stream(mAnchor).expression;
}

// A second press keeps the first null, which moves down to index 1. It adds "Mirvo Transform Null
// 1" on top and rewrites all eight expressions to the new name, one undo group per press.
TEST_F(NullLink, RelinkingMakesTheNextNullAndRenamesTheExpressions) {
    ASSERT_EQ(Press(P::Transform_createNullObject).err, PF_Err_NONE);
    ASSERT_EQ(Press(P::Transform_createNullObject).err, PF_Err_NONE);
    ASSERT_EQ(mComp->comp->layers.size(), 3u);
    EXPECT_EQ(mComp->comp->layers[0]->name, "Mirvo Transform Null 1");
    EXPECT_EQ(mComp->comp->layers[1]->name, "Mirvo Transform Null");
    EXPECT_NE(Top().flags & AEGP_LayerFlag_LAYER_IS_3D, 0);
    ExpectExpressionsName("Mirvo Transform Null 1");
    EXPECT_EQ(mModel.UndoGroups().size(), 2u);
}

// Once the first null is removed, its base name is free again, so the new null takes it without a
// suffix.
TEST_F(NullLink, RelinkingAfterTheNullWasDeletedMakesANewOne) {
    ASSERT_EQ(Press(P::Transform_createNullObject).err, PF_Err_NONE);
    mModel.RemoveLayer(Top());
    ASSERT_EQ(mComp->comp->layers.size(), 1u);
    ASSERT_EQ(Press(P::Transform_createNullObject).err, PF_Err_NONE);
    ASSERT_EQ(mComp->comp->layers.size(), 2u);
    EXPECT_EQ(Top().name, "Mirvo Transform Null");
    EXPECT_NE(Top().flags & AEGP_LayerFlag_NULL_LAYER, 0);
    ExpectExpressionsName("Mirvo Transform Null");
}

TEST_F(NullLink, LayersWithHostileNamesCannotEnterTheExpressions) {
    // A layer whose name begins with the null's name and then tries to close
    // the expression's string: the link picks the next free name, and the
    // hostile text never reaches an expression.
    const std::string hostile = "Mirvo Transform Null\"); app.quit(); (\"\\\n";
    mModel.AddLayer(*mComp, nullptr, hostile);
    ASSERT_EQ(Press(P::Transform_createNullObject).err, PF_Err_NONE);
    // The link skips the taken base name and picks the next suffix, the same one used when
    // relinking.
    EXPECT_EQ(Top().name, "Mirvo Transform Null 1");
    ExpectExpressionsName("Mirvo Transform Null 1");
    for (const PF_ParamIndex index : Linked()) {
        EXPECT_EQ(Stream(index).expression.find("app.quit"), std::string::npos);
    }
}

// Unlinking empties all eight expressions but leaves the null layer and the stream values in
// place. The uniform-scale checkbox stays at 0, and the unlink gets its own closed undo group
// after the link's.
TEST_F(NullLink, UnlinkClearsTheExpressionsAndKeepsTheNull) {
    ASSERT_EQ(Press(P::Transform_createNullObject).err, PF_Err_NONE);
    const auto result = Press(P::Transform_unlinkNullObject);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    for (const PF_ParamIndex index : Linked()) {
        EXPECT_EQ(Stream(index).expression, "") << "host parameter " << index;
    }
    EXPECT_EQ(mComp->comp->layers.size(), 2u);
    EXPECT_EQ(Top().name, "Mirvo Transform Null");
    EXPECT_EQ(Value(P::Transform_uniformScale).u.bd.value, 0);
    // The parameters' own values are untouched.
    EXPECT_EQ(Stream(mAnchor).value.three_d.x, 960.0);
    EXPECT_EQ(Stream(mRotation[1]).value.one_d, -20.5);
    ASSERT_EQ(mModel.UndoGroups().size(), 2u);
    EXPECT_EQ(mModel.UndoGroups()[1].name, "Unlink Null Object");
    EXPECT_TRUE(mModel.UndoGroups()[1].closed);
}

// Without a link, the unlink press still succeeds: no layer is added, the expressions stay empty
// and uniform scale stays at 1.
TEST_F(NullLink, UnlinkWithoutALinkChangesNothingElse) {
    const auto result = Press(P::Transform_unlinkNullObject);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    for (const PF_ParamIndex index : Linked()) {
        EXPECT_EQ(Stream(index).expression, "");
    }
    EXPECT_EQ(mComp->comp->layers.size(), 1u);
    EXPECT_EQ(Value(P::Transform_uniformScale).u.bd.value, 1);
}

TEST_F(NullLink, AFailedHostCallEndsTheUndoGroup) {
    // Every AEGP_SetExpression call now fails with error 513, partway through the link.
    mHost.Calls().FailCall("AEGP_SetExpression", 513);
    const auto result = Press(P::Transform_createNullObject);
    // The failure is cleared right after the press, before any ASSERT can leave the test, so the
    // teardown's own host calls run normally.
    mHost.Calls().ClearAll();
    EXPECT_NE(result.err, PF_Err_NONE);
    EXPECT_NE(result.message.find("Failed to call"), std::string::npos) << result.message;
    // Even on the error path the link's single undo group is closed, which the fixture's TearDown
    // also checks through OpenUndoGroups.
    ASSERT_EQ(mModel.UndoGroups().size(), 1u);
    EXPECT_TRUE(mModel.UndoGroups()[0].closed);
    EXPECT_EQ(mModel.OpenUndoGroups(), 0);
}

}  // namespace
}  // namespace events_test
