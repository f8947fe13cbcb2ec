/// The channel that no service opens. Tests and benches drive the link through it.
#pragma once

#include "sim/radio/channel.h"

namespace sim {

class DebugChannel : public RadioChannel {
public:
    explicit DebugChannel(RadioLink& link) : RadioChannel(link, 10, "debug") {}

    Signal<RecordView> received;

private:
    void receive(RecordView record) override { received(record); }
};

}  // namespace sim
