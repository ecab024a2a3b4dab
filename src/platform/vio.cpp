// The video services on the layer's own cell buffer: every write, read, scroll and cursor
// call acts on the buffer; the terminal renderer shows it at each flush, the headless back
// end only keeps it.
#include "platform/vio.h"

#include "platform/dos.h"
#include "platform/posix/tty.h"
#include "platform/posix/vio_term.h"
#include "platform/vio_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int CELL_HEIGHT = 16;          // scan lines reported per character cell
constexpr uint64_t FLUSH_INTERVAL_MS = 30;

struct VioScreen {
    int rows = 0;
    int cols = 0;
    std::vector<uint8_t> cells;          // rows * cols * 2
    uint16_t cur_row = 0;
    uint16_t cur_col = 0;
    VioCursorInfo cursor = {CELL_HEIGHT - 2, CELL_HEIGHT - 1, 0, 0};
    uint8_t type = VGMT_OTHER;
    uint16_t overscan = 0;
    bool overscan_shown = false;
    uint16_t intensity = 0;              // 0: bit 7 blinks, 1: bright background
    bool terminal = false;
    bool released = false;               // the shell or a child program has the terminal
    bool dirty = false;                  // cells changed since the last flush
    uint64_t dirty_since = 0;            // when the first of those changes was made
    uint64_t last_flush = 0;
    uint32_t beeps = 0;
};

VioScreen vio;

void ensure_screen()
{
    if (vio.cells.empty())
        vio_reset_screen(25, 80, false);
}

size_t cell_count() { return static_cast<size_t>(vio.rows) * static_cast<size_t>(vio.cols); }

uint16_t check_pos(uint16_t row, uint16_t col)
{
    ensure_screen();
    if (row >= vio.rows)
        return ERROR_VIO_ROW;
    if (col >= vio.cols)
        return ERROR_VIO_COL;
    return 0;
}

size_t offset_of(uint16_t row, uint16_t col) { return static_cast<size_t>(row) * vio.cols + col; }

// Where a write of `count` cells at (row, col) goes: the first cell in `*at` and, in `*n`,
// as many as fit before the end of the screen. Fails on a position off the screen, then on
// missing data (`data_ok` false).
uint16_t write_span(uint16_t row, uint16_t col, bool data_ok, size_t count, size_t *at, size_t *n)
{
    if (uint16_t rc = check_pos(row, col))
        return rc;
    if (!data_ok)
        return ERROR_VIO_INVALID_PARMS;
    *at = offset_of(row, col);
    *n = std::min<size_t>(count, cell_count() - *at);
    return 0;
}

// Called after every change of cells. Long work between waits for input still shows: the
// first change after a flush starts the clock, and a change 30 ms or more later sends
// everything, so a redraw that finishes quickly still goes out as one piece.
void changed()
{
    if (!vio.terminal)
        return;
    uint64_t now = dos_clock_ms();
    if (!vio.dirty) {
        vio.dirty = true;
        vio.dirty_since = now;
    } else if (now - vio.dirty_since >= FLUSH_INTERVAL_MS) {
        vio_flush();
    }
}

// Resolves a scroll rectangle: -1 means the last row or column; the rectangle is cut to the
// screen. False when nothing of it lies on the screen.
bool scroll_rect(uint16_t &top, uint16_t &left, uint16_t &bottom, uint16_t &right)
{
    ensure_screen();
    if (bottom == VIO_LAST || bottom >= vio.rows)
        bottom = static_cast<uint16_t>(vio.rows - 1);
    if (right == VIO_LAST || right >= vio.cols)
        right = static_cast<uint16_t>(vio.cols - 1);
    return top <= bottom && left <= right;
}

void copy_row_part(int to_row, int from_row, uint16_t left, uint16_t right)
{
    size_t n = (static_cast<size_t>(right) - left + 1) * 2;
    std::memmove(&vio.cells[offset_of(to_row, left) * 2], &vio.cells[offset_of(from_row, left) * 2], n);
}

void fill_row_part(int row, uint16_t left, uint16_t right, const uint8_t *cell)
{
    for (int c = left; c <= right; ++c) {
        vio.cells[offset_of(row, c) * 2] = cell[0];
        vio.cells[offset_of(row, c) * 2 + 1] = cell[1];
    }
}

// Scrolls the rows of a rectangle up or down by `lines` (all of them for VIO_LAST or more
// than it holds) and fills the rows left behind with `cell`.
uint16_t scroll_rows(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                     uint16_t lines, const uint8_t *cell, bool up)
{
    if (!cell)
        return ERROR_VIO_INVALID_PARMS;
    if (!scroll_rect(top, left, bottom, right))
        return 0;
    int height = bottom - top + 1;
    int n = (lines == VIO_LAST || lines >= height) ? height : lines;
    if (up) {
        for (int r = top; r + n <= bottom; ++r)
            copy_row_part(r, r + n, left, right);
        for (int r = bottom - n + 1; r <= bottom; ++r)
            fill_row_part(r, left, right, cell);
    } else {
        for (int r = bottom; r - n >= top; --r)
            copy_row_part(r, r - n, left, right);
        for (int r = top; r < top + n; ++r)
            fill_row_part(r, left, right, cell);
    }
    changed();
    return 0;
}

void resize_keeping(int rows, int cols)
{
    std::vector<uint8_t> fresh(static_cast<size_t>(rows) * cols * 2);
    for (size_t i = 0; i < fresh.size(); i += 2) {
        fresh[i] = ' ';
        fresh[i + 1] = 0x07;
    }
    for (int r = 0; r < std::min(rows, vio.rows); ++r)
        std::memcpy(&fresh[static_cast<size_t>(r) * cols * 2], &vio.cells[offset_of(r, 0) * 2],
                    static_cast<size_t>(std::min(cols, vio.cols)) * 2);
    vio.cells.swap(fresh);
    vio.rows = rows;
    vio.cols = cols;
    vio.cur_row = static_cast<uint16_t>(std::min<int>(vio.cur_row, rows - 1));
    vio.cur_col = static_cast<uint16_t>(std::min<int>(vio.cur_col, cols - 1));
}

int take_terminal()
{
    int rows = 25, cols = 80;
    if (!tty_size(&rows, &cols)) {
        rows = 25;
        cols = 80;
    }
    vio_term_set_colours(vio_term_colours_from_env());
    vio_term_set_erase(vio_term_erase_from_env());
    vio_reset_screen(rows, cols, true);
    vio_term_reset();
    return 0;
}

} // namespace

void vio_reset_screen(int rows, int cols, bool terminal)
{
    rows = std::clamp(rows, 1, 1000);
    cols = std::clamp(cols, 1, 1000);
    vio = VioScreen{};
    vio.terminal = terminal;
    vio.cells.clear();
    vio.rows = 0;
    vio.cols = 0;
    resize_keeping(rows, cols);
}

uint32_t vio_beep_count() { return vio.beeps; }

void vio_set_overscan_shown(bool shown) { vio.overscan_shown = shown && !vio.terminal; }

bool vio_overscan_shown() { return vio.overscan_shown; }

// ---- Mode and state ----

uint16_t vio_get_mode(VioModeInfo *mode)
{
    ensure_screen();
    if (!mode)
        return ERROR_VIO_INVALID_PARMS;
    mode->cb = sizeof(VioModeInfo);
    mode->type = vio.type;
    mode->color = 4;
    mode->col = static_cast<uint16_t>(vio.cols);
    mode->row = static_cast<uint16_t>(vio.rows);
    mode->hres = static_cast<uint16_t>(vio.cols * 9);
    mode->vres = static_cast<uint16_t>(vio.rows * CELL_HEIGHT);
    return 0;
}

uint16_t vio_set_mode(const VioModeInfo *mode)
{
    ensure_screen();
    if (!mode || mode->row == 0 || mode->col == 0 || mode->row > 1000 || mode->col > 1000)
        return ERROR_VIO_MODE;
    vio.type = mode->type;
    if (mode->row == vio.rows && mode->col == vio.cols)
        return 0;
    if (!vio.terminal) {
        resize_keeping(mode->row, mode->col);
        return 0;
    }
    // A terminal that does not follow the request keeps its size.
    vio_term_request_size(mode->row, mode->col);
    vio_check_resize();
    return 0;
}

uint16_t vio_get_state(VioState *state)
{
    if (!state)
        return ERROR_VIO_INVALID_PARMS;
    if (state->type == VIO_STATE_OVERSCAN)
        state->value = vio.overscan;
    else if (state->type == VIO_STATE_INTENSITY)
        state->value = vio.intensity;
    else
        return ERROR_VIO_INVALID_PARMS;
    return 0;
}

uint16_t vio_set_state(const VioState *state)
{
    if (!state)
        return ERROR_VIO_INVALID_PARMS;
    if (state->type == VIO_STATE_OVERSCAN) {
        vio.overscan = state->value; // a terminal has no overscan: kept only
    } else if (state->type == VIO_STATE_INTENSITY) {
        if (state->value > 1)
            return ERROR_VIO_INVALID_PARMS;
        if (vio.intensity != state->value && vio.terminal)
            vio_term_reset(); // every cell with bit 7 changes its look
        vio.intensity = state->value;
    } else {
        return ERROR_VIO_INVALID_PARMS;
    }
    return 0;
}

// ---- Cells ----

uint16_t vio_get_buf(uint8_t **buf, uint32_t *len)
{
    ensure_screen();
    if (!buf || !len)
        return ERROR_VIO_INVALID_PARMS;
    *buf = vio.cells.data();
    *len = static_cast<uint32_t>(vio.cells.size());
    return 0;
}

uint16_t vio_show_buf(uint32_t offset, uint32_t len)
{
    // The renderer compares the whole buffer with what the terminal shows, so nothing needs
    // marking; the check keeps the OS/2 contract.
    ensure_screen();
    if (offset > vio.cells.size() || len > vio.cells.size() - offset)
        return ERROR_VIO_INVALID_PARMS;
    if (len)
        changed();
    return 0;
}

uint16_t vio_wrt_cell_str(const uint8_t *cells, uint16_t len, uint16_t row, uint16_t col)
{
    size_t at = 0, n = 0;
    if (uint16_t rc = write_span(row, col, cells || !len, len / 2, &at, &n))
        return rc;
    if (n)
        std::memcpy(&vio.cells[at * 2], cells, n * 2);
    changed();
    return 0;
}

uint16_t vio_wrt_char_str_att(const char *text, uint16_t len, uint16_t row, uint16_t col,
                              const uint8_t *attr)
{
    size_t at = 0, n = 0;
    if (uint16_t rc = write_span(row, col, (text || !len) && attr, len, &at, &n))
        return rc;
    for (size_t i = 0; i < n; ++i) {
        vio.cells[(at + i) * 2] = static_cast<uint8_t>(text[i]);
        vio.cells[(at + i) * 2 + 1] = *attr;
    }
    changed();
    return 0;
}

uint16_t vio_wrt_char_str(const char *text, uint16_t len, uint16_t row, uint16_t col)
{
    size_t at = 0, n = 0;
    if (uint16_t rc = write_span(row, col, text || !len, len, &at, &n))
        return rc;
    for (size_t i = 0; i < n; ++i)
        vio.cells[(at + i) * 2] = static_cast<uint8_t>(text[i]);
    changed();
    return 0;
}

uint16_t vio_wrt_n_cell(const uint8_t *cell, uint16_t times, uint16_t row, uint16_t col)
{
    size_t at = 0, n = 0;
    if (uint16_t rc = write_span(row, col, cell != nullptr, times, &at, &n))
        return rc;
    for (size_t i = 0; i < n; ++i) {
        vio.cells[(at + i) * 2] = cell[0];
        vio.cells[(at + i) * 2 + 1] = cell[1];
    }
    changed();
    return 0;
}

uint16_t vio_wrt_n_attr(const uint8_t *attr, uint16_t times, uint16_t row, uint16_t col)
{
    size_t at = 0, n = 0;
    if (uint16_t rc = write_span(row, col, attr != nullptr, times, &at, &n))
        return rc;
    for (size_t i = 0; i < n; ++i)
        vio.cells[(at + i) * 2 + 1] = *attr;
    changed();
    return 0;
}

uint16_t vio_read_cell_str(uint8_t *buf, uint16_t *len, uint16_t row, uint16_t col)
{
    if (!len)
        return ERROR_VIO_INVALID_PARMS;
    if (uint16_t rc = check_pos(row, col)) {
        *len = 0;
        return rc;
    }
    if (!buf && *len) {
        *len = 0;
        return ERROR_VIO_INVALID_PARMS;
    }
    size_t at = offset_of(row, col);
    size_t bytes = std::min<size_t>(*len, (cell_count() - at) * 2);
    if (bytes)
        std::memcpy(buf, &vio.cells[at * 2], bytes);
    *len = static_cast<uint16_t>(bytes);
    return 0;
}

uint16_t vio_scroll_up(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                       uint16_t lines, const uint8_t *cell)
{
    return scroll_rows(top, left, bottom, right, lines, cell, true);
}

uint16_t vio_scroll_dn(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                       uint16_t lines, const uint8_t *cell)
{
    return scroll_rows(top, left, bottom, right, lines, cell, false);
}

// ---- Cursor ----

uint16_t vio_get_cur_pos(uint16_t *row, uint16_t *col)
{
    ensure_screen();
    if (!row || !col)
        return ERROR_VIO_INVALID_PARMS;
    *row = vio.cur_row;
    *col = vio.cur_col;
    return 0;
}

uint16_t vio_set_cur_pos(uint16_t row, uint16_t col)
{
    if (uint16_t rc = check_pos(row, col))
        return rc;
    vio.cur_row = row;
    vio.cur_col = col;
    return 0;
}

uint16_t vio_get_cur_type(VioCursorInfo *info)
{
    ensure_screen();
    if (!info)
        return ERROR_VIO_INVALID_PARMS;
    *info = vio.cursor;
    return 0;
}

uint16_t vio_set_cur_type(const VioCursorInfo *info)
{
    ensure_screen();
    if (!info || info->end < info->start)
        return ERROR_VIO_INVALID_PARMS;
    vio.cursor = *info;
    return 0;
}

// ---- The terminal session ----

int vio_open()
{
    if (vio.terminal)
        return 0;
    if (tty_open() != 0)
        return -1;
    return take_terminal();
}

int vio_term_attach(int fd)
{
    if (tty_attach(fd) != 0)
        return -1;
    return take_terminal();
}

bool vio_is_terminal() { return vio.terminal; }

void vio_flush()
{
    // While released the terminal shows the shell's screen, which must not be drawn over.
    if (!vio.terminal || vio.released || !tty_is_open())
        return;
    if (tty_take_repaint())
        vio_term_reset();
    VioFrame frame = {
        .cells = vio.cells.data(),
        .rows = vio.rows,
        .cols = vio.cols,
        .cur_row = vio.cur_row,
        .cur_col = vio.cur_col,
        .cursor = vio.cursor,
        .cell_height = CELL_HEIGHT,
        .blink = vio.intensity == 0,
    };
    vio_term_render(frame);
    vio.dirty = false;
    vio.last_flush = dos_clock_ms();
}

void vio_flush_if_due()
{
    if (!vio.terminal)
        return;
    if (dos_clock_ms() - vio.last_flush >= FLUSH_INTERVAL_MS)
        vio_flush();
}

void vio_release()
{
    if (!vio.terminal || vio.released)
        return;
    vio_flush();
    tty_release();
    vio.released = true;
}

void vio_resume()
{
    if (!vio.terminal)
        return;
    tty_resume();
    vio.released = false;
    vio_term_reset();
    vio_check_resize();
}

void vio_lend(int top_row)
{
    if (!vio.terminal || vio.released)
        return;
    vio_flush();
    tty_lend(std::clamp(top_row, 0, vio.rows - 1), vio.rows);
}

void vio_reclaim()
{
    if (!vio.terminal || vio.released)
        return;
    tty_reclaim();
    vio_term_forget_cursor();
}

void vio_forget_rows(int top, int bottom)
{
    if (vio.terminal)
        vio_term_forget_rows(top, bottom);
}

void vio_close()
{
    if (!vio.terminal)
        return;
    vio_flush();
    tty_close();
    vio.terminal = false;
}

bool vio_check_resize()
{
    if (!vio.terminal)
        return false;
    // A terminal that was resized may have dropped or moved what it showed even when the
    // size ends up as before, so after the signal everything is sent again.
    if (tty_take_resized())
        vio_term_reset();
    int rows = 0, cols = 0;
    if (!tty_size(&rows, &cols) || rows < 1 || cols < 1)
        return false;
    rows = std::min(rows, 1000);
    cols = std::min(cols, 1000);
    if (rows == vio.rows && cols == vio.cols)
        return false;
    resize_keeping(rows, cols);
    vio_term_reset();
    return true;
}

bool vio_resize_pending() { return vio.terminal && !vio.released && tty_resize_pending(); }

void vio_beep()
{
    ++vio.beeps;
    if (vio.terminal && tty_is_open())
        vio_term_bell();
}
