#include "applications/services/gui/modules/title_card.h"

#include "applications/services/gui/widget_class.h"

struct TitleCard : Widget {
    TitleCard() { lv_obj_center(container); }

    lv_obj_t* container = widget_create(title_card_container_lvgl_class, this);
    lv_obj_t* icon_image = lv_image_create(container);
    lv_obj_t* title_label = widget_create(title_card_label_lvgl_class, container);
};

constinit const lv_obj_class_t title_card_lvgl_class =
    widget_class<TitleCard>({.name = "widget-title-card"});

constinit const lv_obj_class_t title_card_container_lvgl_class = {
    .base_class = &lv_obj_class,
    .name = "title-card-container",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
};

constinit const lv_obj_class_t title_card_label_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "title-card-label",
};

TitleCard* title_card_alloc(Widget* parent) {
    return widget_create<TitleCard>(title_card_lvgl_class, parent);
}

void title_card_free(TitleCard* title_card) {
    widget_free(title_card);
}

Widget* title_card_get_base(TitleCard* title_card) {
    return required(title_card);
}

void title_card_set_icon(TitleCard* title_card, const char* file_path) {
    lv_obj_t* icon = required(title_card)->icon_image;
    // An icon that cannot be loaded leaves the card without one, not with the old one.
    lv_image_set_src(icon, nullptr);
    lv_image_set_src(icon, required(file_path));
}

void title_card_set_title(TitleCard* title_card, const char* title) {
    lv_label_set_text(required(title_card)->title_label, required(title));
}
