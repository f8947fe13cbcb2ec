/*
 * Runs queued USB control transfers against the device's controller, at most one transaction for
 * each call of step(). The transfer at the front goes from setup through an optional data stage to
 * a status stage, and finish() then removes it and reports the result. The next transfer starts
 * with a later step().
 */
#include "sim/outside/usb_control_pipe.h"

namespace sim {
namespace {

constexpr uint8_t kOut = 0x00;
constexpr uint8_t kIn = 0x80;
constexpr size_t kPacketSize = 64;

}  // namespace

void UsbControlPipe::submit(const UsbRequest& request, Done done) {
    transfers_.push_back({request, std::move(done)});
}

void UsbControlPipe::cancel() {
    transfers_.clear();
}

bool UsbControlPipe::step() {
    if (transfers_.empty()) return false;
    Transfer& transfer = transfers_.front();
    if (transfer.stage == Stage::Setup) {
        send_setup(transfer);
        return true;
    }

    const bool reading = transfer.stage == Stage::DataIn || transfer.stage == Stage::StatusIn;
    if (device_.stalled(reading ? kIn : kOut)) {
        finish(true);
        return true;
    }
    // The stage stays as it is, so a later call tries the same transaction again.
    if (!device_.armed(reading ? kIn : kOut)) return false;

    if (transfer.stage == Stage::DataIn) {
        const Packet packet = device_.in(kIn);
        append(transfer.data, packet);
        // A short packet ends the data, and so does reaching the requested length: 18 bytes end
        // with their one packet, 128 bytes with the second packet of 64.
        const bool last =
            packet.size() < kPacketSize || transfer.data.size() >= transfer.request.length;
        if (last) transfer.stage = Stage::StatusOut;
    } else if (transfer.stage == Stage::DataOut) {
        device_.out(kOut, Packet(transfer.request.length));
        transfer.stage = Stage::StatusIn;
    } else {
        reading ? void(device_.in(kIn)) : device_.out(kOut, {});
        finish(false);
    }
    return true;
}

void UsbControlPipe::send_setup(Transfer& transfer) {
    const UsbRequest& request = transfer.request;
    Packet packet = {request.type, request.request};
    for (uint16_t field : {request.value, request.index, request.length}) {
        append_little_endian(packet, field, 2);
    }
    device_.setup(PacketView(packet).first<8>());

    // Bit 7 of the type gives the direction of the data. Without data the status stage is IN,
    // whatever that bit says.
    const Stage data_stage = request.type & kIn ? Stage::DataIn : Stage::DataOut;
    transfer.stage = request.length ? data_stage : Stage::StatusIn;
}

void UsbControlPipe::finish(bool stalled) {
    // Taken off the queue before the callback runs, so that the callback can submit or cancel
    // transfers without disturbing this one.
    Transfer transfer = std::move(transfers_.front());
    transfers_.pop_front();
    transfer.done(stalled ? std::nullopt : std::optional(std::move(transfer.data)));
}

}  // namespace sim
