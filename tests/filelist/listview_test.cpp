// The list view on the headless screen: start-up, scrolling, paging, leaving levels, the
// row editor, the size/date switch and the mouse, driven by scripted keys.
#include "app/app.h"
#include "app/start.h"
#include "app/startup.h"
#include "base/settings.h"
#include "commands/dirop.h"
#include "commands/history.h"
#include "commands/pfkeys.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/mou.h"
#include "platform/vio.h"
#include "screen/keyboard.h"
#include "screen/mainmenu.h"
#include "screen/message.h"
#include "screen/video.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {


bool shrunk = false;

// The terminal window grows to 30 x 100 while a menu is open (a menu item that keeps the
// menu open does it, as the user's resize would between two keys); a second item takes a
// picture of the screen with the menu still open.
std::string screen_in_menu;
int16_t grow_window(int16_t &)
{
    VioModeInfo m{};
    m.cb = sizeof m;
    EXPECT_EQ(vio_get_mode(&m), 0);
    m.row = 30;
    m.col = 100;
    EXPECT_EQ(vio_set_mode(&m), 0);
    return 27;
}
int16_t take_picture(int16_t &)
{
    screen_in_menu = headless_screen_dump();
    return 27;
}

// The idle hook of the resize test: once text was typed, the window shrinks.
int shrink_after_typing()
{
    if (!shrunk && list_main.edit_changed) {
        shrunk = true;
        vio_use_headless(15, 80);
        return 0;
    }
    return app_script_done();
}

class ListViewTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        shrunk = false;
    }

    // The last list row whose text starts with `name`, 0 when none does.
    int row_starting(const char *name)
    {
        int found = 0;
        for (int r = 1; r <= video.list_rows; ++r)
            if (row(r).rfind(name, 0) == 0)
                found = r;
        return found;
    }

    int16_t current() const { return static_cast<int16_t>(list_view.top + list_view.row - 1); }
    const char *current_name() const { return entry_list.entries[current()].name; }

    void make_files(int n)
    {
        for (int i = 1; i <= n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%02d.TXT", i);
            make_file(name, "x");
        }
    }

};

TEST_F(ListViewTest, StartLeavesTheLogoWithOneKeyAndShowsTheList)
{
    make_file("README.TXT", "hello");
    launch();
    EXPECT_EQ(headless_input_pending(), 0u);
    run();
    EXPECT_NE(row(1).find("README"), std::string::npos) << headless_screen_dump();
    EXPECT_NE(row(0).find("LVL"), std::string::npos) << row(0);
    // The label line of the function keys is the bottom line.
    EXPECT_NE(row(24).find("1="), std::string::npos) << row(24);
    EXPECT_EQ(msg.msg_box_offset, 0);
}

TEST_F(ListViewTest, LogoOffShowsTheTitleLineUntilTheLabelsAreRebuilt)
{
    make_file("A.TXT");
    launch({"/*LOGO=OFF"});
    run();
    EXPECT_EQ(settings.logo, -1);
    EXPECT_NE(row(24).find("MERVO"), std::string::npos) << row(24);
    EXPECT_EQ(row(24).find("1="), std::string::npos) << row(24);
    // A shift key changes the label set: the labels replace the title.
    headless_set_shift(KBD_LEFT_SHIFT);
    keys({'a'});
    run();
    headless_set_shift(0);
    keys({'b'});
    run();
    EXPECT_NE(row(24).find("1="), std::string::npos) << row(24);
    EXPECT_EQ(settings.logo, 0);
}

TEST_F(ListViewTest, CursorDownScrollsOnTheLastRowAndStaysAtTheEnd)
{
    make_files(30);
    launch();
    for (int i = 0; i < 22; ++i)
        keys({KEY_DOWN});
    run();
    EXPECT_EQ(list_view.row, 23);
    EXPECT_EQ(list_view.top, 1);
    keys({KEY_DOWN});
    run();
    EXPECT_EQ(list_view.top, 2);
    EXPECT_EQ(list_view.row, 23);
    EXPECT_NE(row(1).find("F02"), std::string::npos) << row(1);
    EXPECT_NE(row(23).find("F24"), std::string::npos) << row(23);
    for (int i = 0; i < 10; ++i)
        keys({KEY_DOWN});
    run();
    EXPECT_STREQ(current_name(), "F30.TXT");
    EXPECT_EQ(list_view.top, 8);
    keys({KEY_DOWN});
    run();
    EXPECT_STREQ(current_name(), "F30.TXT");
    EXPECT_EQ(list_view.top, 8);
}

// A window of 10 rows shows only list rows 1 to 9 of the 10: scrolling must not leave its
// last rows blank.
TEST_F(ListViewTest, ScrollingInAWindowShorterThanTheListKeepsItsLastRowsFilled)
{
    make_files(30);
    vio_use_headless(10, 80);
    launch();
    for (int i = 0; i < 12; ++i)
        keys({KEY_DOWN});
    run();
    ASSERT_EQ(list_view.top, 4);
    for (int r = 1; r <= 9; ++r) {
        char want[32];
        std::snprintf(want, sizeof want, "F%02d", list_view.top + r - 1);
        EXPECT_NE(row(r).find(want), std::string::npos) << "row " << r << ": " << row(r);
    }
}

TEST_F(ListViewTest, PagingStopsAtBothEnds)
{
    make_files(30);
    launch();
    keys({KEY_PGUP});
    run();
    EXPECT_EQ(list_view.top, 1);
    keys({KEY_PGDN});
    run();
    EXPECT_EQ(list_view.top, 24);
    keys({KEY_PGDN});
    run();
    EXPECT_EQ(list_view.top, 24) << "Page Down on the last page";
    keys({KEY_CTRL_PGUP});
    run();
    EXPECT_EQ(list_view.top, 1);
    keys({KEY_CTRL_PGDN});
    run();
    EXPECT_EQ(list_view.top, 8);
}

TEST_F(ListViewTest, EscInASubdirectoryListsTheParentWithTheCursorOnIt)
{
    make_file("DIR/AAA.TXT");
    make_file("DIR/SUB/INNER.TXT");
    make_file("DIR/ZZZ.TXT");
    launch({"C:\\DIR\\SUB"});
    EXPECT_STREQ(start_state.listed_dir, "C:\\DIR\\SUB");
    keys({KEY_ESC});
    run();
    EXPECT_STREQ(start_state.listed_dir, "C:\\DIR");
    EXPECT_STREQ(current_name(), "SUB");
    EXPECT_EQ(history_state.history_depth, 1);
}

TEST_F(ListViewTest, EnterOnADirectoryChangesIntoIt)
{
    make_file("SUB/INNER.TXT", "1234567");
    make_file("TOP.TXT", std::string(5000, 'x'));
    launch();
    run();
    EXPECT_NE(row(0).find("5,000 ("), std::string::npos) << row(0);
    // Directories sort first by default or not; find the row of SUB.
    while (std::string(current_name()) != "SUB") {
        keys({KEY_DOWN});
        run();
    }
    keys({KEY_ENTER});
    run();
    EXPECT_STREQ(start_state.listed_dir, "C:\\SUB");
    EXPECT_NE(row(1).find("INNER"), std::string::npos) << headless_screen_dump();
    EXPECT_NE(row(0).find("LVL  1"), std::string::npos) << row(0);
    // The status line's total is the new listing's.
    EXPECT_NE(row(0).find("      7 ("), std::string::npos) << row(0);
}

TEST_F(ListViewTest, AnEmptyDirectoryShowsItsPathAndNoEntries)
{
    make_dir("EMPTY");
    make_file("TOP.TXT", "12345");
    launch();
    while (std::string(current_name()) != "EMPTY") {
        keys({KEY_DOWN});
        run();
    }
    keys({KEY_ENTER});
    run();
    EXPECT_STREQ(start_state.listed_dir, "C:\\EMPTY");
    EXPECT_NE(row(0).find("C:\\EMPTY"), std::string::npos) << row(0);
    EXPECT_NE(row(0).find("OF    0"), std::string::npos) << row(0);
    EXPECT_NE(row(0).find("      0 ("), std::string::npos) << row(0);
    EXPECT_EQ(row(1).find_first_not_of(' '), std::string::npos) << row(1);
}

TEST_F(ListViewTest, EscAtTheRootOpensTheMainMenuOnExit)
{
    make_file("A.TXT");
    launch();
    run();
    // Enter takes the item the menu opened on: "  Exit  " ends the program with code 0.
    keys({KEY_ESC, KEY_ENTER});
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// The main menu opens on Exit; a double click on the list behind it closes the menu and
// never ends the program (the rows' typed commands would be lost).
TEST_F(ListViewTest, ADoubleClickBesideTheMenuOpenedOnExitKeepsTheProgram)
{
    make_file("A.TXT");
    make_file("B.TXT");
    launch();
    run();
    keys({'x'});
    keys({KEY_ESC});
    uint64_t t0 = headless_clock_now();
    headless_mouse(MOUSE_BN1_DOWN, 15, 60, t0 + 1000);
    headless_mouse(0, 15, 60, t0 + 1010);
    headless_mouse(MOUSE_BN1_DOWN, 15, 60, t0 + 1100);
    headless_mouse(0, 15, 60, t0 + 1110);
    // Exit code 7 when the program lives on with the list shown and the typed text kept.
    EXPECT_EXIT(
        {
            run();
            bool list_shown = row(1).rfind("A", 0) == 0 && row(2).rfind("B", 0) == 0;
            bool typed_kept = row(1).find('x') != std::string::npos;
            std::exit(list_shown && typed_kept ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(ListViewTest, AResizeWhileAMenuIsOpenRedrawsTheListAndTheMenuAtOnce)
{
    make_files(30);
    launch();
    run();
    MainMenuOps saved = main_menu_ops;
    main_menu_ops.space = grow_window;
    main_menu_ops.tree = take_picture;
    screen_in_menu.clear();
    // Esc at the root opens the main menu; S grows the window, T takes the picture.
    keys({KEY_ESC, 'S', 'T', KEY_ESC});
    run();
    main_menu_ops = saved;
    std::vector<std::string> rows;
    for (size_t at = 0, next; (next = screen_in_menu.find('\n', at)) != std::string::npos; at = next + 1)
        rows.push_back(screen_in_menu.substr(at, next - at));
    ASSERT_EQ(rows.size(), 30u) << screen_in_menu;
    // The list fills the taller window: rows 25 to 28 show entries, row 29 the labels.
    for (int r = 24; r <= 28; ++r) {
        char want[8];
        std::snprintf(want, sizeof want, "F%02d", r);
        EXPECT_EQ(rows[static_cast<size_t>(r)].rfind(want, 0), 0u) << "row " << r << "\n" << screen_in_menu;
    }
    EXPECT_NE(rows[29].find("1="), std::string::npos) << screen_in_menu;
    // The menu is drawn over the new picture, with its items.
    EXPECT_NE(rows[1].find("\u250C"), std::string::npos) << screen_in_menu;
    EXPECT_NE(rows[8].find("Space Utilization"), std::string::npos) << screen_in_menu;
    EXPECT_NE(rows[0].find("LVL"), std::string::npos) << screen_in_menu;
    // The status line spans the new width.
    EXPECT_NE(rows[0].find("OF   30"), std::string::npos) << screen_in_menu;
    EXPECT_GT(rows[0].size(), 80u) << rows[0];
}

TEST_F(ListViewTest, TypingPastTheFieldEndWidensTheRow)
{
    make_file("A.TXT", "12345");
    launch();
    run();
    int16_t end =
        static_cast<int16_t>(list_layout_state.list_field_start + list_layout_state.cmd_width);
    for (int i = 0; i < list_layout_state.cmd_width + 3; ++i)
        keys({'x'});
    run();
    EXPECT_EQ(list_layout_state.list_row_state[list_view.row], ROW_WIDE);
    EXPECT_EQ(list_main.edit_col, end + 3);
    // The info area (size, date) is covered by the command.
    EXPECT_EQ(row(1).find("5 "), std::string::npos) << row(1);
    EXPECT_EQ(row(1).substr(list_layout_state.list_field_start, list_layout_state.cmd_width + 3),
              std::string(static_cast<size_t>(list_layout_state.cmd_width + 3), 'x'));
}

TEST_F(ListViewTest, AltSSwitchesSizeAndDateForms)
{
    make_file("A.TXT", std::string(2048, 'x'));
    launch();
    run();
    EXPECT_NE(row(1).find("2,048"), std::string::npos) << row(1);
    keys({KEY_ALT_S});
    run();
    EXPECT_EQ(list_layout_state.size_in_k, 1);
    EXPECT_NE(row(1).find("2K"), std::string::npos) << row(1);
    keys({KEY_ALT_S});
    run();
    EXPECT_EQ(list_layout_state.size_in_k, 0);
}

TEST_F(ListViewTest, MouseClickMovesTheCursorAndDoubleClickEnters)
{
    make_file("B.TXT");
    make_file("SUB/INNER.TXT");
    make_file("C.TXT");
    launch();
    run();
    int sub_row = row_starting("SUB");
    ASSERT_NE(sub_row, 0) << headless_screen_dump();
    headless_mouse(MOUSE_BN1_DOWN, sub_row, 2);
    headless_mouse(0, sub_row, 2);
    run();
    EXPECT_EQ(list_view.row, sub_row);
    EXPECT_STREQ(current_name(), "SUB");
    headless_mouse(MOUSE_BN1_DOWN, sub_row, 2);
    headless_mouse(0, sub_row, 2);
    run();
    EXPECT_STREQ(start_state.listed_dir, "C:\\SUB");
}

TEST_F(ListViewTest, ClicksOnTheStatusAndBottomCornersPage)
{
    make_files(50);
    launch();
    run();
    headless_mouse(MOUSE_BN1_DOWN, 24, 79);
    headless_mouse(0, 24, 79);
    run();
    EXPECT_EQ(list_view.top, 24);
    headless_mouse(MOUSE_BN1_DOWN, 0, 0);
    headless_mouse(0, 0, 0);
    run();
    EXPECT_EQ(list_view.top, 1);
    // The middle of the bottom line is the label line: a click on label 3 runs /F3, which
    // this profile leaves undefined.
    headless_mouse(MOUSE_BN1_DOWN, 24, 2 * 7 + 2);
    headless_mouse(0, 24, 2 * 7 + 2);
    run();
    ASSERT_NE(entry_list.entries[current()].command, nullptr);
    EXPECT_STREQ(entry_list.entries[current()].command, "*rc=-9 Undefined Function Key");
}

// Key scripts on the command field of row 1 (A.TXT of A, B, C): the stored command, the
// text cursor's offset in the field, the cursor row and the insert mode afterwards.
TEST_F(ListViewTest, KeyScriptsEditTheCommandField)
{
    struct Case {
        const char *what;
        int keys[16];          // ended by 0
        const char *command;   // stored for A.TXT; "" for none
        int col;               // text cursor, from the field start
        int row;
        int insert;
    };
    static const Case cases[] = {
        {"typing", {'a', 'b', 'c'}, "abc", 3, 1, 0},
        {"backspace blanks and does not close up", {'a', 'b', 'c', KEY_LEFT, KEY_BACKSPACE},
         "a c", 1, 1, 0},
        {"backspace at the field start", {KEY_BACKSPACE}, "", 0, 1, 0},
        {"left stops at the field start", {'a', KEY_LEFT, KEY_LEFT, KEY_LEFT}, "a", 0, 1, 0},
        {"del closes up", {'a', 'b', 'c', 'd', KEY_HOME, KEY_DEL}, "bcd", 0, 1, 0},
        {"del in the middle", {'a', 'b', 'c', KEY_LEFT, KEY_LEFT, KEY_DEL}, "ac", 1, 1, 0},
        {"erase eof", {'a', 'b', 'c', 'd', 'e', KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_CTRL_END},
         "ab", 2, 1, 0},
        {"erase eof from the start", {'a', 'b', KEY_HOME, KEY_CTRL_END}, "", 0, 1, 0},
        {"overtype", {'a', 'b', 'c', KEY_HOME, 'X'}, "Xbc", 1, 1, 0},
        {"insert", {'a', 'b', 'c', KEY_HOME, KEY_INS, 'X'}, "Xabc", 1, 1, 1},
        {"ins twice is overtype", {'a', 'b', KEY_HOME, KEY_INS, KEY_INS, 'X'}, "Xb", 1, 1, 0},
        {"end after the text", {'a', 'b', 'c', KEY_HOME, KEY_END}, "abc", 3, 1, 0},
        {"end in the middle", {'a', ' ', 'b', KEY_HOME, KEY_RIGHT, KEY_END}, "a b", 3, 1, 0},
        {"end at the text end goes to the last row", {'a', KEY_END}, "a", 0, 3, 0},
        {"end on a blank field goes to the last row", {KEY_END}, "", 0, 3, 0},
        {"home twice goes to the first row", {KEY_END, KEY_HOME}, "", 0, 1, 0},
        {"home moves to the field start", {'a', 'b', KEY_HOME}, "ab", 0, 1, 0},
        {"tab", {KEY_TAB, 'x'}, "x", 9, 1, 0},
        {"tab from the field end wraps", {KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB}, "", 0, 1, 0},
        {"backtab", {KEY_TAB, KEY_TAB, KEY_SHIFT_TAB}, "", 8, 1, 0},
        {"backtab stops at the field start", {'a', 'b', 'c', KEY_SHIFT_TAB}, "abc", 0, 1, 0},
        {"right stops before the field end",
         {'a', KEY_TAB, KEY_TAB, KEY_TAB, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT,
          KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT},
         "a", 31, 1, 0},
        {"cursor down stores the row", {'a', KEY_DOWN}, "a", 0, 2, 0},
    };
    make_file("A.TXT");
    make_file("B.TXT");
    make_file("C.TXT");
    launch();
    run();
    ASSERT_EQ(list_layout_state.cmd_width, 32) << "the cases assume the 80-column field";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        list_clear_commands(1, 1);
        list_main_reset();
        run();
        for (const int *k = c.keys; *k; ++k)
            keys({*k});
        run();
        const char *stored = entry_list.entries[1].command;
        EXPECT_STREQ(stored ? stored : "", c.command);
        EXPECT_EQ(list_main.edit_col - list_layout_state.list_field_start, c.col);
        EXPECT_EQ(list_view.row, c.row);
        EXPECT_EQ(list_main.insert_mode, c.insert);
        // Insert mode shows the thick cursor, overtype the underline.
        EXPECT_EQ(video.vid_cursor_shape, c.insert ? 2 : 0);
        // The field on the screen shows what was typed on row 1 (the row was left or
        // stored, so the stored command is drawn there).
        if (c.row == 1) {
            std::string field =
                row(1).substr(static_cast<size_t>(list_layout_state.list_field_start), 32);
            size_t from = field.find_first_not_of(' ');
            field = from == std::string::npos ? "" : field.substr(from);
            EXPECT_EQ(field.substr(0, field.find_last_not_of(' ') + 1), c.command) << row(1);
        }
    }
}

TEST_F(ListViewTest, AResizeStoresTheEditedRowAndKeepsTheCursorEntry)
{
    make_files(30);
    launch();
    run();
    for (int i = 0; i < 19; ++i)
        keys({KEY_DOWN});
    run();
    ASSERT_STREQ(current_name(), "F20.TXT");
    // The terminal shrinks to 15 lines while the typed text is still in the edit buffer.
    headless_wait_hook_set(WaitPoint::LIST_IDLE, shrink_after_typing);
    keys({'d', 'i', 'r'});
    run();
    EXPECT_EQ(video.list_rows, 13);
    EXPECT_STREQ(current_name(), "F20.TXT");
    EXPECT_LE(list_view.row, video.list_rows);
    ASSERT_NE(entry_list.entries[current()].command, nullptr);
    EXPECT_STREQ(entry_list.entries[current()].command, "dir");
    for (int i = 1; i <= entry_list.last; ++i) {
        if (i != current()) {
            EXPECT_EQ(entry_list.entries[i].command, nullptr) << entry_list.entries[i].name;
        }
    }
    EXPECT_NE(row(list_view.row).find("F20"), std::string::npos) << headless_screen_dump();
}

TEST_F(ListViewTest, AClickOnTheCursorRowPutsTheTextCursorAtTheFieldStart)
{
    make_file("A.TXT");
    launch();
    run();
    keys({'a', 'b', 'c'});
    run();
    ASSERT_EQ(list_main.edit_col, list_layout_state.list_field_start + 3);
    headless_mouse(MOUSE_BN1_DOWN, 1, 40);
    headless_mouse(0, 1, 40);
    run();
    EXPECT_EQ(list_main.edit_col, list_layout_state.list_field_start);
    EXPECT_STREQ(entry_list.entries[1].command, "abc");
}

TEST_F(ListViewTest, TaggingAnEmptyFileWithTheMouseShowsAZeroTotal)
{
    make_file("BIG.TXT", std::string(3000, 'x'));
    make_file("EMPTY.TXT");
    make_file("MORE.TXT", std::string(700, 'x'));
    launch();
    run();
    int empty_row = row_starting("EMPTY");
    ASSERT_NE(empty_row, 0) << headless_screen_dump();
    ASSERT_EQ(list_layout_state.displayed_total, 3700);
    // The right button tags; the total then counts the tagged entries only.
    headless_mouse(MOUSE_BN3_DOWN, empty_row, 2);
    headless_mouse(0, empty_row, 2);
    run();
    EXPECT_EQ(list_main.tag_total_active, 1);
    EXPECT_EQ(list_layout_state.displayed_total, 0);
    std::string status = headless_screen_text(0, video.list_cols - 44, 13);
    EXPECT_EQ(status.find("3,700"), std::string::npos) << row(0);
    EXPECT_NE(status.find(" 0 "), std::string::npos) << row(0);
}

// The row editor on a command holding double-width characters: the field shows it by
// columns, the cursor steps over whole characters, and no edit splits one.
TEST_F(ListViewTest, TheRowEditorKeepsDoubleWidthCharactersWhole)
{
    static const struct {
        const char *what;
        std::vector<int> keys;
        const char *buffer;  // the edit buffer, trailing blanks cut
        int col;             // the cursor's column in the field
    } cases[] = {
        {"right steps over a character", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, "ab\u65E5\u672Ccd", 4},
        {"left steps back over one", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_LEFT},
         "ab\u65E5\u672Ccd", 4},
        {"backspace leaves blanks of its width", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_BACKSPACE},
         "ab  \u672Ccd", 2},
        {"delete takes the character", {KEY_RIGHT, KEY_RIGHT, KEY_DEL}, "ab\u672Ccd", 2},
        {"overtype fills its right half with a blank", {KEY_RIGHT, KEY_RIGHT, 'X'},
         "abX \u672Ccd", 3},
        {"insert pushes it on whole", {KEY_INS, KEY_RIGHT, KEY_RIGHT, 'X', KEY_INS},
         "abX\u65E5\u672Ccd", 3},
        {"end goes past the text's columns", {KEY_END}, "ab\u65E5\u672Ccd", 8},
        {"erase to the end of the field", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_CTRL_END}, "ab\u65E5", 4},
    };
    make_file("A.TXT");
    make_file("B.TXT");
    launch();
    run();
    for (const auto &c : cases) {
        // The command is put on the first row while the cursor is on the second; moving up
        // loads it into the editor.
        key(KEY_DOWN);
        FileEntry &e = entry_list.entries[1];
        std::free(e.command);
        e.command = entry_copy_text("ab\u65E5\u672Ccd");
        list_build_row(1, 1, &e);
        key(KEY_UP);
        ASSERT_EQ(list_view.row, 1) << c.what;
        ASSERT_EQ(list_main.edit_col, list_layout_state.list_field_start) << c.what;
        ASSERT_EQ(headless_screen_text(1, list_layout_state.list_field_start, 8),
                  "ab\u65E5\u672Ccd")
            << c.what;
        // The keys arrive together, as typed, in one pass of the main loop.
        for (int k : c.keys)
            headless_key_code(k);
        run();
        std::string buffer(list_main.edit_buffer, strnlen(list_main.edit_buffer, EDIT_MAX));
        buffer.erase(buffer.find_last_not_of(' ') + 1);
        EXPECT_EQ(buffer, c.buffer) << c.what;
        EXPECT_EQ(list_main.edit_col - list_layout_state.list_field_start, c.col) << c.what;
        std::string field = headless_screen_text(1, list_layout_state.list_field_start, 12);
        field.erase(field.find_last_not_of(' ') + 1);
        EXPECT_EQ(field, c.buffer) << c.what;
        // The size column after the field stays where it was.
        EXPECT_EQ(headless_screen_text(1, 49, 10), "         0") << c.what;
    }
    // Leaving the row stores the edited command as the field shows it.
    key(KEY_DOWN);
    EXPECT_STREQ(entry_list.entries[1].command, "ab\u65E5");
}

// MD from a subdirectory: a plain name and a name relative to the drive's current
// directory both land in the listed directory and join its listing.
TEST_F(ListViewTest, MakeDirectoryFromASubdirectoryListsTheNewDirectoryThere)
{
    make_file("SUB/INNER.TXT");
    launch();
    run();
    int sub_row = row_starting("SUB");
    ASSERT_NE(sub_row, 0) << headless_screen_dump();
    for (int click = 0; click < 2; ++click) {
        headless_mouse(MOUSE_BN1_DOWN, sub_row, 2);
        headless_mouse(0, sub_row, 2);
        run();
    }
    ASSERT_STREQ(start_state.listed_dir, "C:\\SUB");

    static const struct {
        const char *typed;
        const char *name;
    } cases[] = {
        {"PLAIN", "PLAIN"},
        {"C:DRIVEREL", "DRIVEREL"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(dir_op(DIR_MD, c.typed), 0) << c.typed;
        EXPECT_TRUE(exists(std::string("SUB/") + c.name)) << c.typed;
        bool listed = false;
        for (int i = 1; i <= entry_list.last; ++i)
            if (entry_list.entries[i].name && std::strcmp(entry_list.entries[i].name, c.name) == 0)
                listed = true;
        EXPECT_TRUE(listed) << c.typed << "\n" << headless_screen_dump();
    }
}

} // namespace
