// The program's own wildcard matcher, used wherever names are filtered by the program
// itself (tag by name, find, archive members) rather than by the directory search.
#pragma once

#include <cstdint>

// Path mode: while set, "*" and "?" also cross backslashes (the archive reader sets it
// while it reads an archive directory).
extern int16_t wild_path_mode;

// Matches the UTF-8 `name` against `pattern` (*, ?, [set], each by characters) without
// regard to case. Returns 1 (match), 0 (no match) or -1 (a "[" set without "]"); callers
// treat any nonzero result as a match.
int wild_match(const char *name, const char *pattern);
