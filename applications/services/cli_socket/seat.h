/// How many shells each way into the device may hold, so that connections from one network never
/// leave the other without a shell.
#pragma once

#include <lwip/tcp.h>

#include <atomic>
#include <utility>

/// One session's place, from its acceptance until it ends. Given back by its destructor, on any
/// thread.
class CliSeat {
public:
    /// An empty seat when the socket's way in or its peer has no room. On the IP stack's thread.
    static CliSeat take(const tcp_pcb* socket);

    CliSeat(CliSeat&& other) : taken_(std::exchange(other.taken_, nullptr)) {}
    CliSeat& operator=(CliSeat&&) = delete;
    ~CliSeat() {
        if (taken_) taken_->store(false, std::memory_order_release);
    }

    explicit operator bool() const { return taken_ != nullptr; }

private:
    explicit CliSeat(std::atomic<bool>* taken) : taken_(taken) {}

    std::atomic<bool>* taken_;
};
