// Which parameters the host shows, for each source type and each switch that
// hides a group: one table of cases, each a change from the defaults and the
// full set of parameters it leaves hidden, read back from the host's streams
// after its parameter-UI update.

#include "EffectEventsFixture.h"

#include <PackedParameters.h>

#include <PluginBase/Parameters/ParameterDescription.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <set>
#include <utility>
#include <vector>

namespace events_test {
namespace {

namespace P = ParamInd;

// Every parameter a visibility rule decides, plus the begin and end
// modification spheres, which no rule touches.
std::set<int> Governed() {
    // clang-format off
    std::set<int> all = {
        6,                                                   // Draw Source
        12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,  // source type dependent
        26, 27, 28, 29, 30,                                  // sphere and box sizes
        41, 42, 43, 44,                                      // scattering sphere
        101, 103, 104, 105, 106, 107,                        // sphere attractor
        117, 118, 119,                                       // distortion offsets
        125, 128, 129,                                       // gradient
        159, 160, 161,                                       // environment map
        204, 205, 206,                                       // depth of field
        211, 212, 215, 216,                                  // fog
        225, 226,                                            // depth pass
        184, 185, 186,                                       // axis scales
    };
    // clang-format on
    for (int i = 46; i <= 61; ++i) {
        all.insert(i);
    }
    return all;
}

// Hidden at the defaults: source type Extrude Source Contours with the alpha
// contour mode, no separate model texture, blend mode Normal, every
// switchable group off, distortion in local coordinates, the gradient along
// lines, uniform scale on.
const std::set<int> kDefaultHidden = {
    22,                            // lightness threshold (alpha mode)
    12,  13,  14,  15,             // OBJ model and model texture
    26,  27,  28,  29,  30,        // sphere and box sizes
    41,  42,  43,  44,             // scattering sphere
    101, 103, 104, 105, 106, 107,  // sphere attractor
    117,                           // world-space offset
    128, 129,                      // gradient image
    159, 160, 161,                 // environment map
    204, 205, 206,                 // depth of field
    211, 212, 215, 216,            // fog
    225, 226,                      // depth pass
    184, 185, 186,                 // axis scales
};

struct Edit {
    int position;
    enum Kind { Popup, Bool } kind;
    int value;
};

struct Case {
    const char* what;
    std::vector<Edit> changes;
    std::set<int> shown;   // visible here, hidden at the defaults
    std::set<int> hidden;  // hidden here, visible at the defaults
};

const std::set<int> kContourGroup = {20, 16, 17, 18, 19, 21};

std::set<int> Union(std::set<int> a, const std::set<int>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

std::set<int> Minus(const std::set<int>& a, const std::set<int>& b) {
    std::set<int> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

std::string Join(const std::set<int>& positions) {
    std::string text;
    for (const int position : positions) {
        text += (text.empty() ? "" : " ") + std::to_string(position);
    }
    return text;
}

TEST_F(EffectEvents, EachSourceTypeAndSwitchShowsExactlyItsParameters) {
    const std::vector<Case> cases = {
        {"defaults", {}, {}, {}},
        {"3D Model", {{9, Edit::Popup, 1}}, {12, 13}, kContourGroup},
        {"Sphere", {{9, Edit::Popup, 2}}, {26, 13}, Union(kContourGroup, {23, 24})},
        {"Rounded Box", {{9, Edit::Popup, 3}}, {27, 28, 29, 30, 13}, Union(kContourGroup, {23, 24})},
        {"contours by lightness", {{20, Edit::Popup, 1}}, {22}, {21}},
        {"3D Model by lightness: both thresholds hidden",
         {{9, Edit::Popup, 1}, {20, Edit::Popup, 1}},
         {12, 13},
         kContourGroup},
        {"separate texture with contours stays hidden", {{13, Edit::Bool, 1}}, {}, {}},
        {"separate texture with a sphere",
         {{9, Edit::Popup, 2}, {13, Edit::Bool, 1}},
         {26, 13, 14, 15},
         Union(kContourGroup, {23, 24})},
        {"separate texture with a 3D model",
         {{9, Edit::Popup, 1}, {13, Edit::Bool, 1}},
         {12, 13, 14, 15},
         kContourGroup},
        {"blend mode Add", {{5, Edit::Popup, 1}}, {}, {6}},
        {"scattering sphere on", {{40, Edit::Bool, 1}}, {41, 42, 43, 44}, {}},
        {"sphere attractor on", {{100, Edit::Bool, 1}}, {101, 103, 104, 105, 106, 107}, {}},
        {"distortion in world space", {{114, Edit::Popup, 0}}, {117}, {118, 119}},
        {"gradient from image", {{124, Edit::Popup, 1}}, {128, 129}, {125}},
        {"environment map on", {{158, Edit::Bool, 1}}, {159, 160, 161}, {}},
        {"depth of field on", {{203, Edit::Bool, 1}}, {204, 205, 206}, {}},
        {"fog on", {{210, Edit::Bool, 1}}, {211, 212, 215, 216}, {}},
        {"depth pass on", {{224, Edit::Bool, 1}}, {225, 226}, {}},
        {"uniform scale off", {{183, Edit::Bool, 0}}, {184, 185, 186}, {}},
    };

    const std::set<int> governed = Governed();
    for (const int position : governed) {
        ASSERT_NE(HostIndex(position), -1) << "parameter " << position << " is not defined in this host";
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, PF_ParamDef>> originals;
        for (const auto& change : c.changes) {
            originals.emplace_back(change.position, Value(change.position));
            if (change.kind == Edit::Popup) {
                SetPopup(change.position, change.value);
            } else {
                SetBool(change.position, change.value != 0);
            }
        }
        const auto result = UpdateUI();
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;

        std::set<int> expected = kDefaultHidden;
        for (const int i : c.shown) {
            expected.erase(i);
        }
        expected.insert(c.hidden.begin(), c.hidden.end());
        std::set<int> actual;
        for (const int position : governed) {
            if ((Stream(HostIndex(position)).flags & AEGP_DynStreamFlag_HIDDEN) != 0) {
                actual.insert(position);
            }
        }
        EXPECT_EQ(Join(Minus(actual, expected)), "") << "hidden, but should be shown";
        EXPECT_EQ(Join(Minus(expected, actual)), "") << "shown, but should be hidden";

        for (auto it = originals.rbegin(); it != originals.rend(); ++it) {
            mStore.SetValue(HostIndex(it->first), it->second.u);
        }
    }

    // The rules only show and hide: no parameter was ever disabled.
    for (const auto& update : mStore.UIUpdates()) {
        EXPECT_EQ(update.uiFlags & PF_PUI_DISABLED, 0) << "host parameter " << update.index;
    }
}

TEST_F(EffectEvents, AnUpdateAfterAChangeTakesTheChangeBack) {
    // The rules are recomputed from the values on every update, so a group
    // shown by one update is hidden again by the next once its switch is off.
    SetBool(P::ScatteringSphere_enabled, true);
    ASSERT_EQ(UpdateUI().err, PF_Err_NONE);
    ASSERT_EQ(Stream(HostIndex(P::ScatteringSphere_center)).flags & AEGP_DynStreamFlag_HIDDEN, 0);
    SetBool(P::ScatteringSphere_enabled, false);
    const auto result = UpdateUI();
    ASSERT_EQ(result.err, PF_Err_NONE);
    EXPECT_NE(Stream(HostIndex(P::ScatteringSphere_center)).flags & AEGP_DynStreamFlag_HIDDEN, 0);
    EXPECT_NE(result.out.out_flags & PF_OutFlag_REFRESH_UI, 0);
    // Nothing changed since: no refresh asked for.
    const auto again = UpdateUI();
    ASSERT_EQ(again.err, PF_Err_NONE);
    EXPECT_EQ(again.out.out_flags & PF_OutFlag_REFRESH_UI, 0);
}

}  // namespace
}  // namespace events_test
