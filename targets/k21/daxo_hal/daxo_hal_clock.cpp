#include "targets/k21/daxo_hal/daxo_hal_clock.h"

#include "lib/daxo/daxo.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/chip/flash.h"
#include "targets/k21/chip/pwr.h"
#include "targets/k21/chip/rcc.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"

uint32_t SystemCoreClock = 4'000'000;

namespace {

constexpr char kTag[] = "DaxoHalClock";

constexpr uint32_t kResetClockHz = 4'000'000;
constexpr uint32_t kCrystalHz = 16'000'000;
constexpr uint32_t kPllM = 1;
constexpr uint32_t kPllN = 10;
constexpr uint32_t kPllP = 1;
constexpr uint32_t kPllR = 1;
constexpr uint32_t kSystemClockHz = kCrystalHz / kPllM * kPllN / kPllR;
constexpr uint32_t kPllPClockHz = kCrystalHz / kPllM * kPllN / kPllP;
constexpr uint32_t kFlashWaitStates = 4;
constexpr uint32_t kMsiTrim = 16;
constexpr uint32_t kMsiRange100kHz = 15;

/// Restarts SysTick for a new processor clock, with its interrupt off.
void set_core_clock(uint32_t hz) {
    SystemCoreClock = hz;
    SYSTICK->LOAD.write(hz / daxo_kernel_get_tick_frequency() - 1);
    SYSTICK->VAL.write(0);
    SYSTICK->CTRL.write(SYSTICK_CTRL_CLKSOURCE | SYSTICK_CTRL_ENABLE);
}

void start_oscillator(uint32_t on, uint32_t ready) {
    RCC->CR.set(on);
    RCC->CR.wait_until_set(ready);
}

void prepare_for_full_speed() {
    FLASH->ACR.write_field(FLASH_ACR_LATENCY, kFlashWaitStates);
    while (FLASH->ACR.read_field(FLASH_ACR_LATENCY) != kFlashWaitStates) {
    }
    PWR->VOSR.write_field(PWR_VOSR_VOS, PWR_VOS_RANGE1);
    PWR->VOSR.wait_until_set(PWR_VOSR_VOSRDY);
}

void start_lse() {
    RCC->BDCR.write_field(RCC_BDCR_LSEDRV, 0);
    RCC->BDCR.set(RCC_BDCR_LSESYSEN);
    RCC->BDCR.set(RCC_BDCR_LSEON);
    RCC->BDCR.wait_until_set(RCC_BDCR_LSERDY);
}

void start_pll() {
    RCC->PLL1CFGR.write(RCC_PLL1CFGR_SRC(RCC_PLLSRC_HSE) | RCC_PLL1CFGR_M(kPllM - 1) |
                        RCC_PLL1CFGR_RGE(RCC_PLLRGE_8_TO_16_MHZ) | RCC_PLL1CFGR_MBOOST(0) |
                        RCC_PLL1CFGR_PEN | RCC_PLL1CFGR_REN);
    RCC->PLL1DIVR.write_field(RCC_PLL1DIVR_N, kPllN - 1);
    RCC->PLL1DIVR.write_field(RCC_PLL1DIVR_P, kPllP - 1);
    RCC->PLL1DIVR.write_field(RCC_PLL1DIVR_R, kPllR - 1);
    start_oscillator(RCC_CR_PLL1ON, RCC_CR_PLL1RDY);
}

/// Goes through half speed, because the regulator cannot follow the whole step in current at once.
void switch_to_pll() {
    RCC->CFGR2.write_field(RCC_CFGR2_HPRE, RCC_HPRE_DIV2);
    RCC->CFGR1.write_field(RCC_CFGR1_SW, RCC_SW_PLL1);
    while (RCC->CFGR1.read_field(RCC_CFGR1_SWS) != RCC_SW_PLL1) {
    }
    for (volatile uint32_t pause = 80; pause != 0;) pause = pause - 1;
    RCC->CFGR2.clear(RCC_CFGR2_HPRE.mask() | RCC_CFGR2_PPRE1.mask() | RCC_CFGR2_PPRE2.mask());
    RCC->CFGR3.clear(RCC_CFGR3_PPRE3.mask());
}

void start_msik() {
    RCC->ICSCR1.set(RCC_ICSCR1_MSIRGSEL);
    RCC->ICSCR2.write_field(RCC_ICSCR2_MSITRIM0, kMsiTrim);
    RCC->ICSCR1.write_field(RCC_ICSCR1_MSIKRANGE, kMsiRange100kHz);
    start_oscillator(RCC_CR_MSIKON, RCC_CR_MSIKRDY);
}

}  // namespace

void daxo_hal_clock_init_early() {
    set_core_clock(kResetClockHz);
}

void daxo_hal_clock_deinit_early() {}

void daxo_hal_clock_init() {
    SYSTICK->CTRL.clear(SYSTICK_CTRL_TICKINT);
    daxo_hal_bus_enable(DaxoHalBusSYSCFG);
    PWR->SVMCR.set(PWR_SVMCR_IO2SV);

    prepare_for_full_speed();
    start_oscillator(RCC_CR_HSEON, RCC_CR_HSERDY);
    start_lse();
    start_pll();
    switch_to_pll();

    set_core_clock(kSystemClockHz);
    SYSTICK->CTRL.set(SYSTICK_CTRL_TICKINT);

    start_oscillator(RCC_CR_HSION, RCC_CR_HSIRDY);
    start_msik();
    DAXO_LOG_I(kTag, "Init OK");
}

uint32_t daxo_hal_clock_get_freq(DaxoHalClockHW hw) {
    switch (hw) {
    case DaxoHalClockHwSdMmc12:
        daxo_check(RCC->CCIPR2.read_field(RCC_CCIPR2_SDMMCSEL) == RCC_SDMMCSEL_PLL1P);
        break;
    case DaxoHalClockHwSAI1:
        daxo_check(RCC->CCIPR2.read_field(RCC_CCIPR2_SAI1SEL) == RCC_SAI1SEL_PLL1P);
        break;
    default: daxo_crash("Unknown hardware");
    }
    daxo_check(RCC->PLL1CFGR.read_field(RCC_PLL1CFGR_SRC) == RCC_PLLSRC_HSE);
    daxo_check(RCC->PLL1CFGR.read_field(RCC_PLL1CFGR_M) == kPllM - 1);
    daxo_check(RCC->PLL1DIVR.read_field(RCC_PLL1DIVR_N) == kPllN - 1);
    daxo_check(RCC->PLL1DIVR.read_field(RCC_PLL1DIVR_P) == kPllP - 1);
    return kPllPClockHz;
}
