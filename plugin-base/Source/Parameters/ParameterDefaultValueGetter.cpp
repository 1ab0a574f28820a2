/*
 * Answers parameter defaults from per-type maps keyed by description index, filled through Set*
 * calls such as those in StoreParameterDefault. A missing entry answers zero, false or empty.
 * Sub-descriptions of split 3-D controls share their parent's index, so double and Vec2 reads fall
 * back to the parent's stored Vec3 and pick the matching component by uniqueID. File paths and
 * clips never have defaults here.
 */
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>

#include <PluginBase/Parameters/ParametersManagerBase.h>

namespace nq {

namespace {

// Percent-displayed defaults are stored as written and divided by 100 when read, so a stored 50
// answers 0.5.
double PercentScaled(const ParameterDescription& description, double value) {
    return description.HasFlag(ParameterFlag::DisplayPercent) ? value * 0.01 : value;
}

}  // namespace

// Built with SpatialValues::Identity() rather than live spatial values.
ParameterDefaultValueGetter::ParameterDefaultValueGetter(const ParametersManagerBase& manager)
    : ParameterCurrentValueGetter(manager, SpatialValues::Identity()) {}

ParameterDefaultValueGetter::~ParameterDefaultValueGetter() = default;

VectorPath2DQueryPtr ParameterDefaultValueGetter::DoGetVectorPath2DQuery() { return nullptr; }

int ParameterDefaultValueGetter::DoGetInt(const ParameterDescription& description) {
    const auto found = mInts.find(description.mIndex);
    return found == mInts.end() ? 0 : found->second;
}

double ParameterDefaultValueGetter::DoGetDouble(const ParameterDescription& description) {
    // A direct entry takes precedence over the parent fallback below.
    if (const auto found = mDoubles.find(description.mIndex); found != mDoubles.end()) {
        return PercentScaled(description, found->second);
    }
    // A component of a split 3-D control: the parent's entry at the same
    // position, chosen by the sub-description's uniqueID.
    const auto parentValue = mVec3s.find(description.mIndex);
    if (parentValue == mVec3s.end()) {
        return 0.0;
    }
    // mIndex is shared with the parent, so this lookup returns the parent description.
    const ParameterDescription& parent = GetDescription(description.mIndex);
    const ParameterDescription* parts[3] = {};
    if (parent.mControl == ParameterControlType::Point3) {
        const auto& settings = parent.GetSettings<ParameterPoint3Settings>();
        parts[0] = &settings.mX, parts[1] = &settings.mY, parts[2] = &settings.mZ;
    } else if (parent.mControl == ParameterControlType::Angle3D) {
        const auto& settings = parent.GetSettings<ParameterAngle3DSettings>();
        parts[0] = &settings.mX, parts[1] = &settings.mY, parts[2] = &settings.mZ;
    } else {
        return 0.0;
    }
    // For example, an Angle3D stored as (0.1, 0.2, 0.3) answers 0.2 to the sub-description whose
    // uniqueID matches its mY. Percent scaling follows the sub-description's own flags.
    for (int component = 0; component < 3; ++component) {
        if (parts[component]->mUniqueID == description.mUniqueID) {
            return PercentScaled(description, parentValue->second[component]);
        }
    }
    // No part of the parent has this uniqueID.
    return 0.0;
}

glm::vec2 ParameterDefaultValueGetter::DoGetVec2(const ParameterDescription& description) {
    if (const auto found = mVec2s.find(description.mIndex); found != mVec2s.end()) {
        return found->second;
    }
    const auto parentValue = mVec3s.find(description.mIndex);
    if (parentValue == mVec3s.end()) {
        return {0.0f, 0.0f};
    }
    const ParameterDescription& parent = GetDescription(description.mIndex);
    // Only a Point3's XY sub-description takes the parent's x and y, so a stored (1, 2, 3) answers
    // (1, 2).
    if (parent.mControl == ParameterControlType::Point3 &&
        parent.GetSettings<ParameterPoint3Settings>().mXY.mUniqueID == description.mUniqueID) {
        return {parentValue->second.x, parentValue->second.y};
    }
    return {0.0f, 0.0f};
}

// Vec3 defaults are returned without percent scaling.
glm::vec3 ParameterDefaultValueGetter::DoGetVec3(const ParameterDescription& description) {
    const auto found = mVec3s.find(description.mIndex);
    return found == mVec3s.end() ? glm::vec3(0.0f) : found->second;
}

bool ParameterDefaultValueGetter::DoGetBool(const ParameterDescription& description) {
    const auto found = mBools.find(description.mIndex);
    return found != mBools.end() && found->second;
}

std::u16string ParameterDefaultValueGetter::DoGetFilePath(const ParameterDescription&, bool) { return {}; }

std::vector<std::u16string> ParameterDefaultValueGetter::DoGetFilePaths(const ParameterDescription&, bool) {
    return {};
}

std::u16string ParameterDefaultValueGetter::DoGetClipPath(const ParameterDescription&) { return {}; }

bool ParameterDefaultValueGetter::DoHasClip(const ParameterDescription&) { return false; }

int ParameterDefaultValueGetter::DoGetPopup(const ParameterDescription& description) {
    const auto found = mPopups.find(description.mIndex);
    return found == mPopups.end() ? 0 : found->second;
}

std::string ParameterDefaultValueGetter::DoGetCustom(const ParameterDescription& description) {
    const auto found = mCustoms.find(description.mIndex);
    return found == mCustoms.end() ? std::string() : found->second;
}

}  // namespace nq
