#include "applications/services/cli_socket/telnet_input.h"

namespace {

// Codes of RFC 854, and the option of RFC 860.
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSubnegotiationBegin = 250;
constexpr uint8_t kSubnegotiationEnd = 240;
constexpr uint8_t kFirstCommand = kSubnegotiationEnd;
constexpr uint8_t kInterruptProcess = 244;
constexpr uint8_t kTimingMark = 6;

constexpr uint8_t kCtrlC = 3;

}  // namespace

TelnetInput::Result TelnetInput::feed(uint8_t byte) {
    switch (state_) {
    case State::Data:
        if (byte != kIac) return {{byte}, 1};
        state_ = State::Command;
        return {};
    case State::Command:
        state_ = State::Data;
        if (byte == kIac) return {{byte}, 1};
        if (byte < kFirstCommand) return {{kIac, byte}, 2};
        if (byte == kInterruptProcess) return {{kCtrlC}, 1};
        if (byte == kSubnegotiationBegin) state_ = State::Subnegotiation;
        if (byte >= kWill && byte <= kDont) {
            request_ = byte;
            state_ = State::Option;
        }
        return {};
    case State::Option:
        state_ = State::Data;
        return {.answer_timing_mark = request_ == kDo && byte == kTimingMark};
    case State::Subnegotiation:
        if (byte == kIac) state_ = State::SubnegotiationCommand;
        return {};
    case State::SubnegotiationCommand:
        state_ = byte == kSubnegotiationEnd ? State::Data : State::Subnegotiation;
        return {};
    }
    return {};
}
