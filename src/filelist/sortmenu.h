// The sort menu of the list view: a key (or the directory order) and the order to sort in,
// run as a command on the cursor row.
#pragma once

#include "filelist/sort.h"

#include <cstdint>

// The order the menu asks for is sort_state.sort_menu_order, toggled by its order item.

// Runs the sort menu (a main-menu operation). Choosing a key puts "/S" and the key letter
// (with "-" for the descending order) on the cursor row's command line, "  Unsorted  "
// puts "/RD*" there; both return STORE_RUN (as main_menu_code) so the list runs it. Esc
// returns MAIN_MENU_STAY.
int16_t sort_menu(int16_t &close_flag);
