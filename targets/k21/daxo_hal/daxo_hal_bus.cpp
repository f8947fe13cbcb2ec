#include "targets/k21/daxo_hal/daxo_hal_bus.h"

#include <array>

#include "lib/daxo/daxo.h"
#include "targets/k21/chip/rcc.h"

namespace {

struct BusRow {
    DaxoHalBus bus;
    RccGate gate;
};

constexpr BusRow kRows[] = {
    {DaxoHalBusAHB1_GRP1, {RCC_AHB1, 0}},
    {DaxoHalBusGPDMA1, RCC_GATE_GPDMA1},
    {DaxoHalBusCORDIC, RCC_GATE_CORDIC},
    {DaxoHalBusFMAC, RCC_GATE_FMAC},
    {DaxoHalBusMDF1, RCC_GATE_MDF1},
    {DaxoHalBusFLASH, RCC_GATE_FLASH},
    {DaxoHalBusCRC, RCC_GATE_CRC},
    {DaxoHalBusTSC, RCC_GATE_TSC},
    {DaxoHalBusRAMCFG, RCC_GATE_RAMCFG},
    {DaxoHalBusDMA2D, RCC_GATE_DMA2D},
    {DaxoHalBusGTZC1, RCC_GATE_GTZC1},
    {DaxoHalBusBKPSRAM, RCC_GATE_BKPSRAM},
    {DaxoHalBusICACHE1, RCC_GATE_ICACHE1},
    {DaxoHalBusDCACHE1, RCC_GATE_DCACHE1},
    {DaxoHalBusSRAM1, RCC_GATE_SRAM1},

    {DaxoHalBusAHB2_GRP1, {RCC_AHB2_1, 0}},
    {DaxoHalBusGPIOA, RCC_GATE_GPIOA},
    {DaxoHalBusGPIOB, RCC_GATE_GPIOB},
    {DaxoHalBusGPIOC, RCC_GATE_GPIOC},
    {DaxoHalBusGPIOD, RCC_GATE_GPIOD},
    {DaxoHalBusGPIOE, RCC_GATE_GPIOE},
    {DaxoHalBusGPIOF, RCC_GATE_GPIOF},
    {DaxoHalBusGPIOG, RCC_GATE_GPIOG},
    {DaxoHalBusGPIOH, RCC_GATE_GPIOH},
    {DaxoHalBusGPIOI, RCC_GATE_GPIOI},
    {DaxoHalBusGPIOJ, RCC_GATE_GPIOJ},
    {DaxoHalBusADC12, RCC_GATE_ADC12},
    {DaxoHalBusDCMI_PSSI, RCC_GATE_DCMI_PSSI},
    {DaxoHalBusOTG_HS, RCC_GATE_OTG_HS},
    {DaxoHalBusUSBHS, RCC_GATE_OTG_HS},
    {DaxoHalBusUSBPHY, RCC_GATE_USBPHY},
    {DaxoHalBusRNG, RCC_GATE_RNG},
    {DaxoHalBusPKA, {RCC_AHB2_1, 0}},
    {DaxoHalBusOCTOSPIM, RCC_GATE_OCTOSPIM},
    {DaxoHalBusOTFDEC1, {RCC_AHB2_1, 0}},
    {DaxoHalBusSDMMC1, RCC_GATE_SDMMC1},
    {DaxoHalBusSDMMC2, RCC_GATE_SDMMC2},
    {DaxoHalBusSRAM2, RCC_GATE_SRAM2},
    {DaxoHalBusSRAM3, RCC_GATE_SRAM3},

    {DaxoHalBusAHB3_GRP1, {RCC_AHB3, 0}},
    {DaxoHalBusLPGPIO1, RCC_GATE_LPGPIO1},
    {DaxoHalBusPWR, RCC_GATE_PWR},
    {DaxoHalBusADC4, RCC_GATE_ADC4},
    {DaxoHalBusDAC1, RCC_GATE_DAC1},
    {DaxoHalBusLPDMA1, RCC_GATE_LPDMA1},
    {DaxoHalBusADF1, RCC_GATE_ADF1},
    {DaxoHalBusGTZC2, RCC_GATE_GTZC2},
    {DaxoHalBusSRAM4, RCC_GATE_SRAM4},

    {DaxoHalBusAHB2_GRP2, {RCC_AHB2_2, 0}},
    {DaxoHalBusFSMC, RCC_GATE_FSMC},
    {DaxoHalBusOCTOSPI1, RCC_GATE_OCTOSPI1},
    {DaxoHalBusOCTOSPI2, RCC_GATE_OCTOSPI2},
    {DaxoHalBusHSPI1, RCC_GATE_HSPI1},
    {DaxoHalBusSRAM5, RCC_GATE_SRAM5},

    {DaxoHalBusAPB1_GRP1, {RCC_APB1_1, UINT32_MAX}},
    {DaxoHalBusTIM2, RCC_GATE_TIM2},
    {DaxoHalBusTIM3, RCC_GATE_TIM3},
    {DaxoHalBusTIM4, RCC_GATE_TIM4},
    {DaxoHalBusTIM5, RCC_GATE_TIM5},
    {DaxoHalBusTIM6, RCC_GATE_TIM6},
    {DaxoHalBusTIM7, RCC_GATE_TIM7},
    {DaxoHalBusWWDG, RCC_GATE_WWDG},
    {DaxoHalBusSPI2, RCC_GATE_SPI2},
    {DaxoHalBusUSART2, RCC_GATE_USART2},
    {DaxoHalBusUSART3, RCC_GATE_USART3},
    {DaxoHalBusUART4, RCC_GATE_UART4},
    {DaxoHalBusUART5, RCC_GATE_UART5},
    {DaxoHalBusI2C1, RCC_GATE_I2C1},
    {DaxoHalBusI2C2, RCC_GATE_I2C2},
    {DaxoHalBusCRS, RCC_GATE_CRS},
    {DaxoHalBusUSART6, RCC_GATE_USART6},

    {DaxoHalBusAPB1_GRP2, {RCC_APB1_2, UINT32_MAX}},
    {DaxoHalBusI2C4, RCC_GATE_I2C4},
    {DaxoHalBusLPTIM2, RCC_GATE_LPTIM2},
    {DaxoHalBusFDCAN1, RCC_GATE_FDCAN1},
    {DaxoHalBusUCPD1, RCC_GATE_UCPD1},
    {DaxoHalBusI2C5, RCC_GATE_I2C5},
    {DaxoHalBusI2C6, RCC_GATE_I2C6},

    {DaxoHalBusAPB2_GRP1, {RCC_APB2, 0}},
    {DaxoHalBusTIM1, RCC_GATE_TIM1},
    {DaxoHalBusSPI1, RCC_GATE_SPI1},
    {DaxoHalBusTIM8, RCC_GATE_TIM8},
    {DaxoHalBusUSART1, RCC_GATE_USART1},
    {DaxoHalBusTIM15, RCC_GATE_TIM15},
    {DaxoHalBusTIM16, RCC_GATE_TIM16},
    {DaxoHalBusTIM17, RCC_GATE_TIM17},
    {DaxoHalBusSAI1, RCC_GATE_SAI1},
    {DaxoHalBusSAI2, RCC_GATE_SAI2},

    {DaxoHalBusAPB3_GRP1, {RCC_APB3, UINT32_MAX}},
    {DaxoHalBusSYSCFG, RCC_GATE_SYSCFG},
    {DaxoHalBusSPI3, RCC_GATE_SPI3},
    {DaxoHalBusLPUART1, RCC_GATE_LPUART1},
    {DaxoHalBusI2C3, RCC_GATE_I2C3},
    {DaxoHalBusLPTIM1, RCC_GATE_LPTIM1},
    {DaxoHalBusLPTIM3, RCC_GATE_LPTIM3},
    {DaxoHalBusLPTIM4, RCC_GATE_LPTIM4},
    {DaxoHalBusOPAMP, RCC_GATE_OPAMP},
    {DaxoHalBusCOMP, RCC_GATE_COMP},
    {DaxoHalBusVREF, RCC_GATE_VREF},
    {DaxoHalBusRTCAPB, RCC_GATE_RTCAPB},
};
static_assert(std::size(kRows) == DaxoHalBusMAX);

/// An empty mask marks what this chip does not switch.
constexpr auto daxo_hal_bus = [] {
    std::array<RccGate, DaxoHalBusMAX> gates{};
    for (const BusRow& row : kRows) gates[row.bus] = row.gate;
    return gates;
}();

constexpr RccGroup kApbGroups[] = {RCC_APB1_1, RCC_APB1_2, RCC_APB2, RCC_APB3};

RccGate gate_of(DaxoHalBus bus) {
    daxo_check(bus < DaxoHalBusMAX);
    return daxo_hal_bus[bus];
}

bool is_ahb(RccGate gate) {
    return gate.group < RCC_APB1_1;
}

bool is_on(RccGate gate) {
    return RCC->ENR[gate.group].all(gate.mask) && !RCC->RSTR[gate.group].any(gate.mask);
}

bool is_off(RccGate gate) {
    return !RCC->ENR[gate.group].any(gate.mask) && RCC->RSTR[gate.group].all(gate.mask);
}

void start(RccGate gate) {
    RCC->ENR[gate.group].set(gate.mask);
    // Reading back gives the clock the two cycles that it needs to reach the peripheral.
    RCC->ENR[gate.group].read();
    RCC->RSTR[gate.group].clear(gate.mask);
}

void stop(RccGate gate) {
    RCC->RSTR[gate.group].set(gate.mask);
    RCC->ENR[gate.group].clear(gate.mask);
}

}  // namespace

void daxo_hal_bus_init_early() {
    daxo::CriticalSection critical;
    for (RccGroup group : kApbGroups) stop({group, UINT32_MAX});
}

void daxo_hal_bus_deinit_early() {
    daxo::CriticalSection critical;
    for (RccGroup group : kApbGroups) start({group, UINT32_MAX});
}

void daxo_hal_bus_enable(DaxoHalBus bus) {
    const RccGate gate = gate_of(bus);
    if (gate.mask == 0) return;
    daxo::CriticalSection critical;
    daxo_check(is_ahb(gate) || is_off(gate));
    start(gate);
}

void daxo_hal_bus_reset(DaxoHalBus bus) {
    const RccGate gate = gate_of(bus);
    if (gate.mask == 0) return;
    daxo::CriticalSection critical;
    daxo_check(is_ahb(gate) || is_on(gate));
    RCC->RSTR[gate.group].set(gate.mask);
    RCC->RSTR[gate.group].clear(gate.mask);
}

void daxo_hal_bus_disable(DaxoHalBus bus) {
    const RccGate gate = gate_of(bus);
    if (gate.mask == 0) return;
    daxo::CriticalSection critical;
    daxo_check(is_ahb(gate) || is_on(gate));
    stop(gate);
}
