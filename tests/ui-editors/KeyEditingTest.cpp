// What the ramp and gradient editors share: sorting a click, the range the
// mouse may put a key in, where a dragged key lands on an occupied position,
// and the view's point test.

#include <PluginBase/Parameters/Custom/KeyEditing.h>

#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

namespace nq {
namespace {

using keyedit::Click;

// The view spans x 10 to 110 and y 20 to 70, so 10, 20, 110 and 70 are on its edges.
InteractEvent EventAt(float x, float y, uint32_t modifiers = kInteractModifierNone,
                      InteractArea area = InteractArea::EffectControl) {
    InteractEvent event;
    event.area = area;
    event.x = 10.0f;
    event.y = 20.0f;
    event.width = 100.0f;
    event.height = 50.0f;
    event.mouseX = x;
    event.mouseY = y;
    event.modifiers = modifiers;
    return event;
}

TEST(KeyEditing, ClicksAreSortedByPlaceModifierAndCount) {
    const struct {
        const char* name;
        InteractEvent event;
        int clickCount;
        bool usable;
        Click expected;
    } cases[] = {
        {"inside, once", EventAt(50, 40), 1, true, Click::Single},
        {"inside, twice", EventAt(50, 40), 2, true, Click::Double},
        {"Control wins over a double click", EventAt(50, 40, kInteractModifierControl), 2, true, Click::Cycle},
        {"Shift is no Control", EventAt(50, 40, kInteractModifierShift), 1, true, Click::Single},
        {"on the left and top edges", EventAt(10, 20), 1, true, Click::Single},
        {"on the right and bottom edges", EventAt(110, 70), 1, true, Click::Single},
        {"just right of the view", EventAt(110.5f, 40), 1, true, Click::NotOurs},
        {"just above the view", EventAt(50, 19.5f), 1, true, Click::NotOurs},
        {"in a composition window", EventAt(50, 40, 0, InteractArea::Window), 1, true, Click::NotOurs},
        {"no room for the keys", EventAt(50, 40, kInteractModifierControl), 1, false, Click::Unusable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyedit::SortClick(c.event, c.clickCount, c.usable), c.expected);
        // Contains follows the view only, so it is false just for the points outside the view; the
        // window case is inside the view yet still NotOurs, and the Unusable case lies inside.
        EXPECT_EQ(c.event.Contains(c.event.mouseX, c.event.mouseY),
                  c.expected != Click::NotOurs || c.event.area != InteractArea::EffectControl);
    }
}

// Finite values clamp into [0, 1]; NaN maps to 0, minus infinity to 0 and infinity to 1.
TEST(KeyEditing, MousePositionsStayWithinTheUnitRange) {
    const std::pair<float, float> cases[] = {
        {-0.25f, 0.0f}, {0.0f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}, {3.0f, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {-std::numeric_limits<float>::infinity(), 0.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(keyedit::ClampToUnit(given), expected) << given;
    }
}

TEST(KeyEditing, ADraggedKeyStepsTowardTheMiddleUntilItsPositionIsFree) {
    // Positions built by the same steps the editor takes, so that equality
    // is exact.
    const float step = keyedit::kFreeStep;
    const std::map<float, int> keys{{0.0f, 0}, {0.0f + step, 1}, {0.3f, 2}, {1.0f, 3}, {1.0f - step, 4}};
    // From 0, both 0 and 0 + step are taken, so two steps right are needed; from 1 the search
    // steps left instead.
    EXPECT_EQ(keyedit::FreePosition(keys, 0.0f), 0.0f + step + step) << "from the left end, rightwards";
    EXPECT_EQ(keyedit::FreePosition(keys, 1.0f), 1.0f - step - step) << "from the right end, leftwards";
    // 0.3 lies left of the middle, so it steps right by one step to a free spot.
    EXPECT_EQ(keyedit::FreePosition(keys, 0.3f), 0.3f + step);
    EXPECT_EQ(keyedit::FreePosition(keys, 0.5f), 0.5f) << "a free position stays";
    const float found = keyedit::FreePosition(keys, 0.3f);
    // IndexOf finds the entry whose position equals `found` exactly and returns its stored index,
    // 1 here.
    EXPECT_EQ(keyedit::IndexOf(std::map<float, int>{{0.1f, 0}, {found, 1}, {0.9f, 2}}, found), 1);
}

}  // namespace
}  // namespace nq
