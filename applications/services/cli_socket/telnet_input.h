/// What a telnet client sends, beside the bytes typed: commands and option requests after IAC.
///
/// Nothing is negotiated. Interrupt Process becomes Ctrl+C, a Timing Mark request is answered, and
/// every other command, option request or subnegotiation is dropped. A doubled IAC is one byte
/// 0xFF, as telnet sends it; an IAC before a byte that is no command stays, with that byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class TelnetInput {
public:
    static constexpr size_t kMostBytes = 2;

    struct Result {
        std::array<uint8_t, kMostBytes> bytes{};  ///< For the shell: the first `count`.
        size_t count = 0;
        bool answer_timing_mark = false;  ///< Once all before it has gone to the shell.
    };

    /// IAC WILL TIMING-MARK.
    static constexpr std::array<uint8_t, 3> kTimingMarkAnswer = {255, 251, 6};

    Result feed(uint8_t byte);

private:
    enum class State : uint8_t {
        Data,
        Command,         ///< After IAC.
        Option,          ///< After IAC and one of WILL, WONT, DO, DONT.
        Subnegotiation,  ///< After IAC SB, until IAC SE.
        SubnegotiationCommand,
    };

    State state_ = State::Data;
    uint8_t request_ = 0;
};
