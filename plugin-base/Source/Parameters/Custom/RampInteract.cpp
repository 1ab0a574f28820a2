/*
 * Draws a ramp parameter as an editable curve in the effect control and turns mouse events into
 * edits of its keys. Each handler reads the current ramp through the getter, edits a copy and
 * writes it back through the setter, so no ramp is kept between calls. Between events the object
 * keeps only indices: the hovered key, which is drawn with a thicker outline, and the dragged key.
 * OnClick stores the dragged key and its offset from the mouse, and OnDrag uses them. CurveArea
 * supplies the mapping between ramp space [0, 1] and the view that all of these share.
 */
#include <PluginBase/Parameters/Custom/RampInteract.h>

#include <PluginBase/Parameters/Custom/KeyEditing.h>
#include <PluginBase/Parameters/Custom/UIGraphics.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Ramp.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace nq {

namespace {

constexpr float kMargin = 6.0f;       // between the view's edge and the curve area
constexpr float kHandleSize = 10.0f;  // side of a key's square handle
constexpr float kHitRadius = 8.0f;    // half the side of the box that hits a key

// Upper bound of the points of one eased or Bezier segment. Keys of a value
// read from a project may lie far outside [0, 1]; this keeps the count an
// int and the strip small (a segment inside the control needs about 100).
constexpr double kMaxSegmentPoints = 4096.0;

// The curve area of a view and the mapping between ramp and screen space.
struct CurveArea {
    // The margin is taken from each side, so a view 12 units wide or less leaves a width of zero
    // or below and IsUsable fails.
    explicit CurveArea(const InteractView& view)
        : x(view.x + kMargin),
          y(view.y + kMargin),
          width(view.width - 2.0f * kMargin),
          height(view.height - 2.0f * kMargin),
          yUp(view.yUp != 0) {}

    // Edits need an area to map the mouse into.
    bool IsUsable() const { return width > 0.0f && height > 0.0f; }
    // The ramp's y in screen orientation (0 at the top when y grows down).
    float ScreenY(float rampY) const { return yUp ? rampY : 1.0f - rampY; }
    // ScreenY is its own inverse, so the same call turns a screen-oriented fraction back into ramp
    // y, which HitTest and OnClick rely on.
    ui::Point ToScreen(float rampX, float rampY) const {
        return {x + rampX * width, y + ScreenY(rampY) * height};
    }

    // Position and size of the curve area in view coordinates; yUp is true when the view's y grows
    // upward.
    float x, y, width, height;
    bool yUp;
};

// The curve's points in ramp space: the ends where no key sits at them, and
// between the keys what the interpolation needs to look right.
std::vector<ui::Point> CurvePoints(const Ramp& ramp, const CurveArea& area) {
    const Ramp::Keys& keys = ramp.GetKeys();
    std::vector<ui::Point> points;
    auto add = [&points](float x, float y) { points.push_back({x, y}); };
    // With no keys the curve is just the ramp's values at 0 and 1.
    if (keys.empty()) {
        add(0.0f, ramp.GetValue(0.0f));
        add(1.0f, ramp.GetValue(1.0f));
        return points;
    }
    // The 0.001 and 0.999 tolerances keep a key sitting at an end from getting a second end point
    // beside it.
    if (keys.begin()->first > 0.001f) {
        add(0.0f, ramp.GetValue(0.0f));
    }
    switch (ramp.GetInterpolation()) {
    case Ramp::kInterpolationEased:
    case Ramp::kInterpolationBezier:
        for (auto key = keys.begin(); key != keys.end(); ++key) {
            const auto next = std::next(key);
            if (next == keys.end()) {
                add(key->first, key->second);
                break;
            }
            const float kx = key->first;
            const float dx = next->first - kx;
            // The point count estimates the segment's extent in screen units, at about one point
            // per three. With dx 0.5, a rise of 0.3, width 200 and height 100, (0.3*100 +
            // 200*0.5)/3 gives about 43 points. A result under one gives a single point at the
            // key.
            const double length =
                (std::fabs(next->second - key->second) * area.height + area.width * dx) / 3.0;
            const int count =
                length >= 1.0 ? static_cast<int>(std::min(length, kMaxSegmentPoints)) : 1;
            // Samples run from the key up to but not including the next key, whose own point
            // starts the next segment; the last key is added alone above.
            for (int i = 0; i < count; ++i) {
                const float x = kx + static_cast<float>(i) * dx / static_cast<float>(count);
                add(x, ramp.GetValue(x));
            }
        }
        break;
    case Ramp::kInterpolationLinear:
        // Linear needs only the points at the keys, which the line strip joins straight.
        for (const auto& [x, y] : keys) {
            add(x, ramp.GetValue(x));
        }
        break;
    case Ramp::kInterpolationConstant:
    default:
        // Constant draws steps: each key's value is held up to the next key's x, where the next
        // point jumps to the new value.
        for (auto key = keys.begin(); key != keys.end(); ++key) {
            add(key->first, key->second);
            const auto next = std::next(key);
            if (next != keys.end()) {
                add(next->first, key->second);
            }
        }
        break;
    }
    if (std::prev(keys.end())->first < 0.999f) {
        add(1.0f, ramp.GetValue(1.0f));
    }
    return points;
}

}  // namespace

RampInteract::RampInteract(int32_t parameterIndex, int32_t showControlIndex)
    : mParameterIndex(parameterIndex), mShowControlIndex(showControlIndex) {}

InteractPtr MakeRampInteract(int32_t parameterIndex, int32_t showControlIndex) {
    return MakeInteract<RampInteract>(parameterIndex, showControlIndex);
}

// Type 0 cycles through eased, Bezier, linear and constant and back to eased, and any other
// interpolation goes to eased. Type 1 toggles between linear and constant, turning anything else
// into linear. Other types keep their interpolation.
int32_t RampInteract::NextInterpolation(int32_t type, int32_t interpolation) {
    switch (type) {
    case 0:
        switch (interpolation) {
        case Ramp::kInterpolationEased: return Ramp::kInterpolationBezier;
        case Ramp::kInterpolationBezier: return Ramp::kInterpolationLinear;
        case Ramp::kInterpolationLinear: return Ramp::kInterpolationConstant;
        default: return Ramp::kInterpolationEased;
        }
    case 1:
        return interpolation == Ramp::kInterpolationLinear ? Ramp::kInterpolationConstant
                                                           : Ramp::kInterpolationLinear;
    default: return interpolation;
    }
}

bool RampInteract::IsVisible(InteractArea area, ParameterCurrentValueGetter& getter) {
    return IsVisibleWithShowControl(area, getter, mShowControlIndex);
}

// The mouse is taken as fractions of the curve area, with y in screen orientation. A key hits when
// the mouse lies within kHitRadius units of it on both axes, and the first key in order wins where
// boxes overlap. A miss returns -1 with the mouse fractions, which can lie outside [0, 1].
RampInteract::Hit RampInteract::HitTest(const Ramp& ramp, const InteractEvent& event) const {
    const CurveArea area(event);
    const float mx = (event.mouseX - area.x) / area.width;
    const float my = (event.mouseY - area.y) / area.height;
    const float reachX = kHitRadius / area.width;
    const float reachY = kHitRadius / area.height;
    int32_t index = 0;
    for (const auto& [kx, ky] : ramp.GetKeys()) {
        if (std::fabs(kx - mx) < reachX && std::fabs(area.ScreenY(ky) - my) < reachY) {
            return {index, kx, ky};
        }
        ++index;
    }
    return {-1, mx, my};
}

bool RampInteract::Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) {
    // Drawing happens only in the effect control; other areas get false.
    if (view.area != InteractArea::EffectControl) {
        return false;
    }
    ui::Color background = graphics.GetStandardColor(ui::kStandardColorBackground);
    background.alpha = 0.7f;
    graphics.FillRect({view.x, view.y, view.width, view.height}, *graphics.MakeBrush(background));

    const CurveArea area(view);
    const std::unique_ptr<Ramp> ramp = getter.GetRamp(mParameterIndex);
    std::vector<ui::Point> strip = CurvePoints(*ramp, area);
    // CurvePoints gives ramp-space points, and they are mapped into the view only here.
    for (ui::Point& point : strip) {
        point = area.ToScreen(point.x, point.y);
    }
    graphics.DrawLineStrip(strip, *graphics.MakePen(graphics.GetStandardColor(ui::kStandardColorCurve), 2.0f));

    const ui::Color outline = graphics.GetStandardColor(ui::kStandardColorOutline);
    const ui::PenPtr thin = graphics.MakePen(outline, 1.0f);
    const ui::PenPtr thick = graphics.MakePen(outline, 2.0f);
    int32_t index = 0;
    for (const auto& [kx, ky] : ramp->GetKeys()) {
        const ui::Point at = area.ToScreen(kx, ky);
        const float half = kHandleSize / 2.0f;
        // The hovered key's handle gets a 2-unit outline, every other handle 1.
        graphics.DrawRect({at.x - half, at.y - half, kHandleSize, kHandleSize}, index == mHoverIndex ? *thick : *thin);
        ++index;
    }

    // The frame sits one unit outside the curve area on every side.
    graphics.DrawRect({area.x - 1.0f, area.y - 1.0f, area.width + 2.0f, area.height + 2.0f},
                      *graphics.MakePen(graphics.GetStandardColor(ui::kStandardColorFrame), 1.0f));
    return true;
}

InteractClickResult RampInteract::OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                          const InteractEvent& event, int clickCount) {
    InteractClickResult result;
    const CurveArea area(event);
    // keyedit::SortClick classifies the click. Anything but NotOurs counts as handled, and every
    // handled click ends a previous drag.
    const keyedit::Click click = keyedit::SortClick(event, clickCount, area.IsUsable());
    if (click == keyedit::Click::NotOurs) {
        return result;
    }
    result.handled = true;
    mDraggedIndex = -1;
    if (click == keyedit::Click::Unusable) {
        return result;
    }

    const std::unique_ptr<Ramp> ramp = getter.GetRamp(mParameterIndex);
    // Cycling changes only the interpolation and keeps all keys.
    if (click == keyedit::Click::Cycle) {
        Ramp edited(*ramp);
        edited.SetInterpolation(NextInterpolation(edited.GetType(), edited.GetInterpolation()));
        setter.SetCustomValue(mParameterIndex, edited);
        result.needsRedraw = true;
        return result;
    }

    const Hit hit = HitTest(*ramp, event);
    // Hover follows the clicked key at once, without waiting for the next cursor event.
    mDraggedIndex = hit.index;
    mHoverIndex = hit.index;
    if (click == keyedit::Click::Double) {
        Ramp edited(*ramp);
        Ramp::Keys& keys = edited.GetKeys();
        // A double click on empty space adds a key at the mouse, converting the screen-oriented
        // hit.y back to ramp y; a key already at exactly that x is overwritten. A double click on
        // a key removes it.
        if (hit.index == -1) {
            keys[hit.x] = area.ScreenY(hit.y);
        } else {
            keys.erase(std::next(keys.begin(), hit.index));
        }
        // Hover is tested again against the edited ramp, so a new key under the mouse is
        // highlighted and a removed one is not.
        mHoverIndex = HitTest(edited, event).index;
        // No drag follows a double click.
        mDraggedIndex = -1;
        setter.SetCustomValue(mParameterIndex, edited);
        result.needsRedraw = true;
    } else if (hit.index != -1) {
        result.captureDrag = true;
        // Storing the offset from the mouse to the key's screen position keeps the key from
        // jumping to the cursor when the drag starts; OnDrag adds the offset back.
        mDragOffsetX = area.x + area.width * hit.x - event.mouseX;
        mDragOffsetY = area.y + area.height * area.ScreenY(hit.y) - event.mouseY;
    }
    return result;
}

InteractEventResult RampInteract::OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                         const InteractEvent& event) {
    InteractEventResult result;
    if (event.area != InteractArea::EffectControl) {
        return result;
    }
    result.handled = true;
    const CurveArea area(event);
    if (mDraggedIndex == -1 || !area.IsUsable()) {
        return result;
    }
    const std::unique_ptr<Ramp> ramp = getter.GetRamp(mParameterIndex);
    Ramp::Keys& keys = ramp->GetKeys();
    // The ramp can have changed since the click, so an index past its keys skips this drag step
    // without an edit.
    if (mDraggedIndex >= static_cast<int32_t>(keys.size())) {
        return result;
    }

    // Both coordinates are clamped to [0, 1], so a key cannot be dragged out of the curve area.
    const float x0 = keyedit::ClampToUnit((event.mouseX + mDragOffsetX - area.x) / area.width);
    const float y0 = keyedit::ClampToUnit((event.mouseY + mDragOffsetY - area.y) / area.height);
    Ramp edited(*ramp);
    Ramp::Keys& editedKeys = edited.GetKeys();
    // The key is removed before its new x is chosen, so FreePosition sees only the other keys, and
    // it is then reinserted at the result.
    editedKeys.erase(std::next(editedKeys.begin(), mDraggedIndex));
    const float x = keyedit::FreePosition(editedKeys, x0);
    const auto inserted = editedKeys.emplace(x, area.ScreenY(y0)).first;
    // Reinsertion keeps the keys sorted by x, so a key dragged past a neighbour changes index. The
    // index is looked up again here for the next drag event.
    mDraggedIndex = static_cast<int32_t>(std::distance(editedKeys.begin(), inserted));
    mHoverIndex = mDraggedIndex;
    setter.SetCustomValue(mParameterIndex, edited);
    result.needsRedraw = true;
    return result;
}

InteractEventResult RampInteract::OnAdjustCursor(ParameterCurrentValueGetter& getter, ParameterValueSetter&,
                                                 const InteractEvent& event) {
    InteractEventResult result;
    if (event.area != InteractArea::EffectControl) {
        return result;
    }
    // Outside the event's bounds hover is cleared and the event is left unhandled; a redraw is
    // requested only if a key was highlighted.
    if (!event.Contains(event.mouseX, event.mouseY)) {
        result.needsRedraw = mHoverIndex != -1;
        mHoverIndex = -1;
        return result;
    }
    const std::unique_ptr<Ramp> ramp = getter.GetRamp(mParameterIndex);
    const int32_t hit = HitTest(*ramp, event).index;
    // A redraw is requested only when the hovered key changes.
    result.needsRedraw = hit != mHoverIndex;
    mHoverIndex = hit;
    result.handled = true;
    return result;
}

InteractEventResult RampInteract::OnMouseExited(ParameterCurrentValueGetter&, ParameterValueSetter&,
                                                const InteractEvent& event) {
    InteractEventResult result;
    if (event.area != InteractArea::EffectControl) {
        return result;
    }
    result.handled = true;
    // Leaving the control clears hover, redrawing only if a highlight goes away.
    result.needsRedraw = mHoverIndex != -1;
    mHoverIndex = -1;
    return result;
}

}  // namespace nq
