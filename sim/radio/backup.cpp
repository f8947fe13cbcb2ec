/*
 * Serves a flash area of fixed size over a radio channel. Each request is one packed record and
 * gets an acknowledgement or a refusal, which a read follows with the whole area. The bytes live
 * in the channel's kept file, so they outlast a reset, while the initialised flag does not.
 */
#include "sim/radio/backup.h"

#include <algorithm>
#include <random>

namespace sim {
namespace {

constexpr uint8_t kChannelId = 6;
constexpr char kErased = '\xff';

enum : uint32_t { kRead, kWrite, kInit, kDeinit, kWipe, kAcknowledge, kRefuse };

struct [[gnu::packed]] BackupRecord {
    uint32_t command;
    uint32_t address;
    uint32_t size;
    uint8_t data[512];
};
static_assert(sizeof(BackupRecord) == 524);

}  // namespace

BackupChannel::BackupChannel(RadioLink& link) : RadioChannel(link, kChannelId, "backup") {}

// The generator starts from its default seed at each call, so an area that was not saved yet still
// reads the same every time.
std::string BackupChannel::area() const {
    if (const auto kept = load_kept(); kept && kept->size() == kAreaSize) return *kept;
    std::string fresh(kAreaSize, 0);
    std::ranges::generate(fresh, std::minstd_rand{});
    return fresh;
}

void BackupChannel::receive(RecordView record) {
    if (record.size() != sizeof(BackupRecord)) return log("request of a wrong size");
    const BackupRecord request = *record_as<BackupRecord>(record);
    // The size is checked first because it bounds the view of the data.
    const bool done = request.size <= sizeof request.data &&
                      execute(request.command, request.address, {request.data, request.size});
    send(record_of(BackupRecord{.command = done ? kAcknowledge : kRefuse}));
    if (done && request.command == kRead) send_area();
}

bool BackupChannel::execute(uint32_t command, size_t address, RecordView data) {
    // Set before the check, so that this command gets through when the others are refused.
    if (command == kInit) initialised_ = true;
    if (!initialised_) return false;

    if (command == kDeinit) {
        initialised_ = false;
    } else if (command == kWipe) {
        set_area(std::string(kAreaSize, kErased));
    } else if (command == kWrite) {
        if (address + data.size() > kAreaSize) return false;
        // It is flash: writing only clears bits.
        std::string bytes = area();
        // Writing 0x3C over 0xF0 leaves 0x30; a wiped byte, 0xFF, takes the new value whole.
        for (size_t i = 0; i < data.size(); ++i) bytes[address + i] &= data[i];
        set_area(bytes);
    }
    return command <= kWipe;
}

void BackupChannel::send_area() {
    const std::string bytes = area();
    // 20480 bytes make 40 full records, so the last copy ends where the area does.
    for (uint32_t at = 0; at < kAreaSize; at += sizeof BackupRecord::data) {
        BackupRecord chunk{.command = kRead, .address = at, .size = sizeof chunk.data};
        std::memcpy(chunk.data, &bytes[at], sizeof chunk.data);
        send(record_of(chunk));
    }
}

}  // namespace sim
