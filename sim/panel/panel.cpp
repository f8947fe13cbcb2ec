/*
 * Keeps a table of routes and a table of named properties, and answers the HTTP server's requests
 * from them. Each `Controls` object registers a function during static initialization, and the
 * `Panel` constructor calls these functions to fill both tables. `serve` looks up the route by
 * method and path and passes on a callback, which the handler may use at once or later. `GET
 * /board` collects the properties into one JSON object, and `POST /board` sets some of them and
 * answers with the whole board.
 */
#include "sim/panel/panel.h"

#include <json/reader.h>
#include <json/writer.h>

#include <charconv>
#include <sstream>

#include "sim/device.h"

namespace sim {
namespace {

constexpr uint16_t kPanelPort = 8000;

auto& all_controls() {
    // A local static exists from its first use on. The `Controls` objects are initialized in an
    // unspecified order across source files, so a global vector might not be constructed yet. For
    // the same reason, no control may rely on being added before another.
    static std::vector<void (*)(Panel&, Device&)> controls;
    return controls;
}

HttpResponse error_response(int status, const std::string& text) {
    Json::Value body;
    body["error"] = text;
    HttpResponse response = json_response(body);
    response.status = status;
    return response;
}

/// Any page in the user's browser can send requests to 127.0.0.1; only the panel's own may.
bool is_cross_site(const HttpRequest& request) {
    const auto origin = request.headers.find("origin");
    const auto host = request.headers.find("host");
    // Requests without an origin pass, such as those of command-line tools.
    if (origin == request.headers.end()) return false;
    // For the host `localhost:8000` the origin must end in `://localhost:8000`. The `://` matters:
    // without it, `notlocalhost:8000` would match too.
    return host == request.headers.end() || !origin->second.ends_with("://" + host->second);
}

}  // namespace

HttpResponse json_response(const Json::Value& value) {
    Json::StreamWriterBuilder format;
    // Keeps the JSON on one line. The page's event stream puts it into a `data:` field, which a
    // line break would end, and strips the final one itself.
    format["indentation"] = "";
    // With 15 digits 0.1 is written as 0.1, where 17 would give 0.10000000000000001.
    format["precision"] = 15;
    return {200, "application/json", Json::writeString(format, value) + "\n"};
}

Json::Value json_body(const HttpRequest& request) {
    Json::Value body;
    std::istringstream text(request.body);
    if (!Json::parseFromStream(Json::CharReaderBuilder(), text, &body, nullptr) ||
        !body.isObject()) {
        throw BadRequest("the body must be a JSON object");
    }
    return body;
}

// `fallback` stands in only for an absent parameter; one that is present but wrong is still
// refused. Without a fallback, an absent one is parsed as empty text and refused like any other
// bad number.
int64_t query_number(const HttpRequest& request, const std::string& name, int64_t lowest,
                     int64_t highest, std::optional<int64_t> fallback) {
    const auto found = request.query.find(name);
    if (found == request.query.end() && fallback) return *fallback;

    const std::string text = found == request.query.end() ? "" : found->second;
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // `*end` is the terminating zero only if the whole text was a number, so "25" passes and
    // "25ms" does not.
    if (error != std::errc() || *end || number < lowest || number > highest) {
        throw BadRequest(name + " must be a number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest));
    }
    return number;
}

Controls::Controls(void (*add)(Panel&, Device&)) {
    all_controls().push_back(add);
}

Panel::Panel(Device& device)
    : server_(device.machine.poller, device.machine.port_for(kPanelPort),
              [this](const HttpRequest& request, auto respond) { serve(request, respond); }) {
    on("GET /board", [this](const HttpRequest&) { return get_board(); });
    on("POST /board", [this](const HttpRequest& request) { return set_board(request); });
    for (const auto add : all_controls()) add(*this, device);

    // Entered before the file is written, so that `ports.json` includes the panel's own port.
    device.machine.ports["panel"] = server_.port();
    Json::Value ports;
    for (const auto& [name, port] : device.machine.ports) ports[name] = port;
    device.machine.state.save("ports.json", json_response(ports).body);
}

void Panel::on(const std::string& route, std::function<HttpResponse(const HttpRequest&)> handler) {
    // Wraps a handler that returns its answer into the deferred form. If it throws, `respond` has
    // not been called yet, and `serve` can still send the error.
    routes_[route] = [=](const HttpRequest& request, auto respond) { respond(handler(request)); };
}

void Panel::on_deferred(const std::string& route, HttpServer::Handler handler) {
    // Such a handler must not throw once it has responded, as `serve` would then answer a second
    // time.
    routes_[route] = std::move(handler);
}

void Panel::property(const std::string& name, Getter getter, Setter setter) {
    // An empty setter makes the property read-only. A second registration under the same name
    // replaces the first.
    properties_[name] = {std::move(getter), std::move(setter)};
}

HttpResponse Panel::answer(const std::string& method, const std::string& path) const {
    HttpResponse answer;
    // Bypasses `serve`, so there is no check of the origin, and an unknown route throws. The route
    // must respond before it returns, since the callback writes to a local variable.
    routes_.at(method + " " + path)({method, path}, [&](auto response) { answer = response; });
    return answer;
}

void Panel::serve(const HttpRequest& request, const HttpServer::Respond& respond) {
    const auto route = routes_.find(request.method + " " + request.path);
    if (route == routes_.end()) return respond(error_response(404, "no such request"));
    if (is_cross_site(request)) return respond(error_response(403, "sent by another site"));
    try {
        route->second(request, respond);
    } catch (const std::exception& error) {
        respond(error_response(400, error.what()));
    }
}

HttpResponse Panel::get_board() const {
    Json::Value board;
    for (const auto& [name, property] : properties_) board[name] = property.get();
    return json_response(board);
}

HttpResponse Panel::set_board(const HttpRequest& request) {
    const Json::Value changes = json_body(request);
    for (const std::string& name : changes.getMemberNames()) {
        // Every name is checked before the first setter runs, so an unknown or read-only one
        // changes nothing. `contains` has to come first, because `[]` would add an empty property
        // that `get_board` would then try to read.
        if (!properties_.contains(name) || !properties_[name].set) {
            throw BadRequest(name + " cannot be set");
        }
    }
    for (const std::string& name : changes.getMemberNames()) properties_[name].set(changes[name]);
    return get_board();
}

}  // namespace sim
