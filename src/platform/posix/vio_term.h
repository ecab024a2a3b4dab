// The terminal renderer of the video services: keeps a copy of what the terminal shows and
// sends only the differences (cursor moves, colour changes, UTF-8 glyphs) through tty.h.
#pragma once

#include "platform/vio.h"

#include <cstdint>

// How colours reach the terminal: 8 colours (bright foregrounds as bold), the 16 ANSI
// colours, or the exact VGA palette as 24-bit colours.
enum VioColours { VIO_COLOURS_8, VIO_COLOURS_16, VIO_COLOURS_24BIT };

// The colour mode the environment asks for (COLORTERM, TERM).
VioColours vio_term_colours_from_env();
void vio_term_set_colours(VioColours colours);

// Whether the terminal (TERM) erases in the current background colour, so that runs of
// blanks can be erased instead of written; and the switch itself (off by default).
bool vio_term_erase_from_env();
void vio_term_set_erase(bool on);

// Whether the terminal (TERM) has an alternate screen, so that what is drawn just before it
// is left is never seen. The Linux console and unknown terminals have none.
bool vio_term_alternate_from_env();

// Forgets what the terminal shows, so the next render sends every cell.
void vio_term_reset();

// Clears the whole screen in the terminal's own colours and puts the cursor at (row, col),
// in a few bytes instead of a frame of blanks; what the terminal shows is then unknown.
void vio_term_clear(int row, int col);

// Forgets the cursor and colour state only (another program moved them), keeping the cells.
void vio_term_forget_cursor();
// Forgets what rows top..bottom show, so the next render sends them whole.
void vio_term_forget_rows(int top, int bottom);

// Sends the differences between `cells` and what the terminal shows, then the cursor
// position and shape, and flushes the terminal's output buffer.
struct VioFrame {
    const VioCell *cells;
    int rows;
    int cols;
    uint16_t cur_row;
    uint16_t cur_col;
    VioCursorInfo cursor;
    int cell_height;   // scan lines per character cell
    bool blink;        // attribute bit 7 blinks (else bright background)
};
void vio_term_render(const VioFrame &frame);

// Asks the terminal to resize its window to rows x cols (the xterm window-size request); a
// terminal that does not follow keeps its size.
void vio_term_request_size(int rows, int cols);

// Rings the terminal bell.
void vio_term_bell();

// Takes `fd` (a terminal the caller keeps open, such as a pseudo-terminal in a test) as the
// session's terminal and shows the screen there, as vio_open does with /dev/tty. Returns 0,
// or -1 when fd is no terminal.
int vio_term_attach(int fd);

// Packs one attribute as the SGR sequence of the colour mode (for tests and the renderer).
// Writes at most `size` bytes including the terminator; returns the length.
int vio_term_sgr(uint8_t attr, bool blink, VioColours colours, char *out, int size);
