// The row editor of the list view: the cursor row's command field loaded from and stored
// into its entry, typing, and the editing keys.
#include "filelist/listview_internal.h"

#include "filelist/layout.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/video.h"

#include <algorithm>
#include <cstring>
#include <string>

int16_t list_field_width(int row)
{
    return list_state_of(row) == ROW_WIDE ? static_cast<int16_t>(list_layout_state.cmd_width + 31)
                                          : list_layout_state.cmd_width;
}

FileEntry *list_cursor_entry()
{
    return list_seek(0, static_cast<int32_t>(list_view.top + list_view.row - 1));
}

static uint8_t row_attr(const FileEntry *entry)
{
    return list_row_attr(entry ? entry->mark : MARK_UNTAGGED, 1);
}

// The edit buffer holds UTF-8 text padded with blanks to EDIT_MAX bytes; the field shows it
// by columns, and edit_col is a screen column. These helpers map columns of the field to
// the buffer's bytes, so that no edit splits a character.

static size_t buffer_length()
{
    return strnlen(list_main.edit_buffer, EDIT_MAX);
}

// The byte offset of the character under field column `col` (0 is the field's start).
static size_t offset_at(int col)
{
    return utext_offset_at_col(list_main.edit_buffer, buffer_length(), col);
}

// The field column where the character at byte `at` starts.
static int16_t column_of(size_t at)
{
    return static_cast<int16_t>(list_layout_state.list_field_start +
                                utext_col_of(list_main.edit_buffer, buffer_length(), at));
}

// Puts `text` back into the edit buffer: cut between characters to EDIT_MAX bytes and
// padded with blanks.
static void buffer_set(std::string text)
{
    size_t n = text.size();
    while (n > EDIT_MAX)
        n = utext_prev(text.data(), n);
    text.resize(n);
    std::memset(list_main.edit_buffer, ' ', EDIT_MAX);
    std::memcpy(list_main.edit_buffer, text.data(), text.size());
    list_main.edit_buffer[EDIT_MAX] = '\0';
}

// Draws the cursor row's command field from the edit buffer, keeping the row cells in step.
void list_draw_field()
{
    int16_t width = list_field_width(list_view.row);
    uint32_t *cells = list_cells_of(list_view.row);
    width = static_cast<int16_t>(
        std::min<int>(width, LIST_ROW_COLS - list_layout_state.list_field_start));
    list_text_cells(list_main.edit_buffer, buffer_length(), width,
                    cells + list_layout_state.list_field_start);
    // Drawn even on an empty row: a command typed into an empty list still shows.
    list_draw_cells(list_view.row, list_layout_state.list_field_start, width,
                    row_attr(list_cursor_entry()));
}

void list_draw_cursor_row()
{
    FileEntry *entry = list_cursor_entry();
    list_draw_row(entry ? entry->mark : MARK_UNTAGGED, list_view.row, 1);
}

void list_clear_edit()
{
    std::memset(list_main.edit_buffer, ' ', EDIT_MAX);
    list_main.edit_buffer[EDIT_MAX] = '\0';
}

// Loads the cursor row: the entry's command into the edit buffer and the field.
void list_load_row()
{
    list_clear_edit();
    FileEntry *entry = list_cursor_entry();
    int16_t width = list_field_width(list_view.row);
    if (entry && entry->command) {
        size_t n = strnlen(entry->command, EDIT_MAX);
        std::memcpy(list_main.edit_buffer, entry->command, n);
    }
    width = static_cast<int16_t>(
        std::min<int>(width, LIST_ROW_COLS - list_layout_state.list_field_start));
    list_text_cells(list_main.edit_buffer, buffer_length(), width,
                    list_cells_of(list_view.row) + list_layout_state.list_field_start);
    list_main.edit_changed = 0;
}

void list_store_edit()
{
    if (list_main.edit_changed != 1)
        return;
    FileEntry *entry = list_cursor_entry();
    if (entry) {
        list_set_command(entry, list_main.edit_buffer);
        // The row shows the stored command again (and is wide while it is long).
        list_build_row(0, list_view.row, entry);
        list_main.typed_pending = 1;
    }
    list_main.edit_changed = 0;
}

void list_widen_row()
{
    int16_t info = static_cast<int16_t>(std::min<int>(video.list_cols, LIST_ROW_COLS) - LIST_INFO_WIDTH);
    std::fill_n(list_cells_of(list_view.row) + info, LIST_INFO_WIDTH, static_cast<uint32_t>(' '));
    list_layout_state.list_row_state[list_view.row] = ROW_WIDE;
    list_draw_cells(list_view.row, info, LIST_INFO_WIDTH, row_attr(list_cursor_entry()));
}

static ListCode key_cursor_left()
{
    int16_t &col = list_main.edit_col;
    if (col > list_layout_state.list_field_start)
        col = column_of(
            utext_prev(list_main.edit_buffer, offset_at(col - list_layout_state.list_field_start)));
    return ListCode::NONE;
}

static ListCode key_cursor_right()
{
    int16_t &col = list_main.edit_col;
    int16_t &end = list_main.edit_end;
    if (col + 1 < end) {
        size_t at = offset_at(col - list_layout_state.list_field_start);
        uint32_t cp = 0;
        size_t len = buffer_length();
        size_t next = at + utext_next(list_main.edit_buffer + at, len - at, &cp);
        // Past the text the field is blank: one column a step.
        int16_t to = next > at ? column_of(next) : static_cast<int16_t>(col + 1);
        if (to < end)
            col = to;
    }
    return ListCode::NONE;
}

// The end of the field's text in the buffer: the offset of its column `width`.
static size_t field_end(int width)
{
    return offset_at(width);
}

static ListCode key_backspace()
{
    int16_t &col = list_main.edit_col;
    int16_t &changed = list_main.edit_changed;
    if (col > list_layout_state.list_field_start) {
        // The character before the cursor becomes blanks of its width, so what follows
        // keeps its columns.
        size_t at = offset_at(col - list_layout_state.list_field_start);
        size_t prev = utext_prev(list_main.edit_buffer, at);
        int w = std::max(1, utext_width(list_main.edit_buffer + prev, at - prev));
        std::string text(list_main.edit_buffer, buffer_length());
        text.replace(prev, at - prev, static_cast<size_t>(w), ' ');
        buffer_set(text);
        col = column_of(prev);
        list_draw_field();
        changed = 1;
    }
    return ListCode::NONE;
}

static ListCode key_del()
{
    int16_t &col = list_main.edit_col;
    int16_t &end = list_main.edit_end;
    int16_t &changed = list_main.edit_changed;
    if (col < end) {
        // The character under the cursor goes; the rest of the field moves left and a
        // blank fills its end (text beyond the field stays where it is).
        size_t at = offset_at(col - list_layout_state.list_field_start);
        size_t stop = std::max(field_end(end - list_layout_state.list_field_start), at);
        std::string text(list_main.edit_buffer, buffer_length());
        std::string field = text.substr(at, stop - at);
        if (!field.empty()) {
            uint32_t cp = 0;
            size_t n = utext_next(field.data(), field.size(), &cp);
            int w = utext_width(field.data(), n);
            field.erase(0, n);
            field.append(static_cast<size_t>(std::max(w, 1)), ' ');
        }
        text.replace(at, stop - at, field);
        buffer_set(text);
        list_draw_field();
        changed = 1;
    }
    return ListCode::NONE;
}

static ListCode key_ins()
{
    list_main.insert_mode = list_main.insert_mode ? 0 : 1;
    video.vid_cursor_shape = list_main.insert_mode ? 2 : 0;
    cur_set_shape(video.vid_cursor_shape);
    return ListCode::NONE;
}

static ListCode key_erase_eof()
{
    int16_t &col = list_main.edit_col;
    int16_t &end = list_main.edit_end;
    int16_t &changed = list_main.edit_changed;
    int width = end - list_layout_state.list_field_start;
    size_t at = offset_at(col - list_layout_state.list_field_start);
    size_t stop = field_end(width);
    if (at < stop) {
        std::string text(list_main.edit_buffer, buffer_length());
        int cols = std::max(width - (col - list_layout_state.list_field_start), 0);
        text.replace(at, stop - at, static_cast<size_t>(cols), ' ');
        buffer_set(text);
    }
    list_draw_field();
    changed = 1;
    return ListCode::NONE;
}

static ListCode key_tab()
{
    int16_t &col = list_main.edit_col;
    int16_t &end = list_main.edit_end;
    col = static_cast<int16_t>(col + 8 >= end ? list_layout_state.list_field_start : col + 8);
    // A stop inside a double-width character goes to its start.
    col = column_of(offset_at(col - list_layout_state.list_field_start));
    return ListCode::NONE;
}

static ListCode key_backtab()
{
    int16_t &col = list_main.edit_col;
    col = static_cast<int16_t>(col - 8 < list_layout_state.list_field_start
                                   ? list_layout_state.list_field_start
                                   : col - 8);
    col = column_of(offset_at(col - list_layout_state.list_field_start));
    return ListCode::NONE;
}

void list_type_char(uint32_t ch, int16_t end)
{
    std::string c;
    utext_append(c, ch);
    int cw = utext_glyph_width(utext_glyph(ch));
    int width = end - list_layout_state.list_field_start;
    if (cw < 1 || cw > width) {
        scr_beep();
        return;
    }
    size_t at = offset_at(list_main.edit_col - list_layout_state.list_field_start);
    size_t stop = std::max(field_end(width), at);
    std::string text(list_main.edit_buffer, buffer_length());
    if (at >= text.size())
        text.append(at - text.size() + 1, ' ');
    std::string field = text.substr(at, stop - at);
    uint32_t cp = 0;
    size_t n = field.empty() ? 0 : utext_next(field.data(), field.size(), &cp);
    if (list_main.insert_mode &&
        list_main.edit_col - list_layout_state.list_field_start < width - 1) {
        // The field's last columns give way to the character put in.
        field.insert(0, c);
        while (!field.empty() && utext_width(field) > width - (list_main.edit_col -
                                                               list_layout_state.list_field_start))
            field.erase(utext_prev(field.data(), field.size()));
    } else {
        // Overtyping a character wider than the one typed leaves blanks in the rest of it;
        // a wide character typed over a narrow one takes the next column's character too.
        int w = n ? utext_width(field.data(), n) : 1;
        if (cw > w && n < field.size()) {
            uint32_t next = 0;
            size_t m = utext_next(field.data() + n, field.size() - n, &next);
            w += utext_width(field.data() + n, m);
            n += m;
        }
        field.replace(0, n, c);
        if (w > cw)
            field.insert(c.size(), static_cast<size_t>(w - cw), ' ');
    }
    text.replace(at, stop - at, field);
    buffer_set(text);
    list_main.edit_changed = 1;
    list_draw_field();
    for (int i = 0; i < cw; ++i) {
        if (list_main.edit_col < end - 1)
            ++list_main.edit_col;
        else if (list_state_of(list_view.row) != ROW_WIDE) {
            list_widen_row();
            ++list_main.edit_col;
        } else {
            scr_beep();
            break;
        }
    }
}

void list_register_edit_keys()
{
    static const KeyRegistration table[] = {
        {.fn = KeyFn::CURSOR_LEFT, .op = key_cursor_left},
        {.fn = KeyFn::CURSOR_RIGHT, .op = key_cursor_right},
        {.fn = KeyFn::BACKSPACE, .op = key_backspace},
        {.fn = KeyFn::DEL, .op = key_del},
        {.fn = KeyFn::INS, .op = key_ins},
        {.fn = KeyFn::ERASE_EOF, .op = key_erase_eof},
        {.fn = KeyFn::TAB, .op = key_tab},
        {.fn = KeyFn::BACKTAB, .op = key_backtab},
    };
    list_register(table, sizeof table / sizeof table[0]);
}
