#pragma once

#include <array>
#include <span>
#include <string_view>

namespace log_storage {

/// The newest bytes of a log, in a buffer that it borrows.
class LogRing {
public:
    explicit LogRing(std::span<char> buffer) : buffer_(buffer) {}

    /// Drops a text that is larger than the whole ring.
    void append(std::string_view text);

    /// The complete lines, oldest first, as views into the ring. Either piece may be empty.
    std::array<std::string_view, 2> lines() const;

private:
    std::span<char> buffer_;
    size_t head_ = 0;
    bool wrapped_ = false;
};

}  // namespace log_storage
