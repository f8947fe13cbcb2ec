/// The panel port: the page that shows the device, and the requests that control it.
///
/// Each file in controls/ adds the requests and the `/board` members of one part:
///
///     const Controls controls{[](Panel& panel, Device& device) {
///         LightSensor& sensor = device.board.light_sensor;
///         panel.property("lux", [&] { return sensor.lux(); },
///                        [&](const Json::Value& lux) { sensor.set_lux(lux.asDouble()); });
///     }};
#pragma once

#include <json/value.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "sim/panel/http_server.h"

namespace sim {

struct Device;

/// Thrown by a handler or a setter, it answers 400. So does a JSON value of the wrong type.
struct BadRequest : std::runtime_error {
    using runtime_error::runtime_error;
};

HttpResponse json_response(const Json::Value& value = Json::objectValue);

/// The request's body, which must be a JSON object.
Json::Value json_body(const HttpRequest& request);

/// A query variable, which must be a number in the range, or missing if there is a `fallback`.
int64_t query_number(const HttpRequest& request, const std::string& name, int64_t lowest,
                     int64_t highest, std::optional<int64_t> fallback = {});

class Panel {
public:
    using Getter = std::function<Json::Value()>;
    using Setter = std::function<void(const Json::Value&)>;

    /// Listens, and writes ports.json.
    explicit Panel(Device& device);

    /// `route` is a method and a path: "GET /front.png".
    void on(const std::string& route, std::function<HttpResponse(const HttpRequest&)> handler);

    /// For a request that is answered later.
    void on_deferred(const std::string& route, HttpServer::Handler handler);

    /// A member of `GET /board` and, with a setter, of `POST /board`.
    void property(const std::string& name, Getter getter, Setter setter = {});

    /// The same for an enum, whose values go by `names` in their order.
    template <typename Get, typename Set>
    void choice(const std::string& name, const std::vector<std::string>& names, Get get, Set set) {
        property(
            name, [=] { return names.at(static_cast<size_t>(get())); },
            [=](const Json::Value& value) {
                const auto found = std::ranges::find(names, value.asString());
                if (found == names.end()) throw BadRequest("no such " + name);
                set(static_cast<decltype(get())>(found - names.begin()));
            });
    }

    template <typename Enum>
    void choice(const std::string& name, const std::vector<std::string>& names, Enum& variable) {
        choice(
            name, names, [&] { return variable; }, [&](Enum value) { variable = value; });
    }

    /// Serves a request that is answered at once, for tests inside the kernel.
    HttpResponse answer(const std::string& method, const std::string& path) const;

private:
    struct Property {
        Getter get;
        Setter set;
    };

    void serve(const HttpRequest& request, const HttpServer::Respond& respond);
    HttpResponse get_board() const;
    HttpResponse set_board(const HttpRequest& request);

    std::map<std::string, HttpServer::Handler> routes_;
    std::map<std::string, Property> properties_;
    HttpServer server_;
};

/// A global of this type has its function called when the panel is made.
struct Controls {
    explicit Controls(void (*add)(Panel& panel, Device& device));
};

}  // namespace sim
