/// Events of objects and displays. An object's event goes to its class's handler first, then to
/// the callbacks added to it, oldest first. A handler may remove callbacks and delete the object.
#pragma once

#include <cstdint>

#include "lib/graphics/api/system.h"
#include "lib/graphics/api/types.h"

/// The comments name each event's parameter. The values are those of LVGL; the library sends
/// only these.
enum lv_event_code_t {
    LV_EVENT_ALL = 0,            ///< As a filter: every event.
    LV_EVENT_SCROLL_BEGIN = 12,  ///< The lv_anim_t about to start, which may be changed; or null.
    LV_EVENT_SCROLL_END = 14,
    LV_EVENT_SCROLL = 15,
    LV_EVENT_FOCUSED = 19,
    LV_EVENT_DEFOCUSED = 20,
    LV_EVENT_DRAW_MAIN = 29,  ///< The lv_layer_t, before the children are drawn.
    LV_EVENT_DRAW_POST = 32,  ///< The lv_layer_t, after the children were drawn.
    LV_EVENT_CREATE = 40,     ///< Never sent: an object is styled by its theme and constructors.
    LV_EVENT_DELETE = 41,     ///< Sent while the children still exist.
    LV_EVENT_CHILD_CHANGED = 42,   ///< The child that came, moved or changed size; null if it went.
    LV_EVENT_CHILD_CREATED = 43,   ///< To the parent and each ancestor: the new object.
    LV_EVENT_CHILD_DELETED = 44,   ///< To the parent and each ancestor.
    LV_EVENT_SIZE_CHANGED = 49,    ///< The lv_area_t that the object had before.
    LV_EVENT_STYLE_CHANGED = 50,   ///< Only for changes that can alter sizes.
    LV_EVENT_LAYOUT_CHANGED = 51,  ///< The object's flex layout has placed its children.
    LV_EVENT_GET_SELF_SIZE = 52,   ///< An lv_point_t to raise to the size of what the object shows.
    LV_EVENT_REFR_READY = 58,      ///< To a display: a changed frame was flushed.
};

using lv_event_cb_t = void (*)(lv_event_t* event);

lv_event_code_t lv_event_get_code(lv_event_t* event);
/// The object or display that the event was sent to.
void* lv_event_get_target(lv_event_t* event);
lv_obj_t* lv_event_get_target_obj(lv_event_t* event);
/// The one whose handler is running: an ancestor of the target when the event travels up.
void* lv_event_get_current_target(lv_event_t* event);
lv_obj_t* lv_event_get_current_target_obj(lv_event_t* event);
void* lv_event_get_param(lv_event_t* event);
void* lv_event_get_user_data(lv_event_t* event);
lv_layer_t* lv_event_get_layer(lv_event_t* event);
lv_anim_t* lv_event_get_scroll_anim(lv_event_t* event);

/// One added callback. It lives as long as the callback stays added.
struct lv_event_dsc_t;

lv_event_dsc_t* lv_obj_add_event_cb(lv_obj_t* obj, lv_event_cb_t callback, lv_event_code_t filter,
                                    void* user_data);
/// These two return how many callbacks they removed. A null `callback` matches any.
uint32_t lv_obj_remove_event_cb(lv_obj_t* obj, lv_event_cb_t callback);
uint32_t lv_obj_remove_event_cb_with_user_data(lv_obj_t* obj, lv_event_cb_t callback,
                                               void* user_data);

/// LV_RESULT_INVALID means that a handler deleted the object.
lv_result_t lv_obj_send_event(lv_obj_t* obj, lv_event_code_t code, void* param);
/// For a class's single handler (`event_cb`): runs the handlers of the bases of `class_p`, the
/// class whose handler runs (the one that the handler is given). A null `class_p` has no base.
lv_result_t lv_obj_event_base(const lv_obj_class_t* class_p, lv_event_t* event);
