/// A server on the host's loopback that answers every connection with the same bytes, for a case
/// that has joined Wi-Fi and follows real time.
#pragma once

#include <string>

#include "tests/unit/harness/host_folder.h"

namespace test {

class CannedServer {
public:
    /// The server waits `delay_s` seconds before it sends `response`, then holds the connection
    /// for `hold_s` seconds and closes it.
    explicit CannedServer(std::string_view response, double hold_s = 0, double delay_s = 0);
    ~CannedServer();

    /// "http://10.0.2.2:<port>" followed by `path`, as the device reaches it.
    std::string url(std::string_view path = "/") const;

    /// Every request head received so far, one after another.
    std::string requests() const;

private:
    HostFolder folder_;
    std::string port_;
};

}  // namespace test
