/*
 * Powers the simulated amplifier on in each mode and off again, checking that it reads back the
 * mode's number.
 */
#include "lib/drivers/ns4168/ns4168.h"

#include <gtest/gtest.h>

#include "lib/daxo/daxo.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"
#include "tests/unit/harness/kernel.h"

TEST(Ns4168, EachModeIsItsNumberOfRisingEdges) {
    const sim::Amplifier& amplifier = test::device().board.amplifier;
    NS4168* ns4168 = ns4168_alloc(&gpio_audio_en);
    ns4168_init(ns4168);
    EXPECT_FALSE(amplifier.on());

    for (const Ns4168Hpf hpf : {Ns4168Hpf_28Hz, Ns4168Hpf_65Hz, Ns4168Hpf_20Hz}) {
        {
            // Keeps other threads from interrupting the edges that select the mode.
            daxo::CriticalSection critical;
            ns4168_power_on(ns4168, hpf);
        }
        EXPECT_TRUE(amplifier.on());
        EXPECT_EQ(amplifier.mode(), unsigned{hpf});
        ns4168_power_off(ns4168);
        EXPECT_FALSE(amplifier.on());
    }
}
