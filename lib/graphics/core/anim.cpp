/*
 * Moves values from a start to an end over time and hands them to setter callbacks.
 * lv_anim_start() copies the caller's description into a linked list; a shared timer calls
 * gfx::step_animations(), which advances the live entries, asks each one's path for a value and
 * passes it on. Callbacks may start or delete animations meanwhile, so the busy counter keeps
 * entries in memory while a callback runs, and sweep() frees the marked ones later. A sweep that
 * leaves the list empty pauses the timer until the next start.
 */
#include "lib/graphics/core/anim.h"

#include <algorithm>
#include <utility>

#include "lib/graphics/api/anim.h"
#include "lib/graphics/api/system.h"
#include "lib/graphics/core/painting.h"

namespace {

/// Callbacks may delete any animation, so deletion only marks it; the next sweep frees it.
struct Running {
    lv_anim_t anim;
    uint32_t last_step;
    Running* next;
    bool started = false;
    // False until the first value is set, so that this one reaches the setter even if it equals
    // the initial current_value.
    bool applied = false;
    bool deleted = false;
};

constinit Running* animations = nullptr;
constinit lv_timer_t* timer = nullptr;
/// How many callers are inside a callback, and so hold a pointer into the list.
constinit unsigned busy = 0;

void sweep() {
    if (busy > 0) return;
    for (Running** link = &animations; *link;) {
        if ((*link)->deleted) {
            delete std::exchange(*link, (*link)->next);
        } else {
            link = &(*link)->next;
        }
    }
    if (!animations && timer) lv_timer_pause(timer);
}

// A null `var` or `exec_cb` matches any, so two nulls match every entry not yet marked deleted.
bool matches(const Running& entry, void* var, lv_anim_exec_xcb_t exec_cb) {
    return !entry.deleted && (!var || entry.anim.var == var) &&
           (!exec_cb || entry.anim.exec_cb == exec_cb);
}

/// Those still waiting to start are a sequence, not rivals.
void delete_rivals(const Running& winner) {
    const lv_anim_t& anim = winner.anim;
    if (!anim.exec_cb) return;
    for (Running* other = animations; other; other = other->next) {
        // Example: A runs, and B, on the same variable and setter, waits 500 ms with early_apply
        // off. Starting B leaves A alone; B's first step after the delay ends A.
        if (other != &winner && other->anim.var == anim.var &&
            other->anim.exec_cb == anim.exec_cb && (other->started || other->anim.early_apply)) {
            other->deleted = true;
        }
    }
}

[[gnu::always_inline]] inline void set_value(Running& entry, int32_t value) {
    lv_anim_t& anim = entry.anim;
    if (entry.applied && value == anim.current_value) return;
    entry.applied = true;
    anim.current_value = value;
    if (anim.exec_cb) anim.exec_cb(anim.var, value);
    // The first setter may have deleted this animation; its memory still stands, but the second
    // setter must not run.
    if (anim.custom_exec_cb && !entry.deleted) anim.custom_exec_cb(&anim, value);
}

// A step and a start set their values in functions of their own, so that the stack report tells
// them apart: a start calls the setters that its starter gave, a step those of any animation.
[[gnu::noipa]] void apply(Running& entry, int32_t value) {
    set_value(entry, value);
}

[[gnu::noipa]] void apply_at_start(Running& entry, int32_t value) {
    set_value(entry, value);
}

// A forward phase that will play back uses up no repeat. With duration 500, reverse_duration 200
// and repeat_cnt 2, the first end swaps values and durations and plays back for 200 ms; the second
// lowers repeat_cnt to 1 and swaps both again; the next playback's end completes the animation.
void finish_run(Running& entry) {
    lv_anim_t& anim = entry.anim;
    // The flag is needed beside reverse_duration: after a forward phase of 0 ms, the swap leaves
    // reverse_duration at 0 during the playback.
    const bool plays_back = anim.reverse_duration > 0 || anim.reverse_play_in_progress;
    const bool turns_back = plays_back && !anim.reverse_play_in_progress;
    if (!turns_back && anim.repeat_cnt != LV_ANIM_REPEAT_INFINITE) {
        if (anim.repeat_cnt <= 1) {
            entry.deleted = true;
            if (anim.completed_cb) anim.completed_cb(&anim);
            return;
        }
        --anim.repeat_cnt;
    }
    if (plays_back) {
        anim.reverse_play_in_progress = turns_back;
        std::swap(anim.start_value, anim.end_value);
        anim.duration = int32_t(std::exchange(anim.reverse_duration, uint32_t(anim.duration)));
    }
    // The next phase counts from this step: the time past this phase's end is not carried over.
    const uint32_t delay = turns_back ? anim.reverse_delay : anim.repeat_delay;
    anim.act_time = -int32_t(std::min<uint32_t>(delay, INT32_MAX));
}

void step(Running& entry, uint32_t now) {
    lv_anim_t& anim = entry.anim;
    // The unsigned difference stays right when the tick counter wraps past zero. A negative
    // act_time is delay still to wait: -300 with 20 ms passed gives -280, and no value is set yet.
    const int64_t time = int64_t(anim.act_time) + (now - std::exchange(entry.last_step, now));
    anim.act_time = int32_t(std::min<int64_t>(time, anim.duration));
    if (time < 0) return;

    if (!std::exchange(entry.started, true)) {
        delete_rivals(entry);
        if (anim.start_cb) anim.start_cb(&anim);
        if (entry.deleted) return;
    }
    apply(entry, anim.path_cb(&anim));
    if (!entry.deleted && time >= anim.duration) finish_run(entry);
}

}  // namespace

void gfx::step_animations() {
    if (busy > 0) return;
    ++busy;
    const uint32_t now = lv_tick_get();
    // An animation started by a callback goes in at the head, behind this walk, and has its first
    // step in a later one.
    for (Running* entry = animations; entry; entry = entry->next) {
        if (!entry->deleted) step(*entry, now);
    }
    --busy;
    sweep();
}

void lv_anim_set_var(lv_anim_t* a, void* var) {
    a->var = var;
}
void lv_anim_set_user_data(lv_anim_t* a, void* data) {
    a->user_data = data;
}
void* lv_anim_get_user_data(const lv_anim_t* a) {
    return a->user_data;
}
void lv_anim_set_exec_cb(lv_anim_t* a, lv_anim_exec_xcb_t cb) {
    a->exec_cb = cb;
}
void lv_anim_set_path_cb(lv_anim_t* a, lv_anim_path_cb_t cb) {
    a->path_cb = cb;
}
void lv_anim_set_start_cb(lv_anim_t* a, lv_anim_start_cb_t cb) {
    a->start_cb = cb;
}
void lv_anim_set_duration(lv_anim_t* a, uint32_t ms) {
    a->duration = int32_t(ms);
}
void lv_anim_set_delay(lv_anim_t* a, uint32_t ms) {
    // The delay is stored as negative elapsed time: 300 gives -300, and step() counts up to 0
    // before it starts.
    a->act_time = int32_t(0 - ms);
}
void lv_anim_set_reverse_duration(lv_anim_t* a, uint32_t ms) {
    a->reverse_duration = ms;
}
void lv_anim_set_reverse_delay(lv_anim_t* a, uint32_t ms) {
    a->reverse_delay = ms;
}
void lv_anim_set_repeat_count(lv_anim_t* a, uint32_t count) {
    a->repeat_cnt = count;
}
void lv_anim_set_repeat_delay(lv_anim_t* a, uint32_t ms) {
    a->repeat_delay = ms;
}
void lv_anim_set_early_apply(lv_anim_t* a, bool enable) {
    a->early_apply = enable;
}

void lv_anim_set_custom_exec_cb(lv_anim_t* a, lv_anim_custom_exec_cb_t cb) {
    a->custom_exec_cb = cb;
}

void lv_anim_set_completed_cb(lv_anim_t* a, lv_anim_completed_cb_t cb) {
    a->completed_cb = cb;
}

void lv_anim_set_values(lv_anim_t* a, int32_t start, int32_t end) {
    a->start_value = start;
    a->end_value = end;
}

void lv_anim_set_bezier3_param(lv_anim_t* a, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    a->parameter.bezier3 = {x1, y1, x2, y2};
}

void lv_anim_init(lv_anim_t* anim) {
    *anim = {};
    anim->duration = 500;
    anim->end_value = 100;
    anim->repeat_cnt = 1;
    anim->early_apply = true;
    anim->path_cb = lv_anim_path_linear;
}

lv_anim_t* lv_anim_start(const lv_anim_t* anim) {
    gfx::refuse_while_painting("animated");
    LV_ASSERT_MSG(anim->path_cb, "An animation needs a path; lv_anim_init() gives it one");
    if (!timer) {
        timer = lv_timer_create([](lv_timer_t*) { gfx::step_animations(); }, LV_DEF_REFR_PERIOD,
                                nullptr);
    }
    // Copied before the sweep, which could free the entry that `anim` points to if it came from
    // this list.
    auto* entry = new Running{*anim, lv_tick_get(), nullptr};
    sweep();
    entry->next = std::exchange(animations, entry);
    entry->anim.duration = std::max<int32_t>(entry->anim.duration, 0);
    lv_timer_resume(timer);

    // An animation of no duration has its end value at once; it completes at the next step.
    const bool at_once = entry->anim.duration == 0;
    if (entry->anim.early_apply || at_once) {
        delete_rivals(*entry);
        ++busy;
        apply_at_start(*entry, at_once ? entry->anim.end_value : entry->anim.start_value);
        --busy;
    }
    // No sweep comes before this: if a setter has just deleted the animation, the pointer still
    // leads to its memory until the next one.
    return &entry->anim;
}

// Frees at once unless a callback is running. completed_cb is not called.
bool lv_anim_delete(void* var, lv_anim_exec_xcb_t exec_cb) {
    bool found = false;
    for (Running* entry = animations; entry; entry = entry->next) {
        if (matches(*entry, var, exec_cb)) found = entry->deleted = true;
    }
    if (found) sweep();
    return found;
}

lv_anim_t* lv_anim_get(void* var, lv_anim_exec_xcb_t exec_cb) {
    for (Running* entry = animations; entry; entry = entry->next) {
        // Unlike in lv_anim_delete(), a null `var` finds only animations whose variable is null.
        if (entry->anim.var == var && matches(*entry, var, exec_cb)) return &entry->anim;
    }
    return nullptr;
}

uint16_t lv_anim_count_running() {
    uint16_t count = 0;
    for (const Running* entry = animations; entry; entry = entry->next) count += !entry->deleted;
    return count;
}
