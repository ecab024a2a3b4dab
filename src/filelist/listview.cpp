// The list view: the main loop, the row editor of the command field, key dispatch, the
// list key functions, cursor movement with scrolling and the mouse in the list.
#include "filelist/listview.h"

#include "base/path.h"
#include "base/settings.h"
#include "base/start.h"
#include "filelist/layout.h"
#include "filelist/scan.h"
#include "filelist/wild.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "platform/mou.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/keymap.h"
#include "screen/mainmenu.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/prompt.h"
#include "screen/screen.h"
#include "screen/video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char edit_buffer[EDIT_MAX + 1];
int16_t edit_col = 0;
int16_t edit_changed = 0;
int16_t edit_end = 0;
int16_t edit_width = 0;
int16_t insert_mode = 0;
int16_t typed_pending = 0;
char goto_name[256];
int16_t tag_total_active = 0;
int16_t back_pending = 0;
int (*list_run_rows_hook)() = nullptr;
int (*list_idle_hook)() = nullptr;
ListOps list_ops = {};

constexpr int CMD_LIST_CHANGED = 0x10;

// The loop's own state between passes.
static bool redraw_needed = true;
static bool hotkey_armed = true;

// ---- The operations of the layers above ----

static void store_row(FileEntry *entry, const char *text)
{
    if (list_ops.store_row)
        list_ops.store_row(entry, text);
}

static int enter_key()
{
    return list_ops.enter_key ? list_ops.enter_key() : 0;
}

static void labels_stale()
{
    if (list_ops.labels_stale)
        list_ops.labels_stale();
}

static int16_t history_depth()
{
    return list_ops.history_depth ? list_ops.history_depth() : 0;
}

// ---- Rows ----

static int16_t field_start() { return list_field_start; }

static char *row_text(int row) { return list_row_text[row - 1]; }
static uint8_t row_state(int row) { return list_row_state[row]; }

// Moves the row texts and states one row up (dir 1, the last row becomes empty) or down
// (dir -1, the first row becomes empty), as the screen scrolls.
static void list_scroll_rows(int dir)
{
    size_t n = static_cast<size_t>(list_rows - 1);
    if (dir > 0) {
        std::memmove(list_row_text[0], list_row_text[1], n * LIST_ROW_BYTES);
        std::memmove(&list_row_state[1], &list_row_state[2], n);
        list_row_empty(0, list_rows);
    } else {
        std::memmove(list_row_text[1], list_row_text[0], n * LIST_ROW_BYTES);
        std::memmove(&list_row_state[2], &list_row_state[1], n);
        list_row_empty(0, 1);
    }
}

static int16_t field_width(int row)
{
    return row_state(row) == ROW_WIDE ? static_cast<int16_t>(cmd_width + 31) : cmd_width;
}

static FileEntry *cursor_entry()
{
    return list_seek(0, static_cast<int16_t>(view_top + view_row - 1));
}

static uint8_t row_attr(const FileEntry *entry)
{
    return color_attr(entry && entry->mark == MARK_TAGGED ? CLR_TAG : CLR_REVERSE);
}

// Draws the cursor row's command field from the edit buffer, keeping the row text in step.
static void draw_field()
{
    int16_t width = field_width(view_row);
    char *text = row_text(view_row);
    std::memcpy(text + field_start(), edit_buffer, static_cast<size_t>(width));
    // Drawn even on an empty row: a command typed into an empty list still shows.
    scr_put_text(1, view_row, field_start(), nullptr, row_attr(cursor_entry()), width,
                 text + field_start());
}

static void draw_cursor_row()
{
    FileEntry *entry = cursor_entry();
    list_draw_row(entry ? entry->mark : MARK_UNTAGGED, view_row, 1);
}

static void clear_edit_buffer()
{
    std::memset(edit_buffer, ' ', EDIT_MAX);
    edit_buffer[EDIT_MAX] = '\0';
}

// Loads the cursor row: the entry's command into the edit buffer and the field.
static void load_row()
{
    clear_edit_buffer();
    FileEntry *entry = cursor_entry();
    int16_t width = field_width(view_row);
    if (entry && entry->command) {
        size_t n = strnlen(entry->command, EDIT_MAX);
        std::memcpy(edit_buffer, entry->command, n);
    }
    char *text = row_text(view_row);
    std::memset(text + field_start(), ' ', static_cast<size_t>(width));
    size_t shown = strnlen(edit_buffer, EDIT_MAX);
    if (shown > static_cast<size_t>(width))
        shown = static_cast<size_t>(width);
    std::memcpy(text + field_start(), edit_buffer, shown);
    edit_changed = 0;
}

void list_store_edit()
{
    if (edit_changed != 1)
        return;
    FileEntry *entry = cursor_entry();
    if (entry) {
        store_row(entry, edit_buffer);
        // The row shows the stored command again (and is wide while it is long).
        list_build_row(0, view_row, entry);
        typed_pending = 1;
    }
    edit_changed = 0;
}

void list_widen_row()
{
    char *text = row_text(view_row);
    int16_t info = static_cast<int16_t>(list_cols - 31);
    std::memset(text + info, ' ', 31);
    list_row_state[view_row] = ROW_WIDE;
    scr_put_text(1, view_row, info, nullptr, row_attr(cursor_entry()), 31, text + info);
}

// ---- Cursor movement ----

// Shows entries view_top.. on the rows again after a scroll, and moves view_fill past the
// last entry shown.
static void refill_rows_from(int16_t first_row, int16_t last_row)
{
    for (int16_t row = first_row; row <= last_row; ++row) {
        int16_t index = static_cast<int16_t>(view_top + row - 1);
        if (index <= entry_list.last)
            list_build_row(0, row, list_seek(0, index));
        else
            list_row_empty(0, row);
    }
    int16_t past = static_cast<int16_t>(view_top + list_rows);
    view_fill = past <= entry_list.last + 1 ? past : static_cast<int16_t>(entry_list.last + 1);
}

static void scroll_screen(bool up)
{
    uint8_t cell[2] = {' ', color_attr(CLR_DEFAULT)};
    int hidden = mou_hide();
    if (up)
        vio_scroll_up(1, 0, static_cast<uint16_t>(list_rows), static_cast<uint16_t>(list_cols - 1),
                      1, cell);
    else
        vio_scroll_dn(1, 0, static_cast<uint16_t>(list_rows), static_cast<uint16_t>(list_cols - 1),
                      1, cell);
    if (hidden)
        mou_show();
}

int16_t list_pick_down()
{
    if (view_row < list_rows) {
        for (int16_t row = static_cast<int16_t>(view_row + 1); row <= list_rows; ++row)
            if (row_state(row) != ROW_EMPTY)
                return row;
        return view_row;
    }
    if (view_top + view_row > entry_list.last)
        return view_row;
    list_scroll_rows(1);
    scroll_screen(true);
    ++view_top;
    // A window shorter than the list keeps no rows below its edge, so the scroll brought
    // a blank into its last row: that row is drawn again from its text.
    VioModeInfo mode{};
    mode.cb = sizeof mode;
    if (vio_get_mode(&mode) == 0 && mode.row >= 2 && mode.row - 1 < list_rows) {
        auto edge = static_cast<int16_t>(mode.row - 1);
        if (row_state(edge) != ROW_EMPTY)
            list_draw_row(list_seek(0, static_cast<int16_t>(view_top + edge - 1))->mark, edge, 0);
    }
    refill_rows_from(list_rows, list_rows);
    list_draw_row(list_seek(0, static_cast<int16_t>(view_top + list_rows - 1))->mark, list_rows, 0);
    return list_rows;
}

int16_t list_pick_up()
{
    if (view_row > 1) {
        for (int16_t row = static_cast<int16_t>(view_row - 1); row >= 1; --row)
            if (row_state(row) != ROW_EMPTY)
                return row;
        return view_row;
    }
    if (view_top + view_row - 1 <= 1)
        return view_row;
    --view_top;
    list_scroll_rows(-1);
    scroll_screen(false);
    // view_fill follows what is shown: the last entry may have left the window.
    refill_rows_from(1, 1);
    list_draw_row(list_seek(0, view_top)->mark, 1, 0);
    return 1;
}

int16_t list_pick_row(int how)
{
    if (how == -1) {
        for (int16_t row = list_rows; row >= 1; --row)
            if (row_state(row) != ROW_EMPTY)
                return row;
        return 1;
    }
    if (how == 1) {
        for (int16_t row = 1; row <= list_rows; ++row)
            if (row_state(row) != ROW_EMPTY)
                return row;
        return 1;
    }
    for (int16_t row = static_cast<int16_t>(view_row + 1); row <= list_rows; ++row)
        if (row_state(row) != ROW_EMPTY)
            return row;
    int16_t row = list_pick_down();
    if (row_state(row) == ROW_EMPTY)
        return list_pick_row(1);
    return row;
}

void list_move_cursor(int16_t (*picker)())
{
    list_store_edit();
    FileEntry *entry = cursor_entry();
    list_draw_row(entry ? entry->mark : MARK_UNTAGGED, view_row, 0);
    view_row = picker();
    load_row();
    edit_col = field_start();
    draw_cursor_row();
    status_show_path(static_cast<int16_t>(view_top + view_row - 1));
}

static int16_t picker_first() { return list_pick_row(1); }
static int16_t picker_last() { return list_pick_row(-1); }
static int16_t picker_row_one() { return 1; }
static int16_t picker_last_row() { return list_rows; }

// ---- Key functions ----

int key_enter()
{
    return enter_key();
}

int key_cursor_down()
{
    list_move_cursor(list_pick_down);
    return 0;
}

int key_cursor_up()
{
    list_move_cursor(list_pick_up);
    return 0;
}

int key_page_down()
{
    list_store_edit();
    return LV_PAGE_DOWN;
}

int key_page_up()
{
    list_store_edit();
    return LV_PAGE_UP;
}

int key_cursor_left()
{
    int16_t &col = edit_col;
    if (col > field_start())
        --col;
    return 0;
}

int key_cursor_right()
{
    int16_t &col = edit_col;
    int16_t &end = edit_end;
    if (col + 1 < end)
        ++col;
    return 0;
}

int key_backspace()
{
    int16_t &col = edit_col;
    int16_t &changed = edit_changed;
    if (col > field_start()) {
        --col;
        edit_buffer[col - field_start()] = ' ';
        draw_field();
        changed = 1;
    }
    return 0;
}

int key_esc()
{
    return list_leave_level();
}

int key_del()
{
    int16_t &col = edit_col;
    int16_t &end = edit_end;
    int16_t &changed = edit_changed;
    if (col < end) {
        int at = col - field_start();
        int last = end - field_start() - 1;
        std::memmove(edit_buffer + at, edit_buffer + at + 1, static_cast<size_t>(last - at));
        edit_buffer[last] = ' ';
        draw_field();
        changed = 1;
    }
    return 0;
}

int key_ins()
{
    insert_mode = insert_mode ? 0 : 1;
    vid_cursor_shape = insert_mode ? 2 : 0;
    cur_set_shape(vid_cursor_shape);
    return 0;
}

int key_erase_eof()
{
    int16_t &col = edit_col;
    int16_t &end = edit_end;
    int16_t &changed = edit_changed;
    int at = col - field_start();
    int width = end - field_start();
    if (at < width)
        std::memset(edit_buffer + at, ' ', static_cast<size_t>(width - at));
    draw_field();
    changed = 1;
    return 0;
}

int key_end()
{
    int16_t &col = edit_col;
    int16_t &end = edit_end;
    int width = end - field_start();
    int used = width;
    while (used > 0 && edit_buffer[used - 1] == ' ')
        --used;
    int16_t target = static_cast<int16_t>(field_start() + (used < width ? used : width - 1));
    if (used > 0 && target != col) {
        col = target;
        return 0;
    }
    list_move_cursor(picker_last);
    return 0;
}

int key_home()
{
    int16_t &col = edit_col;
    if (col != field_start()) {
        col = field_start();
        return 0;
    }
    list_move_cursor(picker_first);
    return 0;
}

int key_toggle_date()
{
    list_store_edit();
    size_in_k = size_in_k ? 0 : 1;
    return LV_REDRAW;
}

int key_tab()
{
    int16_t &col = edit_col;
    int16_t &end = edit_end;
    col = static_cast<int16_t>(col + 8 >= end ? field_start() : col + 8);
    return 0;
}

int key_backtab()
{
    int16_t &col = edit_col;
    col = static_cast<int16_t>(col - 8 < field_start() ? field_start() : col - 8);
    return 0;
}

int key_top_of_list()
{
    list_store_edit();
    return LV_TOP;
}

int key_bottom_of_list()
{
    list_store_edit();
    return LV_LAST_PAGE;
}

// Lays the list out again for the current screen size and keeps the cursor in the window.
static void relayout()
{
    list_layout(list_view.name_width);
    list_view.rows = list_rows;
    // The cursor stays on its entry: a shorter window starts that much further down.
    if (view_row > list_rows) {
        view_top = static_cast<int16_t>(view_top + view_row - list_rows);
        view_row = list_rows;
    }
    if (view_row < 1)
        view_row = 1;
}

int key_line_mode()
{
    list_store_edit();
    int16_t row = view_row;
    int r = vid_toggle();
    view_row = row;   // relayout keeps the cursor entry; the mode change only clamped it
    relayout();
    cur_set_shape(insert_mode ? 2 : 0);
    return r;
}

int key_toggle_flush()
{
    if (list_ops.toggle_flush)
        list_ops.toggle_flush();
    return 0;
}

void list_register_keys()
{
    static const struct {
        int number;
        KeyOperation op;
    } table[] = {
        {.number = 1, .op = key_enter},        {.number = 2, .op = key_cursor_down},
        {.number = 3, .op = key_cursor_up},    {.number = 4, .op = key_page_down},
        {.number = 5, .op = key_page_up},      {.number = 6, .op = key_cursor_left},
        {.number = 7, .op = key_cursor_right}, {.number = 8, .op = key_backspace},
        {.number = 10, .op = key_esc},         {.number = 11, .op = key_del},
        {.number = 12, .op = key_ins},         {.number = 13, .op = key_erase_eof},
        {.number = 14, .op = key_end},         {.number = 15, .op = key_home},
        {.number = 17, .op = key_toggle_date}, {.number = 18, .op = key_tab},
        {.number = 19, .op = key_backtab},     {.number = 20, .op = key_top_of_list},
        {.number = 21, .op = key_bottom_of_list}, {.number = 23, .op = key_line_mode},
        {.number = 27, .op = key_toggle_flush},
    };
    for (const auto &row : table)
        key_functions[row.number].operation = row.op;
}

// ---- The main menu ----

static int16_t menu_field_end = 0;
static int16_t menu_field_width = 0;

// Opens the main menu with the command line's state handed in. Returns its result.
static int open_main_menu(int first)
{
    menu_field_width = field_width(view_row);
    menu_field_end = static_cast<int16_t>(field_start() + menu_field_width);
    MainMenuRefs refs = {.edit_col = &edit_col, .field_end = &menu_field_end,
                         .changed = &edit_changed, .field_width = &menu_field_width};
    return main_menu(first, refs);
}

static int16_t menu_change_drive(int16_t &)
{
    char letter = 0;
    if (ask_drive(letter) == 27 || letter == 0)
        return 27;
    int drive = (letter >= 'a' && letter <= 'z' ? letter - 32 : letter) - 'A';
    if (drive < 0 || drive > 25 || scan_select_drive(drive) != 0) {
        msg_box(3, CLR_MESSAGES, CLR_SHADOW, "Invalid Drive Specified");
        return 27;
    }
    return LV_SYNC;
}

static int16_t menu_exit(int16_t &)
{
    list_store_edit();
    if (list_ops.exit)
        list_ops.exit(1);
    std::exit(0);
}

void list_install_menu_ops()
{
    main_menu_ops.change_drive = menu_change_drive;
    main_menu_ops.exit = menu_exit;
}

// A new screen size: the list window takes the new row count and lays out its columns
// again; the cursor stays inside the window.
static void video_resized()
{
    list_view.rows = list_rows;
    list_layout(list_name_width);
    list_view.row = std::clamp<int16_t>(list_view.row, 1, list_rows);
    labels_stale();
}

static void video_toggled()
{
    list_view.row = std::clamp<int16_t>(list_view.row, 1, list_rows);
}

static void video_handed_over()
{
    list_screen_stale = 1;
}

void list_install_video_ops()
{
    vid_list_ops = {.resized = video_resized, .toggled = video_toggled,
                    .handed_over = video_handed_over};
}

// ---- Leaving a level and clearing ----

int list_leave_level()
{
    if (entry_list.mode != LIST_MODE_DIRECTORY) {
        // FIXME: archive levels come with the archive listing; until then Esc leaves the
        // archive for its directory.
        list_store_edit();
        scan_listing(SCAN_SORT | SCAN_RESET_SPEC);
        return LV_TOP;
    }
    if (scan_state.find_listing) {
        list_store_edit();
        scan_listing(SCAN_SORT | SCAN_RESET_SPEC);
        return LV_TOP;
    }
    FileEntry *entry = cursor_entry();
    char dir[PATH_BUF];
    copy_bounded(sizeof dir, entry && entry_list.live > 0 ? spec_dir_of(entry->spec_index)
                                                          : start_state.listed_dir, dir);
    if (!dir[0])
        copy_bounded(sizeof dir, start_state.listed_dir, dir);
    if (std::strlen(dir) > 3) {
        list_store_edit();
        char parent[PATH_BUF];
        dir_of(dir, parent);
        if (std::strlen(parent) == 2)
            std::strcat(parent, "\\");
        if (!list_ops.change_dir || list_ops.change_dir(parent) != 0) {
            scr_beep();
            return 0;
        }
        copy_bounded(sizeof goto_name, name_of(dir), goto_name);
        return LV_SYNC;
    }
    list_store_edit();
    return open_main_menu(10);
}

void list_clear_commands(int16_t from_index, int16_t from_row)
{
    displayed_total = 0;
    for (int16_t i = from_index; i >= 1 && i <= entry_list.last; ++i) {
        FileEntry &e = entry_list.entries[i];
        if (e.mark == MARK_TAGGED)
            e.mark = MARK_UNTAGGED;
        std::free(e.command);
        e.command = nullptr;
    }
    for (int16_t row = from_row < 1 ? 1 : from_row; row <= list_rows; ++row) {
        if (row_state(row) == ROW_EMPTY)
            continue;
        int16_t width = field_width(row);
        std::memset(row_text(row) + field_start(), ' ', static_cast<size_t>(width));
        if (row_state(row) == ROW_WIDE) {
            // The info area comes back once the command is gone.
            int16_t index = static_cast<int16_t>(view_top + row - 1);
            if (index <= entry_list.last)
                list_build_row(0, row, list_seek(0, index));
        }
    }
    if (from_row <= view_row)
        clear_edit_buffer();
}

// ---- The mouse ----

static int16_t click_target = 1;
static int16_t picker_target() { return click_target; }
static uint32_t mouse_seen_time = 0;

constexpr uint16_t MOU_B1 = 0x04 | 0x02;
constexpr uint16_t MOU_B2 = 0x10 | 0x08;
constexpr uint16_t MOU_B3 = 0x40 | 0x20;

static bool is_root(const char *dir)
{
    return std::strlen(dir) <= 3;
}

static void mouse_tag(int16_t row, bool tag)
{
    int16_t index = static_cast<int16_t>(view_top + row - 1);
    if (row_state(row) == ROW_EMPTY || index > entry_list.last)
        return;
    FileEntry *entry = list_seek(0, index);
    if (!entry || !entry->name)
        return;
    if (tag && entry->mark == MARK_UNTAGGED) {
        if (!tag_total_active)
            displayed_total = 0;
        entry->mark = MARK_TAGGED;
        displayed_total += entry->size;
        tag_total_active = 1;
    } else if (!tag && entry->mark == MARK_TAGGED) {
        entry->mark = MARK_UNTAGGED;
        displayed_total -= entry->size;
        if (displayed_total <= 0) {
            displayed_total = 0;
            tag_total_active = 0;
        }
    } else {
        return;
    }
    list_draw_row(entry->mark, row, row == view_row);
    if (row == view_row)
        draw_field();
    status_show_total();
}

static int mouse_label(int16_t col, char *text)
{
    int x = col + 1;
    int step = (list_ops.label_gap ? list_ops.label_gap() : 2) + 5;
    int k = (x - 1) / step + 1;
    if ((x - 1) % step >= 5 || k > 10) {
        scr_beep();
        return 0;
    }
    uint8_t raw = 0;
    int shift_class = kbd_shift_state(&raw);
    const char *form = shift_class == 1 || shift_class == 4 ? "/FS%d"
                       : shift_class == 2                   ? "/FC%d"
                       : shift_class == 3                   ? "/FA%d"
                                                            : "/F%d";
    std::snprintf(text, 16, form, k);
    return k;
}

int list_mouse(char *text)
{
    if (mouse_handle == 255)
        return 0;
    uint32_t before = mouse_event.time;
    uint16_t state = static_cast<uint16_t>(mou_read());
    if (mouse_event.time == before || mouse_event.time == mouse_seen_time)
        return 0;
    mouse_seen_time = mouse_event.time;
    int16_t row = mouse_event.row;
    int16_t col = mouse_event.col;
    bool status = row == 0;
    bool bottom = row == list_rows + 1;
    bool corner = col < 2 || col >= list_cols - 2;
    bool entry_row = row >= 1 && row <= list_rows;
    int result = 0;

    if ((state & MOU_B3) || ((state & MOU_B1) && (state & MOU_B2))) {
        if (entry_row && row_state(row) != ROW_EMPTY)
            mouse_tag(row, true);
        else if (entry_row)
            scr_beep();
    } else if (state & MOU_B2) {
        if (entry_row) {
            mouse_tag(row, false);
        } else if (status && !corner) {
            if (!is_root(start_state.listed_dir)) {
                result = list_leave_level();
                mou_flush_que(mouse_handle);
            }
        } else if (status) {
            if (view_top + view_row - 1 > 1) {
                list_store_edit();
                list_move_cursor(picker_row_one);
                if (view_top > 1)
                    list_move_cursor(list_pick_up);
            }
        } else if (bottom && !corner) {
            scr_beep();
        } else if (bottom) {
            if (view_top + list_rows - 1 < entry_list.last) {
                list_store_edit();
                list_move_cursor(picker_last_row);
                list_move_cursor(list_pick_down);
            }
        }
    } else if (state & MOU_B1) {
        // On the cursor row too: the text cursor goes back to the field start.
        if (entry_row && row_state(row) != ROW_EMPTY) {
            click_target = row;
            list_move_cursor(picker_target);
        }
    } else if (mou_click(0) == 1) {
        if (entry_row && row == view_row && double_click) {
            result = enter_key();
        } else if (status && !corner) {
            result = open_main_menu(1);
        } else if (status) {
            result = LV_PAGE_UP;
        } else if (bottom && corner) {
            result = LV_PAGE_DOWN;
        } else if (bottom) {
            result = mouse_label(col, text);
        }
    }
    if (settings.logo == -1) {
        settings.logo = 0;
        labels_stale();
    }
    return result;
}

// ---- Reading keys ----

// Waits for a key (returned in `key`, result 0) or for a result of the hotkey menu, the
// mouse or a resized screen (returned; `text` filled for a function-key label).
static int list_wait_input(int16_t &key, char *text)
{
    status_show_path(static_cast<int16_t>(view_top + view_row - 1));
    vio_set_cur_pos(static_cast<uint16_t>(view_row), static_cast<uint16_t>(edit_col));
    kbd_idle_reset();
    for (;;) {
        int16_t row = view_row;
        if (vid_check_resize()) {
            // The mode change clamps the cursor row: the edit is stored into the entry
            // that was edited, then the window is laid out around that entry.
            view_row = row;
            list_store_edit();
            relayout();
            return LV_REDRAW;
        }
        if (kbd_key_ready()) {
            key = kbd_get();
            return 0;
        }
        bool rebuilt = false;
        uint8_t raw = list_ops.labels_update ? list_ops.labels_update(entry_list.mode, &rebuilt) : 0;
        if (rebuilt && settings.logo == -1)
            settings.logo = 0;   // the labels have replaced the title line
        // Both hotkey shifts down open the main menu once until they are let go.
        if ((raw & settings.hotkey_shifts[0]) && (raw & settings.hotkey_shifts[1])) {
            if (hotkey_armed) {
                hotkey_armed = false;
                if (int r = open_main_menu(1))
                    return r;
                vio_set_cur_pos(static_cast<uint16_t>(view_row), static_cast<uint16_t>(edit_col));
            }
        } else {
            hotkey_armed = true;
        }
        if (mouse_handle != 255) {
            if (int r = list_mouse(text))
                return r;
            vio_set_cur_pos(static_cast<uint16_t>(view_row), static_cast<uint16_t>(edit_col));
        }
        if (list_idle_hook)
            if (int r = list_idle_hook())
                return r;
        kbd_idle_wait();
    }
}

static int fkey_number(int16_t key, char *prefix)
{
    *prefix = 0;
    if (key <= -59 && key >= -68)
        return -58 - key;
    if (key <= -84 && key >= -113) {
        static const char shifts[] = {'S', 'C', 'A'};
        int n = -84 - key;
        *prefix = shifts[n / 10];
        return n % 10 + 1;
    }
    if (key <= -133 && key >= -140) {
        static const char shifts[] = {0, 'S', 'C', 'A'};
        int n = -133 - key;
        *prefix = shifts[n / 2];
        return 11 + n % 2;
    }
    return 0;
}

static void type_char(char c, int16_t end)
{
    int at = edit_col - field_start();
    int width = end - field_start();
    if (insert_mode && at < width - 1)
        std::memmove(edit_buffer + at + 1, edit_buffer + at, static_cast<size_t>(width - at - 1));
    edit_buffer[at] = c;
    edit_changed = 1;
    draw_field();
    if (edit_col < end - 1)
        ++edit_col;
    else if (row_state(view_row) != ROW_WIDE) {
        list_widen_row();
        ++edit_col;
    } else
        scr_beep();
}

int list_read_key(char *text)
{
    text[0] = '\0';
    kbd_clear_break();
    insert_mode = 0;
    clear_edit_buffer();
    edit_col = field_start();
    if (entry_list.live < 1) {
        entry_list.last = entry_list.live = 0;
        view_row = view_top = view_fill = 1;
    }
    if (view_row > list_rows || view_row < 1)
        view_row = 1;
    if (row_state(view_row) == ROW_EMPTY)
        view_row = list_pick_row(0);
    load_row();
    draw_cursor_row();
    cur_normal();
    int16_t key = 0;
    int r = list_wait_input(key, text);
    if (settings.logo != -1)
        labels_stale();
    for (;;) {
        if (r) {
            if (r < 1 || r > 48)
                list_store_edit();
            return r;
        }
        int16_t width = field_width(view_row);
        int16_t end = static_cast<int16_t>(field_start() + width);
        char prefix;
        edit_end = end;
        edit_width = width;
        if (KeyOperation op = key >= -132 && key <= 127 ? keymap_lookup(key) : nullptr) {
            if (int v = op())
                return v;
        } else if (int n = fkey_number(key, &prefix)) {
            if (prefix)
                std::snprintf(text, 16, "/F%c%d", prefix, n);
            else
                std::snprintf(text, 16, "/F%d", n);
            return n;
        } else if (key >= 32 && key <= 126) {
            type_char(static_cast<char>(key), end);
        } else {
            scr_beep();
        }
        r = list_wait_input(key, text);
    }
}

// ---- The main loop ----

void list_main_reset()
{
    view_row = view_top = view_fill = 1;
    redraw_needed = true;
    goto_name[0] = '\0';
    relayout();
}

static void apply_goto_name()
{
    int16_t found = 0;
    for (int pass = 0; pass < 2 && !found; ++pass)
        for (int16_t i = 1; i <= entry_list.last && !found; ++i) {
            const char *name = entry_list.entries[i].name;
            if (!name || entry_list.entries[i].mark == MARK_REMOVED)
                continue;
            // The exact name first, so names holding "[" or "*" are found as they are.
            if (pass == 0 ? text_icmp(name, goto_name) == 0 : wild_match(name, goto_name) != 0)
                found = i;
        }
    if (found) {
        if (found > list_rows) {
            view_row = static_cast<int16_t>(list_rows / 2 + 1);
            view_top = static_cast<int16_t>(found - list_rows / 2);
        } else {
            view_top = 1;
            view_row = found;
        }
        view_fill = view_top;
        redraw_needed = true;
    }
    goto_name[0] = '\0';
}

static void fill_rows()
{
    view_top = view_fill;
    int16_t index = view_top;
    for (int16_t row = 1; row <= list_rows; ++row) {
        if (index <= entry_list.last) {
            list_build_row(0, row, list_seek(0, index));
            ++index;
        } else {
            list_row_empty(0, row);
        }
    }
    view_fill = index;
}

static void sync_dir()
{
    if (scan_sync_dir(0)) {
        start_state.whole_disk = 0;
        if (!back_pending && list_ops.history_push)
            list_ops.history_push(start_state.listed_dir);
        scan_listing(SCAN_SORT | SCAN_RESET_SPEC | SCAN_PROFILE);
        view_fill = view_top = 1;
        redraw_needed = true;
        back_pending = 0;
        labels_stale();
        if (settings.logo == -1)
            settings.logo = 0;
    } else if (entry_list.live != entry_list.last) {
        int16_t from = static_cast<int16_t>(view_top + view_row - 1);
        const char *next = nullptr;
        for (int16_t i = from; i >= 1 && i <= entry_list.last && !next; ++i)
            if (entry_list.entries[i].mark == MARK_UNTAGGED && entry_list.entries[i].name)
                next = entry_list.entries[i].name;
        if (next)
            copy_bounded(sizeof goto_name, next, goto_name);
        else
            view_row = view_fill = 1;
        list_keep_marked(MARK_UNTAGGED);
        view_fill = view_top = 1;
        redraw_needed = true;
    }
}

static void act(int code, const char *text)
{
    switch (code) {
    case LV_ROW_ONE:
        view_row = 1;
        return;
    case LV_REDRAW:
        view_fill = view_top;
        redraw_needed = true;
        return;
    case LV_LAST_PAGE: {
        int f = entry_list.last - list_rows + 1;
        view_fill = static_cast<int16_t>(f < 1 ? 1 : f);
        redraw_needed = true;
        return;
    }
    case LV_PAGE_DOWN:
        if (entry_list.last >= view_fill)
            redraw_needed = true;
        return;
    case LV_TOP:
        view_fill = view_top = 1;
        redraw_needed = true;
        return;
    case LV_PAGE_UP:
        if (view_top != 1) {
            int f = view_top - list_rows;
            view_fill = static_cast<int16_t>(f < 1 ? 1 : f);
            redraw_needed = true;
        }
        return;
    default:
        break;
    }
    if (code > 48)
        return;
    if (code >= 1) {
        clear_edit_buffer();
        std::memcpy(edit_buffer, text, strnlen(text, EDIT_MAX));
    }
    if (code >= 1 || code == LV_STORE_RUN) {
        if (FileEntry *entry = cursor_entry()) {
            store_row(entry, edit_buffer);
            list_build_row(0, view_row, entry);
        }
    }
    if (code >= 1 || code == LV_STORE_RUN || code == LV_RUN) {
        if (list_run_rows_hook) {
            if (list_run_rows_hook() & CMD_LIST_CHANGED) {
                list_clear_commands(1, 1);
                redraw_needed = true;
            }
        } else {
            // FIXME: the command runner runs the rows here; until then the typed text stays.
            typed_pending = 0;
        }
    }
    if (code >= 1 || code == LV_STORE_RUN || code == LV_RUN || code == LV_SYNC)
        sync_dir();
}

int list_main_pass()
{
    if (goto_name[0])
        apply_goto_name();
    if (redraw_needed) {
        fill_rows();
        redraw_needed = false;
    }
    status_show_depth(history_depth());
    list_redraw_all();
    if (tree_flag == 1) {
        if (list_ops.load_tree)
            list_ops.load_tree();
        tree_flag = -1;
    }
    char text[16];
    int code = list_read_key(text);
    act(code, text);
    return code;
}

void list_main_loop()
{
    list_main_reset();
    for (;;)
        list_main_pass();
}
