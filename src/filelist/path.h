// Splitting a file specification into its directory and name pattern (the other path
// helpers are in base/path.h, which this header includes).
#pragma once

#include "base/path.h"

// Results of path_split.
constexpr int PATH_SPLIT_OK = 0;
constexpr int PATH_SPLIT_NO_DRIVE = -1;   // the drive does not exist or is not ready
constexpr int PATH_SPLIT_NO_MATCH = -2;   // nothing matches the specification

// Splits a file specification. `text` is trimmed of trailing white space and upper-cased
// in place. Fills the current directory, the absolute directory part and the name
// pattern (each a buffer of PATH_BUF bytes). Returns 0, -1 or -2 as above.
[[nodiscard]] int path_split(char *text, char *cur_dir, char *dir, char *name);
// The same split without the search that tells whether anything matches, for callers that
// list the specification anyway: returns 0 or -1, never -2.
[[nodiscard]] int path_split_unprobed(char *text, char *cur_dir, char *dir, char *name);
