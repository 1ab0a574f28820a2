#pragma once

// One window of the host that shows an effect's custom UI, sending the
// custom-UI events (PF_Cmd_EVENT) as the host application does: NEW_CONTEXT
// when the window opens, CLOSE_CONTEXT when it closes, draw events that
// paint into the window's pixels (a DrawingSurface, through CustomUI), and
// clicks, drags, cursor moves and mouse exits at window coordinates. Each
// event runs through the parameter store, so values the plug-in writes
// during it become the stored values.
//
// - Effect panel (PF_Window_EFFECT): every parameter defined with
//   PF_PUI_CONTROL gets a row: a title frame, then its control frame of the
//   definition's ui_width x ui_height; rows are stacked from the panel's
//   top-left corner with a margin. Events name the host parameter index.
// - Composition and layer windows (PF_Window_COMP, PF_Window_LAYER): a
//   width x height frame shown at `zoom` window pixels per layer pixel;
//   source_to_frame and frame_to_source scale by the zoom.
// - Click-to-drag: after a DO_CLICK whose send_drag the plug-in set, the
//   host sends DRAG events (same parameter and area) for each mouse
//   position, the last one with last_time set, for as long as the plug-in
//   keeps send_drag set.
//
// Close the window (Close, or the destructor) before the effect's global
// setdown. Used from one thread.

#include <NqHost/CustomUI.h>
#include <NqHost/EffectInstance.h>
#include <NqHost/ParamStore.h>

#include <AE_EffectUI.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace nq::host {

struct UIEventResult {
    CallResult call;
    PF_EventExtra extra{};  // the record as the plug-in left it

    bool Handled() const { return (extra.evt_out_flags & PF_EO_HANDLED_EVENT) != 0; }
    bool SendDrag() const { return extra.u.do_click.send_drag != 0; }
    bool Failed() const { return call.err != PF_Err_NONE; }
};

class UIWindow {
public:
    // An effect panel laid out from the store's definitions.
    UIWindow(ParamStore& store, CustomUI& ui);
    // A composition or layer window of a frame of width x height.
    UIWindow(ParamStore& store, CustomUI& ui, PF_WindowType type, int width, int height, double zoom);
    // Closes the window when still open.
    ~UIWindow();
    UIWindow(const UIWindow&) = delete;
    UIWindow& operator=(const UIWindow&) = delete;

    // The NEW_CONTEXT answer given when the window opened.
    const UIEventResult& Opened() const { return mOpened; }
    // CLOSE_CONTEXT; later calls return the first answer.
    const UIEventResult& Close();
    bool IsOpen() const { return !mClosed; }

    PF_WindowType Type() const { return mContext.w_type; }
    PF_ContextH Context() { return &mContextPointer; }
    DrawingSurface& Surface() { return *mSurface; }
    double Zoom() const { return mZoom; }

    // Effect panel: the frames of a parameter's row (std::out_of_range for
    // a parameter without a row).
    PF_Rect ControlFrame(PF_ParamIndex index) const;
    PF_Rect TitleFrame(PF_ParamIndex index) const;

    // A draw event: the control (or title) of parameter `index` in the effect
    // panel; the whole window otherwise (index and area unused).
    UIEventResult Draw(PF_ParamIndex index = 0, PF_EffectArea area = PF_EA_CONTROL);
    // A single or double click at a window point; in the effect panel the
    // area is where the point lies in the parameter's row.
    UIEventResult Click(PF_Point at, PF_ParamIndex index = 0, PF_Modifiers modifiers = PF_Mod_NONE, A_short clicks = 1);
    // A click at `from` and, while the plug-in asks for drags, one DRAG per
    // point of `path`. The first entry is the click's answer.
    std::vector<UIEventResult> ClickAndDrag(PF_Point from, const std::vector<PF_Point>& path, PF_ParamIndex index = 0,
                                            PF_Modifiers modifiers = PF_Mod_NONE);
    UIEventResult AdjustCursor(PF_Point at, PF_ParamIndex index = 0, PF_Modifiers modifiers = PF_Mod_NONE);
    UIEventResult MouseExited(PF_Point at, PF_ParamIndex index = 0);
    // Any event, its record filled by `fill` after the host's own fields.
    UIEventResult Send(PF_EventType type, PF_ParamIndex index, PF_EffectArea area,
                       const std::function<void(PF_EventExtra&)>& fill = {});

private:
    struct Row {
        PF_Rect title;
        PF_Rect control;
    };

    UIWindow(ParamStore& store, CustomUI& ui, PF_WindowType type);
    void Open();
    PF_EffectArea AreaAt(PF_Point at, PF_ParamIndex index) const;
    void FillEffectWindow(PF_EventExtra& extra, PF_ParamIndex index, PF_EffectArea area) const;
    static PF_Err SourceToFrame(void* refcon, PF_ContextH context, PF_FixedPoint* point);
    static PF_Err FrameToSource(void* refcon, PF_ContextH context, PF_FixedPoint* point);

    ParamStore& mStore;
    CustomUI& mUI;
    PF_Context mContext{};
    PF_ContextPtr mContextPointer = &mContext;
    std::map<PF_ParamIndex, Row> mRows;
    std::unique_ptr<DrawingSurface> mSurface;
    double mZoom = 1.0;
    UIEventResult mOpened;
    UIEventResult mClosedResult;
    bool mClosed = false;
};

}  // namespace nq::host
