#include "targets/k21/daxo_hal/daxo_hal_version.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/config/product.h"
#include "lib/daxo/daxo.h"
#include "lib/version/version.h"
#include "targets/k21/chip/memory_map.h"
#include "targets/k21/daxo_hal/daxo_hal_flash.h"

namespace {

constexpr char kTag[] = "DaxoHalVersion";
constexpr char kUnknown[] = "Unknown";

struct DaxoHalVersionState {
    // Null when the block is not provisioned.
    const Otp1Data* otp1;
    const Otp2Data* otp2;
    const Otp3Data* otp3;
    const Otp4Data* otp4;

    char model_code[sizeof(Otp1Data::hw_model) + 1];
    char hw_version_code[20];
    uint8_t usb_mac[sizeof(Otp1Data::u5_usb_mac)];
    uint8_t hw_uid[UID_SIZE];
};

DaxoHalVersionState state;

template <typename Data>
const Data* provisioned(DaxoHalFlashOtpBlock block) {
    const auto* data = memory_at<const Data>(daxo_hal_flash_otp_get_block_address(block));
    return data->header.magic == kDaxoHalOtpMagic && data->header.index == block ? data : nullptr;
}

void take_identity(const Otp1Data& otp) {
    memcpy(state.model_code, otp.hw_model, sizeof(otp.hw_model));
    snprintf(state.hw_version_code, sizeof(state.hw_version_code), "%u.K%u.B%u.C%u", otp.hw_version,
             otp.hw_target, otp.hw_body, otp.hw_connect);
    std::ranges::copy(otp.u5_usb_mac, state.usb_mac);
}

void make_up_identity(const uint8_t* uid) {
    std::ranges::copy(kUnknown, state.model_code);
    std::ranges::copy(kUnknown, state.hw_version_code);
    std::ranges::copy(product::kMacPrefix, state.usb_mac);
    state.usb_mac[3] = uid[2];
    state.usb_mac[4] = uid[0];
    state.usb_mac[5] = uid[6];
}

const char* describe(const void* block) {
    return block ? "valid" : "empty";
}

}  // namespace

void daxo_hal_version_init() {
    state = {};
    const auto* uid = memory_at<const uint8_t>(UID_BASE);
    std::reverse_copy(uid, uid + UID_SIZE, state.hw_uid);

    state.otp1 = provisioned<Otp1Data>(DaxoHalOtpBlockOtp1);
    state.otp2 = provisioned<Otp2Data>(DaxoHalOtpBlockOtp2);
    state.otp3 = provisioned<Otp3Data>(DaxoHalOtpBlockOtp3);
    state.otp4 = provisioned<Otp4Data>(DaxoHalOtpBlockOtp4);
    if (state.otp1) {
        take_identity(*state.otp1);
    } else {
        make_up_identity(uid);
    }

    DAXO_LOG_I(kTag, "OTP1: %s, OTP2: %s, OTP3: %s, OTP4: %s", describe(state.otp1),
               describe(state.otp2), describe(state.otp3), describe(state.otp4));
}

bool daxo_hal_version_is_otp_valid(DaxoHalFlashOtpBlock block) {
    switch (block) {
    case DaxoHalOtpBlockOtp1: return state.otp1;
    case DaxoHalOtpBlockOtp2: return state.otp2;
    case DaxoHalOtpBlockOtp3: return state.otp3;
    case DaxoHalOtpBlockOtp4: return state.otp4;
    }
    return false;
}

uint8_t daxo_hal_version_get_hw_version() {
    return state.otp1 ? state.otp1->hw_version : 0;
}

uint8_t daxo_hal_version_get_hw_target_otp() {
    return state.otp1 ? state.otp1->hw_target : 0;
}

uint8_t daxo_hal_version_get_hw_body() {
    return state.otp1 ? state.otp1->hw_body : 0;
}

uint8_t daxo_hal_version_get_hw_connect() {
    return state.otp1 ? state.otp1->hw_connect : 0;
}

uint32_t daxo_hal_version_get_hw_timestamp() {
    return state.otp1 ? state.otp1->hw_timestamp : 0;
}

uint8_t daxo_hal_version_get_hw_target() {
    return state.otp1 ? state.otp1->hw_target : version_get_target(version_get());
}

const char* daxo_hal_version_get_model_code() {
    return state.model_code;
}

const char* daxo_hal_version_get_name_ptr() {
    return state.model_code;
}

const char* daxo_hal_version_get_hw_version_code() {
    return state.hw_version_code;
}

uint32_t daxo_hal_version_get_hw_timestamp_qc() {
    return state.otp2 ? state.otp2->hw_timestamp_qc : 0;
}

DaxoHalVersionColor daxo_hal_version_get_hw_color() {
    return state.otp2 ? DaxoHalVersionColor{state.otp2->hw_color} : DaxoHalVersionColorUnknown;
}

uint8_t daxo_hal_version_get_hw_region() {
    return state.otp2 ? state.otp2->hw_region : 0;
}

DaxoHalVersionKeyCurve daxo_hal_version_get_sign_curve() {
    return state.otp3 ? DaxoHalVersionKeyCurve{state.otp3->hw_otp3_curve}
                      : DaxoHalVersionKeyCurveNone;
}

const uint8_t* daxo_hal_version_get_sign_pubkey() {
    return state.otp3 ? state.otp3->hw_otp3_pkey : nullptr;
}

size_t daxo_hal_version_get_sign_pubkey_size() {
    return sizeof(Otp3Data::hw_otp3_pkey);
}

const uint8_t* daxo_hal_version_get_otp_mcu_uid() {
    return state.otp4 ? state.otp4->hw_otp4_mcu_uid : nullptr;
}

const uint8_t* daxo_hal_version_get_otp1_signature() {
    return state.otp4 ? state.otp4->hw_otp1_signature : nullptr;
}

const uint8_t* daxo_hal_version_get_otp2_signature() {
    return state.otp4 ? state.otp4->hw_otp2_signature : nullptr;
}

size_t daxo_hal_version_get_signature_size() {
    return sizeof(Otp4Data::hw_otp1_signature);
}

const uint8_t* daxo_hal_version_uid() {
    return state.hw_uid;
}

size_t daxo_hal_version_uid_size() {
    return sizeof(state.hw_uid);
}

const uint8_t* daxo_hal_version_get_usb_mac() {
    return state.usb_mac;
}

const char* daxo_hal_version_get_fcc_id() {
    return product::kFccId;
}

const char* daxo_hal_version_get_ic_id() {
    return product::kIcId;
}
