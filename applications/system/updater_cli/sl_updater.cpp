// One flash of the co-processor: takes its serial port from the log store, resets it into its boot
// loader, gathers what the boot loader says for the dialogue, watches the time, and gives it all
// back; and the public calls.

#include <atomic>

#include "applications/services/log_storage/log_storage.h"
#include "applications/system/updater_cli/sl_updater_internal.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "targets/k21/daxo_hal/daxo_hal_serial_control.h"

namespace {

constexpr auto& kTag = kSlUpdaterTag;
constexpr uint32_t kBootBaudRate = 115200;
constexpr uint32_t kIdleTimeoutMs = kSlUpdaterIdleTimeoutMs;
constexpr uint32_t kProgressTickMs = 100;
// From the reset to the first Kermit packet. A boot loader that keeps talking without ever moving
// the menu on restarts the idle timer for good; this ends such a run. The speed measurement may
// take 13 s of it.
constexpr uint32_t kDialogueLimitMs = 30000;
// A menu that never shows its prompt must not make the text grow without end.
constexpr size_t kKeptText = 4096;

std::atomic<unsigned> g_flashing = 0;

}  // namespace

SlUpdater::SlUpdater() {
    daxo_event_loop_subscribe_stream_buffer(loop_, rx_buffer_, DaxoEventLoopEventIn,
                                            daxo::thunk<&SlUpdater::on_rx>, this);
    DAXO_LOG_I(kTag, "Starting");
}

SlUpdater::~SlUpdater() {
    daxo_event_loop_unsubscribe(loop_, rx_buffer_);
    DAXO_LOG_I(kTag, "Stopped");
}

SlUpdaterStatus SlUpdater::run(const char* path, bool is_stack_image,
                               uint8_t install_timeout_seconds, uint8_t baud_throttle) {
    daxo_check(path);
    if (!storage_file_open(firmware_file_, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        DAXO_LOG_E(kTag, "Failed to open firmware file");
        return SlUpdaterStatusFileNotFound;
    }
    file_size_ = storage_file_size(firmware_file_);
    is_stack_image_ = is_stack_image;
    install_timeout_seconds_ = install_timeout_seconds;
    const SlUpdaterStatus status = inner_run(Si917BootloaderModeDefault, baud_throttle);
    storage_file_close(firmware_file_);
    return status;
}

SlUpdaterStatus SlUpdater::probe(uint8_t baud_throttle, DaxoString* version) {
    daxo_check(version);
    bootloader_version_ = version;
    const SlUpdaterStatus status = inner_run(Si917BootloaderModeProbe, baud_throttle);
    bootloader_version_ = nullptr;
    return status;
}

SlUpdaterStatus SlUpdater::inner_run(Si917BootloaderMode mode, uint8_t baud_throttle) {
    daxo_check(!running_, "The flasher is already running");
    daxo_check(baud_throttle <= kSlUpdaterSlowestThrottle);
    running_ = true;
    baud_throttle_ = baud_throttle;
    kermit_reset_state(kermit_);
    rx_text_.clear();
    dropped_ = 0;
    idle_timer_.start(daxo::Milliseconds(kIdleTimeoutMs));
    dialogue_timer_.start(daxo::Milliseconds(kDialogueLimitMs));
    bootloader_mode_ = mode;
    bootloader_state_ = Si917BootloaderStateInit;
    stopped_ = false;
    is_stopped_on_request_ = false;
    bool is_port_busy = false;

    sl_updater_flashing_begin();
    daxo::Record<LogStorage> log_storage{RECORD_LOG_STORAGE};
    log_storage_suspend_remote(log_storage);
    if (take_port()) {
        daxo_hal_power_reset_917(true);
        const uint8_t wake = 0x00;
        send_to_port(&wake, 1);
        daxo_event_loop_tick_set(loop_, daxo_ms_to_ticks(kProgressTickMs),
                                 daxo::thunk<&SlUpdater::on_tick>, this);
        loop_.run();
        daxo_event_loop_tick_set(loop_, 0, nullptr, nullptr);
        daxo_hal_power_reset_917(false);
        give_port();
    } else {
        DAXO_LOG_E(kTag, "The co-processor's serial port is in use");
        bootloader_state_ = Si917BootloaderStateInstallFail;
        is_port_busy = true;
    }
    log_storage_resume_remote(log_storage);
    sl_updater_flashing_end();

    idle_timer_.stop();
    dialogue_timer_.stop();
    if (const size_t dropped = dropped_.exchange(0)) {
        DAXO_LOG_W(kTag, "Receive buffer full, %u bytes dropped", unsigned(dropped));
    }
    daxo_stream_buffer_reset(rx_buffer_);
    running_ = false;
    if (is_port_busy) return SlUpdaterStatusPortBusy;
    if (is_stopped_on_request_) return SlUpdaterStatusStopped;
    return bootloader_state_ == Si917BootloaderStateInstallSuccess ? SlUpdaterStatusOk
                                                                   : SlUpdaterStatusFailure;
}

bool SlUpdater::take_port() {
    serial_handle_ = daxo_hal_serial_control_acquire(DaxoHalSerialIdUsart2);
    if (!serial_handle_) return false;
    daxo_hal_serial_init(serial_handle_, kBootBaudRate);
    daxo_hal_serial_set_rx_callback(serial_handle_, daxo::thunk<&SlUpdater::on_serial>, this);
    daxo_hal_serial_async_rx_start(serial_handle_, false);
    return true;
}

void SlUpdater::give_port() {
    daxo_hal_serial_async_rx_stop(serial_handle_);
    daxo_hal_serial_set_rx_callback(serial_handle_, nullptr, nullptr);
    daxo_hal_serial_control_release(std::exchange(serial_handle_, nullptr));
}

// In the interrupt: what finds no room is dropped and counted, never waited for.
void SlUpdater::on_serial(DaxoHalSerialHandle* handle, DaxoHalSerialRxEvent event) {
    if (!(event & DaxoHalSerialRxEventData)) return;
    while (daxo_hal_serial_rx_available(handle)) {
        const uint8_t byte = daxo_hal_serial_rx(handle);
        if (daxo_stream_buffer_send(rx_buffer_, &byte, 1, 0) == 0) ++dropped_;
    }
}

void SlUpdater::on_rx(DaxoEventLoopObject*) {
    daxo_event_loop_timer_restart(idle_timer_);
    char chunk[kSlUpdaterRxBufferSize];
    while (const size_t size = daxo_stream_buffer_receive(rx_buffer_, chunk, sizeof(chunk), 0)) {
        rx_text_.append(chunk, size);
    }
    if (rx_text_.size() > kKeptText) rx_text_.erase(0, rx_text_.size() - kKeptText);
    // One chunk may hold the next prompt too, behind the one that moved the dialogue on.
    Si917BootloaderState before;
    do {
        before = bootloader_state_;
        step();
    } while (bootloader_state_ != before && !rx_text_.empty() && !stopped_);
}

void SlUpdater::report(SlUpdaterProgressPhase phase, uint8_t percentage) {
    if (progress_callback_) progress_callback_(phase, percentage, progress_context_);
}

void SlUpdater::on_idle_timer() {
    const uint32_t install_ms = install_timeout_seconds_ * 1000u;
    if (bootloader_state_ == Si917BootloaderStateWaitInstall &&
        daxo_event_loop_timer_get_interval(idle_timer_) != install_ms) {
        idle_timer_.start(daxo::Milliseconds(install_ms));
        DAXO_LOG_I(kTag, "Setting install timeout to %d seconds", install_timeout_seconds_);
        return;
    }
    DAXO_LOG_W(kTag, "Watchdog expired");
    stop(bootloader_state_);
}

void SlUpdater::on_dialogue_limit() {
    DAXO_LOG_E(kTag, "Boot loader menu not done in %u s", unsigned(kDialogueLimitMs / 1000));
    stop(bootloader_state_);
}

void SlUpdater::on_tick() {
    if (is_stop_requested_ && bootloader_state_ < Si917BootloaderStateWaitInstall) {
        DAXO_LOG_W(kTag, "Stopped on request");
        is_stopped_on_request_ = true;
        return stop(bootloader_state_);
    }
    if (bootloader_state_ != Si917BootloaderStateWaitInstall) return;
    const uint32_t interval = daxo_event_loop_timer_get_interval(idle_timer_);
    if (interval != install_timeout_seconds_ * 1000u || !idle_timer_.is_running()) return;
    const uint32_t remaining = daxo_event_loop_timer_get_remaining_time(idle_timer_);
    const uint32_t elapsed = interval > remaining ? interval - remaining : 0;
    report(SlUpdaterProgressPhaseAwaitingInstall, uint8_t(elapsed * 100 / interval));
}

size_t SlUpdater::read_file(uint8_t* buffer, size_t length) {
    const size_t got = storage_file_read(firmware_file_, buffer, length);
    if (storage_file_get_error(firmware_file_) != FSE_OK) return kKermitReadError;
    if (got > 0) {
        const uint64_t position = storage_file_tell(firmware_file_);
        report(SlUpdaterProgressPhaseUploading, uint8_t(position * 100 / (file_size_ + 1)));
    }
    return got;
}

size_t SlUpdater::send_to_port(const uint8_t* buffer, size_t length) {
    return daxo_hal_serial_tx(serial_handle_, buffer, length, DaxoWaitForever);
}

SlUpdater* sl_updater_alloc() {
    return new SlUpdater;
}

void sl_updater_free(SlUpdater* updater) {
    daxo_check(updater);
    delete updater;
}

void sl_updater_set_progress_callback(SlUpdater* updater, SlUpdaterProgressCallback callback,
                                      void* context) {
    daxo_check(updater);
    updater->set_progress_callback(callback, context);
}

SlUpdaterStatus sl_updater_run(SlUpdater* updater, const char* firmware_path, bool is_stack_image,
                               uint8_t install_timeout_seconds, uint8_t baud_throttle) {
    daxo_check(updater && firmware_path);
    daxo_check(baud_throttle <= kSlUpdaterSlowestThrottle);
    return updater->run(firmware_path, is_stack_image, install_timeout_seconds, baud_throttle);
}

SlUpdaterStatus sl_update_probe(SlUpdater* updater, uint8_t baud_throttle, DaxoString* version) {
    daxo_check(updater);
    return updater->probe(baud_throttle, version);
}

void sl_updater_request_stop(SlUpdater* updater) {
    daxo_check(updater);
    updater->request_stop();
}

bool sl_updater_is_flashing() {
    return g_flashing > 0;
}

void sl_updater_flashing_begin() {
    ++g_flashing;
}

void sl_updater_flashing_end() {
    daxo_check(g_flashing > 0);
    --g_flashing;
}
