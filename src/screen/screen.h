// The screen model: the size and class of the display mode, the whole-screen window, direct
// writes of cells and text runs onto screen rows, the cursor shapes, the border colour and
// the beep. All output of the program goes through here and window.h.
#pragma once

#include "screen/color.h"
#include "screen/window.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int MAX_COLS = 132;

struct ScreenState {
    int16_t rows;
    int16_t cols;
    uint16_t vres;              // scan lines of the mode
    uint8_t mode_class;         // 0-3, see scr_mode_class
    bool color_display;         // class 1 or 3
    uint8_t startup_attribute;  // attribute found under the cursor at start (7 for 0)
    uint16_t ega_capable;       // the line-mode functions are offered when 1
    bool initialised;
    // The whole screen: no border, no margins; its last row is the message line.
    Window screen_window;
};
extern ScreenState scr;

// Puts the screen model's state back to its start values (not initialised).
void scr_reset_state();

// Reads the display mode, defines screen_window and loads the colours. Runs again after
// every display-mode change.
void scr_init();
// Runs scr_init once.
void scr_ensure_init();
// The display mode class: 0 40 columns mono, 1 40 columns colour, 2 80 columns mono, 3 80
// columns colour or any other width.
int scr_mode_class();
// Blanks the screen with the attribute of CLR_STARTUP.
void scr_clear();
// One cell: the character `ch` (a Unicode character; a code page 437 glyph byte must be
// turned into its character first) with `attribute`.
void scr_put_cell(int row, int col, uint32_t ch, uint8_t attribute);
// Writes the UTF-8 text[0..count) at (row, col) in one write, one cell per column (two for
// a double-width character), continuing on the next row past the right edge. The mouse
// pointer is hidden around the write when it is on the row. Returns the columns written.
int scr_put_text(int row, int col, uint8_t attribute, int count, const char *text);
// The UTF-8 text cut to `cols` columns (a character is never split) and padded with blanks
// to exactly that many columns.
std::string scr_fit(const char *text, int cols);
// The bytes of the longest start of the UTF-8 text[0..len) that takes at most `max_bytes`
// bytes without splitting a character (with the combining marks that follow it).
size_t scr_cut_bytes(const char *text, size_t len, size_t max_bytes);

// The hardware cursor's position.
void scr_get_cursor(int *row, int *col);
void scr_set_border_color(uint8_t attribute);
// A tone of 1000 Hz for 100 ms.
void scr_beep();

// Cursor shapes: 0 (and any other than 1-3) underline, 1 full block, 2 thick underline,
// 3 upper block.
void cur_set_shape(int shape);
void cur_normal();
void cur_hide();
