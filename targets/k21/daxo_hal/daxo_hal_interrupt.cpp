#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"

#include <iterator>

#include "lib/daxo/daxo.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/chip/system.h"
#include "targets/k21/daxo_hal/daxo_hal_cpu.h"
#include "targets/k21/daxo_hal/vectors.h"

namespace {

constexpr char kTag[] = "DaxoHalInterrupt";

constexpr int kMostUrgentLevel = 0;
constexpr int kNormalLevel = 10;
constexpr int kLeastUrgentLevel = 15;

// clang-format off
constexpr const char* kExceptionNames[] = {
    /*   0 */ nullptr, nullptr, "NMI", "HardFault",
    /*   4 */ "MemMgmt", "BusFault", "UsageFault", "SecureFault",
    /*   8 */ nullptr, nullptr, nullptr, "SVC",
    /*  12 */ "DebugMon", nullptr, "PendSV", "SysTick",
    /*  16 */ "WWDG", "PVD_PVM", "RTC", "RTC_S",
    /*  20 */ "TAMP", "RAMCFG", "FLASH", "FLASH_S",
    /*  24 */ "GTZC", "RCC", "RCC_S", "EXTI0",
    /*  28 */ "EXTI1", "EXTI2", "EXTI3", "EXTI4",
    /*  32 */ "EXTI5", "EXTI6", "EXTI7", "EXTI8",
    /*  36 */ "EXTI9", "EXTI10", "EXTI11", "EXTI12",
    /*  40 */ "EXTI13", "EXTI14", "EXTI15", "IWDG",
    /*  44 */ nullptr, "GPDMA1_Channel0", "GPDMA1_Channel1", "GPDMA1_Channel2",
    /*  48 */ "GPDMA1_Channel3", "GPDMA1_Channel4", "GPDMA1_Channel5", "GPDMA1_Channel6",
    /*  52 */ "GPDMA1_Channel7", "ADC1_2", "DAC1", "FDCAN1_IT0",
    /*  56 */ "FDCAN1_IT1", "TIM1_BRK", "TIM1_UP", "TIM1_TRG_COM",
    /*  60 */ "TIM1_CC", "TIM2", "TIM3", "TIM4",
    /*  64 */ "TIM5", "TIM6", "TIM7", "TIM8_BRK",
    /*  68 */ "TIM8_UP", "TIM8_TRG_COM", "TIM8_CC", "I2C1_EV",
    /*  72 */ "I2C1_ER", "I2C2_EV", "I2C2_ER", "SPI1",
    /*  76 */ "SPI2", "USART1", "USART2", "USART3",
    /*  80 */ "UART4", "UART5", "LPUART1", "LPTIM1",
    /*  84 */ "LPTIM2", "TIM15", "TIM16", "TIM17",
    /*  88 */ "COMP", "OTG_HS", "CRS", "FMC",
    /*  92 */ "OCTOSPI1", "PWR_S3WU", "SDMMC1", "SDMMC2",
    /*  96 */ "GPDMA1_Channel8", "GPDMA1_Channel9", "GPDMA1_Channel10", "GPDMA1_Channel11",
    /* 100 */ "GPDMA1_Channel12", "GPDMA1_Channel13", "GPDMA1_Channel14", "GPDMA1_Channel15",
    /* 104 */ "I2C3_EV", "I2C3_ER", "SAI1", "SAI2",
    /* 108 */ "TSC", nullptr, "RNG", "FPU",
    /* 112 */ "HASH", nullptr, "LPTIM3", "SPI3",
    /* 116 */ "I2C4_ER", "I2C4_EV", "MDF1_FLT0", "MDF1_FLT1",
    /* 120 */ "MDF1_FLT2", "MDF1_FLT3", "UCPD1", "ICACHE",
    /* 124 */ nullptr, nullptr, "LPTIM4", "DCACHE1",
    /* 128 */ "ADF1", "ADC4", "LPDMA1_Channel0", "LPDMA1_Channel1",
    /* 132 */ "LPDMA1_Channel2", "LPDMA1_Channel3", "DMA2D", "DCMI_PSSI",
    /* 136 */ "OCTOSPI2", "MDF1_FLT4", "MDF1_FLT5", "CORDIC",
    /* 140 */ "FMAC", "LSECSSD", "USART6", "I2C5_ER",
    /* 144 */ "I2C5_EV", "I2C6_ER", "I2C6_EV", "HSPI1",
};
// clang-format on
static_assert(std::size(kExceptionNames) == kCpuExceptionCount);

struct Slot {
    DaxoHalInterruptISR isr;
    void* context;
};

Slot slots[DaxoHalInterruptIdMax];
volatile uint32_t cycles_in_handlers;

bool is_valid(DaxoHalInterruptPriority priority) {
    return priority == DaxoHalInterruptPriorityKamiSama ||
           (priority >= DaxoHalInterruptPriorityLowest &&
            priority <= DaxoHalInterruptPriorityHighest);
}

void enable(IrqNumber irq, int level) {
    nvic_set_level(irq, level);
    nvic_enable(irq);
}

}  // namespace

void daxo_hal_interrupt_init() {
    enable(IRQ_TAMP, kMostUrgentLevel);
    scb_set_level(CortexExceptionPendSv, kLeastUrgentLevel);

    SYSCFG->FPUIMR.clear(SYSCFG_FPUIMR_FPU_IE.mask());
    enable(IRQ_FPU, kLeastUrgentLevel);

    SCB->SHCSR.set(SCB_SHCSR_USGFAULTENA);
    SCB->SHCSR.set(SCB_SHCSR_BUSFAULTENA);
    SCB->SHCSR.set(SCB_SHCSR_MEMFAULTENA);
    DAXO_LOG_I(kTag, "Init OK");
}

void daxo_hal_interrupt_set_isr_ex(DaxoHalInterruptId index, DaxoHalInterruptPriority priority,
                                   DaxoHalInterruptISR isr, void* context) {
    daxo_check(index < DaxoHalInterruptIdMax);
    daxo_check(is_valid(priority));
    const IrqNumber irq = daxo_hal_interrupt_irqn[index];

    if (isr) {
        daxo_check(!slots[index].isr);
    } else {
        nvic_disable(irq);
    }
    nvic_clear_pending(irq);
    slots[index] = {isr, context};
    cpu_memory_barrier();
    if (isr) enable(irq, kNormalLevel - priority);
}

void daxo_hal_interrupt_set_isr(DaxoHalInterruptId index, DaxoHalInterruptISR isr, void* context) {
    const DaxoHalInterruptPriority priority = daxo_kernel_is_running()
                                                  ? DaxoHalInterruptPriorityNormal
                                                  : DaxoHalInterruptPriorityKamiSama;
    daxo_hal_interrupt_set_isr_ex(index, priority, isr, context);
}

void daxo_hal_interrupt_dispatch(unsigned slot) {
    const uint32_t start = daxo_hal_cpu_get_cycle_count();
    daxo_check(slots[slot].isr);
    slots[slot].isr(slots[slot].context);
    const uint32_t cycles = daxo_hal_cpu_get_cycle_count() - start;
    cycles_in_handlers = cycles_in_handlers + cycles;
}

const char* daxo_hal_interrupt_get_name(uint8_t exception_number) {
    return exception_number < kCpuExceptionCount ? kExceptionNames[exception_number] : nullptr;
}

uint32_t daxo_hal_interrupt_get_time_in_isr_total() {
    return cycles_in_handlers;
}
