/// The object types, named as the real library names them: a typedef of a tagged structure, so that
/// a header that refers to one without its definition writes the same typedef, never a
/// `struct lv_obj_t;` of its own.
#pragma once

typedef struct _lv_obj_t lv_obj_t;
typedef struct _lv_obj_class_t lv_obj_class_t;
typedef struct _lv_group_t lv_group_t;
typedef struct _lv_display_t lv_display_t;
typedef struct _lv_layer_t lv_layer_t;
typedef struct _lv_draw_task_t lv_draw_task_t;
typedef struct _lv_draw_buf_t lv_draw_buf_t;
typedef struct _lv_event_t lv_event_t;
typedef struct _lv_anim_t lv_anim_t;
typedef struct _lv_font_t lv_font_t;
typedef struct _lv_timer_t lv_timer_t;
typedef struct _lv_theme_t lv_theme_t;

/// The real library keeps the fields of objects, labels, QR codes, themes and animations to itself,
/// for the classes laid over them. Ours are public, for the library's own code; `./dev test`
/// compiles the firmware's screens once more with LV_HIDE_PRIVATE_FIELDS, where only a class laid
/// over such a structure may touch its own fields, and everything else goes through the functions.
/// (A class's
/// description, lv_obj_class_t, stays open: that is how a view defines its class with either
/// library.)
#ifdef LV_HIDE_PRIVATE_FIELDS
#define LV_PRIVATE_FIELDS protected:
#else
#define LV_PRIVATE_FIELDS
#endif
