#pragma once

// The host's custom-UI events (PF_Cmd_EVENT) for the effect panel and the
// composition and layer windows. Per host context (from NEW_CONTEXT to
// CLOSE_CONTEXT) a record in host memory, stored in plugin_state[0], keeps
// the effect-panel editors by host parameter index (made by the first event
// that reaches the parameter, so their drag and hover state lasts) and the
// window's InteractsManager (made by its first window event). Events come
// one at a time on the host's user-interface thread; nothing is locked.

#include <PluginBase/Parameters/Custom/Interact.h>

#include <AE_Effect.h>
#include <AE_EffectUI.h>

namespace nq {

class ParametersManagerBase;

// Handles one event with the plug-in's parameter manager and the call's
// parameters: builds the view or event, finds the interact, calls it,
// reports an edit the interact asks to report to the manager's change
// handler, sets send_drag when a click captures the mouse and
// PF_EO_HANDLED_EVENT when the event was handled. needsRedraw answers stay
// here. A draw event's GraphicsAE carries the manager's embedded content
// provider when that provider is an nq::ui::ContentProvider (else none).
// Events of a context whose window type is none of composition, layer
// or effect panel are ignored (not handled), except NEW_CONTEXT and
// CLOSE_CONTEXT. Failures are thrown; the event is then not handled.
void ProcessInteractEventAE(ParametersManagerBase& manager, PF_ParamDef* params[], PF_EventExtra* extra);

// The interact that receives an event of an opened context: the window's
// InteractsManager in composition and layer windows (made by the window's
// first event, with every overlay), the parameter's editor in the effect
// panel (made by its first event; null when the parameter has none). A
// context the plug-in never saw opened fails, and so does any other window
// type: "Unexpected interact window type.".
InteractBase* GetInteract(const ParametersManagerBase& manager, PF_EventExtra* extra);

// The view of an event: in composition and layer windows area Window with
// the scale source_to_frame gives for (1, 1) and an empty rectangle; in the
// effect panel scale 1 and the title or control rectangle.
InteractView MakeInteractView(PF_EventExtra* extra);
// The view with the mouse point and modifiers of a click, drag, mouse-exit
// or cursor event; (0, 0) and none for the others.
InteractEvent MakeInteractEvent(PF_EventExtra* extra);

}  // namespace nq
