// The platform's parts of a whole-tree copy: kinds seen without following links, links
// copied as links with the no-replace rule, the test for a target inside its source through
// any drive, directories made for a copy, and the removal that ends a move.
#include "platform/dos.h"
#include "platform/dos_tree.h"
#include "platform/headless/hooks.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

using DosTree = TempDriveTest;

// Reads the text of a link without following it. readlink() adds no closing null, so the string is
// built from the returned length. A failure gives a text that differs from each target used in
// these tests.
std::string link_text(const std::string &path)
{
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n >= 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("(no link)");
}

TEST_F(DosTree, KindsAreSeenWithoutFollowingLinks)
{
    make_file("f", "x");
    make_dir("d");
    // The link texts are relative, so they resolve beside the links themselves; "none" is never
    // created, which leaves the third link broken.
    ASSERT_EQ(symlink("d", host("to_dir").c_str()), 0);
    ASSERT_EQ(symlink("f", host("to_file").c_str()), 0);
    ASSERT_EQ(symlink("none", host("broken").c_str()), 0);
    ASSERT_EQ(mkfifo(host("pipe").c_str(), 0600), 0);
    // The row C:\D finds the host directory "d", so the lookup ignores case. A missing path is a
    // kind of its own and not an error: the call still returns NO_ERROR.
    static const struct {
        const char *path;
        DosNodeKind kind;
    } CASES[] = {
        {"C:\\f", DosNodeKind::FILE},         {"C:\\D", DosNodeKind::DIRECTORY},
        {"C:\\to_dir", DosNodeKind::LINK},    {"C:\\to_file", DosNodeKind::LINK},
        {"C:\\broken", DosNodeKind::LINK},    {"C:\\pipe", DosNodeKind::SPECIAL},
        {"C:\\missing", DosNodeKind::MISSING},
    };
    for (const auto &c : CASES) {
        DosNodeKind kind = DosNodeKind::FILE;
        EXPECT_EQ(dos_q_node_kind(c.path, &kind), NO_ERROR) << c.path;
        EXPECT_EQ(kind, c.kind) << c.path;
    }
}

TEST_F(DosTree, ALinkIsCopiedAsALinkAndReplacesOnlyWhenAllowed)
{
    make_file("a", "a");
    make_file("taken", "mine");
    make_dir("dir");
    ASSERT_EQ(symlink("a", host("ln").c_str()), 0);
    // The rows run in order on the same files: the refused copy must leave "taken" as a plain
    // file, which the next row then replaces. A directory is refused even when replacing is
    // allowed.
    static const struct {
        const char *target;
        bool replace;
        uint16_t rc;
        bool link_there;
    } CASES[] = {
        {"C:\\new", false, NO_ERROR, true},
        {"C:\\taken", false, ERROR_ACCESS_DENIED, false},
        {"C:\\taken", true, NO_ERROR, true},
        {"C:\\dir", true, ERROR_ACCESS_DENIED, false},
        {"C:\\f", true, ERROR_ACCESS_DENIED, false},  // the source is no link
    };
    for (const auto &c : CASES) {
        // The last row alone copies from the plain file "a"; the others copy from the link "ln".
        const char *source = std::string(c.target) == "C:\\f" ? "C:\\a" : "C:\\ln";
        EXPECT_EQ(dos_copy_link(source, c.target, c.replace), c.rc) << c.target;
        // Skipping three characters removes the drive prefix, so C:\new becomes "new" below the
        // root.
        std::string t = host(std::string(c.target + 3));
        // The new link must hold the same text as "ln". A copy of the file's contents would make
        // readlink() fail and the comparison false.
        EXPECT_EQ(link_text(t) == "a", c.link_there) << c.target;
    }
    EXPECT_EQ(read_file("a"), "a");
    // No hidden name of a link in the making is left beside them.
    for (const auto &e : std::filesystem::directory_iterator(root))
        EXPECT_NE(e.path().filename().string().rfind(".mervo-link-", 0), 0u) << e.path();
}

TEST_F(DosTree, ATargetInsideTheSourceIsFoundThroughAnyDrive)
{
    make_dir("A/B");
    make_dir("other");
    // E is mapped to a directory inside C, so E:\B and C:\A\B are one host directory under two
    // spellings. Comparing the path texts alone could not find that.
    std::string spec = "C=" + root + ";E=" + root + "/A";
    ASSERT_EQ(dos_init(spec.c_str()), 0);
    // A directory counts as within itself, and the tail of the path need not exist yet. C:\AB
    // shares its leading text with C:\A but is a sibling, so a match must end at a whole name.
    static const struct {
        const char *dir;
        const char *path;
        bool within;
    } CASES[] = {
        {"C:\\A", "C:\\A", true},           {"C:\\A", "C:\\A\\B\\new\\deeper", true},
        {"C:\\A", "E:\\B", true},           {"C:\\A", "E:\\", true},
        {"E:\\B", "C:\\A\\B\\x", true},     {"C:\\A", "C:\\other\\A", false},
        {"C:\\A\\B", "C:\\A", false},       {"C:\\A", "C:\\AB", false},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(dos_path_within(c.dir, c.path), c.within) << c.dir << " " << c.path;
    remap();
}

TEST_F(DosTree, DirectoriesForACopyAndTheirTimesAfterwards)
{
    make_dir("src");
    make_dir("exists");
    make_file("file", "f");
    // The source lacks the owner's write bit, which a plain copy of the mode would pass on, and
    // then a user other than root could put nothing into the new directory.
    ASSERT_EQ(chmod(host("src").c_str(), 0500), 0);
    // An existing directory and an existing file give different codes, so a caller can merge into
    // the one and refuse the other. A missing parent is not created.
    static const struct {
        const char *target;
        uint16_t rc;
    } CASES[] = {
        {"C:\\new", NO_ERROR},
        {"C:\\exists", ERROR_ALREADY_EXISTS},
        {"C:\\file", ERROR_FILE_EXISTS},
        {"C:\\none\\new", ERROR_PATH_NOT_FOUND},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(dos_mk_dir_for_copy("C:\\src", c.target), c.rc) << c.target;
    struct stat st {};
    ASSERT_EQ(stat(host("new").c_str(), &st), 0);
    // This is 0500 from the source plus the owner's write bit 0200.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the owner may fill it";
    // The fixed old time differs from the moment the copy was made, so only a real transfer can
    // produce it.
    struct timespec ts[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host("src").c_str(), ts, 0), 0);
    // The bits and times come last in a copy: adding entries needs the write bit and would change
    // the directory's modification time again.
    EXPECT_EQ(dos_copy_dir_meta("C:\\src", "C:\\new"), NO_ERROR);
    ASSERT_EQ(stat(host("new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0500u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    // A refusal to set the bits is reported.
    headless_install();
    headless_errno_fault_set(HeadlessOp::SETTIME, EIO, "/new");
    EXPECT_NE(dos_copy_dir_meta("C:\\src", "C:\\new"), NO_ERROR);
    headless_reset();
    // The owner's write bit is given back, since without it only root could change the entries of
    // these directories.
    chmod(host("src").c_str(), 0700);
    chmod(host("new").c_str(), 0700);
}

TEST_F(DosTree, RemovalTakesReadOnlyFilesLinksAndEmptyDirectories)
{
    make_file("ro", "r");
    ASSERT_EQ(chmod(host("ro").c_str(), 0444), 0);
    make_file("d/inside", "i");
    make_dir("empty");
    ASSERT_EQ(symlink("d", host("ln").c_str()), 0);
    // The link points to "d", which is not empty, so its removal succeeds only if the link itself
    // is taken. The next row shows that "d" is refused while it holds a file.
    static const struct {
        const char *path;
        uint16_t rc;
        const char *gone;  // host path relative to the root, or null
    } CASES[] = {
        {"C:\\ro", NO_ERROR, "ro"},
        {"C:\\ln", NO_ERROR, "ln"},
        {"C:\\d", ERROR_DIR_NOT_EMPTY, nullptr},
        {"C:\\empty", NO_ERROR, "empty"},
        {"C:\\missing", ERROR_FILE_NOT_FOUND, nullptr},
    };
    for (const auto &c : CASES) {
        EXPECT_EQ(dos_remove_node(c.path), c.rc) << c.path;
        // Rows that expect a failure name no host path, as there is nothing that should have
        // vanished.
        if (c.gone) {
            EXPECT_FALSE(exists(c.gone)) << c.path;
        }
    }
    EXPECT_EQ(read_file("d/inside"), "i") << "a link is removed, never followed";
}

}  // namespace
