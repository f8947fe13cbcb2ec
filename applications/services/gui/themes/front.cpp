// The matrix: dim text, and the focused row white, the only one to show its icon and details.

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/modules/anim_title_card.h"
#include "applications/services/gui/modules/countdown.h"
#include "applications/services/gui/modules/dialog.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/menu.h"
#include "applications/services/gui/modules/progress_bar.h"
#include "applications/services/gui/modules/submenu.h"
#include "applications/services/gui/modules/var_item_list.h"
#include "applications/services/gui/themes/theme_table.h"
#include "applications/services/gui/themes/themes.h"

namespace {

constexpr StyleProperty kScreen[] = {{LV_STYLE_BG_OPA, 255}, {LV_STYLE_BG_COLOR, 0x000000}};
// Also given to the plain widget class, from which text inside a widget can inherit the small
// font.
constexpr StyleProperty kNormal[] = {
    {LV_STYLE_TEXT_OPA, 255},
    {LV_STYLE_TEXT_COLOR, 0x666666},
    {LV_STYLE_TEXT_FONT, kFontRegular5},
};
// White text is the whole sign of focus here; there is no inverted box as on the other display.
// The font is left out, so a focused row keeps the one it has from its default state.
constexpr StyleProperty kFocused[] = {{LV_STYLE_TEXT_OPA, 255}, {LV_STYLE_TEXT_COLOR, 0xFFFFFF}};
// Covers background, text and image together, so that one table can hide icons, sublabels, arrows
// and cursors alike. They keep their room in the layout.
constexpr StyleProperty kTransparent[] = {
    {LV_STYLE_BG_OPA, 0},
    {LV_STYLE_TEXT_OPA, 0},
    {LV_STYLE_IMAGE_OPA, 0},
};
// Hides the object as a whole, for the animated icon; kMenuIconAnimated sets the same property
// back to 255 under focus.
constexpr StyleProperty kTransparentAll[] = {{LV_STYLE_OPA, 0}};
// No right padding, so the bar takes the last column. The track is drawn at 255 * 51 / 256 = 50, a
// faint white behind the full white thumb, which is at least 3 pixels high.
constexpr StyleProperty kScrollbar[] = {
    {LV_STYLE_WIDTH, 1},           {LV_STYLE_LENGTH, 3},       {LV_STYLE_BG_OPA, 255},
    {LV_STYLE_BG_COLOR, 0xFFFFFF}, {LV_STYLE_OUTLINE_OPA, 51}, {LV_STYLE_OUTLINE_COLOR, 0xFFFFFF},
};
constexpr StyleProperty kMenuItem[] = {{LV_STYLE_MARGIN_TOP, -1}};
constexpr StyleProperty kMenuIcon[] = {{LV_STYLE_IMAGE_OPA, 255}};
constexpr StyleProperty kMenuIconAnimated[] = {{LV_STYLE_OPA, 255}};
// Wide enough for the longest value that a row shows, "Interval".
constexpr StyleProperty kMenuSublabel[] = {{LV_STYLE_MAX_WIDTH, 30}};
constexpr StyleProperty kMenuArrow[] = {
    {LV_STYLE_PAD_LEFT, 1},
    {LV_STYLE_PAD_RIGHT, 1},
    {LV_STYLE_TEXT_FONT, kFontRegular5},
};
// The right padding of 2 leaves the scroll bar its column and one empty column beside it.
constexpr StyleProperty kSubmenu[] = {{LV_STYLE_PAD_ROW, 1}, {LV_STYLE_PAD_RIGHT, 2}};
// Added to the list's row gap of 1, the margin gives 1 - 2 = -1, so the boxes of neighbouring rows
// overlap by a pixel. Changing either number moves the rows.
constexpr StyleProperty kSubmenuItem[] = {{LV_STYLE_MARGIN_TOP, -2}};
// Sets a font and padding but no opacity, so it can follow kTransparent in the rules without
// making the cursor visible.
constexpr StyleProperty kSubmenuCursor[] = {
    {LV_STYLE_PAD_LEFT, 1},
    {LV_STYLE_PAD_RIGHT, 1},
    {LV_STYLE_TEXT_FONT, kFontRegular5},
};
// Lays the dialog out as a row, with the spare width between its children.
constexpr StyleProperty kDialog[] = {
    {LV_STYLE_LAYOUT, LV_LAYOUT_FLEX},
    {LV_STYLE_FLEX_FLOW, LV_FLEX_FLOW_ROW},
    {LV_STYLE_FLEX_MAIN_PLACE, LV_FLEX_ALIGN_SPACE_BETWEEN},
    {LV_STYLE_FLEX_CROSS_PLACE, LV_FLEX_ALIGN_CENTER},
    {LV_STYLE_FLEX_TRACK_PLACE, LV_FLEX_ALIGN_CENTER},
};
// The height limit keeps a long text from growing past the dialog, and the negative line space
// draws its lines closer together.
constexpr StyleProperty kDialogText[] = {
    {LV_STYLE_PAD_TOP, 0},
    {LV_STYLE_PAD_BOTTOM, 0},
    {LV_STYLE_WIDTH, LV_PCT(100)},
    {LV_STYLE_TEXT_LINE_SPACE, -2},
    {LV_STYLE_MAX_HEIGHT, LV_PCT(100)},
};
constexpr StyleProperty kVarItem[] = {{LV_STYLE_MARGIN_TOP, -2}, {LV_STYLE_TEXT_LINE_SPACE, -2}};
constexpr StyleProperty kVarItemEditor[] = {
    {LV_STYLE_PAD_COLUMN, 1},
    {LV_STYLE_PAD_BOTTOM, 1},
    {LV_STYLE_PAD_RIGHT, 1},
};
constexpr StyleProperty kMarginRight[] = {{LV_STYLE_MARGIN_RIGHT, 2}};
// Names the same font as font_large below. The theme compares the paths and uses the font it has
// already loaded.
constexpr StyleProperty kTitleCard[] = {
    {LV_STYLE_PAD_COLUMN, 2},
    {LV_STYLE_TEXT_FONT, kFontRegular7},
};
constexpr StyleProperty kProgressBar[] = {{LV_STYLE_BG_OPA, 255}, {LV_STYLE_BG_COLOR, 0x333333}};
// The gradient runs from left to right, from the darker green to the brighter one, over the grey
// of kProgressBar.
constexpr StyleProperty kProgressBarFill[] = {
    {LV_STYLE_BG_OPA, 255},
    {LV_STYLE_BG_COLOR, 0x104224},
    {LV_STYLE_BG_GRAD_COLOR, 0x16A34A},
    {LV_STYLE_BG_GRAD_DIR, LV_GRAD_DIR_HOR},
};

// A rule for a state beats one for the default state wherever it stands, so the icon's focused
// opacity of 255 holds although kTransparent comes after it. While a value is edited, its editor
// turns white and the cursor grey; if the cursor is focused as well, LVGL ranks the edited state
// higher and it stays grey. Two tables that set different properties, such as kVarItem and
// kNormal, may stand in either order.
constexpr ThemeRule kRules[] = {
    {&lv_obj_class, kNormal},
    {&lv_bar_class, kNormal},
    {&lv_bar_class, kFocused, LV_PART_INDICATOR},
    {&widget_lvgl_class, kNormal},

    {&label_lvgl_class, kFocused},
    {&countdown_lvgl_class, kFocused},
    {&progress_bar_lvgl_class, kProgressBar},
    {&progress_bar_fill_lvgl_class, kProgressBarFill},

    {&anim_title_card_lvgl_class, kTitleCard},

    {&menu_item_lvgl_class, kNormal},
    {&menu_item_lvgl_class, kMenuItem},
    {&menu_item_lvgl_class, kFocused, LV_STATE_FOCUSED},
    {&menu_icon_lvgl_class, kMenuIcon, LV_STATE_FOCUSED},
    {&menu_icon_lvgl_class, kTransparent},
    {&menu_icon_lvgl_class, kMarginRight},
    {&menu_icon_lvgl_class, kMarginRight, LV_STATE_FOCUSED},
    {&menu_icon_animated_lvgl_class, kMenuIconAnimated, LV_STATE_FOCUSED},
    {&menu_icon_animated_lvgl_class, kTransparentAll},
    {&menu_icon_animated_lvgl_class, kMarginRight},
    {&menu_icon_animated_lvgl_class, kMarginRight, LV_STATE_FOCUSED},
    {&menu_sublabel_lvgl_class, kMenuSublabel},
    {&menu_sublabel_lvgl_class, kTransparent},
    {&menu_sublabel_lvgl_class, kFocused, LV_STATE_FOCUSED},
    {&menu_arrow_lvgl_class, kMenuArrow},
    {&menu_arrow_lvgl_class, kTransparent},
    {&menu_arrow_lvgl_class, kFocused, LV_STATE_FOCUSED},

    {&submenu_lvgl_class, kNormal},
    {&submenu_lvgl_class, kSubmenu},
    {&submenu_item_lvgl_class, kSubmenuItem},
    {&submenu_item_lvgl_class, kFocused, LV_STATE_FOCUSED},
    {&submenu_cursor_lvgl_class, kTransparent},
    {&submenu_cursor_lvgl_class, kFocused, LV_STATE_FOCUSED},
    {&submenu_cursor_lvgl_class, kSubmenuCursor},

    {&var_item_list_lvgl_class, kNormal},
    {&var_item_lvgl_class, kVarItem},
    {&var_item_lvgl_class, kNormal},
    {&var_item_lvgl_class, kFocused, LV_STATE_FOCUSED},
    {&var_item_cursor_lvgl_class, kTransparent},
    {&var_item_cursor_lvgl_class, kNormal, LV_STATE_EDITED},
    {&var_item_cursor_lvgl_class, kFocused, LV_STATE_FOCUSED},
    {&var_item_cursor_lvgl_class, kSubmenuCursor},
    {&var_item_editor_lvgl_class, kNormal},
    {&var_item_editor_lvgl_class, kFocused, LV_STATE_EDITED},
    {&var_item_editor_lvgl_class, kVarItemEditor},
    {&var_item_arrow_lvgl_class, kNormal, LV_STATE_DISABLED},

    {&dialog_lvgl_class, kNormal},
    {&dialog_lvgl_class, kDialog},
    {&dialog_text_lvgl_class, kFocused},
    {&dialog_text_lvgl_class, kDialogText},
    {&dialog_text_sub_lvgl_class, kNormal},
    {&dialog_text_sub_lvgl_class, kDialogText},
    {&dialog_option_lvgl_class, kNormal},
    {&dialog_option_lvgl_class, kFocused, LV_STATE_FOCUSED},
    {&dialog_cursor_lvgl_class, kTransparent},
    {&dialog_cursor_lvgl_class, kFocused, LV_STATE_FOCUSED},
    {&dialog_cursor_lvgl_class, kSubmenuCursor},

    {&theme_picker_arrow_lvgl_class, kSubmenuCursor},
    {&wifi_info_arrow_lvgl_class, kSubmenuCursor},
};

// Matched by exact class, like the rules: a class derived from one of these would need its own
// entry to snap its focused row to the middle.
constexpr const lv_obj_class_t* kCentredLists[] = {
    &menu_lvgl_class,
    &submenu_lvgl_class,
    &var_item_list_lvgl_class,
};

// Small and normal text share one font, so a view that asks for either looks the same on this
// display.
constexpr ThemeTable kTheme{
    .font_small = kFontRegular5,
    .font_normal = kFontRegular5,
    .font_large = kFontRegular7,
    .screen = kScreen,
    .scrollbar = kScrollbar,
    .rules = kRules,
    .centred_lists = kCentredLists,
};

}  // namespace

// Keeps a reference to kTheme, so the table has to outlive the theme, as static storage ensures.
lv_theme_t* lv_theme_front_alloc(lv_display_t* display) {
    return theme_alloc(display, kTheme);
}
