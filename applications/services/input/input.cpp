#include "applications/services/input/input.h"

#include <array>
#include <atomic>
#include <cstring>
#include <optional>

#include "applications/services/input/record.h"
#include "applications/services/intercom/intercom.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr daxo::Milliseconds kHoldTick = 150ms;
constexpr uint8_t kTicksUntilLong = 2;
constexpr daxo::Milliseconds kSwitchReportTimeout = 1500ms;

constexpr std::array<const char*, InputKeyMAX> kKeyNames = {
    "InputKeyUp",     "InputKeyDown", "InputKeyRight", "InputKeyLeft",
    "InputKeyOk",     "InputKeyBack", "InputKeyStart", "InputKeyVesk",
    "InputKeyCustom", "InputKeyOff",  "InputKeyApps",  "InputKeySettings",
};

constexpr std::array<const char*, InputTypeMAX> kTypeNames = {
    "InputTypePress", "InputTypeRelease", "InputTypeShort", "InputTypeLong", "InputTypeRepeat",
};

// The loop's custom events: one bit for each key and direction.

constexpr uint32_t press_bit(unsigned key) {
    return uint32_t{1} << key;
}

constexpr uint32_t release_bit(unsigned key) {
    return press_bit(key) << InputKeyMAX;
}

constexpr uint32_t toggle_bits(unsigned key) {
    return press_bit(key) | release_bit(key);
}

/// Some key was toggled: its count says how often. Bits alone would merge two turns of the encoder
/// that come while the loop is busy into one.
constexpr uint32_t kTogglesBit = release_bit(InputKeyMAX);
static_assert(InputKeyMAX * 2 < 32);

/// None for a record that means nothing.
uint32_t bits_of(const InputCommonEvent& record) {
    switch (record.device) {
    case InputDeviceButton: {
        const auto [button, action] = record.button_event;
        if (button >= InputButtonMAX) return 0;
        const unsigned key = unsigned{InputKeyOk} + button;
        return action == InputActionPress ? press_bit(key) : release_bit(key);
    }
    case InputDeviceSwitch:
        if (record.switch_position >= InputSwitchPositionMAX) return 0;
        return toggle_bits(unsigned{InputKeyVesk} + record.switch_position);
    default: return 0;
    }
}

/// Turns one key's presses and releases into events.
class Key : daxo::Pinned {
public:
    Key(InputKey key, DaxoEventLoop* loop, daxo::Channel<InputEvent>& events)
        : key_(key),
          events_(events),
          timer_(loop, daxo::bind<&Key::on_tick>(this), DaxoEventLoopTimerTypePeriodic) {}

    void press(uint32_t number) {
        number_ = number;
        timer_.start(kHoldTick);
        publish(InputTypePress);
    }

    void release() {
        timer_.stop();
        if (std::exchange(ticks_, 0) < kTicksUntilLong) publish(InputTypeShort);
        publish(InputTypeRelease);
    }

private:
    void on_tick() {
        if (ticks_ == kTicksUntilLong) {
            publish(InputTypeRepeat);
        } else if (++ticks_ == kTicksUntilLong) {
            publish(InputTypeLong);
        }
    }

    void publish(InputType type) { events_.publish({key_, type, 0, number_}); }

    InputKey key_;
    uint8_t ticks_ = 0;
    uint32_t number_ = 0;
    daxo::Channel<InputEvent>& events_;
    daxo::LoopTimer timer_;
};

}  // namespace

struct Input {
    Input() {
        daxo_record_create(RECORD_INPUT_EVENTS, events_.handle());
        for (uint8_t key = 0; key < InputKeyMAX; ++key) {
            keys_[key].emplace(InputKey{key}, loop_, events_);
        }
        daxo_event_loop_set_custom_event_callback(loop_, daxo::thunk<&Input::on_key_bits>, this);
        switch_position_.set(InputSwitchPositionMAX);
        switch_timer_.start(kSwitchReportTimeout);
    }

    void run() {
        const daxo::Record<Intercom> link{RECORD_INTERCOM};
        intercom_channel_open(link, IntercomChannelIdInput, daxo::thunk<&Input::on_record>, this);
        loop_.run();
    }

    void signal(uint32_t bits) { daxo_event_loop_set_custom_event(loop_, bits); }

    /// A press and a release, each counted. Any thread.
    void toggle(InputKey key) {
        toggles_[key].fetch_add(1, std::memory_order_relaxed);
        signal(kTogglesBit);
    }

    DaxoState* switch_position() const { return switch_position_.handle(); }

private:
    /// On the link's thread.
    void on_record(const void* data, size_t size) {
        InputCommonEvent record;
        if (size != sizeof(record)) return;
        memcpy(&record, data, sizeof(record));
        if (record.device == InputDeviceEncoder) {
            return toggle(record.encoder_delta > 0 ? InputKeyUp : InputKeyDown);
        }
        if (const uint32_t bits = bits_of(record)) signal(bits);
    }

    void on_key_bits(uint32_t bits) {
        for (uint8_t key = 0; key < InputKeyMAX; ++key) {
            if (bits & press_bit(key)) {
                if (key >= InputKeyVesk) {
                    switch_position_.set(static_cast<InputSwitchPosition>(key - InputKeyVesk));
                }
                keys_[key]->press(++presses_);
            }
            if (bits & release_bit(key)) keys_[key]->release();
        }
        if (!(bits & kTogglesBit)) return;
        for (uint8_t key = 0; key < InputKeyMAX; ++key) {
            for (uint32_t count = toggles_[key].exchange(0); count > 0; --count) {
                keys_[key]->press(++presses_);
                keys_[key]->release();
            }
        }
    }

    void on_switch_timeout() {
        if (switch_position_.get() == InputSwitchPositionMAX) {
            switch_position_.set(InputSwitchPositionVesk);
        }
    }

    daxo::EventLoop loop_;
    daxo::Channel<InputEvent> events_;
    daxo::State<InputSwitchPosition> switch_position_;
    daxo::LoopTimer switch_timer_{loop_, daxo::bind<&Input::on_switch_timeout>(this)};
    std::array<std::optional<Key>, InputKeyMAX> keys_;
    std::array<std::atomic<uint32_t>, InputKeyMAX> toggles_{};
    uint32_t presses_ = 0;
};

void input_key_press(Input* input, InputKey key) {
    daxo_check(input && key < InputKeyMAX);
    input->signal(press_bit(key));
}

void input_key_release(Input* input, InputKey key) {
    daxo_check(input && key < InputKeyMAX);
    input->signal(release_bit(key));
}

void input_key_toggle(Input* input, InputKey key) {
    daxo_check(input && key < InputKeyMAX);
    input->toggle(key);
}

DaxoState* input_get_switch_pos(Input* input) {
    daxo_check(input);
    return input->switch_position();
}

const char* input_get_key_name(InputKey key) {
    daxo_check(key < InputKeyMAX);
    return kKeyNames[key];
}

const char* input_get_type_name(InputType type) {
    daxo_check(type < InputTypeMAX);
    return kTypeNames[type];
}

int32_t input_srv(void*) {
    auto* input = new Input;
    daxo_record_create(RECORD_INPUT, input);
    input->run();
    return 0;
}
