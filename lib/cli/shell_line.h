/// The shell's line editor, with its history. It draws on standard output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/cli/ansi.h"
#include "lib/daxo/bind.h"

class CliShellLine {
public:
    /// `prompt` goes before ">: " and may be null. `execute` gets each finished line.
    CliShellLine(const char* prompt, daxo::Callback<void(const char*)> execute);

    void handle(CliKeyCombo combo);

    /// Begins a new row of the screen with the prompt.
    void prompt() const;
    void full_rerender() const;

    /// No prompt follows the running command.
    void set_about_to_exit() { about_to_exit_ = true; }

    std::string_view text() const { return shown(); }
    size_t position() const { return position_; }

    /// The screen column, from 1, of a position in the text.
    size_t column(size_t position) const { return prompt_.size() + position + 1; }

    /// Puts `with` in place of the text from `start` to the cursor.
    void replace_up_to_cursor(size_t start, std::string_view with);

private:
    enum Direction { Left, Right };

    const std::string& shown() const { return history_[shown_]; }
    std::string& editing();
    size_t end_of_run(Direction direction) const;
    void move_to(size_t position);
    void show(size_t entry);

    void insert(char c);
    void discard();
    void exit();
    void run();
    void show_older();
    void show_newer();
    void step_left();
    void step_right();
    void move_home() { move_to(0); }
    void move_to_end() { move_to(shown().size()); }
    void skip_left() { move_to(end_of_run(Left)); }
    void skip_right() { move_to(end_of_run(Right)); }
    void erase_character();
    void erase_run();
    void clear_screen();

    std::string prompt_;
    daxo::Callback<void(const char*)> execute_;
    /// The line being edited, then the earlier commands from the most recent on.
    std::vector<std::string> history_{1};
    size_t shown_ = 0;
    size_t position_ = 0;
    bool about_to_exit_ = false;
};
