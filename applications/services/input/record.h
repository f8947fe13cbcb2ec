/// What the co-processor sends when a control moves.
#pragma once

#include "applications/services/input/input.h"

enum InputDevice : uint8_t {
    InputDeviceButton,
    InputDeviceSwitch,
    InputDeviceEncoder,
    InputDeviceMAX,
};

struct [[gnu::packed]] InputCommonEvent {
    InputDevice device;
    uint8_t reserved;
    union [[gnu::packed]] {
        struct {
            InputButton button;
            InputAction action;  ///< Anything but Press is a release.
        } button_event;
        InputSwitchPosition switch_position;
        int16_t encoder_delta;  ///< Only its sign counts.
    };
};
static_assert(sizeof(InputCommonEvent) == 4);
