// The ERASE and REN/MOVE requests: wildcards refused, read-only files and existing targets
// kept, the questions of a directory erase and of /V, the current entry renamed in place,
// and a move across file systems that copies before it removes.
#include "fileops/fileops.h"
#include "platform/build.h"

#include "commands/pfkeys.h"
#include "filelist/entry.h"
#include "filelist/scan.h"
#include "fileops/fop_fixture.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/screen.h"
#include "screen/message.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using FopErase = FopTest;

// The host would let a read-only file be removed, as that needs write permission on the directory
// only. EACCES therefore has to come from a look at the file's own mode.
TEST_F(FopErase, RequestsRefuseWildcardsAndReadOnlyFiles)
{
    make_file("plain.txt");
    make_file("ro.txt", "keep");
    ASSERT_EQ(chmod(host("ro.txt").c_str(), 0444), 0);
    make_file("a b.txt");
    // Bait for the quoted request: if "a b.txt" were split at its blank, this file would be erased
    // instead.
    make_file("a");
    static const struct {
        const char *request;
        int16_t rc;
        // A null in `gone` or `kept` means there is nothing to look for in that case.
        const char *gone;
        const char *kept;
    } CASES[] = {
        {"*.BAK", -2, nullptr, "plain.txt"},
        {"pl?in.txt", -2, nullptr, "plain.txt"},
        {"ro.txt", EACCES, nullptr, "ro.txt"},
        {"none.txt", ENOENT, nullptr, nullptr},
        {"\"a b.txt\"", 0, "a b.txt", "a"},
        {"PLAIN.TXT", 0, "plain.txt", nullptr},
    };
    for (const auto &c : CASES) {
        EXPECT_EQ(fop_erase_command(c.request), c.rc) << c.request;
        if (c.gone) {
            EXPECT_FALSE(exists(c.gone)) << c.request;
        }
        if (c.kept) {
            EXPECT_TRUE(exists(c.kept)) << c.request;
        }
    }
    EXPECT_EQ(read_file("ro.txt"), "keep");
}

// Both an empty request and "C:\" mean the root here. Only 'y' in either case erases; 'n' gives -5
// and leaves everything. The files are made anew in each round, because an accepted one removes
// them.
TEST_F(FopErase, ErasingADirectoryAsksFirstAndTakesOnlyItsPlainFiles)
{
    static const struct {
        const char *request;
        int key;
        int16_t rc;
        bool erased;
    } CASES[] = {
        {"", 'n', -5, false},
        {"", 'y', 0, true},
        {"C:\\", 'Y', 0, true},
    };
    for (const auto &c : CASES) {
        make_file("one.txt");
        make_file("two.txt");
        make_file(".hidden");
        make_dir("sub");
        make_file("sub/inner.txt");
        // The keys are queued before the call, which reads them while it asks. 'x' is no answer,
        // so it costs one beep and the question stays for the second key.
        keys({'x', c.key});
        unsigned before = beeps();
        EXPECT_EQ(fop_erase_command(c.request), c.rc) << "[" << c.request << "]";
        EXPECT_EQ(beeps() - before, 1u) << "the other key beeps";
        EXPECT_EQ(exists("one.txt"), !c.erased) << "[" << c.request << "]";
        EXPECT_EQ(exists("two.txt"), !c.erased) << "[" << c.request << "]";
        EXPECT_TRUE(exists(".hidden"));
        EXPECT_TRUE(exists("sub/inner.txt"));
    }
}

// The message line when the refused key beeps: the question is up then.
std::string line_at_beep;
void keep_message_line(uint16_t, uint16_t)
{
    // The screen has 25 rows, so row 24 is the bottom one, where the question stands.
    line_at_beep = headless_screen_row(24);
}

TEST_F(FopErase, TheDirectoryQuestionNamesTheDirectoryAsTyped)
{
    static const struct {
        const char *request;
        const char *question;
    } CASES[] = {
        {"", "\\*.*, Are You Sure (Y/N)?"},
        {"C:\\", "C:\\\\*.*, Are You Sure (Y/N)?"},
        {"\"sub dir\"", "sub dir\\*.*, Are You Sure (Y/N)?"},
    };
    // Directories with a plain file each: an empty one has a question of its own.
    make_dir("sub dir");
    make_file("top.txt");
    make_file("sub dir/in.txt");
    headless_beep_hook_set(keep_message_line);
    for (const auto &c : CASES) {
        line_at_beep.clear();
        keys({'x', 'n'});
        EXPECT_EQ(fop_erase_command(c.request), -5) << c.request;
        EXPECT_EQ(line_at_beep.rfind(c.question, 0), 0u) << c.request << ": " << line_at_beep;
    }
    headless_beep_hook_set(nullptr);
}

// A directory without plain files: an empty one is removed after its own question, one
// with only hidden files or directories is refused with the reason, without a question.
TEST_F(FopErase, AnEmptyDirectoryIsRemovedAfterAskingOrRefusedWithTheReason)
{
    static const struct {
        const char *inside; // a hidden file or a directory in it, or none
        std::vector<int> keys;
        int fault;          // errno of the removal, 0 for none
        int16_t rc;
        bool removed;
    } CASES[] = {
        {nullptr, {'x', 'y'}, 0, 0, true},
        {nullptr, {'N'}, 0, -5, false},
        {nullptr, {'y'}, EBUSY, EBUSY, false},
        {nullptr, {'y'}, EROFS, EROFS, false},
        {"deeper/", {}, 0, ENOTEMPTY, false},
        {".hidden", {}, 0, ENOTEMPTY, false},
    };
    headless_beep_hook_set(keep_message_line);
    int n = 0;
    for (const auto &c : CASES) {
        ++n;
        std::string dir = "empty" + std::to_string(n);
        make_dir(dir);
        if (c.inside && std::string(c.inside).back() == '/')
            make_dir(dir + "/" + c.inside);
        else if (c.inside)
            make_file(dir + "/" + c.inside);
        headless_errno_fault_clear();
        if (c.fault)
            headless_errno_fault_set(HeadlessOp::RMDIR, c.fault, dir);
        line_at_beep.clear();
        keys(c.keys);
        EXPECT_EQ(fop_erase_command(dir.c_str()), c.rc) << n;
        headless_errno_fault_clear();
        EXPECT_EQ(exists(dir), !c.removed) << n;
        if (c.keys.size() > 1) {
            EXPECT_EQ(line_at_beep.rfind("Remove empty directory " + dir + " (Y/N)?", 0), 0u)
                << n << ": " << line_at_beep;
        }
        if (c.rc > 0) {
            EXPECT_STRNE(fop_error_text(c.rc, 0), "") << n;
        }
    }
    headless_beep_hook_set(nullptr);
}

TEST_F(FopErase, FlushModeDecidesWhetherAFailedRemovalEndsTheErase)
{
    for (int16_t flush : {1, 0}) {
        make_dir("d");
        for (const char *n : {"d/f1", "d/f2", "d/f3", "d/f4"})
            make_file(n);
        // The file the directory search finds first is the one that cannot be removed.
        HDir hdir = HDIR_CREATE;
        FileFindBuf buf{};
        uint16_t count = 1;
        ASSERT_EQ(dos_find_first2("C:\\d\\*.*", &hdir, FILE_NORMAL, &buf, &count, 1), 0);
        EXPECT_EQ(dos_find_close(hdir), 0);
        std::string first = buf.achName;
        headless_errno_fault_set(HeadlessOp::REMOVE, EBUSY, "/d/" + first);
        pf.flush_mode = flush;
        keys({'y'});
        EXPECT_EQ(fop_erase_command("d"), EBUSY) << "flush " << flush;
        if (flush) {
            EXPECT_EQ(names("d").size(), 4u) << "the first failure ends the erase";
        } else {
            EXPECT_EQ(names("d"), std::vector<std::string>{first}) << "every file is tried";
        }
        headless_errno_fault_clear();
        for (const auto &n : names("d"))
            std::remove(host("d/" + n).c_str());
    }
}

TEST_F(FopErase, ConfirmedErasesAskForEachFile)
{
    static const struct {
        int key;
        int16_t rc;
        bool erased;
    } CASES[] = {{'n', 0, false}, {'y', 0, true}, {'e', -5, false}, {'q', 0, false}};
    fop.confirm_files = 1;
    for (const auto &c : CASES) {
        make_file("f.txt");
        keys({c.key});
        if (c.key == 'q')
            keys({'n'});
        EXPECT_EQ(fop_erase_command("f.txt"), c.rc) << static_cast<char>(c.key);
        EXPECT_EQ(exists("f.txt"), !c.erased) << static_cast<char>(c.key);
    }
    fop.confirm_files = 0;
    fop.announce_files = 1;
    make_file("g.txt");
    EXPECT_EQ(fop_erase_command("g.txt"), 0);
    // The FAT build names the file by its 8.3 name, as its list does.
    EXPECT_NE(screen().find(FAT_BUILD ? "Erasing C:\\G.TXT" : "Erasing C:\\g.txt"), std::string::npos) << screen();
}

// The message line names the file in at most 65 columns, cut between characters: a path
// of wide characters is cut before the character that would pass the 65th column.
TEST_F(FopErase, TheMessageCutsAWidePathBetweenCharacters)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "the FAT build names files by 8.3 names";
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "\xE6\x97\xA5";
    make_file(name);
    fop.announce_files = 1;
    EXPECT_EQ(fop_erase_command(name.c_str()), 0);
    fop.announce_files = 0;
    // "C:\\" takes 3 columns, then 31 wide characters (62 columns): 65 in all.
    std::string shown = "Erasing C:\\";
    for (int i = 0; i < 31; ++i)
        shown += "\xE6\x97\xA5";
    size_t at = screen().find(shown);
    ASSERT_NE(at, std::string::npos) << screen();
    EXPECT_NE(screen().substr(at + shown.size(), 3), "\xE6\x97\xA5") << screen();
}

using FopRename = FopTest;

// A listing of C:\ with one entry, made the list's current entry.
void list_one(const char *name)
{
    list_free();
    list_reset(20);
    spec_add(0, "C:\\*.*");
    FileEntry e{};
    e.name = entry_copy_text(name);
    e.mark = MARK_UNTAGGED;
    ASSERT_EQ(list_store(1, e), 0);
    entry_list.last = entry_list.live = 1;
    list_seek(0, 1);
}

TEST_F(FopRename, RequestsRenameMoveAndNeverReplace)
{
    add_drive('D');
    make_dir("sub");
    static const struct {
        const char *file;     // made first, with its name as content
        const char *request;
        int16_t rc;
        const char *result;   // where the content is afterwards
    } CASES[] = {
        {"old.txt", "old.txt new.txt", 0, "new.txt"},
        {"b1.txt", "C:\\b1.txt C:\\sub", 0, "sub/b1.txt"},
        {"c1.txt", "c1.txt sub\\c2.txt", 0, "sub/c2.txt"},
        {"d1.txt", "d1.txt *.bak", 0, "d1.bak"},
        {"e1.txt", "e1.txt new.txt", EEXIST, "e1.txt"},
        {"f1.txt", "f1.txt SUB", 0, "sub/f1.txt"},
        {"g1.txt", "g1.txt", -2, "g1.txt"},
        {"h1.txt", "h?.txt x.txt", -2, "h1.txt"},
        {"i1.txt", "i1.txt A???.TXT", -2, "i1.txt"},
        {"j1.txt", "j1.txt J1.TXT", 0, "J1.TXT"},
        {"k 1.txt", "\"k 1.txt\" \"k \"\"2\"\".txt\"", 0, "k \"2\".txt"},
        {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt th\xc3\xa9.txt", 0, "th\xc3\xa9.txt"},
        // Another drive is another file system: the file is copied there, then removed.
        {"l1.txt", "l1.txt D:\\l1.txt", 0, nullptr},
        {"m1.txt", "m1.txt Q:\\m1.txt", ENOENT, "m1.txt"},
    };
    for (const auto &c : CASES) {
        make_file(c.file, c.file);
        EXPECT_EQ(fop_rename_command(c.request), c.rc) << c.request;
        if (c.result)
            EXPECT_EQ(read_file(c.result), c.file) << c.request;
        else
            EXPECT_FALSE(exists(c.file)) << c.request;
    }
    EXPECT_EQ(read_file("new.txt"), "old.txt");
}

// The list changes only when the request gives the source exactly as the entry is spelled and the
// file stays in its directory. "C:\ONE.TXT", "a.txt" for "A.TXT" and a move into "sub" all succeed
// on disk but leave the entry as it was.
TEST_F(FopRename, TheCurrentEntryIsRenamedInPlaceOnlyByItsOwnName)
{
    static const struct {
        const char *entry;
        const char *request;
        const char *shown;
    } CASES[] = {
        {"OLD.TXT", "OLD.TXT NEW.TXT", "NEW.TXT"},
        {"ONE.TXT", "C:\\ONE.TXT C:\\TWO.TXT", "ONE.TXT"},
        {"A.TXT", "a.txt B.TXT", "A.TXT"},
        {"C.TXT", "C.TXT *.BAK", "C.BAK"},
        {"D.TXT", "D.TXT sub", "D.TXT"},
        {"E F.TXT", "\"E F.TXT\" \"G H.TXT\"", "G H.TXT"},
    };
    make_dir("sub");
    for (const auto &c : CASES) {
        make_file(c.entry);
        list_one(c.entry);
        EXPECT_EQ(fop_rename_command(c.request), 0) << c.request;
        // The entry gets the expanded target, so "*.BAK" for "C.TXT" shows as "C.BAK".
        EXPECT_STREQ(entry_list.entries[1].name, c.shown) << c.request;
    }
}

TEST_F(FopRename, AMoveAcrossFileSystemsCopiesThenRemovesTheSource)
{
    std::string why;
    // Mounting needs rights that a test run may lack, so a refusal skips the test. The file system
    // holds 1 MiB, which the 3 MiB file further down can't fit into.
    if (!mount_tmpfs("mnt", 1 << 20, &why))
        GTEST_SKIP() << why;
    make_file("move.txt", "contents");
    ASSERT_EQ(chmod(host("move.txt").c_str(), 0440), 0);
    // The first time is the last access, the second the last modification. Its 500 nanoseconds
    // would be lost by a copy that kept only whole seconds.
    struct timespec ts[2] = {{1500000000, 0}, {1500000000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, host("move.txt").c_str(), ts, 0), 0);
    // A host rename can't cross a mount and fails with EXDEV, so this move needs a copy. Mode and
    // time must then be carried over explicitly.
    EXPECT_EQ(fop_rename_command("move.txt mnt"), 0);
    EXPECT_FALSE(exists("move.txt"));
    EXPECT_EQ(read_file("mnt/move.txt"), "contents");
    struct stat st;
    ASSERT_EQ(stat(host("mnt/move.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0440u);
    EXPECT_EQ(st.st_mtim.tv_nsec, 500);
    // An existing file is never replaced, across file systems neither.
    make_file("again.txt", "new");
    make_file("mnt/again.txt", "old");
    EXPECT_EQ(fop_rename_command("again.txt mnt"), EEXIST);
    EXPECT_EQ(read_file("mnt/again.txt"), "old");
    EXPECT_EQ(read_file("again.txt"), "new");
    // A copy that does not fit leaves the source where it was and nothing on the target.
    make_file("huge.bin", std::string(3 << 20, 'h'));
    EXPECT_EQ(fop_rename_command("huge.bin mnt"), ENOSPC);
    EXPECT_EQ(read_file("huge.bin").size(), size_t{3} << 20);
    EXPECT_FALSE(exists("mnt/huge.bin"));
    EXPECT_FALSE(temporary_left("mnt"));
    // When the source cannot be removed, the copy goes again: nothing is done twice.
    make_file("stuck.txt", "s");
    headless_errno_fault_set(HeadlessOp::REMOVE, EPERM, "stuck.txt");
    EXPECT_EQ(fop_rename_command("stuck.txt mnt"), EPERM);
    EXPECT_TRUE(exists("stuck.txt"));
    EXPECT_FALSE(exists("mnt/stuck.txt"));
}

}  // namespace
