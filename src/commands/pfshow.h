// The " Function Key Definitions " window: every defined key of a set with its state, key,
// label and definition, a page at a time.
#pragma once

#include "screen/listcode.h"

// Shows the keys of `mode`'s set in a window from screen row `top_row` to the last row. A
// full window waits for a key or a click: Esc or the second button closes it at once, any
// other goes on with the next page. Returns the list code to redraw the list from the top.
ListCode pf_show_table(int mode, int top_row);
