/*
 * Keeps a visibility flag, an enabled flag and a label for every parameter of a manager, keyed by
 * unique ID, as the starting values behind the Do* hooks of ParameterProperties. The constructor
 * creates one entry per description, plus one for each sub-description of Angle3D and Point3
 * controls, so the hooks can look those up too. Each Do* method then reads or writes its entry
 * through At, which throws std::out_of_range for an ID that was never added.
 */
#include <PluginBase/Parameters/ParameterInitialProperties.h>

#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <stdexcept>

namespace nq {

ParameterInitialProperties::ParameterInitialProperties(const ParametersManagerBase& manager)
    : ParameterProperties(manager) {
    for (const auto& description : manager.GetDescriptions()) {
        Add(description);
        if (description.mControl == ParameterControlType::Angle3D) {
            const auto& settings = description.GetSettings<ParameterAngle3DSettings>();
            Add(settings.mX);
            Add(settings.mY);
            Add(settings.mZ);
        } else if (description.mControl == ParameterControlType::Point3) {
            const auto& settings = description.GetSettings<ParameterPoint3Settings>();
            Add(settings.mXY);
            Add(settings.mX);
            Add(settings.mY);
            Add(settings.mZ);
        }
    }
}

ParameterInitialProperties::~ParameterInitialProperties() = default;

void ParameterInitialProperties::Add(const ParameterDescription& description) {
    // Every entry starts visible and enabled, labelled with the full name; a repeated unique ID
    // overwrites the earlier entry, so the last description with that ID wins.
    mEntries[description.mUniqueID] = Entry{true, true, description.mFullName};
}

ParameterInitialProperties::Entry& ParameterInitialProperties::At(int32_t uniqueID) {
    const auto found = mEntries.find(uniqueID);
    if (found == mEntries.end()) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return found->second;
}

const ParameterInitialProperties::Entry& ParameterInitialProperties::GetEntry(int32_t uniqueID) const {
    // Reuses the throwing lookup of At; the entry is only read through the returned const
    // reference.
    return const_cast<ParameterInitialProperties*>(this)->At(uniqueID);
}

bool ParameterInitialProperties::DoIsVisible(const ParameterDescription& description) {
    return At(description.mUniqueID).mVisible;
}

void ParameterInitialProperties::DoShow(const ParameterDescription& description, bool visible) {
    At(description.mUniqueID).mVisible = visible;
}

bool ParameterInitialProperties::DoIsEnabled(const ParameterDescription& description) {
    return At(description.mUniqueID).mEnabled;
}

void ParameterInitialProperties::DoEnable(const ParameterDescription& description, bool enabled) {
    At(description.mUniqueID).mEnabled = enabled;
}

std::string ParameterInitialProperties::DoGetLabel(const ParameterDescription& description) {
    return At(description.mUniqueID).mLabel;
}

void ParameterInitialProperties::DoSetLabel(const ParameterDescription& description, const std::string& label) {
    At(description.mUniqueID).mLabel = label;
}

}  // namespace nq
