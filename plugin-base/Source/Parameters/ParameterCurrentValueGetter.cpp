/*
 * Answers a parameter's current value by index. Each public getter looks up the description
 * through the manager, asks a virtual Do* hook for the raw value and, for spatial controls,
 * multiplies it by factors from mSpatialValues. Subclasses supply the hooks. GetAngle3 and
 * GetPoint3 rebuild 3-D values from sub-descriptions when a control is split into parts. The plain
 * getters use the absolute scale, while the Serialized variants use the scale GetSerializedScale
 * picks. GetScriptValue maps any value type onto a ScriptValue and uses the serialized vectors.
 */
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>

#include <PluginBase/Exception.h>
#include <PluginBase/UtfText.h>

#include <iterator>


namespace nq {

ParameterCurrentValueGetter::ParameterCurrentValueGetter(const ParametersManagerBase& manager,
                                                         const SpatialValues& spatialValues)
    : ParameterDescriptionGetter(manager), mSpatialValues(spatialValues) {}

ParameterCurrentValueGetter::~ParameterCurrentValueGetter() = default;

// Int, bool, file path, clip, popup and custom reads pass the hook's value through without any
// spatial scaling.
int ParameterCurrentValueGetter::GetInt(int32_t index) {
    return DoGetInt(GetDescription(index, ParameterValueType::Int));
}

double ParameterCurrentValueGetter::GetDouble(int32_t index) {
    const ParameterDescription& description = GetDescription(index, ParameterValueType::Double);
    const double value = DoGetDouble(description);
    // A component of 0 from GetCoordinateComponent leaves the value unscaled. Any other component
    // picks one factor of the absolute scale, so with a picked factor of 1.5 a stored 2.0 answers
    // 3.0.
    const int component = GetCoordinateComponent(description);
    if (component == 0) {
        return value;
    }
    // CheckMode runs before the absolute scale is read, and a disabled scale returns the raw
    // value.
    mSpatialValues.CheckMode(description);
    if (!mSpatialValues.mAbsolute.mEnabled) {
        return value;
    }
    return value * SpatialValues::GetScaleComponents(mSpatialValues.mAbsolute.mFactors, component);
}

// Goes through GetDouble, so the same scaling applies before the value is narrowed to float.
float ParameterCurrentValueGetter::GetFloat(int32_t index) { return static_cast<float>(GetDouble(index)); }

glm::vec2 ParameterCurrentValueGetter::GetVec2(int32_t index) {
    const ParameterDescription& description = GetDescription(index, ParameterValueType::Vec2);
    const glm::vec2 value = DoGetVec2(description);
    mSpatialValues.CheckMode(description);
    if (!mSpatialValues.mAbsolute.mEnabled) {
        return value;
    }
    // Both components are scaled, starting from factor 0 of the absolute factors. No coordinate
    // component is consulted, so every Vec2 read is scaled whenever the scale is enabled.
    return value * SpatialValues::GetScaleComponents2(mSpatialValues.mAbsolute.mFactors, 0);
}

// Like GetVec2, but scaled by the scale GetSerializedScale picks for this description instead of
// the absolute one; GetScriptValue uses this form.
glm::vec2 ParameterCurrentValueGetter::GetSerializedVec2(int32_t index) {
    const ParameterDescription& description = GetDescription(index, ParameterValueType::Vec2);
    const glm::vec2 value = DoGetVec2(description);
    mSpatialValues.CheckMode(description);
    const SpatialScale& scale = mSpatialValues.GetSerializedScale(description);
    if (!scale.mEnabled) {
        return value;
    }
    return value * SpatialValues::GetScaleComponents2(scale.mFactors, 0);
}

glm::vec3 ParameterCurrentValueGetter::GetVec3(int32_t index) {
    const ParameterDescription& description = GetDescription(index, ParameterValueType::Vec3);
    // Angle3D values are never scaled, Point3 values are scaled by the absolute scale, and any
    // other Vec3 control is answered raw by DoGetVec3.
    switch (description.mControl) {
    case ParameterControlType::Angle3D: return GetAngle3(description);
    case ParameterControlType::Point3: {
        const glm::vec3 value = GetPoint3(description);
        mSpatialValues.CheckMode(description);
        if (!mSpatialValues.mAbsolute.mEnabled) {
            return value;
        }
        return value * SpatialValues::GetScaleComponents3(mSpatialValues.mAbsolute.mFactors, 0);
    }
    default: return DoGetVec3(description);
    }
}

// Mirrors GetVec3, with the serialized scale applied to Point3 instead of the absolute one.
glm::vec3 ParameterCurrentValueGetter::GetSerializedVec3(int32_t index) {
    const ParameterDescription& description = GetDescription(index, ParameterValueType::Vec3);
    switch (description.mControl) {
    case ParameterControlType::Angle3D: return GetAngle3(description);
    case ParameterControlType::Point3: {
        const glm::vec3 value = GetPoint3(description);
        mSpatialValues.CheckMode(description);
        const SpatialScale& scale = mSpatialValues.GetSerializedScale(description);
        if (!scale.mEnabled) {
            return value;
        }
        return value * SpatialValues::GetScaleComponents3(scale.mFactors, 0);
    }
    default: return DoGetVec3(description);
    }
}

bool ParameterCurrentValueGetter::GetBool(int32_t index) {
    return DoGetBool(GetDescription(index, ParameterValueType::Bool));
}

// report is handed to the hook unchanged.
std::u16string ParameterCurrentValueGetter::GetFilePath(int32_t index, bool report) {
    return DoGetFilePath(GetDescription(index, ParameterValueType::FilePath), report);
}

std::vector<std::u16string> ParameterCurrentValueGetter::GetFilePaths(int32_t index, bool report) {
    return DoGetFilePaths(GetDescription(index, ParameterValueType::FilePath), report);
}

std::u16string ParameterCurrentValueGetter::GetClipPath(int32_t index) {
    return DoGetClipPath(GetDescription(index, ParameterValueType::Clip));
}

bool ParameterCurrentValueGetter::HasClip(int32_t index) {
    return DoHasClip(GetDescription(index, ParameterValueType::Clip));
}

int ParameterCurrentValueGetter::GetPopup(int32_t index) {
    return DoGetPopup(GetDescription(index, ParameterValueType::Popup));
}

std::string ParameterCurrentValueGetter::GetCustom(int32_t index) {
    return DoGetCustom(GetDescription(index, ParameterValueType::Custom));
}

// The base hook answers nullptr, so callers must handle a missing query.
VectorPath2DQueryPtr ParameterCurrentValueGetter::GetVectorPath2DQuery() { return DoGetVectorPath2DQuery(); }

// Config 0 reads the control as one Vec3, and config 1 reads its three sub-descriptions as
// doubles, so the value follows whichever layout LoadDesc chose for the host; any other config
// throws.
glm::vec3 ParameterCurrentValueGetter::GetAngle3(const ParameterDescription& description) {
    const auto& settings = description.GetSettings<ParameterAngle3DSettings>();
    switch (settings.mConfig) {
    case 0: return DoGetVec3(description);
    case 1:
        return {static_cast<float>(DoGetDouble(settings.mX)), static_cast<float>(DoGetDouble(settings.mY)),
                static_cast<float>(DoGetDouble(settings.mZ))};
    default: NQ_THROW("Unexpected Angle3 config.");
    }
}

// Config 0 reads one Vec3, config 1 reads an XY Vec2 plus a Z double, and config 2 reads three
// doubles; any other config throws. Sub-descriptions are read through the Do* hooks directly, so
// GetDouble's per-component scaling is not applied; GetVec3 scales the whole vector afterwards.
glm::vec3 ParameterCurrentValueGetter::GetPoint3(const ParameterDescription& description) {
    const auto& settings = description.GetSettings<ParameterPoint3Settings>();
    switch (settings.mConfig) {
    case 0: return DoGetVec3(description);
    case 1: {
        const glm::vec2 xy = DoGetVec2(settings.mXY);
        return {xy.x, xy.y, static_cast<float>(DoGetDouble(settings.mZ))};
    }
    case 2:
        return {static_cast<float>(DoGetDouble(settings.mX)), static_cast<float>(DoGetDouble(settings.mY)),
                static_cast<float>(DoGetDouble(settings.mZ))};
    default: NQ_THROW("Unexpected Point3 config.");
    }
}

VectorPath2DQueryPtr ParameterCurrentValueGetter::DoGetVectorPath2DQuery() { return nullptr; }

// The default for one path per parameter: a non-empty path becomes a one-element list and an empty
// path gives an empty list, so an empty string never appears as an entry.
std::vector<std::u16string> ParameterCurrentValueGetter::DoGetFilePaths(const ParameterDescription& description,
                                                                        bool report) {
    std::u16string path = DoGetFilePath(description, report);
    if (path.empty()) {
        return {};
    }
    return {std::move(path)};
}

// Reads the value type through the unchecked GetDescription, then calls the typed getter. None and
// Clip have no script value. Double uses the absolute scale, while Vec2 and Vec3 use the
// serialized one. File paths are read with reporting on and converted to UTF-8.
ScriptValue ParameterCurrentValueGetter::GetScriptValue(int32_t index) {
    const ParameterDescription& description = GetDescription(index);
    switch (description.mValueType) {
    case ParameterValueType::None:
    case ParameterValueType::Clip: return std::monostate{};
    case ParameterValueType::Int: return static_cast<int32_t>(GetInt(index));
    case ParameterValueType::Double: return GetDouble(index);
    case ParameterValueType::Vec2: return GetSerializedVec2(index);
    case ParameterValueType::Vec3: return GetSerializedVec3(index);
    case ParameterValueType::Bool: return GetBool(index);
    case ParameterValueType::FilePath: {
        return ToUtf8(GetFilePath(index, true));
    }
    case ParameterValueType::Popup: return static_cast<int32_t>(GetPopup(index));
    case ParameterValueType::Custom: return GetCustom(index);
    }
    // Reached only for a value type outside the listed enumerators.
    return std::monostate{};
}

}  // namespace nq
