/// The USB high-speed controller, as far as its power-up. The device stack knows the rest.
#pragma once

#include "targets/k21/chip/register.h"

// Maps the few USB controller registers needed for power-up, with padding that keeps the distant
// device registers at their offsets.
struct OtgRegisters {
    Register GOTGCTL, GOTGINT, GAHBCFG, GUSBCFG, GRSTCTL;
    uint32_t reserved0[9];
    Register GCCFG;
    uint32_t reserved1[497];
    Register DCFG, DCTL;
};
static_assert(offsetof(OtgRegisters, GCCFG) == 0x38 && offsetof(OtgRegisters, DCTL) == 0x804);

inline constexpr Block<OtgRegisters> OTG_HS{0x42040000};
inline constexpr uint32_t OTG_HS_SIZE = 0x20000;

inline constexpr uint32_t OTG_GAHBCFG_GINT = bit(0);
// Clears itself when the core reset is done.
inline constexpr uint32_t OTG_GRSTCTL_CSRST = bit(0);
inline constexpr uint32_t OTG_GRSTCTL_AHBIDL = bit(31);
inline constexpr uint32_t OTG_GCCFG_VBDEN = bit(21);
// Takes effect as the VBUS-valid level only while VBVALEXTOEN is set.
inline constexpr uint32_t OTG_GCCFG_VBVALOVAL = bit(23);
inline constexpr uint32_t OTG_GCCFG_VBVALEXTOEN = bit(24);
inline constexpr uint32_t OTG_DCTL_SDIS = bit(1);
