/*
 * Serves HTTP from within the poller's loop. In each round `prepare` drops the connections that
 * are gone and registers the sockets to watch, then `dispatch` moves bytes, serves requests and
 * accepts a client. Input gathers in a `Connection` until a whole request is there; `serve` hands
 * it to the handler, and the answer waits in an output buffer until the socket takes it. A
 * connection has one request in progress at a time, and later ones wait in its input. A response
 * with `more` never ends, so its connection serves nothing after it.
 */
#include "sim/panel/http_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <sstream>

namespace sim {
namespace {

constexpr size_t kLargestRequest = 1 << 20;
constexpr std::string_view kEndOfHead = "\r\n\r\n";

// Plus signs are replaced first, so that an escaped one survives: `a%2Bb+c` becomes `a+b c`. The
// loop steps past each decoded byte, so nothing is decoded twice: `%2541` gives `%41`.
std::string percent_decoded(std::string text) {
    std::ranges::replace(text, '+', ' ');
    for (size_t at = 0; (at = text.find('%', at)) != text.npos; ++at) {
        const char byte = static_cast<char>(strtol(text.substr(at + 1, 2).c_str(), nullptr, 16));
        text.replace(at, 3, 1, byte);
    }
    return text;
}

// `/a?x=1&y` gives the path `/a`, `x` as "1" and `y` as an empty string. Only values are decoded,
// not the path or the names, and the last of several equal names wins.
void parse_target(const std::string& target, HttpRequest& request) {
    std::istringstream parts(target);
    std::getline(parts, request.path, '?');
    for (std::string pair; std::getline(parts, pair, '&');) {
        const size_t equals = pair.find('=');
        const std::string value = equals == pair.npos ? "" : pair.substr(equals + 1);
        request.query[pair.substr(0, equals)] = percent_decoded(value);
    }
}

/// Takes the first request off `input`, if it is all there.
std::optional<HttpRequest> take_request(std::string& input) {
    const size_t head_size = input.find(kEndOfHead);
    if (head_size == input.npos) return {};

    HttpRequest request;
    // Keeps the line end of the last header, as the loop below reads each value up to its `\r`.
    std::istringstream head(input.substr(0, head_size + 2));
    std::string target;
    std::string version;
    head >> request.method >> target >> version >> std::ws;
    parse_target(target, request);
    for (std::string name; std::getline(head, name, ':');) {
        // Header names are case-insensitive in HTTP, and the lookups here and in the panel use
        // lower case.
        std::ranges::transform(name, name.begin(), tolower);
        std::getline(head >> std::ws, request.headers[name], '\r') >> std::ws;
    }

    const size_t body_start = head_size + kEndOfHead.size();
    // Without a Content-Length the lookup gives an empty string, which `strtoul` reads as 0: no
    // body.
    const size_t body_size = strtoul(request.headers["content-length"].c_str(), nullptr, 10);
    // `input` is still untouched here, so the head is simply parsed again when more bytes have
    // come.
    if (input.size() - body_start < body_size) return {};
    request.body = input.substr(body_start, body_size);
    input.erase(0, body_start + body_size);
    return request;
}

}  // namespace

// Owns its socket and closes it when destroyed. `gone` only marks it for removal, because the list
// must not change while `dispatch` walks it; `prepare` removes it in the next round.
struct HttpServer::Connection {
    explicit Connection(int socket) : socket(socket) {}
    ~Connection() { close(socket); }

    void receive() {
        char buffer[16 * 1024];
        const ssize_t size = recv(socket, buffer, sizeof(buffer), 0);
        if (size > 0) input.append(buffer, size);
        // A size of 0 means that the client has closed its end, while EAGAIN only means that there
        // is nothing to read now. The limit covers all input not yet taken, head and body
        // together.
        if (size == 0 || (size < 0 && errno != EAGAIN) || input.size() > kLargestRequest) {
            gone = true;
        }
    }

    void flush() {
        // May take only a part; the rest stays in `output`, and `prepare` then watches for
        // POLLOUT. Without MSG_NOSIGNAL, a client that has left would end the process with
        // SIGPIPE.
        const ssize_t size = send(socket, output.data(), output.size(), MSG_NOSIGNAL);
        if (size > 0) output.erase(0, size);
        if ((size < 0 && errno != EAGAIN) || (output.empty() && last_request)) gone = true;
    }

    void respond(const HttpResponse& response) {
        output += "HTTP/1.1 " + std::to_string(response.status);
        output += response.status == 200 ? " OK" : " Error";
        output += "\r\nCache-Control: no-store\r\nContent-Type: " + response.content_type;
        // Set before the headers are finished, as it decides on Content-Length: an endless body
        // has none.
        more = response.more;
        if (!more) output += "\r\nContent-Length: " + std::to_string(response.body.size());
        output += kEndOfHead;
        output += response.body;
        answering = bool(more);
        // A stream must clear this, or `flush` would drop the connection as soon as the first part
        // had been sent.
        last_request &= !more;
        flush();
    }

    void continue_stream() {
        // Asks for more only when everything has been sent, so a slow client skips updates and
        // does not pile them up. An empty result means nothing new for now, and `prepare` asks
        // again in its next round.
        if (!more || !output.empty()) return;
        output = more();
        if (!output.empty()) flush();
    }

    int socket;
    int index = 0;
    std::string input;
    std::string output;
    std::function<std::string()> more;
    bool answering = false;
    bool last_request = false;
    bool gone = false;
};

HttpServer::HttpServer(Poller& poller, uint16_t port, Handler handler)
    : handler_(std::move(handler)), listener_(port) {
    poller.add(*this);
}

HttpServer::~HttpServer() = default;

void HttpServer::prepare(Poller& poller) {
    connections_.remove_if([](const auto& connection) { return connection->gone; });
    listener_index_ = poller.watch(listener_.descriptor(), POLLIN);
    for (const auto& connection : connections_) {
        connection->continue_stream();
        // POLLIN is watched even while an answer is pending, so that a client that leaves is
        // noticed.
        const short events = connection->output.empty() ? POLLIN : POLLIN | POLLOUT;
        connection->index = poller.watch(connection->socket, events);
    }
}

void HttpServer::dispatch(const Poller& poller) {
    for (const auto& connection : connections_) {
        const short events = poller.events(connection->index);
        if (events & POLLOUT) connection->flush();
        // Errors and hang-ups come here too, so that `recv` reports them and the connection is
        // marked as gone.
        if (events & ~POLLOUT) connection->receive();
        // Runs without any event as well: a deferred answer may have been given since the last
        // round, with the next request already in the input.
        serve(connection);
    }
    if (!poller.events(listener_index_)) return;
    const int socket =
        accept4(listener_.descriptor(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Added after the loop, because a new connection has no index from this round's `prepare`.
    if (socket >= 0) connections_.push_back(std::make_shared<Connection>(socket));
}

void HttpServer::serve(const std::shared_ptr<Connection>& connection) {
    while (!connection->answering) {
        auto request = take_request(connection->input);
        if (!request) return;
        // Must come before the handler, which may answer at once and so clear it again; the loop
        // then takes the next request.
        connection->answering = true;
        connection->last_request = request->headers["connection"] == "close";
        // Holds the connection weakly, so an answer that comes after the client has gone does
        // nothing.
        handler_(*request, [weak = std::weak_ptr(connection)](const HttpResponse& response) {
            if (const auto alive = weak.lock()) alive->respond(response);
        });
    }
}

}  // namespace sim
