#include "applications/services/state_publisher/state_update.h"

#include <pb_encode.h>

#include <cstring>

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

bool encode_profiles(pb_ostream_t* stream, const pb_field_t* field, void* const* arg) {
    const auto* list = static_cast<const ProfileList*>(*arg);
    for (size_t i = 0; i < list->count; ++i) {
        if (!pb_encode_tag_for_field(stream, field) ||
            !pb_encode_submessage(stream, KVZ_Timer_Profile_fields, &list->items[i])) {
            return false;
        }
    }
    return true;
}

/// The message of each kind, by its tag in `StateUpdate`.
constexpr const pb_msgdesc_t* kKindFields[] = {
    nullptr,
    KVZ_State_DeviceName_fields,
    KVZ_State_Power_fields,
    KVZ_State_Brightness_fields,
    KVZ_State_AudioVolume_fields,
    KVZ_State_Wifi_fields,
    KVZ_Update_UpdateState_fields,
    KVZ_Update_CheckState_fields,
    KVZ_State_Timezone_fields,
    KVZ_State_Matter_fields,
    KVZ_Frame_Frame_fields,
    KVZ_Input_InputEvent_fields,
    KVZ_Timer_Timer_fields,
    KVZ_State_Ble_Ble_fields,
    KVZ_Update_AutoUpdateState_fields,
    KVZ_Timer_Profiles_fields,
};
static_assert(std::size(kKindFields) == kStateUpdateKindMax + 1);

size_t varint_size(uint64_t value) {
    size_t size = 1;
    while (value >>= 7) ++size;
    return size;
}

/// One `StateUpdate`, written by hand around its one member: nanopb would walk all fifteen members
/// of the oneof, twice, to find it.
bool encode_update(pb_ostream_t* stream, const pb_field_t* field,
                   const KVZ_State_StateUpdate& update) {
    daxo_check(update.which_state >= 1 && update.which_state <= kStateUpdateKindMax);
    const pb_msgdesc_t* fields = kKindFields[update.which_state];
    const void* member = &update.state;
    size_t member_size = 0;
    if (!pb_get_encoded_size(&member_size, fields, member)) return false;
    const size_t update_size =
        varint_size(update.which_state << 3) + varint_size(member_size) + member_size;
    return pb_encode_tag_for_field(stream, field) && pb_encode_varint(stream, update_size) &&
           pb_encode_tag(stream, PB_WT_STRING, update.which_state) &&
           pb_encode_varint(stream, member_size) && pb_encode(stream, fields, member);
}

bool encode_updates(pb_ostream_t* stream, const pb_field_t* field, void* const* arg) {
    const auto* updates = static_cast<const std::span<const KVZ_State_StateUpdate* const>*>(*arg);
    for (const KVZ_State_StateUpdate* update : *updates) {
        if (!encode_update(stream, field, *update)) return false;
    }
    return true;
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

bool state_encode(uint64_t timestamp_ms, std::span<const KVZ_State_StateUpdate* const> updates,
                  const KVZ_Error_Error* error, ByteArray_t* out) {
    daxo_check(out && out->size == 0);
    KVZ_State_State state = KVZ_State_State_init_zero;
    state.timestamp = timestamp_ms;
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
