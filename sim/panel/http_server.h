/// Just enough HTTP/1.1 for the panel, on 127.0.0.1.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "sim/outside/listener.h"
#include "sim/outside/poller.h"

namespace sim {

struct HttpRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  ///< Names in lower case.
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string content_type;
    std::string body;

    /// Makes the response endless: asked for more of the body whenever the client has taken all.
    std::function<std::string()> more = {};
};

class HttpServer : PollSource {
public:
    /// May be kept and called later, once; harmless if the client has gone by then.
    using Respond = std::function<void(const HttpResponse&)>;
    using Handler = std::function<void(const HttpRequest&, Respond)>;

    HttpServer(Poller& poller, uint16_t port, Handler handler);
    virtual ~HttpServer();

    uint16_t port() const { return listener_.port(); }

private:
    struct Connection;

    void prepare(Poller& poller) override;
    void dispatch(const Poller& poller) override;
    void serve(const std::shared_ptr<Connection>& connection);

    Handler handler_;
    Listener listener_;
    int listener_index_ = 0;
    std::list<std::shared_ptr<Connection>> connections_;
};

}  // namespace sim
