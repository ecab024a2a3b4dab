// The command table: the internal commands of the command sheet ("/" and a name, looked up
// by prefix in table order) and the built-in commands run inside the program instead of the
// command processor (whole first word, skipped when disabled), in one table of records.
#pragma once

#include "filelist/entry.h"

#include <cstdint>
#include <string>

// Runs one command piece for the entry at `index`: an internal command, a positioning
// command (/n, /+n, /-n) or, for any other text, CMD_EXTERNAL_RESULT. Returns result flags;
// a failing internal command has reported its code in the row and left it in cmd_rc.
// `was_tagged` tells that the entry was tagged before the run took its tag.
int cmd_dispatch(int32_t index, FileEntry *entry, std::string &piece, bool was_tagged);

// A built-in command's operation: gets the text after the command's name and the blanks
// that follow; returns 0 or a negative ErrorCode.
using BuiltinOp = int16_t (*)(const char *text);

// The operation of the enabled built-in command named `word` (case ignored), or null when
// the word names none or a DISABLE line switched it off.
BuiltinOp cmd_builtin_op(const std::string &word);

// The first word of `text` from `*pos` on, double quotes honoured (and removed); `*pos` is
// left after the word. Empty when no word is left.
std::string cmd_take_word(const std::string &text, size_t *pos);

// The list's current mode as an index of the function-key sets (0 when out of range).
int cmd_list_mode();
