/// Reset and clock control: oscillators, the clock tree, and every peripheral's clock and reset.
#pragma once

#include "targets/k21/chip/register.h"

/// The index of a bus's word in `RSTR`, `ENR` and `SMENR`.
enum RccGroup : uint8_t {
    RCC_AHB1 = 0,
    RCC_AHB2_1 = 1,
    RCC_AHB2_2 = 2,
    RCC_AHB3 = 3,
    // Index 4 is skipped because its word belongs to no group here. This group's clock enables are
    // thus at 0x88 + 5 * 4 = 0x9C.
    RCC_APB1_1 = 5,
    RCC_APB1_2 = 6,
    RCC_APB2 = 7,
    RCC_APB3 = 8,
};
// Counts words, including the unnamed ones, so that each array spans 0x28 bytes: RSTR is at 0x60,
// ENR at 0x88 and SMENR at 0xB0.
inline constexpr size_t RCC_GROUP_COUNT = 10;

// The reserved words stand for gaps in the hardware's layout; removing one would shift the
// registers after it.
struct RccRegisters {
    Register CR;
    uint32_t reserved0;
    Register ICSCR1, ICSCR2, ICSCR3, CRRCR;
    uint32_t reserved1;
    Register CFGR1, CFGR2, CFGR3;
    Register PLL1CFGR, PLL2CFGR, PLL3CFGR;
    Register PLL1DIVR, PLL1FRACR, PLL2DIVR, PLL2FRACR, PLL3DIVR, PLL3FRACR;
    uint32_t reserved2;
    Register CIER, CIFR, CICR;
    uint32_t reserved3;
    Register RSTR[RCC_GROUP_COUNT];   ///< Holds peripherals in reset.
    Register ENR[RCC_GROUP_COUNT];    ///< Their clocks.
    Register SMENR[RCC_GROUP_COUNT];  ///< Their clocks while the processor sleeps.
    Register SRDAMR;
    uint32_t reserved4;
    Register CCIPR1, CCIPR2, CCIPR3;
    uint32_t reserved5;
    Register BDCR, CSR;
};
static_assert(offsetof(RccRegisters, ENR) == 0x88 && offsetof(RccRegisters, BDCR) == 0xF0);

inline constexpr Block<RccRegisters> RCC{0x46020C00};

// The ON bits request an oscillator and the RDY bits report that it is stable. Wait for RDY before
// anything is switched to that clock.
inline constexpr uint32_t RCC_CR_MSISON = bit(0);
inline constexpr uint32_t RCC_CR_MSISRDY = bit(2);
inline constexpr uint32_t RCC_CR_MSIKON = bit(4);
inline constexpr uint32_t RCC_CR_MSIKRDY = bit(5);
inline constexpr uint32_t RCC_CR_HSION = bit(8);
inline constexpr uint32_t RCC_CR_HSIRDY = bit(10);
inline constexpr uint32_t RCC_CR_HSI48ON = bit(12);
inline constexpr uint32_t RCC_CR_HSI48RDY = bit(13);
inline constexpr uint32_t RCC_CR_HSEON = bit(16);
inline constexpr uint32_t RCC_CR_HSERDY = bit(17);
// Watches HSE and raises an NMI if it fails. Software cannot clear this bit again; a reset does.
inline constexpr uint32_t RCC_CR_CSSON = bit(19);
inline constexpr uint32_t RCC_CR_PLL1ON = bit(24);
inline constexpr uint32_t RCC_CR_PLL1RDY = bit(25);

// When set, the MSI ranges come from ICSCR1; when clear, they come from CSR and the range fields
// here have no effect.
inline constexpr uint32_t RCC_ICSCR1_MSIRGSEL = bit(23);
inline constexpr Field RCC_ICSCR1_MSIKRANGE{24, 4};
inline constexpr Field RCC_ICSCR2_MSITRIM0{15, 5};

// SW requests a system clock and SWS reports the one in use, with the same codes. After
// RCC_SW_PLL1 is written, wait until SWS reads 3 before relying on the new clock or stopping the
// old one.
inline constexpr Field RCC_CFGR1_SW{0, 2};
inline constexpr Field RCC_CFGR1_SWS{2, 2};
enum RccSystemClock : uint32_t { RCC_SW_MSIS, RCC_SW_HSI16, RCC_SW_HSE, RCC_SW_PLL1 };

// Codes below 8 leave the clock undivided, so the first real divider, by two, is 8. The three-bit
// APB fields work alike, with 4 as the first divider.
inline constexpr Field RCC_CFGR2_HPRE{0, 4};
inline constexpr Field RCC_CFGR2_PPRE1{4, 3};
inline constexpr Field RCC_CFGR2_PPRE2{8, 3};
inline constexpr Field RCC_CFGR3_PPRE3{4, 3};
inline constexpr uint32_t RCC_HPRE_DIV2 = 8;

/// M, N, P and R hold their divider or factor minus one.
inline constexpr Field RCC_PLL1CFGR_SRC{0, 2};
// Describes the PLL's input after division by M, not the oscillator itself. Set it, like the
// dividers, while the PLL is off.
inline constexpr Field RCC_PLL1CFGR_RGE{2, 2};
inline constexpr Field RCC_PLL1CFGR_M{8, 4};
// Divides the clock of the power controller's booster, which BOOSTEN in VOSR turns on.
inline constexpr Field RCC_PLL1CFGR_MBOOST{12, 4};
// Each output has its own enable. R can drive the system clock, while P serves peripherals such as
// SAI1 and SDMMC.
inline constexpr uint32_t RCC_PLL1CFGR_PEN = bit(16);
inline constexpr uint32_t RCC_PLL1CFGR_REN = bit(18);
// With a 16 MHz source, M = 0, N = 9 and R = 0 in the fields mean 16 / 1 * 10 / 1 = 160 MHz.
inline constexpr Field RCC_PLL1DIVR_N{0, 9};
inline constexpr Field RCC_PLL1DIVR_P{9, 7};
inline constexpr Field RCC_PLL1DIVR_R{24, 7};
inline constexpr uint32_t RCC_PLLSRC_HSE = 3;
inline constexpr uint32_t RCC_PLLRGE_8_TO_16_MHZ = 3;

// The NMI handler has to clear this flag by writing CSSC to CICR; otherwise the NMI is taken again
// and again.
inline constexpr uint32_t RCC_CIFR_CSSF = bit(10);
inline constexpr uint32_t RCC_CICR_CSSC = bit(10);

// These fields choose the clock that runs a peripheral's function, apart from the bus clock that
// its gate in ENR turns on. I2C1 on HSI16 is 2 in bits 10 and 11, or 0x800.
inline constexpr Field RCC_CCIPR1_USART1SEL{0, 2};
inline constexpr Field RCC_CCIPR1_USART2SEL{2, 2};
inline constexpr Field RCC_CCIPR1_USART3SEL{4, 2};
inline constexpr Field RCC_CCIPR1_UART4SEL{6, 2};
inline constexpr Field RCC_CCIPR1_UART5SEL{8, 2};
inline constexpr Field RCC_CCIPR1_I2C1SEL{10, 2};
inline constexpr Field RCC_CCIPR1_SPI2SEL{16, 2};
inline constexpr Field RCC_CCIPR1_SPI1SEL{20, 2};
// Three bits wide, unlike its neighbours, and coded differently from RccKernelClock.
inline constexpr Field RCC_CCIPR2_SAI1SEL{5, 3};
inline constexpr Field RCC_CCIPR2_RNGSEL{12, 2};
inline constexpr Field RCC_CCIPR2_SDMMCSEL{14, 1};
inline constexpr Field RCC_CCIPR2_USART6SEL{16, 2};
inline constexpr Field RCC_CCIPR2_OCTOSPISEL{20, 2};
inline constexpr Field RCC_CCIPR2_OTGHSSEL{30, 2};
/// The choices of the serial, I2C and SPI ports.
enum RccKernelClock : uint32_t { RCC_KERNEL_PCLK, RCC_KERNEL_SYSCLK, RCC_KERNEL_HSI16 };
inline constexpr uint32_t RCC_SAI1SEL_PLL1P = 2;
// Zero is also the reset value, so the random number generator needs HSI48 running unless another
// source is chosen.
inline constexpr uint32_t RCC_RNGSEL_HSI48 = 0;
inline constexpr uint32_t RCC_SDMMCSEL_PLL1P = 1;

// BDCR lies in the backup domain: it keeps its value through a system reset, and writes are
// ignored until DBP is set in the power controller's DBPR.
inline constexpr uint32_t RCC_BDCR_LSEON = bit(0);
inline constexpr uint32_t RCC_BDCR_LSERDY = bit(1);
inline constexpr Field RCC_BDCR_LSEDRV{3, 2};
// Turn this on only after LSE is ready and RTCSEL has selected it. LSECSSD then reports a failure.
inline constexpr uint32_t RCC_BDCR_LSECSSON = bit(5);
inline constexpr uint32_t RCC_BDCR_LSECSSD = bit(6);
// Passes LSE on to users other than the RTC; LSESYSRDY tells when it has arrived there.
inline constexpr uint32_t RCC_BDCR_LSESYSEN = bit(7);
// Once a clock is chosen, changing it normally takes a backup-domain reset through BDRST.
inline constexpr Field RCC_BDCR_RTCSEL{8, 2};
inline constexpr uint32_t RCC_BDCR_LSESYSRDY = bit(11);
inline constexpr uint32_t RCC_BDCR_RTCEN = bit(15);
// Resets the RTC and this register's settings with it. It does not clear itself, so software has
// to set it and then clear it.
inline constexpr uint32_t RCC_BDCR_BDRST = bit(16);
inline constexpr uint32_t RCC_RTCSEL_LSE = 1;

/// Where a peripheral's bit is in `RSTR`, `ENR` and `SMENR`.
struct RccGate {
    // One pair serves the three arrays, since a peripheral has the same position in each.
    // RCC_GATE_USART2 is word 5, mask 0x20000, so its clock is on once ENR[5] has that bit.
    RccGroup group;
    // A peripheral's registers cannot be used until this bit is set in ENR.
    uint32_t mask;
};

inline constexpr RccGate RCC_GATE_GPDMA1{RCC_AHB1, bit(0)};
inline constexpr RccGate RCC_GATE_CORDIC{RCC_AHB1, bit(1)};
inline constexpr RccGate RCC_GATE_FMAC{RCC_AHB1, bit(2)};
inline constexpr RccGate RCC_GATE_MDF1{RCC_AHB1, bit(3)};
inline constexpr RccGate RCC_GATE_FLASH{RCC_AHB1, bit(8)};
inline constexpr RccGate RCC_GATE_CRC{RCC_AHB1, bit(12)};
inline constexpr RccGate RCC_GATE_TSC{RCC_AHB1, bit(16)};
inline constexpr RccGate RCC_GATE_RAMCFG{RCC_AHB1, bit(17)};
inline constexpr RccGate RCC_GATE_DMA2D{RCC_AHB1, bit(18)};
inline constexpr RccGate RCC_GATE_GTZC1{RCC_AHB1, bit(24)};
inline constexpr RccGate RCC_GATE_BKPSRAM{RCC_AHB1, bit(28)};
inline constexpr RccGate RCC_GATE_ICACHE1{RCC_AHB1, bit(29)};
inline constexpr RccGate RCC_GATE_DCACHE1{RCC_AHB1, bit(30)};
// Memories have gates too. Turning off the one that holds the stack or live data cuts the program
// off from it.
inline constexpr RccGate RCC_GATE_SRAM1{RCC_AHB1, bit(31)};

inline constexpr RccGate RCC_GATE_GPIOA{RCC_AHB2_1, bit(0)};
inline constexpr RccGate RCC_GATE_GPIOB{RCC_AHB2_1, bit(1)};
inline constexpr RccGate RCC_GATE_GPIOC{RCC_AHB2_1, bit(2)};
inline constexpr RccGate RCC_GATE_GPIOD{RCC_AHB2_1, bit(3)};
inline constexpr RccGate RCC_GATE_GPIOE{RCC_AHB2_1, bit(4)};
inline constexpr RccGate RCC_GATE_GPIOF{RCC_AHB2_1, bit(5)};
inline constexpr RccGate RCC_GATE_GPIOG{RCC_AHB2_1, bit(6)};
inline constexpr RccGate RCC_GATE_GPIOH{RCC_AHB2_1, bit(7)};
inline constexpr RccGate RCC_GATE_GPIOI{RCC_AHB2_1, bit(8)};
inline constexpr RccGate RCC_GATE_GPIOJ{RCC_AHB2_1, bit(9)};
inline constexpr RccGate RCC_GATE_ADC12{RCC_AHB2_1, bit(10)};
inline constexpr RccGate RCC_GATE_DCMI_PSSI{RCC_AHB2_1, bit(12)};
inline constexpr RccGate RCC_GATE_OTG_HS{RCC_AHB2_1, bit(14)};
// The USB transceiver has a gate of its own, needed in addition to RCC_GATE_OTG_HS.
inline constexpr RccGate RCC_GATE_USBPHY{RCC_AHB2_1, bit(15)};
inline constexpr RccGate RCC_GATE_RNG{RCC_AHB2_1, bit(18)};
// The pin manager is on a different word from the controllers it serves, RCC_GATE_OCTOSPI1 and
// RCC_GATE_OCTOSPI2.
inline constexpr RccGate RCC_GATE_OCTOSPIM{RCC_AHB2_1, bit(21)};
inline constexpr RccGate RCC_GATE_SDMMC1{RCC_AHB2_1, bit(27)};
inline constexpr RccGate RCC_GATE_SDMMC2{RCC_AHB2_1, bit(28)};
inline constexpr RccGate RCC_GATE_SRAM2{RCC_AHB2_1, bit(30)};
inline constexpr RccGate RCC_GATE_SRAM3{RCC_AHB2_1, bit(31)};

inline constexpr RccGate RCC_GATE_LPGPIO1{RCC_AHB3, bit(0)};
// Needed before the voltage range or backup-domain access can be changed.
inline constexpr RccGate RCC_GATE_PWR{RCC_AHB3, bit(2)};
inline constexpr RccGate RCC_GATE_ADC4{RCC_AHB3, bit(5)};
inline constexpr RccGate RCC_GATE_DAC1{RCC_AHB3, bit(6)};
inline constexpr RccGate RCC_GATE_LPDMA1{RCC_AHB3, bit(9)};
inline constexpr RccGate RCC_GATE_ADF1{RCC_AHB3, bit(10)};
inline constexpr RccGate RCC_GATE_GTZC2{RCC_AHB3, bit(12)};
inline constexpr RccGate RCC_GATE_SRAM4{RCC_AHB3, bit(31)};

inline constexpr RccGate RCC_GATE_FSMC{RCC_AHB2_2, bit(0)};
inline constexpr RccGate RCC_GATE_OCTOSPI1{RCC_AHB2_2, bit(4)};
inline constexpr RccGate RCC_GATE_OCTOSPI2{RCC_AHB2_2, bit(8)};
inline constexpr RccGate RCC_GATE_HSPI1{RCC_AHB2_2, bit(12)};
inline constexpr RccGate RCC_GATE_SRAM5{RCC_AHB2_2, bit(31)};

inline constexpr RccGate RCC_GATE_TIM2{RCC_APB1_1, bit(0)};
inline constexpr RccGate RCC_GATE_TIM3{RCC_APB1_1, bit(1)};
inline constexpr RccGate RCC_GATE_TIM4{RCC_APB1_1, bit(2)};
inline constexpr RccGate RCC_GATE_TIM5{RCC_APB1_1, bit(3)};
inline constexpr RccGate RCC_GATE_TIM6{RCC_APB1_1, bit(4)};
inline constexpr RccGate RCC_GATE_TIM7{RCC_APB1_1, bit(5)};
// Once set, this clock stays on until a system reset.
inline constexpr RccGate RCC_GATE_WWDG{RCC_APB1_1, bit(11)};
inline constexpr RccGate RCC_GATE_SPI2{RCC_APB1_1, bit(14)};
inline constexpr RccGate RCC_GATE_USART2{RCC_APB1_1, bit(17)};
inline constexpr RccGate RCC_GATE_USART3{RCC_APB1_1, bit(18)};
inline constexpr RccGate RCC_GATE_UART4{RCC_APB1_1, bit(19)};
inline constexpr RccGate RCC_GATE_UART5{RCC_APB1_1, bit(20)};
inline constexpr RccGate RCC_GATE_I2C1{RCC_APB1_1, bit(21)};
inline constexpr RccGate RCC_GATE_I2C2{RCC_APB1_1, bit(22)};
inline constexpr RccGate RCC_GATE_CRS{RCC_APB1_1, bit(24)};
inline constexpr RccGate RCC_GATE_USART6{RCC_APB1_1, bit(25)};

// I2C controllers are spread over three groups: 1 and 2 in RCC_APB1_1, 4 to 6 here and 3 in
// RCC_APB3.
inline constexpr RccGate RCC_GATE_I2C4{RCC_APB1_2, bit(1)};
inline constexpr RccGate RCC_GATE_LPTIM2{RCC_APB1_2, bit(5)};
inline constexpr RccGate RCC_GATE_FDCAN1{RCC_APB1_2, bit(9)};
inline constexpr RccGate RCC_GATE_UCPD1{RCC_APB1_2, bit(23)};
inline constexpr RccGate RCC_GATE_I2C5{RCC_APB1_2, bit(6)};
inline constexpr RccGate RCC_GATE_I2C6{RCC_APB1_2, bit(7)};

inline constexpr RccGate RCC_GATE_TIM1{RCC_APB2, bit(11)};
inline constexpr RccGate RCC_GATE_SPI1{RCC_APB2, bit(12)};
inline constexpr RccGate RCC_GATE_TIM8{RCC_APB2, bit(13)};
// For this port RCC_KERNEL_PCLK is the APB2 clock, divided by PPRE2; for the other USARTs it is
// the APB1 clock, divided by PPRE1.
inline constexpr RccGate RCC_GATE_USART1{RCC_APB2, bit(14)};
inline constexpr RccGate RCC_GATE_TIM15{RCC_APB2, bit(16)};
inline constexpr RccGate RCC_GATE_TIM16{RCC_APB2, bit(17)};
inline constexpr RccGate RCC_GATE_TIM17{RCC_APB2, bit(18)};
inline constexpr RccGate RCC_GATE_SAI1{RCC_APB2, bit(21)};
inline constexpr RccGate RCC_GATE_SAI2{RCC_APB2, bit(22)};

inline constexpr RccGate RCC_GATE_SYSCFG{RCC_APB3, bit(1)};
inline constexpr RccGate RCC_GATE_SPI3{RCC_APB3, bit(5)};
inline constexpr RccGate RCC_GATE_LPUART1{RCC_APB3, bit(6)};
inline constexpr RccGate RCC_GATE_I2C3{RCC_APB3, bit(7)};
inline constexpr RccGate RCC_GATE_LPTIM1{RCC_APB3, bit(11)};
inline constexpr RccGate RCC_GATE_LPTIM3{RCC_APB3, bit(12)};
inline constexpr RccGate RCC_GATE_LPTIM4{RCC_APB3, bit(13)};
inline constexpr RccGate RCC_GATE_OPAMP{RCC_APB3, bit(14)};
inline constexpr RccGate RCC_GATE_COMP{RCC_APB3, bit(15)};
inline constexpr RccGate RCC_GATE_VREF{RCC_APB3, bit(20)};
// Gates only the bus access to the RTC's registers. The RTC itself counts under RTCEN in BDCR.
inline constexpr RccGate RCC_GATE_RTCAPB{RCC_APB3, bit(21)};
