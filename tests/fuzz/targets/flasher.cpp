// The flasher's dialogue with the co-processor's boot loader over its serial port: the menu, the
// change of speed and its measurement, the image's upload by Kermit and the verdict. The input is
// what the boot loader says, in answers split at NUL bytes: each time the device sends, the next
// answer follows once the last was read, and one comes unasked when the device waits. A run ends
// with a status that its dialogue bears out, its menu is over within the dialogue's limit, and the
// boot loader is left for the co-processor's own firmware.
#include <algorithm>
#include <cstring>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "applications/services/log_storage/log_storage.h"
#include "applications/services/storage/storage.h"
#include "applications/system/updater_cli/sl_updater.h"
#include "lib/daxo/core/check.h"
#include "lib/daxo/core/kernel.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "targets/k21/daxo_hal/daxo_hal_serial.h"
#include "targets/k21/daxo_hal/daxo_hal_serial_control.h"
#include "tests/fuzz/clock.h"
#include "tests/fuzz/event_loop.h"
#include "tests/fuzz/memory_storage.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr char kImagePath[] = "/ext/update/1.2.3/radio_stack.rps";
/// The flasher's limit for its menu, and the time that the speed measurement may take.
constexpr uint32_t kDialogueLimitMs = 30000;
constexpr uint32_t kAutoBaudMs = 13000;
constexpr uint8_t kKermitStart = 0x01;

struct BootLoader {
    std::span<const uint8_t> answers;  ///< What it has still to say.
    std::deque<std::string> asked;     ///< Answers due, each to say once the last was read.
    std::deque<uint8_t> line;          ///< Said, and not yet read by the device.
    std::string heard;                 ///< All that it said.
    bool is_in_boot_loader = false;
    uint32_t started_ms = 0;
    uint32_t first_packet_ms = 0;  ///< When the upload began; 0 before.
} boot_loader;

int card, log_store;  // Records: only their addresses count.
DaxoHalSerialHandle port{DaxoHalSerialIdUsart2, false};
DaxoHalSerialRxCallback receive;
void* receive_context;
uint32_t baud_rate;

/// The next of the boot loader's answers; empty when it has said all.
std::string next_answer() {
    const auto end = std::ranges::find(boot_loader.answers, uint8_t{0});
    const std::string said{boot_loader.answers.begin(), end};
    boot_loader.answers =
        boot_loader.answers.subspan(std::min(boot_loader.answers.size(), said.size() + 1));
    return said;
}

/// One answer reaches the port once the last was read, as its interrupt would report it. A boot
/// loader that the device leaves waiting goes on to its next answer unasked.
bool deliver() {
    if (!receive || !boot_loader.line.empty()) return false;
    std::string said;
    if (!boot_loader.asked.empty()) {
        said = std::move(boot_loader.asked.front());
        boot_loader.asked.pop_front();
    } else if (!boot_loader.answers.empty()) {
        said = next_answer();
    } else {
        return false;
    }
    boot_loader.heard += said;
    boot_loader.line.assign(said.begin(), said.end());
    if (!said.empty()) receive(&port, DaxoHalSerialRxEventData, receive_context);
    return true;
}

}  // namespace

void* fuzz_record(const char* name) {
    const std::string_view wanted{name};
    return wanted == RECORD_STORAGE ? &card : wanted == RECORD_LOG_STORAGE ? &log_store : nullptr;
}

void log_storage_suspend_remote(LogStorage*) {}
void log_storage_resume_remote(LogStorage*) {}

void daxo_hal_power_reset_917(bool to_dfu) {
    boot_loader.is_in_boot_loader = to_dfu;
}

DaxoHalSerialHandle* daxo_hal_serial_control_acquire(DaxoHalSerialId id) {
    daxo_check(id == DaxoHalSerialIdUsart2 && !port.in_use);
    port.in_use = true;
    return &port;
}

void daxo_hal_serial_control_release(DaxoHalSerialHandle* handle) {
    daxo_check(handle == &port && port.in_use && !receive);
    port.in_use = false;
}

void daxo_hal_serial_init(DaxoHalSerialHandle*, uint32_t rate) {
    baud_rate = rate;
}

void daxo_hal_serial_set_rx_callback(DaxoHalSerialHandle*, DaxoHalSerialRxCallback callback,
                                     void* context) {
    receive = callback;
    receive_context = context;
}

void daxo_hal_serial_async_rx_start(DaxoHalSerialHandle*, bool) {}
void daxo_hal_serial_async_rx_stop(DaxoHalSerialHandle*) {}

bool daxo_hal_serial_rx_available(DaxoHalSerialHandle*) {
    return !boot_loader.line.empty();
}

uint8_t daxo_hal_serial_rx(DaxoHalSerialHandle*) {
    daxo_check(!boot_loader.line.empty());
    const uint8_t byte = boot_loader.line.front();
    boot_loader.line.pop_front();
    return byte;
}

size_t daxo_hal_serial_tx(DaxoHalSerialHandle* handle, const uint8_t* data, size_t size, uint32_t) {
    daxo_check(handle == &port && port.in_use && boot_loader.is_in_boot_loader);
    if (size && data[0] == kKermitStart && !boot_loader.first_packet_ms) {
        boot_loader.first_packet_ms = daxo_get_tick();
    }
    if (!boot_loader.answers.empty()) boot_loader.asked.push_back(next_answer());
    return size;
}

bool daxo_hal_serial_tx_wait_complete(DaxoHalSerialHandle*, uint32_t) {
    return true;
}

void daxo_hal_serial_set_baud_rate(DaxoHalSerialHandle*, uint32_t rate) {
    baud_rate = rate;
}

uint32_t daxo_hal_serial_get_baud_rate(DaxoHalSerialHandle*) {
    return baud_rate;
}

// The measurement waits for the boot loader's 'U' at the new speed, its answer to the leader just
// sent; an answer without one has it wait out its limit.
bool daxo_hal_serial_set_auto_baud_rate(DaxoHalSerialHandle*, DaxoHalSerialAutoBaudRateMode,
                                        uint32_t timeout_ms) {
    daxo_check(timeout_ms <= kAutoBaudMs);
    const bool is_measured =
        !boot_loader.asked.empty() && boot_loader.asked.back().starts_with('U');
    fuzz_advance_clock(is_measured ? 1 : timeout_ms);
    return is_measured;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the image and the speed; the rest is the boot loader's.
    const bool is_stack = data[0] & 0x80;
    const uint8_t throttle = data[0] % (kSlUpdaterSlowestThrottle + 1);
    fuzz::memory_tree().reset();
    fuzz::memory_tree().put(kImagePath, std::string(300, 'R'));
    boot_loader = {{data + 1, size - 1}};
    boot_loader.started_ms = daxo_get_tick();
    fuzz_event_loop_peer = deliver;

    SlUpdater* flasher = sl_updater_alloc();
    const SlUpdaterStatus status = sl_updater_run(flasher, kImagePath, is_stack, 5, throttle);
    sl_updater_free(flasher);
    fuzz_event_loop_peer = nullptr;

    daxo_check(!port.in_use && !boot_loader.is_in_boot_loader && !sl_updater_is_flashing());
    if (boot_loader.first_packet_ms) {
        daxo_check(boot_loader.first_packet_ms - boot_loader.started_ms <=
                   kDialogueLimitMs + kAutoBaudMs);
    }
    if (status == SlUpdaterStatusOk) {
        daxo_check(boot_loader.first_packet_ms);
        daxo_check(boot_loader.heard.find("Upgradation Successful") != std::string::npos);
    } else {
        daxo_check(status == SlUpdaterStatusFailure);
    }
    return 0;
}
