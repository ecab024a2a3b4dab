// The mouse in the list view: tagging with the right and middle buttons, moving the cursor,
// the status line's page and level areas, and the function-key labels of the bottom line.
#include "filelist/listview_internal.h"

#include "base/settings.h"
#include "base/start.h"
#include "filelist/layout.h"
#include "filelist/tag.h"
#include "platform/mou.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen.h"

#include <cstdio>
#include <cstring>

static int16_t picker_target() { return list_main.click_target; }

static bool is_root(const char *dir)
{
    return std::strlen(dir) <= 3;
}

static void mouse_tag(int16_t row, bool tag)
{
    int32_t index = static_cast<int32_t>(list_view.top + row - 1);
    if (list_state_of(row) == ROW_EMPTY || index > entry_list.last)
        return;
    FileEntry *entry = list_seek(0, index);
    if (!entry || !entry->name)
        return;
    if (tag && entry->mark == MARK_UNTAGGED)
        entry->mark = MARK_TAGGED;
    else if (!tag && entry->mark == MARK_TAGGED)
        entry->mark = MARK_UNTAGGED;
    else
        return;
    // Recounted from the marks: a tagged empty file keeps the total on the tags, and the
    // last untag brings back the whole list's total.
    tag_update_total();
    list_draw_row(entry->mark, row, row == list_view.row);
    if (row == list_view.row)
        list_draw_field();
}

static ListCode mouse_label(int16_t col, char *text)
{
    int x = col + 1;
    int step = (list_ops.label_gap ? list_ops.label_gap() : 2) + 5;
    int k = (x - 1) / step + 1;
    if ((x - 1) % step >= 5 || k > 10) {
        scr_beep();
        return ListCode::NONE;
    }
    uint8_t raw = 0;
    int shift_class = keyboard_shift_state(&raw);
    const char *form = shift_class == 1 || shift_class == 4 ? "/FS%d"
                       : shift_class == 2                   ? "/FC%d"
                       : shift_class == 3                   ? "/FA%d"
                                                            : "/F%d";
    std::snprintf(text, 16, form, k);
    return list_code_fkey(k);
}

ListCode list_mouse(char *text)
{
    if (mouse.mouse_handle == MOUSE_NO_HANDLE)
        return ListCode::NONE;
    uint32_t before = mouse.mouse_event.time;
    uint16_t state = static_cast<uint16_t>(mouse_read());
    if (mouse.mouse_event.time == before || mouse.mouse_event.time == list_main.mouse_seen_time)
        return ListCode::NONE;
    list_main.mouse_seen_time = mouse.mouse_event.time;
    int16_t row = mouse.mouse_event.row;
    int16_t col = mouse.mouse_event.col;
    bool status = row == 0;
    bool bottom = row == video.list_rows + 1;
    bool corner = col < 2 || col >= video.list_cols - 2;
    bool entry_row = row >= 1 && row <= video.list_rows;
    ListCode result = ListCode::NONE;

    if ((state & MOUSE_B3) || ((state & MOUSE_B1) && (state & MOUSE_B2))) {
        if (entry_row && list_state_of(row) != ROW_EMPTY)
            mouse_tag(row, true);
        else if (entry_row)
            scr_beep();
    } else if (state & MOUSE_B2) {
        if (entry_row) {
            mouse_tag(row, false);
        } else if (status && !corner) {
            // At a root Esc would open the Exit menu; in an archive it always leaves a level.
            if (list_in_archive() || !is_root(start_state.listed_dir)) {
                result = list_leave_level();
                static_cast<void>(mou_flush_que(mouse.mouse_handle)); // nothing left to drop
            }
        } else if (status) {
            if (list_view.top + list_view.row - 1 > 1) {
                list_store_edit();
                list_move_cursor(list_pick_row_one);
                if (list_view.top > 1)
                    list_move_cursor(list_pick_up);
            }
        } else if (bottom && !corner) {
            scr_beep();
        } else if (bottom) {
            if (list_view.top + video.list_rows - 1 < entry_list.last) {
                list_store_edit();
                list_move_cursor(list_pick_last_row);
                list_move_cursor(list_pick_down);
            }
        }
    } else if (state & MOUSE_B1) {
        // On the cursor row too: the text cursor goes back to the field start.
        if (entry_row && list_state_of(row) != ROW_EMPTY) {
            list_main.click_target = row;
            list_move_cursor(picker_target);
        }
    } else if (mouse_click(0) == 1) {
        if (entry_row && row == list_view.row && mouse.double_click) {
            result = list_enter();
        } else if (status && !corner) {
            result = list_open_main_menu(1);
        } else if (status) {
            result = ListCode::PAGE_UP;
        } else if (bottom && corner) {
            result = ListCode::PAGE_DOWN;
        } else if (bottom) {
            result = mouse_label(col, text);
        }
    }
    if (settings.logo == LOGO_TITLE_SHOWN) {
        settings.logo = SWITCH_OFF;
        list_labels_stale();
    }
    return result;
}
