#include "applications/services/gui/modules/qr_code.h"

#include <cstring>

#include "applications/services/gui/widget_class.h"

struct QRCode : Widget {
    lv_obj_t* symbol = widget_create(qr_code_qr_lvgl_class, this);
};

constinit const lv_obj_class_t qr_code_card_lvgl_class = widget_class<QRCode>({
    .name = "widget-qr_code",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

constinit const lv_obj_class_t qr_code_qr_lvgl_class = {
    .base_class = &lv_qrcode_class,
    .name = "qr_code-qr",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
};

QRCode* qr_code_alloc(Widget* parent) {
    return widget_create<QRCode>(qr_code_card_lvgl_class, parent);
}

void qr_code_free(QRCode* qr_code) {
    widget_free(qr_code);
}

Widget* qr_code_get_base(QRCode* qr_code) {
    return required(qr_code);
}

void qr_code_set_size(QRCode* qr_code, int32_t size) {
    lv_qrcode_set_size(required(qr_code)->symbol, size);
}

void qr_code_set_data(QRCode* qr_code, const char* data) {
    daxo_check(qr_code && data);
    daxo_check(lv_qrcode_update(qr_code->symbol, data, strlen(data)) == LV_RESULT_OK);
}
