/*
 * Drives a plug-in's custom user interface in one window of this host: an effect panel, or a
 * composition or layer frame. It builds PF_EventExtra records and sends them through
 * ParamStore::Call as PF_Cmd_EVENT. Each constructor sets the context record, builds a
 * DrawingSurface sized to the window, then opens the context with one NEW_CONTEXT event. Close
 * sends CLOSE_CONTEXT once, and the destructor calls it if the caller did not. Every event funnels
 * through Send, which fills the panel fields from the row layout, installs coordinate callbacks
 * for frame windows and brackets draw events with CustomUI::BeginDraw and EndDraw on the surface.
 */
#include <NqHost/UIWindow.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace nq::host {

namespace {

// Effect panel layout: rows stacked from the top-left corner.
constexpr A_long kPanelMargin = 12;
constexpr A_long kTitleHeight = 18;
constexpr A_long kTitleWidth = 160;
constexpr A_long kRowGap = 6;

constexpr A_u_long kContextMagic = 0x55494378;  // 'UICx'

// Half-open test: the left and top edges belong to the rectangle, the right and bottom edges do
// not, so a point on a title's bottom edge falls in the control below it.
bool Inside(PF_Point p, const PF_Rect& r) {
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// Keeps the high byte of each 16-bit channel, so 0xFFFF gives 255 and 0x8080 gives 128; alpha is
// always opaque.
Rgba8 ToRgba(PF_App_Color c) {
    return {static_cast<uint8_t>(c.red >> 8), static_cast<uint8_t>(c.green >> 8), static_cast<uint8_t>(c.blue >> 8),
            255};
}

}  // namespace

// Both other constructors delegate here; it opens nothing itself, so each caller's body calls Open
// once its surface exists.
UIWindow::UIWindow(ParamStore& store, CustomUI& ui, PF_WindowType type) : mStore(store), mUI(ui) {
    mContext.magic = kContextMagic;
    mContext.w_type = type;
}

UIWindow::UIWindow(ParamStore& store, CustomUI& ui) : UIWindow(store, ui, PF_Window_EFFECT) {
    // Worked layout for a first row whose control is 200 wide and 50 high: title {12,12,172,30},
    // control {12,30,212,80}, right becomes 212 and top 86, giving a 224 by 98 surface.
    A_long top = kPanelMargin;
    A_long right = kPanelMargin + kTitleWidth;
    // Index 0 never gets a row, and neither does any parameter without PF_PUI_CONTROL;
    // ControlFrame and TitleFrame throw for those indexes.
    for (PF_ParamIndex i = 1; i < store.Count(); ++i) {
        const PF_ParamDef def = store.Definition(i);
        if ((def.ui_flags & PF_PUI_CONTROL) == 0) {
            continue;
        }
        Row row;
        row.title = {kPanelMargin, top, kPanelMargin + kTitleWidth, top + kTitleHeight};
        row.control = {kPanelMargin, top + kTitleHeight, kPanelMargin + def.ui_width,
                       top + kTitleHeight + def.ui_height};
        right = std::max(right, row.control.right);
        top = row.control.bottom + kRowGap;
        mRows.emplace(i, row);
    }
    // The surface needs the final right and top, so it is built only after the loop, and Open runs
    // last so that NEW_CONTEXT sees a complete window.
    mSurface = std::make_unique<DrawingSurface>(right + kPanelMargin, top + kPanelMargin, ToRgba(ui.GetBackgroundColor()));
    Open();
}

UIWindow::UIWindow(ParamStore& store, CustomUI& ui, PF_WindowType type, int width, int height, double zoom)
    : UIWindow(store, ui, type) {
    if (type != PF_Window_COMP && type != PF_Window_LAYER) {
        throw std::invalid_argument("a frame window is a composition or layer window, not type " + std::to_string(type));
    }
    // The negated comparison also rejects NaN, which a plain zoom <= 0 test would let through.
    if (!(zoom > 0.0)) {
        throw std::invalid_argument("a window's zoom must be positive");
    }
    mZoom = zoom;
    // Rounds to the nearest pixel and never goes below 1: a width of 1920 at zoom 0.5 gives 960,
    // and a width of 3 at zoom 0.1 gives 1.
    const int surfaceWidth = std::max(1, static_cast<int>(std::lround(width * zoom)));
    const int surfaceHeight = std::max(1, static_cast<int>(std::lround(height * zoom)));
    // The frame's pixels as a dark grey image under the overlays.
    mSurface = std::make_unique<DrawingSurface>(surfaceWidth, surfaceHeight, Rgba8{40, 40, 40, 255});
    Open();
}

UIWindow::~UIWindow() {
    if (!mClosed) {
        // Close rethrows whatever the plug-in's call throws, and nothing may escape a destructor.
        try {
            Close();
        } catch (...) {
            // The plug-in's answer is lost; its leaks show in the host's
            // teardown report.
        }
    }
}

void UIWindow::Open() {
    mOpened = Send(PF_Event_NEW_CONTEXT, 0, PF_EA_NONE);
}

// Later calls return the stored answer of the first CLOSE_CONTEXT without sending it again.
const UIEventResult& UIWindow::Close() {
    if (!mClosed) {
        mClosedResult = Send(PF_Event_CLOSE_CONTEXT, 0, PF_EA_NONE);
        mClosed = true;
    }
    return mClosedResult;
}

PF_Rect UIWindow::ControlFrame(PF_ParamIndex index) const {
    const auto found = mRows.find(index);
    if (found == mRows.end()) {
        throw std::out_of_range("parameter " + std::to_string(index) + " has no custom control in the effect panel");
    }
    return found->second.control;
}

PF_Rect UIWindow::TitleFrame(PF_ParamIndex index) const {
    const auto found = mRows.find(index);
    if (found == mRows.end()) {
        throw std::out_of_range("parameter " + std::to_string(index) + " has no custom control in the effect panel");
    }
    return found->second.title;
}

// Tests the control rectangle before the title. A parameter with no row, or a point outside both
// rectangles, gives PF_EA_NONE.
PF_EffectArea UIWindow::AreaAt(PF_Point at, PF_ParamIndex index) const {
    const auto found = mRows.find(index);
    if (found == mRows.end()) {
        return PF_EA_NONE;
    }
    if (Inside(at, found->second.control)) {
        return PF_EA_CONTROL;
    }
    if (Inside(at, found->second.title)) {
        return PF_EA_PARAM_TITLE;
    }
    return PF_EA_NONE;
}

// Only effect windows carry these fields. For an index without a row, index and area are still
// set, but both frames keep what the extra already held.
void UIWindow::FillEffectWindow(PF_EventExtra& extra, PF_ParamIndex index, PF_EffectArea area) const {
    if (mContext.w_type != PF_Window_EFFECT) {
        return;
    }
    extra.effect_win.index = index;
    extra.effect_win.area = area;
    const auto found = mRows.find(index);
    if (found != mRows.end()) {
        extra.effect_win.current_frame = found->second.control;
        extra.effect_win.param_title_frame = found->second.title;
    }
}

PF_Err UIWindow::SourceToFrame(void* refcon, PF_ContextH context, PF_FixedPoint* point) {
    auto* window = static_cast<UIWindow*>(refcon);
    if (window == nullptr || point == nullptr || context != window->Context()) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    point->x = static_cast<PF_Fixed>(std::lround(point->x * window->mZoom));
    point->y = static_cast<PF_Fixed>(std::lround(point->y * window->mZoom));
    return PF_Err_NONE;
}

// The inverse of SourceToFrame: it divides by the zoom, which the frame constructor keeps
// positive. Because both directions round, a round trip can move a point by one fixed-point unit.
PF_Err UIWindow::FrameToSource(void* refcon, PF_ContextH context, PF_FixedPoint* point) {
    auto* window = static_cast<UIWindow*>(refcon);
    if (window == nullptr || point == nullptr || context != window->Context()) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    point->x = static_cast<PF_Fixed>(std::lround(point->x / window->mZoom));
    point->y = static_cast<PF_Fixed>(std::lround(point->y / window->mZoom));
    return PF_Err_NONE;
}

UIEventResult UIWindow::Send(PF_EventType type, PF_ParamIndex index, PF_EffectArea area,
                             const std::function<void(PF_EventExtra&)>& fill) {
    UIEventResult result;
    PF_EventExtra& extra = result.extra;
    extra.contextH = Context();
    extra.e_type = type;
    FillEffectWindow(extra, index, area);
    // Only frame windows get the coordinate callbacks; an effect panel's extra carries none.
    if (mContext.w_type == PF_Window_COMP || mContext.w_type == PF_Window_LAYER) {
        extra.cbs.refcon = this;
        extra.cbs.source_to_frame = &UIWindow::SourceToFrame;
        extra.cbs.frame_to_source = &UIWindow::FrameToSource;
    }
    // Runs after the defaults, so an event's own fields overwrite them.
    if (fill) {
        fill(extra);
    }
    const bool draws = type == PF_Event_DRAW;
    // BeginDraw must be paired with EndDraw on every path, including a throwing call, hence the
    // second EndDraw in the handler.
    if (draws) {
        mUI.BeginDraw(Context(), *mSurface);
    }
    try {
        result.call = mStore.Call(PF_Cmd_EVENT, nullptr, &extra);
    } catch (...) {
        if (draws) {
            mUI.EndDraw(Context());
        }
        throw;
    }
    if (draws) {
        mUI.EndDraw(Context());
    }
    return result;
}

UIEventResult UIWindow::Draw(PF_ParamIndex index, PF_EffectArea area) {
    return Send(PF_Event_DRAW, index, area, [&](PF_EventExtra& extra) {
        // Asks for the whole surface, from its origin to its full width and height.
        extra.u.draw.update_rect = {0, 0, mSurface->Width(), mSurface->Height()};
        extra.u.draw.depth = 32;
    });
}

UIEventResult UIWindow::Click(PF_Point at, PF_ParamIndex index, PF_Modifiers modifiers, A_short clicks) {
    return Send(PF_Event_DO_CLICK, index, AreaAt(at, index), [&](PF_EventExtra& extra) {
        extra.u.do_click.screen_point = at;
        extra.u.do_click.modifiers = modifiers;
        extra.u.do_click.num_clicks = clicks;
    });
}

// Every drag keeps the area of the starting point, even when the path leaves it. Each drag starts
// from the do_click record the plug-in returned last, so its changes carry forward. The loop stops
// when the plug-in clears send_drag or an event fails; with an empty path, or no send_drag, only
// the click is sent. A three-point path with send_drag kept yields four results, with last_time
// set only on the fourth.
std::vector<UIEventResult> UIWindow::ClickAndDrag(PF_Point from, const std::vector<PF_Point>& path,
                                                  PF_ParamIndex index, PF_Modifiers modifiers) {
    std::vector<UIEventResult> results;
    results.push_back(Click(from, index, modifiers));
    const PF_EffectArea area = AreaAt(from, index);
    PF_DoClickEventInfo click = results.back().extra.u.do_click;
    for (size_t i = 0; i < path.size() && click.send_drag && !results.back().Failed(); ++i) {
        results.push_back(Send(PF_Event_DRAG, index, area, [&](PF_EventExtra& extra) {
            extra.u.do_click = click;
            extra.u.do_click.screen_point = path[i];
            extra.u.do_click.last_time = i + 1 == path.size();
        }));
        click = results.back().extra.u.do_click;
    }
    return results;
}

UIEventResult UIWindow::AdjustCursor(PF_Point at, PF_ParamIndex index, PF_Modifiers modifiers) {
    return Send(PF_Event_ADJUST_CURSOR, index, AreaAt(at, index), [&](PF_EventExtra& extra) {
        extra.u.adjust_cursor.screen_point = at;
        extra.u.adjust_cursor.modifiers = modifiers;
    });
}

// The exit position travels in the do_click record's screen_point.
UIEventResult UIWindow::MouseExited(PF_Point at, PF_ParamIndex index) {
    return Send(PF_Event_MOUSE_EXITED, index, AreaAt(at, index),
                [&](PF_EventExtra& extra) { extra.u.do_click.screen_point = at; });
}

}  // namespace nq::host
