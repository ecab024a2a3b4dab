// The screen model: mode, whole-screen window, direct row writes, cursor shapes and beep.
#include "screen/screen.h"

#include "platform/dos.h"
#include "platform/utext.h"
#include "platform/vio.h"
#include "screen/mouse.h"

#include <algorithm>
#include <cstring>
#include <vector>

ScreenState scr = {};

void scr_reset_state()
{
    scr = ScreenState{};
}

void scr_init()
{
    scr.mode_class = static_cast<uint8_t>(scr_mode_class());
    scr.color_display = scr.mode_class == 1 || scr.mode_class == 3;
    scr.ega_capable = 1;
    VioModeInfo m{};
    static_cast<void>(vio_get_mode(&m)); // A mode that cannot be read stays zeroed.
    scr.rows = static_cast<int16_t>(m.row);
    scr.cols = static_cast<int16_t>(m.col);
    scr.vres = m.vres;
    if (!scr.initialised) {
        // The attribute under the cursor at start: the program leaves the screen in it.
        uint16_t row = 0, col = 0;
        VioCell cell = {' ', 0};
        uint16_t len = 1;
        // A position that cannot be read stays at the top left.
        static_cast<void>(vio_get_cur_pos(&row, &col));
        // A cell that cannot be read keeps its blank default.
        static_cast<void>(vio_read_cell_str(&cell, &len, row, col));
        scr.startup_attribute = (len == 1 && cell.attr != 0) ? cell.attr : 0x07;
    }
    // Marked first, so win_define does not run scr_init again.
    scr.initialised = true;
    // A mode change keeps the cells saved with the screen window.
    CellBuffer saved = std::move(scr.screen_window.saved);
    CellBuffer under = std::move(scr.screen_window.save_under);
    win_define(0, scr.rows - 1, 0, scr.cols - 1, 0, 0, BORDER_NONE, scr.screen_window);
    scr.screen_window.saved = std::move(saved);
    scr.screen_window.save_under = std::move(under);
    scr.screen_window.color = CLR_STARTUP;
    color_load(scr.color_display ? 1 : 0);
    color_state.color_table.slot[CLR_STARTUP] = scr.startup_attribute;
}

void scr_ensure_init()
{
    if (!scr.initialised)
        scr_init();
}

int scr_mode_class()
{
    VioModeInfo m{};
    static_cast<void>(vio_get_mode(&m)); // A mode that cannot be read stays zeroed.
    bool colour = m.type & VGMT_OTHER;
    if (m.col == 40)
        return colour ? 1 : 0;
    if (m.col == 80)
        return colour ? 3 : 2;
    return 3;
}

void scr_clear()
{
    VioCell cell = {' ', color_attr(CLR_STARTUP)};
    // The screen model takes every write inside the screen.
    static_cast<void>(vio_scroll_up(0, 0, VIO_LAST, VIO_LAST, VIO_LAST, &cell));
}

void scr_put_cell(int row, int col, uint32_t ch, uint8_t attribute)
{
    if (row < 0 || col < 0)
        return;
    VioCell cell = {ch, attribute};
    // The screen model takes every write inside the screen.
    static_cast<void>(vio_wrt_cell_str(&cell, 1, static_cast<uint16_t>(row), static_cast<uint16_t>(col)));
}

int scr_put_text(int row, int col, uint8_t attribute, int count, const char *text)
{
    if (count <= 0 || !text || row < 0 || col < 0)
        return 0;
    // A text takes at most one cell a byte.
    std::vector<VioCell> cells(static_cast<size_t>(count));
    int n = vio_text_cells(text, static_cast<size_t>(count), attribute, cells.data(), count);
    if (n == 0)
        return 0;
    int hid = mouse_hide_on_row(row);
    // The screen model takes every write inside the screen.
    static_cast<void>(vio_wrt_cell_str(cells.data(), static_cast<uint16_t>(std::min(n, 0xFFFF)),
                                       static_cast<uint16_t>(row), static_cast<uint16_t>(col)));
    if (hid)
        mouse_show();
    return n;
}

std::string scr_fit(const char *text, int cols)
{
    if (!text)
        text = "";
    size_t len = std::strlen(text);
    size_t n = utext_fit(text, len, cols);
    std::string out(text, n);
    int used = utext_width(text, n);
    if (used < cols)
        out.append(static_cast<size_t>(cols - used), ' ');
    return out;
}

size_t scr_cut_bytes(const char *text, size_t len, size_t max_bytes)
{
    if (!text || len <= max_bytes)
        return text ? len : 0;
    // Whole characters, each with the marks that join it, while they fit.
    size_t at = 0;
    for (;;) {
        uint32_t cp = 0;
        size_t end = at + utext_next(text + at, len - at, &cp);
        while (end < len) {
            uint32_t mark = 0;
            size_t n = utext_next(text + end, len - end, &mark);
            if (!utext_is_combining(mark) && utext_glyph(mark) != 0)
                break;
            end += n;
        }
        if (end > max_bytes || end == at)
            return at;
        at = end;
    }
}

void scr_get_cursor(int *row, int *col)
{
    uint16_t r = 0, c = 0;
    // A position that cannot be read stays at the top left.
    static_cast<void>(vio_get_cur_pos(&r, &c));
    if (row)
        *row = r;
    if (col)
        *col = c;
}

void scr_set_border_color(uint8_t attribute)
{
    VioState st = {.type = VIO_STATE_OVERSCAN, .value = attribute};
    static_cast<void>(vio_set_state(&st)); // A display without the setting keeps its own.
}

void scr_beep() { dos_beep(1000, 100); }

void cur_set_shape(int shape)
{
    scr_ensure_init();
    int h = scr.rows > 0 ? scr.vres / scr.rows : 16;
    if (h < 4)
        h = 4;
    VioCursorInfo c = {.start = static_cast<uint16_t>(h - 2), .end = static_cast<uint16_t>(h - 1),
                       .width = 0, .attr = 0};
    if (shape == 1)
        c.start = 0;
    else if (shape == 2)
        c.start = static_cast<uint16_t>(h - 4);
    else if (shape == 3)
        c = {.start = 0, .end = 3, .width = 0, .attr = 0};
    static_cast<void>(vio_set_cur_type(&c)); // A terminal without cursor shapes keeps its own.
}

void cur_normal() { cur_set_shape(0); }

void cur_hide()
{
    VioCursorInfo c = {.start = 6, .end = 7, .width = 0, .attr = VIO_CURSOR_HIDDEN};
    static_cast<void>(vio_set_cur_type(&c)); // A terminal without cursor shapes keeps its own.
}
