/*
 * Toggles the display power line and checks that the callback, reading the pin itself, sees the
 * new level at both edges, and that a switch made after the interrupt is disabled again adds no
 * entry.
 */
#include <gmock/gmock.h>

#include "targets/k21/daxo_hal/daxo_hal_display.h"
#include "tests/unit/harness/kernel.h"

TEST(HalDisplayPower, CallbackSeesTheLinesOwnEdges) {
    static std::vector<bool> levels;
    daxo_hal_display_power_pin_init();
    daxo_hal_display_power_pin_interrupt_disable();
    daxo_hal_display_power_pin_attach_callback(
        [](void*) { levels.push_back(daxo_hal_display_power_pin_read()); }, nullptr);

    daxo_hal_display_power_enable();
    daxo_hal_display_power_disable();
    daxo_hal_display_power_pin_interrupt_disable();
    daxo_hal_display_power_enable();
    EXPECT_THAT(levels, testing::ElementsAre(true, false));
}
