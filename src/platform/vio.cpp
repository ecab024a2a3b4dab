// The video services on the layer's own cell buffer: every write, read, scroll and cursor
// call acts on the buffer; the terminal renderer shows it at each flush, the headless back
// end only keeps it.
#include "platform/vio.h"

#include "platform/dos.h"
#include "platform/posix/tty.h"
#include "platform/posix/vio_term.h"
#include "platform/utext.h"
#include "platform/vio_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int CELL_HEIGHT = 16;          // scan lines reported per character cell
constexpr uint64_t FLUSH_INTERVAL_MS = 30;

struct VioScreen {
    int rows = 0;
    int cols = 0;
    std::vector<VioCell> cells;          // rows * cols
    uint16_t cur_row = 0;
    uint16_t cur_col = 0;
    VioCursorInfo cursor = {CELL_HEIGHT - 2, CELL_HEIGHT - 1, 0, 0};
    uint8_t type = VGMT_OTHER;
    uint16_t overscan = 0;
    bool overscan_shown = false;
    uint16_t intensity = 0;              // 0: bit 7 blinks, 1: bright background
    bool terminal = false;
    bool released = false;               // the shell or a child program has the terminal
    bool alternate = false;              // the terminal shows the session on a screen of its own
    bool hold_blank = false;             // taken back: a screen still blank is not sent
    bool dirty = false;                  // cells changed since the last flush
    uint64_t dirty_since = 0;            // when the first of those changes was made
    uint64_t last_flush = 0;
    uint32_t beeps = 0;
};

VioScreen vio;

// Characters with combining marks, each kept once for the life of the program: a cell holds
// VIO_CLUSTER_BASE plus its index. The table is bounded; past it the marks are dropped.
constexpr size_t CLUSTER_LIMIT = 65536;
constexpr size_t MARKS_PER_CELL = 4;
struct Clusters {
    std::vector<std::u32string> text;
    std::unordered_map<std::u32string, uint32_t> index;
};
Clusters clusters;

uint32_t cluster_of(const std::u32string &chars)
{
    if (chars.size() == 1)
        return chars[0];
    auto it = clusters.index.find(chars);
    if (it != clusters.index.end())
        return it->second;
    if (clusters.text.size() >= CLUSTER_LIMIT)
        return chars[0];
    uint32_t id = VIO_CLUSTER_BASE + static_cast<uint32_t>(clusters.text.size());
    clusters.text.push_back(chars);
    clusters.index.emplace(chars, id);
    return id;
}

// The base character of a cell (a cluster's first character).
uint32_t base_of(uint32_t ch)
{
    if (ch >= VIO_CLUSTER_BASE && ch - VIO_CLUSTER_BASE < clusters.text.size())
        return clusters.text[ch - VIO_CLUSTER_BASE][0];
    return ch;
}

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
    size_t n = (static_cast<size_t>(right) - left + 1) * sizeof(VioCell);
    std::memmove(&vio.cells[offset_of(to_row, left)], &vio.cells[offset_of(from_row, left)], n);
}

void fill_row_part(int row, uint16_t left, uint16_t right, const VioCell *cell)
{
    for (int c = left; c <= right; ++c)
        vio.cells[offset_of(row, c)] = *cell;
}

// Scrolls the rows of a rectangle up or down by `lines` (all of them for VIO_LAST or more
// than it holds) and fills the rows left behind with `cell`.
uint16_t scroll_rows(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                     uint16_t lines, const VioCell *cell, bool up)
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
    std::vector<VioCell> fresh(static_cast<size_t>(rows) * cols, VioCell{' ', 0x07});
    for (int r = 0; r < std::min(rows, vio.rows); ++r)
        std::copy_n(&vio.cells[offset_of(r, 0)], std::min(cols, vio.cols),
                    &fresh[static_cast<size_t>(r) * cols]);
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
    vio.alternate = vio_term_alternate_from_env();
    vio_term_reset();
    return 0;
}

// True when every cell is a blank in one attribute: a screen cleared and not yet drawn.
bool screen_blank()
{
    if (vio.cells.empty())
        return true;
    const VioCell first = vio.cells[0];
    return std::all_of(vio.cells.begin(), vio.cells.end(), [&](const VioCell &c) {
        return c.ch == ' ' && c.attr == first.attr;
    });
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

int vio_text_cells(const char *text, size_t len, uint8_t attr, VioCell *out, int max)
{
    constexpr int NO_CELL = -1;
    int n = 0;
    int base = NO_CELL;     // the cell of the last character placed
    std::u32string chars;   // that character and the marks that followed it
    auto close_cell = [&] {
        if (base >= 0 && chars.size() > 1)
            out[base].ch = cluster_of(chars);
        chars.clear();
        base = NO_CELL;
    };
    for (size_t i = 0; text && i < len;) {
        uint32_t cp = 0;
        i += utext_next(text + i, len - i, &cp);
        uint32_t g = utext_glyph(cp);
        if (g == 0)
            continue;
        int w = utext_glyph_width(g);
        if (w == 0) {
            // A mark joins the character before it; one at the start sits on a blank.
            if (base < 0) {
                if (n >= max)
                    break;
                base = n;
                out[n++] = VioCell{' ', attr};
                chars.push_back(' ');
            }
            if (chars.size() <= MARKS_PER_CELL)
                chars.push_back(g);
            continue;
        }
        close_cell();
        if (n >= max)
            break;
        if (w == 2 && n + 1 >= max) {
            // A cut never splits a character: the last column stays blank.
            out[n++] = VioCell{' ', attr};
            break;
        }
        base = n;
        chars.push_back(g);
        out[n++] = VioCell{g, attr};
        if (w == 2)
            out[n++] = VioCell{VIO_WIDE_TAIL, attr};
    }
    close_cell();
    return n;
}

std::string vio_cell_text(const VioCell &cell)
{
    std::string s;
    if (cell.ch == VIO_WIDE_TAIL)
        return s;
    if (cell.ch >= VIO_CLUSTER_BASE && cell.ch - VIO_CLUSTER_BASE < clusters.text.size()) {
        for (uint32_t c : clusters.text[cell.ch - VIO_CLUSTER_BASE])
            utext_append(s, c);
        return s;
    }
    // Cells written directly may hold anything: only visible glyphs leave the screen.
    uint32_t g = utext_glyph(cell.ch);
    if (g == 0 || utext_glyph_width(g) == 0)
        g = ' ';
    utext_append(s, g);
    return s;
}

int vio_cell_width(const VioCell &cell)
{
    if (cell.ch == VIO_WIDE_TAIL)
        return 0;
    uint32_t g = utext_glyph(base_of(cell.ch));
    int w = utext_glyph_width(g);
    return w == 0 ? 1 : w;
}

uint16_t vio_get_buf(VioCell **buf, uint32_t *count)
{
    ensure_screen();
    if (!buf || !count)
        return ERROR_VIO_INVALID_PARMS;
    *buf = vio.cells.data();
    *count = static_cast<uint32_t>(vio.cells.size());
    return 0;
}

uint16_t vio_show_buf(uint32_t offset, uint32_t count)
{
    // The renderer compares the whole buffer with what the terminal shows, so nothing needs
    // marking; the check keeps the OS/2 contract.
    ensure_screen();
    if (offset > vio.cells.size() || count > vio.cells.size() - offset)
        return ERROR_VIO_INVALID_PARMS;
    if (count)
        changed();
    return 0;
}

uint16_t vio_wrt_cell_str(const VioCell *cells, uint16_t count, uint16_t row, uint16_t col)
{
    size_t at = 0, n = 0;
    if (uint16_t rc = write_span(row, col, cells || !count, count, &at, &n))
        return rc;
    if (n)
        std::copy_n(cells, n, &vio.cells[at]);
    changed();
    return 0;
}

namespace {

// The cells of UTF-8 text, for the two text writes: as many as fit before the screen's end.
std::vector<VioCell> text_cells(const char *text, uint16_t len, uint8_t attr, size_t room)
{
    std::vector<VioCell> cells(std::min<size_t>(room, static_cast<size_t>(len)) + 1);
    int n = vio_text_cells(text, len, attr, cells.data(), static_cast<int>(cells.size() - 1));
    cells.resize(static_cast<size_t>(n));
    return cells;
}

} // namespace

uint16_t vio_wrt_char_str_att(const char *text, uint16_t len, uint16_t row, uint16_t col,
                              const uint8_t *attr)
{
    size_t at = 0, n = 0;
    if (uint16_t rc = write_span(row, col, (text || !len) && attr, len, &at, &n))
        return rc;
    // A text holds at most one cell a byte, so the cells fit in what the bytes would take.
    std::vector<VioCell> cells = text_cells(text, len, *attr, cell_count() - at);
    std::copy(cells.begin(), cells.end(), vio.cells.begin() + static_cast<std::ptrdiff_t>(at));
    changed();
    return 0;
}

uint16_t vio_wrt_char_str(const char *text, uint16_t len, uint16_t row, uint16_t col)
{
    size_t at = 0, n = 0;
    if (uint16_t rc = write_span(row, col, text || !len, len, &at, &n))
        return rc;
    std::vector<VioCell> cells = text_cells(text, len, 0, cell_count() - at);
    for (size_t i = 0; i < cells.size(); ++i)
        vio.cells[at + i].ch = cells[i].ch;
    changed();
    return 0;
}

uint16_t vio_wrt_n_cell(const VioCell *cell, uint16_t times, uint16_t row, uint16_t col)
{
    size_t at = 0, n = 0;
    if (uint16_t rc = write_span(row, col, cell != nullptr, times, &at, &n))
        return rc;
    std::fill_n(&vio.cells[at], n, *cell);
    changed();
    return 0;
}

uint16_t vio_wrt_n_attr(const uint8_t *attr, uint16_t times, uint16_t row, uint16_t col)
{
    size_t at = 0, n = 0;
    if (uint16_t rc = write_span(row, col, attr != nullptr, times, &at, &n))
        return rc;
    for (size_t i = 0; i < n; ++i)
        vio.cells[at + i].attr = *attr;
    changed();
    return 0;
}

uint16_t vio_read_cell_str(VioCell *buf, uint16_t *count, uint16_t row, uint16_t col)
{
    if (!count)
        return ERROR_VIO_INVALID_PARMS;
    if (uint16_t rc = check_pos(row, col)) {
        *count = 0;
        return rc;
    }
    if (!buf && *count) {
        *count = 0;
        return ERROR_VIO_INVALID_PARMS;
    }
    size_t at = offset_of(row, col);
    size_t n = std::min<size_t>(*count, cell_count() - at);
    if (n)
        std::copy_n(&vio.cells[at], n, buf);
    *count = static_cast<uint16_t>(n);
    return 0;
}

uint16_t vio_scroll_up(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                       uint16_t lines, const VioCell *cell)
{
    return scroll_rows(top, left, bottom, right, lines, cell, true);
}

uint16_t vio_scroll_dn(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                       uint16_t lines, const VioCell *cell)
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
    // Taken back from another program, the screen is cleared before the list draws on it:
    // nothing goes out while it is still blank, so the first frame sent has content (and,
    // the terminal being unknown, is sent whole).
    if (vio.hold_blank) {
        if (screen_blank())
            return;
        vio.hold_blank = false;
    }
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
    // The program gets a cleared screen. Where the terminal has an alternate screen, that
    // is one erase instead of a frame of blanks (the buffer keeps its cells): leaving the
    // alternate screen usually hides it anyway, but a terminal or multiplexer set not to
    // use one (tmux's alternate-screen off, GNU screen's altscreen off) still shows it, and
    // the list must not stay under the program. Other terminals get the frame as drawn.
    if (vio.alternate) {
        vio.dirty = false;
        vio_term_clear(vio.cur_row, vio.cur_col);
    } else {
        vio_flush();
    }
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
    vio.hold_blank = true;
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
