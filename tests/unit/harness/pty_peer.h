/// A real program on the far side of a pseudo-terminal in raw mode, as a serial peer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace test {

class PtyPeer {
public:
    /// Starts `argv` in `folder`, with the terminal as its standard input and output.
    PtyPeer(const std::vector<std::string>& argv, const std::filesystem::path& folder);
    ~PtyPeer();

    void write(std::span<const uint8_t> bytes);

    /// What arrives within `timeout_ms`; empty when nothing does or the program has ended.
    std::vector<uint8_t> read(int timeout_ms = 5000);

    /// Waits for the program to end and gives its exit status.
    int wait();

private:
    int master_ = -1;
    pid_t pid_ = -1;
};

}  // namespace test
