#include "applications/system/updater_cli/sl_updater.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

#include "applications/services/log_storage/log_storage.h"
#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/kermit.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "targets/k21/daxo_hal/daxo_hal_serial.h"
#include "targets/k21/daxo_hal/daxo_hal_serial_control.h"

namespace {

constexpr char kTag[] = "SlUpdater";

constexpr uint32_t kBootBaudRate = 115200;
constexpr size_t kRxBufferSize = 512;
constexpr uint32_t kIdleTimeoutMs = 3000;
constexpr uint32_t kProgressTickMs = 100;
constexpr uint32_t kAutoBaudTimeoutMs = 13000;
// From the reset to the first Kermit packet. A boot loader that keeps talking without ever moving
// the menu on restarts the idle timer for good; this ends such a run. The speed measurement may
// take 13 s of it.
constexpr uint32_t kDialogueLimitMs = 30000;
constexpr uint32_t kImageTypeDelayMs = 10;
constexpr uint8_t kKermitTimeoutSeconds = 2;
// A menu that never shows its prompt must not make the text grow without end.
constexpr size_t kKeptText = 4096;
constexpr uint8_t kLeader = 'U';

struct SlUpdaterBaudeRate {
    const char* choice;
    uint32_t baud_rate;
};

constexpr std::array<SlUpdaterBaudeRate, kSlUpdaterSlowestThrottle + 1> sl_updater_baudrate = {{
    {"4", 921600},
    {"3", 460800},
    {"2", 230400},
    {"5", 115200},
    {"1", 38400},
    {"0", 9600},
}};

enum Si917BootloaderState : uint8_t {
    Si917BootloaderStateInit,
    Si917BootloaderStateBoot,
    Si917BootloaderStateChangeBaudRate,
    Si917BootloaderStateChangeBaudRateNewLeader,
    Si917BootloaderStateChangeBaudRateSuccess,
    Si917BootloaderStateSetImageType,
    Si917BootloaderStateSetImageSlot,
    Si917BootloaderStateKermitInit,
    Si917BootloaderStateKermitSend,
    Si917BootloaderStateWaitInstall,
    Si917BootloaderStateInstallSuccess,
    Si917BootloaderStateInstallFail,
};

enum Si917BootloaderMode : uint8_t {
    Si917BootloaderModeDefault,
    Si917BootloaderModeProbe,
};

// What the boot loader's menu says, for each kind of image.
struct ImageKind {
    uint8_t type;
    const char* slot_prompt;
    uint8_t slot;
    const char* send_prompt;
};

constexpr ImageKind kStackImage{'B', "Enter Wireless Image No(0-f)", '0',
                                "Send NWP firmware(*.rps) "};
constexpr ImageKind kApplicationImage{'4', "Enter M4 Image No(1-f)", '1',
                                      "Send MCU firmware(*.rps)"};

std::atomic<unsigned> g_flashing = 0;

}  // namespace

struct SlUpdater {
    SlUpdater();
    ~SlUpdater();

    SlUpdaterStatus run(const char* path, bool is_stack_image, uint8_t install_timeout_seconds,
                        uint8_t baud_throttle);
    SlUpdaterStatus probe(uint8_t baud_throttle, DaxoString* version);

    void request_stop() { is_stop_requested_ = true; }

    void set_progress_callback(SlUpdaterProgressCallback callback, void* context) {
        progress_callback_ = callback;
        progress_context_ = context;
    }

private:
    SlUpdaterStatus inner_run(Si917BootloaderMode mode, uint8_t baud_throttle);
    bool take_port();
    void give_port();

    void on_serial(DaxoHalSerialHandle* handle, DaxoHalSerialRxEvent event);
    void on_rx(DaxoEventLoopObject*);
    void on_idle_timer();
    void on_dialogue_limit();
    void on_tick();
    void step();
    void stop(Si917BootloaderState state);
    bool take_prompt(const char* prompt);
    void send(std::string_view text);
    void report(SlUpdaterProgressPhase phase, uint8_t percentage);

    void on_boot();
    void on_change_baud_rate();
    void on_new_leader();
    void on_kermit_send();
    void on_wait_install();

    size_t read_file(uint8_t* buffer, size_t length);
    size_t send_to_port(const uint8_t* buffer, size_t length);

    daxo::EventLoop loop_;
    daxo::Owned<DaxoStreamBuffer, daxo_stream_buffer_free> rx_buffer_{
        daxo_stream_buffer_alloc(kRxBufferSize, 1)};
    std::string rx_text_;  // what the boot loader said since the last prompt
    DaxoString* bootloader_version_ = nullptr;
    DaxoHalSerialHandle* serial_handle_ = nullptr;
    daxo::LoopTimer idle_timer_{loop_, daxo::bind<&SlUpdater::on_idle_timer>(this),
                                DaxoEventLoopTimerTypePeriodic};
    daxo::LoopTimer dialogue_timer_{loop_, daxo::bind<&SlUpdater::on_dialogue_limit>(this),
                                    DaxoEventLoopTimerTypeOnce};
    uint8_t install_timeout_seconds_ = 1;
    bool is_stack_image_ = false;
    uint8_t baud_throttle_ = 0;
    Si917BootloaderState bootloader_state_ = Si917BootloaderStateInit;
    Si917BootloaderMode bootloader_mode_ = Si917BootloaderModeDefault;
    bool running_ = false;
    bool stopped_ = false;  // the loop is asked to end
    std::atomic<bool> is_stop_requested_ = false;
    bool is_stopped_on_request_ = false;
    std::atomic<size_t> dropped_ = 0;

    daxo::Record<Storage> storage_{RECORD_STORAGE};
    OwnedFile firmware_file_{storage_};
    uint64_t file_size_ = 0;

    const KermitIo kermit_io_{
        .src_file_read =
            [](void* context, uint8_t* buffer, size_t length) {
                return static_cast<SlUpdater*>(context)->read_file(buffer, length);
            },
        .comms_send =
            [](void* context, const uint8_t* buffer, size_t length) {
                return static_cast<SlUpdater*>(context)->send_to_port(buffer, length);
            },
    };
    daxo::Owned<Kermit, kermit_free> kermit_{kermit_alloc(&kermit_io_, this)};

    SlUpdaterProgressCallback progress_callback_ = nullptr;
    void* progress_context_ = nullptr;
};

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
    char chunk[kRxBufferSize];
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

// What follows the prompt stays, as it may be the next prompt.
bool SlUpdater::take_prompt(const char* prompt) {
    const size_t at = rx_text_.find(prompt);
    if (at == std::string::npos) return false;
    rx_text_.erase(0, at + strlen(prompt));
    return true;
}

void SlUpdater::send(std::string_view text) {
    send_to_port(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void SlUpdater::report(SlUpdaterProgressPhase phase, uint8_t percentage) {
    if (progress_callback_) progress_callback_(phase, percentage, progress_context_);
}

void SlUpdater::stop(Si917BootloaderState state) {
    bootloader_state_ = state;
    stopped_ = true;
    DAXO_LOG_I(kTag, "Stopping event loop, state: %d", int(state));
    loop_.stop();
}

void SlUpdater::step() {
    const ImageKind& kind = is_stack_image_ ? kStackImage : kApplicationImage;
    switch (bootloader_state_) {
    case Si917BootloaderStateInit:
        if (!take_prompt("Enter 'U'")) return;
        send({reinterpret_cast<const char*>(&kLeader), 1});
        DAXO_LOG_I(kTag, "Leader sent: %c", kLeader);
        bootloader_state_ = Si917BootloaderStateBoot;
        return;
    case Si917BootloaderStateBoot: return on_boot();
    case Si917BootloaderStateChangeBaudRate: return on_change_baud_rate();
    case Si917BootloaderStateChangeBaudRateNewLeader: return on_new_leader();
    case Si917BootloaderStateSetImageType:
        if (!take_prompt("Enter Next Command")) return;
        daxo_delay_ms(kImageTypeDelayMs);
        send({reinterpret_cast<const char*>(&kind.type), 1});
        DAXO_LOG_I(kTag, "Image type set to: %c", kind.type);
        bootloader_state_ = Si917BootloaderStateSetImageSlot;
        return;
    case Si917BootloaderStateSetImageSlot:
        if (!take_prompt(kind.slot_prompt)) return;
        send({reinterpret_cast<const char*>(&kind.slot), 1});
        DAXO_LOG_I(kTag, "Image slot set to: %c", kind.slot);
        bootloader_state_ = Si917BootloaderStateKermitInit;
        return;
    case Si917BootloaderStateKermitInit:
        if (!take_prompt(kind.send_prompt)) return;
        DAXO_LOG_W(kTag, "Kermit init");
        dialogue_timer_.stop();
        bootloader_state_ = Si917BootloaderStateKermitSend;
        if (!kermit_start(kermit_, kKermitTimeoutSeconds)) {
            DAXO_LOG_E(kTag, "Kermit error");
            stop(Si917BootloaderStateKermitSend);
        }
        return;
    case Si917BootloaderStateKermitSend: return on_kermit_send();
    case Si917BootloaderStateWaitInstall: return on_wait_install();
    case Si917BootloaderStateInstallSuccess:
    case Si917BootloaderStateInstallFail: return stop(bootloader_state_);
    default:
        DAXO_LOG_E(kTag, "Invalid state: %d", int(bootloader_state_));
        return stop(bootloader_state_);
    }
}

void SlUpdater::on_boot() {
    if (bootloader_mode_ == Si917BootloaderModeProbe) {
        const size_t from = rx_text_.find("BootLoader Version");
        const size_t to = rx_text_.rfind('\r');
        // The line counts once its end has come.
        if (from == std::string::npos || to == std::string::npos || to < from) return;
        daxo_string_set_strn(bootloader_version_, rx_text_.data() + from, to - from);
        rx_text_.clear();
        DAXO_LOG_I(kTag, "Probe success");
        return stop(Si917BootloaderStateInstallSuccess);
    }
    if (!take_prompt("Change UART Baud Rate\r\n")) return;
    send("b");
    DAXO_LOG_I(kTag, "UART Baud Rate change request sent: %c", 'b');
    bootloader_state_ = Si917BootloaderStateChangeBaudRate;
}

void SlUpdater::on_change_baud_rate() {
    if (!take_prompt("5 115200\r\n")) return;
    const SlUpdaterBaudeRate& row = sl_updater_baudrate[baud_throttle_];
    send(row.choice);
    DAXO_LOG_I(kTag, "UART Baud Rate speed request sent: %s", row.choice);
    // The choice must have left at the old rate before the port changes to the new one.
    daxo_hal_serial_tx_wait_complete(serial_handle_, kIdleTimeoutMs);
    daxo_hal_serial_set_baud_rate(serial_handle_, row.baud_rate);
    DAXO_LOG_I(kTag, "Reference baud set %ld", long(daxo_hal_serial_get_baud_rate(serial_handle_)));
    send({reinterpret_cast<const char*>(&kLeader), 1});
    if (daxo_hal_serial_set_auto_baud_rate(serial_handle_, DaxoHalSerialAutoBaudRateMode0x55Frame,
                                           kAutoBaudTimeoutMs)) {
        DAXO_LOG_I(kTag, "Baud rate auto set %ld",
                   long(daxo_hal_serial_get_baud_rate(serial_handle_)));
    } else {
        DAXO_LOG_E(kTag, "Baud rate auto set failed");
    }
    bootloader_state_ = Si917BootloaderStateChangeBaudRateNewLeader;
}

void SlUpdater::on_new_leader() {
    send({reinterpret_cast<const char*>(&kLeader), 1});
    DAXO_LOG_I(kTag, "New Leader sent: %c", kLeader);
    if (!take_prompt("Baud Rate was updated successfully!")) return;
    DAXO_LOG_I(kTag, "BL baud rate set to %ld",
               long(sl_updater_baudrate[baud_throttle_].baud_rate));
    bootloader_state_ = Si917BootloaderStateSetImageType;
}

void SlUpdater::on_kermit_send() {
    if (kermit_is_active(kermit_)) {
        const std::string text = std::move(rx_text_);
        rx_text_.clear();
        if (!kermit_feed_serial_data(kermit_, reinterpret_cast<const uint8_t*>(text.data()),
                                     text.size())) {
            DAXO_LOG_E(kTag, "Kermit error");
            return stop(Si917BootloaderStateKermitSend);
        }
    }
    if (kermit_get_state(kermit_) != KermitFileTransferStateDone) return;
    DAXO_LOG_I(kTag, "Kermit upload complete");
    bootloader_state_ = Si917BootloaderStateWaitInstall;
    report(SlUpdaterProgressPhaseAwaitingInstall, 0);
}

void SlUpdater::on_wait_install() {
    if (rx_text_.find("Upgradation Successful") != std::string::npos) {
        DAXO_LOG_W(kTag, "Install success");
        return stop(Si917BootloaderStateInstallSuccess);
    }
    if (rx_text_.find("Upgradation Failed") != std::string::npos) {
        DAXO_LOG_E(kTag, "Install failed");
        return stop(Si917BootloaderStateInstallFail);
    }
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
