// A transport that keeps what it is given, for the cases to look at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "applications/services/state_publisher/state_publisher.h"
#include "lib/daxo/daxo.h"
#include "tests/unit/applications/services/state_publisher/wire.h"
#include "tests/unit/harness/kernel.h"

class Sink {
public:
    using Message = std::vector<uint8_t>;

    explicit Sink(StatePublisher* publisher, RateLimiterLimit limit = {1000, 11},
                  StatePublisherTransportClass transport_class = StatePublisherTransportClassMQTT)
        : publisher_(publisher) {
        // Only now: the publisher may call `receive` before this returns, and it needs the lock.
        handle_ =
            state_publisher_add_transport(publisher, transport_class, 500, limit, receive, this);
    }

    ~Sink() {
        if (handle_ != kStatePublisherNoTransport)
            state_publisher_del_transport(publisher_, handle_);
    }

    StatePublisherTransportHandle handle() const { return handle_; }

    void remove() {
        state_publisher_del_transport(publisher_, handle_);
        handle_ = kStatePublisherNoTransport;
    }

    std::vector<Message> messages() {
        daxo::Lock lock{mutex_};
        return messages_;
    }

    /// Waits for a message after the first `seen`, and returns it.
    Message next(size_t seen, daxo::Milliseconds limit = 5s) {
        EXPECT_TRUE(test::wait_until([&] { return messages().size() > seen; }, limit));
        const auto all = messages();
        return all.size() > seen ? all[seen] : Message{};
    }

    /// The kinds of all messages so far, less frames, which the screen sends when it likes.
    std::vector<uint32_t> kinds_without_frames() {
        std::vector<uint32_t> found;
        for (const Message& message : messages()) {
            for (const uint32_t kind : wire::kinds(message)) {
                if (kind != 10) found.push_back(kind);
            }
        }
        return found;
    }

private:
    static void receive(const SharedByteArray_t* data, void* context) {
        auto* sink = static_cast<Sink*>(context);
        const std::span<const uint8_t> bytes = shared_byte_array_view(data);
        daxo::Lock lock{sink->mutex_};
        sink->messages_.emplace_back(bytes.begin(), bytes.end());
    }

    StatePublisher* publisher_;
    StatePublisherTransportHandle handle_ = kStatePublisherNoTransport;
    daxo::Mutex mutex_;
    std::vector<Message> messages_;
};
