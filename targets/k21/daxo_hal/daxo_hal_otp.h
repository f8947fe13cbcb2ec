/// What the factory programs into the four blocks of the one-time-programmable area.
#pragma once

#include <cstddef>
#include <cstdint>

enum DaxoHalFlashOtpBlock : unsigned {
    DaxoHalOtpBlockOtp1 = 1,
    DaxoHalOtpBlockOtp2,
    DaxoHalOtpBlockOtp3,
    DaxoHalOtpBlockOtp4,
};

inline constexpr size_t kDaxoHalOtpBlockSize = 128;
inline constexpr uint16_t kDaxoHalOtpMagic = 0x3713;

struct [[gnu::packed]] DaxoHalFlashOtpHeader {
    uint16_t magic;
    uint8_t index;  ///< The block's number.
    uint8_t version;
};
static_assert(sizeof(DaxoHalFlashOtpHeader) == 4);

struct [[gnu::packed]] Otp1Data {
    DaxoHalFlashOtpHeader header;
    uint32_t hw_timestamp;
    uint8_t u5_usb_mac[6];
    char hw_model[8];  ///< Not terminated.
    uint8_t hw_version;
    uint8_t hw_target;
    uint8_t hw_body;
    uint8_t hw_connect;
};
static_assert(sizeof(Otp1Data) == 26);

struct [[gnu::packed]] Otp2Data {
    DaxoHalFlashOtpHeader header;
    uint32_t hw_timestamp_qc;
    uint8_t hw_color;
    uint8_t hw_region;
};
static_assert(sizeof(Otp2Data) == 10);

struct [[gnu::packed]] Otp3Data {
    DaxoHalFlashOtpHeader header;
    uint8_t hw_otp3_curve;
    uint8_t hw_otp3_pkey[56];
};
static_assert(sizeof(Otp3Data) == 61);

struct [[gnu::packed]] Otp4Data {
    DaxoHalFlashOtpHeader header;
    uint8_t hw_otp4_mcu_uid[12];
    uint8_t hw_otp1_signature[56];
    uint8_t hw_otp2_signature[56];
};
static_assert(sizeof(Otp4Data) == 128);
