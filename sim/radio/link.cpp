/*
 * Runs the co-processor's end of the link as a state machine. `start` opens the handshake, in
 * which the firmware's commit digits are echoed one by one; after the eighth the link is up, and
 * bytes are gathered into frames and handed to the channel they name. Both phases queue what they
 * send in `outputs_`, and the port's owner takes it from there with `next_output` and then
 * `on_sent`. Changes of state go through `enter`, which drops partial input and stops both timers,
 * so a timer must be started after it.
 */
#include "sim/radio/link.h"

#include <algorithm>

#include "sim/fail.h"

namespace sim {
namespace {

constexpr char kTag[] = "link";

constexpr uint8_t kMetaChannel = 11;
constexpr uint8_t kChannelReady = 0;
constexpr uint8_t kHeartbeat = 1;
constexpr Time kHeartbeatPeriod = 5s;

// The model is of whichever commit the firmware names.
constexpr std::string_view kCommitDigits = "0123456789abcdef";
constexpr size_t kCommitLength = 8;
constexpr Time kHandshakeLimit = 2s;

}  // namespace

RadioLink::RadioLink(Machine& machine)
    : machine(machine), heartbeat_timer_(machine.clock, [this] {
          // Skipped while other output still waits, so heartbeats can't pile up when the port is
          // slow or blocked.
          if (outputs_.empty()) send_meta(kHeartbeat, 0);
      }) {}

void RadioLink::add(RadioChannel& channel) {
    if (find(channel.id())) fail("radio", "channel %u has two models", channel.id());
    channels_.push_back(&channel);
}

RadioChannel* RadioLink::find(uint8_t id) const {
    const auto found = std::ranges::find(channels_, id, &RadioChannel::id);
    return found == channels_.end() ? nullptr : *found;
}

void RadioLink::enter(State state) {
    state_ = state;
    received_ = 0;
    handshake_timer_.stop();
    heartbeat_timer_.stop();
    // The wire depends on the state as well, so it is worked out again. A hold has no effect on
    // the handshake, but one set earlier counts as soon as the link is up.
    hold(held_);
}

void RadioLink::hold(bool held) {
    held_ = held;
    ready_to_receive.set(state_ == State::Handshake || (state_ == State::Up && !held));
}

void RadioLink::start() {
    enter(State::Handshake);
    handshake_timer_.start(kHandshakeLimit);
}

void RadioLink::reset() {
    enter(State::Down);
    outputs_.clear();
    for (RadioChannel* channel : channels_) channel->on_reset();
}

void RadioLink::give_up() {
    enter(State::Failed);
    log(kTag, "Handshake failed");
}

void RadioLink::receive(RecordView bytes) {
    while (state_ == State::Handshake && !bytes.empty()) {
        shake_hands(bytes.front());
        bytes = bytes.subspan(1);
    }
    // Not an else: the bytes after the last commit digit may already belong to the first frame.
    while (state_ == State::Up && !bytes.empty()) {
        // With 10 bytes of a frame missing and 25 at hand, 10 complete it and 15 begin the next.
        const size_t count = std::min(bytes.size(), LinkFrame::kSize - received_);
        std::copy_n(bytes.begin(), count, incoming_.bytes.begin() + received_);
        bytes = bytes.subspan(count);
        received_ = (received_ + count) % LinkFrame::kSize;
        if (received_ == 0) dispatch(incoming_);
    }
}

void RadioLink::shake_hands(uint8_t byte) {
    handshake_byte(byte);
    // Such as a frame, when the co-processor alone was reset.
    if (kCommitDigits.find(byte) == std::string_view::npos) return give_up();

    outputs_.push_back({{other_version ? uint8_t{'?'} : byte}, nullptr});
    output_queued();
    if (++received_ < kCommitLength) return;

    enter(State::Up);
    log(kTag, "Link is up");
    heartbeat_timer_.start_periodic(kHeartbeatPeriod);
    for (const RadioChannel* channel : channels_) {
        if (!channel->fault.unannounced) send_meta(kChannelReady, channel->id());
    }
}

void RadioLink::dispatch(const LinkFrame& frame) {
    if (!frame.valid()) fail("radio", "a corrupt frame came on channel %u", frame.channel());
    frame_received(frame);

    const RecordView payload = frame.payload();
    if (frame.channel() != kMetaChannel) {
        if (RadioChannel* channel = find(frame.channel())) channel->receive(payload);
    } else if (payload.size() != 2 || payload[0] > kHeartbeat) {
        fail("radio", "a meta frame of %zu bytes makes no sense", payload.size());
    } else if (payload[0] == kChannelReady) {
        if (RadioChannel* channel = find(payload[1])) channel->on_announced();
    }
}

void RadioLink::send_meta(uint8_t type, uint8_t channel) {
    send({kMetaChannel, std::array{type, channel}});
}

void RadioLink::send(const LinkFrame& frame, RadioChannel* sender) {
    if (state_ != State::Up) return;
    outputs_.push_back({{frame.bytes.begin(), frame.bytes.end()}, sender});
    if (bad_checks > 0) {
        --bad_checks;
        outputs_.back().bytes.back() ^= 0xFF;
    }
    output_queued();
}

RecordView RadioLink::next_output() const {
    return outputs_.empty() ? RecordView{} : outputs_.front().bytes;
}

void RadioLink::on_sent() {
    RadioChannel* sender = outputs_.front().sender;
    // Removed before the sender hears of it, so that a sender that queues another frame from the
    // callback finds the queue up to date.
    outputs_.pop_front();
    if (sender) sender->on_frame_left();
}

}  // namespace sim
