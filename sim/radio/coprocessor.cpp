/*
 * Runs the co-processor's state from its pins and moves frames between the link and its serial
 * port. A low reset pin stops everything; a high one reads the boot pin and starts either the boot
 * timer, which ends in boot(), or the loader signal. Outgoing frames go one at a time:
 * output_queued leads to send_next(), and the port's drained signal to on_port_drained(), which
 * reports the frame sent and tries the next. The flag sending_ ties these two together.
 */
#include "sim/radio/coprocessor.h"

namespace sim {
namespace {

constexpr uint32_t kLinkBaudRate = 11'250'000;
constexpr uint32_t kLogBaudRate = 230'400;
constexpr Time kBootTime = 30ms;

}  // namespace

Coprocessor::Coprocessor(Machine& machine, Chip& chip)
    : link(machine),
      clock_(machine.clock),
      link_port_(chip.usart1),
      log_port_(chip.usart2),
      boot_pin_(chip.gpio.pin(GPIOC, 7)) {
    Pin& reset_pin = chip.gpio.pin(GPIOA, 4);
    Pin& rts_pin = chip.gpio.pin(GPIOB, 4);  // the main chip's CTS
    boot_pin_.pull(true);
    reset_pin.pull(true);
    reset_pin.changed.listen([this](bool high) { on_reset_pin(high); });
    machine.power_lost.listen([this] { stop(); });

    // The line is active low: driven low while the link is ready to receive, let go otherwise.
    link.ready_to_receive.changed.listen(
        [&rts_pin](bool ready) { ready ? rts_pin.drive(false) : rts_pin.release(); });
    link.output_queued.listen([this] { send_next(); });
    link.log.listen([this](auto tag, auto text) { log(tag, text); });
    link_port_.transmitted.listen([this](RecordView bytes) { link.receive(bytes); });
    link_port_.drained.listen([this] { on_port_drained(); });
}

void Coprocessor::set_present(bool present) {
    present_ = present;
    if (!present) stop();
}

void Coprocessor::on_reset_pin(bool high) {
    if (!present_) return;
    if (!high) {
        ++resets_;
        return stop();
    }
    started_ = clock_.now();
    mode_ = boot_pin_.level() ? Mode::Booting : Mode::Loader;
    if (mode_ == Mode::Booting) boot_timer_.start(kBootTime);
    if (mode_ == Mode::Loader) loader(true);
}

void Coprocessor::stop() {
    if (mode_ == Mode::Loader) loader(false);
    mode_ = Mode::Off;
    sending_ = false;
    boot_timer_.stop();
    link_port_.discard_backlog();
    log_port_.discard_backlog();
    link.reset();
}

void Coprocessor::boot() {
    // Set before the log call below, as log() drops a line in any other mode.
    mode_ = Mode::Application;
    link_port_.set_peer({.baud_rate = kLinkBaudRate, .obeys_rts = true});
    log_port_.set_peer({.baud_rate = kLogBaudRate});
    log("main", "Radio firmware started");
    link.start();
}

void Coprocessor::log(std::string_view tag, std::string_view text) {
    if (mode_ != Mode::Application) return;
    // Time counts from the reset's release, so the first line, after a 30 ms boot, starts with "30
    // [I][main]".
    std::string line = std::to_string((clock_.now() - started_) / 1ms);
    line.append(" [I][").append(tag).append("] ").append(text).append("\r\n");
    log_port_.send({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

// The port gets one frame at a time, so that a channel can tell when its own have left.
void Coprocessor::send_next() {
    if (sending_ || link.next_output().empty()) return;
    sending_ = true;
    link_port_.send(link.next_output());
}

void Coprocessor::on_port_drained() {
    if (!sending_) return;
    // Must be false before send_next(), which returns at once while it is set.
    sending_ = false;
    link.on_sent();
    send_next();
}

}  // namespace sim
