/*
 * Feeds keys to slider views and checks the values passed to their callback, the keys they accept
 * and the clamping to their range. The fixture makes every slider alike, 0 to 100 in steps of 5,
 * and frees them when a test ends.
 */
#include "applications/services/gui/modules/slider_view.h"

#include <vector>

#include "tests/unit/harness/screen.h"

namespace {

using test::Screen;

struct Slider : testing::Test {
    static void on_value(int32_t value, void*) { reported.push_back(value); }

    SliderView* make(GuiDisplayId display) {
        SliderView* view = slider_view_alloc(screen.root(display));
        slider_view_set_range(view, 0, 100);
        slider_view_set_step(view, 5);
        slider_view_set_suffix(view, "%");
        made.push_back(view);
        return view;
    }

    // The body runs before the members are destroyed, so the views are freed while the screen they
    // stand on still exists.
    ~Slider() override {
        for (SliderView* view : made) slider_view_free(view);
    }

    // Static because the callback is registered without a context. It outlives each test, so a
    // test that reads it clears it first.
    static inline std::vector<int32_t> reported;
    Screen screen;
    std::vector<SliderView*> made;
};

TEST_F(Slider, StepsWithinItsRangeAndReportsEveryStepEvenAtAnEnd) {
    reported.clear();
    SliderView* front = make(GuiDisplayIdFront);
    SliderView* back = make(GuiDisplayIdBack);
    slider_view_set_callback(front, on_value, nullptr);
    for (SliderView* view : {front, back}) slider_view_set_value(view, 90);
    EXPECT_TRUE(reported.empty()) << "setting a value is no step";

    for (const InputKey key : {InputKeyUp, InputKeyUp, InputKeyUp, InputKeyDown}) {
        screen.press(key);
    }
    // From 90 the three Ups give 95, 100 and 100 again: the step stopped by the end is reported
    // too. Down then gives 95.
    EXPECT_EQ(reported, (std::vector<int32_t>{95, 100, 100, 95}));

    // Both copies got the same keys: the back shows what the front does.
    const test::Picture stepped = screen.look(GuiDisplayIdBack);
    // The keys should already have brought the back from 90 to 95, so setting 95 must leave its
    // picture unchanged.
    slider_view_set_value(back, 95);
    EXPECT_EQ(screen.look(GuiDisplayIdBack), stepped);
}

TEST_F(Slider, TakesOnlyShortUpAndDown) {
    SliderView* view = make(GuiDisplayIdFront);
    for (const auto& [key, type, taken] : {
             std::tuple{InputKeyUp, InputTypeShort, true},
             std::tuple{InputKeyDown, InputTypeShort, true},
             std::tuple{InputKeyUp, InputTypeLong, false},
             std::tuple{InputKeyOk, InputTypeShort, false},
             std::tuple{InputKeyBack, InputTypeShort, false},
         }) {
        const InputEvent event{key, type};
        // The return value tells whether the view took the event; one it refuses is left for
        // others to handle.
        EXPECT_EQ(widget_input(slider_view_get_base(view), &event), taken) << key << " " << type;
    }
}

TEST_F(Slider, KeepsItsValueWithinANewRange) {
    reported.clear();
    SliderView* view = make(GuiDisplayIdFront);
    slider_view_set_callback(view, on_value, nullptr);
    slider_view_set_value(view, 80);
    slider_view_set_range(view, 0, 50);
    screen.press(InputKeyDown);
    // The new range pulls 80 down to 50 without a report, and one step down from there gives 45.
    EXPECT_EQ(reported, std::vector<int32_t>{45});
}

}  // namespace
