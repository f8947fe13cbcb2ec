/// This side's copy of one characteristic. One value is in flight at a time, in either direction:
/// from when it is set until its acknowledgement. Its service's lock guards it.
#pragma once

#include "applications/services/ble/frame.h"
#include "lib/daxo/daxo.h"

struct BleCharacteristicConfig {
    const char* name;
    uint8_t initial_data_size;  ///< Also the maximum. With 0, the first value's size is.
};

namespace ble {

class Characteristic {
public:
    using UpdateCallback = daxo::Callback<void(size_t size, const void* data)>;
    using DoneCallback = daxo::Callback<void()>;

    explicit Characteristic(const BleCharacteristicConfig& config);

    const char* name() const { return name_; }
    bool is_in_flight() const { return state_ != State::Init && state_ != State::Idle; }

    /// Whether `encode` has something to send.
    bool is_due() const { return state_ != State::Idle && state_ != State::WaitResponse; }

    /// Sleeps until a flight may have ended. The one call that is made without the lock.
    bool await_landing(daxo::Milliseconds timeout) { return landed_.acquire(timeout); }

    /// Only while nothing is in flight. False if the value is too long.
    bool set(ByteView value);

    /// For a value of which only the newest matters: it follows the one in flight, if there is one.
    void set_latest(ByteView value);

    /// Appends the element that is due: the value, or the acknowledgement of the phone's.
    void encode(uint16_t index, Bytes& pack);

    /// False if the element does not fit the state, or its value is too long.
    bool decode(const BleCharacteristicData& element, ByteView value);

    /// Abandons what is in flight.
    void reset();

    UpdateCallback on_update;
    DoneCallback on_done;

private:
    enum class State : uint8_t { Init, Idle, ModifiedLocal, ModifiedRemote, WaitResponse };

    bool store(ByteView value);
    bool accept(uint32_t sequence, ByteView value);
    void land();

    const char* name_;
    State state_ = State::Init;
    uint32_t sequence_ = 0;
    size_t max_size_;
    Bytes value_;
    Bytes next_value_;
    daxo::Semaphore landed_;
};

}  // namespace ble
