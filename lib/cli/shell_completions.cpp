#include "lib/cli/shell_completions.h"

#include <algorithm>

#include "lib/cli/command.h"

namespace {

void print_cell(const std::string& name, bool selected) {
    printf(selected ? "\033[7m%-*s" ANSI_RESET : "%-*s", kCliNameWidth, name.c_str());
}

/// From the start of the list's first row.
void go_to_cell(size_t index) {
    if (index >= kCliNameColumns) printf("\033[%zuB", index / kCliNameColumns);
    printf("\033[%zuG", index % kCliNameColumns * kCliNameWidth + 1);
}

}  // namespace

std::vector<std::string> cli_command_names(std::span<CliRegistry* const> registries,
                                           std::string_view prefix) {
    std::vector<std::string> names;
    for (CliRegistry* registry : registries) {
        const CliRegistryLock lock(registry);
        for (const auto& [name, command] : cli_registry_get_commands(registry)) {
            if (name.starts_with(prefix)) names.push_back(name);
        }
    }
    return names;
}

bool CliShellCompletions::handle(CliKeyCombo combo) {
    const CliKey key = combo.modifiers == CliModKeyNo ? combo.key : CliKeyUnrecognized;
    if (!is_displaying_) {
        if (key == CliKeyTab) open();
        return key == CliKeyTab;
    }
    switch (key) {
    case CliKeyUp:
    case CliKeyDown:
    case CliKeyLeft:
    case CliKeyRight: move(key); return true;
    case CliKeyTab: insert_selected(); return true;
    case CliKeyCR: insert_selected(); [[fallthrough]];
    case CliKeyEsc: close(); return true;
    default: close(); return false;
    }
}

void CliShellCompletions::full_rerender() const {
    if (!is_displaying_) return;
    printf("\n\r");
    for (size_t i = 0; i < variants_.size(); ++i) {
        print_cell(variants_[i], i == selected_);
        if ((i + 1) % kCliNameColumns == 0) printf("\r\n");
    }
    if (variants_.empty()) printf(ANSI_RED "no completions" ANSI_RESET);
    printf("\033[0J\033[%zuA\033[%zuG", variants_.size() / kCliNameColumns + 1,
           line_.column(line_.position()));
}

size_t CliShellCompletions::word_start() const {
    return std::min(line_.text().find_first_not_of(' '), line_.position());
}

void CliShellCompletions::open() {
    // No name has a space, so arguments match nothing.
    const size_t start = word_start();
    variants_ =
        cli_command_names(registries_, line_.text().substr(start, line_.position() - start));
    selected_ = 0;
    if (variants_.size() == 1) return insert_selected();
    is_displaying_ = true;
    full_rerender();
}

void CliShellCompletions::close() {
    printf("\033[%zuG\033[0J\033[%zuG", line_.column(line_.text().size()),
           line_.column(line_.position()));
    is_displaying_ = false;
}

size_t CliShellCompletions::rows_in(size_t column) const {
    return variants_.size() / kCliNameColumns + (column < variants_.size() % kCliNameColumns);
}

size_t CliShellCompletions::neighbour(CliKey direction) const {
    const size_t count = variants_.size();
    const size_t columns = std::min(count, kCliNameColumns);
    const size_t column = selected_ % kCliNameColumns;
    switch (direction) {
    case CliKeyLeft: return (selected_ + count - 1) % count;
    case CliKeyRight: return (selected_ + 1) % count;
    case CliKeyDown:
        if (selected_ + kCliNameColumns < count) return selected_ + kCliNameColumns;
        return (column + 1) % columns;
    default:
        if (selected_ >= kCliNameColumns) return selected_ - kCliNameColumns;
        const size_t previous = (column + columns - 1) % columns;
        return (rows_in(previous) - 1) * kCliNameColumns + previous;
    }
}

void CliShellCompletions::move(CliKey direction) {
    if (variants_.empty()) return;
    const size_t old = std::exchange(selected_, neighbour(direction));

    printf("\n\r");
    go_to_cell(old);
    print_cell(variants_[old], false);
    if (old >= kCliNameColumns) printf("\033[%zuA", old / kCliNameColumns);
    printf("\033[1G");
    go_to_cell(selected_);
    print_cell(variants_[selected_], true);
    printf("\033[%zuA\033[%zuG", selected_ / kCliNameColumns + 1,
           line_.column(line_.text().size()));
}

void CliShellCompletions::insert_selected() {
    if (!variants_.empty()) line_.replace_up_to_cursor(word_start(), variants_[selected_]);
}
