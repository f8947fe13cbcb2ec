/// The co-processor's own small shell, which the firmware relays.
#pragma once

#include "sim/radio/channel.h"

namespace sim {

class ShellChannel : public RadioChannel {
public:
    explicit ShellChannel(RadioLink& link) : RadioChannel(link, 4, "shell") {}

    bool is_connected() const { return connected_; }

private:
    void receive(RecordView record) override;
    void reset() override { connected_ = false; }

    void type(char key);
    void run(std::string_view line);
    void print(std::string_view text);

    bool connected_ = false;
    std::string line_;
};

}  // namespace sim
