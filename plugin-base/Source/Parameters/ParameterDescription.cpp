/*
 * Holds one parameter's description. Its flags are a list that AddFlag keeps free of duplicates.
 * AssignParameterIndex gives it a host index and reports how many host slots the control uses.
 * ThrowMissingSettings reports settings of the wrong kind.
 */
#include <PluginBase/Parameters/ParameterDescription.h>

#include <PluginBase/Exception.h>

#include <algorithm>

namespace nq {

ParameterDescription::~ParameterDescription() = default;

// Linear search over mFlags.
bool ParameterDescription::HasFlag(ParameterFlag flag) const {
    return std::find(mFlags.begin(), mFlags.end(), flag) != mFlags.end();
}

void ParameterDescription::AddFlag(ParameterFlag flag) {
    if (!HasFlag(flag)) {
        mFlags.push_back(flag);
    }
}

// Records next as this parameter's host index and returns the next free index. Angle3D takes three
// slots, Point3 and FilePath take one or two depending on their config, and every other control
// takes one. For example, a FilePath with config 1 at index 4 returns 6. An unknown config throws.
int32_t ParameterDescription::AssignParameterIndex(int32_t next) {
    mHostIndex = next;
    switch (mControl) {
    case ParameterControlType::Angle3D: return next + 3;
    case ParameterControlType::Point3: {
        const int32_t config = GetSettings<ParameterPoint3Settings>().mConfig;
        if (config == 0) return next + 1;
        if (config == 1) return next + 2;
        NQ_THROW("Unexpected Point3 config.");
    }
    case ParameterControlType::FilePath: {
        const int32_t config = GetSettings<ParameterFilePathSettings>().mConfig;
        if (config == 0) return next + 1;
        if (config == 1) return next + 2;
        NQ_THROW("Unexpected FilePath config.");
    }
    default: return next + 1;
    }
}

// The control type appears in the message as its integer value.
void ParameterDescription::ThrowMissingSettings() const {
    NQ_THROW("Parameter \"{}\" (control {}) has no settings of the requested kind", mFullName,
             static_cast<int32_t>(mControl));
}

}  // namespace nq
