// Whole-tree copies and moves across file systems in both builds: everything of a tree
// arrives (files, empty directories, times, modes, stored attributes, links as links),
// existing files are asked about, a full disk, Ctrl+Break and a copy into its own source
// stop cleanly, the progress box counts, and a move removes its source only once all of
// it arrived.
#include "fileops/fileops.h"

#include "faults/stepping_seams.h"
#include "fileops/fop_fixture.h"
#include "fileops/fop_internal.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/kbd.h"
#include "platform/seams.h"
#include "screen/keyboard.h"
#include "screen/message.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct stat lstat_of(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string xattr_of(const std::string &path)
{
    char buf[64];
    ssize_t n = lgetxattr(path.c_str(), "user.mervo.dosattrib", buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string link_text(const std::string &path)
{
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n >= 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("(no link)");
}

void set_mtime(const std::string &path, time_t when)
{
    struct timespec ts[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string read_host(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The count a progress box shows in front of " of <total>", or -1.
long shown_count(const std::string &screen, const std::string &total)
{
    size_t at = screen.find(" of " + total);
    if (at == std::string::npos)
        return -1;
    size_t from = screen.rfind(' ', at - 1);
    return std::stol(screen.substr(from + 1, at - from - 1));
}

class FopTreeT : public FopTest {
public:
    using FopTest::make_dir;
    using FopTest::make_file;
    // What the tree of EverythingOfATreeArrives must look like in "out".
    void check_tree_copy();
};

// A tree of `files` files of `bytes` bytes each, spread over directories of ten.
void make_wide_tree(FopTreeT &t, const std::string &rel, int files, size_t bytes)
{
    for (int i = 0; i < files; ++i)
        t.make_file(rel + "/d" + std::to_string(i / 10) + "/f" + std::to_string(i),
                    std::string(bytes, static_cast<char>('a' + i % 26)));
}

TEST_F(FopTreeT, EverythingOfATreeArrives)
{
    make_file("src/a.txt", "alpha");
    make_file("src/.hidden", "h");
    make_file("src/sub/b.txt", "beta");
    make_dir("src/sub/empty/deeper");
    ASSERT_EQ(symlink("a.txt", host("src/ln").c_str()), 0);
    ASSERT_EQ(symlink("sub", host("src/dirlink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", host("src/broken").c_str()), 0);
    ASSERT_EQ(mkfifo(host("src/pipe").c_str(), 0644), 0);
    ASSERT_EQ(chmod(host("src/a.txt").c_str(), 0640), 0);
    ASSERT_EQ(chmod(host("src/sub").c_str(), 0750), 0);
    // A stored attribute where the file system keeps them.
    EXPECT_EQ(dos_set_file_mode("C:\\src\\sub\\b.txt", FILE_HIDDEN | FILE_ARCHIVED) == 0 ||
                  xattr_of(host("src/sub/b.txt")).empty(),
              true);
    set_mtime(host("src/a.txt"), 1000000000);
    set_mtime(host("src/sub/b.txt"), 1100000000);
    set_mtime(host("src/sub/empty/deeper"), 1200000000);
    set_mtime(host("src/sub/empty"), 1300000000);
    set_mtime(host("src/sub"), 1400000000);
    set_mtime(host("src"), 1500000000);

    // Alone, and within a run of copies as the dialog makes one (each directory read once).
    for (bool run : {false, true}) {
        SCOPED_TRACE(run ? "in a run" : "alone");
        std::filesystem::remove_all(host("out"));
        dos_copy_batch(run);
        int16_t r = fop_copy_tree("C:\\src", "C:\\out", false);
        dos_copy_batch(false);
        ASSERT_EQ(r, 0) << fop.fop_tree_result.reason;
        check_tree_copy();
    }
}

void FopTreeT::check_tree_copy()
{
    EXPECT_EQ(fop.fop_tree_result.total, 6u);  // three files and three links
    EXPECT_EQ(fop.fop_tree_result.done, fop.fop_tree_result.total);
    EXPECT_EQ(fop.fop_tree_result.special, 1u);

    static const struct {
        const char *rel;
        const char *content;  // null for a directory
    } FILES[] = {
        {"out/a.txt", "alpha"},   {"out/.hidden", "h"}, {"out/sub/b.txt", "beta"},
        {"out/sub/empty", nullptr}, {"out/sub/empty/deeper", nullptr},
    };
    for (const auto &f : FILES) {
        std::string from = host("src" + std::string(f.rel + 3));
        struct stat want = lstat_of(from), got = lstat_of(host(f.rel));
        EXPECT_EQ(got.st_mode, want.st_mode) << f.rel;
        EXPECT_EQ(got.st_mtim.tv_sec, want.st_mtim.tv_sec) << f.rel;
        EXPECT_EQ(xattr_of(host(f.rel)), xattr_of(from)) << f.rel;
        if (f.content) {
            EXPECT_EQ(read_file(f.rel), f.content) << f.rel;
        }
    }
    // Directories keep their times although files were made in them afterwards.
    for (const char *d : {"src", "src/sub"}) {
        std::string copy = std::string("out") + (d + 3);
        EXPECT_EQ(lstat_of(host(copy)).st_mtim.tv_sec, lstat_of(host(d)).st_mtim.tv_sec) << d;
        EXPECT_EQ(lstat_of(host(copy)).st_mode, lstat_of(host(d)).st_mode) << d;
    }
    // Links are links with their own text, never followed; the pipe is not made.
    static const char *const LINKS[][2] = {{"ln", "a.txt"}, {"dirlink", "sub"}, {"broken", "nowhere"}};
    for (const auto &l : LINKS) {
        EXPECT_TRUE(S_ISLNK(lstat_of(host(std::string("out/") + l[0])).st_mode)) << l[0];
        EXPECT_EQ(link_text(host(std::string("out/") + l[0])), l[1]) << l[0];
    }
    EXPECT_FALSE(exists("out/pipe"));
    EXPECT_FALSE(temporary_left("out"));
    EXPECT_FALSE(temporary_left("out/sub"));
}

TEST_F(FopTreeT, ACopyIntoItsOwnSourceIsRefusedBeforeAnythingIsMade)
{
    make_file("A/x.txt", "x");
    make_dir("A/B");
    static const char *const TARGETS[] = {"C:\\A\\B\\A", "C:\\A\\B", "C:\\A", "C:\\a\\new"};
    for (const char *t : TARGETS) {
        EXPECT_EQ(fop_copy_tree("C:\\A", t, false), -2) << t;
        EXPECT_NE(fop.fop_tree_result.reason.find("inside"), std::string::npos) << t;
    }
    EXPECT_EQ(names("A"), (std::vector<std::string>{"B", "x.txt"}));
    EXPECT_TRUE(names("A/B").empty());
}

TEST_F(FopTreeT, ANameNoPathCanSpellStopsTheTreeBeforeAnythingIsMade)
{
    make_file("src/a.txt", "a");
    make_file("src/sub/one\\two", "x");
    EXPECT_EQ(fop_copy_tree("C:\\src", "C:\\out", false), FAT_BUILD ? -2 : ERROR_INVALID_NAME);
    EXPECT_EQ(fop.fop_tree_result.where, "C:\\src\\sub\\one\\two");
    EXPECT_FALSE(exists("out"));
}

TEST_F(FopTreeT, AnExistingTargetIsMergedAndEachFileThatExistsIsAskedAbout)
{
    static const struct {
        std::vector<int> answers;  // to the questions, in name order: d\f2, then f1
        const char *f1, *f2;       // out's files afterwards
        int16_t rc;
    } CASES[] = {
        {{'R', 'S'}, "old1", "new2", 0},
        {{'s', 'r'}, "new1", "old2", 0},
        {{'A'}, "new1", "new2", 0},
        {{KEY_ESC}, "old1", "old2", -5},
    };
    int n = 0;
    for (const auto &c : CASES) {
        ++n;
        make_file("src/f1", "new1");
        make_file("src/d/f2", "new2");
        make_file("src/d/f3", "new3");
        make_file("out/f1", "old1");
        make_file("out/d/f2", "old2");
        make_file("out/keep", "mine");
        ASSERT_EQ(unlink(host("out/d/f3").c_str()) == 0 || errno == ENOENT, true);
        fop_replace_begin();
        keys(c.answers);
        int16_t r = fop_copy_tree("C:\\src", "C:\\out", false);
        fop_replace_end();
        EXPECT_EQ(r, c.rc) << n;
        EXPECT_EQ(read_file("out/f1"), c.f1) << n;
        EXPECT_EQ(read_file("out/d/f2"), c.f2) << n;
        EXPECT_EQ(read_file("out/keep"), "mine") << n;
        EXPECT_EQ(exists("out/d/f3"), c.rc == 0) << n;
    }
}

TEST_F(FopTreeT, AFullDiskStopsTheTreeAtAWholeFile)
{
    make_file("src/a/one", byte_pattern(50000, 3, 1));
    make_file("src/a/two", byte_pattern(80000, 5, 2));
    make_file("src/b/three", byte_pattern(10000, 7, 3));
    headless_write_fault_set(70000, ENOSPC);
    keys({'a'});  // Abort at the disk-full prompt
    int16_t r = fop_copy_tree("C:\\src", "C:\\out", false);
    headless_write_fault_clear();
    EXPECT_EQ(r, FAT_BUILD ? -7 : ERROR_DISK_FULL);
    EXPECT_EQ(fop.fop_tree_result.where, "C:\\src\\a\\two");
    EXPECT_EQ(fop.fop_tree_result.done, 1u);
    EXPECT_EQ(read_file("out/a/one"), byte_pattern(50000, 3, 1));
    EXPECT_FALSE(exists("out/a/two"));
    EXPECT_FALSE(exists("out/b"));
    EXPECT_FALSE(temporary_left("out/a"));
}

TEST_F(FopTreeT, AFullTmpfsStopsTheTreeAndKeepsNothingHalfCopied)
{
    std::string why;
    if (!mount_tmpfs("small", 256 * 1024, &why))
        GTEST_SKIP() << why;
    make_wide_tree(*this, "src", 40, 16 * 1024);  // 640 KiB into 256 KiB
    keys({'a'});
    int16_t r = fop_copy_tree("C:\\src", "C:\\small\\out", false);
    EXPECT_EQ(r, FAT_BUILD ? -7 : ERROR_DISK_FULL) << fop.fop_tree_result.reason;
    EXPECT_GT(fop.fop_tree_result.done, 0u);
    EXPECT_LT(fop.fop_tree_result.done, 40u);
    // Every file under its final name is whole.
    for (int i = 0; i < 40; ++i) {
        std::string rel = "small/out/d" + std::to_string(i / 10) + "/f" + std::to_string(i);
        if (exists(rel)) {
            EXPECT_EQ(read_file(rel).size(), 16u * 1024) << rel;
        }
    }
}

TEST_F(FopTreeT, CtrlBreakStopsBetweenFilesAndSaysWhere)
{
    make_wide_tree(*this, "src", 12, 10);
    SteppingSeams seams(platform_seams);
    int opens = 0;
    seams.on_check = [&](SeamOp op, const std::string &path) {
        if (op == SeamOp::OPEN && path.find("/src/") != std::string::npos && ++opens == 5)
            kbd_set_break();
    };
    PlatformSeams *saved = platform_seams;
    platform_seams = &seams;
    int16_t r = fop_copy_tree("C:\\src", "C:\\out", false);
    platform_seams = saved;
    kbd_clear_break();
    EXPECT_EQ(r, -5);
    EXPECT_NE(fop.fop_tree_result.reason.find("Ctrl+C"), std::string::npos);
    EXPECT_GE(fop.fop_tree_result.done, 4u);
    EXPECT_LE(fop.fop_tree_result.done, 5u);
    EXPECT_EQ(fop_tree_summary().substr(fop_tree_summary().find(" of ")), " of 12 files copied");
    EXPECT_FALSE(exists("out/d1/f11"));
    EXPECT_FALSE(temporary_left("out/d0"));
}

TEST_F(FopTreeT, ALongTreeShowsItsCountAtABoundedRate)
{
    make_wide_tree(*this, "src", 240, 1);
    SteppingSeams seams(platform_seams);
    int opens = 0;
    std::vector<std::string> seen;
    seams.on_check = [&](SeamOp op, const std::string &path) {
        if (op != SeamOp::OPEN || path.find("/src/") == std::string::npos)
            return;
        ++opens;
        headless_clock_advance(10);  // ten files a redraw at most
        if (opens % 60 == 0)
            seen.push_back(screen());
    };
    PlatformSeams *saved = platform_seams;
    platform_seams = &seams;
    ASSERT_EQ(fop_copy_tree("C:\\src", "C:\\out", false), 0);
    platform_seams = saved;
    ASSERT_EQ(seen.size(), 4u);
    for (const auto &s : seen)
        EXPECT_NE(s.find(" of 240 files"), std::string::npos) << s;
    EXPECT_NE(seen[0].find("Copying C:\\src"), std::string::npos) << seen[0];
    // The count moves on, redrawn at most once per ten files (100 ms of the clock).
    static const long FROM[] = {50, 110, 170, 230};
    for (size_t i = 0; i < seen.size(); ++i) {
        long shown = shown_count(seen[i], "240 files");
        EXPECT_GE(shown, FROM[i]) << seen[i];
        EXPECT_LT(shown, FROM[i] + 10) << seen[i];
    }
    // The box is gone afterwards.
    EXPECT_EQ(screen().find(" of 240 files"), std::string::npos);
}

TEST_F(FopTreeT, MovesAcrossFileSystemsCopyThenRemoveTheSource)
{
    std::string d = add_drive('D');
    make_file("file.txt", "f");
    make_file("tree/a", "a");
    make_file("tree/sub/b", "b");
    make_dir("tree/sub/empty");
    ASSERT_EQ(chmod(host("tree/a").c_str(), 0444), 0);  // read-only still moves
    set_mtime(host("tree/sub"), 1234567890);
    // Another drive, the same drive with the rename refused as crossing devices (a mount
    // below the root), and a tree onto a name already taken.
    EXPECT_EQ(fop_rename_command("file.txt D:\\"), 0);
    EXPECT_FALSE(exists("file.txt"));
    EXPECT_EQ(read_host(d + "/file.txt"), "f");
    EXPECT_EQ(fop_rename_command("tree D:\\moved"), 0);
    EXPECT_FALSE(exists("tree"));
    struct stat st = lstat_of(d + "/moved/sub");
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_TRUE(S_ISDIR(lstat_of(d + "/moved/sub/empty").st_mode));
    EXPECT_EQ(lstat_of(d + "/moved/a").st_mode & 0777, 0444u);

    make_file("tree2/x", "x");
    make_dir("there");
    headless_errno_fault_set(HeadlessOp::RENAME, EXDEV, host("tree2"));
    EXPECT_EQ(fop_rename_command("tree2 there"), 0);
    headless_errno_fault_clear();
    EXPECT_EQ(read_file("there/tree2/x"), "x");
    EXPECT_FALSE(exists("tree2"));

    make_file("tree3/y", "y");
    make_dir("taken/tree3");
    headless_errno_fault_set(HeadlessOp::RENAME, EXDEV, host("tree3"));
    EXPECT_EQ(fop_rename_command("tree3 taken"), EEXIST);
    headless_errno_fault_clear();
    EXPECT_EQ(read_file("tree3/y"), "y");
}

// Two names of a tree that differ only in case would land on one file on the way (a target
// is found without regard to case): the move stops there and keeps both in the source.
TEST_F(FopTreeT, AMoveOfNamesDifferingOnlyInCaseKeepsBoth)
{
    add_drive('D');
    make_file("tree/README", "upper");
    make_file("tree/readme", "lower");
    EXPECT_NE(fop_rename_command("tree D:\\moved"), 0);
    EXPECT_EQ(read_file("tree/README"), "upper");
    EXPECT_EQ(read_file("tree/readme"), "lower");
    EXPECT_FALSE(std::filesystem::exists(dos_drive_root(3) + "/moved"));
}

// A file that appears in the source while its tree moves is not removed unseen.
TEST_F(FopTreeT, AMoveRemovesOnlyWhatItCopied)
{
    add_drive('D');
    make_file("tree/a", "a");
    EXPECT_EQ(fop_copy_tree("C:\\tree", "D:\\moved", true), 0);
    make_file("tree/late", "late");
    EXPECT_NE(fop_remove_moved(), 0);
    EXPECT_EQ(read_file("tree/late"), "late");
    EXPECT_FALSE(std::filesystem::exists(host("tree/a")));
}

TEST_F(FopTreeT, AFailedMoveKeepsTheSourceWhole)
{
    add_drive('D');
    static const struct {
        const char *what;
        HeadlessOp op;   // the fault, in the path below
        int err;
        const char *in;
        bool disk_full;
    } CASES[] = {
        {"disk full", HeadlessOp::OPEN, 0, "", true},
        {"a directory not made", HeadlessOp::MKDIR, EACCES, "/sub", false},
        {"a file not made", HeadlessOp::OPEN, EACCES, "/sub/b", false},
    };
    for (const auto &c : CASES) {
        make_file("tree/a", byte_pattern(40000, 1, 1));
        make_file("tree/sub/b", byte_pattern(40000, 2, 1));
        if (c.disk_full) {
            headless_write_fault_set(60000, ENOSPC);
            keys({'a'});
        } else {
            headless_errno_fault_set(c.op, c.err, c.in);
        }
        EXPECT_NE(fop_rename_command("tree D:\\moved"), 0) << c.what;
        headless_write_fault_clear();
        headless_errno_fault_clear();
        EXPECT_EQ(read_file("tree/a"), byte_pattern(40000, 1, 1)) << c.what;
        EXPECT_EQ(read_file("tree/sub/b"), byte_pattern(40000, 2, 1)) << c.what;
        // The partial copy went again: the move can be tried once more as it is.
        EXPECT_FALSE(std::filesystem::exists(dos_drive_root(3) + "/moved")) << c.what;
    }
    // A source that cannot be removed: the tree is all there and what stays is whole.
    headless_errno_fault_set(HeadlessOp::REMOVE, EBUSY, host("tree/sub/b"));
    EXPECT_EQ(fop_rename_command("tree D:\\moved"), EBUSY);
    headless_errno_fault_clear();
    EXPECT_EQ(read_host(dos_drive_root(3) + "/moved/sub/b"), byte_pattern(40000, 2, 1));
    EXPECT_EQ(read_host(dos_drive_root(3) + "/moved/a"), byte_pattern(40000, 1, 1));
    EXPECT_EQ(read_file("tree/sub/b"), byte_pattern(40000, 2, 1));
    // A file whose source cannot be removed is taken back from the target.
    make_file("lone.txt", "l");
    headless_errno_fault_set(HeadlessOp::REMOVE, EBUSY, host("lone.txt"));
    EXPECT_EQ(fop_rename_command("lone.txt D:\\"), EBUSY);
    headless_errno_fault_clear();
    EXPECT_EQ(read_file("lone.txt"), "l");
    EXPECT_FALSE(std::filesystem::exists(dos_drive_root(3) + "/lone.txt"));
}

TEST_F(FopTreeT, AMoveIntoARealOtherFileSystemMovesTheTree)
{
    std::string why;
    if (!mount_tmpfs("mnt", 1 << 20, &why))
        GTEST_SKIP() << why;
    make_file("tree/a", "a");
    make_file("tree/sub/b", "b");
    ASSERT_EQ(symlink("a", host("tree/ln").c_str()), 0);
    EXPECT_EQ(fop_rename_command("tree mnt"), 0);
    EXPECT_FALSE(exists("tree"));
    EXPECT_EQ(read_file("mnt/tree/sub/b"), "b");
    EXPECT_EQ(link_text(host("mnt/tree/ln")), "a");
    // And back, a single file.
    EXPECT_EQ(fop_rename_command("mnt\\tree\\a C:\\a.txt"), 0);
    EXPECT_EQ(read_file("a.txt"), "a");
    EXPECT_FALSE(exists("mnt/tree/a"));
}

}  // namespace
