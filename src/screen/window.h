// Windows on the text screen: rectangles with an optional border, a title, a colour slot and
// a cursor of their own; writing with word wrap, regions of cells, saving and restoring what
// lies under a window, and pop-ups with a drop shadow.
#pragma once

#include "platform/vio.h"

#include <cstdint>
#include <vector>

// Seven bytes: a lead byte drawing ignores, then horizontal, vertical, top-left, top-right,
// bottom-right and bottom-left characters (code page 437).
struct BorderStyle {
    uint8_t lead;
    uint8_t horizontal;
    uint8_t vertical;
    uint8_t top_left;
    uint8_t top_right;
    uint8_t bottom_right;
    uint8_t bottom_left;
};
static_assert(sizeof(BorderStyle) == 7);

// BORDER_NONE is the absent border (a null pointer).
constexpr const BorderStyle *BORDER_NONE = nullptr;
extern const BorderStyle BORDER_SINGLE_STYLE;
extern const BorderStyle BORDER_DOUBLE_STYLE;
inline const BorderStyle *const BORDER_SINGLE = &BORDER_SINGLE_STYLE;
inline const BorderStyle *const BORDER_DOUBLE = &BORDER_DOUBLE_STYLE;

// Write flags.
constexpr uint16_t WF_WRAP = 1;
constexpr uint16_t WF_NO_PAD = 2;
constexpr uint16_t WF_NO_ADVANCE = 4;
constexpr uint16_t WF_SHOW_CURSOR = 8;

// Regions of the current rectangle.
constexpr int REGION_CELL = 0;
constexpr int REGION_ROW_REST = 1;
constexpr int REGION_ROW = 2;
constexpr int REGION_ALL = 4;

// A cell buffer, empty when absent.
using CellBuffer = std::vector<VioCell>;

struct Window {
    int16_t top, bottom;           // inclusive rows, screen coordinates
    int16_t left, right;           // inclusive columns
    int16_t cur_row, cur_col;      // relative to (top, left); may lie outside
    uint8_t color;                 // colour slot of text and blanking
    uint16_t write_flags;
    int16_t margin_left, margin_right;
    const BorderStyle *border;     // null: no border
    uint8_t client_mode;           // 0: the rectangle is the frame; 1: the client area
    CellBuffer saved;              // frame cells saved by win_save
    const char *title;             // drawn in the top border line; null: none
    CellBuffer save_under;         // screen under the window, saved by win_open
    uint8_t border_color;          // slot of border and title
    uint8_t restore_on_close;      // 1: win_open saves the screen, win_close restores it
};

// The shadow strips and the frame a pop-up had before popup_open moved its border in.
struct Popup {
    int16_t top, left, height, width;
    Window right_strip;
    Window bottom_strip;
};

// ---- Definition and frame ----

// Defines a window: the rectangle is clamped to the screen (an empty or inverted one is kept
// and refused by win_open), cursor (0, 0), colours slot 1, WF_WRAP, frame mode.
void win_define(int top, int bottom, int left, int right, int margin_left, int margin_right,
                const BorderStyle *border, Window &w);
// win_define with the frame given by its top left, height and width, and margins of 1.
void win_define_box(int top, int left, int height, int width, const BorderStyle *border,
                    Window &w);
// Switches between frame (0) and client (1) coordinates. Returns 1, or -1 for another mode.
int win_set_client_mode(int mode, Window &w);
// Sets the frame rectangle (clamped like win_define), keeping the client mode.
void win_set_rect(int top, int left, int height, int width, Window &w);
// Copies every field, the saved cells included.
void win_copy(const Window &source, Window &destination);

// What a window operation returns when it failed (no memory, nothing saved, a bad
// argument), as each one's comment says.
constexpr int WIN_FAILED = -1;
// Columns of win_write_at that are no position: centred and right-aligned text.
constexpr int WIN_CENTRED = -1;
constexpr int WIN_RIGHT_ALIGNED = -2;

// Puts the window module's state back to its start values.
void win_reset_state();

// Draws the window. Returns 1, or 0 (nothing drawn) for a negative coordinate, a rectangle
// without room for one client cell, or no memory for the save-under buffer.
int win_open(Window &w);
// Restores (restore_on_close) or blanks the frame. Returns 0, or WIN_FAILED when there was nothing
// to restore.
int win_close(Window &w);
// Saves the frame cells in `saved`. Returns 0, or WIN_FAILED when there is no memory.
int win_save(Window &w);
// Puts the saved frame cells back and releases them. Returns 0, or WIN_FAILED when nothing
// is saved.
int win_restore(Window &w);
// The same, keeping the saved cells.
int win_restore_keep(Window &w);

// Opens the window as a pop-up: a shadow of `shadow_slot` right of and under it on a colour
// screen, the border moved in by one row and three columns. Returns the record to hand to
// popup_close, or null when there is no memory (nothing is drawn then).
Popup *popup_open(uint8_t shadow_slot, Window &w);
// Closes the window, removes the shadow and releases the record.
void popup_close(Window &w, Popup *popup);

// Blanks the current rectangle with the window's attribute; cur_row becomes 0.
void win_clear(Window &w);
// Draws the border (and the title) around the frame; nothing without a border.
void win_draw_border(Window &w, const BorderStyle *border);

// ---- Cursor ----

void win_goto(int row, int col, Window &w);
void win_goto_show(int row, int col, Window &w);
// Puts the hardware cursor at the window cursor.
void win_show_cursor(const Window &w);
// Folds the cursor into the rectangle. Returns 1 inside, 0 when it lies below the last row
// (it is then one row past the last, column 0).
int win_fit_cursor(Window &w);

// ---- Writing (text is UTF-8, NUL-terminated; widths are columns) ----

// Writes text from the cursor, wrapping at the right edge. Returns the unwritten rest, or
// null when all was written.
const char *win_write(const char *text, Window &w);
// Writes at most `width` characters into the cursor row (word wrap, padding). Returns the
// rest, or null.
const char *win_write_line(int width, Window &w, const char *text);
// Writes at (row, col); col WIN_CENTRED centres, WIN_RIGHT_ALIGNED right-aligns. Returns as
// win_write.
const char *win_write_at(int row, int col, Window &w, const char *text);
// Formats (at most 132 characters) and writes. Returns as win_write; a longer result is cut.
const char *win_printf(Window &w, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// Writes `c` (a code page 437 glyph byte) n times from the cursor to the right, not clipped; the cursor stays. Returns 1,
// or WIN_FAILED when n < 0.
int win_put_run(uint8_t c, int n, Window &w);
// Writes `c` n times, wrapping at the right edge. Returns 1, or 0 when the cursor ran below.
int win_put_chars(uint8_t c, int n, Window &w);
// Writes `c` n times downwards, column by column. Returns 1, or 0 when the rectangle is full.
int win_put_chars_down(uint8_t c, int n, Window &w);
// Writes one character. Returns 1, or 0 when the cursor lies below the rectangle.
int win_put_char(uint8_t c, Window &w);

// ---- Regions, attributes and reading back ----

// The region's size in cells, measured in client mode `mode`.
int win_region_cells(int mode, int region, Window &w);
// Reads (direction 0) or writes (1) the region's cells. The buffer must hold
// win_region_cells(w.client_mode, region) cells. Returns the cell count in client mode, or 0
// for another direction or a null buffer.
int win_cells(int region, int direction, Window &w, VioCell *buffer);
// Gives the region's cells the attribute of `slot`, keeping characters. Returns 0, or
// WIN_FAILED.
int win_set_attr(uint8_t slot, int region, Window &w);
// win_set_attr on the cursor cell, then the cursor moves on; returns win_fit_cursor.
int win_set_attr_next(uint8_t slot, Window &w);
// Writes text into the region (blank-padded, cut at its size; direction 1) or reads the
// region's characters into text as UTF-8 and terminates it (direction 0; text must hold four
// bytes a cell and the terminator). Returns the cells handled, or WIN_FAILED when there is no
// memory.
int win_text(int region, int direction, Window &w, char *text);
// The attribute at the cursor (7 when it reads as 0) and the character there.
uint8_t win_get_attr(Window &w);
uint32_t win_get_char(Window &w);
