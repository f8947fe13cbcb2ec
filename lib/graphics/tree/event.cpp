#include "lib/graphics/tree/event.h"

#include <array>
#include <utility>

#include "lib/graphics/extensions.h"
#include "lib/graphics/tree/node.h"

namespace {

constinit lv_event_t* innermost = nullptr;

using Handler = void (*)(const lv_obj_class_t*, lv_event_t*);

const lv_obj_class_event_t& entry_of(const lv_obj_class_t* level, lv_event_code_t code) {
    const lv_obj_class_event_t* entry = level->events;
    while (entry->code != code) ++entry;
    return *entry;
}

// A class that has a single handler (`event_cb`) stands in for its bases, so the walk up the
// classes ends there; it runs first, as those below it run after their bases.
[[gnu::always_inline]] inline void run_class_handlers(const lv_obj_class_t* own, lv_event_t* event,
                                                      lv_event_code_t code) {
    event->user_data = nullptr;
    struct Later {
        const lv_obj_class_t* level;
        Handler handler;
    };
    std::array<Later, kGfxMaxClassDepth> later;
    size_t count = 0;
    const lv_obj_class_t* single = own;
    for (; single && !single->event_cb; single = single->base_class) {
        if (code >= 64 || !(single->event_codes >> code & 1)) continue;
        const lv_obj_class_event_t& entry = entry_of(single, code);
        if (!entry.before_base) {
            later[count++] = {single, entry.handler};
            continue;
        }
        entry.handler(single, event);
        if (event->cancelled) return;
    }
    if (single) single->event_cb(single, event);
    while (count > 0 && !event->cancelled) {
        const Later& next = later[--count];
        next.handler(next.level, event);
    }
}

}  // namespace

namespace gfx {

// Each code has its own copy, so that the stack report sees that a send of one code runs only the
// handlers of that code (and the single handlers, which serve them all).
template <lv_event_code_t Code>
[[gnu::noipa]] void run_handlers_of(const lv_obj_class_t* own, lv_event_t* event) {
    run_class_handlers(own, event, Code);
}

// For an event whose code is known only as it runs: every handler may be the one.
[[gnu::noipa]] void run_any_handlers(const lv_obj_class_t* own, lv_event_t* event) {
    run_class_handlers(own, event, event->code);
}

}  // namespace gfx

namespace {

// A single handler's call of its base's is a function of its own, so that the stack report tells
// it apart from a send.
[[gnu::noipa]] void call_base_handler(const lv_obj_class_t* class_p, lv_event_t* event) {
    gfx::run_any_handlers(class_p->base_class, event);
}

lv_result_t result_of(const lv_event_t& event) {
    return event.cancelled ? LV_RESULT_INVALID : LV_RESULT_OK;
}

}  // namespace

_lv_event_t::_lv_event_t(void* target, lv_event_code_t code, void* param)
    : target(target),
      current_target(target),
      code(code),
      param(param),
      outer(std::exchange(innermost, this)),
      depth(outer ? outer->depth + 1 : 1) {
    LV_ASSERT_MSG(depth <= kGfxMaxEventDepth, "events nest too deep");
}

_lv_event_t::~_lv_event_t() {
    innermost = outer;
}

namespace gfx {

void Listeners::cancel_events_of(const void* owner) {
    for (lv_event_t* event = innermost; event; event = event->outer) {
        if (event->target == owner || event->current_target == owner) event->cancelled = true;
    }
}

Listeners::~Listeners() {
    while (lv_event_dsc_t* entry = first_) {
        first_ = entry->next;
        delete entry;
    }
}

lv_event_dsc_t* Listeners::add(lv_event_cb_t callback, lv_event_code_t filter, void* user_data) {
    drop_removed();
    lv_event_dsc_t** end = &first_;
    while (*end) end = &(*end)->next;
    *end = new lv_event_dsc_t{callback, user_data, filter};
    return *end;
}

uint32_t Listeners::remove(lv_event_cb_t callback, std::optional<void*> user_data) {
    uint32_t count = 0;
    for (lv_event_dsc_t* entry = first_; entry; entry = entry->next) {
        if (!entry->callback || (callback && entry->callback != callback)) continue;
        if (user_data && entry->user_data != *user_data) continue;
        entry->callback = nullptr;
        ++count;
    }
    drop_removed();
    return count;
}

[[gnu::noipa]] void Listeners::notify(lv_event_t& event) {
    call_callbacks(event);
}

template <lv_event_code_t Code>
[[gnu::noipa]] void Listeners::notify_of(lv_event_t& event) {
    call_callbacks(event);
}

[[gnu::always_inline]] inline void Listeners::call_callbacks(lv_event_t& event) {
    if (event.cancelled || !first_) return;
    // Entries added by a callback wait for the next event.
    const lv_event_dsc_t* last = first_;
    while (last->next) last = last->next;
    event.walked = this;
    for (const lv_event_dsc_t* at = first_;; at = at->next) {
        const lv_event_dsc_t entry = *at;
        if (entry.callback && (entry.filter == LV_EVENT_ALL || entry.filter == event.code)) {
            event.user_data = entry.user_data;
            entry.callback(&event);
        }
        // A cancelled event may mean that the list is gone, so nothing is read from it after that.
        if (event.cancelled) return;
        if (at == last) break;
    }
    event.walked = nullptr;
}

void Listeners::drop_removed() {
    // notify() walks the entries while their callbacks run.
    for (const lv_event_t* event = innermost; event; event = event->outer) {
        if (event->walked == this) return;
    }
    for (lv_event_dsc_t** link = &first_; *link;) {
        lv_event_dsc_t* entry = *link;
        if (entry->callback) {
            link = &entry->next;
        } else {
            *link = entry->next;
            delete entry;
        }
    }
}

}  // namespace gfx

namespace {

/// Whether a class from `own` up to `until`, which is not asked, has a handler that an event of
/// `code` runs; a chain that ends before `until` counts as one.
[[gnu::always_inline]] inline bool any_class_handles(const lv_obj_class_t* own,
                                                     const lv_obj_class_t* until,
                                                     lv_event_code_t code) {
    for (; own != until; own = own->base_class) {
        if (!own || own->event_cb || (code < 64 && own->event_codes >> code & 1)) return true;
    }
    return false;
}

/// Whether a class of `own` may handle the news that an object's making and its layout send: most
/// of the ancestors that a new child's passes on its way up have no handler for it, nor have most
/// objects that are told of a new style or a new size, or asked what they show. Other codes are
/// handled by most classes.
[[gnu::always_inline]] inline bool may_be_handled(const lv_obj_class_t* own, lv_event_code_t code) {
    if (code != LV_EVENT_CHILD_CREATED && code != LV_EVENT_CHILD_CHANGED &&
        code != LV_EVENT_CHILD_DELETED && code != LV_EVENT_STYLE_CHANGED &&
        code != LV_EVENT_SIZE_CHANGED && code != LV_EVENT_GET_SELF_SIZE) {
        return true;
    }
    return any_class_handles(own, nullptr, code);
}

}  // namespace

namespace gfx {

/// News of a child goes up to every ancestor, each its current target in turn; an object's
/// callbacks follow its classes' handlers, which `Deliver` runs.
template <void (*Deliver)(const lv_obj_class_t*, lv_event_t*),
          void (Listeners::*Notify)(lv_event_t&)>
[[gnu::always_inline]] inline lv_result_t send(lv_obj_t* obj, lv_event_code_t code, void* param) {
    if (!obj) return LV_RESULT_OK;
    const bool bubbles = code == LV_EVENT_CHILD_CREATED || code == LV_EVENT_CHILD_DELETED;
    // News that nobody hears is not made at all.
    if (!bubbles && !may_be_handled(obj->class_p, code) && obj->node->listeners.empty()) {
        return LV_RESULT_OK;
    }
    lv_event_t event(obj, code, param);
    for (lv_obj_t* at = obj; at && !event.cancelled; at = bubbles ? at->parent : nullptr) {
        event.current_target = at;
        if (may_be_handled(at->class_p, code)) Deliver(at->class_p, &event);
        // A handler that deleted the object cancelled the event: nothing of it is read then.
        if (event.cancelled) break;
        Listeners& listeners = at->node->listeners;
        if (!listeners.empty()) (listeners.*Notify)(event);
    }
    return result_of(event);
}

}  // namespace gfx

bool gfx::runs_base_handler_alone(const lv_obj_t* obj, lv_event_code_t code) {
    return !any_class_handles(obj->class_p, &lv_obj_class, code) && obj->node->listeners.empty();
}

lv_result_t lv_obj_send_event(lv_obj_t* obj, lv_event_code_t code, void* param) {
    return gfx::send<gfx::run_any_handlers, &gfx::Listeners::notify>(obj, code, param);
}

template <lv_event_code_t Code>
lv_result_t gfx::send_event(lv_obj_t* obj, void* param) {
    return send<run_handlers_of<Code>, &Listeners::notify_of<Code>>(obj, Code, param);
}

// The codes that the library sends, each with its own send and its own adding of callbacks.
#define GFX_SENT_EVENT_CODES(X) \
    X(LV_EVENT_SCROLL_BEGIN)    \
    X(LV_EVENT_SCROLL_END)      \
    X(LV_EVENT_SCROLL)          \
    X(LV_EVENT_FOCUSED)         \
    X(LV_EVENT_DEFOCUSED)       \
    X(LV_EVENT_DRAW_MAIN)       \
    X(LV_EVENT_DRAW_POST)       \
    X(LV_EVENT_DELETE)          \
    X(LV_EVENT_CHILD_CHANGED)   \
    X(LV_EVENT_CHILD_CREATED)   \
    X(LV_EVENT_CHILD_DELETED)   \
    X(LV_EVENT_SIZE_CHANGED)    \
    X(LV_EVENT_STYLE_CHANGED)   \
    X(LV_EVENT_LAYOUT_CHANGED)  \
    X(LV_EVENT_GET_SELF_SIZE)

lv_result_t lv_obj_event_base(const lv_obj_class_t* class_p, lv_event_t* event) {
    if (event->cancelled) return LV_RESULT_INVALID;
    if (class_p) call_base_handler(class_p, event);
    return result_of(*event);
}

// A function of its own for each filter, so that the stack report finds who adds what for a code.
template <lv_event_code_t Filter>
[[gnu::noipa]] lv_event_dsc_t* gfx::add_event_cb(lv_obj_t* obj, lv_event_cb_t callback,
                                                 void* user_data) {
    return obj->node->listeners.add(callback, Filter, user_data);
}

#define GFX_INSTANTIATE_FOR(code)                                 \
    template lv_result_t gfx::send_event<code>(lv_obj_t*, void*); \
    template lv_event_dsc_t* gfx::add_event_cb<code>(lv_obj_t*, lv_event_cb_t, void*);
GFX_SENT_EVENT_CODES(GFX_INSTANTIATE_FOR)
#undef GFX_INSTANTIATE_FOR
#undef GFX_SENT_EVENT_CODES
template lv_event_dsc_t* gfx::add_event_cb<LV_EVENT_ALL>(lv_obj_t*, lv_event_cb_t, void*);

lv_event_dsc_t* lv_obj_add_event_cb(lv_obj_t* obj, lv_event_cb_t callback, lv_event_code_t filter,
                                    void* user_data) {
    return obj->node->listeners.add(callback, filter, user_data);
}

uint32_t lv_obj_remove_event_cb(lv_obj_t* obj, lv_event_cb_t callback) {
    return obj->node->listeners.remove(callback, std::nullopt);
}

uint32_t lv_obj_remove_event_cb_with_user_data(lv_obj_t* obj, lv_event_cb_t callback,
                                               void* user_data) {
    return obj->node->listeners.remove(callback, user_data);
}

lv_event_code_t lv_event_get_code(lv_event_t* event) {
    return event->code;
}

void* lv_event_get_target(lv_event_t* event) {
    return event->target;
}

lv_obj_t* lv_event_get_target_obj(lv_event_t* event) {
    return static_cast<lv_obj_t*>(event->target);
}

void* lv_event_get_current_target(lv_event_t* event) {
    return event->current_target;
}

lv_obj_t* lv_event_get_current_target_obj(lv_event_t* event) {
    return static_cast<lv_obj_t*>(event->current_target);
}

void* lv_event_get_param(lv_event_t* event) {
    return event->param;
}

void* lv_event_get_user_data(lv_event_t* event) {
    return event->user_data;
}

lv_layer_t* lv_event_get_layer(lv_event_t* event) {
    const bool draws = event->code == LV_EVENT_DRAW_MAIN || event->code == LV_EVENT_DRAW_POST;
    return draws ? static_cast<lv_layer_t*>(event->param) : nullptr;
}

lv_anim_t* lv_event_get_scroll_anim(lv_event_t* event) {
    return event->code == LV_EVENT_SCROLL_BEGIN ? static_cast<lv_anim_t*>(event->param) : nullptr;
}
