/// Who may use the API from the Wi-Fi network, kept in the server's "/data/access.json".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum ApiAccessMode : uint8_t { ApiAccessDisabled, ApiAccessEnabled, ApiAccessKeyRequired };

inline constexpr size_t kAccessKeyMaxLength = 10;

/// A key is 4 to 10 decimal digits.
bool validate_access_key(std::string_view key);

/// All that is kept of a key. As text: "pbkdf2-sha256$<rounds>$<salt>$<hash>", the last two in hex.
class AccessKeyDigest {
public:
    /// With a fresh salt.
    static AccessKeyDigest of(std::string_view key);
    static std::optional<AccessKeyDigest> parse(std::string_view text);

    std::string text() const;
    bool matches(std::string_view key) const;

private:
    using Hash = std::array<uint8_t, 32>;

    Hash hash_of(std::string_view key) const;

    std::array<uint8_t, 16> salt_{};
    Hash hash_{};
};

class AccessSettings {
public:
    /// Loads the file. Whatever is wrong with it leaves the mode `ApiAccessDisabled`.
    AccessSettings();

    ApiAccessMode mode() const { return mode_; }
    bool has_key() const { return key_.has_value(); }
    bool is_key(std::string_view text) const { return key_ && key_->matches(text); }

    /// Without a `key` the old one stays. False if the change will not outlast a restart.
    bool set(ApiAccessMode mode, std::optional<std::string_view> key);

private:
    ApiAccessMode mode_ = ApiAccessDisabled;
    std::optional<AccessKeyDigest> key_;
};
