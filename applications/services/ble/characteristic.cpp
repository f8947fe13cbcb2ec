#include "applications/services/ble/characteristic.h"

namespace ble {
namespace {

constexpr char kTag[] = "BleChar";

}  // namespace

Characteristic::Characteristic(const BleCharacteristicConfig& config)
    : name_(config.name), max_size_(config.initial_data_size), value_(config.initial_data_size) {}

bool Characteristic::store(ByteView value) {
    if (max_size_ == 0) max_size_ = value.size();
    if (value.size() > max_size_) {
        DAXO_LOG_W(kTag, "%s - Unable to set data, wrong size!", name_);
        return false;
    }
    value_.assign(value.begin(), value.end());
    return true;
}

bool Characteristic::set(ByteView value) {
    if (!store(value)) {
        DAXO_LOG_W(kTag, "%s - local set data failed!", name_);
        return false;
    }
    state_ = State::ModifiedLocal;
    return true;
}

void Characteristic::set_latest(ByteView value) {
    if (is_in_flight()) {
        next_value_.assign(value.begin(), value.end());
    } else {
        set(value);
    }
}

void Characteristic::encode(uint16_t index, Bytes& pack) {
    if (state_ == State::ModifiedRemote) {
        append(pack,
               bytes_of(BleCharacteristicData{index, 0, BleIntercomFrameTypeResponse, sequence_}));
        return land();
    }
    const auto size = static_cast<uint16_t>(value_.size());
    append(pack,
           bytes_of(BleCharacteristicData{index, size, BleIntercomFrameTypeRequest, sequence_}));
    append(pack, value_);
    state_ = State::WaitResponse;
}

bool Characteristic::decode(const BleCharacteristicData& element, ByteView value) {
    if (state_ == State::WaitResponse && element.frame_type == BleIntercomFrameTypeResponse) {
        land();
        if (on_done) on_done();
        return true;
    }
    if (state_ == State::Idle && element.frame_type == BleIntercomFrameTypeRequest) {
        return accept(element.seq_num, value);
    }
    DAXO_LOG_W(kTag, "%s - DECODE_ERROR!", name_);
    return false;
}

bool Characteristic::accept(uint32_t sequence, ByteView value) {
    if (sequence != sequence_) {
        DAXO_LOG_W(kTag, "%s - sequence mismatch %" PRIu32 " != %" PRIu32, name_, sequence,
                   sequence_);
    }
    if (!store(value)) {
        DAXO_LOG_W(kTag, "%s - remote set data failed!", name_);
        return false;
    }
    state_ = State::ModifiedRemote;
    if (on_update) on_update(value.size(), value.data());
    return true;
}

void Characteristic::land() {
    state_ = State::Idle;
    ++sequence_;
    if (!next_value_.empty()) set(std::exchange(next_value_, {}));
    landed_.release();
}

void Characteristic::reset() {
    state_ = State::Init;
    sequence_ = 0;
    next_value_.clear();
    landed_.release();
}

}  // namespace ble
