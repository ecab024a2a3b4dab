// The Enter key of the list and the list's requests to run the rows: the command sheet
// stores the row's text, enters a directory, applies an Enter rule or runs the rows, and
// tells the list what to do next.
#pragma once

#include "commands/pfkeys.h"
#include "filelist/entry.h"
#include "screen/listcode.h"

#include <string_view>

// Enter on the cursor row `cursor` (null on an empty list). `typed` is the row's text when
// it was edited (`edited`): it is stored as the row's command, which is then typed and
// pending. With a typed command pending the rows run; on a directory the list changes into
// it (SYNC, or NONE after a failure message); on a file the first matching Enter rule's
// command goes into the row (cut at the edit field's length) and the rows run; otherwise
// the rows run. After a run: REDRAW when it changed the list (its tags and commands are
// cleared then), else SYNC.
[[nodiscard]] ListCode cmd_enter(FileEntry *cursor, std::string_view typed, bool edited);

// Stores `text` as the command of the cursor row `cursor` (a function key's text, the sort
// menu's command) and runs the rows; an empty `text` runs what is stored. Returns as
// cmd_enter after a run.
[[nodiscard]] ListCode cmd_run(FileEntry *cursor, std::string_view text);

// The first Enter rule of the list's mode whose pattern matches the entry's name, or null.
const ExecuteRule *cmd_enter_rule(const FileEntry *entry);
