#pragma once

#include <optional>

#include "lib/graphics/api/event.h"

/// Events in flight form a stack, through which they learn that their target was deleted.
struct _lv_event_t {
    _lv_event_t(void* target, lv_event_code_t code, void* param);
    ~_lv_event_t();
    _lv_event_t(const _lv_event_t&) = delete;
    lv_event_t& operator=(const lv_event_t&) = delete;

    void* const target;
    void* current_target;
    const lv_event_code_t code;
    void* const param;
    void* user_data = nullptr;
    bool cancelled = false;
    lv_event_t* const outer;
    const uint32_t depth;          ///< 1 for an event sent outside of any other, 2 within one, ...
    const void* walked = nullptr;  ///< The list whose callbacks are being called for it.
};

struct lv_event_dsc_t {
    lv_event_cb_t callback;  ///< Null once removed.
    void* user_data;
    lv_event_code_t filter;
    lv_event_dsc_t* next = nullptr;
};

namespace gfx {

/// The callbacks added to one object or display. Its owner cancels its events before it goes.
class Listeners {
public:
    Listeners() = default;
    ~Listeners();
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;

    /// The entry stays where it is until it is removed.
    lv_event_dsc_t* add(lv_event_cb_t callback, lv_event_code_t filter, void* user_data);
    uint32_t remove(lv_event_cb_t callback, std::optional<void*> user_data);
    /// The list may be gone afterwards; the event is cancelled then.
    void notify(lv_event_t& event);
    /// The same for an event of `Code`, a function of each code's own: the stack check follows it
    /// to the callbacks added for that code or for all.
    template <lv_event_code_t Code>
    void notify_of(lv_event_t& event);

    /// Most objects have no callbacks, and an event goes up through many of them.
    bool empty() const { return first_ == nullptr; }

    /// Cancels the events in flight that target `owner` or are being delivered to it.
    static void cancel_events_of(const void* owner);

private:
    void call_callbacks(lv_event_t& event);
    void drop_removed();

    // Every object has one, so it holds no more than its first entry. A list of its own, not a
    // vector of them: most objects have no callbacks, and each node pays for the room that an empty
    // vector takes.
    lv_event_dsc_t* first_ = nullptr;
};

/// Whether a send of `code` to `obj` would run its base class's handler alone: no class above the
/// base has one for the code, and the object has no callbacks.
bool runs_base_handler_alone(const lv_obj_t* obj, lv_event_code_t code);

/// What a send of LV_EVENT_DRAW_MAIN or LV_EVENT_DRAW_POST does: most objects of a frame have only
/// the base class's handler, which is called without the send.
void draw_main(lv_obj_t* obj, lv_layer_t* layer);
void draw_post(lv_obj_t* obj, lv_layer_t* layer);

}  // namespace gfx
