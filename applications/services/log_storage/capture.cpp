#include "applications/services/log_storage/capture.h"

namespace log_storage {

Capture::Capture(DaxoEventLoop* loop, size_t stream_size, const char* overrun_warning)
    : overrun_warning_(overrun_warning), stream_(daxo_stream_buffer_alloc(stream_size, 1)) {
    daxo_event_loop_subscribe_stream_buffer(loop, stream_, DaxoEventLoopEventIn,
                                            daxo::thunk<&Capture::on_data>, this);
}

void Capture::offer(const uint8_t* data, size_t size) {
    if (daxo_stream_buffer_send(stream_, data, size, 0) < size) did_overrun_ = true;
}

std::array<std::string_view, 2> Capture::lines() {
    flush();
    return ring_.lines();
}

void Capture::on_data(DaxoEventLoopObject*) {
    // The warning is captured too. In a stream that is still full it would be the next overrun.
    flush();
    if (did_overrun_.exchange(false)) DAXO_LOG_W("LogStorage", "%s", overrun_warning_);
}

void Capture::flush() {
    char piece[kPieceSize];
    while (const size_t size = daxo_stream_buffer_receive(stream_, piece, sizeof(piece), 0)) {
        ring_.append({piece, size});
    }
}

}  // namespace log_storage
