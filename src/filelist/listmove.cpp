// Cursor movement in the list view: the pickers that choose the next cursor row, scrolling
// the window by one entry, and the movement keys.
#include "filelist/listview_internal.h"

#include "filelist/layout.h"
#include "platform/utext.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/mouse.h"

#include <cstring>

// Moves the row texts and states one row up (dir 1, the last row becomes empty) or down
// (dir -1, the first row becomes empty), as the screen scrolls.
static void list_scroll_rows(int dir)
{
    size_t n = static_cast<size_t>(video.list_rows - 1);
    if (dir > 0) {
        std::memmove(list_layout_state.list_row_cells[0], list_layout_state.list_row_cells[1],
                     n * sizeof list_layout_state.list_row_cells[0]);
        std::memmove(&list_layout_state.list_row_state[1], &list_layout_state.list_row_state[2], n);
        list_row_empty(0, video.list_rows);
    } else {
        std::memmove(list_layout_state.list_row_cells[1], list_layout_state.list_row_cells[0],
                     n * sizeof list_layout_state.list_row_cells[0]);
        std::memmove(&list_layout_state.list_row_state[2], &list_layout_state.list_row_state[1], n);
        list_row_empty(0, 1);
    }
}

// Shows entries list_view.top.. on the rows again after a scroll, and moves list_view.fill past the
// last entry shown.
static void refill_rows_from(int16_t first_row, int16_t last_row)
{
    for (int16_t row = first_row; row <= last_row; ++row) {
        int32_t index = static_cast<int32_t>(list_view.top + row - 1);
        if (index <= entry_list.last)
            list_build_row(0, row, list_seek(0, index));
        else
            list_row_empty(0, row);
    }
    int32_t past = static_cast<int32_t>(list_view.top + video.list_rows);
    list_view.fill = past <= entry_list.last + 1 ? past : entry_list.last + 1;
}

static void scroll_screen(bool up)
{
    VioCell cell = {' ', color_attr(CLR_DEFAULT)};
    int hidden = mouse_hide();
    const auto bottom = static_cast<uint16_t>(video.list_rows);
    const auto right = static_cast<uint16_t>(video.list_cols - 1);
    if (up)
        static_cast<void>(vio_scroll_up(1, 0, bottom, right, 1, &cell)); // the list is on screen
    else
        static_cast<void>(vio_scroll_dn(1, 0, bottom, right, 1, &cell)); // the list is on screen
    if (hidden)
        mouse_show();
}

int16_t list_pick_down()
{
    if (list_view.row < video.list_rows) {
        for (int16_t row = static_cast<int16_t>(list_view.row + 1); row <= video.list_rows; ++row)
            if (list_state_of(row) != ROW_EMPTY)
                return row;
        return list_view.row;
    }
    if (list_view.top + list_view.row > entry_list.last)
        return list_view.row;
    list_scroll_rows(1);
    scroll_screen(true);
    ++list_view.top;
    // A window shorter than the list keeps no rows below its edge, so the scroll brought
    // a blank into its last row: that row is drawn again from its text.
    VioModeInfo mode{};
    mode.cb = sizeof mode;
    if (vio_get_mode(&mode) == 0 && mode.row >= 2 && mode.row - 1 < video.list_rows) {
        auto edge = static_cast<int16_t>(mode.row - 1);
        if (list_state_of(edge) != ROW_EMPTY)
            list_draw_row(list_seek(0, static_cast<int32_t>(list_view.top + edge - 1))->mark, edge, 0);
    }
    refill_rows_from(video.list_rows, video.list_rows);
    list_draw_row(list_seek(0, static_cast<int32_t>(list_view.top + video.list_rows - 1))->mark, video.list_rows, 0);
    return video.list_rows;
}

// The mirror of list_pick_down: at row 1 it scrolls back by one entry, unless the first entry is
// already there.
int16_t list_pick_up()
{
    if (list_view.row > 1) {
        for (int16_t row = static_cast<int16_t>(list_view.row - 1); row >= 1; --row)
            if (list_state_of(row) != ROW_EMPTY)
                return row;
        return list_view.row;
    }
    if (list_view.top + list_view.row - 1 <= 1)
        return list_view.row;
    --list_view.top;
    list_scroll_rows(-1);
    scroll_screen(false);
    // list_view.fill follows what is shown: the last entry may have left the window.
    refill_rows_from(1, 1);
    list_draw_row(list_seek(0, list_view.top)->mark, 1, 0);
    return 1;
}

int16_t list_pick_row(int how)
{
    if (how == PICK_LAST) {
        for (int16_t row = video.list_rows; row >= 1; --row)
            if (list_state_of(row) != ROW_EMPTY)
                return row;
        return 1;
    }
    if (how == PICK_FIRST) {
        for (int16_t row = 1; row <= video.list_rows; ++row)
            if (list_state_of(row) != ROW_EMPTY)
                return row;
        return 1;
    }
    for (int16_t row = static_cast<int16_t>(list_view.row + 1); row <= video.list_rows; ++row)
        if (list_state_of(row) != ROW_EMPTY)
            return row;
    int16_t row = list_pick_down();
    if (list_state_of(row) == ROW_EMPTY)
        return list_pick_row(PICK_FIRST);
    return row;
}

void list_move_cursor(int16_t (*picker)())
{
    list_store_edit();
    FileEntry *entry = list_cursor_entry();
    list_draw_row(entry ? entry->mark : MARK_UNTAGGED, list_view.row, 0);
    list_view.row = picker();
    list_load_row();
    list_main.edit_col = list_layout_state.list_field_start;
    list_draw_cursor_row();
    status_show_path(static_cast<int32_t>(list_view.top + list_view.row - 1));
}

static int16_t picker_first() { return list_pick_row(PICK_FIRST); }

static int16_t picker_last() { return list_pick_row(PICK_LAST); }

// Does not look at the row's state. The mouse code goes to row 1 first, so that the following
// list_pick_up scrolls instead of moving within the window.
int16_t list_pick_row_one() { return 1; }

int16_t list_pick_last_row() { return video.list_rows; }

static ListCode key_cursor_down()
{
    list_move_cursor(list_pick_down);
    return ListCode::NONE;
}

static ListCode key_cursor_up()
{
    list_move_cursor(list_pick_up);
    return ListCode::NONE;
}

static ListCode key_page_down()
{
    list_store_edit();
    return ListCode::PAGE_DOWN;
}

static ListCode key_page_up()
{
    list_store_edit();
    return ListCode::PAGE_UP;
}

static ListCode key_end()
{
    int16_t &col = list_main.edit_col;
    int16_t &end = list_main.edit_end;
    int width = end - list_layout_state.list_field_start;
    // The text's end in columns: the buffer holds UTF-8 and the field shows it by columns.
    size_t bytes =
        utext_offset_at_col(list_main.edit_buffer, strnlen(list_main.edit_buffer, EDIT_MAX), width);
    while (bytes > 0 && list_main.edit_buffer[bytes - 1] == ' ')
        --bytes;
    int used = utext_width(list_main.edit_buffer, bytes);
    int16_t target = static_cast<int16_t>(list_layout_state.list_field_start +
                                          (used < width ? used : width - 1));
    if (used > 0 && target != col) {
        col = target;
        return ListCode::NONE;
    }
    list_move_cursor(picker_last);
    return ListCode::NONE;
}

static ListCode key_home()
{
    int16_t &col = list_main.edit_col;
    if (col != list_layout_state.list_field_start) {
        col = list_layout_state.list_field_start;
        return ListCode::NONE;
    }
    list_move_cursor(picker_first);
    return ListCode::NONE;
}

static ListCode key_top_of_list()
{
    list_store_edit();
    return ListCode::TOP;
}

static ListCode key_bottom_of_list()
{
    list_store_edit();
    return ListCode::LAST_PAGE;
}

void list_register_move_keys()
{
    static const KeyRegistration table[] = {
        {.fn = KeyFn::CURSOR_DOWN, .op = key_cursor_down},
        {.fn = KeyFn::CURSOR_UP, .op = key_cursor_up},
        {.fn = KeyFn::PAGE_DOWN, .op = key_page_down},
        {.fn = KeyFn::PAGE_UP, .op = key_page_up},
        {.fn = KeyFn::END, .op = key_end},
        {.fn = KeyFn::HOME, .op = key_home},
        {.fn = KeyFn::TOP_OF_LIST, .op = key_top_of_list},
        {.fn = KeyFn::BOTTOM_OF_LIST, .op = key_bottom_of_list},
    };
    list_register(table, sizeof table / sizeof table[0]);
}
