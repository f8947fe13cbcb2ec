#include "lib/daxo/loop.h"

namespace daxo {

Wakeup::Wakeup(DaxoEventLoop* loop, Callback<void()> handler) : loop_(loop), handler_(handler) {
    daxo_event_loop_subscribe_semaphore(loop_, raised_, DaxoEventLoopEventIn,
                                        thunk<&Wakeup::on_raised>, this);
}

Wakeup::~Wakeup() {
    daxo_event_loop_unsubscribe(loop_, raised_.get());
}

void Wakeup::on_raised(DaxoEventLoopObject*) {
    if (raised_.acquire(0ms)) handler_();
}

}  // namespace daxo
