/// The co-processor's secure user-data area, as the crypto backup reads and writes it.
#pragma once

#include "sim/radio/channel.h"

namespace sim {

class BackupChannel : public RadioChannel {
public:
    static constexpr size_t kAreaSize = 20480;

    explicit BackupChannel(RadioLink& link);

    /// Arbitrary bytes on a factory-fresh device.
    std::string area() const;
    void set_area(std::string_view bytes) { keep(bytes); }

private:
    void receive(RecordView record) override;
    void reset() override { initialised_ = false; }

    bool execute(uint32_t command, size_t address, RecordView data);
    void send_area();

    bool initialised_ = false;
};

}  // namespace sim
