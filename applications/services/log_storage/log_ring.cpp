#include "applications/services/log_storage/log_ring.h"

namespace log_storage {
namespace {

// Each empties a text that has no newline, and then answers false.

bool drop_through_first_newline(std::string_view& text) {
    const size_t newline = text.find('\n');
    text.remove_prefix(newline == text.npos ? text.size() : newline + 1);
    return newline != text.npos;
}

bool drop_behind_last_newline(std::string_view& text) {
    text = text.substr(0, text.rfind('\n') + 1);
    return !text.empty();
}

}  // namespace

void LogRing::append(std::string_view text) {
    if (text.size() > buffer_.size()) return;
    const size_t fitted = text.copy(buffer_.data() + head_, buffer_.size() - head_);
    head_ += fitted;
    if (fitted == text.size()) return;
    head_ = text.copy(buffer_.data(), buffer_.size(), fitted);
    wrapped_ = true;
}

std::array<std::string_view, 2> LogRing::lines() const {
    const std::string_view whole{buffer_.data(), buffer_.size()};
    std::string_view older = wrapped_ ? whole.substr(head_) : std::string_view{};
    std::string_view newer = whole.substr(0, head_);
    if (wrapped_ && !drop_through_first_newline(older)) drop_through_first_newline(newer);
    if (!drop_behind_last_newline(newer)) drop_behind_last_newline(older);
    return {older, newer};
}

}  // namespace log_storage
