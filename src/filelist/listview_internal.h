// What the files of the list view share among themselves: the row editor (listedit.cpp),
// movement (listmove.cpp), the mouse (listmouse.cpp) and the main loop (listview.cpp).
// Nothing else includes it.
#pragma once

#include "filelist/entry.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "screen/keymap.h"

#include <cstddef>
#include <cstdint>

// The cells and the state of list row `row` (1 to list_rows).
inline uint32_t *list_cells_of(int row) { return list_layout_state.list_row_cells[row - 1]; }
inline uint8_t list_state_of(int row) { return list_layout_state.list_row_state[row]; }

// ---- The row editor (listedit.cpp) ----

// Width of a row's command field; a wide row's field covers the info area too.
int16_t list_field_width(int row);
// The entry under the cursor row, or null.
FileEntry *list_cursor_entry();
// Draws the cursor row's command field from the edit buffer, keeping the row text in step.
void list_draw_field();
// Draws the whole cursor row in the cursor colours.
void list_draw_cursor_row();
// Blank-fills the edit buffer.
void list_clear_edit();
// Loads the cursor entry's command into the edit buffer and the row's field.
void list_load_row();
// Makes the cursor row a wide row: its command field covers the info area.
void list_widen_row();
// Types `c` at the text cursor of a field ending at column `end` (insert or overtype);
// the row widens when the field is full.
void list_type_char(uint32_t ch, int16_t end);
void list_register_edit_keys();

// ---- Movement (listmove.cpp) ----

// Moves the cursor to the row `picker` returns, storing and loading the rows.
void list_move_cursor(int16_t (*picker)());
// The next row down or up that is not empty, scrolling the window by one entry at its edge.
int16_t list_pick_down();
int16_t list_pick_up();
// What list_pick_row looks for: the last non-empty row of the window, the first, or the
// first below the cursor (scrolling down once when there is none). 1 when no row qualifies.
constexpr int PICK_LAST = -1;
constexpr int PICK_FIRST = 1;
constexpr int PICK_BELOW = 0;
int16_t list_pick_row(int how);
// Row 1, and the last row of the window.
int16_t list_pick_row_one();
int16_t list_pick_last_row();
void list_register_move_keys();

// ---- The mouse (listmouse.cpp) ----

// Handles one mouse event in the list. Returns NONE, or a list-view code (`text` filled for
// a function-key label).
ListCode list_mouse(char *text);

// ---- The main loop (listview.cpp) ----

// One key function of a list key table.
struct KeyRegistration {
    KeyFn fn;
    KeyOperation op;
};
// Puts the functions of a key table into the key-function table.
void list_register(const KeyRegistration *table, size_t count);

// Esc: leaves the level (parent directory, archive level, find listing) or, at a root,
// opens the main menu on "  Exit  ". Returns a list-view code.
ListCode list_leave_level();
// Opens the main menu with the command line's state handed in. Returns its result.
ListCode list_open_main_menu(int first);
// The operations of the layers above, or what the list does without them.
// Enter on the cursor row, through the command sheet; NONE without one.
ListCode list_enter();
void list_labels_stale();
