/*
 * Models a Bluetooth peripheral between two callers: the firmware, whose records arrive in
 * `receive`, and a phone, which uses `connect`, `read` and `write`. Both work on one attribute
 * table. Firmware values go into the table and, for a connected phone, into the notifications;
 * phone writes queue on their attribute and go out one at a time, each waiting for the firmware's
 * answer. The firmware must initialise, send a first frame for each service and enable the radio
 * before a phone can connect.
 */
#include "sim/radio/ble.h"

#include <algorithm>
#include <utility>

#include "sim/fail.h"

namespace sim {
namespace {

constexpr uint8_t kChannelId = 5;
constexpr size_t kMaxNotifications = 1000;

enum Source : uint8_t { kSystem = 1, kService };
enum Type : uint8_t { kRequest = 1, kResponse };
enum Command : uint8_t { kInit = 1, kEnable = 3, kDisable, kGetStatus, kSetStatus, kForget };
enum ServiceCommand : uint8_t { kServiceInit = 1, kServiceUpdate = 4 };

struct [[gnu::packed]] StatusRecord {
    BleChannel::Status status;
    char address[18];
};
static_assert(sizeof(StatusRecord) == 19);

}  // namespace

// The defaults describe a successful system response without data, so callers name just the fields
// that differ. `send_frame` fills in the size.
struct [[gnu::packed]] BleChannel::Header {
    uint8_t result = true;
    uint8_t command;
    uint16_t service = 0;
    uint32_t number = 0;
    uint8_t source = kSystem;
    uint8_t type = kResponse;
    uint32_t size = 0;
};

BleChannel::BleChannel(RadioLink& link)
    : RadioChannel(link, kChannelId, "ble"), bond_(load_kept().value_or("")) {
    static_assert(sizeof(Header) == 14);
}

// The bond and the untaken notifications stay. With the counters at zero, each service has to
// begin again with frame 0.
void BleChannel::reset() {
    table_ = make_gatt_table();
    frames_received_ = {};
    initialised_ = enabled_ = connected_ = false;
}

BleChannel::Status BleChannel::status() const {
    if (!initialised_) return Status::Reset;
    // A zero is a service that has not sent its first frame; one such service is enough to hold
    // the status here.
    if (std::ranges::count(frames_received_, 0u) != 0) return Status::Starting;
    if (!enabled_) return Status::Off;
    if (connected_) return Status::Connected;
    return bond_.empty() ? Status::Advertising : Status::Connectable;
}

// The firmware's side

void BleChannel::receive(RecordView record) {
    const auto header = record_as<Header>(record);
    // A record of 20 bytes must state a size of 6. The test for a missing header comes first, as
    // the subtraction would wrap on a shorter record.
    if (!header || header->size != record.size() - sizeof(Header)) {
        fail("Bluetooth", "a record of %zu bytes does not match its header", record.size());
    }
    if (header->source == kService) return on_pack(*header, record.subspan(sizeof(Header)));
    if (header->source != kSystem || header->type != kRequest) fail("Bluetooth", "not a request");
    on_command(header->command);
}

void BleChannel::on_command(uint8_t command) {
    switch (command) {
    case kInit: initialised_ = true; return send_frame({.command = command});
    case kEnable:
        // This relies on the order of `Status`: Reset and Starting lie below Off and refuse. The
        // status in the answer is taken after the change, so a success reports Advertising or
        // beyond, not Off.
        enabled_ = status() >= Status::Off;
        return send_frame({.result = enabled_, .command = command}, record_of(status()));
    case kDisable: enabled_ = connected_ = false; return send_frame({.command = command});
    case kGetStatus: return send_status(command, kResponse);
    case kForget:
        // Connection and bond are cleared before the status goes out, so that it shows neither.
        connected_ = false;
        set_bond("");
        send_frame({.command = command});
        return send_status(kSetStatus, kRequest);
    default: fail("Bluetooth", "unknown command %u", command);
    }
}

void BleChannel::on_pack(const Header& header, RecordView pack) {
    const uint16_t service = header.service;
    // The counter is both the number expected next and, once above zero, the sign for `status`
    // that the service has started. The range check has to come first, since it guards the index.
    if (service >= frames_received_.size() || header.number != frames_received_[service]++) {
        fail("Bluetooth", "a frame of service %u is out of sequence", service);
    }
    if (header.command != (header.number == 0 ? kServiceInit : kServiceUpdate)) {
        fail("Bluetooth", "service %u sent command %u", service, header.command);
    }
    std::vector<GattElement> acknowledgements;
    std::vector<GattAttribute*> touched;
    for (const GattElement& element : parse_gatt_pack(pack)) {
        GattAttribute& attribute = at(service, element.index);
        // Holds the number for the next write: after an element with sequence 7, a write goes out
        // as 8.
        attribute.sequence = element.sequence + 1;
        // An element with a value is the firmware's own update and needs an acknowledgement. One
        // without a value answers the write at the head of the queue, which now becomes the
        // attribute's value.
        if (element.value) {
            on_value(attribute, *element.value);
            acknowledgements.push_back({element.index, element.sequence, {}});
        } else if (!attribute.writes.empty()) {
            attribute.value = attribute.writes.front();
            attribute.writes.pop_front();
        }
        touched.push_back(&attribute);
    }
    if (!acknowledgements.empty()) {
        send_frame({.command = header.command, .service = service, .source = kService},
                   make_gatt_pack(acknowledgements));
    }
    // The next write; or the same again, which the firmware refused as it crossed its own value.
    for (const GattAttribute* attribute : touched) {
        if (!attribute->writes.empty()) send_write(*attribute);
    }
}

// The value is stored with or without a phone, so a later `read` finds it. A notification also
// needs a connection and an attribute that is not read-only.
void BleChannel::on_value(GattAttribute& attribute, const std::string& value) {
    if (value.size() > attribute.max_size) fail("Bluetooth", "%s is too long", attribute.name);
    attribute.value = value;
    if (!connected_ || attribute.access == GattAttribute::Access::Read) return;
    notifications_.push_back({attribute.name, value});
    if (notifications_.size() > kMaxNotifications) notifications_.pop_front();
}

void BleChannel::send_frame(Header header, RecordView data) {
    header.size = data.size();
    Record record(sizeof header + data.size());
    // The inner copy returns the position behind the header, where the data goes.
    std::ranges::copy(data, std::ranges::copy(record_of(header), record.begin()).out);
    send(record);
}

void BleChannel::send_status(uint8_t command, uint8_t type) {
    StatusRecord record{status(), {}};
    // At most 17 characters are copied, the length of an address with its colons, so the 18th byte
    // stays zero and ends the string.
    if (connected_) bond_.copy(record.address, sizeof record.address - 1);
    send_frame({.command = command, .type = type}, record_of(record));
}

// Sends the head of the queue but leaves it there. `on_pack` removes it when the firmware answers,
// and until then can send it again with a newer sequence.
void BleChannel::send_write(const GattAttribute& attribute) {
    const Header header{.command = kServiceUpdate,
                        .service = attribute.service,
                        .source = kService,
                        .type = kRequest};
    send_frame(header,
               make_gatt_pack({{attribute.index, attribute.sequence, attribute.writes.front()}}));
}

void BleChannel::set_bond(const std::string& address) {
    bond_ = address;
    keep(bond_);
}

GattAttribute& BleChannel::at(uint16_t service, uint16_t index) {
    for (GattAttribute& attribute : table_) {
        if (attribute.service == service && attribute.index == index) return attribute;
    }
    fail("Bluetooth", "service %u has no characteristic %u", service, index);
}

// The phone's side

bool BleChannel::connect(const std::string& address) {
    // An empty address is turned away because an empty bond means that there is none.
    if (!enabled_ || connected_ || address.empty()) return false;
    // The first phone to connect is saved as the bond. Another address is then refused until the
    // firmware sends the forget command.
    if (bond_.empty()) set_bond(address);
    if (bond_ != address) return false;
    connected_ = true;
    send_status(kSetStatus, kRequest);
    return true;
}

void BleChannel::disconnect() {
    // The firmware hears of it only if there was a connection; a second call sends nothing.
    if (std::exchange(connected_, false)) send_status(kSetStatus, kRequest);
}

// The pointer goes into the table, which a reset replaces, so it must not be kept.
GattAttribute* BleChannel::find(std::string_view name) {
    const auto found = std::ranges::find(table_, name, &GattAttribute::name);
    return connected_ && found != table_.end() ? &*found : nullptr;
}

std::optional<std::string> BleChannel::read(std::string_view name) {
    const GattAttribute* attribute = find(name);
    if (!attribute || attribute->access == GattAttribute::Access::Write) return {};
    return attribute->value;
}

bool BleChannel::write(std::string_view name, const std::string& value) {
    GattAttribute* attribute = find(name);
    if (!attribute || !attribute->is_writable() || value.size() > attribute->max_size) return false;
    attribute->writes.push_back(value);
    // A longer queue means that a write is already under way, and `on_pack` sends the next. True
    // therefore says that the value was queued, not that the firmware has it.
    if (attribute->writes.size() == 1) send_write(*attribute);
    return true;
}

std::vector<BleChannel::Notification> BleChannel::take_notifications() {
    const auto taken = std::exchange(notifications_, {});
    return {taken.begin(), taken.end()};
}

}  // namespace sim
