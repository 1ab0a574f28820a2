// The framework's four custom parameter types, registered by every
// parameters manager's Init: their settings (type name, default-value maker,
// the one host handler of the type), where the host needs them their change
// and UI handlers, and their interact infos, whose factories make the
// framework's editors (FrameworkEditors.h) with the indexes read from the
// entry.

#include <PluginBase/Parameters/FrameworkCustomTypes.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/FrameworkEditors.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>
#include <PluginBase/Parameters/GradientColorSpaceSettings.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

#include <nlohmann/json.hpp>

#include <string>

namespace nq {

namespace {

// The factory captures the editor kind and the args by value and copies the args on each call,
// filling in the index it is given, so one info can make editors for any parameter index without
// them sharing state.
ParameterInteractInfo EditorInfo(FrameworkEditor editor, FrameworkEditorArgs args, int32_t width, int32_t height,
                                 bool overlay) {
    ParameterInteractInfo info;
    info.mWidth = width;
    info.mHeight = height;
    info.mOverlay = overlay;
    info.mFactory = [editor, args = std::move(args)](int32_t index) -> InteractPtr {
        FrameworkEditorArgs made = args;
        made.index = index;
        return MakeFrameworkEditor(editor, made);
    };
    return info;
}

// Settings defaults to the base settings type; GradientColorSpace passes a derived one. The
// default-value maker and the host handler both go through the same ArbHandlerAE<Value> singleton.
// The raw pointer must reach Own before anything else can throw.
template <typename Value, typename Settings = ParameterCustomSettings>
Settings* MakeSettings(const std::string& typeName) {
    auto* settings = new Settings;
    settings->mTypeName = typeName;
    settings->mMakeDefaultValue = [] { return ArbHandlerAE<Value>::Get().New(); };
    settings->mArbHandler = &ArbHandlerAE<Value>::Get();
    return settings;
}

// Owning through the base pointer type with an explicit delete, so every settings maker returns
// the same pointer type whatever Settings it built.
ParameterCustomSettingsPtr Own(ParameterCustomSettings* settings) {
    return ParameterCustomSettingsPtr(settings, [](ParameterCustomSettings* s) { delete s; });
}

// at() throws the JSON library's out_of_range error when the key is missing, and get throws its
// type error for a string or other non-numeric value, so a malformed entry stops registration with
// a library error.
int32_t Index(const nlohmann::json& entry, const char* key) {
    return entry.at(key).get<int32_t>();
}

}  // namespace

// Each type is registered with its name, a maker for its interact info, a maker for its settings,
// and a setup callback that receives the manager, the parameter description and the entry; Ramp
// and VectorPath2D pass an empty callback.
void RegisterFrameworkCustomParameterTypes(ParametersManagerBase& manager, HostEditor host) {
    manager.RegisterCustomParameterType(
        "Ramp",
        [](ParameterDescription&, const nlohmann::json& entry) {
            // The ramp editor needs only the index of its show-control checkbox; it is 150 by 140
            // and not an overlay.
            FrameworkEditorArgs args;
            args.showControlIndex = Index(entry, "showControlIndex");
            return EditorInfo(FrameworkEditor::Ramp, args, 150, 140, false);
        },
        [](ParameterDescription&, const nlohmann::json&) { return Own(MakeSettings<Ramp>("Ramp")); }, {});

    manager.RegisterCustomParameterType(
        "Gradient",
        [host](ParameterDescription&, const nlohmann::json& entry) {
            FrameworkEditorArgs args;
            args.colorIndex = Index(entry, "colorIndex");
            args.showControlIndex = Index(entry, "showControlIndex");
            // Only in AE does the editor edit the selected key's colour itself with a colour
            // picker.
            args.editWithColorPicker = host == HostEditor::AE;
            return EditorInfo(FrameworkEditor::Gradient, args, 150, 50, false);
        },
        [](ParameterDescription&, const nlohmann::json&) { return Own(MakeSettings<Gradient>("Gradient")); },
        [host](ParametersManagerBase& m, ParameterDescription& description, const nlohmann::json& entry) {
            // Both indexes are read before the AE return, so a malformed entry throws in every
            // host, not just outside AE.
            const int32_t colorIndex = Index(entry, "colorIndex");
            const int32_t showControlIndex = Index(entry, "showControlIndex");
            // In AE no colour or UI handler is registered; this matches editWithColorPicker being
            // true there.
            if (host == HostEditor::AE) {
                return;
            }
            // The gradient's own index is copied into the handlers so they can read the gradient
            // back from the getter each time they run.
            const int32_t index = description.mIndex;
            // When the colour control changes, its colour is copied into the gradient's selected
            // key.
            m.RegisterParameterChangedHandler(
                colorIndex, [index, colorIndex](ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                int32_t) { Gradient::OnColorChanged(getter, setter, index, colorIndex); });
            // Shows the colour control when its checkbox is on, and enables it only while a key is
            // selected.
            m.RegisterUIHandler([index, colorIndex, showControlIndex](ParameterCurrentValueGetter& getter,
                                                                      ParameterProperties& properties) {
                Gradient::UpdateColorControlUI(getter, properties, index, colorIndex, showControlIndex);
            });
        });

    manager.RegisterCustomParameterType(
        "GradientColorSpace",
        [host](ParameterDescription&, const nlohmann::json& entry) {
            FrameworkEditorArgs args;
            args.colorIndex = Index(entry, "colorIndex");
            args.showControlIndex = Index(entry, "showControlIndex");
            args.colorSpaceIndex = Index(entry, "colorSpaceIndex");
            args.hueInterpolationIndex = Index(entry, "hueInterpolationIndex");
            args.editWithColorPicker = host == HostEditor::AE;
            return EditorInfo(FrameworkEditor::GradientColorSpace, args, 150, 50, false);
        },
        [](ParameterDescription&, const nlohmann::json& entry) {
            // Own is called right after allocation and before the Index reads, so a missing key in
            // the entry frees the settings instead of leaking them.
            auto* settings = MakeSettings<GradientColorSpace, GradientColorSpaceSettings>("GradientColorSpace");
            ParameterCustomSettingsPtr owned = Own(settings);
            // The derived fields are set through the raw pointer because owned holds only the base
            // type.
            settings->mColorSpaceIndex = Index(entry, "colorSpaceIndex");
            settings->mHueInterpolationIndex = Index(entry, "hueInterpolationIndex");
            return owned;
        },
        [host](ParametersManagerBase& m, ParameterDescription& description, const nlohmann::json& entry) {
            const int32_t index = description.mIndex;
            const int32_t colorIndex = Index(entry, "colorIndex");
            const int32_t showControlIndex = Index(entry, "showControlIndex");
            const int32_t colorSpaceIndex = Index(entry, "colorSpaceIndex");
            const int32_t hueIndex = Index(entry, "hueInterpolationIndex");
            // The popups only need the host to report their changes (the
            // value is read at render time); their handlers do nothing.
            m.RegisterParameterChangedHandler(colorSpaceIndex,
                                              [](ParameterCurrentValueGetter&, ParameterValueSetter&, int32_t) {});
            m.RegisterParameterChangedHandler(hueIndex,
                                              [](ParameterCurrentValueGetter&, ParameterValueSetter&, int32_t) {});
            // Captures every index by value. Unlike Gradient's, this UI handler and the popup
            // handlers are registered in every host, AE included.
            m.RegisterUIHandler([=](ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                GradientColorSpace::UpdateControlsUI(getter, properties, index, colorIndex, showControlIndex,
                                                     colorSpaceIndex, hueIndex);
            });
            // Only the colour-changed handler is left out in AE, where the editor's colour picker
            // changes the key itself.
            if (host != HostEditor::AE) {
                m.RegisterParameterChangedHandler(
                    colorIndex, [=](ParameterCurrentValueGetter& getter, ParameterValueSetter& setter, int32_t) {
                        GradientColorSpace::OnColorChanged(getter, setter, index, colorIndex, colorSpaceIndex,
                                                           hueIndex);
                    });
            }
        });

    manager.RegisterCustomParameterType(
        "VectorPath2D",
        [](ParameterDescription&, const nlohmann::json&) {
            // The vector path editor reads no indexes from the entry; it is 109 by 28 and drawn as
            // an overlay.
            return EditorInfo(FrameworkEditor::VectorPath2D, FrameworkEditorArgs{}, 109, 28, true);
        },
        [](ParameterDescription&, const nlohmann::json&) {
            return Own(MakeSettings<VectorPath2DData>("VectorPath2D"));
        },
        {});
}

}  // namespace nq
