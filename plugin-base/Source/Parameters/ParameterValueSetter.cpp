/*
 * Writes values into host parameters by description index. Each typed setter first checks the
 * value type through GetWritable and silently drops writes to descriptions that have no host
 * index. Coordinate values are divided by the factors in the shared SpatialValues before they
 * reach the Do* hooks. Three-component angles and points are split into the sub-parameters their
 * config calls for. Every write ends in a Do* hook that a host-specific subclass supplies.
 */
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <PluginBase/Exception.h>

namespace nq {

ParameterValueSetter::ParameterValueSetter(const ParametersManagerBase& manager, const SpatialValues& spatialValues)
    : ParameterDescriptionGetter(manager), mSpatialValues(spatialValues) {}

ParameterValueSetter::~ParameterValueSetter() = default;

// GetDescription with an expected type checks the kind of value; a host index of -1 marks a
// description with no host parameter, and null here makes every setter return without writing.
const ParameterDescription* ParameterValueSetter::GetWritable(int32_t index, ParameterValueType expected) const {
    const ParameterDescription& description = GetDescription(index, expected);
    return description.mHostIndex == -1 ? nullptr : &description;
}

void ParameterValueSetter::SetInt(int32_t index, int value) {
    if (const auto* description = GetWritable(index, ParameterValueType::Int)) {
        DoSetInt(*description, value);
    }
}

// A nonzero component from GetCoordinateComponent marks the double as one axis of a coordinate.
// With absolute scaling enabled the value is divided by that axis's factor, so 960 with a factor
// of 1920 is stored as 0.5. Plain doubles pass through unchanged.
void ParameterValueSetter::SetDouble(int32_t index, double value) {
    const auto* description = GetWritable(index, ParameterValueType::Double);
    if (!description) {
        return;
    }
    const int component = GetCoordinateComponent(*description);
    if (component != 0) {
        // CheckMode runs before the enabled flag is read, so the scaling state is checked for this
        // description first.
        mSpatialValues.CheckMode(*description);
        if (mSpatialValues.mAbsolute.mEnabled) {
            value /= SpatialValues::GetScaleComponents(mSpatialValues.mAbsolute.mFactors, component);
        }
    }
    DoSetDouble(*description, value);
}

// Unlike SetVec3, the scale comes from GetSerializedScale for this description, so serialized
// values may use different factors than mAbsolute.
void ParameterValueSetter::SetSerializedVec2(int32_t index, const glm::vec2& value) {
    const auto* description = GetWritable(index, ParameterValueType::Vec2);
    if (!description) {
        return;
    }
    mSpatialValues.CheckMode(*description);
    const SpatialScale& scale = mSpatialValues.GetSerializedScale(*description);
    DoSetVec2(*description, scale.mEnabled ? value / SpatialValues::GetScaleComponents2(scale.mFactors, 0) : value);
}

// Angle3D values are never scaled and go straight to the split logic; only Point3 is divided by
// the absolute factors before splitting.
void ParameterValueSetter::SetVec3(int32_t index, const glm::vec3& value) {
    const auto* description = GetWritable(index, ParameterValueType::Vec3);
    if (!description) {
        return;
    }
    switch (description->mControl) {
    case ParameterControlType::Angle3D: SetAngle3(*description, value); break;
    case ParameterControlType::Point3: {
        mSpatialValues.CheckMode(*description);
        const SpatialScale& scale = mSpatialValues.mAbsolute;
        SetPoint3(*description,
                  scale.mEnabled ? value / SpatialValues::GetScaleComponents3(scale.mFactors, 0) : value);
        break;
    }
    default: DoSetVec3(*description, value); break;
    }
}

// Matches SetVec3 except that Point3 uses the serialized scale chosen for the description instead
// of mAbsolute.
void ParameterValueSetter::SetSerializedVec3(int32_t index, const glm::vec3& value) {
    const auto* description = GetWritable(index, ParameterValueType::Vec3);
    if (!description) {
        return;
    }
    switch (description->mControl) {
    case ParameterControlType::Angle3D: SetAngle3(*description, value); break;
    case ParameterControlType::Point3: {
        mSpatialValues.CheckMode(*description);
        const SpatialScale& scale = mSpatialValues.GetSerializedScale(*description);
        SetPoint3(*description,
                  scale.mEnabled ? value / SpatialValues::GetScaleComponents3(scale.mFactors, 0) : value);
        break;
    }
    default: DoSetVec3(*description, value); break;
    }
}

void ParameterValueSetter::SetBool(int32_t index, bool value) {
    if (const auto* description = GetWritable(index, ParameterValueType::Bool)) {
        DoSetBool(*description, value);
    }
}

void ParameterValueSetter::SetFilePath(int32_t index, const std::u16string& path) {
    if (const auto* description = GetWritable(index, ParameterValueType::FilePath)) {
        DoSetFilePath(*description, path);
    }
}

void ParameterValueSetter::SetClipPath(int32_t index, const std::u16string& path) {
    if (const auto* description = GetWritable(index, ParameterValueType::Clip)) {
        DoSetClipPath(*description, path);
    }
}

void ParameterValueSetter::ResetFilePath(int32_t index) {
    if (const auto* description = GetWritable(index, ParameterValueType::FilePath)) {
        DoResetFilePath(*description);
    }
}

void ParameterValueSetter::SetPopup(int32_t index, int choice) {
    if (const auto* description = GetWritable(index, ParameterValueType::Popup)) {
        DoSetPopup(*description, choice);
    }
}

void ParameterValueSetter::SetCustom(int32_t index, const std::string& typeName, const std::string& json) {
    if (const auto* description = GetWritable(index, ParameterValueType::Custom)) {
        DoSetCustom(*description, typeName, json);
    }
}

// Checks the host index again because it takes a description directly and can be reached without
// GetWritable. Config 0 writes one vector, config 1 writes the three angle sub-parameters as
// doubles, and any other config throws.
void ParameterValueSetter::SetAngle3(const ParameterDescription& description, const glm::vec3& radians) {
    if (description.mHostIndex == -1) {
        return;
    }
    const auto& settings = description.GetSettings<ParameterAngle3DSettings>();
    switch (settings.mConfig) {
    case 0: DoSetVec3(description, radians); break;
    case 1:
        DoSetDouble(settings.mX, radians.x);
        DoSetDouble(settings.mY, radians.y);
        DoSetDouble(settings.mZ, radians.z);
        break;
    default: NQ_THROW("Unexpected Angle3 config.");
    }
}

// Config 1 sends x and y as one Vec2 to the XY part and z as a double; config 2 sends three
// doubles. For example (1, 2, 3) under config 1 writes XY = (1, 2) and Z = 3.
void ParameterValueSetter::SetPoint3(const ParameterDescription& description, const glm::vec3& value) {
    if (description.mHostIndex == -1) {
        return;
    }
    const auto& settings = description.GetSettings<ParameterPoint3Settings>();
    switch (settings.mConfig) {
    case 0: DoSetVec3(description, value); break;
    case 1:
        DoSetVec2(settings.mXY, {value.x, value.y});
        DoSetDouble(settings.mZ, value.z);
        break;
    case 2:
        DoSetDouble(settings.mX, value.x);
        DoSetDouble(settings.mY, value.y);
        DoSetDouble(settings.mZ, value.z);
        break;
    default: NQ_THROW("Unexpected Point3 config.");
    }
}

}  // namespace nq
