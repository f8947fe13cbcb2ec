#include "applications/main/settings_menu/menu_list.h"

namespace settings_menu {

Menu* list_alloc(Widget* window, GuiDisplayId display, std::span<const Row> rows, uint32_t selected,
                 MenuItemCallback chosen, void* context) {
    Menu* menu = menu_alloc(window);
    const bool is_front = display == GuiDisplayIdFront;
    for (const Row& row : rows) {
        menu_add_item(menu, is_front ? row.front_title : row.back_title, row.extra,
                      is_front ? row.front_icon : row.back_icon, row.index,
                      is_front ? chosen : nullptr, context);
    }
    if (!rows.empty()) menu_set_selected_item_index(menu, selected);
    widget_set_scrollbar_enabled(menu_get_base(menu), true);
    return menu;
}

}  // namespace settings_menu
