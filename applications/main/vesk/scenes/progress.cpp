// After a phase of an interval run: how many of its kind are done.
#include "applications/main/vesk/animate_pos.h"
#include "applications/main/vesk/scenes/scenes.h"
#include "applications/main/vesk/widgets/progress_counter.h"
#include "applications/main/vesk/widgets/progress_view.h"

namespace vesk {

namespace {

// Shows for two seconds how many work or rest phases are done, then opens Next, or does so at once
// on Start. Both the counter and the bars are worked out from one copy of the run, in which state
// and index already belong to the waiting phase. The phase that has just ended is therefore of the
// other kind.
constexpr auto kDuration = 2s;

struct ProgressScene {
    void on_enter() {
        const VeskTimerRunInfo run = app.run_info();
        const uint32_t waiting = run.current_interval_idx;
        const uint32_t cycles = run.config.interval.cycles_count;
        const bool was_rest = run.state == VeskTimerStateWork;
        // Work has the even indices and rest the odd ones. With 3 waiting, phases 0 to 2 are over
        // and (3 + 1) / 2 = 2 of them were work. With 4 waiting, 4 / 2 = 2 were rests.
        const uint32_t done = was_rest ? waiting / 2 : (waiting + 1) / 2;
        // An index of 0 gives done == 0 in either state, so waiting - 1 below cannot wrap around.
        if (!has_intervals(run.config) || done == 0) {
            return app.return_to_start(VeskTransitionTypeDefault);
        }

        {
            const auto lock = app.lock();
            app.bind_keys(kStartKey);
            // No rest follows the last work phase, so 4 cycles have 4 work phases but 3 rests.
            add_counter(done, was_rest ? cycles - 1 : cycles);
            add_bars(waiting - 1, cycles);
        }
        app.run_later(kDuration, daxo::bind<&ProgressScene::on_timeout>(this));
        app.start_transition();
    }

    void on_event(uint32_t event) {
        switch (event) {
        case VeskCustomEventStartShortPressed:
            return app.open(VeskAppSceneIdNext, VeskTransitionTypeSkip);
        // The run has been ended elsewhere, and a Stop now could hit the one that follows it.
        case VeskCustomEventReturnToStart: return app.return_to_start(VeskTransitionTypeDefault);
        }
    }

    bool on_back() {
        app.stop_run();
        return true;
    }

    App& app;

private:
    void add_counter(uint32_t done, uint32_t total) {
        ProgressCounter* counter = progress_counter_alloc(app.front());
        progress_counter_set_values(counter, done, total);
        widget_set_align(progress_counter_get_base(counter), AlignTopMid);
        widget_set_pos_y(progress_counter_get_base(counter), 3);
    }

    void add_bars(uint32_t ended_phase, uint32_t cycles) {
        ProgressView* view = progress_view_alloc(app.front());
        progress_view_set_progress(view, ended_phase, cycles, false);
        widget_set_align(progress_view_get_base(view), AlignBottomMid);
        animate_pos_y(progress_view_get_base(view), -6, 0, 300);
    }

    void on_timeout() { app.open(VeskAppSceneIdNext, VeskTransitionTypeAutomatic); }
};

}  // namespace

constinit const Scene progress_scene = app_scene<ProgressScene>();

}  // namespace vesk
