/// The general-purpose and advanced timers.
#pragma once

#include "targets/k21/chip/register.h"

struct TimRegisters {
    Register CR1, CR2, SMCR, DIER, SR, EGR, CCMR1, CCMR2, CCER, CNT, PSC, ARR, RCR;
    Register CCR1, CCR2, CCR3, CCR4, BDTR;
};
static_assert(offsetof(TimRegisters, BDTR) == 0x44);

inline constexpr Block<TimRegisters> TIM5{0x40000C00};
inline constexpr Block<TimRegisters> TIM8{0x40013400};

inline constexpr uint32_t TIM_CR1_CEN = bit(0);
inline constexpr uint32_t TIM_CR1_OPM = bit(3);

inline constexpr Field TIM_CR2_MMS{4, 3};
inline constexpr uint32_t TIM_MMS_UPDATE = 2;

inline constexpr Field TIM_SMCR_SMS{0, 3};
inline constexpr uint32_t TIM_SMS_TRIGGER = 6;
inline constexpr uint32_t TIM_SMCR_TS_ITR4 = bit(20);  ///< For TIM8 this is TIM5.

inline constexpr uint32_t TIM_DIER_CC1IE = bit(1);
inline constexpr uint32_t TIM_SR_CC1IF = bit(1);  ///< Flags are cleared by writing 0 to them.
inline constexpr uint32_t TIM_EGR_UG = bit(0);    ///< Loads the prescaler and the repetitions.

inline constexpr Field TIM_CCMR1_OC1M{4, 3};
inline constexpr Field TIM_CCMR1_OC2M{12, 3};
inline constexpr uint32_t TIM_CCMR2_OC4PE = bit(11);
inline constexpr Field TIM_CCMR2_OC4M{12, 3};
enum TimOutputMode : uint32_t { TIM_OUTPUT_TOGGLE = 3, TIM_OUTPUT_PWM1 = 6 };

inline constexpr uint32_t TIM_CCER_CC1E = bit(0);
inline constexpr uint32_t TIM_CCER_CC1P = bit(1);
inline constexpr uint32_t TIM_CCER_CC2E = bit(4);
inline constexpr uint32_t TIM_CCER_CC2P = bit(5);
inline constexpr uint32_t TIM_CCER_CC4NE = bit(14);
inline constexpr uint32_t TIM_CCER_CC4NP = bit(15);

inline constexpr uint32_t TIM_BDTR_MOE = bit(15);
