/*
 * Builds and applies the link between the effect's Transform group and a new 3-D null layer.
 * LinkNullObject reads the group's current host streams and copies those values onto the null. It
 * then writes expression texts from MakeNullLinkExpressions onto the group's streams, so that each
 * adds the null's change since link time to its own value. UnlinkNullObject only clears those
 * expressions. Both run inside one host undo group held by UndoGroup, and both take the same eight
 * host stream indexes from GetTransformStreams, so link and unlink touch the same streams.
 */
#include "NullLink.h"

#include "ParametersManager.h"

#include <PackedParameters.h>

#include <PluginBase/AE/AEGPObjects.h>
#include <PluginBase/AE/AEGPStreams.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace {

// Expression tail for the X angle, run after the prefix has set nullLayer and relValue (the
// parameter's value minus its link-time X angle). If the null's world-to-layer X vector has
// near-zero length, the value passes unchanged. Otherwise the angle comes from the null's world Z
// axis; when that axis lies almost along world X, the X and Y axes give the angle instead, signed
// by the direction of Z.
constexpr const char* kRotationXText =
    "\nif (length(nullLayer.fromWorldVec([1, 0, 0])) < 0.00001) { relValue }\nelse {\n"
    "  zVec = normalize(nullLayer.toWorldVec([0, 0, 1]));\n"
    "  if (Math.abs(zVec[0]) > 0.999999) {\n"
    "    xVec = normalize(nullLayer.toWorldVec([1, 0, 0]));\n"
    "    yVec = normalize(nullLayer.toWorldVec([0, 1, 0]));\n"
    "    relValue + radiansToDegrees(Math.atan2(xVec[1], yVec[1])) * ((zVec[0] < 0.0) ? -1.0 : 1.0)\n"
    "  } else { relValue + radiansToDegrees(Math.atan2(-zVec[1], zVec[2])) }\n}";

// Y angle: the arcsine of the X component of the null's world Z axis, in degrees, added to
// relValue; a Z axis along world X gives 90. The same near-zero-length test passes the value
// unchanged.
constexpr const char* kRotationYText =
    "\nif (length(nullLayer.fromWorldVec([1, 0, 0])) < 0.00001) { relValue }\nelse {\n"
    "  zVec = normalize(nullLayer.toWorldVec([0, 0, 1]));\n"
    "  relValue + radiansToDegrees(Math.asin(zVec[0]))\n}";

// Z angle from the null's world X and Y axes. In the near-gimbal case, where Z lies along world X,
// this text adds nothing and passes relValue unchanged, while the X text works from the X and Y
// axes.
constexpr const char* kRotationZText =
    "\nif (length(nullLayer.fromWorldVec([1, 0, 0])) < 0.00001) { relValue }\nelse {\n"
    "  zVec = normalize(nullLayer.toWorldVec([0, 0, 1]));\n"
    "  if (Math.abs(zVec[0]) > 0.999999) { relValue }\n"
    "  else {\n"
    "    xVec = normalize(nullLayer.toWorldVec([1, 0, 0]));\n"
    "    yVec = normalize(nullLayer.toWorldVec([0, 1, 0]));\n"
    "    relValue + radiansToDegrees(Math.atan2(-yVec[0], xVec[0]))\n"
    "  }\n}";

// The shortest text that reads back as the same double; whole numbers
// without a decimal point.
std::string Number(double value, const char* what) {
    // NaN or infinity fails here with `what` in the message, before any expression text uses the
    // value.
    if (!std::isfinite(value)) {
        NQ_THROW("The {} value {} cannot be written into an expression", what, value);
    }
    return fmt::format("{}", value);
}

// Ends the host undo group on every way out, so that a failed link leaves
// no group open; the steps done so far stay as they are.
class UndoGroup {
public:
    // Opens the group on construction; the destructor ends it only while End has not run.
    UndoGroup(nq::AEGP::Suites& suites, const std::string& name) : mSuites(suites) { mSuites.StartUndoGroup(name); }
    ~UndoGroup() {
        // Destructors must not throw, so an error from ending the group here is dropped.
        if (mOpen) {
            try {
                mSuites.EndUndoGroup();
            } catch (...) {
                // Already unwinding from the failure that matters.
            }
        }
    }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

    // mOpen goes false before the host call, so if EndUndoGroup throws, the destructor does not
    // try to end the group a second time.
    void End() {
        mOpen = false;
        mSuites.EndUndoGroup();
    }

private:
    nq::AEGP::Suites& mSuites;
    bool mOpen = true;
};

// Host indexes of the Transform streams the link writes, in the order the
// unlink clears them: anchor point, translation, the three scales, the
// three angles.
struct TransformStreams {
    PF_ParamIndex anchor;
    PF_ParamIndex translation;
    std::array<PF_ParamIndex, 3> scale;
    std::array<PF_ParamIndex, 3> rotation;
};

// Maps the manager's parameter indexes to host stream indexes through each description's
// mHostIndex.
TransformStreams GetTransformStreams(const nq::ParametersManagerBase& manager) {
    const auto host = [&](int32_t index) { return manager.GetDescription(index).mHostIndex; };
    // Rotation is one 3-D angle parameter whose three axes are separate host streams; their
    // indexes come from its angle settings.
    const auto& angles =
        manager.GetDescription(ParamInd::Transform_rotation).GetSettings<nq::ParameterAngle3DSettings>();
    return {host(ParamInd::Transform_anchorPoint),
            host(ParamInd::Transform_translation),
            {host(ParamInd::Transform_xScale), host(ParamInd::Transform_yScale), host(ParamInd::Transform_zScale)},
            {angles.mX.mHostIndex, angles.mY.mHostIndex, angles.mZ.mHostIndex}};
}

// Turns the expression on before setting its text; the stream is fetched afresh by host index on
// each call.
void SetExpression(const nq::AEGP::Effect& effect, PF_ParamIndex index, const std::string& text) {
    const nq::AEGP::Stream stream = effect.GetNewEffectStreamByIndex(index);
    stream.SetExpressionState(true);
    stream.SetExpression(text);
}

}  // namespace

// Every expression starts with the same prefix, which binds nullLayer to the named layer of this
// composition. The anchor body subtracts the link-time anchor, so it adds zero at link time.
// Example: an anchor linked at [960, 540, 0], with the null's anchor later moved to [970, 540, 0],
// adds [10, 0, 0] to the parameter.
NullLinkExpressions MakeNullLinkExpressions(std::string_view nullName, const NullLinkValues& values) {
    const std::string prefix = fmt::format("nullLayer = thisComp.layer(\"{}\");", nq::EscapeForExtendScript(nullName));
    const glm::dvec3& a = values.anchor;
    const glm::dvec3& t = values.translation;
    const std::string ax = Number(a.x, "anchor point x");
    const std::string ay = Number(a.y, "anchor point y");
    const std::string az = Number(a.z, "anchor point z");

    NullLinkExpressions e;
    e.anchor = prefix + fmt::format("\nvalue + nullLayer.transform.anchorPoint - [{}, {}, {}];", ax, ay, az);
    // Adds the null's anchor position in world space minus the link-time translation, then
    // subtracts the same anchor change that the anchor expression adds.
    e.translation = prefix + fmt::format(
                                 "\nanchorOffset = nullLayer.transform.anchorPoint - [{}, {}, {}];\n"
                                 "pos = nullLayer.toWorld(nullLayer.anchorPoint);\n"
                                 "value + [pos[0] - {}, pos[1] - {}, pos[2] - {}] - anchorOffset;",
                                 ax, ay, az, Number(t.x, "translation x"), Number(t.y, "translation y"),
                                 Number(t.z, "translation z"));
    // Each angle body defines relValue as the parameter's value minus its link-time angle, then
    // one of the tails above adds the null's world angle. Example: a value of 30 linked at 30
    // gives a relValue of 0, so the result is exactly the null's angle.
    const auto rotation = [&](double angle, const char* what, const char* text) {
        return prefix + fmt::format("\nrelValue = value - {};", Number(angle, what)) + text;
    };
    e.rotationX = rotation(values.rotation.x, "X rotation", kRotationXText);
    e.rotationY = rotation(values.rotation.y, "Y rotation", kRotationYText);
    e.rotationZ = rotation(values.rotation.z, "Z rotation", kRotationZText);
    // Scale is multiplied by the null's scale read as a percentage: a null scale of 200 turns a
    // value of 1.5 into 3.
    e.scaleX = prefix + "\nvalue * 0.01 * nullLayer.transform.scale[0]";
    e.scaleY = prefix + "\nvalue * 0.01 * nullLayer.transform.scale[1]";
    e.scaleZ = prefix + "\nvalue * 0.01 * nullLayer.transform.scale[2]";
    return e;
}

// The getter is not used; the setter is needed to turn off the uniform-scale switch.
void ParametersManager::LinkNullObject(nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter& setter) {
    const TransformStreams streams = GetTransformStreams(*this);
    nq::AEGP::Suites suites;
    // Held for the whole function. Any throw below leaves the group ended by the destructor, and
    // the changes already made stay in the project.
    UndoGroup undo(suites, "Link Null Object");

    const nq::AEGP::Effect effect = suites.GetEffect();
    const nq::AEGP::Comp comp = effect.GetEffectLayer().GetLayerParentComp();
    const std::string name = nq::AEGP::MakeUniqueLayerName(comp, kTransformNullName);
    // An empty name means no free name was found; the null is not created in that case.
    if (name.empty()) {
        NQ_THROW("Every name from \"{}\" to \"{} 999\" is taken by a layer of the composition", kTransformNullName,
                 kTransformNullName);
    }
    const nq::AEGP::Layer null = comp.CreateNullInComp(name, nullptr);
    null.SetLayerFlag(AEGP_LayerFlag_LAYER_IS_3D, true);
    // Index 0 is the top of the layer stack; the reorder is skipped when the host already placed
    // the null there.
    if (null.GetLayerIndex() != 0) {
        null.ReorderLayer(0);
    }

    const PF_InData* in = nq::InData();
    // The effect's current time in its own time scale, so every Transform stream is read at the
    // same instant.
    const A_Time time{in->current_time, static_cast<A_u_long>(in->time_scale)};
    const auto read = [&](PF_ParamIndex index) {
        const nq::AEGP::Stream stream = effect.GetNewEffectStreamByIndex(index);
        const nq::AEGP::StreamValue value = stream.GetNewStreamValue(AEGP_LTimeMode_LayerTime, time, false);
        return value.GetValue().val;
    };
    const auto setNull = [&](AEGP_LayerStream which, const AEGP_StreamVal2& value) {
        null.GetNewLayerStream(which).SetStreamVal(value);
    };

    NullLinkValues values;
    // Each value read from the effect is also written unchanged to the matching null stream below,
    // so the null starts where the Transform group is.
    const AEGP_StreamVal2 anchor = read(streams.anchor);
    values.anchor = {anchor.three_d.x, anchor.three_d.y, anchor.three_d.z};
    const AEGP_StreamVal2 translation = read(streams.translation);
    values.translation = {translation.three_d.x, translation.three_d.y, translation.three_d.z};
    const AEGP_StreamVal2 rx = read(streams.rotation[0]);
    const AEGP_StreamVal2 ry = read(streams.rotation[1]);
    const AEGP_StreamVal2 rz = read(streams.rotation[2]);
    values.rotation = {rx.one_d, ry.one_d, rz.one_d};
    // Every number is checked before the project changes further.
    const NullLinkExpressions expressions = MakeNullLinkExpressions(name, values);

    setNull(AEGP_LayerStream_ANCHORPOINT, anchor);
    SetExpression(effect, streams.anchor, expressions.anchor);
    setNull(AEGP_LayerStream_POSITION, translation);
    SetExpression(effect, streams.translation, expressions.translation);
    setNull(AEGP_LayerStream_ROTATE_X, rx);
    setNull(AEGP_LayerStream_ROTATE_Y, ry);
    // The null's Z angle goes to its Rotation stream, which a 3-D layer uses as its Z rotation.
    setNull(AEGP_LayerStream_ROTATION, rz);
    SetExpression(effect, streams.rotation[0], expressions.rotationX);
    SetExpression(effect, streams.rotation[1], expressions.rotationY);
    SetExpression(effect, streams.rotation[2], expressions.rotationZ);
    // Per-axis scales are read only while uniform scale is off (see GetScaleVector), so the switch
    // is turned off before they receive their expressions; the overall scale parameter gets none.
    setter.SetBool(ParamInd::Transform_uniformScale, false);
    SetExpression(effect, streams.scale[0], expressions.scaleX);
    SetExpression(effect, streams.scale[1], expressions.scaleY);
    SetExpression(effect, streams.scale[2], expressions.scaleZ);
    // Reached only when every step succeeded.
    undo.End();
}

// An empty text removes each expression. The null layer and the uniform-scale setting stay as they
// are.
void ParametersManager::UnlinkNullObject() {
    const TransformStreams streams = GetTransformStreams(*this);
    nq::AEGP::Suites suites;
    UndoGroup undo(suites, "Unlink Null Object");
    const nq::AEGP::Effect effect = suites.GetEffect();
    for (const PF_ParamIndex index :
         {streams.anchor, streams.translation, streams.scale[0], streams.scale[1], streams.scale[2],
          streams.rotation[0], streams.rotation[1], streams.rotation[2]}) {
        effect.GetNewEffectStreamByIndex(index).SetExpression("");
    }
    undo.End();
}
