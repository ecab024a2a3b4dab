// Tagging and exclusion: the single-entry key functions, the rules of the " Tag " menu and
// the byte total of the status line, which counts the tagged entries while there are any.
#include "filelist/tag.h"

#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/listview_internal.h"
#include "filelist/scan.h"
#include "filelist/wild.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/editline.h"
#include "screen/mainmenu.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Directories and volume labels are left alone by the rules.
constexpr uint8_t RULE_SKIPS = FILE_DIRECTORY | FILE_VOLUME;

// A slot counts only while it has a name and is not marked removed. The counting, tagging and
// excluding code below tests this before it uses an entry.
bool listed(const FileEntry &e)
{
    return e.name && e.mark != MARK_REMOVED;
}

// The entries a rule looks at: listed plain files.
bool ruled(const FileEntry &e)
{
    return listed(e) && !(e.attr & RULE_SKIPS);
}

// list_next takes no position, so the walk's place is kept outside this function: a rule passed in
// must not start a list_first walk of its own. Rules change marks in place and leave the slots
// where they are.
template <typename Rule>
void for_each_ruled(Rule rule)
{
    for (FileEntry *e = list_first(); e; e = list_next())
        if (ruled(*e))
            rule(*e);
}

// Only an untagged entry changes, so rules add up: Modified followed by Today leaves the files
// that meet either condition tagged.
void tag_if(FileEntry &e, bool condition)
{
    if (condition && e.mark == MARK_UNTAGGED)
        e.mark = MARK_TAGGED;
}

// The field of the " Tag File " dialog holds a pattern of up to a path's length.
constexpr int TAG_TEXT_MAX = 255;

// Asks for the pattern; false after Esc.
bool ask_pattern(char *pattern)
{
    scr_ensure_init();
    Window w = {};
    int top = (scr.rows - 9) / 2;
    int left = (scr.cols - 42) / 2;
    win_define_box(top, left, 9, 42, BORDER_SINGLE, w);
    w.title = " Tag File ";
    w.color = w.border_color = CLR_WINDOWS;
    w.restore_on_close = 1;
    if (win_open(w))
        win_write_at(1, -1, w, "Enter file name to tag:");
    pattern[0] = '\0';
    int key = edit_line(3, 5, 20, menu_bar_slot(), EF_REQUIRED, TAG_TEXT_MAX, pattern, w);
    win_close(w);
    // 27 is Esc. An empty pattern counts as a cancel too, so the caller never matches against an
    // empty text.
    return key != 27 && pattern[0] != '\0';
}

int16_t rule_modified()
{
    // The archive attribute stands for "modified": the system sets it when a file is written, and
    // it stays until something clears it.
    for_each_ruled([](FileEntry &e) { tag_if(e, (e.attr & FILE_ARCHIVED) != 0); });
    return main_menu_code(ListCode::REDRAW);
}

int16_t rule_today()
{
    DosDateTime now{};
    dos_get_date_time(&now);
    // The date is packed once, in the form the entries hold, so each test is one comparison of
    // whole words and the time of day plays no part.
    const uint16_t today = fdate_pack(now.year, now.month, now.day);
    for_each_ruled([today](FileEntry &e) { tag_if(e, e.date == today); });
    return main_menu_code(ListCode::REDRAW);
}

int16_t rule_by_name()
{
    char pattern[TAG_TEXT_MAX + 1];
    if (!ask_pattern(pattern))
        return MAIN_MENU_STAY;
    // Any nonzero result tags, and that includes WILD_OPEN_SET: a pattern such as "[ab" without
    // its "]" therefore tags each untagged plain file.
    for_each_ruled([&pattern](FileEntry &e) { tag_if(e, wild_match(e.name, pattern) != 0); });
    return main_menu_code(ListCode::REDRAW);
}

int16_t rule_invert()
{
    // Unlike tag_if this goes both ways, and any mark other than MARK_TAGGED becomes tagged.
    // Directories are not visited, so one tagged by key keeps its tag.
    for_each_ruled([](FileEntry &e) {
        e.mark = e.mark == MARK_TAGGED ? MARK_UNTAGGED : MARK_TAGGED;
    });
    return main_menu_code(ListCode::REDRAW);
}

int16_t rule_current()
{
    FileEntry *e = list_cursor_entry();
    // The test is listed, not ruled, so a directory under the cursor can be tagged here although
    // the pattern and date rules pass it by.
    if (e && listed(*e) && e->mark == MARK_UNTAGGED)
        e->mark = MARK_TAGGED;
    return main_menu_code(ListCode::REDRAW);
}

// Directories too: whatever was tagged by a key or the mouse is untagged.
int16_t rule_untag_all()
{
    for (FileEntry *e = list_first(); e; e = list_next())
        if (listed(*e) && e->mark == MARK_TAGGED)
            e->mark = MARK_UNTAGGED;
    return main_menu_code(ListCode::REDRAW);
}

int16_t rule_select_tagged()
{
    // The edit is stored while the cursor row still belongs to its entry. The view goes home only
    // after the list has shrunk, since the old top and row may lie beyond its new end.
    list_store_edit();
    ListCode code = list_keep_marked(MARK_TAGGED);
    list_view_home();
    return main_menu_code(code);
}

struct TagRule {
    char letter;
    int16_t (*run)();
};

constexpr TagRule TAG_RULES[] = {
    {.letter = 'M', .run = rule_modified},
    {.letter = 'T', .run = rule_today},
    {.letter = 'N', .run = rule_by_name},
    {.letter = 'I', .run = rule_invert},
    {.letter = 'C', .run = rule_current},
    {.letter = 'U', .run = rule_untag_all},
    {.letter = 'S', .run = rule_select_tagged},
};

// Menu items go through tag_rule rather than calling their rule directly, so the byte total is
// brought up to date after each choice.
int16_t item(char letter)
{
    return tag_rule(letter);
}
int16_t item_modified(int16_t &) { return item('M'); }
int16_t item_today(int16_t &) { return item('T'); }
int16_t item_by_name(int16_t &) { return item('N'); }
int16_t item_invert(int16_t &) { return item('I'); }
int16_t item_current(int16_t &) { return item('C'); }
int16_t item_untag_all(int16_t &) { return item('U'); }
int16_t item_select(int16_t &) { return item('S'); }
int16_t item_separator(int16_t &) { return MAIN_MENU_STAY; }

// The entry with the empty text ends the table; tag_menu's measuring loop stops there. A hot value
// of 5 in "  by Name  " is the zero-based position of the N, the letter tag_rule knows this item
// by.
MenuItem tag_items[] = {
    {.flags = MI_CLOSE, .hot = -1, .text = "  Modified  ", .help = "", .action = item_modified},
    {.flags = MI_CLOSE, .hot = -1, .text = "  Today  ", .help = "", .action = item_today},
    {.flags = MI_CLOSE, .hot = 5, .text = "  by Name  ", .help = "", .action = item_by_name},
    {.flags = MI_CLOSE, .hot = -1, .text = "  Invert  ", .help = "", .action = item_invert},
    {.flags = MI_CLOSE, .hot = -1, .text = "  Current File  ", .help = "", .action = item_current},
    {.flags = MI_CLOSE, .hot = -1, .text = "  Untag All  ", .help = "", .action = item_untag_all},
    {.flags = 0, .hot = 99,
     .text = "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500",
     .help = "",
     .action = item_separator},
    {.flags = MI_CLOSE, .hot = -1, .text = "  Select Tagged  ", .help = "", .action = item_select},
    {.flags = 0, .hot = -1, .text = "", .help = "", .action = nullptr},
};

// Tag Entry: toggles the cursor entry and moves down one row.
ListCode key_tag_entry()
{
    FileEntry *e = list_cursor_entry();
    if (!e || !listed(*e)) {
        scr_beep();
        return ListCode::NONE;
    }
    list_store_edit();
    e->mark = e->mark == MARK_TAGGED ? MARK_UNTAGGED : MARK_TAGGED;
    // This key does not pass through tag_rule, so it must refresh the total itself.
    tag_update_total();
    int16_t row = list_view.row;
    int32_t top = list_view.top;
    list_move_cursor(list_pick_down);
    // On the last entry the cursor stays; its row shows the new mark.
    if (row == list_view.row && top == list_view.top)
        list_draw_cursor_row();
    return ListCode::NONE;
}

ListCode key_tag_menu()
{
    list_store_edit();
    int16_t close_flag = 1;
    // Esc leaves nothing for the list to do: 27 would run the rows like a menu's command.
    return main_menu_list_code(tag_menu(close_flag));
}

ListCode key_exclude_entry()
{
    list_store_edit();
    // Rows and entries both count from 1, hence the -1: with top 10 and the cursor on row 3 the
    // entry is 12.
    if (tag_exclude(static_cast<int32_t>(list_view.top + list_view.row - 1)) != 0) {
        scr_beep();
        return ListCode::NONE;
    }
    return ListCode::REDRAW;
}

}  // namespace

void tag_recount()
{
    int64_t tagged = 0;
    int64_t all = 0;
    // A flag of its own, not tagged != 0: when the only tagged file has 0 bytes, the total shown
    // must be 0 and not the sum of the whole list.
    bool any = false;
    for (int32_t i = 1; i <= entry_list.last; ++i) {
        const FileEntry &e = entry_list.entries[i];
        if (!listed(e))
            continue;
        all += e.size;
        if (e.mark == MARK_TAGGED) {
            tagged += e.size;
            any = true;
        }
    }
    list_main.tag_total_active = any ? 1 : 0;
    list_layout_state.displayed_total = any ? tagged : all;
}

void tag_update_total()
{
    tag_recount();
    status_show_total();
}

int16_t tag_rule(char letter)
{
    for (const TagRule &r : TAG_RULES) {
        if (r.letter != letter)
            continue;
        int16_t code = r.run();
        // After MAIN_MENU_STAY no mark has changed, so the recount and the redraw of the total are
        // left out.
        if (code != MAIN_MENU_STAY)
            tag_update_total();
        return code;
    }
    return 0;
}

int16_t tag_menu(int16_t &close_flag)
{
    scr_ensure_init();
    list_store_edit();
    int items = 0;
    size_t width = 0;
    // utext_width measures screen columns; the separator's line characters take three bytes each
    // in UTF-8, so a byte count would make the box far too wide.
    for (const MenuItem *m = tag_items; m->text[0]; ++m, ++items)
        width = std::max(width, static_cast<size_t>(utext_width(m->text)));
    // The 2 is the border. Eight items on 25 rows give (25 - 10) / 2 = 7; on a screen too small
    // for the box the result is negative and is raised to 0 below.
    int top = (scr.rows - (items + 2)) / 2;
    int left = (scr.cols - static_cast<int>(width + 2)) / 2;
    int16_t r = menu_run(top < 0 ? 0 : top, left < 0 ? 0 : left, CLR_WINDOWS, 1, BORDER_SINGLE,
                         CLR_SHADOW, menu_bar_slot(), tag_items, " Tag ");
    close_flag = menu_state.menu_last_close_flag;
    return r;
}

int tag_exclude(int32_t index)
{
    EntryList &l = entry_list;
    if (index < 1 || index > l.last || !listed(l.entries[index]))
        return 1;
    // A reference to the slot, not a copy: its size and texts must be dealt with before the
    // memmove, after which it names the following entry.
    FileEntry &gone = l.entries[index];
    scan_state.total_bytes -= gone.size;
    entry_release_texts(&gone);
    // The gap is closed here rather than by the main loop's tidying, which keeps only
    // untagged entries and would drop every other tagged entry with it.
    std::memmove(&l.entries[index], &l.entries[index + 1],
                 sizeof(FileEntry) * static_cast<size_t>(l.last - index));
    // The move leaves the old last slot a byte copy of its neighbour, with the same text pointers,
    // so it is blanked. With last 5 and index 2, entries 3 to 5 move to 2 to 4 and slot 5 is
    // cleared.
    l.entries[l.last] = FileEntry{};
    --l.last;
    --l.live;
    if (l.live < 0)
        l.live = 0;
    // Excluding the last entry while it is the top one would leave the view past the end: top 5
    // with last now 4 becomes top 4, row 1.
    if (l.last > 0 && list_view.top > l.last) {
        list_view.top = l.last;
        list_view.row = 1;
    }
    list_view.fill = list_view.top;
    tag_update_total();
    status_show_count(l.live);
    return 0;
}

void tag_register_keys()
{
    static const KeyRegistration table[] = {
        {.fn = KeyFn::TAG_ENTRY, .op = key_tag_entry},
        {.fn = KeyFn::TAG_MENU, .op = key_tag_menu},
        {.fn = KeyFn::EXCLUDE_ENTRY, .op = key_exclude_entry},
    };
    // The count is taken from the table, so a further key function needs only its row there.
    list_register(table, sizeof table / sizeof table[0]);
}
