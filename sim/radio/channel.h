/// The co-processor's end of one channel of the link.
///
/// A channel's model derives from this and is a member of `Radio` (sim/radio/radio.h):
///
///     class DoorbellChannel : public RadioChannel {
///     public:
///         explicit DoorbellChannel(RadioLink& link) : RadioChannel(link, 10, "doorbell") {}
///
///     private:
///         void receive(RecordView record) override {
///             if (const auto ring = record_as<Ring>(record)) send(record_of(Rung{ring->tone}));
///         }
///     };
///
/// That is all it takes to be announced after each handshake and to have `POST /radio/fault`.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "sim/machine.h"
#include "sim/radio/frame.h"

namespace sim {

class RadioLink;

/// The bytes of a packed structure.
template <typename Packed>
RecordView record_of(const Packed& packed) {
    static_assert(std::is_trivially_copyable_v<Packed>);
    return {reinterpret_cast<const uint8_t*>(&packed), sizeof packed};
}

/// The packed structure that a record begins with; nothing if the record is too short for it.
template <typename Packed>
std::optional<Packed> record_as(RecordView record) {
    static_assert(std::is_trivially_copyable_v<Packed>);
    if (record.size() < sizeof(Packed)) return {};
    Packed packed;
    std::memcpy(&packed, record.data(), sizeof packed);
    return packed;
}

/// What goes wrong with the records that a channel sends. It lasts through resets.
struct ChannelFault {
    bool silent = false;              ///< They are lost. Requests are still carried out.
    Time delay{};                     ///< They come late, and those behind them wait.
    std::optional<size_t> size;       ///< They are cut, or padded with zeros, to this size.
    std::map<size_t, uint8_t> bytes;  ///< These offsets get these values.

    unsigned skip = 0;              ///< So many records are spared first.
    std::optional<unsigned> count;  ///< The fault is over after so many; without this, never.

    bool unannounced = false;  ///< From the next handshake on, the channel is not announced.
};

class RadioChannel {
public:
    /// `name` is what the panel calls the channel.
    RadioChannel(RadioLink& link, uint8_t id, const char* name);
    RadioChannel(const RadioChannel&) = delete;
    virtual ~RadioChannel() = default;

    uint8_t id() const { return id_; }
    const char* name() const { return name_; }

    /// Whether the firmware has announced the channel since the co-processor's last reset.
    bool is_open() const { return open_; }

    /// Queues a record, which waits until the channel is open; a reset drops it. One that is longer
    /// than a frame's payload arrives in pieces.
    void send(RecordView record);

    /// How many of its frames have not left yet. Nothing bounds this: a source that can outrun the
    /// wire stops at a few and goes on in `drained`.
    size_t backlog() const { return waiting_.size() + frames_on_link_; }

    ChannelFault fault;

protected:
    /// The payload of a frame from the firmware, valid during the call.
    virtual void receive(RecordView) {}

    /// The firmware has announced the channel, for the first time since the reset.
    virtual void opened() {}

    /// The co-processor was reset or lost power: forget all that is not kept, and stop the timers.
    /// Also called before its first start.
    virtual void reset() {}

    /// `backlog` has fallen to 0.
    virtual void drained() {}

    /// A line on the co-processor's log port.
    void log(std::string_view text);

    /// The channel's share of the co-processor's flash: one file in the state folder, which a
    /// factory-fresh device does not have.
    std::optional<std::string> load_kept() const { return machine.state.load(file_name()); }
    void keep(std::string_view bytes) const { machine.state.save(file_name(), bytes); }

    Machine& machine;

private:
    friend class RadioLink;

    struct Waiting {
        Time due;
        Record payload;
    };

    std::string file_name() const { return std::string("radio-") + name_; }
    bool fault_strikes();
    void release_due();

    void on_announced();
    void on_frame_left();
    void on_reset();

    RadioLink& link_;
    uint8_t id_;
    const char* name_;
    bool open_ = false;
    std::deque<Waiting> waiting_;
    size_t frames_on_link_ = 0;
    Timer delay_timer_;
};

}  // namespace sim
