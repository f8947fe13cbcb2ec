/*
 * Tests the list modules: menus, submenus, lists of variable rows and settings menus. They are
 * worked with keys and setters, and checked by the values their callbacks receive, the texts in
 * their rows and the pictures or coordinates that result. The fixture gathers the callbacks'
 * values in one log, which press() empties as it returns it, so an expectation covers the keys
 * just pressed. Ok opens an editable row, after which Up and Down change its value instead of
 * moving the focus.
 */
#include "applications/services/gui/modules/menu.h"
#include "applications/services/gui/modules/smenu/smenu.h"
#include "applications/services/gui/modules/smenu/smenu_item_editable.h"
#include "applications/services/gui/modules/smenu/smenu_item_simple.h"
#include "applications/services/gui/modules/submenu.h"
#include "applications/services/gui/modules/var_item_list.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/harness/screen.h"

namespace {

using namespace test;

constexpr auto kFront = GuiDisplayIdFront;
constexpr auto kBack = GuiDisplayIdBack;
constexpr auto kUp = InputKeyUp, kDown = InputKeyDown, kOk = InputKeyOk;

using Calls = std::vector<int32_t>;

// The log is static because the modules take plain function pointers, which cannot carry the
// fixture with them.
struct Lists : testing::Test {
    static void on_chosen(uint32_t index, void*) { calls.push_back(index); }
    static void on_changed(VarItem* item, void*) { calls.push_back(var_item_get_value(item)); }

    /// Presses the keys, and returns what the callbacks were told.
    Calls press(std::initializer_list<InputKey> keys) {
        for (const InputKey key : keys) screen.press(key);
        return std::exchange(calls, {});
    }

    // Hands the event straight to the list, past layers and other widgets, so the answer is that
    // of the list alone.
    static bool consumes(Widget* list, InputKey key, InputType type = InputTypeShort) {
        const InputEvent event{key, type};
        return widget_input(list, &event);
    }

    static inline Calls calls;
    Screen screen;
};

// Both menus get the same keys and must arrive at the same row. The front has no callbacks, so its
// position is read back instead.
TEST_F(Lists, MenusOnBothDisplaysMoveInStepAndKeepTheFocusInView) {
    Menu* front = menu_alloc(screen.front());
    Menu* back = menu_alloc(screen.back());
    // Keys on menus without rows must neither call back nor crash.
    EXPECT_EQ(press({kOk, kUp}), Calls{});
    for (uint32_t i = 0; i < 8; ++i) {
        menu_add_item(front, "Row", nullptr, kFrontIcon, 0, nullptr, nullptr);
        menu_add_item(back, "Row", "", kBackIcon, 10 + i, on_chosen, nullptr);
    }
    // Down at the first row stays, so Ok reports 10. Two steps up reach the third row, where Start
    // reports 12 just as Ok would.
    EXPECT_EQ(press({kDown, kOk, kUp, kUp, InputKeyStart}), (Calls{10, 12}));
    // The position in the menu, not the index given to the callback, which is 0 for all the
    // front's rows.
    EXPECT_EQ(menu_get_selected_item_index(front), 2);

    for (Menu* menu : {front, back}) menu_set_selected_item_index(menu, 6);
    // From row 6 the first Up reaches the last row and the second stays there: no wrapping, so 10
    // + 7 = 17.
    EXPECT_EQ(press({kUp, kUp, kOk}), Calls{17});
    const lv_area_t centred = lv_obj_get_child(menu_get_base(front), 7)->coords;
    // The front keeps the focused row in the middle: its edges add up to 15 when it is centred in
    // rows 0 to 15. The back scrolls so that the last row ends at the display's last line, 79.
    EXPECT_NEAR(centred.y1 + centred.y2, 15, 1);
    EXPECT_EQ(lv_obj_get_child(menu_get_base(back), 7)->coords.y2, 79);
    EXPECT_EQ(screen.look(kBack).at(100, 78), 0xFFFFFF);

    // Back and a long Ok are left for others to handle.
    EXPECT_FALSE(consumes(menu_get_base(back), InputKeyBack));
    EXPECT_FALSE(consumes(menu_get_base(back), kOk, InputTypeLong));
    EXPECT_DEATH(menu_set_selected_item_index(back, 8), "CRASH");
}

// A row's value and arrow show only with a value, an empty one too, and a name too long for the row
// keeps to one line and ends with dots.
TEST_F(Lists, AMenuRowShowsItsValueAndArrowOnlyWithOne) {
    Menu* menu = menu_alloc(screen.back());
    const struct {
        const char* name;
        const char* value;
        const char* shown;
    } rows[] = {
        {"Bluetooth", nullptr, "Bluetooth"},
        {"Wi-Fi", "", "Wi-Fi|>"},
        {"Sound", "On", "Sound|On|>"},
        {"A name that is far too long for the row", "Off",
         "A name that is far too long for the row|Off|>"},
    };
    for (const auto& row : rows)
        menu_add_item(menu, row.name, row.value, kBackIcon, 0, nullptr, nullptr);
    // Lays the rows out, as heights and coordinates are compared below.
    screen.look(kBack);
    for (uint32_t i = 0; i < std::size(rows); ++i) {
        lv_obj_t* row = lv_obj_get_child(menu_get_base(menu), int32_t(i));
        EXPECT_EQ(texts_in(row), rows[i].shown);
        // In a row the name is child 1, the value child 2 and the arrow child 3.
        lv_obj_t* name = lv_obj_get_child(row, 1);
        EXPECT_EQ(lv_label_get_long_mode(name), LV_LABEL_LONG_MODE_DOTS);
        EXPECT_EQ(lv_obj_get_height(name),
                  lv_font_get_line_height(lv_obj_get_style_text_font(name, LV_PART_MAIN)));
        // The arrow must end inside the row, also where the name would push it out if it were not
        // cut.
        EXPECT_LE(lv_obj_get_child(row, 3)->coords.x2, row->coords.x2);
    }
}

TEST_F(Lists, TheThumbOfACentredListFollowsTheFocus) {
    Submenu* list = submenu_alloc(screen.front());
    widget_set_scrollbar_enabled(submenu_get_base(list), true);
    for (int i = 0; i < 4; ++i) submenu_add_item(list, "Row", nullptr, i, nullptr, nullptr);
    for (const char* bar : {"++++####++++++++", "++++++++####++++", "++++++++++++####"}) {
        press({kUp});
        std::string column = screen.look(kFront).art({71, 0, 71, 15});
        std::erase(column, '\n');
        EXPECT_EQ(column, bar);
    }
}

TEST_F(Lists, AnAnimatedIconPlaysOnlyWithTheFocus) {
    install_sample_animations();
    Menu* menu = menu_alloc(screen.back());
    menu_add_item(menu, "Still", nullptr, kBackIcon, 0, nullptr, nullptr);
    menu_add_item(menu, "Moving", nullptr, kCounterAnim, 1, nullptr, nullptr);
    lv_obj_t* player = lv_obj_get_child(lv_obj_get_child(menu_get_base(menu), 1), 1);
    // The blue of the player's first pixel stands for the number of the frame it shows.
    const auto frame_after = [&](daxo::Milliseconds time) {
        screen.run(time);
        return lv_canvas_get_px(lv_obj_get_child(player, 0), 0, 0).blue;
    };
    // The still row has the focus at first, so the animation waits at frame 1 however long the
    // screen runs. With the focus it gets to 4, and it holds that frame when the focus leaves.
    EXPECT_EQ(frame_after(300ms), 1);
    press({kUp});
    EXPECT_EQ(frame_after(250ms), 4);
    press({kDown});
    EXPECT_EQ(frame_after(300ms), 4);
}

TEST_F(Lists, SubmenuSelectsByIndexAndScrollsOnlyTheFocusedTitle) {
    Submenu* list = submenu_alloc(screen.back());
    submenu_add_item(list, "Short", nullptr, 30, on_chosen, nullptr);
    submenu_add_item(list, "A title that is far too long for its row", "On", 1, on_chosen, nullptr);
    // Whether the picture changes by itself within a second and a half.
    const auto moves = [&] {
        const Picture before = screen.look(kBack);
        screen.run(1500ms);
        return screen.look(kBack) != before;
    };
    // No row has the index 2, so the focus stays on the first row and Ok reports 30.
    submenu_set_selected_item_index(list, 2);
    EXPECT_EQ(press({kOk}), Calls{30});
    EXPECT_FALSE(moves());
    submenu_set_selected_item_index(list, 1);
    EXPECT_EQ(press({kOk}), Calls{1});
    EXPECT_TRUE(moves());

    lv_obj_t* row = lv_obj_get_child(submenu_get_base(list), 1);
    // The scrolling title must end before the value begins, not run underneath it.
    EXPECT_LT(lv_obj_get_child(row, 1)->coords.x2, lv_obj_get_child(row, 2)->coords.x1);
}

TEST_F(Lists, VariableRowsWriteTheirValues) {
    VarItemList* list = var_item_list_alloc(screen.back());
    const char* choices[] = {"12", "24"};
    VarItem* number = var_item_list_add_spinbox(list, "N", "%", -10, 100, 5, on_changed, nullptr);
    VarItem* time = var_item_list_add_timebox(list, "N", 0, 180, 5, on_changed, nullptr);
    VarItem* choice = var_item_list_add_selector(list, "N", "h", choices, 2, on_changed, nullptr);
    VarItem* toggle = var_item_list_add_switch(list, "N", on_changed, nullptr);
    // Makes the maximum of 180 read as infinity rather than as three hours.
    var_item_set_flags(time, VarItemFlagMaxIsInf);
    // Values are brought into range and down to a step counted from the minimum: with steps of 5
    // from -10, 7 becomes 5 and -7 becomes -10. A choice past the end becomes the last one.
    const std::tuple<VarItem*, int32_t, std::string> cases[] = {
        {number, 7, "5 %"}, {number, -7, "-10 %"}, {number, INT32_MAX, "100 %"},
        {time, 45, "45 m"}, {time, 65, "1:05"},    {time, 120, "2 h"},
        {time, 180, "∞"},   {choice, 9, "24 h"},   {toggle, 0, "Off"},
        {toggle, 1, "On"},
    };
    for (const auto& [item, value, text] : cases) {
        var_item_set_value(item, value);
        EXPECT_EQ(texts_in(reinterpret_cast<lv_obj_t*>(item)), "▶|N|‹|" + text + "|›");
    }
    // Setting a value in code does not call back; that is kept for the user's changes.
    EXPECT_EQ(calls, Calls{});

    const auto add = [&](int32_t min, int32_t max, uint32_t step) {
        var_item_list_add_spinbox(list, "N", nullptr, min, max, step, nullptr, nullptr);
    };
    // The limits are checked in turn: 1 is above 0, a step of 0 leads nowhere, and 7 is no
    // multiple of 5.
    EXPECT_DEATH(add(1, 0, 1), "Range error: min > max");
    EXPECT_DEATH(add(0, 1, 0), "step must be non-zero");
    EXPECT_DEATH(add(0, 7, 5), "range must be evenly divisible");
}

TEST_F(Lists, VariableRowsCallBackOnStepsAndOnBack) {
    VarItemList* list = var_item_list_alloc(screen.back());
    VarItem* first = var_item_list_add_spinbox(list, "A", nullptr, 0, 100, 5, on_changed, nullptr);
    // The widest range there is, crossed in a single step that does not fit a signed 32-bit
    // number.
    VarItem* wide = var_item_list_add_spinbox(list, "B", nullptr, INT32_MIN, INT32_MAX, UINT32_MAX,
                                              on_changed, nullptr);
    var_item_set_value(first, 100);
    // Up at the maximum changes nothing and is not reported, Down reports 95, and closing the edit
    // with Ok adds no call.
    EXPECT_EQ(press({kOk, kUp, kDown, kOk}), Calls{95});
    // Back also closes an edit, but reports the value once more. With no edit open, the list
    // leaves Back to others.
    EXPECT_EQ(press({kOk, InputKeyBack}), Calls{95});
    EXPECT_FALSE(consumes(var_item_list_get_base(list), InputKeyBack));
    // The second Up stays on the last row. In the edit Down is already at INT32_MIN, Up goes to
    // INT32_MAX in one step, and a further Up must not overflow.
    EXPECT_EQ(press({kUp, kUp, kOk, kDown, kUp, kUp}), Calls{INT32_MAX});

    var_item_list_enter_edit_mode(list, first);
    EXPECT_EQ(press({kDown}), Calls{90});
    // The flag asks for a call on leaving, and the result tells whether an edit was open. Of the
    // three exits, the first reports 90, the second is told not to report, and the third finds no
    // edit and so does not report either.
    EXPECT_TRUE(var_item_list_exit_edit_mode(list, true));
    var_item_list_enter_edit_mode(list, wide);
    EXPECT_TRUE(var_item_list_exit_edit_mode(list, false));
    EXPECT_FALSE(var_item_list_exit_edit_mode(list, true));
    EXPECT_EQ(calls, Calls{90});
}

TEST_F(Lists, SettingsRowsStepToMultiplesAndLeaveAnEditWithTheFocus) {
    SMenu* menu = smenu_alloc(screen.back(), false);
    const auto add = [&](int32_t min, int32_t max, int32_t value) {
        SMenuItemEditable* row =
            smenu_item_editable_spinbox_alloc(smenu_get_base(menu), "s", min, max, 10);
        smenu_item_editable_set_value(row, value);
        smenu_item_set_callback(smenu_item_editable_get_base(row), [](SMenuItem* row) {
            calls.push_back(
                smenu_item_editable_get_value(reinterpret_cast<SMenuItemEditable*>(row)));
        });
        return row;
    };
    EXPECT_EQ(smenu_get_from_item(smenu_item_editable_get_base(add(0, 100, 25))), menu);
    add(5, 25, -3);
    add(-25, 0, -15);
    smenu_item_simple_alloc(smenu_get_base(menu));
    // Values set in code are clamped but not rounded: -3 becomes the minimum of 5, while 25 and
    // -15 stay although the step is 10.
    EXPECT_EQ(texts_in(smenu_get_base(menu)), "‹|25 s|›|‹|5 s|›|‹|-15 s|›|>");

    // A step goes to the next multiple of 10, not by 10: down from 25 is 20, then up is 30. Back
    // closes the edit without a further call here.
    EXPECT_EQ(press({kOk, kDown, kUp, InputKeyBack}), (Calls{20, 30}));
    // Down at the minimum of 5 does nothing; up goes to 10, 20 and then 25, where the maximum cuts
    // the step short, and the last Up changes nothing.
    EXPECT_EQ(press({kUp, kOk, kDown, kUp, kUp, kUp, kUp}), (Calls{10, 20, 25}));
    // Moves the focus while the second row is still being edited, which must end that edit: the
    // next Ok then opens the third row instead of closing the second.
    smenu_set_selected_item_index(menu, 2);
    // From -15 down to -20, then to the minimum of -25 instead of -30, and up again to the
    // multiple -20.
    EXPECT_EQ(press({kOk, kDown, kDown, kUp, kOk}), (Calls{-20, -25, -20}));
    EXPECT_EQ(press({kDown, kDown}), Calls{});

    smenu_set_selected_item_index(menu, 3);
    EXPECT_TRUE(consumes(smenu_get_base(menu), kOk));
    EXPECT_FALSE(consumes(smenu_get_base(menu), InputKeyBack));
    // A reset leaves no rows, so Ok has nothing to act on and even index 0 is out of range.
    smenu_reset(menu);
    EXPECT_FALSE(consumes(smenu_get_base(menu), kOk));
    EXPECT_DEATH(smenu_set_selected_item_index(menu, 0), "CRASH");
}

// The first row has the focus and the second has not: their titles must still start in the same
// column.
TEST_F(Lists, SettingsRowsKeepTheirTitlesInPlaceAndLimitALongValue) {
    SMenu* menu = smenu_alloc(screen.front(), true);
    const char* choices[] = {"A choice that is far too long for its row"};
    Widget* rows[2];
    for (Widget*& row : rows) {
        SMenuItemEditable* item =
            smenu_item_editable_selector_alloc(smenu_get_base(menu), choices, 1);
        smenu_item_editable_set_primary_text(item, "Mode");
        row = smenu_item_get_base(smenu_item_editable_get_base(item));
    }
    screen.look(kFront);
    EXPECT_EQ(lv_obj_get_child(rows[0], 1)->coords.x1, lv_obj_get_child(rows[1], 1)->coords.x1);
    // The value gets at most 60 percent of a width of 71, which integer division makes 42.
    EXPECT_EQ(lv_obj_get_width(lv_obj_get_child(rows[0], 2)), 71 * 60 / 100);
}

}  // namespace
