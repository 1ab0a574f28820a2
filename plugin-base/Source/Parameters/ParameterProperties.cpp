/*
 * Routes visibility, enabled-state and label requests for one parameter description to the
 * host-facing hooks DoShow, DoEnable, DoIsVisible, DoIsEnabled, DoGetLabel and DoSetLabel. A
 * compound control whose settings split it into several host parameters is handled two ways.
 * Writes such as Show and Enable go through ForEachHostPart and reach every part. Reads and label
 * changes go through GetQueriedPart and touch only the first part. Configs outside the known
 * values throw, so a description with a bad config fails on the first request.
 */
#include <PluginBase/Parameters/ParameterProperties.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

namespace nq {

ParameterProperties::ParameterProperties(const ParametersManagerBase& manager) : ParameterDescriptionGetter(manager) {}

ParameterProperties::~ParameterProperties() = default;

// Calls slot once per host parameter that makes up the description. Angle3D config 1 gives X, Y,
// Z. Point3 config 1 gives XY, Z, and config 2 gives X, Y, Z. FilePath config 1 gives the open
// button, the reset button and then the path itself. Every other control, and config 0, reaches
// the single call at the end.
template <typename Slot>
void ParameterProperties::ForEachHostPart(const ParameterDescription& description, Slot&& slot) {
    switch (description.mControl) {
    case ParameterControlType::Angle3D: {
        const auto& settings = description.GetSettings<ParameterAngle3DSettings>();
        if (settings.mConfig == 1) {
            slot(settings.mX);
            slot(settings.mY);
            slot(settings.mZ);
            return;
        }
        if (settings.mConfig != 0) {
            NQ_THROW("Unexpected Angle3 config.");
        }
        break;
    }
    case ParameterControlType::Point3: {
        const auto& settings = description.GetSettings<ParameterPoint3Settings>();
        if (settings.mConfig == 1) {
            slot(settings.mXY);
            slot(settings.mZ);
            return;
        }
        if (settings.mConfig == 2) {
            slot(settings.mX);
            slot(settings.mY);
            slot(settings.mZ);
            return;
        }
        if (settings.mConfig != 0) {
            NQ_THROW("Unexpected Point3 config.");
        }
        break;
    }
    case ParameterControlType::FilePath: {
        const auto& settings = description.GetSettings<ParameterFilePathSettings>();
        if (settings.mConfig == 1) {
            // The buttons are separate descriptions found by index through the manager, not
            // sub-descriptions held in the settings.
            slot(GetDescription(settings.mOpenButtonIndex));
            slot(GetDescription(settings.mResetButtonIndex));
            slot(description);
            return;
        }
        if (settings.mConfig != 0) {
            NQ_THROW("Unexpected FilePath config.");
        }
        break;
    }
    default: break;
    }
    // Reached only by config 0 of a split control or by any control that is never split, so the
    // description stands for itself.
    slot(description);
}

// Picks the one part whose state stands for the whole control: the first component of a split
// Angle3D or Point3. FilePath is not split here, so its queries read the path description and
// never the buttons.
const ParameterDescription& ParameterProperties::GetQueriedPart(const ParameterDescription& description) const {
    switch (description.mControl) {
    case ParameterControlType::Angle3D: {
        const auto& settings = description.GetSettings<ParameterAngle3DSettings>();
        if (settings.mConfig == 1) return settings.mX;
        if (settings.mConfig != 0) NQ_THROW("Unexpected Angle3 config.");
        return description;
    }
    case ParameterControlType::Point3: {
        const auto& settings = description.GetSettings<ParameterPoint3Settings>();
        if (settings.mConfig == 1) return settings.mXY;
        if (settings.mConfig == 2) return settings.mX;
        if (settings.mConfig != 0) NQ_THROW("Unexpected Point3 config.");
        return description;
    }
    default: return description;
    }
}

void ParameterProperties::Show(const ParameterDescription& description, bool visible) {
    // Applying the change to every part keeps the pieces of a split control in step; toggling only
    // the first would leave, say, Y and Z visible.
    ForEachHostPart(description, [&](const ParameterDescription& part) { DoShow(part, visible); });
}

void ParameterProperties::Enable(const ParameterDescription& description, bool enabled) {
    ForEachHostPart(description, [&](const ParameterDescription& part) { DoEnable(part, enabled); });
}

bool ParameterProperties::IsVisible(const ParameterDescription& description) {
    return DoIsVisible(GetQueriedPart(description));
}

bool ParameterProperties::IsEnabled(const ParameterDescription& description) {
    return DoIsEnabled(GetQueriedPart(description));
}

std::string ParameterProperties::GetLabel(const ParameterDescription& description) {
    // A VersionInfo label is not stored on the host; it is rebuilt from the manager's version text
    // each time it is read.
    if (description.mControl == ParameterControlType::VersionInfo) {
        return GetManager().GetVersionText();
    }
    return DoGetLabel(GetQueriedPart(description));
}

void ParameterProperties::SetLabel(const ParameterDescription& description, const std::string& label) {
    // Only the first part gets the label, matching what GetLabel reads back.
    DoSetLabel(GetQueriedPart(description), label);
}

}  // namespace nq
