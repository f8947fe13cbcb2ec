#include "lib/daxo/requests.h"

namespace daxo {

Requests::Requests(DaxoEventLoop* loop, uint32_t capacity) : loop_(loop), queue_(capacity) {
    if (!loop_) return;
    daxo_event_loop_subscribe_message_queue(loop_, queue_, DaxoEventLoopEventIn,
                                            thunk<&Requests::on_request>, this);
}

Requests::~Requests() {
    if (loop_) daxo_event_loop_unsubscribe(loop_, queue_.get());
}

bool Requests::serve(Milliseconds timeout) {
    auto request = queue_.take(timeout);
    if (request) request->run(request->captures);
    return request.has_value();
}

}  // namespace daxo
