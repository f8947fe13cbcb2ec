#include "targets/k21/daxo_hal/daxo_hal_info.h"

#include "lib/daxo/daxo.h"
#include "lib/toolbox/hex.h"
#include "lib/version/version.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"

namespace {

constexpr char kChip[] = "u5";

/// Reports properties whose keys start with the chip's name and a group.
class Reporter {
public:
    Reporter(PropertyValueCallback out, char sep, void* context)
        : property_{key_, value_, out, sep, false, context} {}

    void start_group(const char* group) { group_ = group; }
    void mark_last() { property_.last = true; }

    /// `name` is one key part or several.
    template <typename... Name>
    void text(const char* value, Name... name) {
        property_value_out(&property_, nullptr, 2 + sizeof...(name), kChip, group_, name..., value);
    }

    template <typename... Name>
    void number(uint32_t value, Name... name) {
        property_value_out(&property_, "%" PRIu32, 2 + sizeof...(name), kChip, group_, name...,
                           value);
    }

    template <typename... Name>
    void flag(bool value, Name... name) {
        text(value ? "true" : "false", name...);
    }

    template <typename... Name>
    void hex(const uint8_t* bytes, size_t size, Name... name) {
        if (bytes) hex_bytes_to_string(bytes, size, hex_);
        text(bytes ? hex_.c_str() : "null", name...);
    }

    void mac(const uint8_t* mac) {
        property_value_out(&property_, "%02x:%02x:%02x:%02x:%02x:%02x", 3, kChip, group_, "mac",
                           mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    }

private:
    daxo::String key_;
    daxo::String value_;
    daxo::String hex_;
    PropertyValueContext property_;
    const char* group_ = nullptr;
};

void report_firmware(Reporter& report, const Version* version, char sep) {
    report.start_group("firmware");
    // Dotted keys are paths into a tree, where "commit" cannot be both a value and a branch.
    if (sep == '.') {
        report.text(version_get_githash(version), "commit", "hash");
        report.text(version_get_gitbranch(version), "branch", "name");
    } else {
        report.text(version_get_githash(version), "commit");
        report.text(version_get_gitbranch(version), "branch");
    }
    report.flag(version_get_dirty_flag(version), "commit", "dirty");
    report.text(version_get_version(version), "version");
    report.text(version_get_builddate(version), "builddate");
    report.number(version_get_target(version), "target");

    uint16_t major;
    uint16_t minor;
    daxo_hal_info_get_api_version(&major, &minor);
    report.number(major, "api", "major");
    report.number(minor, "api", "minor");
    report.text(version_get_firmware_origin(version), "origin", "fork");
    report.text(version_get_git_origin(version), "origin", "git");
}

void report_otp(Reporter& report) {
    report.start_group("otp1");
    report.flag(daxo_hal_version_is_otp_valid(DaxoHalOtpBlockOtp1), "valid");
    report.text(daxo_hal_version_get_model_code(), "model");
    report.text(daxo_hal_version_get_hw_version_code(), "version", "code");
    report.number(daxo_hal_version_get_hw_version(), "version");
    report.number(daxo_hal_version_get_hw_target_otp(), "target");
    report.number(daxo_hal_version_get_hw_body(), "body");
    report.number(daxo_hal_version_get_hw_connect(), "connect");
    report.number(daxo_hal_version_get_hw_timestamp(), "timestamp");

    report.start_group("otp2");
    report.flag(daxo_hal_version_is_otp_valid(DaxoHalOtpBlockOtp2), "valid");
    report.number(daxo_hal_version_get_hw_color(), "color");
    report.number(daxo_hal_version_get_hw_region(), "region");
    report.number(daxo_hal_version_get_hw_timestamp_qc(), "timestamp");

    report.start_group("otp3");
    report.flag(daxo_hal_version_is_otp_valid(DaxoHalOtpBlockOtp3), "valid");
    report.number(daxo_hal_version_get_sign_curve(), "curve");
    report.hex(daxo_hal_version_get_sign_pubkey(), daxo_hal_version_get_sign_pubkey_size(),
               "pubkey");

    const size_t signature_size = daxo_hal_version_get_signature_size();
    report.start_group("otp4");
    report.flag(daxo_hal_version_is_otp_valid(DaxoHalOtpBlockOtp4), "valid");
    report.hex(daxo_hal_version_get_otp_mcu_uid(), daxo_hal_version_uid_size(), "mcu", "uid");
    report.hex(daxo_hal_version_get_otp1_signature(), signature_size, "otp1", "sig");
    report.mark_last();
    report.hex(daxo_hal_version_get_otp2_signature(), signature_size, "otp2", "sig");
}

}  // namespace

void daxo_hal_info_get(PropertyValueCallback out, char sep, void* context) {
    const Version* version = version_get();
    if (!version) return;

    Reporter report(out, sep, context);
    report_firmware(report, version, sep);
    report.start_group("usb");
    report.mac(daxo_hal_version_get_usb_mac());
    report.start_group("hardware");
    report.hex(daxo_hal_version_uid(), daxo_hal_version_uid_size(), "uid");
    report_otp(report);
}

void daxo_hal_info_get_api_version(uint16_t* major, uint16_t* minor) {
    *major = 0;
    *minor = 0;
}
