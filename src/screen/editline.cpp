// The field editor: one bracketed field over a blank-padded buffer.
#include "screen/editline.h"

#include "platform/kbd.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Leaving keys without a name of their own in the keyboard module.
constexpr int16_t KEY_ALT_I = -23, KEY_ALT_D = -32, KEY_ALT_EQ = -131;

struct Field {
    Window *w;
    char *buf;
    int max_len;
    int width;
    int row;          // client row
    int col;          // client column of the field's first cell
    uint16_t flags;
    int m = 1;        // cursor column within the field, 1..width
    int scroll = 0;   // buffer position shown in the field's first cell
    bool insert = false;

    int pos() const { return scroll + m - 1; }
};

bool is_trailing_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Letters, digits, punctuation and the blank.
bool is_typable(int16_t key)
{
    return key >= ' ' && key < 127;
}

// Writes the field's cells from the scroll start in one direct write, clipped to the
// window; cells past the end of the buffer show as blanks.
void draw_field(Field &f)
{
    Window &w = *f.w;
    int screen_col = w.left + f.col;
    int count = std::min(f.width, w.right - screen_col + 1);
    if (count <= 0 || f.row < 0 || w.top + f.row > w.bottom)
        return;
    std::string cells(static_cast<size_t>(count), ' ');
    for (int i = 0; i < count; ++i) {
        int p = f.scroll + i;
        if (p >= f.max_len)
            break;
        char c = f.buf[p];
        cells[static_cast<size_t>(i)] = (f.flags & EF_MASK) && c != ' ' ? '*' : c;
    }
    scr_put_text(w.top + f.row, screen_col, color_attr(w.color), count,
                 cells.data());
}

void place_cursor(Field &f)
{
    win_goto_show(f.row, f.col + f.m - 1, *f.w);
}

// Cuts trailing white space off the buffer.
void trim(Field &f)
{
    int n = static_cast<int>(strlen(f.buf));
    while (n > 0 && is_trailing_space(f.buf[n - 1]))
        --n;
    f.buf[n] = '\0';
}

// Blank-pads the buffer to max_len again (after a refused trim).
void pad(Field &f)
{
    int n = static_cast<int>(strlen(f.buf));
    memset(f.buf + n, ' ', static_cast<size_t>(f.max_len - n));
    f.buf[f.max_len] = '\0';
}

// The last column the cursor may reach: the field's width, or less when the buffer is
// shorter than the field (the cursor never leaves the buffer).
int last_column(const Field &f)
{
    return std::max(1, std::min(f.width, f.max_len - f.scroll));
}

// Handles a leaving key: true when the input ends.
bool leave(Field &f)
{
    trim(f);
    if ((f.flags & EF_REQUIRED) && f.buf[0] == '\0') {
        scr_beep();
        pad(f);
        return false;
    }
    return true;
}

// Stores a typed character. Returns true when the input ends (the buffer is full).
bool type_char(Field &f, int16_t key)
{
    char c = static_cast<char>(key);
    if ((f.flags & EF_DIGITS) && !(c >= '0' && c <= '9')) {
        scr_beep();
        return false;
    }
    if ((f.flags & EF_UPPER) && c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    int p = f.pos();
    if (f.insert) {
        // The characters from the cursor on move right; the last one is lost.
        memmove(f.buf + p + 1, f.buf + p, static_cast<size_t>(f.max_len - p - 1));
    }
    f.buf[p] = c;
    draw_field(f);
    if (p + 1 >= f.max_len) {
        if (f.flags & EF_REQUIRED)
            return false;
        trim(f);
        return true;
    }
    if (f.m < f.width) {
        ++f.m;
    } else {
        ++f.scroll;
        draw_field(f);
    }
    return false;
}

// Reads the mouse; returns the button state only when the event differs from the last one
// the field saw (`seen`, the event as it stood when the field opened). A button still held
// from before (the press that ended the previous field) must not end this one: a
// confirmation field would accept itself unseen. The idle wait may have read the event
// already, so freshness is judged against `seen`, not against this read alone.
int read_fresh_mouse(MouseEvent &seen)
{
    int buttons = mouse_read();
    bool fresh = mouse_event.time != seen.time || mouse_event.buttons != seen.buttons ||
                 mouse_event.row != seen.row || mouse_event.col != seen.col;
    seen = mouse_event;
    return fresh ? buttons : 0;
}

// Where the field's opening bracket goes: col -1 centres the field, another negative col
// counts from the window's width.
int bracket_column(int col, int width, const Window &w)
{
    if (col == -1)
        return (w.right - w.left + 1 - width) / 2 - 1;
    if (col < 0)
        return (w.right - w.left - col) / 2 + 1;
    return col;
}

void draw_brackets(int row, int bracket, int width, const Window &w)
{
    if (w.top + row > w.bottom || row < 0)
        return;
    uint8_t a = color_attr(w.color);
    if (bracket >= 0 && w.left + bracket <= w.right)
        scr_put_text(w.top + row, w.left + bracket, a, 1, "[");
    if (bracket + width + 1 >= 0 && w.left + bracket + width + 1 <= w.right)
        scr_put_text(w.top + row, w.left + bracket + width + 1, a, 1, "]");
}

// A 01h in the buffer marks where the cursor starts; a start beyond the field scrolls it
// so the cursor shows.
void take_start_mark(Field &f)
{
    auto *start = static_cast<char *>(memchr(f.buf, 0x01, static_cast<size_t>(f.max_len)));
    if (!start)
        return;
    *start = ' ';
    int p = static_cast<int>(start - f.buf);
    if (p >= f.width)
        f.scroll = p - f.width + 1;
    f.m = p - f.scroll + 1;
}

// One mouse read while no key waits. Returns true when a press ended the input (its key in
// `result`). The press that ends the field is used up: its release must not count as a
// click in whatever runs next (a menu would choose, the list would act).
bool mouse_step(Field &f, MouseEvent &seen, int16_t &result)
{
    int button = mouse_button_down(read_fresh_mouse(seen));
    if (button == 1 && leave(f)) {
        mouse_latched = 0;
        result = KEY_ENTER;
        return true;
    }
    if (button == 2) {
        mouse_latched = 0;
        result = KEY_ESC;
        return true;
    }
    return false;
}

// The cursor keys. Returns false for any other key.
bool move_key(Field &f, int16_t key)
{
    switch (key) {
    case KEY_LEFT:
        if (f.m > 1) {
            --f.m;
        } else if (f.scroll > 0) {
            --f.scroll;
            draw_field(f);
        }
        return true;
    case KEY_RIGHT:
        if (f.m < last_column(f)) {
            ++f.m;
        } else if (f.m == f.width && f.scroll + f.m < f.max_len) {
            ++f.scroll;
            draw_field(f);
        } else {
            scr_beep();
        }
        return true;
    case KEY_HOME:
        if (f.scroll > 0) {
            f.scroll = 0;
            draw_field(f);
        }
        f.m = 1;
        return true;
    case KEY_END:
        scr_beep();
        return true;
    case KEY_TAB:
        if (f.m + 8 <= last_column(f))
            f.m += 8;
        return true;
    case KEY_SHIFT_TAB:
        if (f.m - 8 >= 1)
            f.m -= 8;
        return true;
    default:
        return false;
    }
}

// The keys that change the buffer or the mode. Returns false for any other key.
bool change_key(Field &f, int16_t key)
{
    switch (key) {
    case KEY_BACKSPACE:
        if (f.m > 1) {
            --f.m;
            f.buf[f.pos()] = ' ';
            draw_field(f);
        }
        return true;
    case KEY_DEL: {
        int p = f.pos();
        // The last character of the buffer stays as it was.
        if (p < f.max_len - 1)
            memmove(f.buf + p, f.buf + p + 1, static_cast<size_t>(f.max_len - p - 1));
        draw_field(f);
        return true;
    }
    case KEY_CTRL_END:
        memset(f.buf + f.pos(), ' ', static_cast<size_t>(f.max_len - f.pos()));
        draw_field(f);
        return true;
    case KEY_INS:
        f.insert = !f.insert;
        cur_set_shape(f.insert ? 2 : 0);
        return true;
    default:
        return false;
    }
}

// One key. Returns true when it ended the input (the key that did in `result`).
bool key_step(Field &f, int16_t key, int16_t &result)
{
    switch (key) {
    case KEY_ENTER:
    case KEY_PGUP:
    case KEY_PGDN:
    case KEY_UP:
    case KEY_DOWN:
    case KEY_ALT_D:
    case KEY_ALT_I:
    case KEY_ALT_EQ:
        if (!leave(f))
            return false;
        result = key;
        return true;
    case KEY_ESC:
        result = key;
        return true;
    default:
        break;
    }
    if (move_key(f, key) || change_key(f, key))
        return false;
    if (!is_typable(key)) {
        scr_beep();
        return false;
    }
    if (!type_char(f, key))
        return false;
    result = key;
    return true;
}

}  // namespace

int16_t edit_line(int row, int col, int width, uint8_t color, uint16_t flags, int max_len,
                  char *buffer, Window &w)
{
    if (!buffer || max_len < 1 || width < 1)
        return KEY_ESC;
    int bracket = bracket_column(col, width, w);
    uint16_t old_flags = w.write_flags;
    w.write_flags |= WF_NO_PAD;
    size_t len = strnlen(buffer, static_cast<size_t>(max_len));
    memset(buffer + len, ' ', static_cast<size_t>(max_len) - len);
    buffer[max_len] = '\0';
    if (!(flags & EF_NO_BRACKETS))
        draw_brackets(row, bracket, width, w);

    uint8_t old_color = w.color;
    w.color = color;
    Field f{.w = &w, .buf = buffer, .max_len = max_len, .width = width, .row = row,
            .col = bracket + 1, .flags = flags};
    take_start_mark(f);
    draw_field(f);
    cur_normal();
    place_cursor(f);

    int16_t result = 0;
    MouseEvent seen = mouse_event;
    keyboard_idle_reset();
    for (;;) {
        if (mouse_handle != MOUSE_NO_HANDLE && !keyboard_key_ready() && !kbd_input_ended()) {
            if (mouse_step(f, seen, result))
                break;
            keyboard_idle_wait();
            continue;
        }
        // Without a mouse the read itself waits (and gives Esc once input has ended).
        if (key_step(f, static_cast<int16_t>(keyboard_get()), result))
            break;
        place_cursor(f);
    }

    w.color = old_color;
    w.write_flags = static_cast<uint16_t>(old_flags & ~WF_NO_PAD);
    cur_hide();
    return result;
}
