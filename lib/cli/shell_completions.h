/// Completes command names, from a list in columns below the line. It draws on standard output.
#pragma once

#include <span>

#include "lib/cli/registry.h"
#include "lib/cli/shell_line.h"

/// Names stand in this many columns, here and in "help".
inline constexpr size_t kCliNameColumns = 3;
inline constexpr int kCliNameWidth = 30;

/// The names that begin with `prefix`, one registry after the other.
std::vector<std::string> cli_command_names(std::span<CliRegistry* const> registries,
                                           std::string_view prefix = {});

class CliShellCompletions {
public:
    CliShellCompletions(std::span<CliRegistry* const> registries, CliShellLine& line)
        : registries_(registries), line_(line) {}

    /// True when the key was for the list. Any other key closes it.
    bool handle(CliKeyCombo combo);

    /// Draws the list again, if it is open.
    void full_rerender() const;

private:
    size_t word_start() const;
    size_t rows_in(size_t column) const;
    size_t neighbour(CliKey direction) const;

    void open();
    void close();
    void move(CliKey direction);
    void insert_selected();

    std::span<CliRegistry* const> registries_;
    CliShellLine& line_;
    std::vector<std::string> variants_;
    size_t selected_ = 0;
    bool is_displaying_ = false;
};
