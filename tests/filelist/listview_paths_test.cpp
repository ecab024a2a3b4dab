// Paths as the list view shows them: why a directory could not be entered, the status
// line's directory, cut names, and the way back out of a directory.
#include "app/start.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ListPathsTest : public AppTest {
protected:
    // Moves the cursor down onto the entry `name` (at most one pass per entry).
    bool cursor_to(const std::string &name)
    {
        for (int i = 0; i <= entry_list.last; ++i) {
            if (current_name() && name == current_name())
                return true;
            headless_key_code(KEY_DOWN);
            run();
        }
        return false;
    }
};

// Components of 48 characters: five of them make a path of 247 characters that can still
// be listed; with an eight-character sixth it is too long.
static std::string level_name(int n)
{
    return "LEVEL" + std::to_string(n) + std::string(42, static_cast<char>('a' + n));
}

TEST_F(ListPathsTest, EnterOnADirectoryThatCannotBeEnteredSaysWhy)
{
    struct Case {
        const char *what;
        std::string dir;     // host directory, relative to C:, holding the target
        std::string target;  // the directory entered
        bool long_names;     // needs names as stored (the HPFS build)
        std::string want;    // the message box
    };
    std::string deep;
    for (int n = 1; n <= 5; ++n) {
        if (!deep.empty())
            deep += '/';
        deep += level_name(n);
    }
    std::string deep_internal = "C:\\" + deep;
    for (char &c : deep_internal)
        if (c == '/')
            c = '\\';
    const Case cases[] = {
        {"missing", "", "GONE", false, "Path <C:\\GONE> not found"},
        {"access denied", "", "LOCKED", false, "Path <C:\\LOCKED>: Permission denied"},
        // Shown cut at its start, the directory's own name kept.
        {"too long", deep, "SIXTHDIR", true, "Path <...\\SIXTHDIR>: File name too long"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.long_names && FAT_BUILD)
            continue; // 8.3 aliases never make a path too long
        std::string rel = c.dir.empty() ? c.target : c.dir + "/" + c.target;
        make_dir(rel);
        if (c.target == "LOCKED")
            headless_errno_fault_set(HeadlessOp::CHDIR, EACCES, "LOCKED");
        std::string spec = c.dir.empty() ? "C:\\" : deep_internal;
        start({spec});
        if (c.target == "GONE")
            std::filesystem::remove(host(rel));
        ASSERT_TRUE(cursor_to(c.target)) << headless_screen_dump();
        msg_box_clear_last();
        headless_key_code(KEY_ENTER);
        run();
        EXPECT_EQ(msg_box_last_text(), c.want);
        EXPECT_STREQ(start_state.listed_dir, spec.c_str());
        headless_errno_fault_clear();
        list_free();
    }
}

// The FAT build knows long names only by their aliases: the status line shows the alias of
// the listed directory, and Esc finds the directory just left by it.
TEST_F(ListPathsTest, DirectoriesAreShownAndFoundAgainByTheBuildsOwnNames)
{
    static const char *const DIRS[] = {"dir with blanks", "plain", "Mixed Case Dir.d", "UPPER"};
    make_file("A.TXT");
    make_file("ZZZ.TXT");
    for (const char *dir : DIRS)
        make_file(std::string(dir) + "/INNER.TXT");
    for (const char *dir : DIRS) {
        SCOPED_TRACE(dir);
        std::string shown = FAT_BUILD ? dos_short_name(dir) : dir;
        start();
        ASSERT_TRUE(cursor_to(shown)) << headless_screen_dump();
        headless_key_code(KEY_ENTER);
        run();
        EXPECT_EQ(std::string(start_state.listed_dir), "C:\\" + shown);
        EXPECT_EQ(headless_screen_text(0, 11, static_cast<int>(3 + shown.size())), "C:\\" + shown) << row(0);
        headless_key_code(KEY_ESC);
        run();
        EXPECT_STREQ(start_state.listed_dir, "C:\\");
        ASSERT_NE(current_name(), nullptr);
        EXPECT_EQ(std::string(current_name()), shown) << "the cursor is back on it";
        list_free();
    }
}

} // namespace
