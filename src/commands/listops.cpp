// The command sheet's operations for the list view, which sits below the commands and so
// reaches them only through the ListOps table.
#include "commands/listops.h"

#include "commands/cmdrun.h"
#include "commands/dirop.h"
#include "commands/enter.h"
#include "commands/history.h"
#include "commands/pfkeys.h"
#include "filelist/listview.h"
#include "screen/keyboard.h"

#include <string>

namespace {

// The message waiting for the message line, and the key count when it was drawn.
struct LineMessageState {
    std::string line_message;
    bool line_message_shown = false;
    uint32_t line_message_keys = 0;
};
LineMessageState message;

} // namespace

void listops_reset_state()
{
    message = LineMessageState{};
}

void cmd_line_message(const char *text)
{
    message.line_message = text ? std::string(" ") + text : "";
    message.line_message_shown = false;
}

// Connects the list view's table to the functions for rows, directories, history and labels, with
// small adapters where the table needs a fixed operation, a variable's value or a rebuilt flag.
static int change_dir(const char *path)
{
    return dir_op_path(DIR_CD, path);
}

static int16_t depth()
{
    return history_state.history_depth;
}

static void labels_stale()
{
    pf.pf_set_shown = PF_SET_REFRESH;
}

static uint8_t labels_update(int mode, bool *rebuilt)
{
    if (!message.line_message.empty()) {
        // The labels are built but not drawn, so the shift state still reaches the list.
        uint8_t raw = pf_label_line(0, mode);
        if (!message.line_message_shown) {
            pf_line_ops.draw(message.line_message);
            message.line_message_shown = true;
            message.line_message_keys = keyboard.keyboard_keys_read;
        }
        *rebuilt = false;
        if (keyboard.keyboard_keys_read == message.line_message_keys)
            return raw;
        message.line_message.clear();
        pf.pf_set_shown = PF_SET_REFRESH;
    }
    int16_t shown = pf.pf_set_shown;
    uint8_t raw = pf_label_line(1, mode);
    *rebuilt = shown != pf.pf_set_shown;
    return raw;
}

static void toggle_flush()
{
    pf.flush_mode = pf.flush_mode ? 0 : 1;
    pf.pf_set_shown = PF_SET_REFRESH;
    pf_label_line(1, entry_list.mode);
}

static int16_t label_gap()
{
    return pf.pf_gap;
}

void cmd_install_list_ops()
{
    list_ops.enter = cmd_enter;
    list_ops.run = cmd_run;
    list_ops.change_dir = change_dir;
    list_ops.history_push = history_push;
    list_ops.history_depth = depth;
    list_ops.labels_stale = labels_stale;
    list_ops.labels_update = labels_update;
    list_ops.toggle_flush = toggle_flush;
    list_ops.label_gap = label_gap;
    cmd_install();
}
