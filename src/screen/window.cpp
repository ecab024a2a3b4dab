// Windows: definition and frame, opening and closing with the screen saved under them,
// pop-ups with shadows, writing with word wrap, and regions of cells.
#include "screen/window.h"

#include "platform/cp437.h"
#include "platform/utext.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

// Turns window operations into cell writes on the screen model, through the scr_put calls and the
// vio calls. A Window holds one rectangle that is read either as the frame or as the client area
// inside border and margins, and win_set_client_mode shifts it in place between the two. Saving,
// restoring and border drawing switch to the frame and put the caller's mode back afterwards. A
// window is defined first, then opened, which leaves it in client mode ready for writing, and
// closed at the end. The cursor is relative to whichever rectangle is current, and writers fold it
// back inside before they draw.
const BorderStyle BORDER_SINGLE_STYLE = {0, 0xC4, 0xB3, 0xDA, 0xBF, 0xD9, 0xC0};
const BorderStyle BORDER_DOUBLE_STYLE = {0, 0xCD, 0xBA, 0xC9, 0xBB, 0xBC, 0xC8};

namespace {

struct WindowState {
    // Set only while popup_open opens its window: win_open then moves the border in.
    bool popup_inset = false;
};
WindowState window_state;

int16_t i16(int v) { return static_cast<int16_t>(v); }

// A style whose horizontal byte is 0 counts as no border, so no edge cells are reserved for it.
// win_draw_border makes the same test and draws nothing then.
bool bordered(const Window &w) { return w.border && w.border->horizontal != 0; }

// Both edges are inclusive: left 10 and right 19 make 10 columns. An empty or inverted rectangle
// gives zero or a negative number, which callers have to test for.
int width_of(const Window &w) { return w.right - w.left + 1; }
int height_of(const Window &w) { return w.bottom - w.top + 1; }

uint8_t text_attr(const Window &w) { return color_attr(w.color); }

// One cell at a position relative to the window's current rectangle: `c` is a code page 437
// glyph byte (frames, lines, ASCII).
void put_cell_at(const Window &w, int row, int col, uint8_t c, uint8_t attr)
{
    scr_put_cell(w.top + row, w.left + col, c == 0 ? ' ' : cp437_to_unicode(c), attr);
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads or writes the current rectangle row by row through `buf`, at most `size` cells.
void transfer_rect(const Window &w, VioCell *buf, size_t size, bool write)
{
    // The buffer has no row gaps: a row starts at (r - top) * width. Cells must therefore go back
    // into a rectangle of the width they were read from, or the rows shift. A row that does not
    // fit whole ends the copy, so 25 cells at width 10 move two rows.
    int wd = width_of(w);
    if (wd <= 0 || w.top < 0 || w.left < 0)
        return;
    size_t at = 0;
    for (int r = w.top; r <= w.bottom; ++r) {
        size_t n = static_cast<size_t>(wd);
        if (at + n > size)
            break;
        // The read call gets the address of len, so the step to the next row uses n and does not
        // depend on what the call leaves there.
        uint16_t len = static_cast<uint16_t>(n);
        if (write)
            // The screen model takes every write inside the screen.
            static_cast<void>(vio_wrt_cell_str(buf + at, len, static_cast<uint16_t>(r), static_cast<uint16_t>(w.left)));
        else
            // The cells of the screen model can always be read.
            static_cast<void>(vio_read_cell_str(buf + at, &len, static_cast<uint16_t>(r), static_cast<uint16_t>(w.left)));
        at += n;
    }
}

// Blanks a rectangle (screen coordinates) with an attribute.
void blank_rect(int top, int left, int bottom, int right, uint8_t attr)
{
    // A negative coordinate would become a large number in the casts to uint16_t below, so such a
    // rectangle is left alone.
    if (top < 0 || left < 0 || bottom < top || right < left)
        return;
    VioCell cell = {' ', attr};
    // The screen model takes every write inside the screen.
    static_cast<void>(vio_scroll_up(static_cast<uint16_t>(top), static_cast<uint16_t>(left),
                                    static_cast<uint16_t>(bottom), static_cast<uint16_t>(right),
                                    VIO_LAST, &cell));
}

size_t rect_cells(const Window &w)
{
    int wd = width_of(w), h = height_of(w);
    // Both sides are tested because two negative ones would multiply to a positive size: -2 by -3
    // would ask for 6 cells.
    return wd > 0 && h > 0 ? static_cast<size_t>(wd) * static_cast<size_t>(h) : 0;
}

// Region size in cells of the window as it currently stands.
int region_cells(int region, const Window &w)
{
    int wd = width_of(w), h = height_of(w);
    int n;
    switch (region) {
    case REGION_CELL: n = 1; break;
    // Counted from the cursor to the right edge: width 20 with the cursor in column 15 leaves 5. A
    // cursor beyond the edge gives a negative number, which becomes 0 at the return.
    case REGION_ROW_REST: n = wd - w.cur_col; break;
    case REGION_ROW: n = wd; break;
    case REGION_ALL: n = h * wd; break;
    default: n = 0; break;
    }
    return n > 0 ? n : 0;
}

int restore_saved(Window &w, bool keep)
{
    // An empty buffer stands for nothing saved, so a window that was saved with no cells reports
    // failure here too.
    if (w.saved.empty())
        return WIN_FAILED;
    uint8_t mode = w.client_mode;
    win_set_client_mode(0, w);
    transfer_rect(w, w.saved.data(), w.saved.size(), true);
    win_set_client_mode(mode, w);
    // Swapping with a temporary gives the memory back at once, where clear() would keep the
    // capacity.
    if (!keep)
        CellBuffer().swap(w.saved);
    return 0;
}

} // namespace

void win_reset_state()
{
    window_state = WindowState{};
}

// ---- Definition and frame ----

void win_define(int top, int bottom, int left, int right, int margin_left, int margin_right,
                const BorderStyle *border, Window &w)
{
    // The clamps below read scr.rows and scr.cols, so the screen must be set up first.
    scr_ensure_init();
    // Top and left are only raised and bottom and right only lowered. A window wholly off the
    // screen therefore ends up inverted: on 80 columns, left 85 and right 90 become 85 and 79.
    // win_open relies on this to refuse it.
    w.top = i16(std::max(top, 0));
    w.left = i16(std::max(left, 0));
    w.bottom = i16(std::min(bottom, scr.rows - 1));
    w.right = i16(std::min(right, scr.cols - 1));
    w.cur_row = w.cur_col = 0;
    w.color = w.border_color = CLR_NEW_WINDOW;
    w.write_flags = WF_WRAP;
    w.margin_left = i16(margin_left);
    w.margin_right = i16(margin_right);
    w.border = border;
    w.client_mode = 0;
    // Cells saved for an earlier rectangle would not match the new one, so they are dropped here
    // and in save_under below.
    CellBuffer().swap(w.saved);
    w.title = nullptr;
    CellBuffer().swap(w.save_under);
    w.restore_on_close = 0;
}

void win_define_box(int top, int left, int height, int width, const BorderStyle *border,
                    Window &w)
{
    // The far edges are inclusive, hence the - 1: top 5 with height 3 covers rows 5 to 7.
    win_define(top, top + height - 1, left, left + width - 1, 1, 1, border, w);
}

int win_set_client_mode(int mode, Window &w)
{
    if (mode != 0 && mode != 1)
        return WIN_FAILED;
    // Without this test a repeated request would shift the rectangle a second time.
    if (mode == w.client_mode)
        return 1;
    // With a border and margins of 1, a frame of columns 10 to 49 and rows 5 to 10 becomes a
    // client area of columns 12 to 47 and rows 6 to 9. The way back adds the same amounts, so
    // border and margins must not change while the window is in client mode. The cursor is not
    // converted and names another cell after the switch.
    int d = mode == 1 ? 1 : -1;   // inwards for the client area, outwards for the frame
    w.left = i16(w.left + d * w.margin_left);
    w.right = i16(w.right - d * w.margin_right);
    if (bordered(w)) {
        w.top = i16(w.top + d);
        w.left = i16(w.left + d);
        w.bottom = i16(w.bottom - d);
        w.right = i16(w.right - d);
    }
    w.client_mode = static_cast<uint8_t>(mode);
    return 1;
}

void win_set_rect(int top, int left, int height, int width, Window &w)
{
    scr_ensure_init();
    uint8_t mode = w.client_mode;
    // Going to frame mode first makes the last call shift the new rectangle inwards when the
    // window was in client mode.
    win_set_client_mode(0, w);
    w.top = i16(std::max(top, 0));
    w.left = i16(std::max(left, 0));
    w.bottom = i16(std::min(top + height - 1, scr.rows - 1));
    w.right = i16(std::min(left + width - 1, scr.cols - 1));
    win_set_client_mode(mode, w);
}

void win_copy(const Window &source, Window &destination)
{
    if (&source != &destination)
        destination = source;
}

int win_open(Window &w)
{
    scr_ensure_init();
    win_set_client_mode(0, w);
    if (w.top < 0 || w.bottom < 0 || w.left < 0 || w.right < 0)
        return 0;
    // Clamped again because the screen may have become smaller since the window was defined.
    w.right = i16(std::min<int>(w.right, scr.cols - 1));
    w.bottom = i16(std::min<int>(w.bottom, scr.rows - 1));
    int b = bordered(w) ? 2 : 0;
    // Leaves room for at least one client cell. With a border and margins of 1 the frame needs 5
    // columns and 3 rows.
    if (w.right - w.left - w.margin_left - w.margin_right - b < 0 || w.bottom - w.top - b < 0)
        return 0;
    if (w.restore_on_close == 1) {
        try {
            // The cells must be read before win_clear overwrites them. The local buffer is swapped
            // in only when filled, so running out of memory leaves save_under as it was and the
            // screen untouched.
            CellBuffer under(rect_cells(w));
            transfer_rect(w, under.data(), under.size(), false);
            w.save_under.swap(under);
        } catch (const std::bad_alloc &) {
            return 0;
        }
    }
    win_clear(w);
    // win_clear has already coloured the full frame, so a band of that colour stays around the
    // smaller border. A pop-up of 10 rows by 40 columns gets a border of 8 by 34, while save_under
    // still holds the full size.
    if (window_state.popup_inset)
        win_set_rect(w.top + 1, w.left + 3, height_of(w) - 2, width_of(w) - 6, w);
    win_draw_border(w, w.border);
    win_set_client_mode(1, w);
    return 1;
}

int win_close(Window &w)
{
    win_set_client_mode(0, w);
    if (w.restore_on_close == 1) {
        // This is the case when the window was not opened or has been closed already, since a
        // close releases the buffer. Nothing is drawn.
        if (w.save_under.empty()) {
            w.cur_row = w.cur_col = 0;
            return WIN_FAILED;
        }
        transfer_rect(w, w.save_under.data(), w.save_under.size(), true);
        CellBuffer().swap(w.save_under);
        w.cur_row = w.cur_col = 0;
        return 0;
    }
    blank_rect(w.top, w.left, w.bottom, w.right, color_attr(CLR_STARTUP));
    w.cur_row = 0;
    return 0;
}

int win_save(Window &w)
{
    uint8_t mode = w.client_mode;
    win_set_client_mode(0, w);
    int rc = 0;
    try {
        CellBuffer buf(rect_cells(w));
        transfer_rect(w, buf.data(), buf.size(), false);
        // Swapped in only after a complete read, so cells saved earlier survive a lack of memory.
        w.saved.swap(buf);
    } catch (const std::bad_alloc &) {
        rc = WIN_FAILED;
    }
    win_set_client_mode(mode, w);
    return rc;
}

int win_restore(Window &w) { return restore_saved(w, false); }

int win_restore_keep(Window &w) { return restore_saved(w, true); }

Popup *popup_open(uint8_t shadow_slot, Window &w)
{
    scr_ensure_init();
    win_set_client_mode(0, w);
    // Allocated before anything is drawn, so a null return leaves the screen unchanged.
    Popup *p = new (std::nothrow) Popup{};
    if (!p)
        return nullptr;
    // The full frame is recorded now because win_open shrinks the rectangle, and popup_close needs
    // the original one.
    p->top = w.top;
    p->left = w.left;
    p->height = i16(height_of(w));
    p->width = i16(width_of(w));
    if (scr.color_display) {
        // For a frame of rows 5 to 10 and columns 10 to 29, the right strip is column 30, rows 6
        // to 11, and the bottom strip is row 11, columns 12 to 29. The strips do not overlap, so
        // they can be restored in either order. A strip beyond the screen edge is empty and draws
        // nothing.
        win_define(w.top + 1, w.bottom + 1, w.right + 1, w.right + 1, 0, 0, BORDER_NONE,
                   p->right_strip);
        win_define(w.bottom + 1, w.bottom + 1, w.left + 2, w.right, 0, 0, BORDER_NONE,
                   p->bottom_strip);
        for (Window *strip : {&p->right_strip, &p->bottom_strip}) {
            // Saving has to come before the recolouring, or popup_close would put the shadow back
            // instead of the original attributes.
            win_save(*strip);
            win_set_attr(shadow_slot, REGION_ALL, *strip);
        }
    }
    // Raised around this one call only, so windows opened in the ordinary way keep their border on
    // the frame.
    window_state.popup_inset = true;
    win_open(w);
    window_state.popup_inset = false;
    return p;
}

void popup_close(Window &w, Popup *popup)
{
    if (!popup) {
        win_close(w);
        return;
    }
    // save_under was read from the full frame, so that frame must be back before win_close copies
    // it out; the inset width would shift the rows.
    win_set_rect(popup->top, popup->left, popup->height, popup->width, w);
    win_close(w);
    if (scr.color_display) {
        win_restore_keep(popup->right_strip);
        CellBuffer().swap(popup->right_strip.saved);
        win_restore_keep(popup->bottom_strip);
        CellBuffer().swap(popup->bottom_strip.saved);
    }
    delete popup;
}

void win_clear(Window &w)
{
    // In client mode the border and margins stay as they are; win_open calls this in frame mode,
    // so they take the colour too. cur_col is not reset, so code that writes next should set the
    // column.
    blank_rect(w.top, w.left, w.bottom, std::min<int>(w.right, scr.cols - 1), text_attr(w));
    w.cur_row = 0;
}

void win_draw_border(Window &w, const BorderStyle *border)
{
    if (!border || border->horizontal == 0)
        return;
    // Cursor, colour and mode are borrowed for the drawing and put back at the end, so a border
    // can be redrawn between two writes.
    int16_t row = w.cur_row, col = w.cur_col;
    uint8_t color = w.color, mode = w.client_mode;
    win_set_client_mode(0, w);
    // Set in the window itself because win_write_line takes the title's attribute from w.color as
    // well.
    w.color = w.border_color;
    uint8_t a = text_attr(w);
    int wd = width_of(w), h = height_of(w);
    put_cell_at(w, 0, 0, border->top_left, a);
    for (int c = 1; c <= wd - 2; ++c)
        put_cell_at(w, 0, c, border->horizontal, a);
    put_cell_at(w, 0, wd - 1, border->top_right, a);
    for (int r = 1; r <= h - 2; ++r)
        put_cell_at(w, r, wd - 1, border->vertical, a);
    put_cell_at(w, h - 1, wd - 1, border->bottom_right, a);
    for (int r = 1; r <= h - 2; ++r)
        put_cell_at(w, r, 0, border->vertical, a);
    put_cell_at(w, h - 1, 0, border->bottom_left, a);
    for (int c = 1; c <= wd - 2; ++c)
        put_cell_at(w, h - 1, c, border->horizontal, a);
    if (w.title) {
        // Word wrap may leave words of the title out; the edge behind them stays drawn.
        uint16_t flags = w.write_flags;
        w.write_flags = static_cast<uint16_t>(flags | WF_NO_PAD);
        w.cur_row = 0;
        w.cur_col = 1;
        // Starting in column 1 with at most wd - 2 columns keeps both corners: a frame 20 wide
        // shows up to 18 columns of title. It is written after the edge because it replaces part
        // of it.
        win_write_line(std::min(utext_width(w.title, std::strlen(w.title)), wd - 2), w, w.title);
        w.write_flags = flags;
    }
    w.cur_row = row;
    w.cur_col = col;
    w.color = color;
    win_set_client_mode(mode, w);
}

// ---- Cursor ----

void win_goto(int row, int col, Window &w)
{
    w.cur_row = i16(row);
    w.cur_col = i16(col);
}

void win_goto_show(int row, int col, Window &w)
{
    win_goto(row, col, w);
    win_show_cursor(w);
}

void win_show_cursor(const Window &w)
{
    int r = w.top + w.cur_row, c = w.left + w.cur_col;
    if (r >= 0 && c >= 0)
        // The screen model takes every write inside the screen.
        static_cast<void>(vio_set_cur_pos(static_cast<uint16_t>(r), static_cast<uint16_t>(c)));
}

int win_fit_cursor(Window &w)
{
    int wd = width_of(w);
    if (wd <= 0) {
        // A rectangle without columns holds no cursor.
        w.cur_row = i16(w.bottom - w.top + 1);
        w.cur_col = 0;
        return 0;
    }
    // A column past the edge carries into rows: at width 20, row 2 and column 45 become row 4 and
    // column 5. Division rounds towards zero, so column -3 stays negative and is set to 0 below.
    w.cur_row = i16(w.cur_row + w.cur_col / wd);
    w.cur_col = i16(w.cur_col % wd);
    if (w.cur_col < 0)
        w.cur_col = 0;
    if (w.cur_row < 0)
        w.cur_row = 0;
    if (w.top + w.cur_row > w.bottom) {
        // The parked position lies below the rectangle itself, so further calls also return 0
        // until the cursor is moved.
        w.cur_row = i16(w.bottom - w.top + 1);
        w.cur_col = 0;
        return 0;
    }
    return 1;
}

// ---- Writing ----

const char *win_write_line(int width, Window &w, const char *text)
{
    // n counts the bytes to draw in this row, and rest is where the next row goes on. next_line
    // moves the cursor down, and pad blanks the columns behind the text.
    size_t n = 0;
    bool next_line = false, ended = false, pad = true;
    const char *rest = text;
    if (!text)
        return nullptr;
    if (width <= 0) {
        // No column is left: nothing is drawn, and the whole text is handed back for the next row.
        next_line = true;
        pad = false;
    } else {
        // The widest start of the line that fits; a character is never split.
        size_t line = std::strcspn(text, "\n");
        size_t k = utext_fit(text, line, width);
        // Also true when the text fills the width exactly. Ten letters at width 10 then end with
        // the cursor on the next row, whereas three letters leave it behind the third.
        bool full = k < line || utext_width(text, k) >= width;
        if (!full && text[k] == '\0') {
            n = k;
            ended = true;
        } else if (!full) {
            n = k;
            next_line = true;
            rest = text + k + 1;
            ended = *rest == '\0';
        } else {
            n = k;
            next_line = true;
            char c = text[k];
            if (c == '\0') {
                ended = true;
            } else if (!(w.write_flags & WF_WRAP)) {
                rest = text + k;
            } else if (is_space(c)) {
                rest = text + k + 1;
                // Blanks after a wrap point are skipped so that the next row does not begin with
                // them. After a newline they are kept as part of the new line.
                if (c != '\n')
                    while (*rest == ' ')
                        ++rest;
                // Only white space was left: the text is used up, the next row untouched.
                ended = *rest == '\0';
            } else {
                // Goes back to the last blank: "hello world" at width 8 stops inside "world", so
                // "hello " is drawn and "world" is returned.
                size_t j = k;
                while (j > 0 && text[j - 1] != ' ')
                    --j;
                if (j > 0) {
                    n = j;
                    rest = text + j;
                } else if (w.cur_col != 0) {
                    // The word starts on the next row; this one is left as it is.
                    n = 0;
                    rest = text;
                    pad = false;
                } else {
                    // At column 0 the next row would offer no more room, so moving the word on
                    // would repeat without end. It is cut instead: 25 letters at width 10 come out
                    // as 10, 10 and 5.
                    rest = text + k;
                }
            }
        }
        uint8_t a = text_attr(w);
        int row = w.top + w.cur_row, col = w.left + w.cur_col;
        // n is in bytes but the result is in columns, and padding must go on from the column.
        int cols = n > 0 ? scr_put_text(row, col, a, static_cast<int>(n), text) : 0;
        if (pad && !(w.write_flags & WF_NO_PAD))
            for (int i = cols; i < width; ++i)
                scr_put_cell(row, col + i, ' ', a);
    }
    // The rest is dropped in this mode, so a win_write loop ends after a single row.
    if (w.write_flags & WF_NO_ADVANCE) {
        if (w.write_flags & WF_SHOW_CURSOR)
            win_show_cursor(w);
        return nullptr;
    }
    w.cur_col = i16(w.cur_col + utext_width(text, n));
    if (next_line) {
        w.cur_row = i16(w.cur_row + 1);
        w.cur_col = 0;
    }
    if (w.write_flags & WF_SHOW_CURSOR)
        win_show_cursor(w);
    return ended ? nullptr : rest;
}

const char *win_write(const char *text, Window &w)
{
    scr_ensure_init();
    while (text) {
        // Folding comes first because the cursor may stand past the right edge. A cursor below the
        // last row ends the loop, and the returned rest lets the caller go on after clearing.
        if (!win_fit_cursor(w))
            return text;
        text = win_write_line(w.right - w.left - w.cur_col + 1, w, text);
    }
    return nullptr;
}

const char *win_write_at(int row, int col, Window &w, const char *text)
{
    if (!text)
        return nullptr;
    // Free columns beside the text: 11 columns in a window of 30 leave 19, so centred text starts
    // in column 9 and right-aligned text in column 19. Text wider than the window goes negative
    // and starts in column 0.
    int s = width_of(w) - utext_width(text, std::strlen(text));
    if (col == WIN_CENTRED)
        col = s / 2;
    else if (col == WIN_RIGHT_ALIGNED)
        col = s;
    if (col < 0)
        col = 0;
    win_goto(row, col, w);
    return win_write(text, w);
}

const char *win_printf(Window &w, const char *format, ...)
{
    // Four bytes a character and the terminator. The buffer is static because the returned rest
    // points into it. That rest holds only until the next win_printf and must not be passed to it
    // as an argument.
    static char buf[MAX_COLS * 4 + 1];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0)
        return nullptr;
    // A result cut by the buffer drops the start of a character left at its end.
    if (static_cast<size_t>(n) >= sizeof buf) {
        size_t len = sizeof buf - 1;
        size_t lead = len;
        // Steps back over UTF-8 continuation bytes to the lead byte, whose value tells how many
        // bytes the character needs. If the buffer ends in two bytes of a three-byte character, 2
        // is less than 3 and the text is ended at the lead byte; a complete character stays.
        while (lead > 0 && len - lead < 4 && (static_cast<unsigned char>(buf[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            unsigned char b = static_cast<unsigned char>(buf[lead - 1]);
            size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (len - (lead - 1) < need)
                buf[lead - 1] = '\0';
        }
    }
    return win_write(buf, w);
}

int win_put_run(uint8_t c, int n, Window &w)
{
    if (n < 0)
        return WIN_FAILED;
    uint8_t a = text_attr(w);
    for (int i = 0; i < n; ++i)
        put_cell_at(w, w.cur_row, w.cur_col + i, c, a);
    return 1;
}

int win_put_chars(uint8_t c, int n, Window &w)
{
    if (n <= 0)
        return 1;
    if (!win_fit_cursor(w))
        return 0;
    while (n > 0) {
        // One run per row: width 20, cursor in column 15 and n = 30 draw 5, 20 and 5.
        int k = std::min(n, w.right - w.left - w.cur_col + 1);
        win_put_run(c, k, w);
        w.cur_col = i16(w.cur_col + k);
        n -= k;
        // Also reached after the last character, so 0 is returned when the run exactly fills the
        // rectangle, although nothing was lost.
        if (!win_fit_cursor(w))
            return 0;
    }
    return 1;
}

int win_put_chars_down(uint8_t c, int n, Window &w)
{
    if (n <= 0)
        return 1;
    if (!win_fit_cursor(w))
        return 0;
    for (int i = 0; i < n; ++i) {
        win_put_run(c, 1, w);
        w.cur_row = i16(w.cur_row + 1);
        // In three rows, four characters from row 1, column 0 fill rows 1 and 2, then rows 0 and 1
        // of column 1. Filling the last column parks the cursor as win_fit_cursor does.
        if (w.top + w.cur_row > w.bottom) {
            if (w.left + w.cur_col >= w.right) {
                w.cur_row = i16(w.bottom - w.top + 1);
                w.cur_col = 0;
                return 0;
            }
            w.cur_col = i16(w.cur_col + 1);
            w.cur_row = 0;
        }
    }
    return 1;
}

int win_put_char(uint8_t c, Window &w)
{
    if (!(w.write_flags & WF_NO_ADVANCE))
        return win_put_chars(c, 1, w);
    if (!win_fit_cursor(w))
        return 0;
    // win_put_run leaves the cursor alone, which is what WF_NO_ADVANCE asks for.
    win_put_run(c, 1, w);
    return 1;
}

// ---- Regions, attributes and reading back ----

int win_region_cells(int mode, int region, Window &w)
{
    uint8_t was = w.client_mode;
    // A bad mode returns before the rectangle has been touched, so there is nothing to switch
    // back.
    if (win_set_client_mode(mode, w) < 0)
        return 0;
    int cells = region_cells(region, w);
    win_set_client_mode(was, w);
    return cells;
}

int win_cells(int region, int direction, Window &w, VioCell *buffer)
{
    if ((direction != 0 && direction != 1) || !buffer)
        return 0;
    // The count is taken in client mode, while REGION_ALL moves the current rectangle. For a 40 by
    // 10 frame with border and margins of 1, frame mode returns 288 but moves 400 cells.
    int cells = win_region_cells(1, region, w);
    bool write = direction == 1;
    int row = w.top + w.cur_row;
    auto one = [&](int r, int c, int len) {
        if (r < 0 || c < 0 || len <= 0)
            return;
        uint16_t n = static_cast<uint16_t>(len);
        if (write)
            // The screen model takes every write inside the screen.
            static_cast<void>(vio_wrt_cell_str(buffer, n, static_cast<uint16_t>(r), static_cast<uint16_t>(c)));
        else
            // The cells of the screen model can always be read.
            static_cast<void>(vio_read_cell_str(buffer, &n, static_cast<uint16_t>(r), static_cast<uint16_t>(c)));
    };
    switch (region) {
    case REGION_CELL:
    case REGION_ROW_REST: one(row, w.left + w.cur_col, cells); break;
    case REGION_ROW: one(row, w.left, cells); break;
    case REGION_ALL: transfer_rect(w, buffer, rect_cells(w), write); break;
    default: return 0;
    }
    return cells;
}

int win_set_attr(uint8_t slot, int region, Window &w)
{
    int cells = win_region_cells(w.client_mode, region, w);
    if (cells <= 0)
        return 0;
    CellBuffer buf;
    try {
        // The larger of both counts is taken because win_cells moves the client count for row
        // regions and the current rectangle for REGION_ALL.
        buf.assign(static_cast<size_t>(std::max(cells, win_region_cells(1, region, w))), VioCell{' ', 0});
    } catch (const std::bad_alloc &) {
        return WIN_FAILED;
    }
    uint8_t a = color_attr(slot);
    // The cells are read first so that writing them back changes only the attribute.
    win_cells(region, 0, w, buf.data());
    for (VioCell &c : buf)
        c.attr = a;
    win_cells(region, 1, w, buf.data());
    return 0;
}

int win_set_attr_next(uint8_t slot, Window &w)
{
    win_set_attr(slot, REGION_CELL, w);
    uint16_t f = w.write_flags;
    if (f != 0 && f != WF_NO_ADVANCE)
        w.cur_col = i16(w.cur_col + 1);
    return win_fit_cursor(w);
}

int win_text(int region, int direction, Window &w, char *text)
{
    if ((direction != 0 && direction != 1) || !text)
        return 0;
    // Sized for what win_cells moves in either mode.
    int size = std::max(win_region_cells(w.client_mode, region, w), win_region_cells(1, region, w));
    if (size <= 0) {
        if (direction == 0)
            text[0] = '\0';
        return 0;
    }
    CellBuffer buf;
    try {
        // Filled with blanks in the window's attribute before any text or screen cells go in.
        buf.assign(static_cast<size_t>(size), VioCell{' ', text_attr(w)});
    } catch (const std::bad_alloc &) {
        return WIN_FAILED;
    }
    int cells = win_region_cells(1, region, w);
    int handled;
    if (direction == 1) {
        handled = vio_text_cells(text, std::strlen(text), text_attr(w), buf.data(), cells);
        win_cells(region, 1, w, buf.data());
    } else {
        win_cells(region, 0, w, buf.data());
        size_t at = 0;
        for (int i = 0; i < cells; ++i) {
            std::string t = vio_cell_text(buf[static_cast<size_t>(i)]);
            uint32_t first = 0;
            // A cell's text can be longer than four bytes; cutting it to its first character keeps
            // to the caller's buffer rule, so 80 cells need at most 321 bytes with the terminator.
            if (t.size() > 4)
                t.resize(utext_next(t.data(), t.size(), &first));
            std::memcpy(text + at, t.data(), t.size());
            at += t.size();
        }
        text[at] = '\0';
        handled = cells;
    }
    return handled;
}

uint8_t win_get_attr(Window &w)
{
    // Starts at zero so that a cursor at a negative screen position, where win_cells reads
    // nothing, yields the default attribute.
    VioCell cell = {0, 0};
    win_cells(REGION_CELL, 0, w, &cell);
    return cell.attr ? cell.attr : 0x07;
}

uint32_t win_get_char(Window &w)
{
    // The zero start is what the caller gets when the cursor's screen position is negative and
    // nothing is read.
    VioCell cell = {0, 0};
    win_cells(REGION_CELL, 0, w, &cell);
    return cell.ch;
}
