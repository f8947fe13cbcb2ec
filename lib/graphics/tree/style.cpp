#include <algorithm>
#include <bit>

#include "lib/graphics/tree/node.h"

using namespace gfx;

namespace {

using PropertySet = uint64_t;
static_assert(LV_STYLE_NUM_BUILT_IN_PROPS <= 64);

enum class Affects { Look, Position, Layout, TextLook, TextLayout };

constexpr PropertySet bit(lv_style_prop_t prop) {
    return PropertySet{1} << prop;
}

constexpr PropertySet those_that(Affects affects) {
#define ROW(id, name, Type, fallback, kind) | (Affects::kind == affects ? bit(LV_STYLE_##id) : 0)
    return 0 LV_STYLE_PROPERTIES(ROW);
#undef ROW
}

constexpr PropertySet kTextLayout = those_that(Affects::TextLayout);
constexpr PropertySet kInherited = kTextLayout | those_that(Affects::TextLook);
constexpr PropertySet kSizing = kTextLayout | those_that(Affects::Layout);
constexpr PropertySet kPlacing = kSizing | those_that(Affects::Position);

#define ROW(id, name, Type, fallback, kind) fallback,
constexpr int32_t kDefaults[] = {LV_STYLE_PROPERTIES(ROW)};
#undef ROW

constexpr lv_part_t part_of(lv_style_selector_t selector) {
    return selector & 0xFF0000;
}

constexpr lv_state_t state_of(lv_style_selector_t selector) {
    return selector & 0xFFFF;
}

constexpr bool applies(const StyleEntry& entry, lv_state_t state) {
    return (state_of(entry.selector) & ~state) == 0;
}

size_t index_of(const lv_style_t& style, lv_style_prop_t prop) {
    return std::popcount(style.present & (bit(prop) - 1));
}

const lv_style_value_t* find_own(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop) {
    const PropertySet wanted = bit(prop);
    const StyleEntry* best = nullptr;
    for (const StyleEntry& entry : obj->node->styles) {
        if (!(entry.style->present & wanted)) continue;
        if (part_of(entry.selector) != part || !applies(entry, obj->state)) continue;
        if (!best || entry.selector > best->selector) best = &entry;
    }
    return best ? &best->style->values[index_of(*best->style, prop)] : nullptr;
}

int32_t class_default(const lv_obj_t* obj, int32_t lv_obj_class_t::*size) {
    const lv_obj_class_t* level = obj->class_p;
    while (level && level->*size == 0) level = level->base_class;
    return level ? level->*size : 0;
}

void report_sizing_change(lv_obj_t* obj, bool inherited) {
    // A class's handler must not see an object that its constructor has not finished.
    if (!obj->node->constructing &&
        lv_obj_send_event(obj, LV_EVENT_STYLE_CHANGED, nullptr) != LV_RESULT_OK) {
        return;
    }
    lv_obj_mark_layout_as_dirty(obj);
    for_each_child(obj, [inherited](lv_obj_t* child) {
        lv_obj_mark_layout_as_dirty(child);
        if (inherited) report_sizing_change(child, true);
    });
}

void refresh(lv_obj_t* obj, lv_part_t part, PropertySet changed) {
    if (changed == 0 || obj->node->deleting) return;
    const bool is_main = part == LV_PART_MAIN || part == LV_PART_ANY;
    // What only moves an object is drawn when the layout pass has moved it.
    if (!is_main || changed & ~those_that(Affects::Position)) lv_obj_invalidate(obj);
    if (!is_main || !(changed & kPlacing)) return;

    lv_obj_mark_layout_as_dirty(obj);
    if (obj->parent) lv_obj_mark_layout_as_dirty(obj->parent);
    if (changed & kSizing) report_sizing_change(obj, changed & kTextLayout);
}

lv_style_t* local_style(lv_obj_t* obj, lv_style_selector_t selector) {
    std::vector<StyleEntry>& styles = obj->node->styles;
    for (const StyleEntry& entry : styles) {
        if (entry.local && entry.selector == selector) return const_cast<lv_style_t*>(entry.style);
    }
    auto* style = new lv_style_t{};
    styles.insert(styles.begin(), {style, selector, true});
    return style;
}

}  // namespace

void lv_style_init(lv_style_t* style) {
    *style = {};
}

void lv_style_reset(lv_style_t* style) {
    delete[] style->values;
    *style = {};
}

void lv_style_set_prop(lv_style_t* style, lv_style_prop_t prop, lv_style_value_t value) {
    const size_t index = index_of(*style, prop);
    if (!(style->present & bit(prop))) {
        const size_t count = std::popcount(style->present);
        auto* values = new lv_style_value_t[count + 1];
        std::copy(style->values, style->values + index, values);
        std::copy(style->values + index, style->values + count, values + index + 1);
        delete[] style->values;
        style->values = values;
        style->present |= bit(prop);
    }
    style->values[index] = value;
}

lv_style_value_t lv_obj_get_style_prop(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop) {
    if (const lv_style_value_t* value = find_own(obj, part, prop)) return *value;
    if (bit(prop) & kInherited) {
        for (obj = part == LV_PART_MAIN ? obj->parent : obj; obj; obj = obj->parent) {
            if (const lv_style_value_t* value = find_own(obj, LV_PART_MAIN, prop)) return *value;
        }
        if (prop == LV_STYLE_TEXT_FONT) return to_style_value(lv_font_get_default());
    } else if (part == LV_PART_MAIN) {
        if (prop == LV_STYLE_WIDTH) return class_default(obj, &lv_obj_class_t::width_def);
        if (prop == LV_STYLE_HEIGHT) return class_default(obj, &lv_obj_class_t::height_def);
    }
    return kDefaults[prop];
}

void lv_obj_set_local_style_prop(lv_obj_t* obj, lv_style_prop_t prop, lv_style_value_t value,
                                 lv_style_selector_t selector) {
    lv_style_t* style = local_style(obj, selector);
    const bool same = style->present & bit(prop) && style->values[index_of(*style, prop)] == value;
    // The same address may hold another gradient by now, or another font.
    if (same && prop != LV_STYLE_BG_GRAD && prop != LV_STYLE_TEXT_FONT) return;
    lv_style_set_prop(style, prop, value);
    refresh(obj, part_of(selector), bit(prop));
}

void lv_obj_add_style(lv_obj_t* obj, const lv_style_t* style, lv_style_selector_t selector) {
    std::vector<StyleEntry>& styles = obj->node->styles;
    std::erase_if(styles, [&](const StyleEntry& entry) {
        return entry.style == style && entry.selector == selector;
    });
    styles.insert(std::ranges::find(styles, false, &StyleEntry::local), {style, selector, false});
    refresh(obj, part_of(selector), style->present);
}

void lv_obj_remove_style(lv_obj_t* obj, const lv_style_t* style, lv_style_selector_t selector) {
    const lv_part_t part = part_of(selector);
    const lv_state_t state = state_of(selector);
    PropertySet changed = 0;
    std::erase_if(obj->node->styles, [&](const StyleEntry& entry) {
        if ((style && entry.style != style) ||
            (part != LV_PART_ANY && part != part_of(entry.selector)) ||
            (state != LV_STATE_ANY && state != state_of(entry.selector))) {
            return false;
        }
        changed |= entry.style->present;
        if (entry.local) {
            lv_style_reset(const_cast<lv_style_t*>(entry.style));
            delete entry.style;
        }
        return true;
    });
    refresh(obj, part, changed);
}

void lv_obj_remove_style_all(lv_obj_t* obj) {
    lv_obj_remove_style(obj, nullptr, LV_PART_ANY | LV_STATE_ANY);
}

void lv_obj_refresh_style(lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop) {
    refresh(obj, part, prop == LV_STYLE_PROP_ANY ? ~PropertySet{0} : bit(prop));
}

void gfx::refresh_state_styles(lv_obj_t* obj, lv_state_t previous) {
    PropertySet changed = 0;
    for (const StyleEntry& entry : obj->node->styles) {
        if (applies(entry, previous) != applies(entry, obj->state)) changed |= entry.style->present;
    }
    refresh(obj, LV_PART_ANY, changed);
}
