// The directory tree in the whole program on the headless back end: the whole-disk listing
// of /A, the internal commands TREE and RTREE typed into a row, and the main menu's
// "Directory Tree".

#include "filelist/entry.h"
#include "filelist/listview.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/keyboard.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/screen_golden.h"
#include "tree/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class TreeAppTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        pass_bound = 400;
        pass_must_end = true;
        cache = root + "-cache";
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    }
    void TearDown() override
    {
        tree_reset_state();
        start_state.tree_flag = TREE_NOT_WANTED;
        AppTest::TearDown();
        std::filesystem::remove_all(cache);
        unsetenv("XDG_CACHE_HOME");
    }

    // Esc for the tree window, arriving once the window waits: an Esc typed ahead would
    // abort the scan before it (as Esc during a scan does).
    void esc_later() { headless_key_code(KEY_ESC, headless_clock_now() + 500); }

    static std::string name(const char *n)
    {
        std::string s = n;
        if (FAT_BUILD)
            std::transform(s.begin(), s.end(), s.begin(), ::toupper);
        return s;
    }
    bool tree_has(const std::string &path) const
    {
        for (const TreeNode *n = tree.tree_head; n; n = n->next)
            if (path == n->path)
                return true;
        return false;
    }

    std::string cache;
};

TEST_F(TreeAppTest, WholeDiskListsEveryFileWithItsDirectory)
{
    make_file("root.txt");
    make_file("a/one.txt");
    make_file("a/deep/two.txt");
    make_file("b/three.txt");
    make_dir("empty");
    start({"/A"});
    std::vector<std::string> got;
    for (int16_t i = 1; i <= entry_list.last; ++i) {
        const FileEntry &e = entry_list.entries[i];
        if (e.mark != MARK_REMOVED && e.name)
            got.push_back(entry_path(&e, e.name));
    }
    std::sort(got.begin(), got.end());
    // Every name as the build lists it (8.3 forms in the FAT build, directories too).
    std::vector<std::string> want;
    for (const char *rel : {"a\\deep\\two.txt", "a\\one.txt", "b\\three.txt", "root.txt"}) {
        std::string path = "C:\\";
        path += name(rel);
        want.push_back(path);
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(start_state.tree_flag, -1);
    // The tree was logged in the cache directory, and nothing was written into the drive.
    EXPECT_TRUE(std::filesystem::exists(cache + "/mervo/" + tree_log_name(2)));
    for (const auto &e : std::filesystem::recursive_directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find("MERVO_"), std::string::npos) << e.path();
}

TEST_F(TreeAppTest, TreeCommandChangesToTheDirectoryChosen)
{
    make_dir("DOCS");
    make_file("DOCS/NOTE.TXT");
    make_file("README.TXT");
    start();
    text("/TREE");
    keys({KEY_ENTER, KEY_DOWN, KEY_ENTER});
    run();
    EXPECT_STREQ(start_state.listed_dir, "C:\\DOCS");
    bool listed = false;
    for (int16_t i = 1; i <= entry_list.last; ++i)
        listed = listed || (entry_list.entries[i].name &&
                            std::string(entry_list.entries[i].name) == "NOTE.TXT");
    EXPECT_TRUE(listed) << "the new directory's files are listed";
}

std::vector<std::string> app_shots;
void take_app_shot(uint16_t, uint16_t) { app_shots.push_back(headless_screen_dump(true)); }

// Making a directory in the tree window leaves the window whole (the list behind it does
// not draw its status line or rows over it); removing one takes it out of the list at once.
TEST_F(TreeAppTest, MakeAndRemoveInTheTreeKeepTheWindowWholeAndTheListInStep)
{
    static const struct {
        int rows, cols;
        const char *golden;
    } sizes[] = {{25, 80, "tree/app_made_80x25"}, {43, 132, "tree/app_made_132x43"}};
    for (const auto &size : sizes) {
        vio_use_headless(size.rows, size.cols);
        headless_set_mouse_present(true);
        make_dir("Docs");
        make_dir("Docs/Raw");
        make_dir("Old");
        make_file("README.TXT");
        start();
        app_shots.clear();
        headless_beep_hook_set(take_app_shot);
        uint64_t at = headless_clock_now();
        auto key = [&](int code) { headless_key_code(code, at += 10); };
        text("/TREE");
        key(KEY_ENTER);
        for (int c : std::vector<int>{'m', 'N', 'e', 'w', KEY_ENTER})
            key(c);
        // A click left of the window rings the bell: the shot of the open window.
        headless_mouse(0x04, 12, 0, at += 10);
        headless_mouse(0x00, 12, 0, at += 10);
        key(KEY_ESC);
        run();
        headless_beep_hook_set(nullptr);
        ASSERT_EQ(app_shots.size(), 1u) << size.cols;
        std::string golden = std::string(size.golden) + (FAT_BUILD ? "_fat" : "_hpfs");
        EXPECT_TRUE(text_matches_golden(golden, app_shots[0])) << size.cols;
        EXPECT_GT(test_index_of("New", NameMatch::CASE_BLIND), 0) << "the new directory is listed";
        // r on Old (above the new last directory) and Esc: the list drops it at once.
        at = headless_clock_now();
        text("/TREE");
        key(KEY_ENTER);
        key(KEY_END);
        key(KEY_UP);
        key('r');
        key(KEY_ESC);
        run();
        EXPECT_FALSE(std::filesystem::exists(root + "/Old")) << size.cols;
        EXPECT_EQ(test_index_of("Old", NameMatch::CASE_BLIND), 0) << "the removed directory left the list";
        for (int r = 1; r < size.rows - 1; ++r)
            EXPECT_EQ(headless_screen_row(r).find("Old "), std::string::npos) << r;
        tree_free();
        std::filesystem::remove_all(root + "/Docs");
        std::filesystem::remove_all(root + "/New");
    }
}

TEST_F(TreeAppTest, RtreeScansAgainWhereTreeKeepsTheTreeItHas)
{
    make_dir("OLD");
    make_file("README.TXT");
    start();
    text("/TREE");
    keys({KEY_ENTER});
    esc_later();
    run();
    ASSERT_TRUE(tree_has("\\OLD"));
    make_dir("NEW");
    text("/TREE");
    keys({KEY_ENTER});
    esc_later();
    run();
    EXPECT_FALSE(tree_has("\\NEW")) << "TREE shows the tree it has";
    text("/RTREE");
    keys({KEY_ENTER});
    esc_later();
    run();
    EXPECT_TRUE(tree_has("\\NEW")) << "RTREE scans the drive again";
}

TEST_F(TreeAppTest, MainMenuDirectoryTreeChangesDirectory)
{
    make_dir("DOCS");
    make_file("DOCS/NOTE.TXT");
    make_file("README.TXT");
    start();
    // Esc at a root opens the main menu; T chooses "Directory Tree".
    keys({KEY_ESC, 'T', KEY_DOWN, KEY_ENTER});
    run();
    EXPECT_STREQ(start_state.listed_dir, "C:\\DOCS");
}

}  // namespace
