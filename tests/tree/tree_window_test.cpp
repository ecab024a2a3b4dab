// The tree window on the headless screen: golden screens of the lines and corners, of
// scrolling past the window and of the marked current directory; changing, making and
// removing directories from it.
#include "tree/tree_fixture.h"

#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/utext.h"
#include "screen/keyboard.h"
#include "support/screen_golden.h"

#include <cstring>

namespace {

// Screens taken whenever the bell rings: a click outside the tree's columns rings it, so a
// script can look at the open window.
std::vector<std::string> shots;
void take_shot(uint16_t, uint16_t)
{
    shots.push_back(headless_screen_dump(true));
}

class TreeWindowTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        shots.clear();
        headless_beep_hook_set(take_shot);
        headless_set_mouse_present(true);
        mouse_open(0, 0, 0xFFFF, 0, 0);
        at = headless_clock_now();
    }
    void TearDown() override
    {
        headless_beep_hook_set(nullptr);
        TreeTest::TearDown();
    }

    // Keys arrive one after another, each 10 ms after the step before.
    void key(int code) { headless_key_code(code, at += 10); }
    void type(const char *text)
    {
        for (const char *p = text; *p; ++p)
            key(static_cast<unsigned char>(*p));
    }
    // A click on column 0, left of the window: the bell, and a screen shot.
    void shot()
    {
        headless_mouse(0x04, 12, 0, at += 10);
        headless_mouse(0x00, 12, 0, at += 10);
    }
    // Runs the window on the script, Esc at its end; the result.
    int16_t run(int16_t may_read_log = 0)
    {
        key(KEY_ESC);
        int16_t r = tree_window(may_read_log);
        EXPECT_EQ(headless_input_pending(), 0u) << "the script was not used up";
        return r;
    }

    void small_tree()
    {
        for (const char *d : {"DOS/BIN/X", "DOS/UTIL", "OS2/DLL", "OS2/HELP", "TMP"})
            make_dir(d);
    }

    uint64_t at = 0;
};

TEST_F(TreeWindowTest, LinesAndCornersOfASmallTree)
{
    small_tree();
    key(KEY_DOWN);
    shot();
    EXPECT_EQ(run(), TREE_UNCHANGED);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(text_matches_golden("tree/small", shots[0]));
}

TEST_F(TreeWindowTest, MarkedCurrentDirectoryAndTheBarOnItAtOpening)
{
    small_tree();
    std::strcpy(start_state.listed_dir, "C:\\OS2\\DLL");
    shot();
    EXPECT_EQ(run(), TREE_UNCHANGED);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(text_matches_golden("tree/current", shots[0]));
}

TEST_F(TreeWindowTest, ScrollingPastTheWindowAndBack)
{
    char name[8];
    for (int i = 1; i <= 30; ++i) {
        std::snprintf(name, sizeof name, "D%02d", i);
        make_dir(name);
    }
    key(KEY_END);
    shot();
    key(KEY_PGUP);
    shot();
    key(KEY_HOME);
    key(KEY_PGDN);
    shot();
    EXPECT_EQ(run(), TREE_UNCHANGED);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_TRUE(text_matches_golden("tree/scrolled_end", shots[0]));
    EXPECT_TRUE(text_matches_golden("tree/scrolled_pgup", shots[1]));
    EXPECT_TRUE(text_matches_golden("tree/scrolled_pgdn", shots[2]));
}

TEST_F(TreeWindowTest, ShortLabelsStillOpenAWindow25ColumnsWide)
{
    make_dir("A");
    shot();
    run();
    ASSERT_EQ(shots.size(), 1u);
    std::string first = shots[0].substr(0, shots[0].find('\n'));
    // The top left corner is the 55th cell: 25 columns left of the last one.
    EXPECT_EQ(first.find("\xe2\x94\x8c"), 54u) << first;
}

TEST_F(TreeWindowTest, EscLeavesTheScreenAsItWas)
{
    small_tree();
    std::string before = headless_screen_dump(true);
    EXPECT_EQ(run(), TREE_UNCHANGED);
    EXPECT_EQ(headless_screen_dump(true), before);
}

TEST_F(TreeWindowTest, EnterChangesToTheMarkedDirectory)
{
    small_tree();
    key(KEY_DOWN);
    key(KEY_ENTER);
    EXPECT_EQ(tree_window(0), TREE_CHANGED);
    char cur[PATH_BUF];
    path_cur_dir(0, cur);
    EXPECT_STREQ(cur, "C:\\DOS");
    // Enter on the directory already listed changes nothing.
    std::strcpy(start_state.listed_dir, "C:\\DOS");
    key(KEY_ENTER);
    EXPECT_EQ(tree_window(0), TREE_UNCHANGED);
}

// The new directory comes after the marked one's older subdirectories and theirs, not
// above them.
TEST_F(TreeWindowTest, MakeDirectoryPutsItBehindTheOlderSubdirectories)
{
    small_tree();
    key(KEY_DOWN);
    key('m');
    type("NEW");
    key(KEY_ENTER);
    shot();
    EXPECT_EQ(run(), TREE_UNCHANGED);
    EXPECT_TRUE(exists("DOS/NEW"));
    std::vector<std::string> got = nodes();
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(got[1], "1 \\DOS");
    EXPECT_EQ(got[2], "2 \\DOS\\BIN");
    EXPECT_EQ(got[3], "3 \\DOS\\BIN\\X");
    EXPECT_EQ(got[4], "2 \\DOS\\UTIL");
    EXPECT_EQ(got[5], "2 \\DOS\\NEW") << "behind the older subdirectories";
    EXPECT_EQ(got[6], "1 \\OS2");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(text_matches_golden("tree/made", shots[0]));
}

// Names that would make a directory elsewhere than right below the marked one are refused.
TEST_F(TreeWindowTest, MakeDirectoryRefusesNamesThatLeaveTheMarkedDirectory)
{
    static const char *const NAMES[] = {"..", ".", "A\\B", "../X", "C:X"};
    for (const char *name : NAMES) {
        SCOPED_TRACE(name);
        tree_free();
        make_dir("DOS");
        msg_box_clear_last();
        key(KEY_DOWN);
        key('M');
        type(name);
        key(KEY_ENTER);
        run();
        EXPECT_EQ(msg_box_last_text(), "Make Directory Error");
        EXPECT_EQ(nodes().size(), 2u);
    }
    EXPECT_FALSE(exists("X"));
}

TEST_F(TreeWindowTest, RemoveDirectoryTakesAnEmptyLeafAway)
{
    small_tree();
    for (int i = 0; i < 4; ++i)
        key(KEY_DOWN); // \, \DOS, \DOS\BIN, \DOS\BIN\X, \DOS\UTIL
    key('r');
    shot();
    EXPECT_EQ(run(), TREE_UNCHANGED);
    EXPECT_FALSE(exists("DOS/UTIL"));
    for (const auto &n : nodes())
        EXPECT_EQ(n.find("UTIL"), std::string::npos) << n;
    EXPECT_EQ(msg_box_last_text(), "");
}

TEST_F(TreeWindowTest, RemoveDirectoryRefusesOneThatIsNotEmpty)
{
    struct Case {
        const char *what;
        int downs;
        const char *dir;
    };
    static const Case CASES[] = {
        {"a directory holding a file", 1, "TMP"},
        {"a directory holding directories", 1, "DOS"},
        {"the root", 0, ""},
    };
    for (const Case &c : CASES) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        tree_free();
        make_dir("DOS/BIN");
        make_file("TMP/keep.txt");
        msg_box_clear_last();
        if (std::strcmp(c.dir, "TMP") == 0)
            for (int i = 0; i < 3; ++i)
                key(KEY_DOWN);
        else
            for (int i = 0; i < c.downs; ++i)
                key(KEY_DOWN);
        key('R');
        size_t before = nodes().size();
        run();
        EXPECT_EQ(msg_box_last_text(), "Remove Directory Error");
        EXPECT_TRUE(exists(c.dir[0] ? c.dir : "."));
        EXPECT_EQ(nodes().size(), before ? before : 4u);
    }
}

TEST_F(TreeWindowTest, AnAbortedScanShowsNothingAndDropsTheTree)
{
    for (int i = 0; i < 100; ++i)
        make_file(numbered("f", i));
    make_dir("A");
    headless_key_code(KEY_ESC);
    std::string before = headless_screen_dump(true);
    EXPECT_EQ(tree_window(0), TREE_UNCHANGED);
    EXPECT_EQ(tree.tree_head, nullptr);
    EXPECT_EQ(headless_screen_dump(true), before);
}

TEST_F(TreeWindowTest, ClickOnANodeChangesToIt)
{
    small_tree();
    // Screen row 2 is the tree area's first row (the root); row 3 shows \DOS.
    headless_mouse(0x04, 3, 70, at += 10);
    headless_mouse(0x00, 3, 70, at += 10);
    EXPECT_EQ(tree_window(0), TREE_CHANGED);
    char cur[PATH_BUF];
    path_cur_dir(0, cur);
    EXPECT_STREQ(cur, "C:\\DOS");
}

}  // namespace

namespace {

// Directory names of wide, Greek and accented characters: the window is as wide as their
// columns need (not their bytes), each label is shown whole, and the bar covers exactly the
// label's columns. A name holding a backslash is no part of the tree (its path would name
// a directory below another one).
TEST_F(TreeWindowTest, UnicodeLabelsTakeTheirColumns)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "the FAT build's tree shows 8.3 names";
    static const struct {
        const char *name;
        int cols;
    } DIRS[] = {
        {"\xE4\xB8\xAD\xE6\x96\x87\xE7\xAC\x94\xE8\xAE\xB0\xE6\x9C\xAC"
         "\xE4\xB8\xAD\xE6\x96\x87\xE7\xAC\x94\xE8\xAE\xB0\xE6\x9C\xAC", 20},
        {"\xCE\xA9mega", 5},
        {"R\xC3\xA9sum\xC3\xA9", 6},
    };
    for (const auto &d : DIRS)
        make_dir(d.name);
    make_dir("a\\b");
    // End moves the bar onto the last directory, the widest.
    key(KEY_END);
    shot();
    run();
    ASSERT_EQ(shots.size(), 1u);
    std::vector<std::string> rows;
    for (size_t at = 0; at < shots[0].size();) {
        size_t end = shots[0].find('\n', at);
        rows.push_back(shots[0].substr(at, end - at));
        at = end == std::string::npos ? shots[0].size() : end + 1;
    }
    // 3 columns a level, the longest label (20 columns) and 9 more: 32 columns wide.
    EXPECT_EQ(utext_width(rows[0].substr(0, rows[0].find("\xe2\x94\x8c"))), 79 - 32) << rows[0];
    for (const auto &d : DIRS) {
        bool shown = false;
        for (const std::string &r : rows)
            shown = shown || r.find(d.name) != std::string::npos;
        EXPECT_TRUE(shown) << d.name << "\n" << shots[0];
    }
    for (const std::string &n : nodes())
        EXPECT_EQ(n.find('\\', 3), std::string::npos) << n;
    // The bar on the last directory (screen row 5) covers its 20 columns and no more: the
    // label starts at the tree's column 8 (3 a level and 5), behind the frame and a margin.
    size_t attrs = shots[0].find("-- attributes\n");
    ASSERT_NE(attrs, std::string::npos);
    std::vector<std::string> runs;
    for (size_t at = attrs + 14; at < shots[0].size();) {
        size_t end = shots[0].find('\n', at);
        runs.push_back(shots[0].substr(at, end - at));
        at = end == std::string::npos ? shots[0].size() : end + 1;
    }
    ASSERT_GT(runs.size(), 5u);
    EXPECT_EQ(runs[5], "07x47 17x1 07x9 70x20 07x2 17x1") << shots[0];
}

} // namespace
