/// The buttons, the encoder and the mode switch, as keys with press timing.
///
/// A press gives Press, Short, Release. A hold gives Press, Long after 300 ms, Repeat every 150 ms
/// from then on, and Release. An encoder step and a move of the switch each count as a short press.
/// A null `Input` or a value out of range stops the system.
#pragma once

#include <cstdint>

struct DaxoState;
struct Input;

inline constexpr char RECORD_INPUT[] = "input";

/// A `DaxoPubSub` of `InputEvent`. A subscriber that blocks holds up all input.
inline constexpr char RECORD_INPUT_EVENTS[] = "input_events";

enum InputKey : uint8_t {
    // The encoder.
    InputKeyUp,
    InputKeyDown,
    // Only ever injected.
    InputKeyRight,
    InputKeyLeft,
    // The buttons.
    InputKeyOk,
    InputKeyBack,
    InputKeyStart,
    // The mode switch, in the order of `InputSwitchPosition`.
    InputKeyVesk,
    InputKeyCustom,
    InputKeyOff,
    InputKeyApps,
    InputKeySettings,
    InputKeyMAX,
};

enum InputType : uint8_t {
    InputTypePress,
    InputTypeRelease,
    InputTypeShort,
    InputTypeLong,
    InputTypeRepeat,
    InputTypeMAX,
};

enum InputSwitchPosition : uint8_t {
    InputSwitchPositionVesk,
    InputSwitchPositionStatus,
    InputSwitchPositionOff,
    InputSwitchPositionApps,
    InputSwitchPositionSettings,
    InputSwitchPositionMAX,  ///< Not known yet.
};

enum InputButton : uint8_t { InputButtonOk, InputButtonBack, InputButtonStart, InputButtonMAX };

enum InputAction : uint8_t { InputActionPress, InputActionRelease };

struct InputEvent {
    InputKey key;
    InputType type;
    uint8_t sequence_source;   ///< 0 from the service, 1 from the shell.
    uint32_t sequence_number;  ///< The same for all events of one press; the first press is 1.
};

// These act as the key itself would. Any thread; they do not wait. Calls that come before the input
// thread runs are merged, and handled in key order with each press before its release.

void input_key_press(Input* input, InputKey key);
void input_key_release(Input* input, InputKey key);

/// A whole short press.
void input_key_toggle(Input* input, InputKey key);

/// The observable `InputSwitchPosition`, set before the key's Press is published. It becomes Vesk
/// if the co-processor has reported none 1.5 s after the start.
DaxoState* input_get_switch_pos(Input* input);

/// The enumerator's name, such as "InputKeyOk".
const char* input_get_key_name(InputKey key);
const char* input_get_type_name(InputType type);
