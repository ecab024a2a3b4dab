// The attribute dialog: check items for archive, hidden, read-only and system on the
// current entry's attribute byte, and the "/a..." command line it hands to the list.
#include "fileops/attr.h"

#include "fileops/fileops.h"
#include "fileops/fop_internal.h"
#include "filelist/listview.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/keymap.h"
#include "screen/mainmenu.h"
#include "screen/menu.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct AttrDialogState {
    // The dialog's working copy of the entry's attribute byte.
    uint8_t attr_work = 0;
};
AttrDialogState attr_dialog_state;

constexpr int ITEM_ARCHIVE = 0;
constexpr int ITEM_HIDDEN = 1;
constexpr int ITEM_READONLY = 2;
constexpr int ITEM_SYSTEM = 3;
constexpr int ITEM_SEPARATOR_1 = 4;
constexpr int ITEM_SEPARATOR_2 = 6;

// A check item flips its bit and shows the mark of the bit's new state.
int16_t flip(uint8_t bit)
{
    attr_dialog_state.attr_work = static_cast<uint8_t>(attr_dialog_state.attr_work ^ bit);
    return (attr_dialog_state.attr_work & bit) ? 1 : 0;
}
int16_t flip_archive(int16_t &) { return flip(FILE_ARCHIVED); }
int16_t flip_hidden(int16_t &) { return flip(FILE_HIDDEN); }
int16_t flip_readonly(int16_t &) { return flip(FILE_READONLY); }
int16_t flip_system(int16_t &) { return flip(FILE_SYSTEM); }
int16_t separator(int16_t &) { return 27; }

int16_t change(int16_t &)
{
    char line[16];
    attr_command_line(attr_dialog_state.attr_work, line);
    std::memset(list_main.edit_buffer, ' ', EDIT_MAX);
    std::memcpy(list_main.edit_buffer, line, std::strlen(line));
    list_main.edit_buffer[EDIT_MAX] = '\0';
    // Put there by the dialog, not typed: the row shows "*" afterwards.
    list_main.edit_changed = 0;
    return FOP_LIST_RUN;
}
int16_t quit(int16_t &) { return 1; }

MenuItem items[] = {
    {.flags = MI_TOGGLE, .hot = -1, .text = "   Archive  ", .help = "", .action = flip_archive},
    {.flags = MI_TOGGLE, .hot = -1, .text = "   Hidden  ", .help = "", .action = flip_hidden},
    {.flags = MI_TOGGLE, .hot = -1, .text = "   Read/only  ", .help = "", .action = flip_readonly},
    {.flags = MI_TOGGLE, .hot = -1, .text = "   System  ", .help = "", .action = flip_system},
    {.flags = 0, .hot = 99, .text = "", .help = "", .action = separator},
    {.flags = MI_CLOSE, .hot = -1, .text = " Change Attributes  ", .help = "", .action = change},
    {.flags = 0, .hot = 99, .text = "", .help = "", .action = separator},
    {.flags = MI_CLOSE, .hot = -1, .text = " Quit  ", .help = "", .action = quit},
    {.flags = 0, .hot = -1, .text = "", .help = "", .action = nullptr},
};

// The most columns of a name the title shows whole; a longer one is cut between characters
// and ends in "...", so the dialog always fits a menu row.
constexpr int TITLE_NAME_MAX = 24;

void make_title(const char *name, char *title, size_t size)
{
    size_t n = std::strlen(name);
    std::string shown(name, n);
    if (utext_width(name, n) > TITLE_NAME_MAX)
        shown = std::string(name, utext_fit(name, n, TITLE_NAME_MAX - 3)) + "...";
    std::snprintf(title, size, " Change %s Attributes ", shown.c_str());
}

void set_mark(int item, uint8_t bit)
{
    items[item].text[1] = (attr_dialog_state.attr_work & bit) ? MENU_CHECK : ' ';
}

int16_t menu_item(int16_t & /*close_flag*/)
{
    return attr_dialog() == FOP_LIST_RUN ? FOP_LIST_RUN : MAIN_MENU_STAY;
}

// A command line put on the row runs like a typed command.
ListCode key_attributes()
{
    return attr_dialog() == FOP_LIST_RUN ? ListCode::RUN : ListCode::NONE;
}

}  // namespace

void fop_attr_dialog_reset_state()
{
    attr_dialog_state = AttrDialogState{};
}

void attr_command_line(uint8_t attr, char out[16])
{
    std::snprintf(out, 16, "/a%cr%ch%cs%ca", (attr & FILE_READONLY) ? '+' : '-',
                  (attr & FILE_HIDDEN) ? '+' : '-', (attr & FILE_SYSTEM) ? '+' : '-',
                  (attr & FILE_ARCHIVED) ? '+' : '-');
}

int16_t attr_dialog()
{
    if (fop_refuse_in_archive())
        return 0;
    FileEntry *entry = fop_cursor_entry();
    if (!entry || !entry->name)
        return 0;
    attr_dialog_state.attr_work = entry->attr;
    set_mark(ITEM_ARCHIVE, FILE_ARCHIVED);
    set_mark(ITEM_HIDDEN, FILE_HIDDEN);
    set_mark(ITEM_READONLY, FILE_READONLY);
    set_mark(ITEM_SYSTEM, FILE_SYSTEM);

    // Room for a whole name of 255 bytes, so the cut above is the only one.
    static char title[320];
    make_title(entry->name, title, sizeof title);
    // The separators span the menu: as wide as the title's row or the longest item.
    int width = utext_width(title, std::strlen(title)) + 2;
    for (const MenuItem &it : items)
        if (it.action != separator) // not the rule of the last dialog
            width = std::max(width, utext_width(it.text, strnlen(it.text, MENU_TEXT_MAX)));
    std::string rule;
    for (int i = 0; i < width && rule.size() + 3 < MENU_TEXT_MAX; ++i)
        rule += "\u2500"; // ─
    for (int i : {ITEM_SEPARATOR_1, ITEM_SEPARATOR_2})
        std::memcpy(items[i].text, rule.c_str(), rule.size() + 1);

    int top = (scr.screen_window.bottom - 12) / 2;
    int left = (scr.screen_window.right - utext_width(title, std::strlen(title)) - 1) / 2;
    int16_t r = menu_run(top < 0 ? 0 : top, left < 0 ? 0 : left, CLR_WINDOWS, 1, BORDER_SINGLE,
                         CLR_SHADOW, menu_bar_slot(), items, title);
    if (r != FOP_LIST_RUN)
        return 0;
    char line[16];
    attr_command_line(attr_dialog_state.attr_work, line);
    // The row's field shows the command line: a text typed there before is replaced.
    std::free(entry->command);
    entry->command = nullptr;
    if (fop_ops.set_command) {
        fop_ops.set_command(line);
        entry->mark = MARK_TAGGED;
    } else {
        // Without the command sheet's last command the row carries the command itself.
        entry->command = entry_copy_text(line);
    }
    return FOP_LIST_RUN;
}

void attr_install()
{
    main_menu_ops.attributes = menu_item;
    keymap.key_functions[key_fn_index(KeyFn::ATTRIBUTES_MENU)].operation = key_attributes;
}
