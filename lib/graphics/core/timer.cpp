/*
 * Runs timers from a linked list on the thread that calls lv_timer_handler(). A pass holds the
 * lock, runs what is due, then publishes the shortest wait in two atomics, from which
 * lv_timer_periodic_handler() decides without the lock whether a pass is needed. Changes that may
 * bring a run forward set that wait to zero. The functions that change timers take no lock
 * themselves.
 */
#include <algorithm>
#include <atomic>

#include "lib/graphics/api/anim.h"
#include "lib/graphics/api/system.h"
#include "lib/graphics/extensions.h"

struct _lv_timer_t {
    lv_timer_cb_t callback;
    void* user_data;
    uint32_t period;
    uint32_t last_run;
    // Negative repeats without end; 0 deletes the timer when it next falls due, without a call.
    int32_t runs_left = -1;
    bool paused = false;
    lv_timer_t* next = nullptr;

    // The clamp makes a late timer 0 instead of wrapping: with period 100, 50 ms elapsed leave 50,
    // and 250 leave 0.
    uint32_t time_left(uint32_t now) const { return period - std::min(period, now - last_run); }
};

namespace {

constinit lv_timer_t* timers = nullptr;

// Where the pass stands; deleting a timer keeps both valid.
constinit lv_timer_t* running = nullptr;
constinit lv_timer_t* upcoming = nullptr;

// Read without the lock, so that an idle library costs its thread next to nothing.
constinit std::atomic<uint32_t> idle_for = 0;
constinit std::atomic<uint32_t> idle_since = 0;

void end_idle() {
    idle_for.store(0, std::memory_order_relaxed);
}

void run_if_due(lv_timer_t* timer) {
    const uint32_t now = lv_tick_get();
    if (timer->paused || timer->time_left(now) > 0) return;

    // A late run is not made up for: the next period counts from now.
    timer->last_run = now;
    running = timer;
    if (timer->runs_left != 0) {
        // Counted before the call, so that a repeat count set by the callback itself stands.
        if (timer->runs_left > 0) --timer->runs_left;
        if (timer->callback) timer->callback(timer);
    }
    // A callback that deleted its own timer left `running` null, and then `timer` must not be
    // read.
    if (running && timer->runs_left == 0) lv_timer_delete(timer);
    running = nullptr;
}

}  // namespace

uint32_t lv_timer_handler() {
    lv_lock();
    for (lv_timer_t* timer = timers; timer; timer = upcoming) {
        // Taken before the run, which may free `timer`. Timers created meanwhile go to the head
        // and wait for the next pass.
        upcoming = timer->next;
        run_if_due(timer);
    }

    // Measured after all callbacks, so the wait includes timers that they created or changed.
    const uint32_t now = lv_tick_get();
    uint32_t wait = LV_NO_TIMER_READY;
    for (const lv_timer_t* timer = timers; timer; timer = timer->next) {
        if (!timer->paused) wait = std::min(wait, timer->time_left(now));
    }
    idle_since.store(now, std::memory_order_relaxed);
    idle_for.store(wait, std::memory_order_relaxed);
    lv_unlock();
    return wait;
}

uint32_t lv_timer_get_time_until_due() {
    const uint32_t wait = idle_for.load(std::memory_order_relaxed);
    if (wait == LV_NO_TIMER_READY) return wait;
    return wait - std::min(wait, lv_tick_elaps(idle_since.load(std::memory_order_relaxed)));
}

void lv_timer_periodic_handler() {
    if (lv_timer_get_time_until_due() == 0) lv_timer_handler();
}

lv_timer_t* lv_timer_create(lv_timer_cb_t callback, uint32_t period, void* user_data) {
    // Newest first: what an application's timer changes is drawn in the same pass.
    timers = new lv_timer_t{.callback = callback,
                            .user_data = user_data,
                            .period = period,
                            .last_run = lv_tick_get(),
                            .next = timers};
    end_idle();
    return timers;
}

void lv_timer_delete(lv_timer_t* timer) {
    lv_timer_t** link = &timers;
    while (*link != timer) link = &(*link)->next;
    *link = timer->next;
    if (running == timer) running = nullptr;
    if (upcoming == timer) upcoming = timer->next;
    delete timer;
}

void lv_timer_pause(lv_timer_t* timer) {
    timer->paused = true;
}

void lv_timer_resume(lv_timer_t* timer) {
    // last_run was kept, so a timer paused for longer than its period is due at once.
    timer->paused = false;
    end_idle();
}

bool lv_timer_get_paused(lv_timer_t* timer) {
    return timer->paused;
}

void lv_timer_set_period(lv_timer_t* timer, uint32_t period) {
    timer->period = period;
    end_idle();
}

void lv_timer_set_repeat_count(lv_timer_t* timer, int32_t count) {
    timer->runs_left = count;
}

void lv_timer_ready(lv_timer_t* timer) {
    timer->last_run = lv_tick_get() - timer->period;
    end_idle();
}

void lv_timer_reset(lv_timer_t* timer) {
    // This can only put the run off, so the published wait may stay: at worst a pass comes early.
    timer->last_run = lv_tick_get();
}

void* lv_timer_get_user_data(lv_timer_t* timer) {
    return timer->user_data;
}
