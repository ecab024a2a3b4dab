// The colour and key dialogs in the whole program: Alt+C, Alt+K and the main-menu items
// run them, "Yes" stores MERVO.CNF so that the next start finds the changes, "No" keeps
// them for the run only, "Reset" goes back to the file, and a save that cannot be written
// shows its box and leaves the old file as it was.
#include "app/app.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/color.h"
#include "screen/dialogs.h"
#include "screen/keyboard.h"
#include "screen/keymap.h"
#include "screen/message.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int KEY_ALT_Z = -44;

// The offset of a slot's colour attribute in the file.
constexpr size_t colour_offset(uint8_t slot) { return 14 + 2 * slot + 1; }
// The offset of a key code's function number.
constexpr size_t key_offset(int code) { return 100 + 2 * static_cast<size_t>(code + 132); }

int dialog_waits = 0;
// A dialog waiting for input this often has not ended with its script.
constexpr int MAX_DIALOG_WAITS = 5000;
struct DialogSpun {};
void count_wait()
{
    if (++dialog_waits > MAX_DIALOG_WAITS)
        throw DialogSpun{};
}

class ConfigDialogsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        dialog_waits = 0;
        headless_wait_hook_set(WaitPoint::DIALOG_INPUT, [] {
            count_wait();
            return 0;
        });
        msg_box_clear_last();
        make_file("A.TXT", "a");
        make_file("B.TXT", "b");
        make_file("C.TXT", "c");
    }
    void TearDown() override
    {
        headless_wait_hook_set(WaitPoint::DIALOG_INPUT, nullptr);
        AppTest::TearDown();
    }

    // A start of the program with the built-in colours and keys in memory, as a new
    // process has them; the logo is left with one key.
    void start()
    {
        list_free();
        color_state.color_defaults = COLOR_BUILTIN;
        keymap_reset();
        dialog_state.color_grid_page = 0;
        headless_key_code(' ');
        ASSERT_EQ(init({}), 0);
        list_main_reset();
    }

    // Main-loop passes until the script is used up, at most 200.
    void run(const std::vector<int> &codes)
    {
        uint64_t at = headless_clock_now();
        for (int c : codes)
            headless_key_code(c, at += 10);
        try {
            for (int i = 0; i < 200; ++i)
                if (static_cast<int>(list_main_pass()) == APP_SCRIPT_DONE)
                    return;
        } catch (const DialogSpun &) {
            ADD_FAILURE() << "a dialog did not end with the script";
            return;
        }
        ADD_FAILURE() << "the script did not end";
    }

    std::string cnf_path() const { return home + "/mervo/MERVO.CNF"; }
    std::string cnf_bytes() const
    {
        std::ifstream in(cnf_path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    uint8_t byte_at(size_t offset) const
    {
        std::string b = cnf_bytes();
        return offset < b.size() ? static_cast<uint8_t>(b[offset]) : 0;
    }

    // The attribute of list row `row` (a row that is not the cursor's).
    static uint8_t row_attr(int row) { return headless_screen_attr(row, 0); }
};

TEST_F(ConfigDialogsTest, TwoColoursSavedAreThereAfterARestart)
{
    start();
    ASSERT_EQ(cnf_bytes().size(), 620u);
    // Default becomes 4Eh, Tag (up twice from Default) 2Fh; Yes.
    run({KEY_ALT_C, KEY_DOWN, '4', 'E', KEY_UP, KEY_UP, '2', 'F', KEY_ESC, 'Y'});
    EXPECT_GT(dialog_waits, 0);
    EXPECT_EQ(msg_box_last_text(), "");
    EXPECT_EQ(byte_at(colour_offset(CLR_DEFAULT)), 0x4E);
    EXPECT_EQ(byte_at(colour_offset(CLR_TAG)), 0x2F);
    // The list is drawn in the new colour at once.
    EXPECT_EQ(row_attr(3), 0x4E) << headless_screen_dump(true);

    start();
    run({});
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x4E);
    EXPECT_EQ(color_attr(CLR_TAG), 0x2F);
    EXPECT_EQ(row_attr(3), 0x4E) << headless_screen_dump(true);
}

TEST_F(ConfigDialogsTest, AKeySavedIsBoundAfterARestart)
{
    start();
    run({KEY_ALT_K, KEY_RIGHT, KEY_ENTER, KEY_ALT_Z, KEY_ESC, KEY_ESC, 'Y'});
    EXPECT_EQ(keymap_function(KEY_ALT_Z), 1);
    EXPECT_EQ(byte_at(key_offset(KEY_ALT_Z)), 1);
    start();
    EXPECT_EQ(keymap_function(KEY_ALT_Z), 1);
    EXPECT_EQ(keymap_function(KEY_ENTER), 1);
}

TEST_F(ConfigDialogsTest, ResetGoesBackToTheFile)
{
    start();
    run({KEY_ALT_C, KEY_DOWN, '4', 'E', KEY_ESC, 'Y'});
    std::string saved = cnf_bytes();
    // Changed again, then reset: the saved colours come back, the file stays.
    run({KEY_ALT_C, KEY_DOWN, '7', '0', KEY_ESC, 'R'});
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x4E);
    EXPECT_EQ(color_state.color_defaults.pair[CLR_DEFAULT][1], 0x4E);
    EXPECT_EQ(cnf_bytes(), saved);
    // The key dialog's reset too reloads the file.
    run({KEY_ALT_K, KEY_RIGHT, KEY_ENTER, KEY_ALT_Z, KEY_ESC, KEY_ESC, 'R'});
    EXPECT_EQ(keymap_function(KEY_ALT_Z), 0);
    EXPECT_EQ(cnf_bytes(), saved);
}

TEST_F(ConfigDialogsTest, NoKeepsTheChangesForTheRunOnly)
{
    start();
    std::string before = cnf_bytes();
    run({KEY_ALT_C, KEY_DOWN, '4', 'E', KEY_ESC, 'N'});
    run({KEY_ALT_K, KEY_RIGHT, KEY_ENTER, KEY_ALT_Z, KEY_ESC, KEY_ESC, 'N'});
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x4E);
    EXPECT_EQ(keymap_function(KEY_ALT_Z), 1);
    EXPECT_EQ(cnf_bytes(), before);
    start();
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x07);
    EXPECT_EQ(keymap_function(KEY_ALT_Z), 0);
}

struct FailedSave {
    const char *what;
    std::vector<int> keys;
};

static const FailedSave FAILED_SAVES[] = {
    {"colours", {KEY_ALT_C, KEY_DOWN, '4', 'E', KEY_ESC, 'Y'}},
    {"keys", {KEY_ALT_K, KEY_RIGHT, KEY_ENTER, KEY_ALT_Z, KEY_ESC, KEY_ESC, 'Y'}},
};

TEST_F(ConfigDialogsTest, ASaveIntoAnUnwritableDirectoryShowsTheBoxAndKeepsTheFile)
{
    for (const FailedSave &c : FAILED_SAVES) {
        start();
        std::string before = cnf_bytes();
        ASSERT_EQ(before.size(), 620u) << c.what;
        msg_box_clear_last();
        // Nothing new can be made in the configuration directory.
        headless_errno_fault_set(HeadlessOp::OPEN, EACCES, "/mervo/MERVO.CNF.new");
        run(c.keys);
        headless_errno_fault_clear();
        EXPECT_EQ(msg_box_last_text(),
                  std::string("MERVO.CNF error! (") + std::strerror(EACCES) + ")")
            << c.what;
        EXPECT_EQ(cnf_bytes(), before) << c.what;
        // The changes stay for the run.
        if (c.keys[0] == KEY_ALT_C)
            EXPECT_EQ(color_attr(CLR_DEFAULT), 0x4E) << c.what;
        else
            EXPECT_EQ(keymap_function(KEY_ALT_Z), 1) << c.what;
    }
}

TEST_F(ConfigDialogsTest, TheMainMenuItemsRunTheDialogs)
{
    start();
    uint32_t bells = headless_beeps();
    // Esc at the root opens the main menu; C is "Set Screen Colors".
    run({KEY_ESC, 'C', KEY_DOWN, '+', KEY_ESC, 'Y'});
    EXPECT_EQ(headless_beeps(), bells);
    EXPECT_GT(dialog_waits, 0);
    EXPECT_EQ(byte_at(colour_offset(CLR_DEFAULT)), 0x17);
    EXPECT_EQ(row_attr(3), 0x17);
    // K is "Set Keyboard"; after it the menu is still open and Esc leaves it.
    dialog_waits = 0;
    run({KEY_ESC, 'K', KEY_RIGHT, KEY_ENTER, KEY_ALT_Z, KEY_ESC, KEY_ESC, 'Y', KEY_ESC});
    EXPECT_EQ(headless_beeps(), bells);
    EXPECT_GT(dialog_waits, 0);
    EXPECT_EQ(byte_at(key_offset(KEY_ALT_Z)), 1);
}

TEST_F(ConfigDialogsTest, AColourChangeKeepsTheTypedCommand)
{
    start();
    // A command typed on a row, then Alt+C: the text is stored with its entry.
    run({KEY_DOWN, 'x', 'y', KEY_ALT_C, KEY_DOWN, '+', KEY_ESC, 'N'});
    EXPECT_NE(headless_screen_row(2).find("xy"), std::string::npos) << headless_screen_dump();
}

}  // namespace
