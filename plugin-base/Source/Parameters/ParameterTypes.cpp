/*
 * Converts between parameter enums and their text forms. The enum names read from parameter JSON
 * map to control types and flags through lookup tables built on first use. Each control maps to
 * the kind of value it stores, and each host editor to its API and editor names. Each lookup
 * throws on text or enum values it does not know instead of returning a fallback.
 */
#include <PluginBase/Parameters/ParameterTypes.h>

#include <PluginBase/Exception.h>

#include <string>
#include <unordered_map>

namespace nq {

namespace {

// Keys are string_views over string literals, which live for the whole program, so the views in
// the static tables never dangle.
template <typename Enum>
using NameTable = std::unordered_map<std::string_view, Enum>;

// Built once on first use; function-local statics are initialised safely
// when several threads arrive first at the same time.
const NameTable<ParameterControlType>& ControlTypeNames() {
    static const NameTable<ParameterControlType> table = {
        {"SourceClip", ParameterControlType::SourceClip},
        {"Clip", ParameterControlType::Clip},
        {"GroupBegin", ParameterControlType::GroupBegin},
        {"GroupEnd", ParameterControlType::GroupEnd},
        {"Button", ParameterControlType::Button},
        {"IntSlider", ParameterControlType::IntSlider},
        {"FloatSlider", ParameterControlType::FloatSlider},
        {"Angle", ParameterControlType::Angle},
        {"Angle3D", ParameterControlType::Angle3D},
        {"Color", ParameterControlType::Color},
        {"Point2", ParameterControlType::Point2},
        {"Point3", ParameterControlType::Point3},
        {"Checkbox", ParameterControlType::Checkbox},
        {"FilePath", ParameterControlType::FilePath},
        {"Popup", ParameterControlType::Popup},
        {"Camera3D", ParameterControlType::Camera3D},
        {"OutputDepth", ParameterControlType::OutputDepth},
        {"Custom", ParameterControlType::Custom},
        {"ImagePreview", ParameterControlType::ImagePreview},
        {"VersionInfo", ParameterControlType::VersionInfo},
    };
    return table;
}

// Holds the flag names accepted by GetParameterFlagFromString; a name missing here fails to parse
// even if the enum has it.
const NameTable<ParameterFlag>& FlagNames() {
    static const NameTable<ParameterFlag> table = {
        {"Default", ParameterFlag::Default},
        {"ReceiveOnChangeEvent", ParameterFlag::ReceiveOnChangeEvent},
        {"ExpandedAtStart", ParameterFlag::ExpandedAtStart},
        {"DisplayPercent", ParameterFlag::DisplayPercent},
        {"SerializeAbsoluteCoordinate", ParameterFlag::SerializeAbsoluteCoordinate},
        {"XCoordinate", ParameterFlag::XCoordinate},
        {"YCoordinate", ParameterFlag::YCoordinate},
        {"ZCoordinate", ParameterFlag::ZCoordinate},
        {"NotAnimatable", ParameterFlag::NotAnimatable},
        {"Optional", ParameterFlag::Optional},
        {"Skip", ParameterFlag::Skip},
    };
    return table;
}

}  // namespace

// The match is exact and case-sensitive, so "intslider" or "IntSlider " throws rather than
// matching IntSlider.
ParameterControlType GetControlTypeFromString(std::string_view text) {
    const auto& table = ControlTypeNames();
    const auto found = table.find(text);
    if (found == table.end()) {
        NQ_THROW("Failed to get a control type from string {}", text);
    }
    return found->second;
}

// Same rule as control types: any unknown or differently cased name throws with the text in the
// message.
ParameterFlag GetParameterFlagFromString(std::string_view text) {
    const auto& table = FlagNames();
    const auto found = table.find(text);
    if (found == table.end()) {
        NQ_THROW("Failed to get a parameter flag from string {}", text);
    }
    return found->second;
}

// Controls that share a storage type share a value type: SourceClip and Clip both give Clip, and
// Angle3D, Color and Point3 all give Vec3. Controls with no stored value, such as groups, buttons
// and VersionInfo, give None.
ParameterValueType GetValueTypeFromControl(ParameterControlType control) {
    switch (control) {
    case ParameterControlType::SourceClip:
    case ParameterControlType::Clip: return ParameterValueType::Clip;
    case ParameterControlType::IntSlider: return ParameterValueType::Int;
    case ParameterControlType::FloatSlider:
    case ParameterControlType::Angle: return ParameterValueType::Double;
    case ParameterControlType::Angle3D:
    case ParameterControlType::Color:
    case ParameterControlType::Point3: return ParameterValueType::Vec3;
    case ParameterControlType::Point2: return ParameterValueType::Vec2;
    case ParameterControlType::Checkbox: return ParameterValueType::Bool;
    case ParameterControlType::FilePath: return ParameterValueType::FilePath;
    case ParameterControlType::Popup: return ParameterValueType::Popup;
    case ParameterControlType::Custom: return ParameterValueType::Custom;
    case ParameterControlType::GroupBegin:
    case ParameterControlType::GroupEnd:
    case ParameterControlType::Button:
    case ParameterControlType::Camera3D:
    case ParameterControlType::OutputDepth:
    case ParameterControlType::ImagePreview:
    case ParameterControlType::VersionInfo: return ParameterValueType::None;
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast into the
    // enum; the message carries that integer.
    NQ_THROW("Unexpected control type {}", static_cast<int32_t>(control));
}

// DaVinci, Nuke and OFXOther all answer "OpenFX", so several editors share one API name while
// their editor names stay distinct.
std::string_view GetHostAPIName(HostEditor host) {
    switch (host) {
    case HostEditor::AE: return "AE";
    case HostEditor::DaVinci:
    case HostEditor::Nuke:
    case HostEditor::OFXOther: return "OpenFX";
    case HostEditor::FinalCut: return "FxPlug";
    case HostEditor::NQ: return "NQ";
    }
    NQ_THROW("Unexpected host editor {}", static_cast<int32_t>(host));
}

std::string_view GetHostEditorName(HostEditor host) {
    switch (host) {
    case HostEditor::AE: return "AE";
    case HostEditor::DaVinci: return "DaVinci";
    case HostEditor::Nuke: return "Nuke";
    case HostEditor::OFXOther: return "OFXOther";
    case HostEditor::FinalCut: return "FinalCut";
    case HostEditor::NQ: return "NQ";
    }
    NQ_THROW("Unexpected host editor {}", static_cast<int32_t>(host));
}

// For example Nuke with "OpenFX" is true while Nuke with "Nuke" is false; use IsHostEditorName for
// the latter. An out-of-range host throws instead of returning false.
bool IsHostAPIName(HostEditor host, std::string_view text) { return GetHostAPIName(host) == text; }

bool IsHostEditorName(HostEditor host, std::string_view text) { return GetHostEditorName(host) == text; }

}  // namespace nq
