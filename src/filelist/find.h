// Finding files anywhere on the current drive: an exact name puts the cursor on the first
// file of that name (changing to its directory), a pattern makes a find listing of every
// matching file, each shown with its own directory.
#pragma once

#include "base/errtext.h"

#include <cstdint>
#include <string>

// One walk of the search.
struct FindRun {
    bool locate;            // stop at the first match (exact name) or collect them all
    const char *pattern;
    bool stopped;           // the walk ends: found, Esc, Ctrl+Break or the *ENTRIES limit
    bool escaped;           // ... by Esc or Ctrl+Break
    int change_rc;          // the change to the found file's directory, when it failed
    bool past_limit;        // the file found lies past the *ENTRIES limit of its directory
    bool full;              // the find listing reached the *ENTRIES limit
    bool specs_full;        // ... or the most directories a listing names
    int32_t next_free;      // next entry index of the find listing
    int16_t longest;
    int64_t total;
};

// The search state.
struct FindState {
    // The text of the last search, offered again by the " Find File " dialog.
    char find_text[256] = "";
    FindRun run{};
};
extern FindState find_state;

// Puts the search state back to its start values.
void find_reset_state();

// Results of find_files besides the error codes.
constexpr int FIND_LEFT = 0;          // the dialog was left with Esc
constexpr int FIND_ESC_EMPTY = 2;     // Esc ended a pattern search before any match
constexpr int FIND_IN_LIST = 3;       // the file is in the current listing
constexpr int FIND_LISTING = 18;      // a find listing was made
constexpr int FIND_CHANGED_DIR = 34;  // the current directory is now the file's

// What the search needs from the command sheet; null until it installs its own.
struct FindOps {
    // The dollar substitution of the search text for the cursor entry. Returns 0, or a
    // negative ErrorCode when the text cannot be substituted (the search does not run).
    int (*substitute)(std::string &text);
};
extern FindOps find_ops;

// Searches the current drive from its root for `name`, or, when `name` is null or empty,
// for a text asked for in the " Find File " dialog. Returns one of the FIND_ codes above;
// ERR_USER_INTERRUPT when Esc ended an exact-name search, ERR_SOURCE_NOT_FOUND when
// nothing was found, ERR_ENTRIES_LIMIT when the file lies past the *ENTRIES limit of its
// directory, ERR_CHANGE_DIR when its directory could not be made current; or the failure
// of find_ops.substitute. Esc in the progress box after matches keeps them as the find
// listing (FIND_LISTING), as the *ENTRIES limit does.
[[nodiscard]] int find_files(const char *name);

