/// The style lookups of the layout pass, which asks every object for its box again and again: a
/// property of the main part that no style of the object can set is its fallback, without a call.
#pragma once

#include <array>
#include <iterator>
#include <string_view>
#include <type_traits>

#include "lib/graphics/tree/node.h"

namespace gfx {

/// Bumped by every change of a style that objects may share; see Node::main_generation.
extern uint32_t style_generation;

/// Renews the object's Node::main_present.
void summarise_main(const lv_obj_t* obj);

/// The value that the object's own styles give its main part in its present state for the
/// property in `slot` of the library's table, or null: lv_obj_get_style_prop() without the steps
/// that these lookups have taken already or need not take.
const lv_style_value_t* own_main_value(const lv_obj_t* obj, size_t slot);
/// own_main_value() of up to four neighbouring slots below 32, in one walk of the styles: each
/// number that a style gives is written to `numbers`, the others are left as they are.
void own_main_numbers(const lv_obj_t* obj, size_t first, size_t count, int32_t* numbers);

namespace box_style {

struct Row {
    lv_style_prop_t id;
    int64_t fallback;
    bool inherited;
};

constexpr Row kRows[] = {
#define LV_BOX_STYLE_ROW(id, lvgl_id, name, Type, fallback, affects)                               \
    Row{LV_STYLE_##id, std::is_arithmetic_v<Type> || std::is_enum_v<Type> ? int64_t(fallback) : 0, \
        std::string_view(#affects).starts_with("Text")},
    LV_STYLE_PROPERTIES(LV_BOX_STYLE_ROW)
#undef LV_BOX_STYLE_ROW
};

/// The property's slot in the library's table, whose order this follows.
consteval size_t slot_of(lv_style_prop_t prop) {
    for (size_t slot = 0; slot < std::size(kRows); ++slot) {
        if (kRows[slot].id == prop) return slot;
    }
    return std::size(kRows);
}

}  // namespace box_style

/// Whether a style of the object may give its main part the property.
template <lv_style_prop_t prop>
[[gnu::always_inline]] inline bool may_set_main(const lv_obj_t* obj) {
    constexpr size_t slot = box_style::slot_of(prop);
    static_assert(slot < std::size(box_style::kRows));
    if (obj->node->main_generation != style_generation) summarise_main(obj);
    return obj->node->main_present & uint32_t{1} << (slot & 31);
}

/// Whether a style of the object may give its main part either property: one test for two.
template <lv_style_prop_t a, lv_style_prop_t b>
[[gnu::always_inline]] inline bool may_set_main_either(const lv_obj_t* obj) {
    constexpr uint32_t kBits =
        uint32_t{1} << (box_style::slot_of(a) & 31) | uint32_t{1} << (box_style::slot_of(b) & 31);
    if (obj->node->main_generation != style_generation) summarise_main(obj);
    return obj->node->main_present & kBits;
}

/// lv_obj_get_style_prop(obj, LV_PART_MAIN, prop).num, for a number that is not inherited and has
/// no default of the object's class.
template <lv_style_prop_t prop>
[[gnu::always_inline]] inline int32_t main_number(const lv_obj_t* obj) {
    constexpr size_t slot = box_style::slot_of(prop);
    static_assert(!box_style::kRows[slot].inherited && prop != LV_STYLE_WIDTH &&
                  prop != LV_STYLE_HEIGHT);
    if (may_set_main<prop>(obj)) {
        if (const lv_style_value_t* value = own_main_value(obj, slot)) return value->num;
    }
    return int32_t(box_style::kRows[slot].fallback);
}

/// main_number() of `count` neighbouring properties from `first` in the table, such as an object's
/// four paddings or margins, with one walk of the styles where any of them may be set.
template <lv_style_prop_t first, size_t count>
[[gnu::always_inline]] inline std::array<int32_t, count> main_numbers(const lv_obj_t* obj) {
    constexpr size_t slot = box_style::slot_of(first);
    static_assert(count <= 4 && slot + count <= 32);
    // Numbers that are not inherited and have no default of the object's class.
    static_assert([] {
        for (size_t i = slot; i < slot + count; ++i) {
            const lv_style_prop_t id = box_style::kRows[i].id;
            if (box_style::kRows[i].inherited || id == LV_STYLE_WIDTH || id == LV_STYLE_HEIGHT) {
                return false;
            }
        }
        return true;
    }());
    std::array<int32_t, count> numbers;
    for (size_t i = 0; i < count; ++i) numbers[i] = int32_t(box_style::kRows[slot + i].fallback);
    if (obj->node->main_generation != style_generation) summarise_main(obj);
    constexpr uint32_t kBits = ((uint32_t{1} << count) - 1) << slot;
    if (obj->node->main_present & kBits) own_main_numbers(obj, slot, count, numbers.data());
    return numbers;
}

/// The value of an inherited property that the object or its nearest ancestor that sets it gives
/// its main part, or null where none does: a label's text is drawn with some that only the screen's
/// theme may set, far up its ancestors.
template <lv_style_prop_t prop>
[[gnu::always_inline]] inline const lv_style_value_t* inherited_value(const lv_obj_t* obj) {
    constexpr size_t slot = box_style::slot_of(prop);
    static_assert(box_style::kRows[slot].inherited);
    for (; obj; obj = obj->parent) {
        if (!may_set_main<prop>(obj)) continue;
        // A bit of the summary may stand for another property: the walk goes on past it.
        if (const lv_style_value_t* value = own_main_value(obj, slot)) return value;
    }
    return nullptr;
}

/// lv_obj_get_style_prop(obj, LV_PART_MAIN, prop).num for an inherited number.
template <lv_style_prop_t prop>
[[gnu::always_inline]] inline int32_t inherited_number(const lv_obj_t* obj) {
    static_assert(prop == LV_STYLE_TEXT_LETTER_SPACE || prop == LV_STYLE_TEXT_LINE_SPACE ||
                  prop == LV_STYLE_TEXT_ALIGN || prop == LV_STYLE_TEXT_OPA);
    const lv_style_value_t* value = inherited_value<prop>(obj);
    return value ? value->num : int32_t(box_style::kRows[box_style::slot_of(prop)].fallback);
}

/// The same for LV_STYLE_WIDTH or LV_STYLE_HEIGHT, where no style gives the default of the nearest
/// class that has one.
template <lv_style_prop_t prop>
[[gnu::always_inline]] inline int32_t main_size(const lv_obj_t* obj) {
    static_assert(prop == LV_STYLE_WIDTH || prop == LV_STYLE_HEIGHT);
    if (may_set_main<prop>(obj)) {
        if (const lv_style_value_t* value = own_main_value(obj, box_style::slot_of(prop))) {
            return value->num;
        }
    }
    constexpr int32_t lv_obj_class_t::*kDefault =
        prop == LV_STYLE_WIDTH ? &lv_obj_class_t::width_def : &lv_obj_class_t::height_def;
    for (const lv_obj_class_t* level = obj->class_p; level; level = level->base_class) {
        if (level->*kDefault != 0) return level->*kDefault;
    }
    return 0;
}

}  // namespace gfx
