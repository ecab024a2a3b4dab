// The screen model: mode, whole-screen window, direct row writes, cursor shapes and beep.
#include "screen/screen.h"

#include "platform/dos.h"
#include "platform/vio.h"
#include "screen/mouse.h"

#include <algorithm>
#include <cstring>

// Holds the size, class and start attribute of the display in scr, with screen_window covering the
// same area, and writes cells straight to the display. scr_init must run again after a mode
// change, since scr_ensure_init acts only on first use. Text runs go through scr_put_text, which
// takes the pointer off the row around the write; scr_put_cell leaves the pointer alone.
ScreenState scr = {};
Window screen_window = {};

void scr_init()
{
    scr.mode_class = static_cast<uint8_t>(scr_mode_class());
    scr.color_display = scr.mode_class == 1 || scr.mode_class == 3;
    scr.ega_capable = 1;
    VioModeInfo m{};
    vio_get_mode(&m);
    scr.rows = static_cast<int16_t>(m.row);
    scr.cols = static_cast<int16_t>(m.col);
    scr.vres = m.vres;
    // Only the first run samples the cell; a later one would find the program's own colours there.
    if (!scr.initialised) {
        // The attribute under the cursor at start: the program leaves the screen in it.
        uint16_t row = 0, col = 0;
        uint8_t cell[2] = {' ', 0};
        uint16_t len = 2;
        vio_get_cur_pos(&row, &col);
        vio_read_cell_str(cell, &len, row, col);
        // Attribute 0 is black on black, so it is replaced by 07h, as is a failed read.
        scr.startup_attribute = (len == 2 && cell[1] != 0) ? cell[1] : 0x07;
    }
    // Marked first, so win_define does not run scr_init again.
    scr.initialised = true;
    // A mode change keeps the cells saved with the screen window.
    CellBuffer saved = std::move(screen_window.saved);
    CellBuffer under = std::move(screen_window.save_under);
    win_define(0, scr.rows - 1, 0, scr.cols - 1, 0, 0, BORDER_NONE, screen_window);
    screen_window.saved = std::move(saved);
    screen_window.save_under = std::move(under);
    screen_window.color = CLR_STARTUP;
    color_load(scr.color_display ? 1 : 0);
    // Comes after color_load so that the loaded table cannot replace the start attribute.
    color_table.slot[CLR_STARTUP] = scr.startup_attribute;
}

void scr_ensure_init()
{
    if (!scr.initialised)
        scr_init();
}

int scr_mode_class()
{
    VioModeInfo m{};
    vio_get_mode(&m);
    bool colour = m.type & VGMT_OTHER;
    if (m.col == 40)
        return colour ? 1 : 0;
    if (m.col == 80)
        return colour ? 3 : 2;
    // Other widths count as colour whatever the type bit says, so 132 columns give class 3.
    return 3;
}

void scr_clear()
{
    uint8_t cell[2] = {' ', color_attr(CLR_STARTUP)};
    vio_scroll_up(0, 0, VIO_LAST, VIO_LAST, VIO_LAST, cell);
}

void scr_put_cell(int row, int col, uint8_t c, uint8_t attribute)
{
    // A negative position would become a huge one in the unsigned casts below.
    if (row < 0 || col < 0)
        return;
    uint8_t cell[2] = {c, attribute};
    vio_wrt_cell_str(cell, 2, static_cast<uint16_t>(row), static_cast<uint16_t>(col));
}

int scr_put_text(int mode, int row, int col, uint8_t *cells, uint8_t attribute, int count,
                 const char *text)
{
    // Room for the widest row and a little more, as the callers expect.
    constexpr int OWN_CELLS = 138;
    static uint8_t own[OWN_CELLS * 2];
    if (count < 0 || !text)
        count = 0;
    if (mode == 1 || !cells) {
        if (row < 0 || col < 0 || count == 0)
            return row;
        int hid = mouse_hide_on_row(row);
        // A terminal wider than the private buffer gets the text in pieces, so none is lost.
        for (int done = 0; done < count; done += OWN_CELLS) {
            int n = std::min(count - done, OWN_CELLS);
            for (int i = 0; i < n; ++i) {
                own[i * 2] = static_cast<uint8_t>(text[done + i]);
                own[i * 2 + 1] = attribute;
            }
            // Each piece starts where the one before ended, on the next row past the edge.
            VioModeInfo m{};
            vio_get_mode(&m);
            // Positions count cells from the top left: on a 100-column screen, 200 characters at
            // row 5, column 0 put the second piece at 500 + 138 = 638, which is row 6, column 38.
            long at = static_cast<long>(row) * m.col + col + done;
            // Stops when the next piece would start below the last row, or when the text began
            // past the right edge.
            if (done > 0 && (col >= m.col || at / m.col >= m.row))
                break;
            uint16_t r = done ? static_cast<uint16_t>(at / m.col) : static_cast<uint16_t>(row);
            uint16_t c = done ? static_cast<uint16_t>(at % m.col) : static_cast<uint16_t>(col);
            vio_wrt_cell_str(own, static_cast<uint16_t>(n * 2), r, c);
        }
        if (hid)
            mouse_show();
        return row;
    } else {
        // The caller's array needs count * 2 bytes. It is filled before the position is checked,
        // so a negative row or column still updates the cells without drawing them.
        for (int i = 0; i < count; ++i) {
            cells[i * 2] = static_cast<uint8_t>(text[i]);
            // Mode 0 keeps the attributes the caller already has in the odd bytes.
            if (mode != 0)
                cells[i * 2 + 1] = attribute;
        }
    }
    if (row < 0 || col < 0 || count == 0)
        return row;
    // Nonzero only if this call hid the pointer, so one hidden by the caller stays hidden.
    int hid = mouse_hide_on_row(row);
    vio_wrt_cell_str(cells, static_cast<uint16_t>(count * 2), static_cast<uint16_t>(row),
                     static_cast<uint16_t>(col));
    if (hid)
        mouse_show();
    return row;
}

void scr_get_cursor(int *row, int *col)
{
    uint16_t r = 0, c = 0;
    vio_get_cur_pos(&r, &c);
    if (row)
        *row = r;
    if (col)
        *col = c;
}

void scr_set_border_color(uint8_t attribute)
{
    VioState st = {.type = VIO_STATE_OVERSCAN, .value = attribute};
    vio_set_state(&st);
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
    vio_set_cur_type(&c);
}

void cur_normal() { cur_set_shape(0); }

void cur_hide()
{
    // The attribute does the hiding, not the lines; cur_set_shape brings the cursor back by
    // setting attribute 0.
    VioCursorInfo c = {.start = 6, .end = 7, .width = 0, .attr = VIO_CURSOR_HIDDEN};
    vio_set_cur_type(&c);
}
