#include "applications/services/web_server/http_api/access_settings.h"

#include <mbedtls/pkcs5.h>
extern "C" {
#include <mbedtls/constant_time.h>
}

#include "applications/services/web_server/http.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/hex.h"
#include "lib/toolbox/json_config.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"

namespace {

constexpr char kPath[] = "/data/access.json";
constexpr char kModeKey[] = "access_mode";
constexpr char kKeyKey[] = "access_key";

constexpr size_t kAccessKeyMinLength = 4;

// Every request that presents the key pays for these: some 500 blocks of SHA-256.
constexpr unsigned kRounds = 128;
constexpr std::string_view kDigestPrefix = "pbkdf2-sha256$128$";

std::string to_hex(std::span<const uint8_t> bytes) {
    daxo::String text;
    hex_bytes_to_string(bytes.data(), bytes.size(), text);
    return text.c_str();
}

bool from_hex(std::string_view text, std::span<uint8_t> bytes) {
    return text.size() == 2 * bytes.size() &&
           hex_chars_to_uint8(std::string{text}.c_str(), bytes.data());
}

}  // namespace

bool validate_access_key(std::string_view key) {
    return key.size() >= kAccessKeyMinLength && key.size() <= kAccessKeyMaxLength &&
           key.find_first_not_of("0123456789") == key.npos;
}

AccessKeyDigest AccessKeyDigest::of(std::string_view key) {
    AccessKeyDigest digest;
    daxo_hal_random_fill_buf(digest.salt_.data(), digest.salt_.size());
    digest.hash_ = digest.hash_of(key);
    return digest;
}

std::optional<AccessKeyDigest> AccessKeyDigest::parse(std::string_view text) {
    if (!text.starts_with(kDigestPrefix)) return std::nullopt;
    text.remove_prefix(kDigestPrefix.size());

    AccessKeyDigest digest;
    const size_t separator = text.find('$');
    if (separator == text.npos || !from_hex(text.substr(0, separator), digest.salt_) ||
        !from_hex(text.substr(separator + 1), digest.hash_)) {
        return std::nullopt;
    }
    return digest;
}

std::string AccessKeyDigest::text() const {
    return std::string{kDigestPrefix} + to_hex(salt_) + '$' + to_hex(hash_);
}

bool AccessKeyDigest::matches(std::string_view key) const {
    return validate_access_key(key) &&
           mbedtls_ct_memcmp(hash_of(key).data(), hash_.data(), hash_.size()) == 0;
}

AccessKeyDigest::Hash AccessKeyDigest::hash_of(std::string_view key) const {
    // It fails only for want of memory. Noise then matches nothing, where zeros would match zeros.
    Hash hash;
    if (mbedtls_pkcs5_pbkdf2_hmac_ext(
            MBEDTLS_MD_SHA256, reinterpret_cast<const uint8_t*>(key.data()), key.size(),
            salt_.data(), salt_.size(), kRounds, hash.size(), hash.data()) != 0) {
        daxo_hal_random_fill_buf(hash.data(), hash.size());
    }
    return hash;
}

AccessSettings::AccessSettings() {
    const daxo::Owned<JsonConfig, json_config_free> config{json_config_alloc()};
    if (json_config_open(config, kPath) == JsonConfigStatusError) return;

    constexpr int kDefaultMode = ApiAccessDisabled;
    int mode = kDefaultMode;
    json_config_read_int(config, kModeKey, &mode, &kDefaultMode);

    daxo::String key;
    json_config_read_str(config, kKeyKey, key, nullptr);
    if (validate_access_key(key.view())) {
        key_ = AccessKeyDigest::of(key.view());
        json_config_write_str(config, kKeyKey, key_->text().c_str());
    } else {
        key_ = AccessKeyDigest::parse(key.view());
    }

    if (mode == ApiAccessEnabled || (mode == ApiAccessKeyRequired && key_)) {
        mode_ = static_cast<ApiAccessMode>(mode);
    }
}

bool AccessSettings::set(ApiAccessMode mode, std::optional<std::string_view> key) {
    mode_ = mode;
    if (key) key_ = AccessKeyDigest::of(*key);
    if (http_file_is_held(kPath)) return false;

    daxo::Owned<JsonConfig, json_config_free> config{json_config_alloc()};
    if (json_config_open(config, kPath) == JsonConfigStatusError) return false;
    if (key_) json_config_write_str(config, kKeyKey, key_->text().c_str());
    json_config_write_int(config, kModeKey, mode_);
    return json_config_free(config.release()) != JsonConfigStatusError;
}
