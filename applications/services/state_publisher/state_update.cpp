#include "applications/services/state_publisher/state_update.h"

#include <pb_encode.h>

#include <cstring>

#include "applications/services/time/time.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/utf8.h"

namespace {

constexpr char kTag[] = "StPubSrv";

/// The profiles that a `timer_profiles` update owns.
struct ProfileList {
    size_t count;
    KVZ_Timer_Profile* items;
};

bool encode_bytes(pb_ostream_t* stream, const pb_field_t* field, void* const* arg) {
    const auto* bytes = static_cast<const ByteArray_t*>(*arg);
    return pb_encode_tag_for_field(stream, field) &&
           pb_encode_string(stream, bytes->ptr, bytes->size);
}

template <typename Item>
bool encode_submessages(pb_ostream_t* stream, const pb_field_t* field, const pb_msgdesc_t* fields,
                        std::span<Item> items) {
    for (const auto& item : items) {
        const void* message = [&] {
            if constexpr (std::is_pointer_v<Item>) {
                return static_cast<const void*>(item);
            } else {
                return static_cast<const void*>(&item);
            }
        }();
        if (!pb_encode_tag_for_field(stream, field) ||
            !pb_encode_submessage(stream, fields, message)) {
            return false;
        }
    }
    return true;
}

bool encode_profiles(pb_ostream_t* stream, const pb_field_t* field, void* const* arg) {
    const auto* list = static_cast<const ProfileList*>(*arg);
    return encode_submessages(stream, field, KVZ_Timer_Profile_fields,
                              std::span<const KVZ_Timer_Profile>{list->items, list->count});
}

bool encode_updates(pb_ostream_t* stream, const pb_field_t* field, void* const* arg) {
    const auto* updates = static_cast<const std::span<const KVZ_State_StateUpdate* const>*>(*arg);
    return encode_submessages(stream, field, KVZ_State_StateUpdate_fields, *updates);
}

bool append_to_array(pb_ostream_t* stream, const pb_byte_t* data, size_t count) {
    return byte_array_append(static_cast<ByteArray_t*>(stream->state), {data, count});
}

void free_bytes(pb_callback_t& field) {
    if (auto* bytes = static_cast<ByteArray_t*>(field.arg)) {
        byte_array_clear(bytes);
        delete bytes;
    }
}

}  // namespace

KVZ_State_StateUpdate* state_update_alloc(pb_size_t kind) {
    daxo_check(kind >= 1 && kind <= kStateUpdateKindMax);
    auto* update = new KVZ_State_StateUpdate{};
    update->which_state = kind;
    return update;
}

void state_publisher_free_state_update(KVZ_State_StateUpdate* update) {
    if (!update) return;
    switch (update->which_state) {
    case KVZ_State_StateUpdate_frame_tag: free_bytes(update->state.frame.data); break;
    case KVZ_State_StateUpdate_timer_tag: free_bytes(update->state.timer.json.data); break;
    case KVZ_State_StateUpdate_timer_profiles_tag:
        if (auto* list = static_cast<ProfileList*>(update->state.timer_profiles.profiles.arg)) {
            for (size_t i = 0; i < list->count; ++i) free_bytes(list->items[i].json.data);
            delete[] list->items;
            delete list;
        }
        break;
    default: break;
    }
    delete update;
}

void state_update_set_bytes(pb_callback_t* field, std::span<const uint8_t> data) {
    daxo_check(field && !field->arg);
    auto* bytes = new ByteArray_t{};
    daxo_check(byte_array_append(bytes, data));
    field->funcs.encode = encode_bytes;
    field->arg = bytes;
}

std::span<KVZ_Timer_Profile> state_update_set_profiles(pb_callback_t* field, size_t count) {
    daxo_check(field && !field->arg && count > 0);
    auto* list = new ProfileList{count, new KVZ_Timer_Profile[count]{}};
    field->funcs.encode = encode_profiles;
    field->arg = list;
    return {list->items, count};
}

void state_update_copy_text(std::string_view text, char* field, size_t size) {
    utf8_copy_valid(text, field, size);
}

SharedStateUpdate::SharedStateUpdate(KVZ_State_StateUpdate* update)
    : holder_(update ? new Holder{{1}, update} : nullptr) {}

void SharedStateUpdate::reset() {
    Holder* holder = std::exchange(holder_, nullptr);
    if (!holder || holder->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    state_publisher_free_state_update(holder->update);
    delete holder;
}

bool state_encode(std::span<const KVZ_State_StateUpdate* const> updates,
                  const KVZ_Error_Error* error, ByteArray_t* out) {
    daxo_check(out && out->size == 0);
    KVZ_State_State state = KVZ_State_State_init_zero;
    state.timestamp = time_get_timestamp_ms();
    state.updates.funcs.encode = encode_updates;
    state.updates.arg = &updates;
    if (error) {
        state.has_error = true;
        state.error = *error;
    }

    pb_ostream_t stream{append_to_array, out, SIZE_MAX, 0, nullptr};
    if (pb_encode(&stream, KVZ_State_State_fields, &state)) return true;
    DAXO_LOG_E(kTag, "cannot encode");
    byte_array_clear(out);
    return false;
}
