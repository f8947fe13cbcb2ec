/*
 * Plays the computer's side of the cable as a chain of timers and callbacks. A steady attachment
 * leads from the debounce timer to a bus reset and on to enumerate(), whose control requests end
 * in bind_driver(); the device's connection notification then starts the network. Transfers take
 * place in transact(), which wake() schedules when there may be work and which reschedules itself
 * while something moves. Frames reach the device through a queue and the far side through a direct
 * call. Detaching and sleeping both go through drop_network(), and link_ decides which steps may
 * run.
 */
#include "sim/outside/usb_host.h"

#include "sim/fail.h"

namespace sim {
namespace {

constexpr ForwardedPort kPorts[] = {
    {"usb_http", 8080, 80},
    {"usb_shell", 2323, 23},
    {"usb_iperf", 5001, 5001},
};

constexpr Time kDebounce = 100ms;
constexpr Time kResetAndRecovery = 20ms;
constexpr Time kTransactionGap = 10us;

/// What bulk transfers get of the bus's 480 Mbit/s.
constexpr uint64_t kBytesPerSecond = 40'000'000;

constexpr uint8_t kToDevice = 0x00;
constexpr uint8_t kToInterface = 0x01;
constexpr uint8_t kFromDevice = 0x80;
constexpr uint8_t kClassFromInterface = 0xA1;

constexpr uint8_t kSetAddress = 5;
constexpr uint8_t kGetDescriptor = 6;
constexpr uint8_t kSetConfiguration = 9;
constexpr uint8_t kSetInterface = 11;
constexpr uint8_t kGetBlockParameters = 0x80;
constexpr uint8_t kNetworkConnection = 0;

enum Descriptor : uint8_t { kDevice = 1, kConfiguration = 2, kString = 3 };

UsbRequest get_descriptor(Descriptor type, uint8_t index, uint16_t length) {
    // The descriptor's type goes into the high byte of the value and its index into the low one:
    // configuration 0 is 0x0200.
    return {kFromDevice, kGetDescriptor, static_cast<uint16_t>(type << 8 | index), 0, length};
}

DhcpClient::Mac parse_mac(const Packet& string) {
    DhcpClient::Mac mac;
    // A string descriptor has a header of two bytes and then UTF-16 digits. Six address bytes need
    // twelve digits of two bytes each, which makes 2 + 4 * 6 = 26.
    if (string.size() != 2 + 4 * mac.size()) fail("USB host", "the MAC string is malformed");
    for (size_t i = 0; i < mac.size(); ++i) {
        // Takes the low byte of each of the two digits. For the second address byte, i = 1, they
        // are at offsets 6 and 8.
        const char digits[] = {char(string[2 + 4 * i]), char(string[4 + 4 * i]), '\0'};
        mac[i] = strtoul(digits, nullptr, 16);
    }
    return mac;
}

}  // namespace

UsbHost::UsbHost(Machine& machine, UsbController& device, Wire& cable)
    : device_(device),
      cable_(cable),
      takes_lease_(machine.options.usb_tap.empty()),
      debounce_(machine.clock, [this] { reset_bus(); }),
      reset_recovery_(machine.clock, [this] { enumerate(); }),
      next_transaction_(machine.clock, [this] { transact(); }),
      dhcp_(machine.clock),
      far_side_(FarSide::make(machine, machine.options.usb_tap, kPorts)) {
    cable.changed.listen([this](bool) { on_attachment_changed(); });
    device.connected.changed.listen([this](bool) { on_attachment_changed(); });
    device.endpoint_changed.listen([this] { wake(); });

    far_side_->to_device.listen([this](PacketView frame) { send_frame(frame); });
    dhcp_.to_device.listen([this](PacketView frame) { send_frame(frame); });
    // When the computer takes a lease, the far side is joined only here, because it needs the
    // subnet that the lease names.
    dhcp_.bound.listen([this](const Subnet& lease) {
        link_ = Link::Up;
        far_side_->link_up(lease);
    });
}

// Begins again from nothing whenever the cable or the device's connection changes. Each change
// also restarts the debounce time, so the bus is reset only after both have held for 100 ms.
void UsbHost::on_attachment_changed() {
    drop_network();
    debounce_.stop();
    reset_recovery_.stop();
    control_.cancel();
    function_ = {};
    link_ = Link::Down;
    if (!device_.connected.level()) return;

    // A device that cannot see VBUS only notices that the bus has fallen silent.
    if (!cable_.level()) return device_.suspend();
    debounce_.start(kDebounce);
}

void UsbHost::set_asleep(bool asleep) {
    // Only a link that is up can fall asleep, and only a sleeping one wakes. In the other states
    // the call changes nothing.
    if (asleep && link_ == Link::Up) {
        drop_network();
        link_ = Link::Asleep;
        device_.suspend();
    } else if (!asleep && link_ == Link::Asleep) {
        device_.resume();
        start_network();
    }
}

// Stops the traffic and forgets what was queued, but leaves link_ and the control transfers to the
// caller. The new link_ has to be set as well, or the next wake() would start the transactions
// again.
void UsbHost::drop_network() {
    dhcp_.stop();
    far_side_->link_down();
    next_transaction_.stop();
    frames_.clear();
    raw_blocks_.clear();
}

void UsbHost::start_network() {
    // Set before anything is sent, because wake() does nothing while the link is still asleep.
    link_ = takes_lease_ ? Link::Leasing : Link::Up;
    takes_lease_ ? dhcp_.start(mac_) : far_side_->link_up({});
    wake();
}

void UsbHost::reset_bus() {
    link_ = Link::Enumerating;
    device_.bus_reset();
    reset_recovery_.start(kResetAndRecovery);
}

void UsbHost::enumerate() {
    expect({kToDevice, kSetAddress, 1});
    expect(get_descriptor(kDevice, 0, 18));
    // The length of the whole configuration is not known beforehand. The first 9 bytes carry it at
    // offset 2, and the second request asks for exactly that much.
    expect(get_descriptor(kConfiguration, 0, 9), [this](const Packet& head) {
        expect(get_descriptor(kConfiguration, 0, little_endian(head, 2, 2)),
               [this](const Packet& configuration) { bind_driver(configuration); });
    });
}

// The network starts when the function then reports its connection.
void UsbHost::bind_driver(const Packet& configuration) {
    function_ = NcmFunction::find(configuration);
    // Byte 5 of the configuration descriptor is the value that selects this configuration.
    expect({kToDevice, kSetConfiguration, configuration[5]});
    expect({kClassFromInterface, kGetBlockParameters, 0, function_.control_interface, 28},
           [this](const Packet& parameters) { function_.set_block_parameters(parameters); });
    expect(get_descriptor(kString, function_.mac_string, 255),
           [this](const Packet& string) { mac_ = parse_mac(string); });
    // Control transfers run in the order of submission, so the data interface is switched on after
    // the block parameters and the MAC address have been read.
    expect({kToInterface, kSetInterface, 1, function_.data_interface});
}

void UsbHost::expect(const UsbRequest& request, std::function<void(const Packet&)> then) {
    // The callback runs after the caller has returned, so it holds copies of the request and of
    // the continuation.
    control(request, [=](std::optional<Packet> data) {
        if (!data) fail("USB host", "request %#x, %#x was refused", request.request, request.value);
        if (then) then(*data);
    });
}

void UsbHost::control(const UsbRequest& request, UsbControlPipe::Done done) {
    control_.submit(request, std::move(done));
    wake();
}

void UsbHost::send_frame(PacketView frame) {
    if (frame.size() > function_.longest_frame) return;
    frames_.push(frame);
    wake();
}

void UsbHost::send_raw_block(Packet block) {
    raw_blocks_.push_back(std::move(block));
    wake();
}

void UsbHost::wake() {
    // If a transaction is already scheduled, it will find the new work. Restarting the timer would
    // only put it off.
    if (link_ == Link::Down || link_ == Link::Asleep || next_transaction_.running()) return;
    next_transaction_.start(kTransactionGap);
}

// One turn for each endpoint. The bus then rests for as long as their bytes would have taken.
void UsbHost::transact() {
    bool busy = control_.step();
    size_t bytes = 0;
    for (const auto moved : {receive_notification(), receive_block(), send_block()}) {
        // No value means that the endpoint had nothing to do. A value of zero is an empty packet,
        // which still counts as activity.
        busy |= moved.has_value();
        bytes += moved.value_or(0);
    }
    // Moving 4000 bytes at 40 MB/s takes 100 us, so the next turn comes after 110 us. If nothing
    // moved, the timer stays off until wake() is called.
    if (busy) next_transaction_.start(kTransactionGap + duration_of(bytes, kBytesPerSecond));
}

std::optional<size_t> UsbHost::receive_notification() {
    const uint8_t endpoint = function_.notification_endpoint;
    if (!endpoint || !device_.armed(endpoint)) return {};
    const Packet notification = device_.in(endpoint);
    // Byte 1 is the notification's code and bytes 2 and 3 are its value, where 1 means connected.
    // Other notifications are taken from the endpoint without further effect.
    const bool connected = little_endian(notification, 1, 1) == kNetworkConnection &&
                           little_endian(notification, 2, 2) == 1;
    if (connected) start_network();
    return notification.size();
}

std::optional<size_t> UsbHost::receive_block() {
    if (link_ == Link::Enumerating || !device_.armed(function_.in_endpoint)) return {};
    const Packet block = device_.in(function_.in_endpoint);
    if (block.empty()) return 0;  // It ends a block of whole packets.
    for (const PacketView frame : NcmFunction::unpack(block)) {
        frame_received(frame);
        far_side_->from_device(frame);
        dhcp_.from_device(frame);
    }
    return block.size();
}

std::optional<size_t> UsbHost::send_block() {
    if (frames_.empty() && raw_blocks_.empty()) return {};
    // The queues are kept while the device is not ready. Frames are packed only when a block can
    // go out at once, and raw blocks go ahead of them.
    if (link_ == Link::Enumerating || !device_.armed(function_.out_endpoint)) return {};
    if (raw_blocks_.empty()) raw_blocks_.push_back(function_.pack(frames_, sequence_++));
    const Packet block = std::move(raw_blocks_.front());
    raw_blocks_.pop_front();
    device_.out(function_.out_endpoint, block);
    return block.size();
}

}  // namespace sim
