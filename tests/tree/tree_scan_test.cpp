// The tree scan on fixture trees: the depth-first node list with its levels, what a walk
// passes by (dot names, links, loops, unreadable directories), and Esc stopping a scan.
#include "tree/tree_fixture.h"

#include "platform/build.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "screen/progress.h"

#include <unistd.h>

#include <cerrno>

namespace {

// A name as the tree shows it: the host name, and the 8.3 name in the FAT build.
std::string shown(const std::string &utf8)
{
    return FAT_BUILD ? dos_short_name(utf8) : utf8;
}

// One row of the scan table. The test builds each row on an emptied drive, so a row must name
// everything its tree needs. A link's target is stored as written and is resolved from the
// directory holding the link, not from the root.
struct ScanCase {
    const char *what;
    std::vector<std::string> dirs;     // made under C:\, parents first
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> links;  // link, target
    // Appended to root as it stands, so it begins with a slash; nullptr when every directory can
    // be opened.
    const char *unreadable;            // a host path part whose directory cannot be opened
    std::vector<std::pair<int, std::vector<std::string>>> expected;  // level, path names
};

// Builds the path a node should carry: no names give "\", and {"a", "b"} gives "\a\b". Each name
// passes through shown(), so one table serves both builds.
std::string join(const std::vector<std::string> &names)
{
    if (names.empty())
        return "\\";
    std::string out;
    for (const auto &n : names) {
        out += '\\';
        out += shown(n);
    }
    return out;
}

// The expected lists are in depth-first order: a node, then its whole subtree, then its next
// sibling. The wide tree has "B" between "a" and "c", where plain byte order would put the capital
// first. Among the links, "a/b/up" and "a/loop" both lead back to "a", so a scan following them
// would not end by itself.
const ScanCase SCAN_CASES[] = {
    {"an empty drive", {}, {}, {}, nullptr, {{0, {}}}},
    {"a root of files only", {}, {"a.txt", "b.dat", "c"}, {}, nullptr, {{0, {}}}},
    {"a deep tree",
     {"a", "a/b", "a/b/c", "a/b/c/d", "a/b/c/d/e"},
     {"a/b/c/f.txt"},
     {},
     nullptr,
     {{0, {}},
      {1, {"a"}},
      {2, {"a", "b"}},
      {3, {"a", "b", "c"}},
      {4, {"a", "b", "c", "d"}},
      {5, {"a", "b", "c", "d", "e"}}}},
    {"a wide tree, siblings by name without regard to case",
     {"c", "B", "a", "a/y", "a/x", "c/z"},
     {"a/x/file", "zz.txt"},
     {},
     nullptr,
     {{0, {}},
      {1, {"a"}},
      {2, {"a", "x"}},
      {2, {"a", "y"}},
      {1, {"B"}},
      {1, {"c"}},
      {2, {"c", "z"}}}},
    {"names with blanks and outside ASCII",
     {"A blank dir", "B\xc3\xbcro", "C\xe6\x97\xa5\xe6\x9c\xac", "A blank dir/sub dir"},
     {},
     {},
     nullptr,
     {{0, {}},
      {1, {"A blank dir"}},
      {2, {"A blank dir", "sub dir"}},
      {1, {"B\xc3\xbcro"}},
      {1, {"C\xe6\x97\xa5\xe6\x9c\xac"}}}},
    {"names beginning with a dot are passed by",
     {".git", ".git/objects", "src", "src/.cache"},
     {".profile"},
     {},
     nullptr,
     {{0, {}}, {1, {"src"}}}},
    {"directory links, a loop among them, are not followed",
     {"a", "a/b"},
     {},
     {{"a/b/up", ".."}, {"a/loop", "../a"}, {"toa", "a"}, {"broken", "nowhere"}},
     nullptr,
     {{0, {}}, {1, {"a"}}, {2, {"a", "b"}}}},
    {"an unreadable directory is listed, not entered",
     {"locked", "locked/inner", "open", "open/inner"},
     {},
     {},
     "/locked",
     {{0, {}}, {1, {"locked"}}, {1, {"open"}}, {2, {"open", "inner"}}}},
};

TEST_F(TreeTest, ScanGivesTheDepthFirstNodeListWithLevels)
{
    for (const ScanCase &c : SCAN_CASES) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        for (const auto &d : c.dirs)
            make_dir(d);
        for (const auto &f : c.files)
            make_file(f, "x");
        // symlink() does not look at the target, so the link to "nowhere" is made like the others.
        for (const auto &[link, target] : c.links)
            ASSERT_EQ(symlink(target.c_str(), host(link).c_str()), 0) << link;
        // The fault makes opening the directory fail while its permissions on disk stay as they
        // are. It is cleared before and after the scan, so that one row's fault cannot reach the
        // next.
        headless_errno_fault_clear();
        if (c.unreadable)
            headless_errno_fault_set(SeamOp::OPENDIR, EACCES, root + c.unreadable);
        // The result is 0 for the unreadable directory too: it costs its own subtree, not the
        // scan.
        EXPECT_EQ(tree_read_disk("\\"), 0);
        std::vector<std::string> want;
        // Level, blank, path, the form nodes() gives: {2, {"a", "b"}} becomes "2 \a\b".
        for (const auto &[level, names] : c.expected)
            want.push_back(std::to_string(level) + " " + join(names));
        EXPECT_EQ(nodes(), want);
        EXPECT_EQ(tree.tree_tail && tree.tree_tail->next, false);
        headless_errno_fault_clear();
    }
}

TEST_F(TreeTest, ScanListsTheLinksOfEveryNodeBothWays)
{
    make_dir("a/b");
    make_dir("c");
    ASSERT_EQ(tree_read_disk("\\"), 0);
    const TreeNode *prev = nullptr;
    // prev starts as null, so the head must have no predecessor; after the loop it holds the last
    // node reached, which must be the tail.
    for (const TreeNode *n = tree.tree_head; n; n = n->next) {
        EXPECT_EQ(n->prev, prev) << n->path;
        prev = n;
    }
    EXPECT_EQ(tree.tree_tail, prev);
    tree_free();
    EXPECT_EQ(tree.tree_head, nullptr);
    EXPECT_EQ(tree.tree_tail, nullptr);
}

// Esc in the progress box stops the scan at once, whether the directories hold files or
// not; the nodes found so far stay, and no log is written of them.
struct AbortCase {
    const char *what;
    int root_files;
    int dirs;
};

// Both numbers also choose the filling: only the last row, with no root files and fewer than 100
// directories, gets 60 files in each directory, 2400 in all.
const AbortCase ABORT_CASES[] = {
    {"directories without files", 0, 300},
    {"a few files before many directories", 47, 300},
    {"many files in every directory", 0, 40},
};

TEST_F(TreeTest, EscStopsAScanAndNoLogIsWritten)
{
    for (const AbortCase &c : ABORT_CASES) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        std::filesystem::remove_all(cache);
        for (int i = 0; i < c.root_files; ++i)
            make_file(numbered("f", i));
        for (int i = 0; i < c.dirs; ++i) {
            std::string d = numbered("d", 1000 + i);
            make_dir(d);
            if (c.root_files == 0 && c.dirs < 100)
                for (int j = 0; j < 60; ++j)
                    make_file(d + numbered("/f", j));
        }
        headless_input_disable();
        headless_input_enable();
        // The key is queued before the call because the scan runs to its end within it, leaving
        // the test no moment to send Esc midway.
        headless_key_code(27);
        EXPECT_EQ(tree_read_disk("\\"), 1);
        size_t found = nodes().size();
        EXPECT_GE(found, 1u);
        // A full scan would give dirs + 1 nodes, counting the root. The limit is about half: fewer
        // than 151 of 301, or fewer than 21 of 41.
        EXPECT_LT(found, static_cast<size_t>(c.dirs) / 2 + 1) << "the scan went on after Esc";
        EXPECT_EQ(tree.tree_head->level, 0);
        // The log is asked for outright, so the writer itself must refuse a stopped scan's tree,
        // and must leave no file behind.
        EXPECT_LT(tree_log_write(), 0);
        EXPECT_FALSE(std::filesystem::exists(log_file()));
    }
}

// A break pending from before must not count as a stop: the result is 0 and the list is complete.
TEST_F(TreeTest, CtrlBreakBeforeTheScanIsClearedByIt)
{
    make_dir("a");
    kbd_set_break();
    EXPECT_EQ(tree_read_disk("\\"), 0);
    std::string a = "1 \\";
    a += shown("a");
    EXPECT_EQ(nodes(), (std::vector<std::string>{"0 \\", a}));
}

TEST_F(TreeTest, ScanShowsTheProgressBoxAndTakesItAway)
{
    for (int i = 0; i < 120; ++i)
        make_file(numbered("f", i));
    make_dir("sub");
    std::string before = headless_screen_dump(true);
    EXPECT_EQ(tree_read_disk("\\"), 0);
    // Both flags are read after the scan: shown stays set once the box has been up, while open
    // tells whether it still is. The dump includes the attributes, so the colours under the box
    // must come back as well as the text.
    EXPECT_TRUE(progress_state.shown) << "a scan of 120 files shows the box";
    EXPECT_FALSE(progress_state.open);
    EXPECT_EQ(headless_screen_dump(true), before);
}

}  // namespace
