// The attribute byte of host files, its stored bits, and packed dates of open files.
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "support/temp_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

class DosAttr : public TempDriveTest {
protected:
    // Skips the test where the temporary directory's file system keeps no user xattrs.
    void need_xattrs()
    {
        make_file("probe");
        if (setxattr(host("probe").c_str(), "user.mervo.probe", "1", 1, 0) != 0)
            GTEST_SKIP() << "no user extended attributes on " << root;
        unlink(host("probe").c_str());
    }
    // EXPECT is used because an ASSERT can only leave a function that returns void. Starting from
    // 0xFFFF keeps a call that fails without storing anything from passing for an attribute of 0.
    uint16_t attr(const char *path)
    {
        uint16_t a = 0xFFFF;
        EXPECT_EQ(dos_q_file_mode(path, &a), 0) << path;
        return a;
    }
};

TEST_F(DosAttr, HostFilesMapToTheAttributeByte)
{
    make_file("file");
    make_file(".dot");
    make_dir("dir");
    make_file("ro");
    ASSERT_EQ(chmod(host("ro").c_str(), 0444), 0);
    ASSERT_EQ(symlink("dir", host("dirlink").c_str()), 0);
    ASSERT_EQ(symlink("file", host("filelink").c_str()), 0);
    ASSERT_EQ(symlink("gone", host("broken").c_str()), 0);
    ASSERT_EQ(mkfifo(host("fifo").c_str(), 0600), 0);
    // The link targets are relative, so the host resolves them from the links' own directory. A
    // link to a directory keeps FILE_DIRECTORY and gains FILE_SYSTEM, a link to a file reads like
    // the file itself, and a link whose target is gone has FILE_SYSTEM alone, as the FIFO does.
    static const struct {
        const char *path;
        uint16_t attr;
    } CASES[] = {
        {"C:\\file", FILE_ARCHIVED},
        {"C:\\.dot", FILE_HIDDEN | FILE_ARCHIVED},
        {"C:\\dir", FILE_DIRECTORY},
        {"C:\\ro", FILE_READONLY | FILE_ARCHIVED},
        {"C:\\dirlink", FILE_DIRECTORY | FILE_SYSTEM},
        {"C:\\filelink", FILE_ARCHIVED},
        {"C:\\broken", FILE_SYSTEM},
        {"C:\\fifo", FILE_SYSTEM},
        {"C:\\", FILE_DIRECTORY},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(attr(c.path), c.attr) << c.path;
}

TEST_F(DosAttr, PseudoFileSystemMountPointsAreSystemDirectories)
{
    EXPECT_EQ(dos_init("C=/"), 0);
    uint16_t a = 0;
    if (dos_q_file_mode("C:\\proc", &a) != 0)
        GTEST_SKIP() << "no /proc";
    // With C: mapped to the host's root, this is the host's /proc. The mask leaves other bits out
    // of the comparison.
    EXPECT_EQ(a & (FILE_DIRECTORY | FILE_SYSTEM), FILE_DIRECTORY | FILE_SYSTEM);
    remap();
}

TEST_F(DosAttr, ReadOnlyFollowsTheOwnerWriteBitWithoutXattrs)
{
    make_file("f");
    EXPECT_EQ(dos_set_file_mode("C:\\F", FILE_READONLY | FILE_ARCHIVED), 0);
    struct stat st;
    ASSERT_EQ(stat(host("f").c_str(), &st), 0);
    EXPECT_FALSE(st.st_mode & S_IWUSR);
    EXPECT_EQ(attr("C:\\f"), FILE_READONLY | FILE_ARCHIVED);
    // Where xattrs cannot be written, hidden fails with an OS/2 code; read-only still works.
    headless_errno_fault_set(HeadlessOp::SETXATTR, ENOTSUP);
    EXPECT_EQ(dos_set_file_mode("C:\\f", FILE_HIDDEN | FILE_ARCHIVED), ERROR_EAS_NOT_SUPPORTED);
    // The failed call still had an effect: it asked for no FILE_READONLY, and the bit set before
    // is gone although hidden could not be stored.
    EXPECT_EQ(attr("C:\\f"), FILE_ARCHIVED);
    EXPECT_EQ(dos_set_file_mode("C:\\f", FILE_READONLY | FILE_ARCHIVED), 0);
    EXPECT_EQ(attr("C:\\f"), FILE_READONLY | FILE_ARCHIVED);
}

TEST_F(DosAttr, StoredBitsAndTheArchiveBitAfterAWrite)
{
    need_xattrs();
    make_file("f", "one");
    EXPECT_EQ(dos_set_file_mode("C:\\f", FILE_HIDDEN | FILE_SYSTEM), 0);
    EXPECT_EQ(attr("C:\\f"), FILE_HIDDEN | FILE_SYSTEM);
    // A plain file reads as archived by default, so a cleared archive bit has to be remembered; 0
    // must not be taken for "nothing stored".
    EXPECT_EQ(dos_set_file_mode("C:\\f", 0), 0);
    EXPECT_EQ(attr("C:\\f"), 0);
    // A later write sets the archive bit again.
    struct timespec ts[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    // The access time is left alone and the write time moves back to 2001, before the file was
    // made. A check that looked only for a later write time would miss this change.
    ASSERT_EQ(utimensat(AT_FDCWD, host("f").c_str(), ts, 0), 0);
    EXPECT_EQ(attr("C:\\f"), FILE_ARCHIVED);
    // Read-only and stored bits together, set on a read-only file.
    EXPECT_EQ(dos_set_file_mode("C:\\f", FILE_READONLY), 0);
    // Writing a user xattr needs write permission on the file, which the call before took away, so
    // storing hidden must cope with that and still end up read-only.
    EXPECT_EQ(dos_set_file_mode("C:\\f", FILE_READONLY | FILE_HIDDEN), 0);
    EXPECT_EQ(attr("C:\\f"), FILE_READONLY | FILE_HIDDEN);
    // Garbage in the stored attribute reads as none.
    ASSERT_EQ(chmod(host("f").c_str(), 0644), 0);
    // The chmod before gives the test the write permission that setxattr needs. The value replaces
    // the stored bits, so hidden disappears and the default archive bit is back.
    ASSERT_EQ(setxattr(host("f").c_str(), "user.mervo.dosattrib", "\xFF\x01zz", 4, 0), 0);
    EXPECT_EQ(attr("C:\\f"), FILE_ARCHIVED);
    EXPECT_EQ(dos_set_file_mode("C:\\f", 0x40), ERROR_INVALID_PARAMETER);
}

TEST_F(DosAttr, FileInfoDatesAreClampedAndSettable)
{
    make_file("f", "abc");
    // Packed dates run from 1980 to 2107 and packed times count in steps of two seconds. Time 0
    // lies in 1970 and is raised to the first date; 5000000000 lies in 2128 and is lowered to the
    // last, at 23:59:58.
    static const struct {
        time_t t;
        uint16_t date, time;
    } CLAMP[] = {
        {0, fdate_pack(1980, 1, 1), 0},
        {static_cast<time_t>(5000000000LL), fdate_pack(2107, 12, 31), ftime_pack(23, 59, 58)},
    };
    int fd = crt_open("C:\\F", CRT_READ | CRT_WRITE);
    ASSERT_GE(fd, 0);
    FileStatus fs;
    for (const auto &c : CLAMP) {
        struct timespec ts[2] = {{c.t, 0}, {c.t, 0}};
        ASSERT_EQ(futimens(fd, ts), 0);
        ASSERT_EQ(dos_q_file_info(fd, 1, &fs), 0);
        EXPECT_EQ(fs.fdateLastWrite, c.date) << c.t;
        EXPECT_EQ(fs.ftimeLastWrite, c.time) << c.t;
    }
    EXPECT_EQ(fs.cbFile, 3);
    fs.fdateLastWrite = fdate_pack(1999, 12, 31);
    // The seconds are even because an odd value could not come back unchanged from a packed time.
    fs.ftimeLastWrite = ftime_pack(23, 58, 4);
    ASSERT_EQ(dos_set_file_info(fd, 1, &fs), 0);
    FileStatus back;
    ASSERT_EQ(dos_q_file_info(fd, 1, &back), 0);
    EXPECT_EQ(back.fdateLastWrite, fs.fdateLastWrite);
    EXPECT_EQ(back.ftimeLastWrite, fs.ftimeLastWrite);
    EXPECT_EQ(dos_q_file_info(fd, 2, &back), ERROR_INVALID_LEVEL);
    EXPECT_EQ(crt_close(fd), 0);
    struct stat st;
    ASSERT_EQ(stat(host("f").c_str(), &st), 0);
    struct tm tm;
    // Checks the host's own time stamp, not just the round trip through the same interface. Packed
    // dates are local time, and tm_year counts from 1900, so 1999 is 99.
    localtime_r(&st.st_mtime, &tm);
    EXPECT_EQ(tm.tm_year, 99);
    EXPECT_EQ(tm.tm_min, 58);
}
