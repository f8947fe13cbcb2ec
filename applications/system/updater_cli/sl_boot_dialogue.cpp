// The boot loader's menu, prompt by prompt: what each prompt makes the flasher answer, the switch
// to the faster speed, the Kermit upload, and the verdict that ends the run.

#include <array>
#include <cstring>

#include "applications/system/updater_cli/sl_updater_internal.h"

namespace {

constexpr auto& kTag = kSlUpdaterTag;
constexpr uint32_t kAutoBaudTimeoutMs = 13000;
constexpr uint32_t kImageTypeDelayMs = 10;
constexpr uint8_t kKermitTimeoutSeconds = 2;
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

}  // namespace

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
    daxo_hal_serial_tx_wait_complete(serial_handle_, kSlUpdaterIdleTimeoutMs);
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
