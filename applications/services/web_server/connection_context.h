/// What a module attaches to a connection to go on with a request after its handler has returned.
///
///     struct PendingRing : ConnectionContext {
///         void on_rung(bool result) { rang = result, wake(), release(); }  // the doorbell's
///         thread void on_wakeup(mg_connection* conn) override { rang ? http_reply_ok(conn) : ...;
///         } std::atomic<bool> rang;
///     };
///
///     auto& pending = http_attach<PendingRing>(request);
///     pending.retain();
///     doorbell_ring(doorbell, daxo::thunk<&PendingRing::on_rung>, &pending);
///     return true;
///
/// The connection lets go of its context as soon as one of the callbacks has replied, or when the
/// client leaves. No callback runs after that, so there is never a second reply. A context that is
/// called through a subscription of its own needs no `retain`: its destructor unsubscribes.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "applications/services/web_server/http.h"
#include "lib/daxo/duration.h"
#include "lib/daxo/owned.h"

struct mg_ws_message;

class ConnectionContext : daxo::Pinned {
public:
    /// Has `on_wakeup` called soon, if the connection still waits. Several calls may count as one.
    /// Any thread that does not hold the IP stack's core lock.
    void wake();

    /// For a holder beside the connection. The last to let go deletes the context. Any thread.
    void retain() { ++holders_; }
    void release() {
        if (--holders_ == 0) delete this;
    }

    /// Has `on_timeout` called after that time, in place of any earlier time-out. "WebSrv" only.
    void set_timeout(daxo::Milliseconds timeout);

protected:
    virtual ~ConnectionContext() = default;

    // These run on "WebSrv".

    virtual void on_wakeup(mg_connection*) {}
    virtual void on_timeout(mg_connection*) {}

    /// The next bytes of the body, if the context was attached in `on_headers`. The first call
    /// comes at once and may bring none. The connection closes after the reply.
    virtual void on_data(mg_connection*, std::span<const uint8_t>) {}

    /// After `mg_ws_upgrade`. Control frames are messages too.
    virtual void on_open(mg_connection*) {}
    virtual void on_message(mg_connection*, mg_ws_message*) {}

private:
    friend class HttpConnection;

    std::atomic<uint32_t> holders_ = 1;
    std::atomic<bool> is_woken_ = false;
    std::atomic<unsigned long> connection_id_ = 0;
    uint64_t deadline_ms_ = UINT64_MAX;
};

/// Hands a new context to the request's connection.
void http_attach_context(const HttpRequest& request, ConnectionContext* context);

/// Makes a context and attaches it. The reference is good until the handler returns; a handler that
/// replies after all need not undo anything. A `wake` from within the constructor is not lost.
template <typename Context, typename... Args>
Context& http_attach(const HttpRequest& request, Args&&... args) {
    auto* context = new Context(std::forward<Args>(args)...);
    http_attach_context(request, context);
    return *context;
}
