// The OLED: grey text on black, and the focused row inverted.

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/modules/countdown.h"
#include "applications/services/gui/modules/dialog.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/menu.h"
#include "applications/services/gui/modules/progress_bar.h"
#include "applications/services/gui/modules/qr_code.h"
#include "applications/services/gui/modules/submenu.h"
#include "applications/services/gui/modules/title_card.h"
#include "applications/services/gui/modules/var_item_list.h"
#include "applications/services/gui/themes/theme_table.h"
#include "applications/services/gui/themes/themes.h"

namespace {

// Goes to an object without a parent, which gets this in place of the rules below.
constexpr StyleProperty kScreen[] = {{LV_STYLE_BG_OPA, 255}, {LV_STYLE_BG_COLOR, 0x000000}};
// The theme finds built styles by the address of their table, so the many rules that name this one
// share a single LVGL style.
constexpr StyleProperty kNormal[] = {
    {LV_STYLE_TEXT_OPA, 255},
    {LV_STYLE_TEXT_COLOR, 0xAAAAAA},
    {LV_STYLE_TEXT_FONT, kFontRegular9},
};
// Sets no font. LVGL inherits text properties, so a label that gets this table alone takes the
// font of its parent.
constexpr StyleProperty kFocused[] = {{LV_STYLE_TEXT_OPA, 255}, {LV_STYLE_TEXT_COLOR, 0xFFFFFF}};
// The recolour has no effect on an icon by itself. It relies on the recolour opacity of 255 that
// kMenuIcon sets for the default state, which still holds under focus because this table leaves it
// alone.
constexpr StyleProperty kInverted[] = {
    {LV_STYLE_BG_OPA, 255},          {LV_STYLE_BG_COLOR, 0xFFFFFF},      {LV_STYLE_TEXT_OPA, 255},
    {LV_STYLE_TEXT_COLOR, 0x000000}, {LV_STYLE_IMAGE_RECOLOR, 0x000000},
};
// Hides by opacity, so the object keeps its place in the layout and nothing shifts when focus
// makes it visible.
constexpr StyleProperty kTransparent[] = {{LV_STYLE_BG_OPA, 0}, {LV_STYLE_TEXT_OPA, 0}};
// scrollbar.cpp reads these in its own way: the background is the thumb, the outline colour and
// opacity are the track, and the length is the least height of the thumb. With a width and right
// padding of 1, the bar stands one column in from the widget's right edge.
constexpr StyleProperty kScrollbar[] = {
    {LV_STYLE_WIDTH, 1},
    {LV_STYLE_PAD_RIGHT, 1},
    {LV_STYLE_LENGTH, 5},
    {LV_STYLE_BG_OPA, 255},
    {LV_STYLE_BG_COLOR, 0xFFFFFF},
    {LV_STYLE_OUTLINE_OPA, 255},
    {LV_STYLE_OUTLINE_COLOR, 0x444444},
};
// Shared by the menu, the submenu and the variable item list. The right padding of 6 holds the
// scroll bar: 1 for the bar and 1 beside it leave 4 columns between it and the rows.
constexpr StyleProperty kMenu[] = {
    {LV_STYLE_PAD_LEFT, 2},
    {LV_STYLE_PAD_TOP, 2},
    {LV_STYLE_PAD_ROW, 2},
    {LV_STYLE_PAD_RIGHT, 6},
};
constexpr StyleProperty kMenuItem[] = {
    {LV_STYLE_PAD_LEFT, 3}, {LV_STYLE_PAD_RIGHT, 3},
    {LV_STYLE_PAD_TOP, 2},  {LV_STYLE_PAD_BOTTOM, 1},
    {LV_STYLE_RADIUS, 4},   {LV_STYLE_FLEX_CROSS_PLACE, LV_FLEX_ALIGN_CENTER},
};
constexpr StyleProperty kMenuIcon[] = {
    {LV_STYLE_MARGIN_RIGHT, 6},
    {LV_STYLE_IMAGE_RECOLOR, 0xAAAAAA},
    {LV_STYLE_IMAGE_RECOLOR_OPA, 255},
};
constexpr StyleProperty kMenuArrow[] = {
    {LV_STYLE_PAD_LEFT, 1},
    {LV_STYLE_TEXT_FONT, kFontRegular9},
};
constexpr StyleProperty kSubmenuItem[] = {
    {LV_STYLE_PAD_LEFT, 3},   {LV_STYLE_PAD_RIGHT, 3},  {LV_STYLE_PAD_TOP, 2},
    {LV_STYLE_PAD_BOTTOM, 1}, {LV_STYLE_PAD_COLUMN, 3}, {LV_STYLE_RADIUS, 4},
};
// Takes the cursor out of the row without hiding it: no width, and a margin of -3 that cancels the
// column gap of 3 in kSubmenuItem and kVarItem. If that gap changes, this margin has to follow.
constexpr StyleProperty kSubmenuCursor[] = {{LV_STYLE_WIDTH, 0}, {LV_STYLE_MARGIN_RIGHT, -3}};
constexpr StyleProperty kVarItem[] = {
    {LV_STYLE_PAD_LEFT, 3},   {LV_STYLE_PAD_RIGHT, 3},  {LV_STYLE_PAD_TOP, 2},
    {LV_STYLE_PAD_BOTTOM, 1}, {LV_STYLE_PAD_COLUMN, 3}, {LV_STYLE_RADIUS, 4},
};
// Comes after kVarItem on the editor. The margins are the negatives of that table's padding (3, 3,
// 2 and 1), so the editor's inverted box extends around the value without taking more room in the
// row: on the left, 3 - 3 = 0.
constexpr StyleProperty kVarItemEditor[] = {
    {LV_STYLE_PAD_COLUMN, 2},  {LV_STYLE_MARGIN_LEFT, -3},   {LV_STYLE_MARGIN_RIGHT, -3},
    {LV_STYLE_MARGIN_TOP, -2}, {LV_STYLE_MARGIN_BOTTOM, -1},
};
constexpr StyleProperty kDialog[] = {
    {LV_STYLE_LAYOUT, LV_LAYOUT_FLEX},
    {LV_STYLE_FLEX_FLOW, LV_FLEX_FLOW_COLUMN},
    {LV_STYLE_FLEX_MAIN_PLACE, LV_FLEX_ALIGN_START},
    {LV_STYLE_FLEX_CROSS_PLACE, LV_FLEX_ALIGN_START},
    {LV_STYLE_FLEX_TRACK_PLACE, LV_FLEX_ALIGN_START},
    {LV_STYLE_PAD_LEFT, 2},
    {LV_STYLE_PAD_TOP, 2},
    {LV_STYLE_PAD_ROW, 2},
    {LV_STYLE_PAD_RIGHT, 2},
};
// In the dialog's column, growing takes up the height that is left and so pushes what follows the
// text towards the bottom.
constexpr StyleProperty kDialogTextMain[] = {
    {LV_STYLE_FLEX_GROW, 1},
    {LV_STYLE_TEXT_FONT, kFontRegular7},
    {LV_STYLE_MARGIN_BOTTOM, 2},
};
constexpr StyleProperty kDialogTextSub[] = {
    {LV_STYLE_FLEX_GROW, 0},
    {LV_STYLE_MAX_WIDTH, LV_PCT(60)},
    {LV_STYLE_TEXT_FONT, kFontRegular7},
};
// Undoes kSubmenuCursor under focus: the width returns and the margin goes back to 0, so the
// cursor appears on the focused option alone.
constexpr StyleProperty kDialogCursor[] = {
    {LV_STYLE_WIDTH, LV_SIZE_CONTENT},
    {LV_STYLE_MARGIN_RIGHT, 0},
    {LV_STYLE_PAD_LEFT, 3},
};
// The dialog places its children at the start of the cross axis, so without a full width the
// inverted box would be no wider than the option's content.
constexpr StyleProperty kDialogOption[] = {{LV_STYLE_WIDTH, LV_PCT(100)}};
// Rules match the exact class, so the label gets nothing from kNormal and has to name its own
// colour and font.
constexpr StyleProperty kTitleCardLabel[] = {
    {LV_STYLE_TEXT_COLOR, 0xFFFFFF},
    {LV_STYLE_TEXT_FONT, kFontRegular14},
};
constexpr StyleProperty kTitleCardContainer[] = {
    {LV_STYLE_LAYOUT, LV_LAYOUT_FLEX},
    {LV_STYLE_FLEX_FLOW, LV_FLEX_FLOW_ROW},
    {LV_STYLE_FLEX_CROSS_PLACE, LV_FLEX_ALIGN_CENTER},
    {LV_STYLE_PAD_COLUMN, 6},
};
// Names no colour, so LVGL's default white shows at 51 / 255, a fifth of full strength.
constexpr StyleProperty kProgressBar[] = {{LV_STYLE_BG_OPA, 51}, {LV_STYLE_RADIUS, 3}};
constexpr StyleProperty kProgressBarFill[] = {
    {LV_STYLE_BG_OPA, 255},
    {LV_STYLE_BG_COLOR, 0xFFFFFF},
    {LV_STYLE_RADIUS, 3},
};
// The white padding keeps a light margin of 4 pixels around the code.
constexpr StyleProperty kQrCodeCard[] = {
    {LV_STYLE_RADIUS, 4},          {LV_STYLE_PAD_LEFT, 4},   {LV_STYLE_PAD_RIGHT, 4},
    {LV_STYLE_PAD_TOP, 4},         {LV_STYLE_PAD_BOTTOM, 4}, {LV_STYLE_BG_OPA, 255},
    {LV_STYLE_BG_COLOR, 0xFFFFFF},
};

// Order matters within one class and state: dialog text is first grey in the 9 font, then kFocused
// makes it white and kDialogTextMain sets the 7 font. A state outranks order, so kInverted wins on
// a focused menu item although kMenuItem follows it. A disabled arrow is given its own grey, where
// an enabled one inherits the text colour of its row.
constexpr ThemeRule kRules[] = {
    {&lv_obj_class, kNormal},
    {&lv_bar_class, kNormal},
    {&lv_bar_class, kFocused, LV_PART_INDICATOR},
    {&widget_lvgl_class, kNormal},

    {&label_lvgl_class, kFocused},
    {&countdown_lvgl_class, kFocused},
    {&progress_bar_lvgl_class, kProgressBar},
    {&progress_bar_fill_lvgl_class, kProgressBarFill},
    {&title_card_label_lvgl_class, kTitleCardLabel},
    {&title_card_container_lvgl_class, kTitleCardContainer},
    {&qr_code_card_lvgl_class, kQrCodeCard},

    {&menu_lvgl_class, kMenu},
    {&menu_item_lvgl_class, kNormal},
    {&menu_item_lvgl_class, kInverted, LV_STATE_FOCUSED},
    {&menu_item_lvgl_class, kMenuItem},
    {&menu_icon_lvgl_class, kMenuIcon},
    {&menu_icon_lvgl_class, kInverted, LV_STATE_FOCUSED},
    {&menu_sublabel_lvgl_class, kTransparent},
    {&menu_sublabel_lvgl_class, kInverted, LV_STATE_FOCUSED},
    {&menu_arrow_lvgl_class, kMenuArrow},
    {&menu_arrow_lvgl_class, kTransparent},
    {&menu_arrow_lvgl_class, kInverted, LV_STATE_FOCUSED},

    {&submenu_lvgl_class, kMenu},
    {&submenu_item_lvgl_class, kNormal},
    {&submenu_item_lvgl_class, kInverted, LV_STATE_FOCUSED},
    {&submenu_item_lvgl_class, kSubmenuItem},
    {&submenu_cursor_lvgl_class, kSubmenuCursor},

    {&var_item_list_lvgl_class, kMenu},
    {&var_item_lvgl_class, kNormal},
    {&var_item_lvgl_class, kInverted, LV_STATE_FOCUSED},
    {&var_item_lvgl_class, kVarItem},
    {&var_item_cursor_lvgl_class, kSubmenuCursor},
    {&var_item_editor_lvgl_class, kVarItem},
    {&var_item_editor_lvgl_class, kVarItemEditor},
    {&var_item_editor_lvgl_class, kInverted, LV_STATE_EDITED},
    {&var_item_arrow_lvgl_class, kNormal, LV_STATE_DISABLED},
    {&var_item_arrow_lvgl_class, kMenuArrow},
    {&var_item_arrow_lvgl_class, kMenuArrow, LV_STATE_DISABLED},

    {&dialog_lvgl_class, kDialog},
    {&dialog_text_lvgl_class, kNormal},
    {&dialog_text_lvgl_class, kFocused},
    {&dialog_text_lvgl_class, kDialogTextMain},
    {&dialog_text_sub_lvgl_class, kNormal},
    {&dialog_text_sub_lvgl_class, kDialogTextSub},
    {&dialog_option_lvgl_class, kNormal},
    {&dialog_option_lvgl_class, kInverted, LV_STATE_FOCUSED},
    {&dialog_option_lvgl_class, kSubmenuItem},
    {&dialog_option_lvgl_class, kDialogOption},
    {&dialog_cursor_lvgl_class, kSubmenuCursor},
    {&dialog_cursor_lvgl_class, kInverted, LV_STATE_FOCUSED},
    {&dialog_cursor_lvgl_class, kDialogCursor, LV_STATE_FOCUSED},

    {&theme_picker_arrow_lvgl_class, kSubmenuCursor},
    {&wifi_info_arrow_lvgl_class, kSubmenuCursor},
};

// Leaves centred_lists empty, so no list here snaps its rows to the middle.
constexpr ThemeTable kTheme{
    .font_small = kFontRegular5,
    .font_normal = kFontRegular9,
    .font_large = kFontBold10,
    .screen = kScreen,
    .scrollbar = kScrollbar,
    .rules = kRules,
};

}  // namespace

// The theme holds a reference to kTheme, not a copy, which works because the table has static
// storage.
lv_theme_t* lv_theme_back_alloc(lv_display_t* display) {
    return theme_alloc(display, kTheme);
}
