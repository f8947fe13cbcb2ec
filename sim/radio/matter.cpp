/*
 * Models a Matter on/off switch behind fixed-size records. The firmware's initialization record
 * fills `setup_`, and until then switching is ignored and no pairing window opens. What must
 * outlast a restart is in `kept_`, and whatever changes it saves it at once. A controller can
 * commission while the window is open, and the result comes later from a timer. Switching by the
 * firmware and by the controller takes the same path, which saves the state and then reports it.
 */
#include "sim/radio/matter.h"

#include <algorithm>
#include <random>

#include "sim/fail.h"
#include "sim/radio/matter_codes.h"

namespace sim {
namespace {

constexpr uint8_t kChannelId = 8;
constexpr Time kWindow = 900s;
constexpr Time kCommissioningTime = 500ms;
constexpr uint8_t kMaxFabrics = 5;

/// The one of the standard's examples, for a run that must be the same every time.
constexpr uint32_t kExamplePasscode = 20202021;
constexpr uint32_t kMaxPasscode = 99999998;

// The record
constexpr size_t kRecordSize = 538;
constexpr size_t kValueAt = 2;
constexpr size_t kHardwareCodeAt = 3;
constexpr size_t kHardwareCodeSize = 20;
constexpr size_t kDeclarationAt = 24;
// The size follows the declaration's 512 bytes, 24 to 535, and ends the record: 536 + 2 = 538.
constexpr size_t kDeclarationSizeAt = 536;
// The codes travel in the other direction, so they can share offsets with the fields above.
constexpr size_t kQrCodeAt = 3;
constexpr size_t kManualCodeAt = 259;

enum Type : uint8_t {
    kInitialization,
    kBackendReady,
    kSwitchState,
    kStartupMode,
    kReset,
    kCommission,
    kPairingCodes,
    kCommissionStatus,
    kFabricCount,
};
enum SwitchState : uint8_t { kOff = 1, kOn };
enum CommissionStatus : uint8_t { kStarted = 1, kComplete, kFailed };

using MatterRecord = std::array<char, kRecordSize>;

// The rest is zero, which also ends a text that is copied in later.
MatterRecord make_record(uint8_t type, uint8_t value) {
    MatterRecord record{char(type)};
    record[kValueAt] = value;
    return record;
}

}  // namespace

MatterChannel::MatterChannel(RadioLink& link) : RadioChannel(link, kChannelId, "matter") {
    // A file of another size is ignored and replaced, passcode included.
    if (const auto file = load_kept(); file && file->size() == sizeof kept_) {
        std::memcpy(&kept_, file->data(), sizeof kept_);
        return;
    }
    // The remainder is 0 to 99999997, so the passcode is 1 to 99999998.
    kept_.passcode =
        machine.options.paused ? kExamplePasscode : 1 + std::random_device{}() % kMaxPasscode;
    save();
}

void MatterChannel::save() const {
    keep({reinterpret_cast<const char*>(&kept_), sizeof kept_});
}

// Leaves `kept_` alone, so the fabrics and the switch state survive.
void MatterChannel::reset() {
    setup_.reset();
    window_end_ = {};
    commissioning_.stop();
}

void MatterChannel::receive(RecordView record) {
    if (record.size() != kRecordSize) fail("Matter", "a record of %zu bytes", record.size());
    const uint8_t value = record[kValueAt];
    switch (record[0]) {
    case kInitialization: return start(record);
    case kCommission: return open_window();
    case kSwitchState:
        if (setup_) switch_to(value == kOn);
        return;
    case kStartupMode:
        if (Startup{value} > Startup::Last) fail("Matter", "no start-up mode %u", value);
        kept_.startup = Startup{value};
        return save();
    case kReset:
        // Forgets the fabrics, start-up mode and switch state but keeps the passcode, so the
        // pairing codes stay the same. The stack then needs a new initialization.
        kept_ = {.passcode = kept_.passcode};
        save();
        return reset();
    default: fail("Matter", "a record of type %u", record[0]);
    }
}

void MatterChannel::start(RecordView record) {
    const auto* bytes = reinterpret_cast<const char*>(record.data());
    const size_t size = *record_as<uint16_t>(record.subspan(kDeclarationSizeAt));
    if (size == 0 || size > kDeclarationSizeAt - kDeclarationAt) {
        fail("Matter", "a declaration of %zu bytes", size);
    }
    const char* code = bytes + kHardwareCodeAt;
    // A hardware code that fills all 20 bytes has no terminator, so the search for one is bounded.
    setup_ = Setup{
        record[kValueAt], {code, strnlen(code, kHardwareCodeSize)}, {bytes + kDeclarationAt, size}};

    report(kBackendReady);
    switch (kept_.startup) {
    case Startup::Off: switch_to(false); break;
    case Startup::On: switch_to(true); break;
    // The result is saved, so the state flips at every start: on, off, on.
    case Startup::Toggle: switch_to(!kept_.on); break;
    case Startup::Last: switch_to(kept_.on); break;
    }
    report(kFabricCount, kept_.fabrics);
}

void MatterChannel::open_window() {
    if (!setup_ || !provisioned) return report(kPairingCodes, false);
    window_end_ = machine.clock.now() + kWindow;
    MatterRecord record = make_record(kPairingCodes, true);
    std::ranges::copy(matter_qr_code(kept_.passcode), &record[kQrCodeAt]);
    std::ranges::copy(matter_manual_code(kept_.passcode), &record[kManualCodeAt]);
    send(record_of(record));
}

bool MatterChannel::commission(const std::string& code) {
    if (!is_window_open() || commissioning_.running()) return false;
    // Judged now, but told only when the timer ends.
    code_is_right_ =
        code == matter_qr_code(kept_.passcode) || code == matter_manual_code(kept_.passcode);
    report(kCommissionStatus, kStarted);
    commissioning_.start(kCommissioningTime);
    return true;
}

void MatterChannel::finish_commissioning() {
    // A failure leaves the window as it is, so another try is possible until it ends. With five
    // fabrics even the right code fails.
    if (!code_is_right_ || kept_.fabrics == kMaxFabrics) return report(kCommissionStatus, kFailed);
    window_end_ = {};
    set_fabrics(kept_.fabrics + 1);
    report(kCommissionStatus, kComplete);
}

bool MatterChannel::set_switch(bool on) {
    if (!setup_ || kept_.fabrics == 0) return false;
    switch_to(on);
    return true;
}

bool MatterChannel::remove_fabric() {
    if (!setup_ || kept_.fabrics == 0) return false;
    set_fabrics(kept_.fabrics - 1);
    return true;
}

void MatterChannel::switch_to(bool on) {
    kept_.on = on;
    save();
    report(kSwitchState, on ? kOn : kOff);
}

void MatterChannel::set_fabrics(uint8_t count) {
    kept_.fabrics = count;
    save();
    report(kFabricCount, count);
}

void MatterChannel::report(uint8_t type, uint8_t value) {
    send(record_of(make_record(type, value)));
}

}  // namespace sim
