#include "targets/k21/daxo_hal/daxo_hal_usb.h"

#include "lib/daxo/daxo.h"
#include "lib/toolbox/timers.h"
#include "targets/k21/chip/otg.h"
#include "targets/k21/chip/pwr.h"
#include "targets/k21/chip/rcc.h"
#include "targets/k21/chip/system.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"

namespace {

constexpr char kTag[] = "DaxoHalUsb";
constexpr uint32_t kStepTimeoutUs = 10'000;
constexpr uint32_t kPhyClockFromHse = 0;
constexpr uint32_t kPhyReference16MHz = 3;

/// Logs `failure` unless `flag` gets to `level` in time.
bool wait_for(const Register& status, uint32_t flag, bool level, const char* failure) {
    const bool reached = precise_timer_wait_for(precise_timer_create(kStepTimeoutUs),
                                                [&] { return status.any(flag) == level; });
    if (!reached) DAXO_LOG_E(kTag, "%s", failure);
    return reached;
}

void start_phy() {
    RCC->CCIPR2.write_field(RCC_CCIPR2_OTGHSSEL, kPhyClockFromHse);
    SYSCFG->OTGHSPHYCR.modify(SYSCFG_OTGHSPHYCR_CLKSEL.mask(),
                              SYSCFG_OTGHSPHYCR_CLKSEL(kPhyReference16MHz) | SYSCFG_OTGHSPHYCR_EN);
    for (const GpioPin* pin : {&gpio_usb_dm, &gpio_usb_dp}) {
        daxo_hal_gpio_init_ex(pin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedHigh,
                              GpioAltFn10USB_HS);
    }
}

bool start_supply() {
    PWR->SVMCR.set(PWR_SVMCR_USV);
    PWR->VOSR.set(PWR_VOSR_BOOSTEN);
    if (!wait_for(PWR->VOSR, PWR_VOSR_BOOSTRDY, true, "Failed to enable EPOD booster"))
        return false;
    PWR->VOSR.set(PWR_VOSR_USBPWREN | PWR_VOSR_USBBOOSTEN);
    return wait_for(PWR->VOSR, PWR_VOSR_USBBOOSTRDY, true, "Failed to enable USBEPOD booster");
}

bool reset_core() {
    Register& control = OTG_HS->GRSTCTL;
    if (!wait_for(control, OTG_GRSTCTL_AHBIDL, true, "AHB is not idle before core reset")) {
        return false;
    }
    control.set(OTG_GRSTCTL_CSRST);
    return wait_for(control, OTG_GRSTCTL_CSRST, false, "Failed to reset USB core") &&
           wait_for(control, OTG_GRSTCTL_AHBIDL, true, "AHB is not idle after core reset");
}

}  // namespace

void daxo_hal_usb_init() {
    daxo_hal_bus_enable(DaxoHalBusUSBPHY);
    daxo_hal_bus_enable(DaxoHalBusOTG_HS);
    start_phy();
    if (!start_supply()) return;

    OTG_HS->GAHBCFG.clear(OTG_GAHBCFG_GINT);
    if (!reset_core()) return;

    // VBUS goes to the charger, not to the controller, which must take its presence on trust.
    OTG_HS->GCCFG.modify(OTG_GCCFG_VBDEN, OTG_GCCFG_VBVALEXTOEN | OTG_GCCFG_VBVALOVAL);
    OTG_HS->DCTL.set(OTG_DCTL_SDIS);
    DAXO_LOG_I(kTag, "Init OK");
}

void daxo_hal_usb_set_irq(DaxoHalInterruptISR usb_isr, void* isr_ctx) {
    daxo_hal_interrupt_set_isr_ex(DaxoHalInterruptIdUSBHS, DaxoHalInterruptPriorityNormal, usb_isr,
                                  isr_ctx);
}
