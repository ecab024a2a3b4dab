// The sort menu: the labelled keys of the sort table, the directory order and the order
// toggle.
#include "filelist/sortmenu.h"

#include "filelist/listview.h"
#include "filelist/sort.h"
#include "screen/color.h"
#include "screen/mainmenu.h"
#include "screen/menu.h"
#include "screen/screen.h"

#include <cstring>

namespace {

// Puts a command on the cursor row's command line for the list to store and run.
int16_t place(const char *command)
{
    std::memset(list_main.edit_buffer, ' ', EDIT_MAX);
    std::memcpy(list_main.edit_buffer, command, std::strlen(command));
    list_main.edit_buffer[EDIT_MAX] = '\0';
    // A command from the menu is no typed text: its row shows "*" afterwards.
    list_main.edit_changed = 0;
    return main_menu_code(ListCode::STORE_RUN);
}

int16_t sort_by(char key)
{
    char command[8] = {'/', 'S', key, sort_state.sort_menu_order == 1 ? '-' : '\0', '\0'};
    return place(command);
}

// Each item asks for the key named by the third character of its label.
int16_t by_name(int16_t &) { return sort_by('N'); }
int16_t by_extension(int16_t &) { return sort_by('E'); }
int16_t by_date(int16_t &) { return sort_by('D'); }
int16_t by_size(int16_t &) { return sort_by('S'); }
int16_t by_attribute(int16_t &) { return sort_by('A'); }
int16_t unsorted(int16_t &) { return place("/RD*"); }
int16_t separator(int16_t &) { return 27; }

// The order item always reports on, so its check mark stays; its text shows the order
// when the menu opens.
int16_t toggle_order(int16_t &)
{
    sort_state.sort_menu_order = sort_state.sort_menu_order ? 0 : 1;
    return 1;
}

constexpr int ORDER_ROW = 7;

MenuItem sort_items[] = {
    {.flags = MI_CLOSE, .hot = -1, .text = "  Name  ", .help = "", .action = by_name},
    {.flags = MI_CLOSE, .hot = -1, .text = "  Extension  ", .help = "", .action = by_extension},
    {.flags = MI_CLOSE, .hot = -1, .text = "  Date  ", .help = "", .action = by_date},
    {.flags = MI_CLOSE, .hot = -1, .text = "  Size  ", .help = "", .action = by_size},
    {.flags = MI_CLOSE, .hot = -1, .text = "  Attribute  ", .help = "", .action = by_attribute},
    {.flags = MI_CLOSE, .hot = -1, .text = "  Unsorted  ", .help = "", .action = unsorted},
    {.flags = 0, .hot = 99,
     .text = "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500",
     .help = "",
     .action = separator},
    // Byte 1 of a toggle is the menu's check-mark byte (MENU_CHECK), not text: the menu
    // shows its glyph there.
    {.flags = MI_TOGGLE, .hot = -1, .text = " \xFB Ascending  ", .help = "", .action = toggle_order},
    {.flags = 0, .hot = -1, .text = "", .help = "", .action = nullptr},
};

}  // namespace

int16_t sort_menu(int16_t &close_flag)
{
    std::strcpy(sort_items[ORDER_ROW].text,
                sort_state.sort_menu_order ? " \xFB Decending  " : " \xFB Ascending  ");
    int top = scr.screen_window.bottom - scr.screen_window.top + 1 == 12 ? 0 : 1;
    int16_t r = menu_run(top, 58, CLR_WINDOWS, 1, BORDER_SINGLE, 0, menu_bar_slot(), sort_items, "");
    close_flag = menu_state.menu_last_close_flag;
    return r;
}
