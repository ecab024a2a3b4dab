// The Enter key of the list and the storing of an edited row into its entry.
#pragma once

#include "filelist/entry.h"
#include "screen/listcode.h"

// Copies `text` without leading and trailing blanks into the entry's command (at most
// 124 characters), or frees the command when nothing is left.
void cmd_store_row(FileEntry *entry, const char *text);

// The Enter key: stores an edited row; with a typed command pending returns RUN (run the
// rows); on a directory changes into it and returns SYNC, or NONE (keep reading keys) after
// a failure message;
// on a file applies the first matching Enter rule (STORE_RUN, the rule's command put into
// the edit buffer) or returns RUN when none matches.
ListCode cmd_enter_key();
