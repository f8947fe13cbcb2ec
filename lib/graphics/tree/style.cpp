#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "lib/graphics/core/painting.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/tree/box_style.h"

using namespace gfx;

namespace gfx {

/// Counts the changes of shared styles, which any object may hold. Zero marks an object whose own
/// styles have changed since it last looked.
uint32_t style_generation = 1;

}  // namespace gfx

namespace {

using PropertySet = uint64_t;

enum class Affects { Look, Position, Layout, TextLook, TextLayout };
enum class Kind { Number, Colour, Pointer };

template <typename T>
constexpr Kind kind_of() {
    if constexpr (std::is_same_v<T, lv_color_t>) return Kind::Colour;
    if constexpr (std::is_pointer_v<T>) return Kind::Pointer;
    return Kind::Number;
}

/// What the library knows of a property, in the order of the table.
struct Property {
    lv_style_prop_t id;
    Affects affects;
    Kind kind;
    lv_style_value_t fallback;
};

template <typename T>
constexpr lv_style_value_t fallback_of(int64_t value) {
    lv_style_value_t result{};
    if constexpr (std::is_same_v<T, lv_color_t>) {
        result.color = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)};
    } else if constexpr (std::is_pointer_v<T>) {
        result.ptr = nullptr;
    } else {
        result.num = int32_t(value);
    }
    return result;
}

#define ROW(id, lvgl_id, name, Type, fallback, affects) \
    Property{LV_STYLE_##id, Affects::affects, kind_of<Type>(), fallback_of<Type>(fallback)},
constexpr Property kProperties[] = {LV_STYLE_PROPERTIES(ROW)};
#undef ROW
static_assert(std::size(kProperties) <= 64);

constexpr uint8_t kNoSlot = 0xFF;

/// Where each id stands in the table.
constexpr std::array<uint8_t, 256> kSlots = [] {
    std::array<uint8_t, 256> slots{};
    slots.fill(kNoSlot);
    for (size_t i = 0; i < std::size(kProperties); ++i) slots[kProperties[i].id] = uint8_t(i);
    return slots;
}();

[[gnu::always_inline]] constexpr uint8_t slot_of(lv_style_prop_t prop) {
    LV_ASSERT_MSG(kSlots[prop] != kNoSlot, "Not a style property");
    return kSlots[prop];
}

const Property& property(lv_style_prop_t prop) {
    return kProperties[slot_of(prop)];
}

[[gnu::always_inline]] constexpr PropertySet bit(lv_style_prop_t prop) {
    return PropertySet{1} << slot_of(prop);
}

constexpr PropertySet those_that(Affects affects) {
    PropertySet set = 0;
    for (const Property& each : kProperties) {
        if (each.affects == affects) set |= bit(each.id);
    }
    return set;
}

bool same(const Property& property, lv_style_value_t a, lv_style_value_t b) {
    switch (property.kind) {
    case Kind::Number: return a.num == b.num;
    case Kind::Colour: return a.color == b.color;
    case Kind::Pointer: return a.ptr == b.ptr;
    }
    return false;
}

constexpr PropertySet kTextLayout = those_that(Affects::TextLayout);
constexpr PropertySet kInherited = kTextLayout | those_that(Affects::TextLook);
constexpr PropertySet kSizing = kTextLayout | those_that(Affects::Layout);
constexpr PropertySet kPlacing = kSizing | those_that(Affects::Position);

constexpr lv_part_t part_of(lv_style_selector_t selector) {
    return selector & 0xFF0000;
}

constexpr lv_state_t state_of(lv_style_selector_t selector) {
    return selector & 0xFFFF;
}

constexpr bool applies(const StyleEntry& entry, lv_state_t state) {
    return (state_of(entry.selector) & ~state) == 0;
}

/// The core has no instruction for it, and the C library's costs a call and a loop.
[[gnu::always_inline]] inline uint32_t ones(uint32_t bits) {
    bits -= (bits >> 1) & 0x55555555;
    bits = (bits & 0x33333333) + ((bits >> 2) & 0x33333333);
    return (((bits + (bits >> 4)) & 0x0F0F0F0F) * 0x01010101) >> 24;
}

/// How many properties the set holds, a half at a time.
[[gnu::always_inline]] inline size_t count_of(PropertySet set) {
    return ones(uint32_t(set)) + ones(uint32_t(set >> 32));
}

/// A property's bit in one half of a set, since the core's registers hold 32 bits: a lookup
/// tests each style of the object for it.
struct HalfBit {
    [[gnu::always_inline]] static HalfBit of(uint8_t slot) {
        return {slot >= 32, uint32_t{1} << (slot & 31)};
    }

    [[gnu::always_inline]] bool in(PropertySet set) const {
        return (high ? uint32_t(set >> 32) : uint32_t(set)) & mask;
    }

    /// Where the property stands among those that `set` holds.
    [[gnu::always_inline]] size_t index_in(PropertySet set) const {
        const uint32_t low = uint32_t(set);
        return high ? ones(low) + ones(uint32_t(set >> 32) & (mask - 1)) : ones(low & (mask - 1));
    }

    bool high;
    uint32_t mask;
};

[[gnu::always_inline]] inline size_t index_of(const lv_style_t& style, lv_style_prop_t prop) {
    return HalfBit::of(slot_of(prop)).index_in(style.present);
}

[[gnu::noinline]] const lv_style_value_t* find_own(const lv_obj_t* obj, lv_part_t part,
                                                   uint8_t slot) {
    const HalfBit wanted = HalfBit::of(slot);
    const lv_state_t state = obj->state;
    // The half of each style's set that holds the property, so that each is one load.
    static_assert(std::endian::native == std::endian::little);
    const size_t half = wanted.high ? sizeof(uint32_t) : 0;
    const StyleEntry* best = nullptr;
    const std::vector<StyleEntry>& styles = obj->node->styles;
    const StyleEntry* entry = styles.data();
    const StyleEntry* const end = entry + styles.size();
    if (entry == end) return nullptr;
    // Tested at its end, so that a style without the property costs one branch.
    do {
        uint32_t present;
        std::memcpy(&present, reinterpret_cast<const std::byte*>(&entry->style->present) + half,
                    sizeof(present));
        if (!(present & wanted.mask)) continue;
        if (part_of(entry->selector) != part || !applies(*entry, state)) continue;
        if (!best || entry->selector > best->selector) best = entry;
        // No later entry can be more specific than one for the whole present state.
        if (state_of(entry->selector) == state) break;
    } while (++entry != end);
    return best ? &best->style->values[wanted.index_in(best->style->present)] : nullptr;
}

void shared_style_changed() {
    if (++style_generation == 0) style_generation = 1;
}

void own_styles_changed(lv_obj_t* obj) {
    obj->node->main_generation = 0;
}

}  // namespace

namespace gfx {

/// Whether the object's styles may give its main part the property: most lookups are of
/// properties that no style of the object sets, and need not walk them.
[[gnu::noinline]] void summarise_main(const lv_obj_t* obj) {
    Node& node = *obj->node;
    PropertySet present = 0;
    for (const StyleEntry& entry : node.styles) {
        if (part_of(entry.selector) == LV_PART_MAIN && applies(entry, obj->state)) {
            present |= entry.style->present;
        }
    }
    // Each object pays for it, so it takes half the room, at the cost of a walk now and then.
    node.main_present = uint32_t(present) | uint32_t(present >> 32);
    node.main_generation = style_generation;
}

}  // namespace gfx

namespace {

// The layout's own lookups find a property's slot in their copy of the table.
static_assert([] {
    if (std::size(box_style::kRows) != std::size(kProperties)) return false;
    for (size_t slot = 0; slot < std::size(kProperties); ++slot) {
        if (box_style::kRows[slot].id != kProperties[slot].id) return false;
    }
    return true;
}());

[[gnu::always_inline]] inline bool may_set_main(const lv_obj_t* obj, uint8_t slot) {
    if (obj->node->main_generation != style_generation) summarise_main(obj);
    return obj->node->main_present & HalfBit::of(slot).mask;
}

[[gnu::always_inline]] inline const lv_style_value_t* own_value(const lv_obj_t* obj, lv_part_t part,
                                                                uint8_t slot) {
    if (part == LV_PART_MAIN && !may_set_main(obj, slot)) return nullptr;
    return find_own(obj, part, slot);
}

int32_t class_default(const lv_obj_t* obj, int32_t lv_obj_class_t::*size) {
    const lv_obj_class_t* level = obj->class_p;
    while (level && level->*size == 0) level = level->base_class;
    return level ? level->*size : 0;
}

void report_sizing_change(lv_obj_t* obj, bool inherited, bool texts_kept) {
    // A class's handler must not see an object that its constructor has not finished.
    void* news = texts_kept ? const_cast<char*>(&kTextStylesKept) : nullptr;
    if (!obj->node->constructing &&
        gfx::send_event<LV_EVENT_STYLE_CHANGED>(obj, news) != LV_RESULT_OK) {
        return;
    }
    lv_obj_mark_layout_as_dirty(obj);
    for_each_child(obj, [inherited](lv_obj_t* child) {
        lv_obj_mark_layout_as_dirty(child);
        if (inherited) report_sizing_change(child, true, false);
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
    if (!(changed & kSizing)) return;
    const bool texts = changed & kTextLayout;
    report_sizing_change(obj, texts, !texts);
}

/// An object gets its few styles once, as it is made, so its list grows one entry at a time
/// instead of doubling: on a screen of lists the spare room would add up to kilobytes.
void add_entry(std::vector<StyleEntry>& styles, std::vector<StyleEntry>::const_iterator at,
               StyleEntry entry) {
    const auto index = at - styles.cbegin();
    styles.reserve(styles.size() + 1);
    styles.insert(styles.begin() + index, entry);
}

/// Moves the style's values to where they stand once it also holds `added`, which it lacks, in
/// `values`: its own array or one with room for all.
void spread(lv_style_t* style, PropertySet added, lv_style_value_t* values) {
    const PropertySet present = style->present | added;
    size_t from = count_of(style->present);
    size_t to = count_of(present);
    // From the last down, so that values that move up in the same array overwrite none still to
    // move; in the same array, those below the lowest added property stay where they are.
    for (const bool high : {true, false}) {
        const uint32_t held = uint32_t(high ? style->present >> 32 : style->present);
        uint32_t all = uint32_t(high ? present >> 32 : present);
        while (all != 0 && (from != to || values != style->values)) {
            const uint32_t top = uint32_t{1} << (31 - std::countl_zero(all));
            all &= ~top;
            --to;
            if (held & top) values[to] = style->values[--from];
        }
    }
    style->present = present;
}

/// Stores a value without telling the objects that may share the style.
void store(lv_style_t* style, lv_style_prop_t prop, lv_style_value_t value) {
    if (!(style->present & bit(prop))) {
        auto* values = new lv_style_value_t[count_of(style->present) + 1];
        lv_style_value_t* old = style->values;
        spread(style, bit(prop), values);
        delete[] old;
        style->values = values;
    }
    style->values[index_of(*style, prop)] = value;
}

// An object's local style is one block with its values behind it, room for an even number of them:
// a setter of one property is mostly followed by another, and on the chip an odd one would leave
// the heap's step of 8 bytes half empty anyway. The room follows from how many it holds, as a local
// style only gains properties.

size_t room_for(size_t count) {
    return (count + 1) & ~size_t{1};
}

lv_style_value_t* values_behind(lv_style_t* style) {
    static_assert(alignof(lv_style_t) >= alignof(lv_style_value_t));
    return reinterpret_cast<lv_style_value_t*>(style + 1);
}

lv_style_t* new_local_style(size_t room) {
    void* block = ::operator new(sizeof(lv_style_t) + room * sizeof(lv_style_value_t));
    auto* style = new (block) lv_style_t{};
    style->values = values_behind(style);
    return style;
}

void delete_local_style(const lv_style_t* style) {
    ::operator delete(const_cast<lv_style_t*>(style));
}

StyleEntry* local_entry(lv_obj_t* obj, lv_style_selector_t selector) {
    for (StyleEntry& entry : obj->node->styles) {
        if (entry.local && entry.selector == selector) return &entry;
    }
    return nullptr;
}

/// The object's local style for `selector`, with room for the properties in `added`, which it
/// lacks and whose values the caller stores: made where the object has none for the selector,
/// moved to a larger block where its room is full.
lv_style_t* local_style_with(lv_obj_t* obj, StyleEntry* entry, lv_style_selector_t selector,
                             PropertySet added) {
    if (!entry) {
        lv_style_t* style = new_local_style(room_for(count_of(added)));
        style->present = added;
        std::vector<StyleEntry>& styles = obj->node->styles;
        add_entry(styles, styles.begin(), {style, selector, true});
        return style;
    }
    auto* style = const_cast<lv_style_t*>(entry->style);
    const size_t held = count_of(style->present);
    const size_t count = held + count_of(added);
    if (count <= room_for(held)) {
        spread(style, added, style->values);
        return style;
    }
    lv_style_t* moved = new_local_style(room_for(count));
    moved->present = style->present;
    std::copy(style->values, style->values + held, moved->values);
    spread(moved, added, moved->values);
    delete_local_style(style);
    entry->style = moved;
    return moved;
}

}  // namespace

void lv_style_init(lv_style_t* style) {
    *style = {};
    shared_style_changed();
}

void lv_style_reset(lv_style_t* style) {
    delete[] style->values;
    *style = {};
    shared_style_changed();
}

void lv_style_set_prop(lv_style_t* style, lv_style_prop_t prop, lv_style_value_t value) {
    store(style, prop, value);
    shared_style_changed();
}

// The layout's lookups have asked the summary already (box_style.h).
const lv_style_value_t* gfx::own_main_value(const lv_obj_t* obj, size_t slot) {
    return find_own(obj, LV_PART_MAIN, uint8_t(slot));
}

// find_own() for each of the slots at once, in one walk of the styles.
void gfx::own_main_numbers(const lv_obj_t* obj, size_t first, size_t count, int32_t* numbers) {
    constexpr size_t kMost = 4;
    LV_ASSERT_MSG(count <= kMost && first + count <= 32, "Not in the set's lower half");
    const uint32_t wanted = ((uint32_t{1} << count) - 1) << first;
    const lv_state_t state = obj->state;
    const StyleEntry* best[kMost];
    uint32_t held = 0;       // The numbers that `best` holds an entry for, from bit 0.
    uint32_t open = wanted;  // Those that a later entry may still give.
    for (const StyleEntry& entry : obj->node->styles) {
        const auto present = uint32_t(entry.style->present);
        const uint32_t found = present & open;
        if (found == 0) continue;
        if (part_of(entry.selector) != LV_PART_MAIN || !applies(entry, state)) continue;
        for (uint32_t bits = found; bits != 0; bits &= bits - 1) {
            const uint32_t i = std::countr_zero(bits) - first;
            if (!(held >> i & 1) || entry.selector > best[i]->selector) best[i] = &entry;
            held |= uint32_t{1} << i;
        }
        // No later entry can be more specific than one for the whole present state.
        if (state_of(entry.selector) == state && (open &= ~found) == 0) break;
    }
    for (; held != 0; held &= held - 1) {
        const uint32_t i = std::countr_zero(held);
        const lv_style_t& style = *best[i]->style;
        numbers[i] =
            style.values[ones(uint32_t(style.present) & ((uint32_t{1} << (first + i)) - 1))].num;
    }
}

lv_style_value_t lv_obj_get_style_prop(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop) {
    // The table's index is read in place: a lookup is made some ten thousand times a frame.
    const uint8_t slot = kSlots[prop];
    LV_ASSERT_MSG(slot != kNoSlot, "Not a style property");
    if (const lv_style_value_t* value = own_value(obj, part, slot)) return *value;
    if (HalfBit::of(slot).in(kInherited)) {
        for (obj = part == LV_PART_MAIN ? obj->parent : obj; obj; obj = obj->parent) {
            if (const lv_style_value_t* value = own_value(obj, LV_PART_MAIN, slot)) return *value;
        }
        if (prop == LV_STYLE_TEXT_FONT) return to_style_value(lv_font_get_default());
    } else if (part == LV_PART_MAIN) {
        if (prop == LV_STYLE_WIDTH) return {class_default(obj, &lv_obj_class_t::width_def)};
        if (prop == LV_STYLE_HEIGHT) return {class_default(obj, &lv_obj_class_t::height_def)};
    }
    return kProperties[slot].fallback;
}

namespace {

/// Whether storing `value` would leave the style as it is.
bool holds(const lv_style_t& style, lv_style_prop_t prop, lv_style_value_t value) {
    // The same address may hold another gradient by now, or another font.
    return style.present & bit(prop) && prop != LV_STYLE_BG_GRAD && prop != LV_STYLE_TEXT_FONT &&
           same(property(prop), style.values[index_of(style, prop)], value);
}

}  // namespace

void lv_obj_set_local_style_prop(lv_obj_t* obj, lv_style_prop_t prop, lv_style_value_t value,
                                 lv_style_selector_t selector) {
    refuse_while_painting("restyled");
    StyleEntry* entry = local_entry(obj, selector);
    const lv_style_t* held = entry ? entry->style : nullptr;
    if (held && holds(*held, prop, value)) return;
    // Only this object holds its local styles.
    lv_style_t* style = held && held->present & bit(prop)
                            ? const_cast<lv_style_t*>(held)
                            : local_style_with(obj, entry, selector, bit(prop));
    style->values[index_of(*style, prop)] = value;
    own_styles_changed(obj);
    refresh(obj, part_of(selector), bit(prop));
}

void gfx::set_local_styles(lv_obj_t* obj, std::initializer_list<StyleValue> values,
                           lv_style_selector_t selector) {
    refuse_while_painting("restyled");
    StyleEntry* entry = local_entry(obj, selector);
    const lv_style_t* held = entry ? entry->style : nullptr;
    PropertySet changed = 0;
    for (const auto& [prop, value] : values) {
        if (!held || !holds(*held, prop, value)) changed |= bit(prop);
    }
    if (changed == 0) return;
    // The properties that the style lacks get their room in one step.
    const PropertySet added = held ? changed & ~held->present : changed;
    lv_style_t* style =
        added ? local_style_with(obj, entry, selector, added) : const_cast<lv_style_t*>(held);
    for (const auto& [prop, value] : values) style->values[index_of(*style, prop)] = value;
    own_styles_changed(obj);
    refresh(obj, part_of(selector), changed);
}

namespace {

/// The styles that a theme gives the object that it is styling, laid into the object's list at
/// once: with one allocation and one refresh, where each style added by itself would move the list
/// to a new block and refresh the object again. Static, as one object is themed at a time; a theme
/// that styles another object meanwhile adds those styles one by one.
class ThemedStyles {
public:
    bool gathers_for(const lv_obj_t* obj) const { return obj_ == obj; }
    bool gathers() const { return obj_ != nullptr; }

    void begin(lv_obj_t* obj) { obj_ = obj; }

    /// As lv_obj_add_style() would: a style added again for the same selector moves to the end.
    void add(const lv_style_t* style, lv_style_selector_t selector) {
        // Each is gathered once, so at most one entry is the same.
        for (size_t i = 0; i < count_; ++i) {
            if (entries_[i].style == style && entries_[i].selector == selector) {
                std::copy(entries_.begin() + i + 1, entries_.begin() + count_,
                          entries_.begin() + i);
                --count_;
                break;
            }
        }
        if (count_ == kMost) lay_in();
        entries_[count_++] = {style, selector, false};
    }

    void end() {
        lay_in();
        obj_ = nullptr;
    }

private:
    void lay_in();

    static constexpr size_t kMost = 8;  ///< 96 bytes on the chip; more are laid in eight at a time.

    lv_obj_t* obj_ = nullptr;
    std::array<StyleEntry, kMost> entries_{};
    size_t count_ = 0;
};

constinit ThemedStyles themed_styles;

void ThemedStyles::lay_in() {
    if (count_ == 0) return;
    const std::span gathered(entries_.data(), std::exchange(count_, 0));
    std::vector<StyleEntry>& styles = obj_->node->styles;
    // Newest first, as lv_obj_add_style() puts each.
    if (styles.empty()) {
        // A new object's, filled without a call for a few entries. Most new objects are soon given
        // a style of their own (a size, a place, a flex setting), which goes ahead of these: a
        // place kept for it spares moving the list to a new block then.
        styles.reserve(gathered.size() + (obj_->node->constructing ? 1 : 0));
        for (auto entry = gathered.rbegin(); entry != gathered.rend(); ++entry) {
            styles.push_back(*entry);
        }
    } else {
        std::ranges::reverse(gathered);
        for (const StyleEntry& entry : gathered) {
            std::erase_if(styles, [&](const StyleEntry& held) {
                return !held.local && held.style == entry.style && held.selector == entry.selector;
            });
        }
        // Behind the local styles and ahead of the older ones.
        const auto at = std::ranges::find(styles, false, &StyleEntry::local) - styles.begin();
        styles.reserve(styles.size() + gathered.size());
        styles.insert(styles.begin() + at, gathered.begin(), gathered.end());
    }
    own_styles_changed(obj_);
    // A new object is refreshed in full once its constructors are done; until then it has no size
    // and no children to tell.
    if (obj_->node->constructing) return;
    PropertySet main = 0;
    PropertySet others = 0;
    for (const StyleEntry& entry : gathered) {
        (part_of(entry.selector) == LV_PART_MAIN ? main : others) |= entry.style->present;
    }
    refresh(obj_, LV_PART_MAIN, main);
    // Any part but the main one: what they show is drawn again.
    refresh(obj_, LV_PART_SCROLLBAR, others);
}

}  // namespace

void lv_obj_add_style(lv_obj_t* obj, const lv_style_t* style, lv_style_selector_t selector) {
    if (themed_styles.gathers_for(obj)) return themed_styles.add(style, selector);
    std::vector<StyleEntry>& styles = obj->node->styles;
    std::erase_if(styles, [&](const StyleEntry& entry) {
        return entry.style == style && entry.selector == selector;
    });
    add_entry(styles, std::ranges::find(styles, false, &StyleEntry::local),
              {style, selector, false});
    own_styles_changed(obj);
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
        if (entry.local) delete_local_style(entry.style);
        return true;
    });
    own_styles_changed(obj);
    refresh(obj, part, changed);
}

void lv_obj_remove_style_all(lv_obj_t* obj) {
    lv_obj_remove_style(obj, nullptr, LV_PART_ANY | LV_STATE_ANY);
}

void lv_obj_refresh_style(lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop) {
    refresh(obj, part, prop == LV_STYLE_PROP_ANY ? ~PropertySet{0} : bit(prop));
}

bool gfx::begin_theming(lv_obj_t* obj) {
    if (themed_styles.gathers()) return false;
    themed_styles.begin(obj);
    return true;
}

void gfx::end_theming() {
    themed_styles.end();
}

void gfx::refresh_made(lv_obj_t* obj) {
    // As refresh() of every property but those that the children inherit, which have heard of
    // them; the object itself hears of its texts' styles too, as of everything else.
    if (obj->node->deleting) return;
    lv_obj_invalidate(obj);
    // The report marks the object itself once its handlers have heard.
    if (obj->parent) lv_obj_mark_layout_as_dirty(obj->parent);
    report_sizing_change(obj, false, false);
}

void gfx::refresh_state_styles(lv_obj_t* obj, lv_state_t previous) {
    refuse_while_painting("given another state");
    PropertySet changed = 0;
    for (const StyleEntry& entry : obj->node->styles) {
        if (applies(entry, previous) != applies(entry, obj->state)) changed |= entry.style->present;
    }
    own_styles_changed(obj);
    refresh(obj, LV_PART_ANY, changed);
}
