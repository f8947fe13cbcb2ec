/*
 * Queues a channel's outgoing records until the channel is open and their time has come, then
 * hands them to the link as frames. `send` applies the fault and splits the record; `release_due`
 * empties the queue, called by `send`, by the announcement and by the delay timer.
 */
#include "sim/radio/channel.h"

#include <utility>

#include "sim/radio/link.h"

namespace sim {

RadioChannel::RadioChannel(RadioLink& link, uint8_t id, const char* name)
    : machine(link.machine), link_(link), id_(id), name_(name), delay_timer_(machine.clock, [this] {
          release_due();
      }) {
    link.add(*this);
}

void RadioChannel::send(RecordView record) {
    Time due = machine.clock.now();
    Record malformed;
    // The fault acts on the whole record before it is split, so its count goes by records, not
    // frames.
    if (fault_strikes()) {
        if (fault.silent) return;
        due += fault.delay;
        malformed.assign(record.begin(), record.end());
        malformed.resize(fault.size.value_or(record.size()));
        for (const auto& [offset, value] : fault.bytes) {
            if (offset < malformed.size()) malformed[offset] = value;
        }
        record = malformed;
    }
    // The loop runs at least once, so an empty record still goes out as an empty frame.
    do {
        const RecordView piece = record.first(std::min(record.size(), LinkFrame::kMaxPayload));
        waiting_.push_back({due, {piece.begin(), piece.end()}});
        record = record.subspan(piece.size());
    } while (!record.empty());
    release_due();
}

// With a skip of 2 and a count of 1, the third record alone is struck.
bool RadioChannel::fault_strikes() {
    if (fault.skip > 0) {
        --fault.skip;
        return false;
    }
    if (!fault.count) return true;
    if (*fault.count == 0) return false;
    --*fault.count;
    return true;
}

void RadioChannel::release_due() {
    // A delayed head holds back those behind it, which keeps the order.
    while (open_ && !waiting_.empty()) {
        if (waiting_.front().due > machine.clock.now()) {
            return delay_timer_.start_at(waiting_.front().due);
        }
        const LinkFrame frame{id_, waiting_.front().payload};
        waiting_.pop_front();
        ++frames_on_link_;
        link_.send(frame, this);
    }
}

void RadioChannel::log(std::string_view text) {
    link_.log(name_, text);
}

void RadioChannel::on_announced() {
    // Waiting records leave before `opened` runs, so what it sends comes after them.
    if (std::exchange(open_, true)) return;
    release_due();
    opened();
}

void RadioChannel::on_frame_left() {
    --frames_on_link_;
    if (backlog() == 0) drained();
}

void RadioChannel::on_reset() {
    open_ = false;
    waiting_.clear();
    frames_on_link_ = 0;
    delay_timer_.stop();
    reset();
}

}  // namespace sim
