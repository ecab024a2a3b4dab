// The layout of the file list on the screen: the columns of a row, the row texts and their
// drawing, the status line above the list and the bottom line below it, and the formats of
// sizes, dates and times in the country's conventions.
#pragma once

#include "filelist/entry.h"
#include "screen/video.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The row block: one cell character per column of a list row, up to 132 columns. A cell
// holds what a screen cell holds (vio.h): a visible character, a character with combining
// marks, or VIO_WIDE_TAIL right of a double-width character, so every field of a row keeps
// its columns whatever the name holds.
constexpr int LIST_MAX_ROWS = 60;
constexpr int LIST_ROW_COLS = 132;
// A line of text as wide as the widest list and its terminator (bytes of ASCII text).
constexpr int LIST_ROW_BYTES = LIST_ROW_COLS + 1;

// The design's own glyphs in the list.
constexpr uint32_t LIST_GLYPH_DOT = 0x2219;        // an attribute that is not set
constexpr uint32_t LIST_GLYPH_LINE = 0x2500;       // the line after the depth
constexpr uint32_t LIST_GLYPH_UP = 0x25B2;         // the mouse's scroll arrows
constexpr uint32_t LIST_GLYPH_DOWN = 0x25BC;
constexpr uint32_t LIST_GLYPH_CUT = 0x00BB;        // the last column of a cut name

// Per-row states.
constexpr uint8_t ROW_NORMAL = 0;
constexpr uint8_t ROW_EMPTY = 1;   // nothing shown; the cursor never rests here
constexpr uint8_t ROW_WIDE = 2;    // the command field covers the info area

// Width of the info area (size, date, time, attributes) at the right of a row.
constexpr int16_t LIST_INFO_WIDTH = 31;

// The screen geometry (video.list_cols, list_rows_total, list_rows) comes from the video mode.

// The layout state: the columns of a row, the row cells, what the status line shows.
// The row cells are read and written for every row drawn, so they stay plain arrays.
struct ListLayout {
    // The columns of a row, set by list_layout.
    int16_t list_name_width = 13;         // 13..30 (always 13 in the FAT build)
    int16_t list_field_start = 17;        // first column of the command field
    int16_t cmd_width = 80 - 13 - 35;     // width of the command field

    // Row cells (index row - 1) and states (index row, 1..LIST_MAX_ROWS).
    uint32_t list_row_cells[LIST_MAX_ROWS][LIST_ROW_COLS] = {};
    uint8_t list_row_state[LIST_MAX_ROWS + 1] = {};

    // 0: sizes in bytes and numeric dates; 1: sizes in kilobytes and month names.
    int16_t size_in_k = 0;
    // The byte count of the status line: the tagged entries' sizes, or all entries' sizes.
    int64_t displayed_total = 0;
    // Nonzero while the screen belongs to another program; single rows are not drawn then.
    int16_t list_screen_stale = 0;
    // The archive file of an archive listing (its last component is shown on the status
    // line), or null; the archive reader points it at its path.
    const char *list_archive_file = nullptr;
    // The bottom-line text shown last.
    std::string bottom;
};
extern ListLayout list_layout_state;

// Puts the layout state back to its start values.
void list_layout_reset_state();

// Sets the name width (clamped to 13..30; 13 in the FAT build), the command field and the
// per-row positions for the current video.list_cols.
void list_layout(int16_t name_width);

// Builds the text of `row` (1..list_rows) from `entry` and, when draw is 1 and the screen
// is not stale, draws it. Rows outside the list are ignored.
void list_build_row(int draw, int16_t row, const FileEntry *entry);

// Marks `row` empty and blanks its text; with draw 1 (and the screen not stale) the blank
// row is written.
void list_row_empty(int draw, int16_t row);

// Writes the row text over the list width in the attribute list_row_attr gives. Returns 0
// without drawing for an empty row, else 1.
int list_draw_row(int16_t mark, int16_t row, int is_cursor);

// The attribute of a row: CLR_TAG for a tagged entry, CLR_REVERSE for the cursor, else
// CLR_DEFAULT; the cursor on a tagged entry takes list_cursor_tag_attr.
uint8_t list_row_attr(int16_t mark, int is_cursor);

// The attribute of the cursor on a tagged entry: the Tag colour with its foreground and
// background exchanged, so the bar shows both the cursor and the tag. When that would hide
// the text or look like an ordinary row or a tagged one, the first that does not of the
// Reverse colour, the Reverse colour exchanged and the Tag colour with brighter or
// other text.
uint8_t list_cursor_tag_attr();

// Puts the UTF-8 text[0..len) into the cells to[0..cols) as the screen shows it (visible
// glyphs, two cells for a double-width character, never half of one) and blanks the rest.
// Returns the columns the text took.
int list_text_cells(const char *text, size_t len, int cols, uint32_t *to);
// Like list_text_cells, but a text wider than `cols` is cut between characters and ends in
// the cut mark in the last column, so that it never looks complete.
void list_text_cells_marked(const char *text, size_t len, int cols, uint32_t *to);
// The UTF-8 text of cells[0..n) as the screen shows them (a double-width character once).
std::string list_cells_text(const uint32_t *cells, int n);
// The UTF-8 text of `row` over the list width.
std::string list_row_string(int16_t row);
// Writes the cells of `row` from column `col` for `n` columns in attribute `attr`, cut at
// the list width and the screen edge (a double-width character cut there shows a blank).
void list_draw_cells(int16_t row, int col, int n, uint8_t attr);

// Draws the whole list screen: status line, every row, bottom line; clears the stale flag.
void list_redraw_all();

// The fields of the status line (screen row 0).
void status_show_depth(int16_t depth);  // "  LVL %2d "
void status_show_path(int32_t index);   // directory and index of entry `index`
void status_show_total();               // displayed total and its share of the free space
void status_show_count(int32_t last);   // "OF %4d", seven digits at most

// Draws the bottom line (row video.list_rows + 1) with `text` (null: blank); the text is kept
// for list_redraw_all.
void bottom_line_show(const char *text);

// The per-mille of the free space that `total` bytes take: 0 when the free space is
// unknown or below 1024 bytes.
int64_t status_per_mille(int64_t total, int64_t free_bytes);

// A whole number with the country's thousands separator between groups of three digits.
// Writes at most `size` bytes with the terminator; returns the length (negatives count as 0).
int format_whole(int64_t value, char *out, size_t size);

// Size in `width` columns (blank-filled first): in bytes with separators, or (size_in_k 1)
// in kilobytes ending in "K"; a size too long for the columns is shown in the next unit
// that fits (K, M, G, T). No terminator is written. Returns target + width.
char *format_size(int size_in_k, int width, int64_t size, char *target);

// A packed date: kind 0 numeric ("12-31-99"), 1 with the month name ("Dec 31, 1999");
// format 0 month-day-year, 1 day-month-year, 2 year-month-day. Another format writes
// nothing. No terminator is written. Returns the position after the text.
char *format_date(int kind, int format, char separator, uint16_t date, char *target);

// A packed time in 6 characters ("14:05 " or " 2:05p") in the country's clock. No
// terminator is written. Returns target + 6.
char *format_time(uint16_t time, char *target);
