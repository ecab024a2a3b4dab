// The list view's main loop: reading and dispatching keys, the list-view codes, the main
// menu's list operations, leaving a level, and the operations of the layers above.
#include "filelist/listview.h"

#include "base/path.h"
#include "base/settings.h"
#include "base/start.h"
#include "filelist/layout.h"
#include "filelist/listview_internal.h"
#include "filelist/scan.h"
#include "filelist/tag.h"
#include "filelist/wild.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "platform/seams.h"
#include "platform/utext.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/dialogs.h"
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

ListMainState list_main;
ListOps list_ops = {};

void list_main_reset_state()
{
    list_main = {};
}

void list_set_command(FileEntry *entry, const char *text)
{
    if (!entry)
        return;
    size_t len = text ? strnlen(text, ENTRY_COMMAND_MAX) : 0;
    size_t from = 0;
    while (from < len && text[from] == ' ')
        ++from;
    while (len > from && text[len - 1] == ' ')
        --len;
    std::free(entry->command);
    entry->command = nullptr;
    if (len == from)
        return;
    char copy[ENTRY_COMMAND_MAX + 1];
    std::memcpy(copy, text + from, len - from);
    copy[len - from] = '\0';
    entry->command = entry_copy_text(copy);
}

// After the command sheet ran the rows: a run that changed the list (its tags and commands
// are gone) has it drawn again; the directory is synchronised either way.
static void note_run(ListCode code)
{
    if (code == ListCode::REDRAW)
        list_main.redraw_needed = true;
}

ListCode list_enter()
{
    if (!list_ops.enter)
        return ListCode::NONE;
    bool edited = list_main.edit_changed == 1;
    list_main.edit_changed = 0;
    std::string_view typed = edited ? std::string_view(list_main.edit_buffer, strnlen(list_main.edit_buffer, EDIT_MAX))
                                    : std::string_view();
    ListCode code = list_ops.enter(list_cursor_entry(), typed, edited);
    note_run(code);
    return code == ListCode::REDRAW ? ListCode::SYNC : code;
}

void list_labels_stale()
{
    if (list_ops.labels_stale)
        list_ops.labels_stale();
}

// The history depth of the status line: 0 while there is no command sheet.
static int16_t history_depth()
{
    return list_ops.history_depth ? list_ops.history_depth() : 0;
}

static ListCode key_enter()
{
    return list_enter();
}

static ListCode key_esc()
{
    return list_leave_level();
}

static ListCode key_toggle_date()
{
    list_store_edit();
    list_layout_state.size_in_k = list_layout_state.size_in_k ? 0 : 1;
    return ListCode::REDRAW;
}

// Lays the list out again for the current screen size and keeps the cursor in the window.
static void relayout()
{
    list_layout(list_view.name_width);
    list_view.rows = video.list_rows;
    // The cursor stays on its entry: a shorter window starts that much further down.
    if (list_view.row > video.list_rows) {
        list_view.top = static_cast<int32_t>(list_view.top + list_view.row - video.list_rows);
        list_view.row = video.list_rows;
    }
    if (list_view.row < 1)
        list_view.row = 1;
}

static ListCode key_line_mode()
{
    list_store_edit();
    int16_t row = list_view.row;
    ListCode r = vid_toggle();
    list_view.row = row;   // relayout keeps the cursor entry; the mode change only clamped it
    relayout();
    cur_set_shape(list_main.insert_mode ? 2 : 0);
    return r;
}

// Set Colors: after a change the list is drawn again in the new colours.
static ListCode key_set_colors()
{
    if (color_dialog() != 1)
        return ListCode::NONE;
    list_store_edit();
    scr_set_border_color(color_attr(CLR_SCREEN_BORDER));
    return ListCode::ROW_ONE;
}

// The new keys take effect at once: the list has nothing to redo.
static ListCode key_set_keyboard()
{
    key_dialog();
    return ListCode::NONE;
}

static ListCode key_toggle_flush()
{
    if (list_ops.toggle_flush)
        list_ops.toggle_flush();
    return ListCode::NONE;
}

void list_register_keys()
{
    static const KeyRegistration table[] = {
        {.fn = KeyFn::ENTER, .op = key_enter},
        {.fn = KeyFn::ESC, .op = key_esc},
        {.fn = KeyFn::SET_COLORS, .op = key_set_colors},
        {.fn = KeyFn::TOGGLE_DATE, .op = key_toggle_date},
        {.fn = KeyFn::SET_KEYBOARD, .op = key_set_keyboard},
        {.fn = KeyFn::TOGGLE_EGA, .op = key_line_mode},
        {.fn = KeyFn::TOGGLE_FLUSH, .op = key_toggle_flush},
    };
    list_register(table, sizeof table / sizeof table[0]);
    list_register_edit_keys();
    list_register_move_keys();
    tag_register_keys();
}

void list_register(const KeyRegistration *table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        keymap.key_functions[key_fn_index(table[i].fn)].operation = table[i].op;
}

ListCode list_open_main_menu(int first)
{
    list_main.menu_field_width = list_field_width(list_view.row);
    list_main.menu_field_end =
        static_cast<int16_t>(list_layout_state.list_field_start + list_main.menu_field_width);
    MainMenuRefs refs = {.edit_col = &list_main.edit_col,
                         .field_end = &list_main.menu_field_end,
                         .changed = &list_main.edit_changed,
                         .field_width = &list_main.menu_field_width};
    return main_menu(first, refs);
}

static int16_t menu_change_drive(int16_t &)
{
    char letter = 0;
    if (ask_drive(letter) == 27 || letter == 0)
        return MAIN_MENU_STAY;
    int drive = (letter >= 'a' && letter <= 'z' ? letter - 32 : letter) - 'A';
    unsigned rc = drive < 0 || drive > 25 ? ERROR_INVALID_DRIVE : scan_select_drive(drive);
    if (rc == ERROR_NOT_READY) {
        // A mapped drive whose directory is missing or unreadable exists, but is not ready.
        char text[40];
        std::snprintf(text, sizeof text, "Drive %c: is not ready", static_cast<char>('A' + drive));
        msg_box(3, CLR_MESSAGES, CLR_SHADOW, text);
        return MAIN_MENU_STAY;
    }
    if (rc != 0) {
        msg_box(3, CLR_MESSAGES, CLR_SHADOW, "Invalid Drive Specified");
        return MAIN_MENU_STAY;
    }
    return main_menu_code(ListCode::SYNC);
}

static int16_t menu_exit(int16_t &)
{
    // Stored before the exit operation runs, so that operation sees the last typed command in its
    // entry.
    list_store_edit();
    if (list_ops.exit)
        list_ops.exit(1);
    std::exit(0);
}

static bool menu_resized();

void list_install_menu_ops()
{
    main_menu_ops.change_drive = menu_change_drive;
    main_menu_ops.exit = menu_exit;
    main_menu_ops.tag = tag_menu;
    vid_list_ops.menu_resized = menu_resized;
}

// A new screen size: the list window takes the new row count and lays out its columns
// again; the cursor stays inside the window.
static void video_resized()
{
    list_view.rows = video.list_rows;
    list_layout(list_layout_state.list_name_width);
    list_view.row = std::clamp<int16_t>(list_view.row, 1, video.list_rows);
    list_labels_stale();
}

static void video_toggled()
{
    list_view.row = std::clamp<int16_t>(list_view.row, 1, video.list_rows);
}

static void video_handed_over()
{
    list_layout_state.list_screen_stale = 1;
}

void list_install_video_ops()
{
    vid_list_ops.resized = video_resized;
    vid_list_ops.toggled = video_toggled;
    vid_list_ops.handed_over = video_handed_over;
}

// True when `path` names no directory any more (it, or a directory above it, was removed).
static bool dir_is_gone(const char *path)
{
    uint16_t attr = 0;
    uint16_t rc = dos_q_file_mode(path, &attr);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND)
        return true;
    return rc == 0 && !(attr & FILE_DIRECTORY);
}

// Esc in a listed directory that was removed meanwhile: the list goes to the nearest
// directory above it that is still there (its parent may have gone with it) and says on
// the message line which directory was gone.
static ListCode leave_to_nearest(const char *dir)
{
    char gone[PATH_BUF], up[PATH_BUF];
    copy_bounded(sizeof up, dir, up);
    gone[0] = '\0';
    while (std::strlen(up) > 3 && dir_is_gone(up)) {
        copy_bounded(sizeof gone, up, gone);
        dir_of(gone, up);
        if (std::strlen(up) == 2)
            std::strcat(up, "\\");
    }
    if (!gone[0] || list_ops.change_dir(up) != 0) {
        scr_beep();
        return ListCode::NONE;
    }
    list_main.goto_name[0] = '\0';
    if (list_ops.line_message) {
        size_t width = static_cast<size_t>(std::max<int>(12, (video.list_cols - 22) / 2));
        std::string text = path_cut_start(gone, width) + " not found, showing " +
                           path_cut_start(up, width);
        list_ops.line_message(text.c_str());
    }
    return ListCode::SYNC;
}

ListCode list_leave_level()
{
    if (entry_list.mode != LIST_MODE_DIRECTORY) {
        list_store_edit();
        if (list_ops.leave_archive)
            return list_ops.leave_archive();
        scan_listing(SCAN_SORT | SCAN_RESET_SPEC);
        return ListCode::TOP;
    }
    if (scan_state.find_listing) {
        list_store_edit();
        scan_listing(SCAN_SORT | SCAN_RESET_SPEC);
        return ListCode::TOP;
    }
    FileEntry *entry = list_cursor_entry();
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
        if (!list_ops.change_dir) {
            scr_beep();
            return ListCode::NONE;
        }
        if (dir_is_gone(dir))
            return leave_to_nearest(dir);
        if (list_ops.change_dir(parent) != 0) {
            scr_beep();
            return ListCode::NONE;
        }
        copy_bounded(sizeof list_main.goto_name, name_of(dir), list_main.goto_name);
        return ListCode::SYNC;
    }
    list_store_edit();
    return list_open_main_menu(10);
}

void list_clear_commands(int32_t from_index, int16_t from_row)
{
    for (int32_t i = from_index; i >= 1 && i <= entry_list.last; ++i) {
        FileEntry &e = entry_list.entries[i];
        if (e.mark == MARK_TAGGED)
            e.mark = MARK_UNTAGGED;
        std::free(e.command);
        e.command = nullptr;
    }
    // Tags before from_index stay, and the total goes on counting them.
    tag_recount();
    for (int16_t row = from_row < 1 ? 1 : from_row; row <= video.list_rows; ++row) {
        if (list_state_of(row) == ROW_EMPTY)
            continue;
        int16_t width = list_field_width(row);
        std::fill_n(list_cells_of(row) + list_layout_state.list_field_start, width,
                    static_cast<uint32_t>(' '));
        if (list_state_of(row) == ROW_WIDE) {
            // The info area comes back once the command is gone.
            int32_t index = static_cast<int32_t>(list_view.top + row - 1);
            if (index <= entry_list.last)
                list_build_row(0, row, list_seek(0, index));
        }
    }
    if (from_row <= list_view.row)
        list_clear_edit();
}

// The text cursor onto the edit column of the cursor row.
static void put_text_cursor()
{
    const auto row = static_cast<uint16_t>(list_view.row);
    const auto col = static_cast<uint16_t>(list_main.edit_col);
    static_cast<void>(vio_set_cur_pos(row, col)); // the cursor row always lies on the screen
}

// The list code a test hands the list's wait through the platform seam (as its number).
static ListCode list_code_of_wait(int answer)
{
    return static_cast<ListCode>(answer);
}

// Waits for a key (returned in `key`, result NONE) or for a result of the hotkey menu, the
// mouse or a resized screen (returned; `text` filled for a function-key label).
static ListCode list_wait_input(int &key, char *text)
{
    status_show_path(static_cast<int32_t>(list_view.top + list_view.row - 1));
    put_text_cursor();
    keyboard_idle_reset();
    for (;;) {
        int16_t row = list_view.row;
        if (vid_check_resize() != ListCode::NONE) {
            // The mode change clamps the cursor row: the edit is stored into the entry
            // that was edited, then the window is laid out around that entry.
            list_view.row = row;
            list_store_edit();
            relayout();
            return ListCode::REDRAW;
        }
        if (keyboard_key_ready()) {
            key = keyboard_get();
            return ListCode::NONE;
        }
        bool rebuilt = false;
        uint8_t raw = list_ops.labels_update ? list_ops.labels_update(entry_list.mode, &rebuilt) : 0;
        if (rebuilt && settings.logo == LOGO_TITLE_SHOWN)
            settings.logo = SWITCH_OFF;   // the labels have replaced the title line
        // Both hotkey shifts down open the main menu once until they are let go.
        if ((raw & settings.hotkey_shifts[0]) && (raw & settings.hotkey_shifts[1])) {
            if (list_main.hotkey_armed) {
                list_main.hotkey_armed = false;
                if (ListCode r = list_open_main_menu(1); r != ListCode::NONE)
                    return r;
                put_text_cursor();
            }
        } else {
            list_main.hotkey_armed = true;
        }
        if (mouse.mouse_handle != MOUSE_NO_HANDLE) {
            if (ListCode r = list_mouse(text); r != ListCode::NONE)
                return r;
            put_text_cursor();
        }
        if (int answer = seam_wait_point(WaitPoint::LIST_IDLE))
            return list_code_of_wait(answer);
        keyboard_idle_wait();
    }
}

// F1 to F10 of one shift state follow one another downwards; the shifted rows follow each
// other, and F11 and F12 come in pairs, one pair a shift state.
constexpr int FKEY_ROW = 10;
static_assert(KEY_CTRL_F1 == KEY_SHIFT_F1 - FKEY_ROW && KEY_ALT_F1 == KEY_CTRL_F1 - FKEY_ROW);
static_assert(KEY_SHIFT_F11 == KEY_F11 - 2 && KEY_ALT_F12 == KEY_F11 - 7);

// The function key number (1 to 12) of a key code, with the shift letter (S, C, A) in
// `prefix` or 0; 0 for a key that is no function key.
static int fkey_number(int key, char *prefix)
{
    *prefix = 0;
    if (key <= KEY_F1 && key > KEY_F1 - FKEY_ROW)
        return KEY_F1 - key + 1;
    if (key <= KEY_SHIFT_F1 && key > KEY_ALT_F1 - FKEY_ROW) {
        static const char shifts[] = {'S', 'C', 'A'};
        int n = KEY_SHIFT_F1 - key;
        *prefix = shifts[n / FKEY_ROW];
        return n % FKEY_ROW + 1;
    }
    if (key <= KEY_F11 && key >= KEY_ALT_F12) {
        static const char shifts[] = {0, 'S', 'C', 'A'};
        int n = KEY_F11 - key;
        *prefix = shifts[n / 2];
        return 11 + n % 2;
    }
    return 0;
}

static ListCode list_read_key(char *text)
{
    text[0] = '\0';
    kbd_clear_break();
    list_main.insert_mode = 0;
    list_clear_edit();
    list_main.edit_col = list_layout_state.list_field_start;
    if (entry_list.live < 1) {
        entry_list.last = entry_list.live = 0;
        list_view.row = list_view.top = list_view.fill = 1;
    }
    if (list_view.row > video.list_rows || list_view.row < 1)
        list_view.row = 1;
    if (list_state_of(list_view.row) == ROW_EMPTY)
        list_view.row = list_pick_row(PICK_BELOW);
    list_load_row();
    list_draw_cursor_row();
    cur_normal();
    int key = 0;
    ListCode r = ListCode::NONE;
    if (list_main.list_menu_wanted) {
        list_main.list_menu_wanted = 0;
        r = list_open_main_menu(1);
    }
    if (r == ListCode::NONE)
        r = list_wait_input(key, text);
    if (settings.logo != LOGO_TITLE_SHOWN)
        list_labels_stale();
    for (;;) {
        if (r != ListCode::NONE) {
            if (!list_code_fkey_number(r))
                list_store_edit();
            return r;
        }
        int16_t width = list_field_width(list_view.row);
        int16_t end = static_cast<int16_t>(list_layout_state.list_field_start + width);
        char prefix;
        list_main.edit_end = end;
        list_main.edit_width = width;
        bool bindable = key >= KEYMAP_FIRST && key <= KEYMAP_LAST;
        if (KeyOperation op = bindable ? keymap_lookup(key) : nullptr) {
            if (ListCode v = op(); v != ListCode::NONE)
                return v;
        } else if (int n = fkey_number(key, &prefix)) {
            if (prefix)
                std::snprintf(text, 16, "/F%c%d", prefix, n);
            else
                std::snprintf(text, 16, "/F%d", n);
            return list_code_fkey(n);
        } else if (key >= 32 && key != 127 && !(key >= 0x80 && key < 0xA0)) {
            list_type_char(static_cast<uint32_t>(key), end);
        } else {
            scr_beep();
        }
        r = list_wait_input(key, text);
    }
}

void list_main_reset()
{
    list_view.row = list_view.top = list_view.fill = 1;
    list_main.redraw_needed = true;
    list_main.goto_name[0] = '\0';
    relayout();
}

static void apply_goto_name()
{
    int32_t found = 0;
    // The same bytes first (a case-sensitive host may hold "a.txt" beside "A.TXT"), then
    // the name without regard to case, then the name as a pattern: names holding "[" or
    // "*" are found as they are.
    for (int pass = 0; pass < 3 && !found; ++pass)
        for (int32_t i = 1; i <= entry_list.last && !found; ++i) {
            const char *name = entry_list.entries[i].name;
            if (!name || entry_list.entries[i].mark == MARK_REMOVED)
                continue;
            bool hit = pass == 0   ? std::strcmp(name, list_main.goto_name) == 0
                       : pass == 1 ? utext_icmp(name, list_main.goto_name) == 0
                                   : wild_match(name, list_main.goto_name) != 0;
            if (hit)
                found = i;
        }
    if (found) {
        if (found > video.list_rows) {
            list_view.row = static_cast<int16_t>(video.list_rows / 2 + 1);
            list_view.top = found - video.list_rows / 2;
        } else {
            list_view.top = 1;
            list_view.row = static_cast<int16_t>(found);
        }
        list_view.fill = list_view.top;
        list_main.redraw_needed = true;
    }
    list_main.goto_name[0] = '\0';
}

static void fill_rows()
{
    list_view.top = list_view.fill;
    int32_t index = list_view.top;
    for (int16_t row = 1; row <= video.list_rows; ++row) {
        if (index <= entry_list.last) {
            list_build_row(0, row, list_seek(0, index));
            ++index;
        } else {
            list_row_empty(0, row);
        }
    }
    list_view.fill = index;
}

// A resize while a menu is open: the new size is taken up and the whole list drawn at
// once, so the menus are drawn again over the new picture, not over the old one.
static bool menu_resized()
{
    int16_t row = list_view.row;
    if (vid_check_resize() == ListCode::NONE)
        return false;
    // As at the list's own wait: the edit goes into its entry, which stays under the cursor.
    list_view.row = row;
    list_store_edit();
    relayout();
    list_view.fill = list_view.top;
    fill_rows();
    status_show_depth(history_depth());
    list_redraw_all();
    list_draw_cursor_row();
    return true;
}

static void sync_dir()
{
    if (scan_sync_dir(0)) {
        start_state.whole_disk = 0;
        if (!list_main.back_pending && list_ops.history_push)
            list_ops.history_push(start_state.listed_dir);
        scan_listing(SCAN_SORT | SCAN_RESET_SPEC | SCAN_PROFILE);
        list_view.fill = list_view.top = 1;
        list_main.redraw_needed = true;
        list_main.back_pending = 0;
        list_labels_stale();
        if (settings.logo == LOGO_TITLE_SHOWN)
            settings.logo = SWITCH_OFF;
    } else if (entry_list.live != entry_list.last) {
        // Entries left the list (an erase, a move): the cursor goes to the entry that
        // followed the one under it (the new last one when none did), and the view keeps
        // its place as far as it can, so the cursor stays on its row.
        int32_t cursor = static_cast<int32_t>(list_view.top + list_view.row - 1);
        int32_t kept_before_top = 0, kept_before_cursor = 0, kept = 0;
        for (int32_t i = 1; i <= entry_list.last; ++i) {
            if (entry_list.entries[i].mark != MARK_UNTAGGED || !entry_list.entries[i].name)
                continue;
            ++kept;
            kept_before_top += i < list_view.top;
            kept_before_cursor += i < cursor;
        }
        list_keep_marked(MARK_UNTAGGED);
        int32_t target = std::max<int32_t>(1, std::min<int32_t>(kept_before_cursor + 1, kept));
        int32_t top = kept_before_top + 1;
        if (target < top)
            top = target;
        if (target - top + 1 > video.list_rows)
            top = target - video.list_rows + 1;
        list_view.top = list_view.fill = top;
        list_view.row = static_cast<int16_t>(target - top + 1);
        list_main.redraw_needed = true;
    }
}

static void act(ListCode code, const char *text)
{
    switch (code) {
    case ListCode::ROW_ONE:
        list_view.row = 1;
        return;
    case ListCode::REDRAW:
        list_view.fill = list_view.top;
        list_main.redraw_needed = true;
        return;
    case ListCode::LAST_PAGE: {
        int f = entry_list.last - video.list_rows + 1;
        list_view.fill = f < 1 ? 1 : f;
        list_main.redraw_needed = true;
        return;
    }
    case ListCode::PAGE_DOWN:
        if (entry_list.last >= list_view.fill)
            list_main.redraw_needed = true;
        return;
    case ListCode::TOP:
        list_view.fill = list_view.top = 1;
        list_main.redraw_needed = true;
        return;
    case ListCode::PAGE_UP:
        if (list_view.top != 1) {
            int f = list_view.top - video.list_rows;
            list_view.fill = f < 1 ? 1 : f;
            list_main.redraw_needed = true;
        }
        return;
    default:
        break;
    }
    if (list_code_fkey_number(code)) {
        list_clear_edit();
        std::memcpy(list_main.edit_buffer, text, strnlen(text, EDIT_MAX));
    }
    if (list_code_fkey_number(code) || code == ListCode::STORE_RUN || code == ListCode::RUN) {
        FileEntry *cursor = list_cursor_entry();
        if (list_ops.run) {
            // A function key's text, or the command a menu put into the edit buffer.
            std::string_view stored;
            if (code != ListCode::RUN)
                stored = std::string_view(list_main.edit_buffer, strnlen(list_main.edit_buffer, EDIT_MAX));
            note_run(list_ops.run(cursor, stored));
        } else {
            // Without a command sheet (list-view tests) the row shows its own command again
            // and the typed text stays unrun.
            if (cursor && code != ListCode::RUN)
                list_build_row(0, list_view.row, cursor);
            list_main.typed_pending = 0;
        }
    }
    if (list_code_fkey_number(code) || code == ListCode::STORE_RUN || code == ListCode::RUN ||
        code == ListCode::SYNC)
        sync_dir();
}

ListCode list_main_pass()
{
    if (list_main.goto_name[0])
        apply_goto_name();
    if (list_main.redraw_needed) {
        fill_rows();
        list_main.redraw_needed = false;
    }
    status_show_depth(history_depth());
    list_redraw_all();
    if (start_state.tree_flag == 1) {
        if (list_ops.load_tree)
            list_ops.load_tree();
        start_state.tree_flag = TREE_LOADED;
    }
    char text[16];
    ListCode code = list_read_key(text);
    act(code, text);
    return code;
}

// Does not return; the program ends from within a pass, for example through menu_exit.
void list_main_loop()
{
    list_main_reset();
    for (;;)
        list_main_pass();
}
