// Reading one entry of the parameter description into its record.

#include <PluginBase/Parameters/ParametersManagerBase.h>

#include "ParameterJSON.h"

#include <PluginBase/Exception.h>
#include <PluginBase/JsonText.h>
#include <PluginBase/Parameters/ImageInteractInfo.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace nq {

namespace {

using nlohmann::json;
using detail::RequiredKey;
using detail::RequiredKeyValue;
using detail::RequiredValue;
using detail::ValueOr;

// The default valid range of float and angle sliders: all finite doubles.
constexpr double kLargestDouble = std::numeric_limits<double>::max();

// Skips the entry when any element of skipAPI names this host's API. Every element is read,
// because the name check comes before the accumulated flag, so a non-string element throws even
// after a match.
bool SkippedByAPI(HostEditor host, const json& entry) {
    const auto found = entry.find("skipAPI");
    if (found == entry.end()) {
        return false;
    }
    bool skip = false;
    for (const auto& element : *found) {
        skip = IsHostAPIName(host, element.get<std::string>()) || skip;
    }
    return skip;
}

// Elements are editor names, or "!" and an editor name for "only there".
// A negation naming this host keeps the entry; otherwise plain names skip
// exactly their editors; a list of negations only skips every other editor.
// An empty list skips nothing.
bool SkippedByEditor(HostEditor host, const json& entry) {
    const auto found = entry.find("skipEditor");
    if (found == entry.end()) {
        return false;
    }
    bool negationNamesHost = false;
    bool anyPlain = false;
    bool plainNamesHost = false;
    bool anyNegation = false;
    for (const auto& element : *found) {
        const std::string name = element.get<std::string>();
        // An empty string counts as a plain name.
        if (!name.empty() && name.front() == '!') {
            anyNegation = true;
            negationNamesHost = IsHostEditorName(host, std::string_view(name).substr(1)) || negationNamesHost;
        } else {
            anyPlain = true;
            plainNamesHost = IsHostEditorName(host, name) || plainNamesHost;
        }
    }
    // Example, with X naming this host and Y another editor: ["!X"] keeps the entry, ["!Y"] skips
    // it, ["X"] skips it, ["Y"] keeps it, and ["!Y", "Y"] keeps it because a plain name is present
    // and none names this host.
    if (negationNamesHost) return false;
    if (anyPlain) return plainNamesHost;
    return anyNegation;
}

// Skips the entry when any element equals kBuildConfigName; as above, every element is read.
bool SkippedByConfig(const json& entry) {
    const auto found = entry.find("skipConfigs");
    if (found == entry.end()) {
        return false;
    }
    bool skip = false;
    for (const auto& element : *found) {
        skip = element.get<std::string>() == kBuildConfigName || skip;
    }
    return skip;
}

}  // namespace

// Fills description from one JSON entry: identity and names first, then flags and skip rules, then
// control-specific settings and interact info. Missing required keys throw. Sub-controls of
// Angle3D and Point3 are loaded by recursion with the parent's index, so they share mIndex with
// it.
void ParametersManagerBase::LoadDesc(HostEditor host, ParameterDescription& description, const json& entry,
                                     int32_t index) {
    // The value type follows from the control alone.
    description.mControl = GetControlTypeFromString(RequiredKey(entry, "control").get<std::string>());
    description.mValueType = GetValueTypeFromControl(description.mControl);
    description.mUniqueID = RequiredKeyValue<int32_t>(entry, "uniqueID");
    // The id defaults to the uniqueID as text, so 42 gives "42".
    description.mId = fmt::format("{}", description.mUniqueID);
    description.mFullName = RequiredKey(entry, "fullName").get<std::string>();
    description.mHint = RequiredKey(entry, "hint").get<std::string>();
    description.mScriptName = RequiredKey(entry, "scriptName").get<std::string>();
    description.mIndex = index;
    // On DaVinci a clip's id is its davinciId instead, which is empty when the key is absent. This
    // must happen before RecordIds sees the id.
    if (description.mControl == ParameterControlType::Clip && host == HostEditor::DaVinci) {
        description.mId = ValueOr<std::string>(entry, "davinciId", "");
    }
    // Runs for every description, sub-descriptions included, after the id is final.
    RecordIds(description);

    if (const auto flags = entry.find("flags"); flags != entry.end()) {
        for (const auto& flag : *flags) {
            // Flags from JSON are appended in the order listed, before AddFlag may add Skip.
            description.mFlags.push_back(GetParameterFlagFromString(flag.get<std::string>()));
        }
    }
    if (const auto extra = entry.find("extra"); extra != entry.end()) {
        // Kept as JSON text for later readers.
        description.mExtra = extra->dump(0);
    }
    // Each rule is evaluated (and so type-checked) in turn.
    const bool skipAPI = SkippedByAPI(host, entry);
    const bool skipEditor = SkippedByEditor(host, entry);
    const bool skipConfig = SkippedByConfig(entry);
    if (skipAPI || skipEditor || skipConfig) {
        description.AddFlag(ParameterFlag::Skip);
    }

    switch (description.mControl) {
    case ParameterControlType::Button:
    case ParameterControlType::Checkbox: {
        auto settings = MakeParameterSettings<ParameterButtonCheckboxSettings>();
        static_cast<ParameterButtonCheckboxSettings&>(*settings).mLabel = ValueOr<std::string>(entry, "label", "");
        description.mSettings = std::move(settings);
        break;
    }
    case ParameterControlType::IntSlider: {
        auto settings = MakeParameterSettings<ParameterIntSliderSettings>();
        auto& s = static_cast<ParameterIntSliderSettings&>(*settings);
        // A missing valid bound opens the range to the int32 limit, while both display bounds are
        // required.
        s.mValidMin = ValueOr<int32_t>(entry, "validMin", std::numeric_limits<int32_t>::min());
        s.mValidMax = ValueOr<int32_t>(entry, "validMax", std::numeric_limits<int32_t>::max());
        s.mDisplayMin = RequiredValue<int32_t>(entry, "displayMin");
        s.mDisplayMax = RequiredValue<int32_t>(entry, "displayMax");
        description.mSettings = std::move(settings);
        break;
    }
    case ParameterControlType::FloatSlider: {
        auto settings = MakeParameterSettings<ParameterFloatSliderSettings>();
        auto& s = static_cast<ParameterFloatSliderSettings&>(*settings);
        s.mValidMin = ValueOr<double>(entry, "validMin", -kLargestDouble);
        s.mValidMax = ValueOr<double>(entry, "validMax", kLargestDouble);
        s.mDisplayMin = RequiredValue<double>(entry, "displayMin");
        s.mDisplayMax = RequiredValue<double>(entry, "displayMax");
        // An absent or null precision gives 1; any other value must read as int32.
        const auto precision = entry.find("precision");
        s.mPrecision = precision != entry.end() && !precision->is_null() ? RequiredValue<int32_t>(entry, "precision")
                                                                          : 1;
        description.mSettings = std::move(settings);
        break;
    }
    case ParameterControlType::Angle: {
        auto settings = MakeParameterSettings<ParameterAngleSettings>();
        auto& s = static_cast<ParameterAngleSettings&>(*settings);
        s.mValidMin = ValueOr<double>(entry, "validMin", -kLargestDouble);
        s.mValidMax = ValueOr<double>(entry, "validMax", kLargestDouble);
        description.mSettings = std::move(settings);
        break;
    }
    case ParameterControlType::Angle3D: {
        auto settings = MakeParameterSettings<ParameterAngle3DSettings>();
        auto& s = static_cast<ParameterAngle3DSettings&>(*settings);
        // Starts at config 1 (three separate doubles). DaVinci and OFXOther keep it, Nuke and NQ
        // switch to 0 (one Vec3), and any other host keeps 1. The config decides how GetAngle3
        // reads the value.
        s.mConfig = 1;
        // Sub-controls get the parent's index, which lets the default getter reach the parent's
        // Vec3 from them.
        LoadDesc(host, s.mX, RequiredKey(entry, "xControl"), index);
        LoadDesc(host, s.mY, RequiredKey(entry, "yControl"), index);
        LoadDesc(host, s.mZ, RequiredKey(entry, "zControl"), index);
        if (host == HostEditor::DaVinci || host == HostEditor::OFXOther) {
            s.mConfig = 1;
        } else if (host == HostEditor::Nuke || host == HostEditor::NQ) {
            s.mConfig = 0;
        }
        description.mSettings = std::move(settings);
        break;
    }
    case ParameterControlType::Point3: {
        auto settings = MakeParameterSettings<ParameterPoint3Settings>();
        auto& s = static_cast<ParameterPoint3Settings&>(*settings);
        // Config 0 (one Vec3) unless the host is FinalCut or NQ, which get config 2 (three
        // doubles).
        s.mConfig = 0;
        LoadDesc(host, s.mXY, RequiredKey(entry, "xyControl"), index);
        LoadDesc(host, s.mX, RequiredKey(entry, "xControl"), index);
        LoadDesc(host, s.mY, RequiredKey(entry, "yControl"), index);
        LoadDesc(host, s.mZ, RequiredKey(entry, "zControl"), index);
        if (host == HostEditor::DaVinci || host == HostEditor::OFXOther) {
            s.mConfig = 0;
        } else if (host == HostEditor::FinalCut || host == HostEditor::NQ) {
            s.mConfig = 2;
        }
        description.mSettings = std::move(settings);
        break;
    }
    case ParameterControlType::FilePath: {
        auto settings = MakeParameterSettings<ParameterFilePathSettings>();
        auto& s = static_cast<ParameterFilePathSettings&>(*settings);
        // The button indexes and the dialog caption are required, and each filter needs a caption
        // and an extension list.
        s.mOpenButtonIndex = RequiredKeyValue<int32_t>(entry, "openButtonIndex");
        s.mResetButtonIndex = RequiredKeyValue<int32_t>(entry, "resetButtonIndex");
        const json& dialog = RequiredKey(entry, "openDialog");
        s.mCaption = RequiredKey(dialog, "caption").get<std::string>();
        for (const auto& filter : RequiredKey(dialog, "filters")) {
            FileDialogFilter& f = s.mFilters.emplace_back();
            f.mCaption = RequiredKey(filter, "caption").get<std::string>();
            f.mExtensions = RequiredKey(filter, "extensions").get<std::vector<std::string>>();
        }
        // FinalCut gets config 1, which makes AssignParameterIndex reserve two host slots instead
        // of one.
        s.mConfig = host == HostEditor::FinalCut ? 1 : 0;
        description.mSettings = std::move(settings);
        break;
    }
    case ParameterControlType::Popup: {
        auto settings = MakeParameterSettings<ParameterPopupSettings>();
        auto& choices = static_cast<ParameterPopupSettings&>(*settings).mChoices;
        // The choice labels are required, and their count bounds the default check below.
        choices = RequiredValue<std::vector<std::string>>(entry, "enum");
        // A default that names no choice could be neither shown nor stored
        // back: refused with the description.
        if (const auto found = entry.find("default"); found != entry.end() && found->is_object()) {
            if (const auto value = found->find("value"); value != found->end() && value->is_number()) {
                const double choice = value->get<double>();
                // NaN also fails this check. With three choices, 2 passes, while 3, -1 and 1.5
                // throw, and the message gives the range as 0 to 2. A default is checked only when
                // it is an object with a numeric value.
                if (!(choice >= 0.0 && choice < static_cast<double>(choices.size())) || choice != std::floor(choice)) {
                    NQ_THROW("The default of popup parameter {} is {}, but the popup has the choices 0 to {}",
                             description.mFullName, JsonExcerpt(*value), static_cast<int64_t>(choices.size()) - 1);
                }
            }
        }
        description.mSettings = std::move(settings);
        break;
    }
    case ParameterControlType::Custom: {
        // The custom type is looked up by the entry's valueType, and an unknown name throws as an
        // internal error.
        const std::string typeName = RequiredKey(entry, "valueType").get<std::string>();
        const auto type = mCustomTypes.find(typeName);
        if (type == mCustomTypes.end()) {
            NQ_THROW_IN("nq::ParametersManagerBase::LoadDesc", kErrInternalStructDamaged,
                        "Failed to find custom parameter of type \"{}\"", typeName);
        }
        // Copies: a registrar may register further types.
        const CustomParameterType custom = type->second;
        // The interact info is made before the settings, and the registrar runs last, when the
        // description already has both.
        if (custom.mInteractInfoMaker) {
            description.mInteractInfo = custom.mInteractInfoMaker(description, entry);
        }
        ParameterCustomSettingsPtr settings = custom.mSettingsMaker(description, entry);
        // The custom settings pointer is moved into the general settings pointer with a deleter
        // that casts back to ParameterCustomSettings, so the object is still destroyed through the
        // maker's own deleter.
        auto deleter = settings.get_deleter();
        description.mSettings = ParameterSettingsPtr(settings.release(), [deleter](ParameterSettings* s) {
            deleter(static_cast<ParameterCustomSettings*>(s));
        });
        if (custom.mRegistrar) {
            custom.mRegistrar(*this, description, entry);
        }
        break;
    }
    case ParameterControlType::ImagePreview: {
        // A missing height gives 0. The preview is 100 wide and watches its master control
        // indexes, and the interact info's factory keeps its own copy of that list.
        const int32_t height = ValueOr<int32_t>(entry, "height", 0);
        const int32_t showControlIndex = RequiredKeyValue<int32_t>(entry, "showControlIndex");
        auto settings = MakeParameterSettings<ParameterImagePreviewSettings>();
        auto& s = static_cast<ParameterImagePreviewSettings&>(*settings);
        s.mMasterControlIndexes = RequiredKeyValue<std::vector<int32_t>>(entry, "masterControlIndexes");
        description.mInteractInfo = MakeImageInteractInfo(showControlIndex, 100, height, s.mMasterControlIndexes);
        description.mSettings = std::move(settings);
        break;
    }
    case ParameterControlType::VersionInfo:
        // The content provider learns which parameter carries the logo and supplies the logo
        // height. The interact info gets show control -1 and no watched parameters, and this
        // control gets no settings.
        mContentProvider->SetLogoParameterIndex(index);
        description.AddFlag(ParameterFlag::ExpandedAtStart);
        description.mInteractInfo = MakeImageInteractInfo(-1, 100, mContentProvider->GetLogoHeight(), {});
        break;
    // Controls not listed here get no settings.
    default: break;
    }
}

}  // namespace nq
