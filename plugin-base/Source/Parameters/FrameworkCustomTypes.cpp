// The framework's four custom parameter types, registered by every
// parameters manager's Init: their settings (type name, default-value maker,
// the one host handler of the type) and, where the host needs them, their
// change and UI handlers. The editors of these types are not built in yet:
// the interact infos carry the size and overlay flag the editor gets, and
// their factories fail with a message naming the parameter and the type
// instead of making an editor that draws nothing.

#include <PluginBase/Parameters/FrameworkCustomTypes.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/ArbHandlerAE.h>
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

ParameterInteractInfo EditorInfo(const std::string& editor, int32_t width, int32_t height, bool overlay) {
    ParameterInteractInfo info;
    info.mWidth = width;
    info.mHeight = height;
    info.mOverlay = overlay;
    info.mFactory = [editor](int32_t index) -> InteractPtr {
        NQ_THROW("The {} editor of parameter {} is not built in", editor, index);
    };
    return info;
}

template <typename Value, typename Settings = ParameterCustomSettings>
Settings* MakeSettings(const std::string& typeName) {
    auto* settings = new Settings;
    settings->mTypeName = typeName;
    settings->mMakeDefaultValue = [] { return ArbHandlerAE<Value>::Get().New(); };
    settings->mArbHandler = &ArbHandlerAE<Value>::Get();
    return settings;
}

ParameterCustomSettingsPtr Own(ParameterCustomSettings* settings) {
    return ParameterCustomSettingsPtr(settings, [](ParameterCustomSettings* s) { delete s; });
}

int32_t Index(const nlohmann::json& entry, const char* key) {
    return entry.at(key).get<int32_t>();
}

}  // namespace

void RegisterFrameworkCustomParameterTypes(ParametersManagerBase& manager, HostEditor host) {
    manager.RegisterCustomParameterType(
        "Ramp",
        [](ParameterDescription&, const nlohmann::json& entry) {
            Index(entry, "showControlIndex");
            return EditorInfo("ramp", 150, 140, false);
        },
        [](ParameterDescription&, const nlohmann::json&) { return Own(MakeSettings<Ramp>("Ramp")); }, {});

    manager.RegisterCustomParameterType(
        "Gradient",
        [](ParameterDescription&, const nlohmann::json& entry) {
            Index(entry, "colorIndex");
            Index(entry, "showControlIndex");
            return EditorInfo("gradient", 150, 50, false);
        },
        [](ParameterDescription&, const nlohmann::json&) { return Own(MakeSettings<Gradient>("Gradient")); },
        [host](ParametersManagerBase& m, ParameterDescription& description, const nlohmann::json& entry) {
            const int32_t colorIndex = Index(entry, "colorIndex");
            const int32_t showControlIndex = Index(entry, "showControlIndex");
            if (host == HostEditor::AE) {
                return;
            }
            const int32_t index = description.mIndex;
            m.RegisterParameterChangedHandler(
                colorIndex, [index, colorIndex](ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                int32_t) { Gradient::OnColorChanged(getter, setter, index, colorIndex); });
            m.RegisterUIHandler([index, colorIndex, showControlIndex](ParameterCurrentValueGetter& getter,
                                                                      ParameterProperties& properties) {
                Gradient::UpdateColorControlUI(getter, properties, index, colorIndex, showControlIndex);
            });
        });

    manager.RegisterCustomParameterType(
        "GradientColorSpace",
        [](ParameterDescription&, const nlohmann::json& entry) {
            Index(entry, "colorIndex");
            Index(entry, "showControlIndex");
            Index(entry, "colorSpaceIndex");
            Index(entry, "hueInterpolationIndex");
            return EditorInfo("gradient with colour space", 150, 50, false);
        },
        [](ParameterDescription&, const nlohmann::json& entry) {
            auto* settings = MakeSettings<GradientColorSpace, GradientColorSpaceSettings>("GradientColorSpace");
            ParameterCustomSettingsPtr owned = Own(settings);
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
            m.RegisterUIHandler([=](ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                GradientColorSpace::UpdateControlsUI(getter, properties, index, colorIndex, showControlIndex,
                                                     colorSpaceIndex, hueIndex);
            });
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
        [](ParameterDescription&, const nlohmann::json&) { return EditorInfo("vector path", 109, 28, true); },
        [](ParameterDescription&, const nlohmann::json&) {
            return Own(MakeSettings<VectorPath2DData>("VectorPath2D"));
        },
        {});
}

}  // namespace nq
