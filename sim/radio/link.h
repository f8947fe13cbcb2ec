/// The co-processor's side of the link: the handshake, the frames and the meta channel.
#pragma once

#include "sim/radio/channel.h"

namespace sim {

class RadioLink {
public:
    enum class State { Down, Handshake, Up, Failed };

    explicit RadioLink(Machine& machine);

    State state() const { return state_; }
    const std::vector<RadioChannel*>& channels() const { return channels_; }

    /// Queues a frame as it is, past any channel; it is dropped unless the link is up.
    void send(const LinkFrame& frame) { send(frame, nullptr); }

    /// Keeps the firmware from sending, by flow control, for as long as this is set.
    void hold(bool held);
    bool held() const { return held_; }

    /// It runs firmware of another commit, and so gives wrong answers in the handshake.
    bool other_version = false;

    /// So many of the next frames leave with a wrong check.
    unsigned bad_checks = 0;

    Signal<uint8_t> handshake_byte;
    Signal<const LinkFrame&> frame_received;

    // The rest is for the co-processor, which owns the port.

    void start();
    void reset();
    void receive(RecordView bytes);

    /// What to send next, if anything. It stays valid until `on_sent` or `reset`.
    RecordView next_output() const;
    void on_sent();

    Signal<> output_queued;
    Wire ready_to_receive;
    Signal<std::string_view, std::string_view> log;  ///< A tag and a text.

    Machine& machine;

private:
    friend class RadioChannel;

    struct Output {
        Record bytes;
        RadioChannel* sender;
    };

    void add(RadioChannel& channel);
    RadioChannel* find(uint8_t id) const;
    void enter(State state);
    void send(const LinkFrame& frame, RadioChannel* sender);
    void send_meta(uint8_t type, uint8_t channel);
    void shake_hands(uint8_t byte);
    void give_up();
    void dispatch(const LinkFrame& frame);

    std::vector<RadioChannel*> channels_;
    State state_ = State::Down;
    bool held_ = false;
    size_t received_ = 0;  ///< Bytes of the handshake, or of `incoming_`.
    LinkFrame incoming_;
    std::deque<Output> outputs_;
    Timer handshake_timer_{machine.clock, [this] { give_up(); }};
    Timer heartbeat_timer_;
};

}  // namespace sim
