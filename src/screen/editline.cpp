// The field editor: one bracketed field over a blank-padded buffer.
#include "screen/editline.h"

#include "platform/kbd.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Leaving keys without a name of their own in the keyboard module.
constexpr int KEY_ALT_I = -23, KEY_ALT_D = -32, KEY_ALT_EQ = -131;

// The field over its buffer. The buffer holds UTF-8 and is always max_len bytes long
// (blank-padded); positions are byte offsets that start a character, where a character is
// a code point with the combining marks that follow it.
struct Field {
    Window *w;
    char *buf;
    int max_len;
    int width;        // columns
    int row;          // client row
    int col;          // client column of the field's first cell
    uint16_t flags;
    int pos = 0;      // the character under the cursor
    int scroll = 0;   // the character shown in the field's first column
    bool insert = false;
};

bool is_trailing_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Any character: letters, digits, punctuation and the blank, in every script. Control
// characters and extended keys are not typed.
bool is_typable(int key)
{
    return key >= ' ' && key != 0x7F && !(key >= 0x80 && key < 0xA0) &&
           !(key >= 0xD800 && key <= 0xDFFF) && key <= 0x10FFFF;
}

// True for a code point that joins the character before it (a combining mark, or one the
// screen does not show at all, such as a variation selector).
bool joins(uint32_t cp)
{
    return utext_is_combining(cp) || utext_glyph(cp) == 0;
}

// The end of the character that starts at `at`.
int char_end(const Field &f, int at)
{
    size_t len = static_cast<size_t>(f.max_len);
    size_t i = static_cast<size_t>(at);
    if (i >= len)
        return f.max_len;
    uint32_t cp = 0;
    i += utext_next(f.buf + i, len - i, &cp);
    while (i < len) {
        size_t n = utext_next(f.buf + i, len - i, &cp);
        if (!joins(cp))
            break;
        i += n;
    }
    return static_cast<int>(i);
}

// The start of the character that ends at `at` (0 at the start).
int char_before(const Field &f, int at)
{
    int start = 0;
    for (int p = 0; p < at;) {
        start = p;
        p = char_end(f, p);
    }
    return start;
}

// Columns the character at `at` takes in the field: one for a masked character, and a mark
// with no character before it sits on a blank of its own, as the screen shows it.
int char_cols(const Field &f, int at)
{
    int end = char_end(f, at);
    if ((f.flags & EF_MASK) && f.buf[at] != ' ')
        return 1;
    int cols = utext_width(f.buf + at, static_cast<size_t>(end - at));
    uint32_t first = 0;
    utext_next(f.buf + at, static_cast<size_t>(end - at), &first);
    return cols == 0 && utext_is_combining(first) ? 1 : cols;
}

// Columns from the character at `from` to the one at `to`.
int cols_between(const Field &f, int from, int to)
{
    int cols = 0;
    for (int p = from; p < to; p = char_end(f, p))
        cols += char_cols(f, p);
    return cols;
}

// The cursor's column in the field: the width of what the field shows before it.
int cursor_column(const Field &f) { return cols_between(f, f.scroll, f.pos); }

// Scrolls the field by whole characters until the cursor's character shows whole. Returns
// true when the scroll start moved.
bool keep_visible(Field &f)
{
    int before = f.scroll;
    if (f.pos < f.scroll)
        f.scroll = f.pos;
    while (f.scroll < f.pos && cursor_column(f) + std::max(1, char_cols(f, f.pos)) > f.width)
        f.scroll = char_end(f, f.scroll);
    return f.scroll != before;
}

// Writes the field's cells from the scroll start in one direct write, clipped to the
// window: whole characters as far as they fit, blanks after them (also for a double-width
// character that would be cut by the field's right edge).
void draw_field(Field &f)
{
    Window &w = *f.w;
    int screen_col = w.left + f.col;
    int count = std::min(f.width, w.right - screen_col + 1);
    if (count <= 0 || f.row < 0 || w.top + f.row > w.bottom)
        return;
    std::string cells;
    int used = 0;
    for (int p = f.scroll; p < f.max_len;) {
        int end = char_end(f, p);
        int cols = char_cols(f, p);
        if (used + cols > count)
            break;
        if ((f.flags & EF_MASK) && f.buf[p] != ' ')
            cells += '*';
        else
            cells.append(f.buf + p, static_cast<size_t>(end - p));
        used += cols;
        p = end;
    }
    cells.append(static_cast<size_t>(count - used), ' ');
    scr_put_text(w.top + f.row, screen_col, color_attr(w.color), static_cast<int>(cells.size()),
                 cells.data());
}

void place_cursor(Field &f)
{
    win_goto_show(f.row, f.col + cursor_column(f), *f.w);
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

// Replaces the buffer from `at` on with `text` followed by as many whole characters of
// `tail` as fit, blank-padded to max_len.
void put_from(Field &f, int at, const std::string &text, const std::string &tail)
{
    size_t room = static_cast<size_t>(f.max_len - at) - text.size();
    std::string rest = text + tail.substr(0, scr_cut_bytes(tail.data(), tail.size(), room));
    rest.resize(static_cast<size_t>(f.max_len - at), ' ');
    memcpy(f.buf + at, rest.data(), rest.size());
}

// The buffer from `at` to its end.
std::string tail_from(const Field &f, int at)
{
    return std::string(f.buf + at, static_cast<size_t>(f.max_len - at));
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

// Stores a typed character. Returns true when the input ends (the buffer is full). A
// character whose bytes do not fit in the buffer from the cursor on is refused.
bool type_char(Field &f, int key)
{
    uint32_t cp = static_cast<uint32_t>(key);
    if ((f.flags & EF_DIGITS) && !(cp >= '0' && cp <= '9')) {
        scr_beep();
        return false;
    }
    if (f.flags & EF_UPPER)
        cp = utext_upper_char(cp);
    std::string bytes;
    utext_append(bytes, cp);
    int n = static_cast<int>(bytes.size());
    int p = f.pos;
    if (p + n > f.max_len) {
        scr_beep();
        return false;
    }
    // In insert mode the characters from the cursor on move right (whole characters that no
    // longer fit are lost); in overtype mode the character replaces the one under the
    // cursor. A combining mark always goes in before the cursor: it joins the character
    // before it and replaces nothing.
    if (f.insert || joins(cp))
        put_from(f, p, bytes, tail_from(f, p));
    else
        put_from(f, p, bytes, tail_from(f, char_end(f, p)));
    if (p + n >= f.max_len) {
        draw_field(f);
        if (f.flags & EF_REQUIRED)
            return false;
        trim(f);
        return true;
    }
    f.pos = p + n;
    keep_visible(f);
    draw_field(f);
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
    bool fresh = mouse.mouse_event.time != seen.time || mouse.mouse_event.buttons != seen.buttons ||
                 mouse.mouse_event.row != seen.row || mouse.mouse_event.col != seen.col;
    seen = mouse.mouse_event;
    return fresh ? buttons : 0;
}

// Where the field's opening bracket goes: col WIN_CENTRED centres the field, another negative col
// counts from the window's width.
int bracket_column(int col, int width, const Window &w)
{
    if (col == WIN_CENTRED)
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
    f.pos = static_cast<int>(start - f.buf);
    keep_visible(f);
}

// One mouse read while no key waits. Returns true when a press ended the input (its key in
// `result`). The press that ends the field is used up: its release must not count as a
// click in whatever runs next (a menu would choose, the list would act).
bool mouse_step(Field &f, MouseEvent &seen, int &result)
{
    int button = mouse_button_down(read_fresh_mouse(seen));
    if (button == 1 && leave(f)) {
        mouse.mouse_latched = 0;
        result = KEY_ENTER;
        return true;
    }
    if (button == 2) {
        mouse.mouse_latched = 0;
        result = KEY_ESC;
        return true;
    }
    return false;
}

// Moves the cursor by `cols` columns (to the right when positive) when that keeps it on a
// character inside the field and the buffer; otherwise it stays.
void move_columns(Field &f, int cols)
{
    int target = cursor_column(f) + cols;
    if (target < 0)
        return;
    int p = f.pos, c = cursor_column(f);
    while (c < target && p < f.max_len) {
        c += char_cols(f, p);
        p = char_end(f, p);
    }
    while (c > target && p > f.scroll) {
        p = char_before(f, p);
        c -= char_cols(f, p);
    }
    if (p < f.max_len && c + std::max(1, char_cols(f, p)) <= f.width)
        f.pos = p;
}

// The cursor keys. Returns false for any other key.
bool move_key(Field &f, int key)
{
    switch (key) {
    case KEY_LEFT:
        if (f.pos > 0) {
            f.pos = char_before(f, f.pos);
            if (keep_visible(f))
                draw_field(f);
        }
        return true;
    case KEY_RIGHT: {
        int next = char_end(f, f.pos);
        if (next < f.max_len) {
            f.pos = next;
            if (keep_visible(f))
                draw_field(f);
        } else {
            scr_beep();
        }
        return true;
    }
    case KEY_HOME:
        f.pos = 0;
        if (keep_visible(f))
            draw_field(f);
        return true;
    case KEY_END:
        scr_beep();
        return true;
    case KEY_TAB:
        move_columns(f, 8);
        return true;
    case KEY_SHIFT_TAB:
        move_columns(f, -8);
        return true;
    default:
        return false;
    }
}

// The keys that change the buffer or the mode. Returns false for any other key.
bool change_key(Field &f, int key)
{
    switch (key) {
    case KEY_BACKSPACE:
        // The character left of the cursor becomes blanks, as many as its columns, so that
        // nothing after it moves on the screen; the cursor goes onto it.
        if (f.pos > f.scroll) {
            int p = char_before(f, f.pos);
            int blanks = std::max(1, utext_width(f.buf + p, static_cast<size_t>(f.pos - p)));
            put_from(f, p, std::string(static_cast<size_t>(blanks), ' '), tail_from(f, f.pos));
            f.pos = p;
            draw_field(f);
        }
        return true;
    case KEY_DEL: {
        // The characters after the cursor move left over it. The buffer's last character
        // stays as it was when the bytes freed at the end can hold it, as it always has.
        int end = char_end(f, f.pos);
        if (end < f.max_len) {
            int last = char_before(f, f.max_len);
            std::string last_char(f.buf + last, static_cast<size_t>(f.max_len - last));
            std::string moved = tail_from(f, end);
            size_t freed = static_cast<size_t>(end - f.pos);
            if (last_char.size() <= freed)
                moved += std::string(freed - last_char.size(), ' ') + last_char;
            put_from(f, f.pos, "", moved);
        }
        draw_field(f);
        return true;
    }
    case KEY_CTRL_END:
        memset(f.buf + f.pos, ' ', static_cast<size_t>(f.max_len - f.pos));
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
bool key_step(Field &f, int key, int &result)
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

int edit_line(int row, int col, int width, uint8_t color, uint16_t flags, int max_len,
              char *buffer, Window &w)
{
    if (!buffer || max_len < 1 || width < 1)
        return KEY_ESC;
    int bracket = bracket_column(col, width, w);
    uint16_t old_flags = w.write_flags;
    w.write_flags |= WF_NO_PAD;
    // An initial text longer than the buffer is cut before the character it would split.
    size_t len = strnlen(buffer, static_cast<size_t>(max_len) + 1);
    if (len > static_cast<size_t>(max_len)) {
        len = static_cast<size_t>(max_len);
        while (len > 0 && (static_cast<unsigned char>(buffer[len]) & 0xC0) == 0x80)
            --len;
    }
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

    int result = 0;
    MouseEvent seen = mouse.mouse_event;
    keyboard_idle_reset();
    for (;;) {
        if (mouse.mouse_handle != MOUSE_NO_HANDLE && !keyboard_key_ready() && !kbd_input_ended()) {
            if (mouse_step(f, seen, result))
                break;
            keyboard_idle_wait();
            continue;
        }
        // Without a mouse the read itself waits (and gives Esc once input has ended).
        if (key_step(f, keyboard_get(), result))
            break;
        place_cursor(f);
    }

    w.color = old_color;
    w.write_flags = static_cast<uint16_t>(old_flags & ~WF_NO_PAD);
    cur_hide();
    return result;
}
