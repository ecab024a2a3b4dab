// Deleting, moving and copying: targets are never replaced by accident and a failed copy
// leaves nothing behind.
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/seams.h"
#include "support/temp_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <utility>

using DosFile = TempDriveTest;

// Names in a host directory, to show that no temporary file was left.
static int entry_count(const std::string &dir)
{
    int n = 0;
    DIR *d = opendir(dir.c_str());
    // A failed opendir gives a count of 0. A name is left out when its first dot is followed by
    // nothing or by another dot, which drops "." and ".." but still counts a hidden name such as
    // ".mervo-copy-a1B2c3".
    while (struct dirent *e = d ? readdir(d) : nullptr)
        n += e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.');
    if (d)
        closedir(d);
    return n;
}

TEST_F(DosFile, DeleteRefusesReadOnlyAndDirectories)
{
    make_file("ro");
    ASSERT_EQ(chmod(host("ro").c_str(), 0444), 0);
    make_dir("d");
    make_file("f");
    // The host would let the file go, since unlink asks for write permission on the directory and
    // not on the file; the refusal has to come from dos_delete itself. The two codes for missing
    // names differ: one for a missing file, one for a missing directory on the way.
    EXPECT_EQ(dos_delete("C:\\RO"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(dos_delete("C:\\d"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(dos_delete("C:\\none"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(dos_delete("C:\\nodir\\x"), ERROR_PATH_NOT_FOUND);
    headless_errno_fault_set(HeadlessOp::REMOVE, EACCES, "/f");
    EXPECT_EQ(dos_delete("C:\\F"), ERROR_ACCESS_DENIED);
    // A delete the host refuses must leave the file, and the same call succeeds once the fault is
    // cleared.
    EXPECT_TRUE(exists("f"));
    headless_errno_fault_clear();
    EXPECT_EQ(dos_delete("C:\\F"), 0);
    EXPECT_FALSE(exists("f"));
    EXPECT_TRUE(exists("ro"));
    EXPECT_TRUE(exists("d"));
}

TEST_F(DosFile, MoveNeverReplacesAnExistingTarget)
{
    make_file("a", "A");
    make_file("b", "B");
    make_dir("sub");
    // A plain host rename would silently replace b, so the target has to be looked up first, and
    // without regard to case: "C:\B" finds b. An existing directory as the target is refused too;
    // it does not mean "move into it".
    static const struct {
        const char *from, *to;
        uint16_t rc;
    } CASES[] = {
        {"C:\\a", "C:\\b", ERROR_ACCESS_DENIED},
        {"C:\\a", "C:\\B", ERROR_ACCESS_DENIED},
        {"C:\\a", "C:\\sub", ERROR_ACCESS_DENIED},
        {"C:\\none", "C:\\x", ERROR_FILE_NOT_FOUND},
        {"C:\\a", "C:\\nodir\\a", ERROR_PATH_NOT_FOUND},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(dos_move(c.from, c.to), c.rc) << c.from << " -> " << c.to;
    EXPECT_EQ(read_file("a"), "A");
    EXPECT_EQ(read_file("b"), "B");
    // The C-style call reports the same refusal as -1 with EEXIST in crt_errno, not as an OS/2
    // code.
    EXPECT_EQ(crt_rename("C:\\a", "C:\\b"), -1);
    EXPECT_EQ(crt_errno(), EEXIST);
    EXPECT_EQ(dos_move("C:\\A", "C:\\SUB\\moved"), 0);
    EXPECT_EQ(read_file("sub/moved"), "A");
}

TEST_F(DosFile, MoveAllowsACaseOnlyRename)
{
    make_file("readme.txt", "r");
    // Looked up without regard to case, the new name finds the source itself. That match must not
    // count as an existing target, or a change of case would be impossible.
    EXPECT_EQ(dos_move("C:\\readme.txt", "C:\\README.TXT"), 0);
    EXPECT_TRUE(exists("README.TXT"));
    EXPECT_FALSE(exists("readme.txt"));
    // One entry means that the file was renamed, not joined by a second spelling.
    EXPECT_EQ(entry_count(root), 1);
    make_dir("Dir");
    EXPECT_EQ(crt_rename("C:\\dir", "C:\\DIR"), 0);
    EXPECT_TRUE(exists("DIR"));
}

TEST_F(DosFile, MoveBetweenDrivesIsRefused)
{
    add_drive('D');
    make_file("a");
    // The move is refused outright, not turned into a copy and a delete.
    EXPECT_EQ(dos_move("C:\\a", "D:\\a"), ERROR_NOT_SAME_DEVICE);
}

TEST_F(DosFile, CopyTakesDataTimeAndPermissions)
{
    make_file("src.txt", std::string(200000, 'q'));
    ASSERT_EQ(chmod(host("src.txt").c_str(), 0640), 0);
    // A time well in the past, so a copy that merely kept the moment of its own creation would be
    // noticed.
    struct timespec ts[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host("src.txt").c_str(), ts, 0), 0);
    make_dir("out");
    EXPECT_EQ(dos_copy("C:\\SRC.TXT", "C:\\out\\Copy.txt", 0), 0);
    EXPECT_EQ(read_file("out/Copy.txt"), read_file("src.txt"));
    struct stat st;
    ASSERT_EQ(stat(host("out/Copy.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtime, 1600000000);
    EXPECT_EQ(entry_count(host("out")), 1);
    // Without option 1 an existing target stays; with it, it is replaced.
    make_file("other", "new");
    EXPECT_EQ(dos_copy("C:\\other", "C:\\out\\copy.txt", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_file("out/Copy.txt").size(), 200000u);
    // The target is found as Copy.txt although it is given as copy.txt, and the new data is then
    // read under the old spelling: replacing must not leave a second file that differs only in
    // case.
    EXPECT_EQ(dos_copy("C:\\other", "C:\\out\\copy.txt", 1), 0);
    EXPECT_EQ(read_file("out/Copy.txt"), "new");
    EXPECT_EQ(dos_copy("C:\\none", "C:\\x", 1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(dos_copy("C:\\other", "C:\\nodir\\x", 1), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(dos_copy("C:\\other", "Q:\\x", 1), ERROR_INVALID_DRIVE);
}

TEST_F(DosFile, FailedCopyLeavesTheTargetUntouchedAndNoTemporaryFile)
{
    make_file("big", std::string(300000, 'b'));
    make_dir("out");
    make_file("out/big", "old target");
    // An err of 0 marks the disk-full case, which is set up by a byte count instead of an error on
    // the first call. The source is larger than that count, so the copy breaks off with part of
    // the data already written.
    static const struct {
        const char *what;
        HeadlessOp op;
        int err;
        uint16_t rc;
    } CASES[] = {
        {"disk full", HeadlessOp::WRITE, 0, ERROR_DISK_FULL},
        {"write denied", HeadlessOp::WRITE, EACCES, ERROR_ACCESS_DENIED},
        {"read error", HeadlessOp::READ, EIO, ERROR_GEN_FAILURE},
        {"rename denied", HeadlessOp::RENAME, EACCES, ERROR_ACCESS_DENIED},
        {"open denied", HeadlessOp::OPEN, EACCES, ERROR_ACCESS_DENIED},
    };
    for (const auto &c : CASES) {
        headless_reset();
        if (c.err == 0)
            headless_write_fault_set(100000, ENOSPC);
        else
            headless_errno_fault_set(c.op, c.err);
        EXPECT_EQ(dos_copy("C:\\big", "C:\\out\\big", 1), c.rc) << c.what;
        // Whatever step fails, the old target must still be whole, and a count of 1 shows that it
        // is alone in its directory.
        EXPECT_EQ(read_file("out/big"), "old target") << c.what;
        EXPECT_EQ(entry_count(host("out")), 1) << c.what;
    }
}

TEST_F(DosFile, CopyRefusesSpecialFilesWithoutWaitingOnThem)
{
    // Opening a FIFO for reading would block until a writer came.
    ASSERT_EQ(mkfifo(host("pipe").c_str(), 0600), 0);
    make_dir("d");
    // The kind of the source has to be known before it is opened, or this call would hang instead
    // of failing.
    EXPECT_EQ(dos_copy("C:\\pipe", "C:\\copy", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(dos_copy("C:\\d", "C:\\copy", 0), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(exists("copy"));
}

TEST_F(DosFile, CopyOntoItselfThroughAnotherPathIsRefused)
{
    make_file("self", "keep me");
    make_dir("d");
    ASSERT_EQ(link(host("self").c_str(), host("d/hard").c_str()), 0);
    // D: is made a second way to the same directory: its own host directory is replaced by a
    // symlink to the root of C:, and the drives are mapped again.
    std::string d = add_drive('D');
    ASSERT_EQ(rmdir(d.c_str()), 0);
    ASSERT_EQ(symlink(root.c_str(), d.c_str()), 0);
    remap();
    // Option 1 is given so that an existing target is no reason to refuse; the refusal must come
    // from both names being one file. The names differ by case, by drive and by hard link, and the
    // last two cannot be told from the path alone. Without the check, replacing the target could
    // destroy the only copy of the data.
    EXPECT_EQ(dos_copy("C:\\self", "C:\\SELF", 1), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(dos_copy("C:\\self", "D:\\self", 1), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(dos_copy("C:\\self", "C:\\d\\hard", 1), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(read_file("self"), "keep me");
}

TEST_F(DosFile, CrtWritesComeUpShortWhenTheDiskFills)
{
    int fd = crt_open("C:\\new.bin", CRT_WRITE | CRT_CREATE | CRT_EXCLUSIVE);
    ASSERT_GE(fd, 0);
    headless_write_fault_set(10, ENOSPC);
    char buf[8] = {};
    // Ten bytes fit in all: the first write takes 8, the second the 2 that are left, and the third
    // fails with ENOSPC. A caller must therefore compare the result with the length it asked for,
    // since a short write is not reported as -1.
    EXPECT_EQ(crt_write(fd, buf, 8), 8);
    EXPECT_EQ(crt_write(fd, buf, 8), 2);
    EXPECT_EQ(crt_write(fd, buf, 8), -1);
    EXPECT_EQ(crt_errno(), ENOSPC);
    EXPECT_EQ(crt_close(fd), 0);
    // The file outlives its failed write, and an exclusive create finds it in another case.
    EXPECT_EQ(crt_open("C:\\NEW.BIN", CRT_WRITE | CRT_CREATE | CRT_EXCLUSIVE), -1);
    EXPECT_EQ(crt_errno(), EEXIST);
    headless_errno_fault_set(HeadlessOp::OPEN, EACCES, "new.bin");
    EXPECT_EQ(crt_open("C:\\new.bin", CRT_READ), -1);
    EXPECT_EQ(crt_errno(), EACCES);
    EXPECT_STRNE(crt_strerror(EACCES), "");
    EXPECT_EQ(crt_remove("C:\\new.bin"), 0);
    EXPECT_EQ(crt_remove("C:\\new.bin"), -1);
    EXPECT_EQ(crt_errno(), ENOENT);
}

// A run of copies knows each entry by the name the build's search lists it with, as single
// look-ups do: a copy onto a listed name replaces that entry only, and a file the run made
// is found again by its own listed name.
TEST_F(DosFile, ARunOfCopiesActsOnTheEntryEachListedNameShows)
{
    const bool fat = MERVO_FAT != 0;
    const std::string long_name = "Long File Name.html";
    make_file("new.txt", "new");
    make_file("d/" + long_name, "long");
    // This file's real name is the very alias the long name would get, so one short name could
    // stand for two files. The other pair differs only by case, which gives the same trouble.
    make_file("d/" + dos_short_name(long_name), "real");
    make_file("d/readme.txt", "lower");
    make_file("d/README.TXT", "upper");
    static const char *const FILES[] = {"Long File Name.html", "LON~D6X8.HTM", "readme.txt",
                                        "README.TXT"};
    // Makes sure the clash is real: if the alias rule changed, the files would no longer collide
    // and the test would prove nothing.
    ASSERT_EQ(dos_short_name(long_name), FILES[1]);
    // The rows of the listing, each with the file it names.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const char *f : FILES) {
        std::string row = f;
        bool listed = !fat;
        // Only the FAT build lists names other than the host's. There each listed name is turned
        // back into a host path by a single look-up, and the one that leads to this file becomes
        // its row; each file must turn up exactly once. Otherwise the row is the file's own name.
        if (fat) {
            HDir h = HDIR_CREATE;
            FileFindBuf buf;
            uint16_t count = 1;
            for (uint16_t rc = dos_find_first("C:\\d\\*", &h, 0, &buf, &count); rc == 0 && count;
                 rc = dos_find_next(h, &buf, &count)) {
                std::string hp;
                ASSERT_EQ(dos_host_path(("C:\\d\\" + std::string(buf.achName)).c_str(), hp), 0);
                if (hp == host(std::string("d/") + f)) {
                    EXPECT_FALSE(listed) << f << " listed twice";
                    row = buf.achName;
                    listed = true;
                }
            }
            EXPECT_EQ(dos_find_close(h), 0);
        }
        EXPECT_TRUE(listed) << f;
        rows.emplace_back(row, f);
    }
    // The rows were gathered by look-ups outside the run, so the run has to arrive at the same
    // names by itself. It ends with the matching call at the close of the test.
    dos_copy_batch(true);
    for (size_t k = 0; k < rows.size(); k++) {
        SCOPED_TRACE(rows[k].first);
        ASSERT_EQ(dos_copy("C:\\new.txt", ("C:\\d\\" + rows[k].first).c_str(), 1), 0);
        // All four files are checked after each copy, so a copy that hits the wrong one shows at
        // once. After the second copy (k = 1) the first two hold "new" and the others still
        // "lower" and "upper".
        for (size_t j = 0; j < rows.size(); j++) {
            std::string want = j <= k ? "new" : j == 0 ? "long" : j == 1 ? "real"
                                                          : j == 2 ? "lower" : "upper";
            EXPECT_EQ(read_file("d/" + rows[j].second), want) << rows[j].second;
        }
    }
    // A new long name made by the run: its first alias is free, and the run finds it by it.
    ASSERT_EQ(dos_copy("C:\\new.txt", "C:\\d\\Another Long Name.html", 0), 0);
    // The FAT build opens the new file by its short name, the other build by a spelling that
    // differs in case.
    int fd = crt_open(("C:\\d\\" + (fat ? dos_short_name("Another Long Name.html")
                                        : std::string("another long name.HTML"))).c_str(),
                      CRT_READ);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(crt_close(fd), 0);
    }
    dos_copy_batch(false);
}

// Hidden temporary names of copies in a host directory.
static int hidden_temp_count(const std::string &dir)
{
    int n = 0;
    DIR *d = opendir(dir.c_str());
    // rfind with position 0 matches only at the start of the name.
    while (struct dirent *e = d ? readdir(d) : nullptr)
        n += std::string(e->d_name).rfind(".mervo-copy-", 0) == 0;
    if (d)
        closedir(d);
    return n;
}

// Looks into the target's directory while the data is written and at the final rename,
// leaving every answer to the host.
class WatchingSeams final : public PlatformSeams {
public:
    explicit WatchingSeams(std::string dir) : dir_(std::move(dir)) {}
    // Called with each operation, it only counts and returns 0, which injects no error. The
    // maximum is kept because a large copy may write in several pieces, and a name seen during
    // just one of them must not be lost.
    int errno_fault(SeamOp op, const std::string &) override
    {
        if (op == SeamOp::WRITE)
            hidden_while_writing = std::max(hidden_while_writing, hidden_temp_count(dir_));
        if (op == SeamOp::RENAME)
            hidden_at_rename = std::max(hidden_at_rename, hidden_temp_count(dir_));
        return 0;
    }
    int hidden_while_writing = 0;
    int hidden_at_rename = 0;

private:
    std::string dir_;
};

TEST_F(DosFile, ReplacingCopyHasAHiddenNameOnlyForTheRename)
{
    make_file("big", std::string(300000, 'n'));
    make_dir("out");
    make_file("out/big", "old target");
    PlatformSeams *saved = platform_seams;
    WatchingSeams seams(host("out"));
    platform_seams = &seams;
    uint16_t rc = dos_copy("C:\\big", "C:\\out\\big", 1);
    // Put back before the ASSERT, which leaves the test on failure: the global would otherwise
    // point to a local object that is gone.
    platform_seams = saved;
    ASSERT_EQ(rc, NO_ERROR);
    EXPECT_EQ(read_file("out/big"), std::string(300000, 'n'));
    EXPECT_EQ(seams.hidden_while_writing, 0);
    // A rename needs a source name, so exactly one hidden name exists at that point; the rename
    // uses it up, which leaves the target alone in its directory.
    EXPECT_EQ(seams.hidden_at_rename, 1);
    EXPECT_EQ(entry_count(host("out")), 1);
}

TEST_F(DosFile, ReplacingCopyDeletesOnlyOurLeftoversOfEarlierRuns)
{
    make_file("src", "new");
    static const struct {
        const char *name;
        bool old;       // last written an hour ago, before this run
        bool directory; // a folder of that name
        bool removed;
    } CASES[] = {
        {".mervo-copy-a1B2c3", true, false, true},
        {".mervo-copy-a1B2c3", false, false, false}, // written in this run
        {".mervo-copy-abc", true, false, false},     // not six characters
        {".mervo-copy-a1B2c3.txt", true, false, false},
        {"mervo-copy-a1B2c3", true, false, false},
        {".mervo-copy-zzzzzz", true, true, false},
    };
    int i = 0;
    for (const auto &c : CASES) {
        // Each case has a directory of its own, d0 to d5, so no leftover can affect another case.
        std::string dir = "d";
        dir += std::to_string(i++);
        make_dir(dir);
        make_file(dir + "/t", "old");
        std::string rel = dir + "/" + c.name;
        if (c.directory)
            make_dir(rel);
        else
            make_file(rel, "leftover");
        // The times are set after the entry is made, since making it stamps it with the present.
        // Both go back by 3600 seconds.
        if (c.old) {
            struct timespec times[2] = {};
            clock_gettime(CLOCK_REALTIME, &times[0]);
            times[0].tv_sec -= 3600;
            times[1] = times[0];
            ASSERT_EQ(utimensat(AT_FDCWD, host(rel).c_str(), times, 0), 0);
        }
        std::string target = "C:\\" + dir + "\\t";
        ASSERT_EQ(dos_copy("C:\\src", target.c_str(), 1), NO_ERROR) << c.name;
        struct stat st;
        // lstat fails once the name is gone, so a nonzero result means removed. The copy itself
        // must succeed whether or not the leftover stays.
        EXPECT_EQ(lstat(host(rel).c_str(), &st) != 0, c.removed) << c.name;
        EXPECT_EQ(read_file(dir + "/t"), "new") << c.name;
    }
}
