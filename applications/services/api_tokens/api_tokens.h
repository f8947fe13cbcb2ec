/// The long-lived access tokens of the HTTP API. Only their digests are kept.
///
/// Any thread. Callbacks run under the store's lock and must not call it; their entry lasts until
/// they return. A change is saved at once and a time of use within 30 s, which is also how often a
/// failed save is tried again. A null argument, other than a context, stops the system.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char RECORD_API_TOKENS[] = "api_tokens";

/// A token is that many letters and digits; its first few are its short id.
inline constexpr size_t kApiTokenLength = 32;
inline constexpr size_t kApiTokenShortIdLength = 8;

struct ApiTokens;

enum ApiApiTokensEntryType : uint8_t { ApiApiTokensEntryTypeHashed, ApiApiTokensEntryTypeFull };

struct ApiTokensEntry {
    ApiApiTokensEntryType type;
    const char* short_id;
    const char* display_id;  ///< The token's two ends around an ellipsis.
    const char* owner;
    const char* token;     ///< The token itself if the type is Full, else its SHA-256 in hex.
    int64_t created_at;    ///< Milliseconds since 1970.
    int64_t last_used_at;  ///< The same; 0 for never.
};

using ApiTokenInfoCallback = void (*)(const ApiTokensEntry* entry, void* context);

/// Loads the store. The start-up hook makes the device's one.
ApiTokens* api_tokens_alloc();

/// Makes a token and shows it to `callback`, the only time that it is ever shown. False, without
/// the callback, when the store has no room for it.
bool api_tokens_mint(ApiTokens* tokens, const char* owner, ApiTokenInfoCallback callback,
                     void* context);

/// Oldest first.
void api_tokens_list(ApiTokens* tokens, ApiTokenInfoCallback callback, void* context);

/// False when no token has that id.
bool api_tokens_revoke(ApiTokens* tokens, const char* short_id);

void api_tokens_reset_all(ApiTokens* tokens);

bool api_tokens_validate_and_record_usage(ApiTokens* tokens, const char* full_token);
