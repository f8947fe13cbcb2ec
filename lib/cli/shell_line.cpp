#include "lib/cli/shell_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "lib/cli/args.h"
#include "lib/daxo/core/memmgr.h"

namespace {

constexpr size_t kHistorySlots = 10;
constexpr size_t kLongestLine = 16384;

// Many shells with ten long lines each could still take the whole heap, so beyond this length a
// line grows only while there is room for it and for the copies that running it makes.
constexpr size_t kOrdinaryLine = 256;
constexpr size_t kCopiesOfALine = 4;

enum CliCharClass { CliCharClassWord, CliCharClassSpace, CliCharClassOther };

CliCharClass class_of(char c) {
    if (isalnum(c) || c == '_') return CliCharClassWord;
    return c == ' ' ? CliCharClassSpace : CliCharClassOther;
}

bool can_grow(const std::string& line) {
    if (line.size() >= kLongestLine) return false;
    const bool moves = line.size() >= kOrdinaryLine && line.size() == line.capacity();
    return !moves || memmgr_can_allocate(kCopiesOfALine * line.size());
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(kCliWhitespace);
    if (first == text.npos) return {};
    return text.substr(first, text.find_last_not_of(kCliWhitespace) + 1 - first);
}

}  // namespace

CliShellLine::CliShellLine(const char* prompt, daxo::Callback<void(const char*)> execute)
    : prompt_(std::string(prompt ? prompt : "") + ">: "), execute_(execute) {}

void CliShellLine::handle(CliKeyCombo combo) {
    struct KeyRow {
        CliKeyCombo combo;
        void (CliShellLine::*action)();
    };
    static constexpr KeyRow kKeys[] = {
        {{CliModKeyNo, CliKeyETX}, &CliShellLine::discard},
        {{CliModKeyNo, CliKeyEOT}, &CliShellLine::exit},
        {{CliModKeyNo, CliKeyCR}, &CliShellLine::run},
        {{CliModKeyNo, CliKeyUp}, &CliShellLine::show_older},
        {{CliModKeyNo, CliKeyDown}, &CliShellLine::show_newer},
        {{CliModKeyNo, CliKeyLeft}, &CliShellLine::step_left},
        {{CliModKeyNo, CliKeyRight}, &CliShellLine::step_right},
        {{CliModKeyNo, CliKeyHome}, &CliShellLine::move_home},
        {{CliModKeyNo, CliKeyEnd}, &CliShellLine::move_to_end},
        {{CliModKeyNo, CliKeyBackspace}, &CliShellLine::erase_character},
        {{CliModKeyNo, CliKeyDEL}, &CliShellLine::erase_character},
        {{CliModKeyNo, CliKeyFF}, &CliShellLine::clear_screen},
        {{CliModKeyCtrl, CliKeyLeft}, &CliShellLine::skip_left},
        {{CliModKeyCtrl, CliKeyRight}, &CliShellLine::skip_right},
        {{CliModKeyNo, CliKeyETB}, &CliShellLine::erase_run},
    };

    const auto* row = std::ranges::find(kKeys, combo, &KeyRow::combo);
    if (row != std::end(kKeys)) return (this->*row->action)();
    const bool printable = combo.key >= CliKeySpace && combo.key < CliKeyDEL;
    if (printable && combo.modifiers == CliModKeyNo) insert(static_cast<char>(combo.key));
}

void CliShellLine::prompt() const {
    printf("\r\n%s", prompt_.c_str());
}

void CliShellLine::full_rerender() const {
    printf("\033[1G%s%s\033[0K\033[%zuG", prompt_.c_str(), shown().c_str(), column(position_));
}

void CliShellLine::replace_up_to_cursor(size_t start, std::string_view with) {
    editing().replace(start, position_ - start, with);
    position_ = start + with.size();
    printf("\033[%zuG%s\033[0K", column(0), shown().c_str());
    if (position_ != shown().size()) move_to(position_);
}

std::string& CliShellLine::editing() {
    if (shown_ != 0) history_[0] = history_[std::exchange(shown_, 0)];
    return history_[0];
}

size_t CliShellLine::end_of_run(Direction direction) const {
    const std::string& line = shown();
    size_t end = position_;
    if (direction == Left) {
        while (end > 0 && class_of(line[end - 1]) == class_of(line[position_ - 1])) --end;
    } else {
        while (end < line.size() && class_of(line[end]) == class_of(line[position_])) ++end;
    }
    return end;
}

void CliShellLine::move_to(size_t position) {
    position_ = position;
    printf("\033[%zuG", column(position_));
}

void CliShellLine::show(size_t entry) {
    shown_ = entry;
    position_ = shown().size();
    printf("\033[1G%s%s\033[0K", prompt_.c_str(), shown().c_str());
}

void CliShellLine::insert(char c) {
    std::string& line = editing();
    if (!can_grow(line)) {
        putchar(CliKeyBell);
        return;
    }
    printf(position_ == line.size() ? "%c" : "\033[4h%c\033[4l", c);
    line.insert(position_++, 1, c);
}

void CliShellLine::discard() {
    history_[0] = {};
    shown_ = position_ = 0;
    printf("^C");
    prompt();
}

void CliShellLine::exit() {
    about_to_exit_ = true;
    printf("^D");
    execute_("exit");
}

void CliShellLine::run() {
    const std::string command = trimmed(shown());
    history_[0] = {};
    shown_ = position_ = 0;
    if (!command.empty()) {
        std::erase(history_, command);
        if (history_.size() == kHistorySlots) history_.pop_back();
        history_.insert(history_.begin() + 1, command);

        printf("\r\n");
        execute_(command.c_str());
    }
    if (!about_to_exit_) prompt();
}

void CliShellLine::show_older() {
    if (shown_ + 1 < history_.size()) show(shown_ + 1);
}

void CliShellLine::show_newer() {
    if (shown_ > 0) show(shown_ - 1);
}

void CliShellLine::step_left() {
    if (position_ == 0) return;
    --position_;
    printf("\033[1D");
}

void CliShellLine::step_right() {
    if (position_ == shown().size()) return;
    ++position_;
    printf("\033[1C");
}

void CliShellLine::erase_character() {
    std::string& line = editing();
    if (position_ == 0) {
        putchar(CliKeyBell);
        return;
    }
    line.erase(--position_, 1);
    printf("\033[1D%s\033[0K", line.c_str() + position_);
    if (position_ < line.size()) printf("\033[%zuD", line.size() - position_);
}

void CliShellLine::erase_run() {
    std::string& line = editing();
    const size_t start = end_of_run(Left);
    line.erase(start, position_ - start);
    move_to(start);
    printf("%s\033[0K", line.c_str() + start);
    move_to(start);
}

void CliShellLine::clear_screen() {
    printf("\033[2J\033[3J\033[1;1H%s%s", prompt_.c_str(), shown().c_str());
    move_to(position_);
}
