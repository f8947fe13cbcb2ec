/// The co-processor's key store, which hands out certificates and signs.
#pragma once

#include "sim/radio/channel.h"
#include "sim/radio/identity.h"

namespace sim {

class KeyStoreChannel : public RadioChannel {
public:
    explicit KeyStoreChannel(RadioLink& link);

    /// Made when it is first needed, and kept.
    const Identity& identity();

private:
    void receive(RecordView record) override;

    std::optional<Identity> identity_;
};

}  // namespace sim
