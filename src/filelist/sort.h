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

// 1 when the last sort was reversed.
extern uint8_t sort_reversed;

// Sorts entries 1 to `last` by `key` (an upper-case letter); `order` '-' reverses it.
// Removed entries sink to the end. Returns ERR_NONE, or ERR_SORT_MODIFIER when the key is
// not in the table (nothing is sorted).
[[nodiscard]] ErrorCode sort_list(char key, char order);

// Applies the SORT setting's key and order when a key is set; an invalid key is ignored.
void sort_default();
