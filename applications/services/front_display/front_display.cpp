/*
 * Keeps the LED matrix showing the newest frame at the wanted brightness and follows its supply on
 * and off. The state belongs to the thread of one event loop: callers' requests reach it as posted
 * closures, interrupts and the power service set event bits, and a timer drives the fades. These
 * paths lead to `send_pending_frame`, which sends only while the driver is idle and
 * `frame_pending_` is set. What changes during a transfer therefore waits until the end of that
 * transfer is reported.
 */
#include "applications/services/front_display/front_display.h"

#include <algorithm>
#include <optional>

#include "applications/services/front_display/driver.h"
#include "applications/services/power/power.h"
#include "lib/daxo/daxo.h"
#include "ports/cpu.h"
#include "targets/k21/daxo_hal/daxo_hal_display.h"

namespace {

constexpr char kTag[] = "FrontDisplaySrv";
constexpr uint32_t kQueueSize = 8;
constexpr uint32_t kSupplySettleMs = 50;
constexpr daxo::Milliseconds kFadeTick = 16ms;
constexpr int kFadeSteps = 12;

/// What interrupts and callbacks report. Unlike a message, a bit always finds room.
enum Event : uint32_t {
    EventFrameSent = 1 << 0,
    EventLineFell = 1 << 1,
    EventLineRose = 1 << 2,
    EventBatteryReady = 1 << 3,
};

}  // namespace

struct FrontDisplaySrv {
    FrontDisplaySrv() {
        daxo_event_loop_set_custom_event_callback(loop_, daxo::thunk<&FrontDisplaySrv::on_events>,
                                                  this);
        daxo_hal_display_power_pin_init();
        daxo_hal_display_power_enable();
        daxo_hal_display_power_pin_attach_callback(daxo::thunk<&FrontDisplaySrv::on_edge>, this);
        daxo_delay_ms(kSupplySettleMs);

        // USB alone may not carry the LEDs' current.
        power_subscription_.emplace(power_get_pubsub(power_),
                                    daxo::bind<&FrontDisplaySrv::on_power_event>(this));
        // Asked only after subscribing, so a battery found between the two steps still raises
        // `EventBatteryReady`. If that event comes although the driver was started here,
        // `power_up` returns at once.
        if (power_is_battery_ready(power_)) {
            driver_.start(brightness());
            power_subscription_.reset();
        }
    }

    void run() { loop_.run(); }

    /// Runs `change` on the service's thread, and shows what it has changed.
    template <typename Change>
    void post(Change change) {
        // `change` is copied into the request, since most callers return before the loop runs it.
        requests_.post([this, change] {
            change();
            send_pending_frame();
        });
    }

    // These are for `post`.

    void take_frame(const uint8_t* pixels) {
        // `blanked_` is set from the first moment of a fade-out, so the picture that later fades
        // in is the one held when blanking began, unless a new one is drawn after unblanking.
        if (blanked_) return;
        driver_.take_frame(pixels);
        frame_pending_ = true;
    }

    void set_brightness(uint8_t percent) {
        target_brightness_ = std::min(percent, front_display::kMaxBrightness);
        // While blanked this applies the fade's level, not the new target. Setting 60 on a fully
        // blanked matrix keeps it at 0, and the next fade-in climbs to 60 in steps of 5.
        apply_brightness(brightness());
    }

    void set_blanked(bool blanked) {
        if (std::exchange(blanked_, blanked) == blanked) return;
        // A fade under way turns round where it is.
        if (std::exchange(fading_, true)) return;
        fade_brightness_ = blanked ? target_brightness_ : 0;
        fade_timer_.start(kFadeTick);
    }

    void sleep() {
        asleep_ = true;
        // With the driver stopped there is nothing to blacken; `asleep_` alone makes `power_up`
        // come back here after a later start.
        if (!driver_.is_started()) return;
        driver_.clear_frame();
        frame_pending_ = true;
        // The supply stays on until the black frame is out. If a transfer is under way, its end
        // first sends the black frame, and only the end after that cuts the power.
        driver_.enable_rows(false);
        power_off_pending_ = true;
    }

    void wake() {
        asleep_ = false;
        // If the line was low its edge restarts the matrix; otherwise only the rows are off.
        daxo_hal_display_power_enable();
        // A flag still set means the supply was never cut, so the chips kept their state and need
        // no restart.
        if (std::exchange(power_off_pending_, false)) driver_.enable_rows(true);
    }

private:
    void signal(Event event) { daxo_event_loop_set_custom_event(loop_, event); }
    void on_frame_sent() { signal(EventFrameSent); }
    void on_edge() { signal(daxo_hal_display_power_pin_read() ? EventLineRose : EventLineFell); }

    void on_power_event(const PowerEvent& event) {
        if (event.type == PowerEventBatteryPresent) signal(EventBatteryReady);
    }

    void on_events(uint32_t events) {
        // The black frame must have gone out: a transfer that ends before it was sent is another.
        if ((events & EventFrameSent) && driver_.is_idle() && power_off_pending_ &&
            !frame_pending_) {
            power_off_pending_ = false;
            daxo_hal_display_power_disable();
        }
        // Handled before the two causes for starting, so a fall and a rise reported together give
        // a stop and then a fresh start.
        if ((events & EventLineFell) && driver_.is_started()) driver_.stop();
        if (events & EventBatteryReady) {
            power_subscription_.reset();
            power_up();
        }
        // With both edges pending, only the level tells which was last.
        const bool waits_for_battery = power_subscription_.has_value();
        if ((events & EventLineRose) && daxo_hal_display_power_pin_read() && !waits_for_battery) {
            power_up();
        }
        send_pending_frame();
    }

    void power_up() {
        // The battery and a rising edge can both ask for a start in one round of events; the
        // second finds it done.
        if (driver_.is_started()) return;
        // The chips have no reset but their supply.
        daxo_hal_display_power_pin_interrupt_disable();
        daxo_hal_display_power_disable();
        daxo_delay_ms(kSupplySettleMs);
        daxo_hal_display_power_enable();
        daxo_delay_ms(kSupplySettleMs);
        // Off until the line is steady, so that this restart's own fall is not reported as
        // `EventLineFell`, which would stop the driver started below.
        daxo_hal_display_power_pin_interrupt_enable();

        driver_.start(brightness());
        frame_pending_ = true;
        // Asked for while there was nothing to switch off.
        if (asleep_) sleep();
    }

    void on_fade_tick() {
        // The end is read afresh at each tick, so a reversal or a new target during the fade is
        // followed. The timer stops one tick after the last level was applied.
        if (fade_brightness_ == (blanked_ ? 0 : target_brightness_)) {
            fading_ = false;
            fade_timer_.stop();
            return;
        }
        // From 100 a step is 100 / 12 = 8: the level passes 92, 84 and so on to 4, then is clamped
        // to 0 at the 13th tick, after 208 ms. A target below 12 would give a step of 0 and a fade
        // without end, hence the minimum of 1.
        const int step = std::max(1, target_brightness_ / kFadeSteps);
        fade_brightness_ = blanked_ ? std::max(fade_brightness_ - step, 0)
                                    : std::min<int>(fade_brightness_ + step, target_brightness_);
        apply_brightness(fade_brightness_);
        send_pending_frame();
    }

    uint8_t brightness() const { return blanked_ ? fade_brightness_ : target_brightness_; }

    void apply_brightness(uint8_t percent) {
        driver_.set_brightness(percent);
        // The pulse widths in the encoded frame depend on the brightness, so even an unchanged
        // picture must be sent again.
        frame_pending_ = true;
    }

    void send_pending_frame() {
        // The order of the two tests matters: while the driver is busy the flag is not touched,
        // and the event at the transfer's end finds it still set.
        if (!driver_.is_idle() || !std::exchange(frame_pending_, false)) return;
        driver_.send_frame();
        cpu_mark_work("front display: frame sent");
    }

    // Declared first because the requests and the fade timer are built on it, and so destroyed
    // after them.
    daxo::EventLoop loop_;
    daxo::Requests requests_{loop_, kQueueSize};
    daxo::LoopTimer fade_timer_{loop_, daxo::bind<&FrontDisplaySrv::on_fade_tick>(this),
                                DaxoEventLoopTimerTypePeriodic};
    daxo::Record<Power> power_{RECORD_POWER};
    // Held only until a battery is found; `on_events` takes its presence as the reason to ignore a
    // rising line.
    std::optional<daxo::Subscription<PowerEvent>> power_subscription_;
    FrontDisplayDriver driver_{daxo::bind<&FrontDisplaySrv::on_frame_sent>(this)};

    bool frame_pending_ =
        false;  ///< The LEDs do not show the driver's frame at this brightness yet.

    uint8_t target_brightness_ = front_display::kMaxBrightness;
    uint8_t fade_brightness_ = 0;
    bool blanked_ = false;
    bool fading_ = false;

    bool asleep_ = false;
    bool power_off_pending_ = false;  ///< At the end of the present transfer.
};

void front_display_draw(FrontDisplaySrv* instance, const uint8_t* frame_buffer) {
    daxo_check(instance && frame_buffer);
    daxo::Reply<> taken;
    instance->post([=, &taken] {
        // The reply goes out right after the copy, before the frame is encoded and sent, so the
        // caller does not wait for the LEDs.
        instance->take_frame(frame_buffer);
        taken.send();
    });
    // The closure refers to `taken` on this stack and to the caller's buffer, so neither may go
    // before the reply.
    taken.wait();
}

void front_display_set_brightness(FrontDisplaySrv* instance, FrontDisplayBrightness brightness) {
    daxo_check(instance);
    instance->post([=] { instance->set_brightness(brightness.val); });
}

void front_display_set_blanked(FrontDisplaySrv* instance, bool blanked) {
    daxo_check(instance);
    instance->post([=] { instance->set_blanked(blanked); });
}

void front_display_sleep_mode(FrontDisplaySrv* instance, bool sleep) {
    daxo_check(instance);
    instance->post([=] { sleep ? instance->sleep() : instance->wake(); });
}

int32_t front_display_srv(void*) {
    auto* instance = new FrontDisplaySrv;
    // Published only once the constructor is through, so nobody can post to a half-built service.
    daxo_record_create(RECORD_FRONT_DISPLAY, instance);
    DAXO_LOG_I(kTag, "Front Display Service started");
    instance->run();
    return 0;
}
