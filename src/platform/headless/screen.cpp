// The headless screen: selection of the in-memory back end and the text dumps of it.
#include "platform/headless/screen.h"

#include "platform/vio.h"
#include "platform/vio_internal.h"

#include <algorithm>
#include <cstdio>

namespace {

// Sets up the in-memory screen and reads it back as text and attributes. Each reader fetches the
// size and cell pointer anew through geometry(), so none holds a pointer across a change of
// screen. Cells lie row after row, with row r, column c at index r * cols + c, and glyphs are
// turned into text by vio_cell_text.
struct Geometry {
    int rows;
    int cols;
    const VioCell *cells;
};

Geometry geometry()
{
    VioModeInfo m{};
    static_cast<void>(vio_get_mode(&m)); // The in-memory screen always answers.
    VioCell *buf = nullptr;
    uint32_t len = 0;
    static_cast<void>(vio_get_buf(&buf, &len)); // The same.
    return {m.row, m.col, buf};
}

} // namespace

void vio_use_headless(int rows, int cols)
{
    vio_reset_screen(rows, cols, false);
}

void headless_screen_set_mono(bool mono)
{
    // The current mode is read first so that vio_set_mode gets the same rows and columns back.
    VioModeInfo m{};
    static_cast<void>(vio_get_mode(&m)); // The in-memory screen always answers.
    m.type = mono ? 0 : VGMT_OTHER;
    static_cast<void>(vio_set_mode(&m)); // Its own size again, only the type changes.
}

void headless_screen_set_overscan(bool shown)
{
    vio_set_overscan_shown(shown);
}

std::string headless_screen_dump(bool attributes)
{
    Geometry g = geometry();
    std::string out;
    for (int r = 0; r < g.rows; ++r) {
        int end = g.cols;
        // Only the character is tested, so coloured blanks at the end of a row are cut too; an
        // all-blank row leaves just its line break.
        while (end > 0 && g.cells[static_cast<size_t>(r) * g.cols + end - 1].ch == ' ')
            --end;
        // The dump shows what the terminal shows.
        for (int c = 0; c < end; ++c)
            out += vio_cell_text(g.cells[static_cast<size_t>(r) * g.cols + c]);
        out += '\n';
    }
    if (!attributes)
        return out;
    out += "-- attributes\n";
    for (int r = 0; r < g.rows; ++r) {
        int c = 0;
        while (c < g.cols) {
            // Runs cover the full width, including blanks cut from the text. Ten cells of 07h,
            // five of 1Fh and 65 of 07h give "07x10 1Fx5 07x65".
            uint8_t a = g.cells[static_cast<size_t>(r) * g.cols + c].attr;
            int run = 1;
            while (c + run < g.cols && g.cells[static_cast<size_t>(r) * g.cols + c + run].attr == a)
                ++run;
            // The longest entry fits: a space, two hex digits, 'x', ten digits and the terminator
            // make 15 bytes.
            char buf[16];
            std::snprintf(buf, sizeof buf, "%s%02Xx%d", c ? " " : "", a, run);
            out += buf;
            c += run;
        }
        out += '\n';
    }
    return out;
}

std::string headless_screen_row(int row)
{
    Geometry g = geometry();
    std::string s;
    if (row < 0 || row >= g.rows)
        return s;
    for (int c = 0; c < g.cols; ++c)
        s += vio_cell_text(g.cells[static_cast<size_t>(row) * g.cols + c]);
    return s;
}

std::string headless_screen_text(int row, int col, int n)
{
    Geometry g = geometry();
    std::string s;
    if (row < 0 || row >= g.rows)
        return s;
    // A negative col clips the span rather than shifting it: col -2 with n 5 yields columns 0 to
    // 2.
    for (int c = std::max(col, 0); c < g.cols && c < col + n; ++c)
        s += vio_cell_text(g.cells[static_cast<size_t>(row) * g.cols + c]);
    return s;
}

uint8_t headless_screen_attr(int row, int col)
{
    Geometry g = geometry();
    // Outside the screen the answer is 0, which a cell with attribute 0 gives as well.
    if (row < 0 || row >= g.rows || col < 0 || col >= g.cols)
        return 0;
    return g.cells[static_cast<size_t>(row) * g.cols + col].attr;
}

uint32_t headless_beeps() { return vio_beep_count(); }
