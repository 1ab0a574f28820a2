#pragma once

// The effect's parameters manager: the framework's manager over the effect's
// embedded parameter description, with the effect's visibility rules and its
// reactions to buttons and other parameter changes.
//
// Owned by the plug-in base from global setup to global setdown. The host
// calls it on its user-interface thread, one command at a time; it keeps no
// state of its own beyond the base's registry.

#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <string>

namespace nq {
class BinFileLoader;
class TextFileLoader;
}

class ParametersManager : public nq::ParametersManagerBase {
public:
    // The product's documentation page, opened by the Documentation button.
    static constexpr const char* kDocumentationAddress = "https://quorvane.com/mirvo/documentation";
    // Title of the dialog of the Render Info button.
    static constexpr const char* kRenderInfoTitle = "Render Info";

    // The base's initialisation, then the gizmo overlay of composition and
    // layer windows (GizmoOverlay.h) as the one overlay factory.
    void Init(nq::HostEditor host, bool flag, const nq::BinFileLoader* binFiles) override;
    // The base's handlers, then which parameters the host shows for the
    // current source type and switches. Every update recomputes every rule.
    void UpdateParamsUI(nq::ParameterCurrentValueGetter& getter, nq::ParameterProperties& properties) override;
    // The base's handler of the index, then the effect's buttons:
    // documentation, model fitting, null-layer link and unlink, render
    // information and the debug captures.
    void OnParameterChanged(nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter,
                            int32_t index) override;
    // The embedded description (Source/Parameters/Description.json).
    std::string GetParametersJSON() override;

    // Adds a 3-D null layer that starts at the Transform group's current
    // values and writes expressions onto the group's parameters that make
    // them follow the null (NullLink.cpp). One host undo group.
    void LinkNullObject(nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter);
    // Clears those expressions; the null layer stays (NullLink.cpp).
    void UnlinkNullObject();
};

// Enters the effect's embedded text files (the packing script) into a
// registry.
void RegisterEffectTextFiles(nq::TextFileLoader& loader);
