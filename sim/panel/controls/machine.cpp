// The clock, resets and power.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

constexpr int64_t kLongestAdvanceMs = std::chrono::days(365) / 1ms;

const Controls controls{[](Panel& panel, Device& device) {
    Machine& machine = device.machine;
    panel.property("time_ms", [&] { return machine.clock.now() / 1ms; });
    panel.property("resets", [&] { return machine.resets(); });
    panel.property("powered", [&] { return machine.powered(); });
    panel.property("halted", [&] { return machine.core.state() == Core::State::Halted; });
    panel.property("awake_ms", [&] { return machine.core.awake() / 1ms; });
    // What the firmware's own code was charged, to the cycle: a bench's window of work.
    panel.property("work_cycles", [&] { return machine.core.work_cycles(); });
    panel.property("charges_work", [] { return Core::charges_work(); });
    // Where the firmware's code marked its work (`cpu_mark_work`).
    panel.property("work_marks", [&] {
        Json::Value marks = Json::objectValue;
        for (const auto& [mark, passed] : machine.core.work_marks()) {
            marks[mark]["count"] = Json::UInt64(passed.count);
            Json::Value& recent = marks[mark]["work_cycles"] = Json::arrayValue;
            for (const uint64_t cycles : passed.recent) recent.append(Json::UInt64(cycles));
        }
        return marks;
    });
    panel.property(
        "paused", [&] { return device.runner.pace() == Runner::Pace::Paused; },
        [&](const Json::Value& paused) {
            device.runner.set_pace(paused.asBool() ? Runner::Pace::Paused : Runner::Pace::RealTime);
        });

    panel.on_deferred("POST /advance", [&](const HttpRequest& request, auto respond) {
        const Time span = query_number(request, "ms", 0, kLongestAdvanceMs) * 1ms;
        device.runner.advance(span, [=] { respond(json_response()); });
    });

    // The chip is back at its first instruction by the time that these answer.
    panel.on_deferred("POST /cut-power", [&](const HttpRequest&, auto respond) {
        machine.cut_power();
        device.runner.advance(0ms, [=] { respond(json_response()); });
    });
    panel.on_deferred("POST /reset", [&](const HttpRequest&, auto respond) {
        machine.reset();
        device.runner.advance(0ms, [=] { respond(json_response()); });
    });
}};

}  // namespace
}  // namespace sim
