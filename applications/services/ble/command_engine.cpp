#include "applications/services/ble/command_engine.h"

namespace ble {
namespace {

constexpr char kTag[] = "BleCmdEng";
constexpr daxo::Milliseconds kQueueTimeout = 100ms;

}  // namespace

bool CommandEngine::call(BleSystemCommand code, BleState* state) {
    daxo::Reply<bool> reply;
    daxo_check(queue_.put({code, state, &reply}, kQueueTimeout));
    start_due_.raise();
    return reply.wait();
}

void CommandEngine::put_first(BleSystemCommand code) {
    first_ = Command{code};
    start_due_.raise();
}

void CommandEngine::start_next() {
    if (current_) return;
    current_ = first_ ? std::exchange(first_, {}) : queue_.take(0ms);
    if (!current_) return;
    const ByteView data = current_->state ? bytes_of(*current_->state) : ByteView{};
    if (!starter_(current_->code, data)) return abort();
    // The starter may have finished it already, without a request.
    if (current_) overdue_.start(kAnswerTimeout);
}

void CommandEngine::on_overdue() {
    if (!current_) return;
    DAXO_LOG_W(kTag, "No answer to command %u", unsigned(current_->code));
    complete(false, nullptr);
}

void CommandEngine::finish(BleSystemCommand code, bool result, const BleState* answer) {
    if (!current_ || current_->code != code) return DAXO_LOG_W(kTag, "No command, skip");
    complete(result, answer);
}

void CommandEngine::complete(bool result, const BleState* answer) {
    overdue_.stop();
    const Command command = *std::exchange(current_, {});
    if (command.state && answer) *command.state = *answer;
    if (command.reply) command.reply->send(result);
    start_due_.raise();
}

void CommandEngine::abort() {
    if (current_) finish(current_->code, false);
}

}  // namespace ble
