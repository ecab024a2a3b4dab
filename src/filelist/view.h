// The state of the list view that listings set (top entry, next entry to fill, cursor row,
// name column width), and the row and status-line calls of the list view.
#pragma once

#include "filelist/entry.h"
#include "filelist/layout.h"

#include <cstdint>

struct ListView {
    int32_t top = 1;          // entry shown on row 1
    int16_t row = 1;          // cursor row, 1 to rows
    int32_t fill = 1;         // entry from which the next full redraw starts
    int16_t rows = 23;        // entry rows of the list window
    int16_t name_width = 13;  // name column width handed over by the last listing
};
extern ListView list_view;

// Puts the view on the first entry (top, row and next fill all 1).
void list_view_home();
// Puts the whole view back to its start values.
void list_view_reset_state();
