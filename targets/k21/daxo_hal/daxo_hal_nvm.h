/// The record in backup SRAM that survives resets, but not a loss of power.
///
/// Callable from any context after the early start. There is no lock: two threads must not change
/// flags at once.
#pragma once

#include <cstdint>

enum DaxoHalNvmBootMode : uint8_t {
    DaxoHalNvmBootModeNormal,
    DaxoHalNvmBootModeUpdate,
};

enum DaxoHalNvmFlag : unsigned {
    DaxoHalNvmFlagDebug,  ///< Debug log level, and a crash halts instead of rebooting.
    DaxoHalNvmFlagDetailedFilename,
    DaxoHalNvmFlagStorageFormatInternal,
    DaxoHalNvmFlagRebootIntoShippingMode,
    DaxoHalNvmFlagCount,
};

/// Resets or migrates the record as needed, and applies its debug flag.
void daxo_hal_nvm_init_early();

/// Logs whether the record was reset at this start.
void daxo_hal_nvm_init();

bool daxo_hal_nvm_is_valid();
void daxo_hal_nvm_migrate(uint32_t source_version);
void daxo_hal_nvm_reset();

/// Flags from 32 up read as not set; changing one stops the system.
bool daxo_hal_nvm_is_flag_set(DaxoHalNvmFlag flag);
void daxo_hal_nvm_set_flag(DaxoHalNvmFlag flag);
void daxo_hal_nvm_reset_flag(DaxoHalNvmFlag flag);

DaxoHalNvmBootMode daxo_hal_nvm_get_boot_mode();
void daxo_hal_nvm_set_boot_mode(DaxoHalNvmBootMode mode);

/// The address of the last crash's message.
void daxo_hal_nvm_set_fault_data(uint32_t value);
