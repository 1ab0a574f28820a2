/*
 * Draws and edits a gradient parameter as a colour bar with a row of key tabs. Draw, OnClick and
 * OnDrag open a Session from the current parameter value when they have work, edit it, and write
 * it back through the setter. GradientSession edits a plain Gradient directly, while
 * GradientColorSpaceSession edits a copy baked in the chosen colour space. Only drag state
 * persists between events: OnClick stores the dragged key's index, its offset from the pointer,
 * its type and its colour, and later OnDrag calls move, remove or restore that key from these.
 */
#include <PluginBase/Parameters/Custom/GradientInteract.h>

#include <PluginBase/Parameters/Custom/ColorPicker.h>
#include <PluginBase/Parameters/Custom/KeyEditing.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace nq {

// One event's copy of the value. Keys are addressed by their index in
// position order, the index the editor keeps between events.
class GradientEditorBase::Session {
public:
    // Sessions are owned through std::unique_ptr<Session> and deleted through this base.
    virtual ~Session() = default;

    // The keys drawn as tabs, and the colour a tab (and a grabbed key) shows.
    virtual GradientKeys ShownKeys() const = 0;
    virtual glm::vec3 KeyColorAt(float position, const GradientKey& key) const = 0;
    // The value's colour at x; keyType as nq::Gradient::GetColor.
    virtual glm::vec3 ColorAt(float x, int* keyType) const = 0;
    // The keys the mouse hits; after an edit, the edited keys.
    virtual const GradientKeys& HitKeys() const = 0;
    // The keys of the value that is written back, to edit them.
    virtual GradientKeys& EditKeys() = 0;
    // Before a drag step edits the keys; true when that changed the value.
    virtual bool PrepareDrag() = 0;
    // The interpolation type a Control click gives a key of `type`.
    virtual int NextType(int type) const = 0;
    // Whether tab halves of type 3 (narrow diamond) are drawn.
    virtual bool DrawsNarrowDiamond() const = 0;
    // The selected key index kept in the value's interact info; -1 means no key is selected.
    virtual int Selected() const = 0;
    virtual void Select(int index) = 0;
    virtual void Write(ParameterValueSetter& setter, int32_t parameterIndex) const = 0;
};

namespace {

using Session = GradientEditorBase::Session;

// Hit keys, shown keys and edited keys are all the value's own key map, so an index found by a hit
// addresses the same key when edited.
class GradientSession final : public Session {
public:
    explicit GradientSession(Gradient value) : mValue(std::move(value)) {}

    GradientKeys ShownKeys() const override { return mValue.GetKeys(); }
    glm::vec3 KeyColorAt(float, const GradientKey& key) const override { return key.mColor; }
    glm::vec3 ColorAt(float x, int* keyType) const override { return mValue.GetColor(x, keyType); }
    const GradientKeys& HitKeys() const override { return mValue.GetKeys(); }
    GradientKeys& EditKeys() override { return mValue.GetKeys(); }
    // There is no baked copy, so a drag step never changes the value before its edit.
    bool PrepareDrag() override { return false; }
    // With the Oklab flag the cycle is Eased, Constant, Oklab and back to Eased. Without it,
    // Linear is added after Oklab.
    int NextType(int type) const override {
        if (mValue.GetUseOklabInsteadOfLinear()) {
            // Linear mixes in Oklab here, so the cycle skips it.
            switch (type) {
            case Gradient::kKeyEased: return Gradient::kKeyConstant;
            case Gradient::kKeyConstant: return Gradient::kKeyOklab;
            default: return Gradient::kKeyEased;
            }
        }
        switch (type) {
        case Gradient::kKeyEased: return Gradient::kKeyConstant;
        case Gradient::kKeyConstant: return Gradient::kKeyOklab;
        case Gradient::kKeyOklab: return Gradient::kKeyLinear;
        default: return Gradient::kKeyEased;  // linear, and types that mix like it
        }
    }
    bool DrawsNarrowDiamond() const override { return true; }
    int Selected() const override { return mValue.GetInteractInfo(); }
    void Select(int index) override { mValue.SetInteractInfo(index); }
    void Write(ParameterValueSetter& setter, int32_t parameterIndex) const override {
        setter.SetCustomValue(parameterIndex, mValue);
    }

private:
    Gradient mValue;
};

// Hits and edits work on a baked copy, so that key indexes mean the same in
// both; the value is written baked once its keys were edited, and as it was
// when only the selection changed.
class GradientColorSpaceSession final : public Session {
public:
    // mBaked starts as a copy of the value and is then baked with the colour space and hue mode
    // read for this event.
    GradientColorSpaceSession(GradientColorSpace value, int colorSpace, int hueMode)
        : mValue(std::move(value)), mBaked(mValue), mColorSpace(colorSpace), mHueMode(hueMode) {
        mBaked.BakeInterpolation(mColorSpace, mHueMode);
    }

    // Tabs come from the unbaked value's resolved keys, and KeyColorAt samples the value at the
    // key's position instead of using the key's stored colour.
    GradientKeys ShownKeys() const override { return mValue.GetResolvedKeys(); }
    glm::vec3 KeyColorAt(float position, const GradientKey&) const override {
        return mValue.GetColor(position, mColorSpace, mHueMode, nullptr);
    }
    glm::vec3 ColorAt(float x, int* keyType) const override {
        return mValue.GetColor(x, mColorSpace, mHueMode, keyType);
    }
    const GradientKeys& HitKeys() const override { return mBaked.GetKeys(); }
    // Any caller that takes the keys for editing makes Write store the baked copy.
    GradientKeys& EditKeys() override {
        mWriteBaked = true;
        return mBaked.GetKeys();
    }
    // Also switches Write to the baked copy. It reports a change when the value's interpolation
    // mode is nonzero, since baking then alters the stored value.
    bool PrepareDrag() override {
        mWriteBaked = true;
        return mValue.GetInterpolationMode();
    }
    // The cycle is Mix, Eased, Constant and back to Mix.
    int NextType(int type) const override {
        switch (type) {
        case GradientColorSpace::kKeyMix: return GradientColorSpace::kKeyEased;
        case GradientColorSpace::kKeyEased: return GradientColorSpace::kKeyConstant;
        default: return GradientColorSpace::kKeyMix;  // constant, and types that mix like 0
        }
    }
    bool DrawsNarrowDiamond() const override { return false; }
    int Selected() const override { return mValue.GetInteractInfo(); }
    // Both copies get the selection, so it survives whichever copy Write stores.
    void Select(int index) override {
        mValue.SetInteractInfo(index);
        mBaked.SetInteractInfo(index);
    }
    void Write(ParameterValueSetter& setter, int32_t parameterIndex) const override {
        setter.SetCustomValue(parameterIndex, mWriteBaked ? mBaked : mValue);
    }

private:
    GradientColorSpace mValue;
    GradientColorSpace mBaked;
    int mColorSpace;
    int mHueMode;
    bool mWriteBaked = false;
};

// A colour as the bar can show it: channels within [0, 1] (a picked colour
// may lie outside), NaN as 0.
ui::Color Displayable(const glm::vec3& color) {
    // NaN fails c > 0 and becomes 0; for example 1.5 gives 1 and -0.2 gives 0.
    auto channel = [](float c) { return c > 0.0f ? std::min(c, 1.0f) : 0.0f; };
    return {channel(color.r), channel(color.g), channel(color.b), 1.0f};
}

// The offsets of one half of a key's tab from its top centre, by the key
// type that shapes it.
struct Offset {
    float x, y;
};

// Points run from the top centre down to the bottom centre. A type without a shape here, or type 3
// without narrow diamonds, adds nothing, so the outline goes straight from the top centre to the
// left half.
std::vector<Offset> RightHalf(int type, bool narrowDiamond) {
    switch (type) {
    case 0: return {{5.0f, 7.5f}, {0.0f, 15.0f}};
    case 1: return {{2.5f, 0.0f}, {5.0f, 3.75f}, {5.0f, 11.25f}, {2.5f, 15.0f}};
    case 2: return {{5.0f, 0.0f}, {5.0f, 15.0f}, {0.0f, 15.0f}};
    case 3:
        if (narrowDiamond) {
            return {{1.25f, 0.0f}, {5.0f, 7.5f}, {1.25f, 15.0f}, {0.0f, 15.0f}};
        }
        return {};
    default: return {};
    }
}

// Points run from the bottom back up toward the top; Close then joins the last point to the top
// centre.
std::vector<Offset> LeftHalf(int type, bool narrowDiamond) {
    switch (type) {
    case 0: return {{-5.0f, 7.5f}};
    case 1: return {{-2.5f, 15.0f}, {-5.0f, 11.25f}, {-5.0f, 3.75f}, {-2.5f, 0.0f}};
    case 2: return {{-5.0f, 15.0f}, {-5.0f, 0.0f}};
    case 3:
        if (narrowDiamond) {
            return {{-1.25f, 15.0f}, {-5.0f, 7.5f}, {-1.25f, 0.0f}};
        }
        return {};
    default: return {};
    }
}

// A tab's right half is shaped by its own key type and its left half by the previous key's type,
// so each tab shows the interpolation on both of its sides.
ui::PolygonPtr TabOutline(ui::Graphics& graphics, float centerX, float top, int ownType, int previousType,
                          bool narrowDiamond) {
    ui::PolygonPtr polygon = graphics.MakePolygon();
    polygon->AddPoint({centerX, top});
    for (const Offset& o : RightHalf(ownType, narrowDiamond)) {
        polygon->AddPoint({centerX + o.x, top + o.y});
    }
    for (const Offset& o : LeftHalf(previousType, narrowDiamond)) {
        polygon->AddPoint({centerX + o.x, top + o.y});
    }
    polygon->Close();
    return polygon;
}

// The first key in position order within the hit distance of `position`,
// or -1.
int HitKey(const GradientKeys& keys, float position, const GradientEditorLayout& layout) {
    // Converts the hit distance from pixels to the bar's unit range: a bar 200 pixels wide gives a
    // reach of kHitPixels/200. The comparison is strict, and the leftmost key within reach wins.
    const float reach = GradientEditorLayout::kHitPixels / layout.bar.width;
    int index = 0;
    for (const auto& [x, key] : keys) {
        if (std::fabs(x - position) < reach) {
            return index;
        }
        ++index;
    }
    return -1;
}

}  // namespace

// The bar is inset by kBarMargin on both sides. When yUp is 0 the bar starts at view.y and the
// tabs sit near the far end of the view; otherwise the tab row takes the first kTabRowHeight and
// the bar follows it.
GradientEditorLayout::GradientEditorLayout(const InteractView& view) {
    bar.x = view.x + kBarMargin;
    bar.width = view.width - 2.0f * kBarMargin;
    bar.y = view.yUp == 0 ? view.y : view.y + kTabRowHeight;
    bar.height = view.height - kTabRowHeight;
    // One column per whole pixel: 150.6 gives 150, and a non-positive width gives 0.
    columns = bar.width > 0.0f ? static_cast<int>(bar.width) : 0;
    tabTop = view.yUp == 0 ? view.y + view.height - kTabHeight - 2.0f + 0.5f : view.y + 2.5f;
}

// For example, 150 columns and position 0.5 give round(75) + bar.x + 0.5.
float GradientEditorLayout::TabCenter(float position) const {
    // std::round takes halves away from zero.
    return std::round(static_cast<float>(columns) * position) + bar.x + 0.5f;
}

GradientEditorBase::GradientEditorBase(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                                       bool editWithColorPicker)
    : mParameterIndex(parameterIndex),
      mColorIndex(colorIndex),
      mShowControlIndex(showControlIndex),
      mEditWithColorPicker(editWithColorPicker) {}

bool GradientEditorBase::IsVisible(InteractArea area, ParameterCurrentValueGetter& getter) {
    return IsVisibleWithShowControl(area, getter, mShowControlIndex);
}

bool GradientEditorBase::Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) {
    // Only the effect-control area is drawn; false tells the caller nothing was drawn.
    if (view.area != InteractArea::EffectControl) {
        return false;
    }
    const std::unique_ptr<Session> session = Open(getter);
    const GradientEditorLayout layout(view);

    ui::Color background = graphics.GetStandardColor(ui::kStandardColorBackground);
    // The host background colour is made partly transparent for the editor's backdrop.
    background.alpha = 0.7f;
    graphics.FillRect({view.x, view.y, view.width, view.height}, *graphics.MakeBrush(background));

    const int n = layout.columns;
    if (n > 0) {
        std::vector<ui::Color> colors(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Samples run from 0 at the first column to 1 at the last: 3 columns sample 0, 0.5 and
            // 1. A single column samples 0.
            const float x = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            colors[static_cast<size_t>(i)] = Displayable(session->ColorAt(x, nullptr));
        }
        graphics.FillGradientRect(layout.bar, colors.data());
    }

    const ui::Color outline = graphics.GetStandardColor(ui::kStandardColorOutline);
    const ui::PenPtr thin = graphics.MakePen(outline, 1.0f);
    const ui::PenPtr thick = graphics.MakePen(outline, 2.0f);
    // In colour-picker mode no tab is drawn as selected.
    const int selected = mEditWithColorPicker ? -1 : session->Selected();

    int index = 0;
    // 2 is the square shape, used for the first key's left half.
    int previousType = 2;  // the first key's left half is square
    for (const auto& [position, key] : session->ShownKeys()) {
        const ui::PolygonPtr tab = TabOutline(graphics, layout.TabCenter(position), layout.tabTop, key.mType,
                                              previousType, session->DrawsNarrowDiamond());
        graphics.FillPolygon(*tab, *graphics.MakeBrush(Displayable(session->KeyColorAt(position, key))));
        // The selected key's tab gets the 2-pixel outline, and every other tab gets the 1-pixel
        // one.
        graphics.DrawPolygon(*tab, index == selected ? *thick : *thin);
        previousType = key.mType;
        ++index;
    }
    return true;
}

InteractClickResult GradientEditorBase::OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                const InteractEvent& event, int clickCount) {
    InteractClickResult result;
    const GradientEditorLayout layout(event);
    // NotOurs leaves the click unhandled. Every other kind is handled and cancels any drag, and
    // Unusable (a bar with no width) stops there.
    const keyedit::Click click = keyedit::SortClick(event, clickCount, layout.bar.width > 0.0f);
    if (click == keyedit::Click::NotOurs) {
        return result;
    }
    result.handled = true;
    mDragKeyIndex = -1;
    if (click == keyedit::Click::Unusable) {
        return result;
    }
    const std::unique_ptr<Session> session = Open(getter);
    // m may lie outside [0, 1] when the click is past either end of the bar.
    const float m = layout.PositionAt(event.mouseX);
    int hit = HitKey(session->HitKeys(), m, layout);

    // A cycle click changes only the hit key's type and writes it; a miss does nothing.
    if (click == keyedit::Click::Cycle) {
        if (hit != -1) {
            // std::next walks the map in position order, so hit addresses the same key in HitKeys
            // and EditKeys.
            GradientKey& key = std::next(session->EditKeys().begin(), hit)->second;
            key.mType = session->NextType(key.mType);
            session->Write(setter, mParameterIndex);
            result.needsRedraw = true;
        }
        return result;
    }

    int selected = mEditWithColorPicker ? -1 : session->Selected();
    bool changed = false;
    if (click == keyedit::Click::Double) {
        // In colour-picker mode, a double click on a key opens the picker, writes the picked
        // colour to that key and returns without starting a drag.
        if (hit != -1 && mEditWithColorPicker) {
            const glm::vec3 initial = std::next(session->HitKeys().begin(), hit)->second.mColor;
            const glm::vec4 picked = PickInteractColor(glm::vec4(initial, 1.0f), kColorPickerTitle);
            std::next(session->EditKeys().begin(), hit)->second.mColor = glm::vec3(picked);
            session->Write(setter, mParameterIndex);
            result.needsRedraw = true;
            return result;
        }
        if (hit == -1) {
            // Beyond the bar's ends the new key goes to the end it is past.
            const float position = keyedit::ClampToUnit(m);
            // ColorAt overwrites type with the key type found at that position, and the new key
            // takes the colour the gradient already has there, so adding it leaves the bar looking
            // the same.
            int type = Gradient::kKeyEased;
            const glm::vec3 color = session->ColorAt(position, &type);
            GradientKeys& keys = session->EditKeys();
            keys[position] = {type, color};
            // The new key's index is looked up again because inserting it may shift the indexes of
            // the keys after it.
            hit = keyedit::IndexOf(keys, position);
            result.needsRedraw = true;
            // Forcing the old selection to -1 makes the code below select the new key and write
            // the value.
            selected = -1;
            changed = true;
        }
    }

    if (clickCount >= 1 && hit != -1) {
        const auto& [position, key] = *std::next(session->HitKeys().begin(), hit);
        mDragKeyIndex = hit;
        // The offset keeps the key where it sat under the pointer: with bar.x 10 and width 200, a
        // key at 0.25 lies at 60, and a mouse at 63 gives an offset of -3.
        mDragOffset = layout.bar.width * position + layout.bar.x - event.mouseX;
        mDragKeyType = key.mType;
        // The stored colour is the shown colour, which for a colour-space gradient is sampled at
        // the key's position.
        mDragKeyColor = session->KeyColorAt(position, key);
        result.captureDrag = true;
    }

    // A selection change also sends the selected key's colour to the colour parameter, so that
    // parameter shows the key being edited.
    if (!mEditWithColorPicker && hit != selected) {
        session->Select(hit);
        if (hit != -1) {
            const auto& [position, key] = *std::next(session->HitKeys().begin(), hit);
            setter.SetVec3(mColorIndex, session->KeyColorAt(position, key));
        }
        result.needsRedraw = true;
        session->Write(setter, mParameterIndex);
    } else if (changed) {
        session->Write(setter, mParameterIndex);
    }
    return result;
}

InteractEventResult GradientEditorBase::OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                               const InteractEvent& event) {
    InteractEventResult result;
    if (event.area != InteractArea::EffectControl) {
        return result;
    }
    result.handled = true;
    const GradientEditorLayout layout(event);
    // A bar with no width swallows the drag without editing anything.
    if (layout.bar.width <= 0.0f) {
        return result;
    }
    const std::unique_ptr<Session> session = Open(getter);
    // changed starts true when preparing the drag already altered the value, so it is written even
    // if no key moves.
    bool changed = session->PrepareDrag();

    // Only the edge away from the bar removes a key.
    const bool inside = event.yUp == 0 ? event.mouseY <= event.y + event.height : event.mouseY >= event.y;
    // The pointer offset from OnClick is added back before converting to a position clamped to [0,
    // 1].
    const float x0 = keyedit::ClampToUnit(layout.PositionAt(event.mouseX + mDragOffset));

    if (mDragKeyIndex != -1) {
        GradientKeys& keys = session->EditKeys();
        // An index left over from an earlier value that now has fewer keys ends the step.
        if (mDragKeyIndex < 0 || static_cast<size_t>(mDragKeyIndex) >= keys.size()) {
            return result;
        }
        const auto dragged = std::next(keys.begin(), mDragKeyIndex);
        // A step that leaves the key where it is changes nothing, unless it
        // leaves the control: a key dragged straight off (or off past the
        // bar's end it sits at) goes all the same.
        if (inside && dragged->first == x0) {
            return result;
        }
        // Keys are stored by position, so a move erases the key and inserts it again. When the
        // pointer has left the control, the key is not inserted again, which removes it.
        keys.erase(dragged);
        changed = true;
    }

    if (inside) {
        GradientKeys& keys = session->EditKeys();
        // Onto another key: step toward the middle of the bar, which keeps
        // the position within [0, 1].
        const float x = keyedit::FreePosition(keys, x0);
        // With mDragKeyIndex at -1, for example after the key was dragged off, an inside step
        // inserts a key from the stored type and colour, so a key dragged off and back in returns.
        keys[x] = {mDragKeyType, mDragKeyColor};
        // The index is looked up again because the key may have passed a neighbour and changed its
        // place in position order.
        mDragKeyIndex = keyedit::IndexOf(keys, x);
        if (!mEditWithColorPicker) {
            session->Select(mDragKeyIndex);
        }
        session->Write(setter, mParameterIndex);
        result.needsRedraw = true;
        return result;
    }

    // The dragged key is gone, so following steps restore it only if the pointer comes back
    // inside.
    mDragKeyIndex = -1;
    if (!mEditWithColorPicker && session->Selected() != -1) {
        session->Select(-1);
        changed = true;
    }
    // Written only when preparing, erasing or deselecting changed something, which avoids a write
    // for a pointer that merely moves outside.
    if (changed) {
        session->Write(setter, mParameterIndex);
        result.needsRedraw = true;
    }
    return result;
}

GradientInteract::GradientInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                                   bool editWithColorPicker)
    : GradientEditorBase(parameterIndex, colorIndex, showControlIndex, editWithColorPicker) {}

// The gradient is read from the parameter again on every call, so each event starts from the
// current value.
std::unique_ptr<GradientEditorBase::Session> GradientInteract::Open(ParameterCurrentValueGetter& getter) const {
    return std::make_unique<GradientSession>(Gradient::Read(getter, mParameterIndex));
}

GradientColorSpaceInteract::GradientColorSpaceInteract(int32_t parameterIndex, int32_t colorIndex,
                                                       int32_t showControlIndex, int32_t colorSpaceIndex,
                                                       int32_t hueInterpolationIndex, bool editWithColorPicker)
    : GradientEditorBase(parameterIndex, colorIndex, showControlIndex, editWithColorPicker),
      mColorSpaceIndex(colorSpaceIndex),
      mHueInterpolationIndex(hueInterpolationIndex) {}

// LinearRGB and LChuv are kept, and any other choice falls back to Oklab.
int GradientColorSpaceInteract::ColorSpaceOfChoice(int choice) {
    return choice == GradientColorSpace::kColorSpaceLinearRGB || choice == GradientColorSpace::kColorSpaceLChuv
               ? choice
               : GradientColorSpace::kColorSpaceOklab;
}

// Hue modes 1 to 3 are kept, and any other choice, such as 5, becomes 0.
int GradientColorSpaceInteract::HueModeOfChoice(int choice) {
    return choice >= 1 && choice <= 3 ? choice : 0;
}

std::unique_ptr<GradientEditorBase::Session> GradientColorSpaceInteract::Open(
    ParameterCurrentValueGetter& getter) const {
    // The popups are read on every event, so changing the colour space or hue mode affects the
    // next draw or edit.
    const int colorSpace = ColorSpaceOfChoice(getter.GetPopup(mColorSpaceIndex));
    const int hueMode = HueModeOfChoice(getter.GetPopup(mHueInterpolationIndex));
    return std::make_unique<GradientColorSpaceSession>(GradientColorSpace::Read(getter, mParameterIndex), colorSpace,
                                                       hueMode);
}

InteractPtr MakeGradientInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                                 bool editWithColorPicker) {
    return MakeInteract<GradientInteract>(parameterIndex, colorIndex, showControlIndex, editWithColorPicker);
}

InteractPtr MakeGradientColorSpaceInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                                           int32_t colorSpaceIndex, int32_t hueInterpolationIndex,
                                           bool editWithColorPicker) {
    return MakeInteract<GradientColorSpaceInteract>(parameterIndex, colorIndex, showControlIndex, colorSpaceIndex,
                                                    hueInterpolationIndex, editWithColorPicker);
}

}  // namespace nq
