/// The factory identity. It is read once at the early start, so any context may ask.
///
/// Where a block is not provisioned, numbers are 0, texts "Unknown" and pointers null.
#pragma once

#include <cstddef>
#include <cstdint>

#include "targets/k21/daxo_hal/daxo_hal_otp.h"

enum DaxoHalVersionColor : uint8_t {
    DaxoHalVersionColorUnknown,
    DaxoHalVersionColorWhite,
};

enum DaxoHalVersionKeyCurve : uint8_t {
    DaxoHalVersionKeyCurveNone,
    DaxoHalVersionKeyCurveSecp224r1,
};

void daxo_hal_version_init();

bool daxo_hal_version_is_otp_valid(DaxoHalFlashOtpBlock block);

uint8_t daxo_hal_version_get_hw_version();
uint8_t daxo_hal_version_get_hw_target_otp();
uint8_t daxo_hal_version_get_hw_body();
uint8_t daxo_hal_version_get_hw_connect();
uint32_t daxo_hal_version_get_hw_timestamp();

/// Falls back on the build's target.
uint8_t daxo_hal_version_get_hw_target();

/// Both give the model.
const char* daxo_hal_version_get_model_code();
const char* daxo_hal_version_get_name_ptr();

/// Version, target, body and connect, as in "1.K22.B2.C3".
const char* daxo_hal_version_get_hw_version_code();

uint32_t daxo_hal_version_get_hw_timestamp_qc();
DaxoHalVersionColor daxo_hal_version_get_hw_color();
uint8_t daxo_hal_version_get_hw_region();

DaxoHalVersionKeyCurve daxo_hal_version_get_sign_curve();
const uint8_t* daxo_hal_version_get_sign_pubkey();
size_t daxo_hal_version_get_sign_pubkey_size();

const uint8_t* daxo_hal_version_get_otp_mcu_uid();
const uint8_t* daxo_hal_version_get_otp1_signature();
const uint8_t* daxo_hal_version_get_otp2_signature();
size_t daxo_hal_version_get_signature_size();

/// The chip's unique id, most significant byte first.
const uint8_t* daxo_hal_version_uid();
size_t daxo_hal_version_uid_size();

/// Six bytes; made from the unique id when block 1 is not provisioned.
const uint8_t* daxo_hal_version_get_usb_mac();

const char* daxo_hal_version_get_fcc_id();
const char* daxo_hal_version_get_ic_id();
