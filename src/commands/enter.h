// The Enter key of the list and the storing of an edited row into its entry.
#pragma once

#include "filelist/entry.h"

// Copies `text` without leading and trailing blanks into the entry's command (at most
// 124 characters), or frees the command when nothing is left.
void cmd_store_row(FileEntry *entry, const char *text);

// The Enter key: stores an edited row; with a typed command pending returns -1 (run the
// rows); on a directory changes into it and returns -10, or 0 (keep reading keys) after a
// failure message;
// on a file applies the first matching Enter rule (-9, the rule's command put into the
// edit buffer) or returns -1 when none matches.
int cmd_enter_key();
