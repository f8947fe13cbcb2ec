/// State updates on the heap, shared between the transports that wait for them, and their encoding.
#pragma once

#include <atomic>
#include <span>
#include <string_view>
#include <utility>

#include "applications/services/state_publisher/proto/state.pb.h"
#include "applications/services/state_publisher/shared_bytes.h"

/// The kinds are the tags of `KVZ_State_StateUpdate::state`.
inline constexpr pb_size_t kStateUpdateKindMax = KVZ_State_StateUpdate_timer_profiles_tag;

/// A zeroed update of that kind.
KVZ_State_StateUpdate* state_update_alloc(pb_size_t kind);

/// Frees what the update owns (picture data, JSON texts, the profile list), then the update.
void state_publisher_free_state_update(KVZ_State_StateUpdate* update);

/// Gives a bytes field a copy of `data` that the update owns.
void state_update_set_bytes(pb_callback_t* field, std::span<const uint8_t> data);

/// Gives a repeated profile field `count` zeroed profiles that the update owns.
std::span<KVZ_Timer_Profile> state_update_set_profiles(pb_callback_t* field, size_t count);

/// Copies text from outside into a string field of `N` bytes, valid UTF-8 and cut between
/// characters.
template <size_t N>
void state_update_set_text(char (&field)[N], std::string_view text);

/// One update with a count of holders; the last to let go frees it. Counted atomically, since
/// transports may hold the same update on several threads.
class SharedStateUpdate {
public:
    SharedStateUpdate() = default;
    /// Takes over `update`.
    explicit SharedStateUpdate(KVZ_State_StateUpdate* update);
    SharedStateUpdate(const SharedStateUpdate& other) : holder_(other.holder_) { retain(); }
    SharedStateUpdate(SharedStateUpdate&& other) : holder_(std::exchange(other.holder_, nullptr)) {}
    SharedStateUpdate& operator=(SharedStateUpdate other) {
        std::swap(holder_, other.holder_);
        return *this;
    }
    ~SharedStateUpdate() { reset(); }

    void reset();
    explicit operator bool() const { return holder_ != nullptr; }
    const KVZ_State_StateUpdate* get() const { return holder_ ? holder_->update : nullptr; }

private:
    struct Holder {
        std::atomic<uint32_t> refs;
        KVZ_State_StateUpdate* update;
    };

    void retain() {
        if (holder_) holder_->refs.fetch_add(1, std::memory_order_relaxed);
    }

    Holder* holder_ = nullptr;
};

/// Encodes a `State` with the timestamp (`time_get_timestamp_ms` when it is built), those updates
/// in that order and, if given, the error. False, with `out` empty, if encoding failed.
bool state_encode(uint64_t timestamp_ms, std::span<const KVZ_State_StateUpdate* const> updates,
                  const KVZ_Error_Error* error, ByteArray_t* out);

// Implementation

void state_update_copy_text(std::string_view text, char* field, size_t size);

template <size_t N>
void state_update_set_text(char (&field)[N], std::string_view text) {
    state_update_copy_text(text, field, N);
}
