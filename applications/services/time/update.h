#pragma once

#include "lib/daxo/mailbox.h"
#include "lib/daxo/thread.h"

struct mg_connection;

/// One exchange with an SNTP server, on a thread of its own, that sets the RTC.
class TimeUpdate {
public:
    /// Starts at once, and posts to `done` whether the RTC was set.
    TimeUpdate(const char* server_address, daxo::Mailbox<bool>& done);

    /// Waits for the thread.
    ~TimeUpdate();

private:
    /// A datagram is sent on this stack, from the resolver down to the link, which may log.
    static constexpr uint32_t kStackSize = 3072;

    void run();
    void exchange();
    static void on_event(mg_connection* connection, int event, void* data);

    daxo::String server_address_;
    daxo::Mailbox<bool>& done_;
    bool closed_ = false;
    bool succeeded_ = false;
    daxo::Thread thread_{"TimeUpdate", kStackSize, daxo::bind<&TimeUpdate::run>(this)};
};
