// The video services (VIOCALLS) on a POSIX host: the screen is the layer's own buffer of
// cells (a Unicode character and an attribute each). Writes, reads, scrolls and the
// cursor act on that buffer; the terminal back end shows it by sending only what changed,
// the headless back end keeps it in memory for tests. Results are OS/2 return codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Return codes of the video services.
constexpr uint16_t ERROR_VIO_INVALID_PARMS = 421;
constexpr uint16_t ERROR_VIO_ROW = 358;
constexpr uint16_t ERROR_VIO_COL = 359;
constexpr uint16_t ERROR_VIO_MODE = 355;

// The display mode (VIOMODEINFO). Bit 0 of `type` set means a colour mode.
struct VioModeInfo {
    uint16_t cb;
    uint8_t type;
    uint8_t color;   // colour bits: 4 for 16 colours
    uint16_t col;
    uint16_t row;
    uint16_t hres;
    uint16_t vres;   // scan lines: the character cell is vres / row lines high
};
constexpr uint8_t VGMT_OTHER = 0x01;   // colour (not the monochrome adapter)

// The cursor shape (VIOCURSORINFO): first and last scan line, width, attribute -1 hidden.
struct VioCursorInfo {
    uint16_t start;
    uint16_t end;
    uint16_t width;
    int16_t attr;
};
constexpr int16_t VIO_CURSOR_HIDDEN = -1;

// VioGetState / VioSetState requests: the overscan (border) colour and the meaning of
// attribute bit 7 (0 blink, 1 bright background).
struct VioState {
    uint16_t type;   // VIO_STATE_OVERSCAN or VIO_STATE_INTENSITY
    uint16_t value;
};
constexpr uint16_t VIO_STATE_OVERSCAN = 1;
constexpr uint16_t VIO_STATE_INTENSITY = 2;

// A row or column of -1 (0xFFFF) in the scroll calls means the last one; a line count of
// -1, or one at least the rectangle's height, blanks the rectangle.
constexpr uint16_t VIO_LAST = 0xFFFF;

// ---- Mode and state ----

// Fills the current mode (size, colour bit, resolution). Returns 0.
[[nodiscard]] uint16_t vio_get_mode(VioModeInfo *mode);
// Asks for a new mode. The headless screen takes the new size at once; the terminal is asked
// to resize and the size it reports is kept. Returns 0, or ERROR_VIO_MODE for a size of 0.
[[nodiscard]] uint16_t vio_set_mode(const VioModeInfo *mode);
[[nodiscard]] uint16_t vio_get_state(VioState *state);
// Whether the screen shows the overscan colour. A terminal has no border around its cells:
// the colour is only kept, so false on the terminal; the headless screen answers as a test
// asks.
bool vio_overscan_shown();
// Returns 0, or ERROR_VIO_INVALID_PARMS for an unknown request type.
[[nodiscard]] uint16_t vio_set_state(const VioState *state);

// ---- Cells ----

// One cell: the character it shows and its attribute. `ch` is a visible Unicode character
// (text written to the screen has gone through utext_glyph), a character with combining
// marks (VIO_CLUSTER_BASE and up, kept by the screen: see vio_cell_text), or VIO_WIDE_TAIL,
// the right half of the double-width character in the cell before it.
struct VioCell {
    uint32_t ch;
    uint8_t attr;
    bool operator==(const VioCell &) const = default;
};
constexpr uint32_t VIO_WIDE_TAIL = 0x1FFFFF;
constexpr uint32_t VIO_CLUSTER_BASE = 0x200000;

// Turns UTF-8 text[0..len) into at most `max` cells with attribute `attr`: each character
// its glyph, a double-width one two cells (a blank when only one is left), combining marks
// joined to the character before them. Returns the cells filled.
int vio_text_cells(const char *text, size_t len, uint8_t attr, VioCell *out, int max);
// The UTF-8 text a cell shows: its character with any combining marks; empty for the right
// half of a double-width character.
std::string vio_cell_text(const VioCell &cell);
// Columns the cell's character takes (2, 1, or 0 for the right half).
int vio_cell_width(const VioCell &cell);

// The screen buffer itself (rows x columns cells) and its cell count. Changes made through
// the pointer show at the next flush.
[[nodiscard]] uint16_t vio_get_buf(VioCell **buf, uint32_t *count);
// Marks cells as changed; the terminal shows them at the next flush. Returns 0.
[[nodiscard]] uint16_t vio_show_buf(uint32_t offset, uint32_t count);

// Writes `count` cells at (row, col), continuing on the next row past the right edge and
// stopping at the end of the screen. Returns 0, or ERROR_VIO_ROW / ERROR_VIO_COL when the
// start lies outside the screen.
[[nodiscard]] uint16_t vio_wrt_cell_str(const VioCell *cells, uint16_t count, uint16_t row,
                                        uint16_t col);
// Writes the UTF-8 text[0..len) (as vio_text_cells turns it into cells), each with the one
// attribute `*attr`.
[[nodiscard]] uint16_t vio_wrt_char_str_att(const char *text, uint16_t len, uint16_t row,
                                            uint16_t col, const uint8_t *attr);
// Writes the UTF-8 text[0..len) keeping the attributes on the screen.
[[nodiscard]] uint16_t vio_wrt_char_str(const char *text, uint16_t len, uint16_t row, uint16_t col);
// Writes one cell `times` times.
[[nodiscard]] uint16_t vio_wrt_n_cell(const VioCell *cell, uint16_t times, uint16_t row,
                                      uint16_t col);
// Sets the attribute of `times` cells, keeping their characters.
[[nodiscard]] uint16_t vio_wrt_n_attr(const uint8_t *attr, uint16_t times, uint16_t row,
                                      uint16_t col);
// Reads cells into `buf`: `*count` is the number asked for on entry and the number read on
// return (it stops at the end of the screen).
[[nodiscard]] uint16_t vio_read_cell_str(VioCell *buf, uint16_t *count, uint16_t row, uint16_t col);

// Scrolls the rectangle up (or down) by `lines`, filling the freed rows with `cell`.
[[nodiscard]] uint16_t vio_scroll_up(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                                     uint16_t lines, const VioCell *cell);
[[nodiscard]] uint16_t vio_scroll_dn(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                                     uint16_t lines, const VioCell *cell);

// ---- Cursor ----

[[nodiscard]] uint16_t vio_get_cur_pos(uint16_t *row, uint16_t *col);
// Returns 0, or ERROR_VIO_ROW / ERROR_VIO_COL outside the screen.
[[nodiscard]] uint16_t vio_set_cur_pos(uint16_t row, uint16_t col);
[[nodiscard]] uint16_t vio_get_cur_type(VioCursorInfo *info);
// Returns 0, or ERROR_VIO_INVALID_PARMS when the end line lies before the start line.
[[nodiscard]] uint16_t vio_set_cur_type(const VioCursorInfo *info);

// ---- The terminal session ----

// Takes the terminal for the full-screen session and shows the buffer there from now on.
// The buffer takes the terminal's size and is blanked. Returns 0, or -1 without a terminal
// (the screen then stays in memory).
[[nodiscard]] int vio_open();
// True while the terminal back end shows the screen.
bool vio_is_terminal();
// Sends what changed since the last flush to the terminal. Nothing on the headless screen.
void vio_flush();
// Flushes when the last flush is at least 30 ms old: for long work between waits for input.
void vio_flush_if_due();
// Gives the terminal back to the shell or a child program (the screen is flushed first).
void vio_release();
// Takes the terminal again after vio_release; the whole screen is sent at the next flush.
void vio_resume();
// Lends the rows from `top_row` to the bottom to a child program, keeping the screen above
// it on show (the screen is flushed first). Nothing on the headless screen.
void vio_lend(int top_row);
// Takes the lent rows back after the child ended. What the child wrote stays visible until
// those rows are forgotten (vio_forget_rows) or the whole screen is sent again.
void vio_reclaim();
// The next flush sends rows top..bottom whole, whatever the terminal is thought to show.
void vio_forget_rows(int top, int bottom);
// The final hand-back at the end of the program.
void vio_close();
// After the terminal was resized: takes the new size (the buffer keeps what still fits and is
// blank elsewhere) and returns true when the size changed. False on the headless screen.
bool vio_check_resize();
// True when the terminal was resized (or the program continued after a suspend) since the
// last vio_check_resize: an input wait that naps should end and let its caller rebuild.
// Always false on the headless screen.
bool vio_resize_pending();
// The terminal bell (DosBeep has no tone here); counted on the headless screen.
void vio_beep();
