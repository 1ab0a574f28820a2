#pragma once

// The effect's gizmos in composition and layer windows: wireframe spheres
// where the render places the scattering sphere, the begin and end
// modification spheres and the flow sphere attractor (each while both its
// switches are on and Show Gizmos is on), through the composition camera and
// the effect's model matrix. Each sphere is drawn as three rings with, for
// its outer shell, three axes, first as a shadow one pixel right and down at
// 70 % brightness, then in place. It only draws; mouse events pass through.
//
// Holds no state: every draw reads the values anew through the event's
// getter and asks the running plug-in object for the camera, the model
// matrix and the composition size. Made by the overlay factory the effect's
// parameters manager registers (MakeGizmoOverlayFactory).

#include <PluginBase/Parameters/Custom/Interact.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <vector>

class GizmoOverlayInteract : public nq::InteractBase {
public:
    bool IsVisible(nq::InteractArea, nq::ParameterCurrentValueGetter&) override { return true; }
    // False outside windows; true in a window, whether or not a gizmo shows.
    bool Draw(nq::ParameterCurrentValueGetter& getter, const nq::InteractView& view,
              nq::ui::Graphics& graphics) override;
    nq::InteractClickResult OnClick(nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&,
                                    const nq::InteractEvent&, int) override {
        return {};
    }
    nq::InteractEventResult OnAdjustCursor(nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&,
                                           const nq::InteractEvent&) override {
        return nq::NotHandled();
    }
    nq::InteractEventResult OnMouseExited(nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&,
                                          const nq::InteractEvent&) override {
        return nq::NotHandled();
    }
    nq::InteractEventResult OnDrag(nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&,
                                   const nq::InteractEvent&) override {
        return nq::NotHandled();
    }
    // Show Gizmos, the four spheres' switches, centres, diameters and
    // feathers, the Transform group and the effect's camera parameters.
    std::vector<int32_t> GetWatchedParameters() override;
};

nq::ParametersManagerBase::OverlayInteractFactory MakeGizmoOverlayFactory();
