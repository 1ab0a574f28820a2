// The parameters manager's initialisation, definition and handlers.

#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <PluginBase/Exception.h>
#include <PluginBase/JsonText.h>
#include <PluginBase/Parameters/FrameworkCustomTypes.h>
#include <PluginBase/Parameters/FrameworkEditors.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterDefiner.h>
#include <PluginBase/Parameters/ParameterInitialProperties.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>

namespace nq {

// The base manager has no parameter JSON, so Init throws unless a subclass overrides this.
std::string ParametersManagerBase::GetParametersJSON() {
    NQ_THROW("This parameters manager has no parameter description");
}

ParametersManagerBase::LogoSourcePtr ParametersManagerBase::MakeEmbeddedContentProvider(const BinFileLoader* binFiles) {
    return MakeFrameworkContentProvider(binFiles);
}

// Order matters: custom types are registered before parsing, the descriptions are loaded before
// the file-path handlers that read them, and the packer is built last from the whole parsed
// document.
void ParametersManagerBase::Init(HostEditor host, bool /*flag*/, const BinFileLoader* binFiles) {
    RegisterFrameworkCustomParameterTypes(*this, host);
    // Before the descriptions: a VersionInfo entry takes the logo's height.
    SetEmbeddedContentProvider(MakeEmbeddedContentProvider(binFiles));
    const nlohmann::json document = ParseJson(GetParametersJSON());
    // A document that is not an object or lacks "parameters" yields null JSON, which loads an
    // empty table instead of throwing.
    const nlohmann::json parameters =
        document.is_object() && document.contains("parameters") ? document.at("parameters") : nlohmann::json();
    LoadDescriptions(host, parameters);
    RegisterFilePathButtons();
    mPacker = PackerPtr(new ParameterPacker(*this, document, mTextFiles), [](ParameterPacker* p) { delete p; });
}

// Only FilePath in config 1 has its own open and reset buttons, so only those get change handlers.
// The path is captured by index, and its caption and filters are read again on each button press.
void ParametersManagerBase::RegisterFilePathButtons() {
    for (const auto& description : mDescriptions) {
        if (description.mControl != ParameterControlType::FilePath) {
            continue;
        }
        const auto& settings = description.GetSettings<ParameterFilePathSettings>();
        if (settings.mConfig != 1) {
            continue;
        }
        const int32_t path = description.mIndex;
        RegisterParameterChangedHandler(
            settings.mOpenButtonIndex,
            [this, path](ParameterCurrentValueGetter&, ParameterValueSetter& setter, int32_t) {
                const auto& fileSettings = GetDescription(path).GetSettings<ParameterFilePathSettings>();
                // The file dialog callback is looked up at press time, so it may be set after
                // Init; an unset dialog throws with the caption in the message.
                if (!mFileDialog) {
                    NQ_THROW("No file dialog to open \"{}\" with", fileSettings.mCaption);
                }
                mFileDialog(fileSettings.mCaption, fileSettings.mFilters, [&setter, path](const std::u16string& chosen) {
                    // An empty choice, such as a cancelled dialog, leaves the current path
                    // unchanged.
                    if (!chosen.empty()) {
                        setter.SetFilePath(path, chosen);
                    }
                });
            });
        RegisterParameterChangedHandler(settings.mResetButtonIndex,
                                        [path](ParameterCurrentValueGetter&, ParameterValueSetter& setter, int32_t) {
                                            setter.ResetFilePath(path);
                                        });
    }
}

ParameterPacker& ParametersManagerBase::GetPacker() const {
    if (!mPacker) {
        NQ_THROW("The parameters manager has no packer before Init");
    }
    return *mPacker;
}

void ParametersManagerBase::RegisterParameterChangedHandler(int32_t index, ChangeHandler handler) {
    // Only one handler is allowed per index; a second registration for the same index, including a
    // file-path button index, throws.
    if (!mChangeHandlers.emplace(index, std::move(handler)).second) {
        NQ_THROW("UpdateUI handler for parameter {} already registered", index);
    }
}

void ParametersManagerBase::UpdateParamsUI(ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
    // Runs every UI handler in stored order against the same getter and properties.
    for (const auto& handler : mUIHandlers) {
        handler(getter, properties);
    }
}

void ParametersManagerBase::OnParameterChanged(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                               int32_t index) {
    // Changes on indexes with no handler are ignored.
    const auto found = mChangeHandlers.find(index);
    if (found != mChangeHandlers.end()) {
        found->second(getter, setter, index);
    }
}

ParametersManagerBase::InitialPropertiesPtr ParametersManagerBase::MakeInitialProperties() {
    InitialPropertiesPtr properties(new ParameterInitialProperties(*this),
                                    [](ParameterInitialProperties* p) { delete p; });
    // The initial properties come from running the UI handlers against the default values, before
    // any host values exist.
    UpdateParamsUI(GetDefaultValueGetter(), *properties);
    return properties;
}

// Calls one definer method per description that has a host index, in table order, so skipped
// descriptions are never defined. Split Angle3D and Point3 controls are defined as their parts
// with the defaults spread across them. A config outside the handled values defines nothing for
// that control.
void ParametersManagerBase::DefineParameters(ParameterDefiner& definer) {
    ParameterDefaultValueGetter& defaults = GetDefaultValueGetter();
    for (const auto& description : mDescriptions) {
        if (description.mHostIndex == -1) {
            continue;
        }
        const int32_t index = description.mIndex;
        switch (description.mControl) {
        case ParameterControlType::SourceClip: definer.DefineSourceClip(description); break;
        case ParameterControlType::Clip: definer.DefineClip(description); break;
        case ParameterControlType::GroupBegin: definer.DefineGroupBegin(description); break;
        case ParameterControlType::GroupEnd: definer.DefineGroupEnd(description); break;
        case ParameterControlType::Button:
            definer.DefineButton(description, description.GetSettings<ParameterButtonCheckboxSettings>().mLabel);
            break;
        case ParameterControlType::Checkbox:
            definer.DefineCheckbox(description, description.GetSettings<ParameterButtonCheckboxSettings>().mLabel);
            break;
        case ParameterControlType::IntSlider: {
            const auto& s = description.GetSettings<ParameterIntSliderSettings>();
            definer.DefineIntSlider(description, s.mValidMin, s.mValidMax, s.mDisplayMin, s.mDisplayMax);
            break;
        }
        case ParameterControlType::FloatSlider: {
            const auto& s = description.GetSettings<ParameterFloatSliderSettings>();
            definer.DefineFloatSlider(description, s.mValidMin, s.mValidMax, s.mDisplayMin, s.mDisplayMax,
                                      s.mPrecision, defaults.GetDouble(index));
            break;
        }
        case ParameterControlType::Angle: {
            const auto& s = description.GetSettings<ParameterAngleSettings>();
            // The getters answer in radians; the definer takes degrees.
            definer.DefineAngle(description, s.mValidMin, s.mValidMax, glm::degrees(defaults.GetDouble(index)));
            break;
        }
        case ParameterControlType::Angle3D: {
            const auto& s = description.GetSettings<ParameterAngle3DSettings>();
            if (s.mConfig == 0) {
                definer.DefineAngle3D(description);
            } else if (s.mConfig == 1) {
                // Each default component is converted from radians to degrees for its own angle,
                // so 1.5708 becomes about 90.
                const glm::vec3 d = defaults.GetSerializedVec3(index);
                const ParameterDescription* parts[] = {&s.mX, &s.mY, &s.mZ};
                for (int i = 0; i < 3; ++i) {
                    const auto& a = parts[i]->GetSettings<ParameterAngleSettings>();
                    definer.DefineAngle(*parts[i], a.mValidMin, a.mValidMax, glm::degrees(static_cast<double>(d[i])));
                }
            }
            break;
        }
        case ParameterControlType::Color: definer.DefineColor(description); break;
        case ParameterControlType::Point2: definer.DefinePoint2(description, defaults.GetSerializedVec2(index)); break;
        case ParameterControlType::Point3: {
            const auto& s = description.GetSettings<ParameterPoint3Settings>();
            // The defaults are read in serialized form and reused for every config: whole for
            // config 0, split into XY and Z for config 1, and into three sliders for config 2.
            const glm::vec3 d = defaults.GetSerializedVec3(index);
            auto slider = [&](const ParameterDescription& part, float value) {
                const auto& f = part.GetSettings<ParameterFloatSliderSettings>();
                definer.DefineFloatSlider(part, f.mValidMin, f.mValidMax, f.mDisplayMin, f.mDisplayMax, f.mPrecision,
                                          value);
            };
            if (s.mConfig == 0) {
                definer.DefinePoint3(description, d);
            } else if (s.mConfig == 1) {
                definer.DefinePoint2(s.mXY, {d.x, d.y});
                slider(s.mZ, d.z);
            } else if (s.mConfig == 2) {
                slider(s.mX, d.x);
                slider(s.mY, d.y);
                slider(s.mZ, d.z);
            }
            break;
        }
        case ParameterControlType::FilePath: definer.DefineFilePath(description); break;
        case ParameterControlType::Popup:
            definer.DefinePopup(description, description.GetSettings<ParameterPopupSettings>().mChoices);
            break;
        case ParameterControlType::Camera3D: definer.DefineCamera3D(description); break;
        case ParameterControlType::OutputDepth: definer.DefineOutputDepth(description); break;
        case ParameterControlType::Custom:
            definer.DefineCustom(description, description.GetSettings<ParameterCustomSettings>());
            break;
        case ParameterControlType::ImagePreview: definer.DefineImagePreview(description); break;
        case ParameterControlType::VersionInfo: definer.DefineVersionInfo(description); break;
        }
    }
}

}  // namespace nq
