// The main menu and the Files submenu.
#include "screen/mainmenu.h"

#include "screen/color.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <algorithm>
#include <cstring>

// Has the signature of a menu action so that it can fill any action entry of `main_menu_ops`. It
// leaves the close flag as the caller set it.
int16_t main_menu_not_ready(int16_t & /*close_flag*/)
{
    scr_beep();
    return 27;
}

// Every entry beeps until the module that owns its function fills it in at start-up, so
// the screen never includes the subsystems it opens.
MainMenuOps main_menu_ops = {
    .change_drive = main_menu_not_ready,
    .line_mode = main_menu_not_ready,
    .colors = main_menu_not_ready,
    .keyboard = main_menu_not_ready,
    .pf_keys = main_menu_not_ready,
    .space = main_menu_not_ready,
    .tree = main_menu_not_ready,
    .shell = main_menu_not_ready,
    .exit = main_menu_not_ready,
    .sort = main_menu_not_ready,
    .tag = main_menu_not_ready,
    .find = main_menu_not_ready,
    .attributes = main_menu_not_ready,
    .copy = main_menu_not_ready,
    .erase = main_menu_not_ready,
    .rename = main_menu_not_ready,
    .font_count = nullptr,
    .next_font_text = nullptr,
};

namespace {

// The top row of both menus: 0 on a 12-row screen, else 1.
int menu_top()
{
    // Both edges are inclusive, hence the + 1: rows 0 to 11 count as 12 and give 0. Any other
    // height, smaller ones included, gives 1.
    return scr.screen_window.bottom - scr.screen_window.top + 1 == 12 ? 0 : 1;
}

// An entry set to null beeps like one never filled in, so a module may clear its operation without
// breaking the menu.
int16_t run_op(MenuAction op, int16_t &close_flag)
{
    return op ? op(close_flag) : main_menu_not_ready(close_flag);
}

// Runs as the action of the first main-menu item, so this menu_run is nested inside the one
// started by main_menu. The submenu's result is handed on as the result of that item.
int16_t files_op(int16_t &close_flag)
{
    int16_t r = menu_run(menu_top(), 29, CLR_WINDOWS, 1, BORDER_SINGLE, 0, menu_bar_slot(),
                         main_menu_state.files_menu_items, "");
    // Read only after the nested run has returned, so the outer menu receives the flag as it
    // stands when the submenu is done.
    close_flag = menu_state.menu_last_close_flag;
    return r;
}

// The item tables hold these wrappers instead of the operations themselves. The entry in
// `main_menu_ops` is looked up when the item is chosen, so an operation filled in after the tables
// were built still takes effect.
int16_t change_drive_op(int16_t &c) { return run_op(main_menu_ops.change_drive, c); }
int16_t line_mode_op(int16_t &c) { return run_op(main_menu_ops.line_mode, c); }
int16_t colors_op(int16_t &c) { return run_op(main_menu_ops.colors, c); }
int16_t keyboard_op(int16_t &c) { return run_op(main_menu_ops.keyboard, c); }
int16_t pf_keys_op(int16_t &c) { return run_op(main_menu_ops.pf_keys, c); }
int16_t space_op(int16_t &c) { return run_op(main_menu_ops.space, c); }
int16_t tree_op(int16_t &c) { return run_op(main_menu_ops.tree, c); }
int16_t shell_op(int16_t &c) { return run_op(main_menu_ops.shell, c); }
int16_t exit_op(int16_t &c) { return run_op(main_menu_ops.exit, c); }
int16_t sort_op(int16_t &c) { return run_op(main_menu_ops.sort, c); }
int16_t tag_op(int16_t &c) { return run_op(main_menu_ops.tag, c); }
int16_t find_op(int16_t &c) { return run_op(main_menu_ops.find, c); }
int16_t attributes_op(int16_t &c) { return run_op(main_menu_ops.attributes, c); }
int16_t copy_op(int16_t &c) { return run_op(main_menu_ops.copy, c); }
int16_t erase_op(int16_t &c) { return run_op(main_menu_ops.erase, c); }
int16_t rename_op(int16_t &c) { return run_op(main_menu_ops.rename, c); }

// Index of the line-mode item in `main_menu_items`; it must follow when items are added or moved
// above that row in MAIN_MENU_START.
constexpr int LINE_MODE_ROW = 2;
// Columns 2 and 3 are blanks kept for the two digits that prepare_line_mode_item writes.
constexpr char LINE_MODE_TEXT[] = "    -Line Mode  ";

// Prepares the line-mode item: "25-Line Mode" on a screen of 43 rows or more, else
// "43-Line Mode"; with VGAMODE fonts the text of the next font, or no item for one font.
void prepare_line_mode_item()
{
    MenuItem &item = main_menu_state.main_menu_items[LINE_MODE_ROW];
    // Set anew each time, because an earlier call may have hidden the item or given it another
    // text.
    item.flags = MI_CLOSE;
    item.hot = MENU_HOT_FIRST_CAPITAL;
    // Without a `font_count` operation the count is 0, which leads to the 25/43 text below.
    int fonts = main_menu_ops.font_count ? main_menu_ops.font_count() : 0;
    if (fonts == 1) {
        // The old text stays in place: an empty one would end the item list at this row for loops
        // that stop at the first empty text.
        item.flags = MI_HIDDEN;
        return;
    }
    const char *font_text = fonts > 1 && main_menu_ops.next_font_text
                                ? main_menu_ops.next_font_text()
                                : nullptr;
    // A null or empty font text falls through to the 25/43 wording, so the item never gets an
    // empty text from here.
    if (font_text && *font_text) {
        // The limit of MENU_TEXT_MAX - 1 bytes leaves one for the terminating null added below.
        size_t n = scr_cut_bytes(font_text, strlen(font_text), MENU_TEXT_MAX - 1);
        memcpy(item.text, font_text, n);
        item.text[n] = '\0';
        return;
    }
    // Copies the whole template with its null, so nothing of a longer font text from an earlier
    // call shows. On 25 rows the digits then make "  43-Line Mode  ", on 50 rows "  25-Line Mode
    // ".
    memcpy(item.text, LINE_MODE_TEXT, sizeof LINE_MODE_TEXT);
    bool tall = scr.rows >= 43;
    item.text[2] = tall ? '2' : '4';
    item.text[3] = tall ? '5' : '3';
}

// The menus as the program starts; the line-mode item is prepared again before each run.
const MainMenuState MAIN_MENU_START = {
    .main_menu_refs = {},
    .main_menu_items = {
        {.flags = MI_CLOSE, .hot = -1, .text = "  Files  ", .help = "", .action = files_op},
        {.flags = MI_CLOSE, .hot = 9, .text = "  Change Drive  ", .help = "", .action = change_drive_op},
        {.flags = MI_CLOSE, .hot = -1, .text = "    -Line Mode  ", .help = "", .action = line_mode_op},
        {.flags = MI_CLOSE, .hot = 13, .text = "  Set Screen Colors  ", .help = "", .action = colors_op},
        {.flags = MI_CLOSE, .hot = 6, .text = "  Set Keyboard  ", .help = "", .action = keyboard_op},
        {.flags = MI_CLOSE, .hot = 10, .text = "  Display PF Keys    ", .help = "", .action = pf_keys_op},
        {.flags = MI_CLOSE, .hot = -1, .text = "  Space Utilization  ", .help = "", .action = space_op},
        {.flags = MI_CLOSE, .hot = 12, .text = "  Directory Tree  ", .help = "", .action = tree_op},
        {.flags = MI_CLOSE, .hot = -1, .text = "  OS/2 Shell  ", .help = "", .action = shell_op},
        {.flags = MI_CLOSE, .hot = 3, .text = "  Exit  ", .help = "", .action = exit_op},
        {.flags = 0, .hot = -1, .text = "", .help = "", .action = nullptr},
    },
    .files_menu_items = {
        {.flags = MI_CLOSE, .hot = -1, .text = "  Sort File(s) ", .help = "", .action = sort_op},
        {.flags = MI_CLOSE, .hot = -1, .text = "  Tag File(s)  ", .help = "", .action = tag_op},
        {.flags = MI_CLOSE, .hot = -1, .text = "  Find File(s)  ", .help = "", .action = find_op},
        {.flags = MI_CLOSE, .hot = 14, .text = "  Set File(s) Attributes  ", .help = "", .action = attributes_op},
        {.flags = MI_CLOSE, .hot = -1, .text = "  Copy File(s)  ", .help = "", .action = copy_op},
        {.flags = MI_CLOSE, .hot = -1, .text = "  Erase File(s)  ", .help = "", .action = erase_op},
        {.flags = MI_CLOSE, .hot = -1, .text = "  Rename/Move File(s)  ", .help = "", .action = rename_op},
        {.flags = 0, .hot = -1, .text = "", .help = "", .action = nullptr},
    },
};

}  // namespace

// A working copy, since the line-mode item and the refs are rewritten while the program runs; the
// constant stays intact for main_menu_reset_state.
MainMenuState main_menu_state = MAIN_MENU_START;

void main_menu_reset_state()
{
    // Restores the items and the refs but not `main_menu_ops`, so operations filled in by other
    // modules survive.
    main_menu_state = MAIN_MENU_START;
}

// Shared by main_menu and main_menu_frame_right, so that the computed right edge matches the menu
// that is opened.
constexpr int MAIN_MENU_LEFT = 5;

int main_menu_frame_right()
{
    // Must come before measuring, because the item's text and whether it is hidden affect the
    // widest entry. The call therefore changes the menu state even though no menu is shown.
    prepare_line_mode_item();
    int longest = 0;
    // Ends at the closing item with its empty text, so that item must stay last in the table.
    for (const MenuItem *it = main_menu_state.main_menu_items; it->text[0]; ++it)
        if (it->flags != MI_HIDDEN && it->action)
            longest = std::max(longest, menu_item_width(*it));
    // A widest item of 20 columns gives 5 + 20 + 1 = 26: the text takes columns 6 to 25, between
    // the frame's sides at 5 and 26.
    return MAIN_MENU_LEFT + longest + 1;
}

ListCode main_menu(int first, const MainMenuRefs &refs)
{
    // Comes first because the line-mode text depends on `scr.rows` and the top row on
    // `scr.screen_window`.
    scr_ensure_init();
    // Stored before the menu runs, since the actions are called from inside menu_run and receive
    // nothing but the close flag.
    main_menu_state.main_menu_refs = refs;
    prepare_line_mode_item();
    int16_t r = menu_run(menu_top(), MAIN_MENU_LEFT, CLR_WINDOWS, first, BORDER_SINGLE, 0, menu_bar_slot(),
                         main_menu_state.main_menu_items, "");
    return main_menu_list_code(r);
}
