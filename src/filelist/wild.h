// The program's own wildcard matcher, used wherever names are filtered by the program
// itself (tag by name, find, archive members) rather than by the directory search.
#pragma once

#include <cstdint>

// The matcher's state.
struct WildState {
    // Path mode: while set, "*" and "?" also cross backslashes (the archive reader sets it
    // while it reads an archive directory).
    int16_t wild_path_mode = 0;
    // Dot mode is on for one match when the pattern has a dot and the name has none.
    bool dot_mode = false;
};
extern WildState wild_state;

// Puts the matcher's state back to its start values.
void wild_reset_state();

// Results of wild_match.
constexpr int WILD_MATCH = 1;
constexpr int WILD_NO_MATCH = 0;
constexpr int WILD_OPEN_SET = -1;   // a "[" set without "]"

// Matches the UTF-8 `name` against `pattern` (*, ?, [set], each by characters) without
// regard to case. Returns WILD_MATCH, WILD_NO_MATCH or WILD_OPEN_SET; callers treat any
// nonzero result as a match.
[[nodiscard]] int wild_match(const char *name, const char *pattern);
