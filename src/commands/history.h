// The directory history: the listed directories, newest first, separated by "~" in the
// buffer of the start state, for the status line's LVL count and the command BD.
#pragma once

#include "base/errtext.h"

#include <cstdint>

struct HistoryState {
    // The number of elements after the first (the listed directory), shown as "LVL".
    int16_t history_depth = 0;
};
extern HistoryState history_state;

// Puts the depth back to 0 (the history's text is the start state's).
void history_reset_state();

// Puts `path` in front of the history. When it would not fit (separator and terminator
// included), the history restarts with `path` alone and depth 0. A path that cannot fit
// even alone, or a missing buffer, leaves the history empty.
void history_push(const char *path);

// Goes back to the previous directory: removes the first element and changes to the new
// first one. Returns 0, ERR_NO_PATHS when there is no earlier directory, or the failure
// code of the directory change (after a message box; the element stays removed).
[[nodiscard]] int history_back();
