#include "applications/services/api_tokens/api_tokens.h"

#include <mbedtls/base64.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "applications/services/api_tokens/token_file.h"
#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/digest.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

constexpr daxo::Milliseconds kFlushPeriod = 30s;
constexpr uint32_t kFlushStackSize = 2048;
constexpr size_t kShownTailLength = 6;

std::string make_token() {
    uint8_t random[kApiTokenLength / 4 * 3];
    daxo_hal_random_fill_buf(random, sizeof random);

    uint8_t text[kApiTokenLength + 1];
    size_t length = 0;
    mbedtls_base64_encode(text, sizeof text, &length, random, sizeof random);
    daxo_check(length == kApiTokenLength);

    std::string token(text, text + length);
    std::ranges::replace(token, '+', 'A');
    std::ranges::replace(token, '/', 'B');
    return token;
}

std::string digest_of(std::string_view token) {
    daxo::String digest;
    sha256_string_calc_buffer(reinterpret_cast<const uint8_t*>(token.data()), token.size(), digest);
    return digest.c_str();
}

ApiTokensEntry entry_of(const StoredToken& token) {
    return {ApiApiTokensEntryTypeHashed, token.short_id.c_str(),   token.display_id.c_str(),
            token.owner.c_str(),         token.token_hash.c_str(), token.created_at,
            token.last_used_at};
}

}  // namespace

struct ApiTokens : daxo::Pinned {
    ApiTokens() { daxo_check(daxo_timer_start(timer_, kFlushPeriod.count()) == DaxoStatusOk); }

    bool mint(const char* owner, ApiTokenInfoCallback callback, void* context) {
        if (strlen(owner) > kTokenFileMaxSize) return false;
        const std::string token = make_token();
        const std::string short_id = token.substr(0, kApiTokenShortIdLength);
        const std::string tail = token.substr(kApiTokenLength - kShownTailLength);

        daxo::Lock lock{mutex_};
        tokens_.push_back({short_id, short_id + "…" + tail, owner, digest_of(token),
                           daxo_hal_rtc_get_timestamp_ms()});
        if (!token_file_has_room_for(tokens_)) {
            tokens_.pop_back();
            return false;
        }

        ApiTokensEntry entry = entry_of(tokens_.back());
        entry.type = ApiApiTokensEntryTypeFull;
        entry.token = token.c_str();
        callback(&entry, context);
        save();
        return true;
    }

    void list(ApiTokenInfoCallback callback, void* context) {
        daxo::Lock lock{mutex_};
        for (const StoredToken& token : tokens_) {
            const ApiTokensEntry entry = entry_of(token);
            callback(&entry, context);
        }
    }

    bool revoke(const char* short_id) {
        daxo::Lock lock{mutex_};
        const auto found = std::ranges::find(tokens_, short_id, &StoredToken::short_id);
        if (found == tokens_.end()) return false;
        tokens_.erase(found);
        save();
        return true;
    }

    void reset_all() {
        daxo::Lock lock{mutex_};
        if (tokens_.empty() && !is_dirty_) return;
        tokens_ = std::vector<StoredToken>{};
        save();
    }

    bool validate(const char* token) {
        const std::string digest = digest_of(token);
        daxo::Lock lock{mutex_};
        const auto found = std::ranges::find(tokens_, digest, &StoredToken::token_hash);
        if (found == tokens_.end()) return false;
        found->last_used_at = daxo_hal_rtc_get_timestamp_ms();
        is_dirty_ = true;
        return true;
    }

private:
    void save() { is_dirty_ = !token_file_save(storage_, tokens_); }

    // The timer thread is everybody's, and its stack too small for this work.
    void on_timer() {
        if (!is_dirty_ || is_flushing_.exchange(true)) return;
        daxo::start_detached("TokensFlush", kFlushStackSize, daxo::thunk<&ApiTokens::flush>, this);
    }

    int32_t flush() {
        daxo::Lock lock{mutex_};
        if (is_dirty_) save();
        is_flushing_ = false;
        return 0;
    }

    daxo::Record<Storage> storage_{RECORD_STORAGE};
    daxo::Mutex mutex_;
    std::vector<StoredToken> tokens_ = token_file_load(storage_);
    std::atomic<bool> is_dirty_ = false;
    std::atomic<bool> is_flushing_ = false;
    daxo::Owned<DaxoTimer, daxo_timer_free> timer_{
        daxo_timer_alloc(daxo::thunk<&ApiTokens::on_timer>, DaxoTimerTypePeriodic, this)};
};

ApiTokens* api_tokens_alloc() {
    return new ApiTokens;
}

void api_tokens_start() {
    daxo_record_create(RECORD_API_TOKENS, api_tokens_alloc());
}

bool api_tokens_mint(ApiTokens* tokens, const char* owner, ApiTokenInfoCallback callback,
                     void* context) {
    daxo_check(tokens && owner && callback);
    return tokens->mint(owner, callback, context);
}

void api_tokens_list(ApiTokens* tokens, ApiTokenInfoCallback callback, void* context) {
    daxo_check(tokens && callback);
    tokens->list(callback, context);
}

bool api_tokens_revoke(ApiTokens* tokens, const char* short_id) {
    daxo_check(tokens && short_id);
    return tokens->revoke(short_id);
}

void api_tokens_reset_all(ApiTokens* tokens) {
    daxo_check(tokens);
    tokens->reset_all();
}

bool api_tokens_validate_and_record_usage(ApiTokens* tokens, const char* full_token) {
    daxo_check(tokens && full_token);
    return tokens->validate(full_token);
}
