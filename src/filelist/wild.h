// The program's own wildcard matcher, used wherever names are filtered by the program
// itself (tag by name, find, archive members) rather than by the directory search.
#pragma once

#include <cstdint>

// Path mode: while set, "*" and "?" also cross backslashes (the archive reader sets it
// while it reads an archive directory).
extern int16_t wild_path_mode;

// Results of wild_match.
constexpr int WILD_MATCH = 1;
constexpr int WILD_NO_MATCH = 0;
constexpr int WILD_OPEN_SET = -1;   // a "[" set without "]"

// Matches the UTF-8 `name` against `pattern` (*, ?, [set], each by characters) without
// regard to case. Returns WILD_MATCH, WILD_NO_MATCH or WILD_OPEN_SET; callers treat any
// nonzero result as a match.
[[nodiscard]] int wild_match(const char *name, const char *pattern);
