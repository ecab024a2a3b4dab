// Sorting the file list in place by one of the sort keys, in normal or reversed order.
#pragma once

#include "base/errtext.h"

#include <cstdint>

// One key of the sort table: its letter and its menu label (empty when not in the menu).
struct SortKey {
    char key;
    const char *label;
};
extern const SortKey SORT_KEYS[];
extern const int SORT_KEY_COUNT;

// The sort state.
struct SortState {
    uint8_t sort_reversed = 0;     // 1 when the last sort was reversed
    int16_t sort_menu_order = 0;   // the sort menu's order item: 0 ascending, 1 descending
};
extern SortState sort_state;

// Puts the sort state back to its start values.
void sort_reset_state();

// Sorts entries 1 to `last` by `key` (an upper-case letter); `order` '-' reverses it.
// Removed entries sink to the end. Returns ERR_NONE, or ERR_SORT_MODIFIER when the key is
// not in the table (nothing is sorted).
[[nodiscard]] ErrorCode sort_list(char key, char order);

// Applies the SORT setting's key and order when a key is set; an invalid key is ignored.
void sort_default();
