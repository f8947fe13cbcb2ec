#pragma once

#include <atomic>

#include "applications/services/log_storage/log_ring.h"
#include "lib/daxo/daxo.h"

namespace log_storage {

/// Carries one chip's log from whoever has it, who must not wait, into a ring on the loop's thread.
class Capture : daxo::Pinned {
public:
    /// `stream_size` bytes wait for the loop's thread; more before it runs is lost.
    Capture(DaxoEventLoop* loop, size_t stream_size, const char* overrun_warning);

    /// One thread or interrupt at a time. What does not fit is lost, and reported later.
    void offer(const uint8_t* data, size_t size);

    /// All complete lines so far, valid until the loop runs again.
    std::array<std::string_view, 2> lines();

private:
    static constexpr size_t kRingSize = 16384;
    static constexpr size_t kPieceSize = 256;

    void on_data(DaxoEventLoopObject*);
    void flush();

    const char* overrun_warning_;
    DaxoStreamBuffer* stream_;
    std::atomic<bool> did_overrun_ = false;
    std::array<char, kRingSize> buffer_;
    LogRing ring_{buffer_};
};

}  // namespace log_storage
