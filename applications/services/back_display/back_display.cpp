#include "applications/services/back_display/back_display.h"

#include <algorithm>
#include <array>

#include "applications/services/back_display/pack.h"
#include "lib/daxo/daxo.h"
#include "lib/drivers/ssd1320/ssd1320.h"
#include "ports/cpu.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"

namespace {

constexpr uint8_t kStartContrast = 25;

enum BackDisplayEvent : uint32_t {
    BackDisplayEventDraw = 1 << 0,
    BackDisplayEventTearing = 1 << 1,
    BackDisplayEventUpdateContrast = 1 << 2,
    BackDisplayEventUpdateGamma = 1 << 3,
    BackDisplayEventUpdateSleep = 1 << 4,
};

using back_display::PackedFrame;

}  // namespace

struct BackDisplaySrv {
    BackDisplaySrv() {
        daxo_event_loop_set_custom_event_callback(loop_, daxo::thunk<&BackDisplaySrv::on_events>,
                                                  this);
        ssd1320_init();
        ssd1320_set_contrast(contrast_);
        daxo_hal_gpio_init_simple(&gpio_back_display_fr, GpioModeInterruptRise);
        daxo_hal_gpio_add_int_callback(&gpio_back_display_fr,
                                       daxo::thunk<&BackDisplaySrv::on_tearing_edge>, this);
    }

    void run() { loop_.run(); }

    void draw(const uint8_t* pixels) {
        {
            const daxo::Lock lock{buffers_mutex_};
            back_display::pack(pixels, *draw_buffer_);
            drawn_ = true;
        }
        signal(BackDisplayEventDraw);
        cpu_mark_work("back display: frame sent");
    }

    void set_contrast(uint8_t contrast) {
        change(BackDisplayEventUpdateContrast, [&] { contrast_ = contrast; });
    }

    void set_gamma_table(const BackDisplayGammaTable& table) {
        change(BackDisplayEventUpdateGamma,
               [&] { std::ranges::copy(table.data, gamma_table_.data); });
    }

    void sleep_mode(bool sleep) {
        change(BackDisplayEventUpdateSleep, [&] {
            if (sleep) {
                ++sleep_holders_;
            } else if (sleep_holders_ > 0) {
                --sleep_holders_;
            }
        });
    }

private:
    void signal(BackDisplayEvent event) { daxo_event_loop_set_custom_event(loop_, event); }
    void on_tearing_edge() { signal(BackDisplayEventTearing); }

    template <typename Change>
    void change(BackDisplayEvent event, Change change_property) {
        {
            const daxo::Lock lock{property_mutex_};
            change_property();
        }
        signal(event);
    }

    void on_events(uint32_t events) {
        if (events & BackDisplayEventDraw) take_frame();

        // The panel has just begun a refresh; a write started later would show half of two frames.
        if ((events & BackDisplayEventTearing) && std::exchange(dirty_, false)) {
            ssd1320_draw(send_buffer_->data());
        }

        const daxo::Lock lock{property_mutex_};
        if (events & BackDisplayEventUpdateContrast) ssd1320_set_contrast(contrast_);
        if (events & BackDisplayEventUpdateGamma) ssd1320_set_grayscale_table(&gamma_table_);
        if (events & BackDisplayEventUpdateSleep) ssd1320_sleep_mode(sleep_holders_ != 0);
    }

    void take_frame() {
        const daxo::Lock lock{buffers_mutex_};
        // The event can be for a frame that the last swap has taken along already.
        if (!std::exchange(drawn_, false)) return;
        std::swap(send_buffer_, draw_buffer_);
        dirty_ = true;
    }

    daxo::EventLoop loop_;

    std::array<PackedFrame, 2> buffers_;
    PackedFrame* send_buffer_ = &buffers_[0];
    bool dirty_ = false;  ///< The panel has not got `send_buffer_` yet.

    daxo::Mutex buffers_mutex_;
    PackedFrame* draw_buffer_ = &buffers_[1];
    bool drawn_ = false;  ///< `draw_buffer_` is newer than `send_buffer_`.

    daxo::Mutex property_mutex_;
    uint8_t contrast_ = kStartContrast;
    SSD1320GrayscaleTable gamma_table_{};
    size_t sleep_holders_ = 0;
};

void back_display_draw(BackDisplaySrv* instance, const uint8_t* data) {
    daxo_check(instance && data);
    instance->draw(data);
}

void back_display_set_contrast(BackDisplaySrv* instance, BackDisplayContrast contrast) {
    daxo_check(instance);
    instance->set_contrast(contrast.val);
}

void back_display_set_gamma_table(BackDisplaySrv* instance, const BackDisplayGammaTable* table) {
    daxo_check(instance && table);
    instance->set_gamma_table(*table);
}

void back_display_sleep_mode(BackDisplaySrv* instance, bool sleep) {
    daxo_check(instance);
    instance->sleep_mode(sleep);
}

int32_t back_display_srv(void*) {
    auto* instance = new BackDisplaySrv;
    daxo_thread_set_current_priority(DaxoThreadPriorityHigh);
    daxo_record_create(RECORD_BACK_DISPLAY, instance);
    instance->run();
    return 0;
}
