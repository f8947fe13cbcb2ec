/*
 * Rebuilds the descriptor list for each wait, so an index from `watch` holds only until the next
 * `poll`. Sources are dispatched even when nothing was ready.
 */
#include "sim/outside/poller.h"

namespace sim {

int Poller::watch(int descriptor, short events) {
    descriptors_.push_back({descriptor, events, 0});
    return static_cast<int>(descriptors_.size() - 1);
}

bool Poller::poll(Time timeout) {
    descriptors_.clear();
    for (PollSource* source : sources_) source->prepare(*this);

    const timespec limit{timeout / 1s, (timeout % 1s).count()};
    const int ready = ppoll(descriptors_.data(), descriptors_.size(), &limit, nullptr);

    for (PollSource* source : sources_) source->dispatch(*this);
    return ready > 0;
}

}  // namespace sim
