// The list view's function-key commands, the hotkey, the label line under the mouse and
// the tidy-up after entries were removed, each checked where a one-letter slip in the code
// gives a different answer.
#include "base/settings.h"
#include "filelist/entry.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "filelist/view.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/kbd.h"
#include "platform/mou.h"
#include "screen/keyboard.h"
#include "screen/mainmenu.h"
#include "support/app_fixture.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int drive_menu_runs = 0;

// The main menu's drive change in place of the real one: counts the runs and closes the
// menu the way a chosen drive does.
int16_t count_drive_menu(int16_t &)
{
    ++drive_menu_runs;
    return main_menu_code(ListCode::SYNC);
}

std::vector<std::string> ran;

// The command runner in place of the real one: records the command of each row it would
// run and leaves the rows as they are.
ListCode record_rows()
{
    for (int16_t i = 1; i <= entry_list.last; ++i)
        if (const char *c = entry_list.entries[i].command; c && *c)
            ran.push_back(c);
    return ListCode::SYNC;
}

// The command sheet's Enter and run in place of the real ones: the row's text is stored as
// the sheet stores it, then the rows are recorded instead of run.
ListCode record_enter(FileEntry *cursor, std::string_view typed, bool edited)
{
    if (edited && cursor) {
        list_set_command(cursor, std::string(typed).c_str());
        list_build_row(0, list_view.row, cursor);
        list_main.typed_pending = 1;
    }
    return record_rows();
}

ListCode record_run(FileEntry *cursor, std::string_view text)
{
    if (!text.empty() && cursor) {
        list_set_command(cursor, std::string(text).c_str());
        list_build_row(0, list_view.row, cursor);
    }
    return record_rows();
}

class ListKeysTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        drive_menu_runs = 0;
        ran.clear();
        saved_ops = list_ops;
    }

    void TearDown() override
    {
        list_ops = saved_ops;
        AppTest::TearDown();
    }

    ListOps saved_ops = {};

    void start()
    {
        headless_key_code(' ');
        ASSERT_EQ(init({}), 0);
        list_ops.enter = record_enter;
        list_ops.run = record_run;
        list_main_reset();
        run();
    }

    // Clears every command and puts the cursor back on the first row.
    void reset_rows()
    {
        list_clear_commands(1, 1);
        list_main_reset();
        run();
    }

    static std::string command_of(int index)
    {
        const char *c = entry_list.entries[index].command;
        return c ? c : "";
    }

    static std::string names()
    {
        std::string s;
        for (int16_t i = 1; i <= entry_list.last; ++i) {
            const char *n = entry_list.entries[i].name;
            if (!s.empty())
                s += ' ';
            s += n ? n : "-";
        }
        return s;
    }
};

} // namespace

// Each function key in each shift state runs its own command text on the cursor row.
TEST_F(ListKeysTest, FunctionKeysStoreTheirShiftLetterAndNumber)
{
    // In: the key code; want: the command text its row runs.
    static const Case<int, const char *> cases[] = {
        {KEY_F1, "/F1"},
        {KEY_F1 - 2, "/F3"},
        {KEY_F1 - 9, "/F10"},
        {KEY_SHIFT_F1, "/FS1"},
        {KEY_SHIFT_F1 - 2, "/FS3"},
        {KEY_SHIFT_F1 - 9, "/FS10"},
        {KEY_CTRL_F1, "/FC1"},
        {KEY_CTRL_F1 - 2, "/FC3"},
        {KEY_CTRL_F1 - 9, "/FC10"},
        {KEY_ALT_F1, "/FA1"},
        {KEY_ALT_F1 - 2, "/FA3"},
        {KEY_ALT_F1 - 9, "/FA10"},
        {KEY_F11, "/F11"},
        {KEY_F12, "/F12"},
        {KEY_SHIFT_F11, "/FS11"},
        {KEY_SHIFT_F12, "/FS12"},
        {KEY_CTRL_F11, "/FC11"},
        {KEY_CTRL_F12, "/FC12"},
        {KEY_ALT_F11, "/FA11"},
        {KEY_ALT_F12, "/FA12"},
    };
    make_file("A.TXT");
    make_file("B.TXT");
    start();
    for_each_case(cases, [&](const auto &c) {
        SCOPED_TRACE(c.want);
        reset_rows();
        ran.clear();
        headless_key_code(c.in);
        run();
        EXPECT_EQ(ran, std::vector<std::string>{c.want}) << "key code " << c.in;
    });
}

// Characters beyond ASCII typed into a row go into its command whole, the wide ones taking
// two columns; a character whose code would read as a function key when cut to 16 bits
// types itself.
TEST_F(ListKeysTest, TypedCharactersBeyondAsciiGoIntoTheCommand)
{
    static const char *const cases[] = {
        "wc \u00dcbersicht 40 \u2013 neu.txt",
        "echo \u65e5\u672c \U0001F600 \u03a9",
        "x\U0001FFC5y",
    };
    make_file("A.TXT");
    make_file("B.TXT");
    start();
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        reset_rows();
        ran.clear();
        headless_type(text);
        headless_key_code(KEY_ENTER);
        run();
        EXPECT_EQ(ran, std::vector<std::string>{text});
    }
}

// The hotkey opens the main menu only while both of its shift keys are down.
TEST_F(ListKeysTest, TheHotkeyNeedsBothOfItsShiftKeys)
{
    struct Case {
        const char *what;
        uint8_t shifts[2];   // the HOTKEY setting
        uint16_t state;      // the shift state held
        int menus;           // main menus opened
    };
    static const Case cases[] = {
        {"both shifts", {KBD_RIGHT_SHIFT, KBD_LEFT_SHIFT}, KBD_RIGHT_SHIFT | KBD_LEFT_SHIFT, 1},
        {"only the first", {KBD_RIGHT_SHIFT, KBD_LEFT_SHIFT}, KBD_RIGHT_SHIFT, 0},
        {"only the second", {KBD_RIGHT_SHIFT, KBD_LEFT_SHIFT}, KBD_LEFT_SHIFT, 0},
        {"none", {KBD_RIGHT_SHIFT, KBD_LEFT_SHIFT}, 0, 0},
        {"other keys than the hotkey's", {KBD_RIGHT_SHIFT, KBD_LEFT_SHIFT}, KBD_CTRL | KBD_ALT,
         0},
        {"ctrl and alt", {KBD_CTRL, KBD_ALT}, KBD_CTRL | KBD_ALT, 1},
        {"ctrl without alt", {KBD_CTRL, KBD_ALT}, KBD_CTRL, 0},
        {"alt without ctrl", {KBD_CTRL, KBD_ALT}, KBD_ALT, 0},
        {"ctrl and alt among more", {KBD_CTRL, KBD_ALT}, KBD_CTRL | KBD_ALT | KBD_LEFT_SHIFT, 1},
    };
    make_file("A.TXT");
    start();
    main_menu_ops.change_drive = count_drive_menu;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        drive_menu_runs = 0;
        reset_rows();
        settings.hotkey_shifts[0] = c.shifts[0];
        settings.hotkey_shifts[1] = c.shifts[1];
        headless_set_shift(c.state);
        // The letter comes after the list has looked at the shift state: in the menu it
        // chooses the drive change, in the list it is typed into the command field.
        headless_key_code('d', headless_clock_now() + 200);
        run();
        headless_set_shift(0);
        EXPECT_EQ(drive_menu_runs, c.menus);
        EXPECT_EQ(command_of(1), c.menus ? "" : "d");
    }
}

// A click on the label line runs the label under the pointer; the gaps between labels
// and the corners do not. The columns are those where a label width or gap of one more
// or one less gives another label.
TEST_F(ListKeysTest, AClickOnTheLabelLineRunsTheLabelUnderThePointer)
{
    struct Case {
        int col;
        uint16_t state;       // shift state held during the click
        const char *command;  // "" for a beep
    };
    static const Case cases[] = {
        {2, 0, "/F1"},
        {4, 0, "/F1"},
        {5, 0, ""},
        {6, 0, ""},
        {7, 0, "/F2"},
        {11, 0, "/F2"},
        {12, 0, ""},
        {21, 0, "/F4"},
        {50, 0, "/F8"},
        {53, 0, "/F8"},
        {54, 0, ""},
        {56, 0, "/F9"},
        {63, 0, "/F10"},
        {67, 0, "/F10"},
        {68, 0, ""},
        {70, 0, ""},
        {50, KBD_LEFT_SHIFT, "/FS8"},
        {50, KBD_CTRL, "/FC8"},
        {50, KBD_ALT, "/FA8"},
        {64, KBD_RIGHT_SHIFT, "/FS10"},
    };
    make_file("A.TXT");
    start();
    ASSERT_EQ(video.list_cols, 80) << "the columns assume the 80-column label line";
    int bottom = video.list_rows + 1;
    for (const Case &c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.col) + " state " + std::to_string(c.state));
        reset_rows();
        // Far apart in time, so that no two clicks make a double click.
        headless_clock_advance(5000);
        headless_set_shift(c.state);
        uint32_t beeps = headless_beeps();
        ran.clear();
        headless_mouse(MOUSE_BN1_DOWN, bottom, c.col);
        headless_mouse(0, bottom, c.col);
        run();
        headless_set_shift(0);
        EXPECT_EQ(ran, c.command[0] ? std::vector<std::string>{c.command}
                                    : std::vector<std::string>{});
        EXPECT_EQ(headless_beeps() - beeps, c.command[0] ? 0u : 1u);
    }
}

// After entries were removed the list keeps only its untagged entries, and the cursor goes
// to the first of them from the cursor entry on.
TEST_F(ListKeysTest, ATidyUpAfterRemovalsKeepsOnlyTheUntaggedEntries)
{
    // In: the index of the cursor entry; want: the cursor entry afterwards.
    static const Case<int, const char *> cases[] = {
        {1, "A.TXT"},
        {2, "E.TXT"},
        {4, "E.TXT"},
        {5, "E.TXT"},
    };
    for (const char *n : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"})
        make_file(n);
    start();
    for_each_case(cases, [&](const auto &c) {
        SCOPED_TRACE("cursor on entry " + std::to_string(c.in));
        make_file("C.TXT");
        scan_listing(SCAN_SORT | SCAN_RESET_SPEC);
        reset_rows();
        ASSERT_EQ(names(), "A.TXT B.TXT C.TXT D.TXT E.TXT");
        entry_list.entries[2].mark = MARK_TAGGED;
        entry_list.entries[4].mark = MARK_TAGGED;
        std::filesystem::remove(host("C.TXT"));
        ASSERT_EQ(list_refresh_entry(0, 3, &entry_list.entries[3]), REFRESH_GONE);
        ASSERT_EQ(entry_list.live, 4);
        list_view.row = static_cast<int16_t>(c.in);
        run_after(ListCode::SYNC); // as an operation that removed entries returns
        EXPECT_EQ(names(), "A.TXT E.TXT");
        EXPECT_EQ(entry_list.live, 2);
        for (int16_t i = 1; i <= entry_list.last; ++i)
            EXPECT_EQ(entry_list.entries[i].mark, MARK_UNTAGGED) << i;
        const FileEntry *cur = &entry_list.entries[list_view.top + list_view.row - 1];
        ASSERT_NE(cur->name, nullptr);
        EXPECT_STREQ(cur->name, c.want);
    });
}
