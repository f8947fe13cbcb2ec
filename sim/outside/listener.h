#pragma once

#include <cstdint>

namespace sim {

/// A non-blocking TCP socket that listens on 127.0.0.1.
class Listener {
public:
    /// Port 0 is any free one. A port that is taken ends the simulator.
    explicit Listener(uint16_t port);
    Listener(const Listener&) = delete;
    ~Listener();

    int descriptor() const { return descriptor_; }
    uint16_t port() const;

private:
    int descriptor_;
};

}  // namespace sim
