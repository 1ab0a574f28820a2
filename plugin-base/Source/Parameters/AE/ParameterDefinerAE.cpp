/*
 * Declares the plugin's parameters to the host. The constructor counts the host parameters that
 * all descriptions will add and sets num_params to that count plus one for the input layer, which
 * is the host's parameter 0. Each Define method then fills a PF_ParamDef and appends it with
 * PF_ADD_PARAM, skipping descriptions whose host index is -1 just as the count does, so the count
 * and the parameters added agree. Custom and custom-drawn parameters collect UI event flags, and
 * the destructor registers the custom UI once with those flags, after every parameter has been
 * added.
 */
#include <PluginBase/Parameters/AE/ParameterDefinerAE.h>

#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/AE/HandleAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/CustomBase.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <AE_EffectCB.h>
#include <AE_EffectUI.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace nq {

namespace {

// Custom controls receive UI events in the composition, layer and effect windows.
constexpr int kCustomUIEvents = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT;

// Copies a label into the host's name field with the host's string copy,
// cut to the field's 31 characters.
void CopyName(A_char* name, const std::string& label) {
    const std::string cut = label.substr(0, PF_MAX_EFFECT_PARAM_NAME_LEN);
    InData()->utils->ansi.strcpy(name, cut.c_str());
}

// Rounds to the nearest integer, halves away from zero.
PF_Fixed ToFixed(double value) { return static_cast<PF_Fixed>(std::lround(value * 65536.0)); }

void Add(PF_ParamDef& def, const char* function) {
    // Index -1 appends the parameter after those already added; a host error throws, naming the
    // calling Define method.
    const PF_Err err = PF_ADD_PARAM(InData(), -1, &def);
    if (err != PF_Err_NONE) {
        NQ_THROW_IN(function, err, "Failed to call PF_ADD_PARAM(nq::InData(), -1, &def)");
    }
}

int32_t CountOf(const ParameterDescription& description) {
    switch (description.mControl) {
    case ParameterControlType::SourceClip:
    // Defined as nothing on this host: counting them would break the
    // agreement between the count and the parameters added.
    case ParameterControlType::Camera3D:
    case ParameterControlType::OutputDepth: return 0;
    case ParameterControlType::Angle3D: {
        const int32_t config = description.GetSettings<ParameterAngle3DSettings>().mConfig;
        // Config 0 adds one parameter and config 1 adds three; any other config adds none.
        return config == 0 ? 1 : config == 1 ? 3 : 0;
    }
    case ParameterControlType::Point3: {
        const int32_t config = description.GetSettings<ParameterPoint3Settings>().mConfig;
        // Configs 0, 1 and 2 add one, two or three host parameters; other configs add none.
        return config >= 0 && config <= 2 ? config + 1 : 0;
    }
    default: return 1;
    }
}

// The host keeps slider ranges as float. A range the description leaves
// open is the largest double, which has no float: it becomes the largest
// float instead of an out-of-range conversion.
float ToHostFloat(double value) {
    const double limit = std::numeric_limits<float>::max();
    // Example: 1e300 becomes the largest float, about 3.4e38, and -1e300 its negative.
    return static_cast<float>(std::clamp(value, -limit, limit));
}

}  // namespace

int32_t ParameterDefinerAE::CountHostParameters(const ParametersManagerBase& registry) {
    int32_t count = 0;
    for (const auto& description : registry.GetDescriptions()) {
        // Descriptions with host index -1 are not shown on this host and add nothing, matching the
        // early returns in the Define methods.
        if (description.mHostIndex != -1) {
            count += CountOf(description);
        }
    }
    return count;
}

ParameterDefinerAE::ParameterDefinerAE(const ParametersManagerBase& registry, ParameterProperties& properties)
    : mRegistry(registry), mProperties(properties) {
    // The added one is the input layer, parameter 0, which the host defines itself.
    OutData()->num_params = 1 + CountHostParameters(registry);
}

ParameterDefinerAE::~ParameterDefinerAE() {
    // There is nothing to register when no custom or custom-drawn parameter was defined.
    if (mCustomUIFlags == 0) {
        return;
    }
    // Errors are reported here rather than thrown, since a destructor must not let them escape;
    // PF_REGISTER_UI's own result is ignored.
    ReportExceptionsAE([this] {
        PF_CustomUIInfo info{};
        info.events = mCustomUIFlags;
        (void)PF_REGISTER_UI(InData(), &info);
    });
}

void ParameterDefinerAE::FillParamDef(PF_ParamDef& def, PF_ParamType type, const ParameterDescription& description) {
    // Zeroing first leaves every field that is not set here, including the value union, at zero
    // until the caller fills it.
    std::memset(&def, 0, sizeof(def));
    def.param_type = type;
    CopyName(def.name, mProperties.GetLabel(description));
    def.flags = 0;
    def.uu.id = description.mUniqueID;
    bool expanded = false;
    // Only these three flags change the host flags; any other flag is ignored here.
    for (const ParameterFlag flag : description.mFlags) {
        if (flag == ParameterFlag::ReceiveOnChangeEvent) {
            def.flags |= PF_ParamFlag_SUPERVISE;
        } else if (flag == ParameterFlag::NotAnimatable) {
            def.flags |= PF_ParamFlag_CANNOT_TIME_VARY;
        } else if (flag == ParameterFlag::ExpandedAtStart) {
            expanded = true;
        }
    }
    // Every parameter starts collapsed unless its description asks for ExpandedAtStart.
    if (!expanded) {
        def.flags |= PF_ParamFlag_START_COLLAPSED;
    }
}

void ParameterDefinerAE::DefineSourceClip(const ParameterDescription&) {
    // The input layer is the host's own parameter 0.
}

void ParameterDefinerAE::DefineClip(const ParameterDescription& description) {
    if (description.mHostIndex == -1) {
        return;
    }
    PF_ParamDef def;
    FillParamDef(def, PF_Param_LAYER, description);
    // A new clip parameter starts on no layer rather than on the effect's own layer.
    def.u.ld.dephault = PF_LayerDefault_NONE;
    Add(def, "nq::ParameterDefinerAE::DefineClip");
}

void ParameterDefinerAE::DefineGroupBegin(const ParameterDescription& description) {
    if (description.mHostIndex == -1) {
        return;
    }
    PF_ParamDef def;
    FillParamDef(def, PF_Param_GROUP_START, description);
    Add(def, "nq::ParameterDefinerAE::DefineGroupBegin");
}

void ParameterDefinerAE::DefineGroupEnd(const ParameterDescription& description) {
    if (description.mHostIndex == -1) {
        return;
    }
    // A group end carries no name or flags, only its type and ID.
    PF_ParamDef def;
    std::memset(&def, 0, sizeof(def));
    def.param_type = PF_Param_GROUP_END;
    def.uu.id = description.mUniqueID;
    Add(def, "nq::ParameterDefinerAE::DefineGroupEnd");
}

void ParameterDefinerAE::DefineIntSlider(const ParameterDescription& description, int validMin, int validMax,
                                         int displayMin, int displayMax) {
    if (description.mHostIndex == -1) {
        return;
    }
    PF_ParamDef def;
    FillParamDef(def, PF_Param_SLIDER, description);
    // The host's current value starts equal to the default.
    def.u.sd.value = def.u.sd.dephault = mRegistry.GetDefaultValueGetter().GetInt(description.mIndex);
    def.u.sd.valid_min = validMin;
    def.u.sd.valid_max = validMax;
    def.u.sd.slider_min = displayMin;
    def.u.sd.slider_max = displayMax;
    Add(def, "nq::ParameterDefinerAE::DefineIntSlider");
}

void ParameterDefinerAE::DefineFloatSlider(const ParameterDescription& description, double validMin, double validMax,
                                           double displayMin, double displayMax, int precision, double defaultValue) {
    if (description.mHostIndex == -1) {
        return;
    }
    // With DisplayPercent the host shows and stores 100 times the value: a default of 0.25 becomes
    // 25, and FloatSliderFromHostAE scales it back.
    const bool percent = description.HasFlag(ParameterFlag::DisplayPercent);
    const double factor = percent ? 100.0 : 1.0;
    PF_ParamDef def;
    FillParamDef(def, PF_Param_FLOAT_SLIDER, description);
    // The value passes through float so that it equals the float default exactly.
    def.u.fs_d.value = static_cast<double>(static_cast<float>(defaultValue * factor));
    def.u.fs_d.dephault = static_cast<float>(defaultValue * factor);
    def.u.fs_d.valid_min = ToHostFloat(validMin);
    def.u.fs_d.valid_max = ToHostFloat(validMax);
    def.u.fs_d.slider_min = ToHostFloat(displayMin);
    def.u.fs_d.slider_max = ToHostFloat(displayMax);
    def.u.fs_d.precision = static_cast<A_short>(precision);
    def.u.fs_d.display_flags = percent ? PF_ValueDisplayFlag_PERCENT : 0;
    def.u.fs_d.curve_tolerance = 0.05f;
    Add(def, "nq::ParameterDefinerAE::DefineFloatSlider");
}

void ParameterDefinerAE::DefineAngle(const ParameterDescription& description, double, double, double defaultValue) {
    if (description.mHostIndex == -1) {
        return;
    }
    PF_ParamDef def;
    FillParamDef(def, PF_Param_ANGLE, description);
    // The default is converted to 16.16 fixed point as given, so 45 becomes 2949120; the min and
    // max arguments are not used on this host.
    def.u.ad.value = def.u.ad.dephault = ToFixed(defaultValue);
    Add(def, "nq::ParameterDefinerAE::DefineAngle");
}

void ParameterDefinerAE::DefineAngle3D(const ParameterDescription& description) {
    if (description.mHostIndex == -1) {
        return;
    }
    // Any Angle3D that is shown on this host throws.
    NQ_THROW("Unsupported config of Angle3");
}

void ParameterDefinerAE::DefineColor(const ParameterDescription& description) {
    if (description.mHostIndex == -1) {
        return;
    }
    const glm::vec3 color = mRegistry.GetDefaultValueGetter().GetSerializedVec3(description.mIndex);
    // Each channel is clamped to 0..1 before scaling and its fraction truncated, so 1.0 gives 255
    // and 0.5 gives 127; alpha is always 255.
    auto channel = [](float value) { return static_cast<A_u_char>(std::clamp(value * 255.0f, 0.0f, 255.0f)); };
    PF_ParamDef def;
    FillParamDef(def, PF_Param_COLOR, description);
    def.u.cd.value = {255, channel(color.r), channel(color.g), channel(color.b)};
    def.u.cd.dephault = def.u.cd.value;
    Add(def, "nq::ParameterDefinerAE::DefineColor");
}

void ParameterDefinerAE::DefinePoint2(const ParameterDescription& description, const glm::vec2& defaultValue) {
    if (description.mHostIndex == -1) {
        return;
    }
    PF_ParamDef def;
    FillParamDef(def, PF_Param_POINT, description);
    // The default is a fraction of the layer size; the host's is a
    // percentage in 16.16 fixed point.
    def.u.td.x_value = def.u.td.x_dephault = ToFixed(static_cast<double>(defaultValue.x) * 100.0);
    // Example: a default of 0.5 becomes 50 percent, stored as 3276800.
    def.u.td.y_value = def.u.td.y_dephault = ToFixed(static_cast<double>(defaultValue.y) * 100.0);
    Add(def, "nq::ParameterDefinerAE::DefinePoint2");
}

void ParameterDefinerAE::DefinePoint3(const ParameterDescription& description, const glm::vec3& defaultValue) {
    if (description.mHostIndex == -1) {
        return;
    }
    PF_ParamDef def;
    FillParamDef(def, PF_Param_POINT_3D, description);
    def.u.point3d_d.x_value = defaultValue.x;
    def.u.point3d_d.y_value = defaultValue.y;
    def.u.point3d_d.z_value = defaultValue.z;
    // The 3D defaults are percentages held as doubles, not fixed point: 0.5 becomes 50.0.
    def.u.point3d_d.x_dephault = static_cast<double>(defaultValue.x) * 100.0;
    def.u.point3d_d.y_dephault = static_cast<double>(defaultValue.y) * 100.0;
    def.u.point3d_d.z_dephault = static_cast<double>(defaultValue.z) * 100.0;
    Add(def, "nq::ParameterDefinerAE::DefinePoint3");
}

void ParameterDefinerAE::DefineButton(const ParameterDescription& description, const std::string& label) {
    if (description.mHostIndex == -1) {
        return;
    }
    PF_ParamDef def;
    std::memset(&def, 0, sizeof(def));
    // A button skips FillParamDef: it is always supervised, so a click reaches the plugin, and it
    // never starts collapsed.
    def.param_type = PF_Param_BUTTON;
    CopyName(def.name, label);
    // The button face shows the description's full name, while label names the parameter.
    def.u.button_d.u.namesptr = description.mFullName.c_str();
    def.uu.id = description.mUniqueID;
    def.flags = PF_ParamFlag_SUPERVISE;
    Add(def, "nq::ParameterDefinerAE::DefineButton");
}

void ParameterDefinerAE::DefineCheckbox(const ParameterDescription& description, const std::string& label) {
    if (description.mHostIndex == -1) {
        return;
    }
    PF_ParamDef def;
    FillParamDef(def, PF_Param_CHECKBOX, description);
    const bool value = mRegistry.GetDefaultValueGetter().GetBool(description.mIndex);
    def.u.bd.value = value ? 1 : 0;
    def.u.bd.dephault = value ? 1 : 0;
    // The label is the text shown beside the box, passed as a pointer into the caller's string.
    def.u.bd.u.nameptr = label.c_str();
    Add(def, "nq::ParameterDefinerAE::DefineCheckbox");
}

void ParameterDefinerAE::DefineFilePath(const ParameterDescription& description) {
    if (description.mHostIndex == -1) {
        return;
    }
    // A file path is a layer parameter whose layer's footage gives the path.
    PF_ParamDef def;
    FillParamDef(def, PF_Param_LAYER, description);
    Add(def, "nq::ParameterDefinerAE::DefineFilePath");
}

void ParameterDefinerAE::DefinePopup(const ParameterDescription& description, const std::vector<std::string>& choices) {
    if (description.mHostIndex == -1) {
        return;
    }
    std::string names;
    for (size_t i = 0; i < choices.size(); ++i) {
        // Choices are joined with "|", so {"Low", "High"} becomes "Low|High".
        names += (i == 0 ? "" : "|") + choices[i];
    }
    PF_ParamDef def;
    FillParamDef(def, PF_Param_POPUP, description);
    def.u.pd.num_choices = static_cast<A_short>(choices.size());
    // The host counts choices from 1, so default choice 0 is written as 1.
    def.u.pd.value = mRegistry.GetDefaultValueGetter().GetPopup(description.mIndex) + 1;
    def.u.pd.dephault = static_cast<A_short>(def.u.pd.value);
    def.u.pd.u.namesptr = names.c_str();
    Add(def, "nq::ParameterDefinerAE::DefinePopup");
}

// Camera3D and OutputDepth add no host parameter, matching their count of 0.
void ParameterDefinerAE::DefineCamera3D(const ParameterDescription&) {}

void ParameterDefinerAE::DefineOutputDepth(const ParameterDescription&) {}

void ParameterDefinerAE::DefineCustom(const ParameterDescription& description, const ParameterCustomSettings& settings) {
    if (description.mHostIndex == -1) {
        return;
    }
    if (!description.mInteractInfo) {
        NQ_THROW("Failed to define a custom parameter without the interact info.");
    }
    // The settings' factory makes a handle that holds a default value; the description's
    // serialized default then overwrites it through FromJSON.
    PF_Handle handle = settings.mMakeDefaultValue();
    // The handle holds the type's value, constructed in place.
    auto* value = static_cast<CustomBase*>(handle::Lock(handle));
    try {
        value->FromJSON(mRegistry.GetDefaultValueGetter().GetCustom(description.mIndex));
    } catch (...) {
        // The host never receives the handle: release it with its value.
        value->~CustomBase();
        handle::Unlock(handle);
        handle::Dispose(handle);
        throw;
    }
    // On success the handle is passed to the host as the default, and the current value is left
    // null.
    handle::Unlock(handle);

    PF_ParamDef def;
    FillParamDef(def, PF_Param_ARBITRARY_DATA, description);
    def.ui_width = static_cast<A_short>(description.mInteractInfo->mWidth);
    def.ui_height = static_cast<A_short>(description.mInteractInfo->mHeight);
    def.ui_flags = PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL;
    def.u.arb_d.id = 0;
    def.u.arb_d.dephault = handle;
    def.u.arb_d.value = nullptr;
    // refconPV carries the settings' arbitrary-data handler to the host's arbitrary-data
    // callbacks.
    def.u.arb_d.refconPV = settings.mArbHandler;
    Add(def, "nq::ParameterDefinerAE::DefineCustom");
    // Recorded so the destructor registers the custom UI events.
    mCustomUIFlags |= kCustomUIEvents;
}

void ParameterDefinerAE::DefineCustomDrawn(const ParameterDescription& description, const char* function,
                                           const char* missingInfo) {
    if (description.mHostIndex == -1) {
        return;
    }
    if (!description.mInteractInfo) {
        // Missing interact info throws, naming the caller's function and using its message.
        NQ_THROW_IN(function, kErrInternalStructDamaged, "{}", missingInfo);
    }
    PF_ParamDef def;
    // A custom-drawn parameter holds no data; it only reserves a control area of the interact
    // info's size for drawing.
    FillParamDef(def, PF_Param_NO_DATA, description);
    def.ui_width = static_cast<A_short>(description.mInteractInfo->mWidth);
    def.ui_height = static_cast<A_short>(description.mInteractInfo->mHeight);
    def.ui_flags = PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL;
    Add(def, function);
    mCustomUIFlags |= kCustomUIEvents;
}

void ParameterDefinerAE::DefineImagePreview(const ParameterDescription& description) {
    // An image preview is a custom-drawn parameter with no stored value.
    DefineCustomDrawn(description, "nq::ParameterDefinerAE::DefineImagePreview",
                      "Failed to define an image preview parameter without the interact info.");
}

void ParameterDefinerAE::DefineVersionInfo(const ParameterDescription& description) {
    // Version info goes through the same custom-drawn path as the image preview.
    DefineCustomDrawn(description, "nq::ParameterDefinerAE::DefineVersionInfo",
                      "Failed to define an image preview parameter without the interact info.");
}

}  // namespace nq
