/// How a kernel object and an event loop know of each other. Private to the runtime.
#pragma once

#include "lib/daxo/core/event_loop.h"

struct DaxoEventLoopItem;

/// Part of each object that can be watched: who is watching.
struct DaxoEventLoopLink {
    DaxoEventLoopItem* item_in = nullptr;
    DaxoEventLoopItem* item_out = nullptr;

    bool unused() const { return !item_in && !item_out; }
};

/// One constant for each kind of object.
struct DaxoEventLoopContract {
    DaxoEventLoopLink* (*get_link)(DaxoEventLoopObject* object);

    /// Whether the condition of a direction, In or Out, holds now.
    bool (*get_level)(DaxoEventLoopObject* object, DaxoEventLoopEvent direction);
};

extern const DaxoEventLoopContract daxo_event_flag_event_loop_contract;
extern const DaxoEventLoopContract daxo_message_queue_event_loop_contract;
extern const DaxoEventLoopContract daxo_semaphore_event_loop_contract;
extern const DaxoEventLoopContract daxo_stream_buffer_event_loop_contract;

/// The contract of a type with the members `link`, `has_content()` and `has_room()`.
template <typename Object>
inline constexpr DaxoEventLoopContract kEventLoopContractOf = {
    .get_link = [](DaxoEventLoopObject* object) { return &static_cast<Object*>(object)->link; },
    .get_level =
        [](DaxoEventLoopObject* object, DaxoEventLoopEvent direction) {
            auto* self = static_cast<Object*>(object);
            return direction == DaxoEventLoopEventIn ? self->has_content() : self->has_room();
        },
};

/// Wakes the watcher of that direction, if there is one. Any context; allocates nothing.
///
/// The operation that is announced may have woken a thread that will free the object. Let no thread
/// switch fall between the two.
void daxo_event_loop_link_notify(DaxoEventLoopLink* link, DaxoEventLoopEvent direction);
