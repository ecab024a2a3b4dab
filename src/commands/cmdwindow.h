// The command window (the internal command EXE): a one-line prompt at the top of the
// screen with a history of its own, whose commands run with the rest of the screen as
// their output area.
#pragma once

#include <optional>
#include <string>

// Slots of the command window's history ring; it never grows past them.
constexpr int CMD_HISTORY_SLOTS = 30;
// Longest command line the window edits.
constexpr int CMD_WINDOW_LINE_MAX = 124;

struct CmdHistory {
    std::optional<std::string> slot[CMD_HISTORY_SLOTS];
    int current = 0;
};

// Empties every slot; the current index becomes 0.
void cmd_history_clear(CmdHistory &h);
// Stores a line: nothing when the current slot holds the same line; else into the first
// empty slot after the current one (wrapping), or over the current slot when all are used.
// The slot used becomes current. An empty line is not stored.
void cmd_history_store(CmdHistory &h, const std::string &line);
// The next (direction 1, Page Down) or previous (-1, Page Up) stored line from the current
// slot on, wrapping; it becomes current. Null when the history is empty.
const std::string *cmd_history_step(CmdHistory &h, int direction);

// The line the window starts with for `file_name`: the name without its extension and a
// blank when the extension begins with COM, EXE or CMD, else empty. Null when that line
// would not fit into the command field.
std::optional<std::string> cmd_window_initial_line(const char *file_name);

// Runs the command window until Esc. Returns result flags: CMD_NEXT_ROW, with
// CMD_LIST_CHANGED added when the screen size changed; ERR_COMMAND_TOO_LARGE when the
// initial line for `file_name` is longer than the field (nothing is opened then).
[[nodiscard]] int cmd_window(const char *file_name);
