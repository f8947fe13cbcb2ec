// The buttons, the encoder and the mode switch.
#include <algorithm>

#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

// The order must be that of InputChannel::Button, because button_of() turns the position in this
// list into the enumerator.
const std::vector<std::string> kButtons = {"ok", "back", "start"};
const std::vector<std::string> kPositions = {"vesk", "custom", "off", "apps", "settings"};

constexpr int64_t kUsualPressMs = 50;
constexpr int64_t kLongestPressMs = 600'000;
constexpr int64_t kMostSteps = 1000;

/// A quick hand's time from one move to the next. The firmware would merge moves that came at once.
constexpr Time kMoveTime = 10ms;

InputChannel::Button button_of(const HttpRequest& request) {
    const auto name = request.query.find("button");
    // A missing parameter is looked up as an empty name, which is not in the list, so it is
    // refused like an unknown button.
    const auto found = std::ranges::find(kButtons, name == request.query.end() ? "" : name->second);
    if (found == kButtons.end()) throw BadRequest("button must be ok, back or start");
    return static_cast<InputChannel::Button>(found - kButtons.begin());
}

// Answers only after the move time has passed. A client that waits for each answer thus spaces its
// moves without timing them itself.
void end_move(Device& device, HttpServer::Respond respond) {
    device.runner.after(kMoveTime, [=] { respond(json_response()); });
}

// Makes one step and schedules the rest, counting towards zero from either side. Three steps turn
// at 0, 10 and 20 ms and answer at 30 ms; zero steps answer at once.
void turn(Device& device, int64_t steps, HttpServer::Respond respond) {
    if (steps == 0) return respond(json_response());
    device.radio.input.turn(steps > 0);
    const int64_t left = steps > 0 ? steps - 1 : steps + 1;
    device.runner.after(kMoveTime, [=, &device] { turn(device, left, respond); });
}

const Controls controls{[](Panel& panel, Device& device) {
    InputChannel& input = device.radio.input;
    panel.choice(
        "switch", kPositions, [&] { return input.switch_position(); },
        [&](InputChannel::Position position) { input.set_switch(position); });

    panel.on_deferred("POST /press", [&](const HttpRequest& request, auto respond) {
        const auto button = button_of(request);
        const Time span = query_number(request, "ms", 0, kLongestPressMs, kUsualPressMs) * 1ms;
        input.set_button(button, true);
        // The handler returns before the button is released, so the button and the responder are
        // copied. A usual press is released after 50 ms and answered after 60.
        device.runner.after(span, [=, &device, &input] {
            input.set_button(button, false);
            end_move(device, respond);
        });
    });

    // For a press whose length is not known beforehand.
    for (const bool down : {true, false}) {
        // One loop makes both handlers. `down` is captured by value because the loop variable is
        // gone by the time a request arrives.
        panel.on_deferred(down ? "POST /hold" : "POST /release",
                          [&, down](const HttpRequest& request, auto respond) {
                              input.set_button(button_of(request), down);
                              end_move(device, respond);
                          });
    }

    panel.on_deferred("POST /turn", [&](const HttpRequest& request, auto respond) {
        // The sign of the steps gives the direction, and the limit of 1000 keeps a request to
        // about 10 seconds of the device's time.
        turn(device, query_number(request, "steps", -kMostSteps, kMostSteps), respond);
    });
}};

}  // namespace
}  // namespace sim
