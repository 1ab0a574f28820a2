/*
 * Routes the host's custom-UI events to interact objects. ProcessInteractEventAE first checks the
 * event. NEW_CONTEXT and CLOSE_CONTEXT create and destroy a per-context record whose address is
 * kept in plugin_state[0]. Click, drag, draw, cursor and mouse-exit events build a getter and
 * setter that live for that one event. The handler then picks the interact with GetInteract and
 * dispatches the event, turning host fields into an InteractView or InteractEvent. Comp and layer
 * windows share one InteractsManager per context, while each effect-panel parameter gets its own
 * cached interact. A context must receive NEW_CONTEXT before any other event, or
 * RequireContextRecord throws.
 */
#include <PluginBase/Parameters/Custom/AE/InteractEventsAE.h>

#include <PluginBase/AE/HandleAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterValueSetterAE.h>
#include <PluginBase/Parameters/Custom/AE/UIGraphicsAE.h>
#include <PluginBase/Parameters/Custom/InteractsManager.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Parameters/SpatialValues.h>

#include <functional>
#include <memory>
#include <new>
#include <unordered_map>

namespace nq {

namespace {

// What one host context keeps between events: the effect-panel editors by
// host parameter index and the window's interacts manager. Lives in host
// memory from NEW_CONTEXT to CLOSE_CONTEXT; its address is plugin_state[0].
struct InteractContextAE {
    // The key is the host parameter index from effect_win.index. Only interacts the factory
    // actually produced are stored.
    std::unordered_map<int, InteractPtr> cache;
    // This stays empty until the first comp or layer event for this context.
    std::unique_ptr<InteractsManager> windowManager;
};

bool IsValidWindowType(PF_WindowType type) {
    return type == PF_Window_COMP || type == PF_Window_LAYER || type == PF_Window_EFFECT;
}

InteractContextAE* GetContextRecord(PF_EventExtra* extra) {
    // This reads back the pointer stored by NewContext. It is 0 before NEW_CONTEXT and after
    // CLOSE_CONTEXT, which reads as nullptr.
    return reinterpret_cast<InteractContextAE*>((*extra->contextH)->plugin_state[0]);
}

void NewContext(PF_EventExtra* extra) {
    // The record is built in host memory with placement new. For that reason CloseContext must
    // call the destructor and free the memory itself; plain delete cannot be used on it.
    void* memory = handle::NewPointer(sizeof(InteractContextAE));
    (*extra->contextH)->plugin_state[0] = reinterpret_cast<A_intptr_t>(new (memory) InteractContextAE);
}

void CloseContext(PF_EventExtra* extra) {
    // The slot is cleared before teardown, so later events for this context find no record even if
    // teardown fails partway.
    InteractContextAE* record = GetContextRecord(extra);
    (*extra->contextH)->plugin_state[0] = 0;
    // A close without a matching open, or a second close, does nothing.
    if (record == nullptr) {
        return;
    }
    // The window manager first, then the effect-panel editors, then the record.
    record->windowManager.reset();
    record->cache.clear();
    // The destructor is called explicitly because the record was made with placement new;
    // DeletePointer then returns its memory.
    record->~InteractContextAE();
    handle::DeletePointer(record);
}

InteractContextAE& RequireContextRecord(PF_EventExtra* extra) {
    InteractContextAE* record = GetContextRecord(extra);
    if (record == nullptr) {
        NQ_THROW("The custom-UI event {} arrived for a context the plug-in never saw opened", extra->e_type);
    }
    return *record;
}

uint32_t ToInteractModifiers(PF_Modifiers modifiers) {
    uint32_t result = kInteractModifierNone;
    // Cmd on one platform and Ctrl on the other both map to the control modifier.
    if ((modifiers & PF_Mod_CMD_CTRL_KEY) != 0) {
        result |= kInteractModifierControl;
    }
    if ((modifiers & PF_Mod_SHIFT_KEY) != 0) {
        result |= kInteractModifierShift;
    }
    if ((modifiers & PF_Mod_OPT_ALT_KEY) != 0) {
        result |= kInteractModifierAlt;
    }
    return result;
}

void SetRect(InteractView& view, const PF_UnionableRect& rect) {
    view.x = static_cast<float>(rect.left);
    view.y = static_cast<float>(rect.top);
    // Width and height are the differences of the edges; for example, left 10 and right 110 give a
    // width of 100.
    view.width = static_cast<float>(rect.right - rect.left);
    view.height = static_cast<float>(rect.bottom - rect.top);
}

void MarkHandled(PF_EventExtra* extra, bool handled) {
    // This only ever sets the flag; it never clears a flag that is already set.
    if (handled) {
        extra->evt_out_flags |= PF_EO_HANDLED_EVENT;
    }
}

}  // namespace

InteractBase* GetInteract(const ParametersManagerBase& manager, PF_EventExtra* extra) {
    InteractContextAE& record = RequireContextRecord(extra);
    const PF_WindowType type = (*extra->contextH)->w_type;
    // Comp and layer windows share one manager, built on the first such event. It is moved into
    // the record only after CollectInteracts returns, so if the build throws the slot stays empty
    // and the next event tries again.
    if (type == PF_Window_COMP || type == PF_Window_LAYER) {
        if (!record.windowManager) {
            auto windowManager = std::make_unique<InteractsManager>();
            windowManager->CollectInteracts(manager, true);
            record.windowManager = std::move(windowManager);
        }
        return record.windowManager.get();
    }
    if (type == PF_Window_EFFECT) {
        // A parameter with no mInteractInfo is never cached, so its description is looked up again
        // on every event.
        const int key = extra->effect_win.index;
        const auto cached = record.cache.find(key);
        if (cached != record.cache.end()) {
            return cached->second.get();
        }
        const ParameterDescription& description = manager.GetDescriptionByHostIndex(key);
        if (!description.mInteractInfo) {
            return nullptr;
        }
        // The factory receives the description's mIndex, not the host index used as the cache key.
        InteractPtr interact = description.mInteractInfo->mFactory(description.mIndex);
        InteractBase* made = interact.get();
        record.cache.emplace(key, std::move(interact));
        return made;
    }
    // Only a context whose window type is not comp, layer or effect reaches this throw.
    NQ_THROW_IN("GetInteract", kErrInternalStructDamaged, "Unexpected interact window type.");
}

InteractView MakeInteractView(PF_EventExtra* extra) {
    InteractView view;
    const PF_WindowType type = (*extra->contextH)->w_type;
    if (type == PF_Window_COMP || type == PF_Window_LAYER) {
        view.area = InteractArea::Window;
        if (extra->cbs.source_to_frame == nullptr) {
            NQ_THROW("The host gave no source_to_frame callback for a window event");
        }
        // 0x10000 is 1.0 in 16.16 fixed point, so the host is asked where source point (1, 1)
        // lands in the frame.
        PF_FixedPoint point{0x10000, 0x10000};
        const PF_Err err = extra->cbs.source_to_frame(extra->cbs.refcon, extra->contextH, &point);
        if (err != PF_Err_NONE) {
            NQ_THROW_CODE(err, "Failed to call (*extra->cbs.source_to_frame)(extra->cbs.refcon, extra->contextH, &point)");
        }
        // The returned fixed-point coordinates become the scale; for example, 0x8000 gives 0.5.
        view.scaleX = static_cast<float>(static_cast<double>(point.x) / 65536.0);
        view.scaleY = static_cast<float>(static_cast<double>(point.y) / 65536.0);
        // The host's event record carries no rectangle for these windows;
        // interacts there lay themselves out from the scale.
    } else if (type == PF_Window_EFFECT) {
        if (extra->effect_win.area == PF_EA_PARAM_TITLE) {
            view.area = InteractArea::EffectTitle;
            SetRect(view, extra->effect_win.param_title_frame);
        } else if (extra->effect_win.area == PF_EA_CONTROL) {
            view.area = InteractArea::EffectControl;
            SetRect(view, extra->effect_win.current_frame);
        } else {
            // Any other effect-panel area is treated as the control area, and its rectangle is
            // left unset.
            view.area = InteractArea::EffectControl;
        }
    }
    view.yUp = 0;
    return view;
}

InteractEvent MakeInteractEvent(PF_EventExtra* extra) {
    InteractEvent event;
    // Only the InteractView base part of the event is assigned here; the mouse fields are filled
    // below.
    static_cast<InteractView&>(event) = MakeInteractView(extra);
    switch (extra->e_type) {
    case PF_Event_DO_CLICK:
    case PF_Event_DRAG:
    case PF_Event_MOUSE_EXITED:
        // A drag and a mouse exit read their position from the do_click member of the union.
        // Events such as DRAW leave the mouse fields at their defaults.
        event.mouseX = static_cast<float>(extra->u.do_click.screen_point.h);
        event.mouseY = static_cast<float>(extra->u.do_click.screen_point.v);
        event.modifiers = ToInteractModifiers(extra->u.do_click.modifiers);
        break;
    case PF_Event_ADJUST_CURSOR:
        event.mouseX = static_cast<float>(extra->u.adjust_cursor.screen_point.h);
        event.mouseY = static_cast<float>(extra->u.adjust_cursor.screen_point.v);
        event.modifiers = ToInteractModifiers(extra->u.adjust_cursor.modifiers);
        break;
    default: break;
    }
    return event;
}

void ProcessInteractEventAE(ParametersManagerBase& manager, PF_ParamDef* params[], PF_EventExtra* extra) {
    // These are checked before anything dereferences the context handle.
    if (extra == nullptr || extra->contextH == nullptr || *extra->contextH == nullptr) {
        NQ_THROW("The custom-UI event arrived without its window context");
    }
    const bool opensOrCloses = extra->e_type == PF_Event_NEW_CONTEXT || extra->e_type == PF_Event_CLOSE_CONTEXT;
    // Events for other window types are dropped, but open and close pass through whatever the
    // type, so records are always created and freed.
    if (!opensOrCloses && !IsValidWindowType((*extra->contextH)->w_type)) {
        return;
    }
    // A click flagged send_drag is renamed to DRAG before dispatch, so both the switch and
    // MakeInteractEvent treat it as a drag.
    if (extra->e_type == PF_Event_DO_CLICK && extra->u.do_click.send_drag) {
        extra->e_type = PF_Event_DRAG;
    }

    switch (extra->e_type) {
    case PF_Event_NEW_CONTEXT:
        NewContext(extra);
        MarkHandled(extra, true);
        return;
    case PF_Event_CLOSE_CONTEXT:
        CloseContext(extra);
        MarkHandled(extra, true);
        return;
    case PF_Event_DO_CLICK:
    case PF_Event_DRAG:
    case PF_Event_DRAW:
    case PF_Event_ADJUST_CURSOR:
    case PF_Event_MOUSE_EXITED: break;
    // Unhandled event types return here without setting the handled flag.
    default: return;
    }

    // Values are read and written unscaled; the getter and setter live for
    // this event only.
    const SpatialValues unscaled = SpatialValues::Identity();
    ParameterCurrentValueGetterAE getter(manager, unscaled, params);
    ParameterValueSetterAE setter(manager, unscaled, params);
    InteractBase* interact = GetInteract(manager, extra);
    // With no interact for this window, the event is left unmarked.
    if (interact == nullptr) {
        return;
    }

    bool handled = false;
    switch (extra->e_type) {
    case PF_Event_DO_CLICK: {
        const InteractClickResult result =
            interact->OnClick(getter, setter, MakeInteractEvent(extra), extra->u.do_click.num_clicks);
        // A negative parameterIndex skips the change notification even when reportChange is set.
        if (result.reportChange && result.parameterIndex >= 0) {
            manager.OnParameterChanged(getter, setter, result.parameterIndex);
        }
        if (result.captureDrag) {
            // Setting send_drag makes later clicks arrive flagged, and those are turned into DRAG
            // events by the rewrite above.
            extra->u.do_click.send_drag = true;
        }
        handled = result.handled;
        break;
    }
    case PF_Event_DRAG: handled = interact->OnDrag(getter, setter, MakeInteractEvent(extra)).handled; break;
    case PF_Event_DRAW: {
        const InteractView view = MakeInteractView(extra);
        // The cast yields nullptr when the provider is not a ui::ContentProvider, and that pointer
        // is passed to GraphicsAE as it is.
        auto* contentProvider = dynamic_cast<ui::ContentProvider*>(&manager.GetEmbeddedContentProvider());
        ui::GraphicsAE graphics(contentProvider, extra);
        handled = interact->Draw(getter, view, graphics);
        break;
    }
    case PF_Event_ADJUST_CURSOR:
        handled = interact->OnAdjustCursor(getter, setter, MakeInteractEvent(extra)).handled;
        break;
    case PF_Event_MOUSE_EXITED:
        handled = interact->OnMouseExited(getter, setter, MakeInteractEvent(extra)).handled;
        break;
    default: break;
    }
    // The host sees the event as handled only when the interact reported it handled.
    MarkHandled(extra, handled);
}

}  // namespace nq
