// The row editor of the list view: the cursor row's command field loaded from and stored
// into its entry, typing, and the editing keys.
#include "filelist/listview_internal.h"

#include "filelist/layout.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/video.h"

#include <cstring>

int16_t list_field_width(int row)
{
    return list_state_of(row) == ROW_WIDE ? static_cast<int16_t>(cmd_width + 31) : cmd_width;
}

FileEntry *list_cursor_entry()
{
    return list_seek(0, static_cast<int16_t>(list_view.top + list_view.row - 1));
}

static uint8_t row_attr(const FileEntry *entry)
{
    return color_attr(entry && entry->mark == MARK_TAGGED ? CLR_TAG : CLR_REVERSE);
}

// Draws the cursor row's command field from the edit buffer, keeping the row text in step.
void list_draw_field()
{
    int16_t width = list_field_width(list_view.row);
    char *text = list_text_of(list_view.row);
    std::memcpy(text + list_field_start, edit_buffer, static_cast<size_t>(width));
    // Drawn even on an empty row: a command typed into an empty list still shows.
    scr_put_text(list_view.row, list_field_start, row_attr(list_cursor_entry()), width,
                 text + list_field_start);
}

void list_draw_cursor_row()
{
    FileEntry *entry = list_cursor_entry();
    list_draw_row(entry ? entry->mark : MARK_UNTAGGED, list_view.row, 1);
}

void list_clear_edit()
{
    std::memset(edit_buffer, ' ', EDIT_MAX);
    edit_buffer[EDIT_MAX] = '\0';
}

// Loads the cursor row: the entry's command into the edit buffer and the field.
void list_load_row()
{
    list_clear_edit();
    FileEntry *entry = list_cursor_entry();
    int16_t width = list_field_width(list_view.row);
    if (entry && entry->command) {
        size_t n = strnlen(entry->command, EDIT_MAX);
        std::memcpy(edit_buffer, entry->command, n);
    }
    char *text = list_text_of(list_view.row);
    std::memset(text + list_field_start, ' ', static_cast<size_t>(width));
    size_t shown = strnlen(edit_buffer, EDIT_MAX);
    if (shown > static_cast<size_t>(width))
        shown = static_cast<size_t>(width);
    std::memcpy(text + list_field_start, edit_buffer, shown);
    edit_changed = 0;
}

void list_store_edit()
{
    if (edit_changed != 1)
        return;
    FileEntry *entry = list_cursor_entry();
    if (entry) {
        list_store_row(entry, edit_buffer);
        // The row shows the stored command again (and is wide while it is long).
        list_build_row(0, list_view.row, entry);
        typed_pending = 1;
    }
    edit_changed = 0;
}

void list_widen_row()
{
    char *text = list_text_of(list_view.row);
    int16_t info = static_cast<int16_t>(list_cols - 31);
    std::memset(text + info, ' ', 31);
    list_row_state[list_view.row] = ROW_WIDE;
    scr_put_text(list_view.row, info, row_attr(list_cursor_entry()), 31, text + info);
}

static int key_cursor_left()
{
    int16_t &col = edit_col;
    if (col > list_field_start)
        --col;
    return 0;
}

static int key_cursor_right()
{
    int16_t &col = edit_col;
    int16_t &end = edit_end;
    if (col + 1 < end)
        ++col;
    return 0;
}

static int key_backspace()
{
    int16_t &col = edit_col;
    int16_t &changed = edit_changed;
    if (col > list_field_start) {
        --col;
        edit_buffer[col - list_field_start] = ' ';
        list_draw_field();
        changed = 1;
    }
    return 0;
}

static int key_del()
{
    int16_t &col = edit_col;
    int16_t &end = edit_end;
    int16_t &changed = edit_changed;
    if (col < end) {
        int at = col - list_field_start;
        int last = end - list_field_start - 1;
        std::memmove(edit_buffer + at, edit_buffer + at + 1, static_cast<size_t>(last - at));
        edit_buffer[last] = ' ';
        list_draw_field();
        changed = 1;
    }
    return 0;
}

static int key_ins()
{
    insert_mode = insert_mode ? 0 : 1;
    vid_cursor_shape = insert_mode ? 2 : 0;
    cur_set_shape(vid_cursor_shape);
    return 0;
}

static int key_erase_eof()
{
    int16_t &col = edit_col;
    int16_t &end = edit_end;
    int16_t &changed = edit_changed;
    int at = col - list_field_start;
    int width = end - list_field_start;
    if (at < width)
        std::memset(edit_buffer + at, ' ', static_cast<size_t>(width - at));
    list_draw_field();
    changed = 1;
    return 0;
}

static int key_tab()
{
    int16_t &col = edit_col;
    int16_t &end = edit_end;
    col = static_cast<int16_t>(col + 8 >= end ? list_field_start : col + 8);
    return 0;
}

static int key_backtab()
{
    int16_t &col = edit_col;
    col = static_cast<int16_t>(col - 8 < list_field_start ? list_field_start : col - 8);
    return 0;
}

void list_type_char(char c, int16_t end)
{
    int at = edit_col - list_field_start;
    int width = end - list_field_start;
    if (insert_mode && at < width - 1)
        std::memmove(edit_buffer + at + 1, edit_buffer + at, static_cast<size_t>(width - at - 1));
    edit_buffer[at] = c;
    edit_changed = 1;
    list_draw_field();
    if (edit_col < end - 1)
        ++edit_col;
    else if (list_state_of(list_view.row) != ROW_WIDE) {
        list_widen_row();
        ++edit_col;
    } else
        scr_beep();
}

void list_register_edit_keys()
{
    static const KeyRegistration table[] = {
        {.number = 6, .op = key_cursor_left},  {.number = 7, .op = key_cursor_right},
        {.number = 8, .op = key_backspace},    {.number = 11, .op = key_del},
        {.number = 12, .op = key_ins},         {.number = 13, .op = key_erase_eof},
        {.number = 18, .op = key_tab},         {.number = 19, .op = key_backtab},
    };
    list_register(table, sizeof table / sizeof table[0]);
}
