// The terminal renderer: compares the cell buffer with its copy of what the terminal shows
// and sends only the differences, as cursor moves, SGR colour changes and UTF-8 glyphs of
// code page 437. No cell is ever sent as a control byte.
#include "platform/posix/vio_term.h"

#include "platform/posix/tty.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The VGA text palette by PC colour number.
constexpr uint8_t VGA_RGB[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Cursor styles of DECSCUSR (steady forms).
constexpr int STYLE_BLOCK = 2;
constexpr int STYLE_UNDERLINE = 4;
constexpr int STYLE_BAR = 6;

// A setting of the terminal (SGR state, cursor position, visibility, style) not known.
constexpr int NOT_KNOWN = -1;

struct Renderer {
    VioColours colours = VIO_COLOURS_16;
    std::vector<uint64_t> shown;   // character | attribute << 32 of every cell, or UNKNOWN
    std::vector<VioCell> line;     // the row being drawn, as the terminal is to show it
    int rows = 0;
    int cols = 0;
    int attr = NOT_KNOWN;          // attribute of the terminal's current SGR state
    bool blink = true;
    int row = NOT_KNOWN;           // where the terminal's cursor is
    int col = NOT_KNOWN;
    int visible = NOT_KNOWN;       // cursor visibility sent
    int style = NOT_KNOWN;         // cursor style sent
    bool erase = false;            // runs of blanks may be erased (the terminal erases in
                                   // the current background colour)
    std::string out;
};

Renderer term;

// Outside every cell value.
constexpr uint64_t UNKNOWN = ~0ull;

uint64_t key_of(const VioCell &c) { return c.ch | static_cast<uint64_t>(c.attr) << 32; }

// PC colour number (bit 0 blue, bit 2 red) to ANSI number (bit 0 red, bit 2 blue).
int ansi_of(int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

// Row r as the terminal is to show it: the right half of a double-width character stays
// only behind its left half, and a left half without its right half is a blank, so the
// terminal's columns always match the cells.
void display_row(const VioFrame &f, int r)
{
    const VioCell *cells = f.cells + static_cast<size_t>(r) * f.cols;
    term.line.assign(cells, cells + f.cols);
    for (int c = 0; c < f.cols; ++c) {
        VioCell &cell = term.line[static_cast<size_t>(c)];
        if (cell.ch == VIO_WIDE_TAIL) {
            cell.ch = ' ';
            continue;
        }
        if (vio_cell_width(cell) == 2) {
            // The right half shows in the colours of the character it belongs to.
            if (c + 1 < f.cols && cells[c + 1].ch == VIO_WIDE_TAIL)
                term.line[static_cast<size_t>(++c)].attr = cell.attr;
            else
                cell.ch = ' ';
        }
    }
}

// A change over part of a double-width character the terminal shows spoils the other part
// too, so both are drawn again.
void spoil_split_pairs(int r, int cols)
{
    size_t base = static_cast<size_t>(r) * cols;
    for (int c = 0; c < cols; ++c) {
        size_t i = base + c;
        if (term.shown[i] == key_of(term.line[static_cast<size_t>(c)]))
            continue;
        if (c > 0 && term.shown[i] != UNKNOWN && static_cast<uint32_t>(term.shown[i]) == VIO_WIDE_TAIL)
            term.shown[i - 1] = UNKNOWN;
        if (c + 1 < cols && term.shown[i + 1] != UNKNOWN &&
            static_cast<uint32_t>(term.shown[i + 1]) == VIO_WIDE_TAIL)
            term.shown[i + 1] = UNKNOWN;
    }
}

void move_to(int row, int col)
{
    if (row == term.row && col == term.col)
        return;
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
    term.out.append(buf, static_cast<size_t>(n));
    term.row = row;
    term.col = col;
}

void set_attr(uint8_t attr)
{
    if (term.attr == attr)
        return;
    char buf[64];
    int n = vio_term_sgr(attr, term.blink, term.colours, buf, sizeof buf);
    term.out.append(buf, static_cast<size_t>(n));
    term.attr = attr;
}

// Maps scan lines to a terminal cursor style: a shape starting at the top is a block, a thin
// one at the bottom an underline, a thick one at the bottom (insert mode) a bar.
int style_of(const VioCursorInfo &c, int cell_height)
{
    int lines = c.end - c.start + 1;
    if (c.start == 0)
        return STYLE_BLOCK;
    if (lines <= 2 || cell_height <= 4)
        return STYLE_UNDERLINE;
    return STYLE_BAR;
}

bool has(const char *s, const char *part) { return s && std::strstr(s, part); }

// A run of blanks this long or longer is erased (ECH, or EL at the row's end) rather than
// written out: a cursor move then costs a few bytes for each row's gap instead of the gap.
constexpr int ERASE_MIN = 12;

// The run of blanks in one attribute from cell (r, c) on, and how many of its cells differ
// from what the terminal shows. Cells the terminal shows as unknown end the run: after a
// reset every cell is written out.
int blank_run(const VioFrame &f, int r, int c, int *changed)
{
    size_t base = static_cast<size_t>(r) * f.cols;
    uint8_t attr = term.line[static_cast<size_t>(c)].attr;
    int n = 0;
    *changed = 0;
    for (int k = c; k < f.cols; ++k) {
        size_t i = base + k;
        const VioCell &now = term.line[static_cast<size_t>(k)];
        if (now.ch != ' ' || now.attr != attr || term.shown[i] == UNKNOWN)
            break;
        uint64_t cell = key_of(now);
        if (term.shown[i] != cell)
            ++*changed;
        ++n;
    }
    return n;
}

} // namespace

int vio_term_sgr(uint8_t attr, bool blink, VioColours colours, char *out, int size)
{
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    bool bit7 = attr & 0x80;
    int n;
    if (colours == VIO_COLOURS_24BIT) {
        int b = bg | (bit7 && !blink ? 8 : 0);
        n = std::snprintf(out, static_cast<size_t>(size), "\x1b[0;%s38;2;%d;%d;%d;48;2;%d;%d;%dm",
                          bit7 && blink ? "5;" : "", VGA_RGB[fg][0], VGA_RGB[fg][1],
                          VGA_RGB[fg][2], VGA_RGB[b][0], VGA_RGB[b][1], VGA_RGB[b][2]);
    } else if (colours == VIO_COLOURS_16) {
        n = std::snprintf(out, static_cast<size_t>(size), "\x1b[0;%d;%d%sm",
                          (fg & 8 ? 90 : 30) + ansi_of(fg & 7),
                          (bit7 && !blink ? 100 : 40) + ansi_of(bg), bit7 && blink ? ";5" : "");
    } else {
        // Eight colours: a bright foreground is bold, a bright background cannot be shown.
        n = std::snprintf(out, static_cast<size_t>(size), "\x1b[0;%d;%d%s%sm",
                          30 + ansi_of(fg & 7), 40 + ansi_of(bg), fg & 8 ? ";1" : "",
                          bit7 && blink ? ";5" : "");
    }
    if (n < 0)
        return 0;
    return n < size ? n : size - 1;
}

VioColours vio_term_colours_from_env()
{
    const char *ct = std::getenv("COLORTERM");
    if (has(ct, "truecolor") || has(ct, "24bit"))
        return VIO_COLOURS_24BIT;
    const char *t = std::getenv("TERM");
    if (!t || !*t)
        return VIO_COLOURS_8;
    // Terminals known to show the bright colours 90-97 and 100-107; the rest (linux, vt*,
    // screen, ansi ...) have eight colours as their terminfo entries say.
    static const char *const SIXTEEN[] = {"256color", "16color", "direct", "xterm", "rxvt",
                                          "kitty", "alacritty", "foot", "wezterm",
                                          "konsole", "gnome", "vte", "st-"};
    for (const char *p : SIXTEEN)
        if (has(t, p))
            return VIO_COLOURS_16;
    return VIO_COLOURS_8;
}

namespace {

// Whether TERM names one of the xterm-like terminals (tmux too, under any of its names):
// they erase in the current background colour and have an alternate screen.
bool xterm_like(const char *t)
{
    if (has(t, "screen") && std::getenv("TMUX"))
        return true;
    static const char *const XTERM_LIKE[] = {"xterm", "tmux", "rxvt", "kitty", "alacritty",
                                             "foot", "wezterm", "konsole", "gnome", "vte", "st-"};
    for (const char *p : XTERM_LIKE)
        if (has(t, p))
            return true;
    return false;
}

} // namespace

bool vio_term_erase_from_env()
{
    const char *t = std::getenv("TERM");
    if (!t || !*t)
        return false;
    return std::strcmp(t, "linux") == 0 || xterm_like(t);
}

bool vio_term_alternate_from_env()
{
    const char *t = std::getenv("TERM");
    return t && *t && xterm_like(t);
}

void vio_term_set_erase(bool on) { term.erase = on; }

void vio_term_set_colours(VioColours colours)
{
    term.colours = colours;
    term.attr = NOT_KNOWN;
}

void vio_term_request_size(int rows, int cols)
{
    char req[32];
    int n = std::snprintf(req, sizeof req, "\x1b[8;%d;%dt", rows, cols);
    tty_write(req, static_cast<size_t>(n));
    tty_flush();
}

void vio_term_bell()
{
    tty_write("\a", 1);
    tty_flush();
}

void vio_term_reset()
{
    std::fill(term.shown.begin(), term.shown.end(), UNKNOWN);
    term.attr = NOT_KNOWN;
    term.row = term.col = NOT_KNOWN;
    term.visible = NOT_KNOWN;
    term.style = NOT_KNOWN;
}

void vio_term_clear(int row, int col)
{
    char seq[40];
    int n = std::snprintf(seq, sizeof seq, "\x1b[0m\x1b[2J\x1b[%d;%dH", row + 1, col + 1);
    tty_write(seq, static_cast<size_t>(n));
    tty_flush();
    vio_term_reset();
}

void vio_term_forget_cursor()
{
    term.attr = NOT_KNOWN;
    term.row = term.col = NOT_KNOWN;
    term.visible = NOT_KNOWN;
    term.style = NOT_KNOWN;
}

void vio_term_forget_rows(int top, int bottom)
{
    for (int r = std::max(top, 0); r <= bottom && r < term.rows; ++r)
        std::fill_n(term.shown.begin() + static_cast<long>(r) * term.cols, term.cols, UNKNOWN);
}

void vio_term_render(const VioFrame &f)
{
    size_t count = static_cast<size_t>(f.rows) * static_cast<size_t>(f.cols);
    if (f.rows != term.rows || f.cols != term.cols || term.shown.size() != count) {
        term.shown.assign(count, UNKNOWN);
        term.rows = f.rows;
        term.cols = f.cols;
        term.attr = NOT_KNOWN;
        term.row = term.col = NOT_KNOWN;
    }
    if (f.blink != term.blink) {
        term.blink = f.blink;
        std::fill(term.shown.begin(), term.shown.end(), UNKNOWN);
        term.attr = NOT_KNOWN;
    }
    term.out.clear();
    for (int r = 0; r < f.rows; ++r) {
        display_row(f, r);
        spoil_split_pairs(r, f.cols);
        for (int c = 0; c < f.cols; ++c) {
            size_t i = static_cast<size_t>(r) * f.cols + c;
            const VioCell &now = term.line[static_cast<size_t>(c)];
            uint64_t cell = key_of(now);
            bool wide = now.ch != ' ' && c + 1 < f.cols && term.line[static_cast<size_t>(c) + 1].ch == VIO_WIDE_TAIL;
            uint64_t tail = wide ? key_of(term.line[static_cast<size_t>(c) + 1]) : 0;
            if (term.shown[i] == cell && (!wide || term.shown[i + 1] == tail)) {
                c += wide ? 1 : 0;
                continue;
            }
            // The cursor is hidden while cells change, so it does not flicker across them.
            if (term.visible != 0) {
                term.out += "\x1b[?25l";
                term.visible = 0;
            }
            move_to(r, c);
            set_attr(now.attr);
            int changed = 0;
            int run = term.erase && now.ch == ' ' ? blank_run(f, r, c, &changed) : 0;
            if (changed >= ERASE_MIN) {
                char buf[16];
                int n = c + run == f.cols ? std::snprintf(buf, sizeof buf, "\x1b[K")
                                          : std::snprintf(buf, sizeof buf, "\x1b[%dX", run);
                term.out.append(buf, static_cast<size_t>(n));
                for (int k = 0; k < run; ++k)
                    term.shown[i + static_cast<size_t>(k)] = key_of(term.line[static_cast<size_t>(c + k)]);
                c += run - 1;  // the erase leaves the terminal's cursor where it was
                continue;
            }
            term.out += vio_cell_text(now);
            term.shown[i] = cell;
            int width = 1;
            if (wide) {
                term.shown[i + 1] = tail;
                width = 2;
            }
            // Past the last column (autowrap is off) the terminal's cursor position is unsure.
            if (c + width < f.cols)
                term.col = c + width;
            else
                term.row = term.col = NOT_KNOWN;
            c += width - 1;
        }
    }
    if (f.cursor.attr == VIO_CURSOR_HIDDEN) {
        if (term.visible != 0) {
            term.out += "\x1b[?25l";
            term.visible = 0;
        }
    } else {
        if (f.cur_row < f.rows && f.cur_col < f.cols)
            move_to(f.cur_row, f.cur_col);
        int style = style_of(f.cursor, f.cell_height);
        if (style != term.style) {
            char buf[16];
            int n = std::snprintf(buf, sizeof buf, "\x1b[%d q", style);
            term.out.append(buf, static_cast<size_t>(n));
            term.style = style;
        }
        if (term.visible != 1) {
            term.out += "\x1b[?25h";
            term.visible = 1;
        }
    }
    if (!term.out.empty())
        tty_write(term.out.data(), term.out.size());
    tty_flush();
}
