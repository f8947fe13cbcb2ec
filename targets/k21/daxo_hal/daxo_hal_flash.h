/// The flash interface, the option bytes and programming of the one-time-programmable area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "targets/k21/daxo_hal/daxo_hal_otp.h"

/// Takes the debug port's pull-up off PA15, which is a USB-C line here. The first start that finds
/// it on resets the chip.
void daxo_hal_flash_init();

size_t daxo_hal_flash_get_base();

/// The first address behind the flash.
const void* daxo_hal_flash_get_free_end_address();

/// Unlocking what is not locked stops the system. The option bytes are unlocked after the flash.
void daxo_hal_flash_unlock();
void daxo_hal_flash_lock();
void daxo_hal_flash_ob_unlock();

uint32_t daxo_hal_flash_otp_get_block_address(DaxoHalFlashOtpBlock block);

/// Programs `length` bytes at the start of `block`, for good. False, with nothing changed, when
/// they are not blank or do not fit the block.
bool daxo_hal_flash_otp_program(DaxoHalFlashOtpBlock block, const void* data, size_t length);

/// The same at a 16-byte boundary; a range outside the area stops the system.
bool daxo_hal_flash_program_otp_block(uint32_t address, const void* data, size_t length);
