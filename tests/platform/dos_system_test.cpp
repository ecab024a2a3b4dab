// Drive space and file-system queries, the environment, the search path and the clocks.
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "support/temp_drive.h"

#include <cstdlib>
#include <cstring>
#include <string>

using DosSystem = TempDriveTest;

// The driver name of a DosQFSAttach answer, "" on failure.
static std::string fs_name(uint16_t drive)
{
    // The answer holds two 16-bit fields, the device name with its null, a 16-bit length and then
    // the driver name. The name therefore starts at 2 + 2 + cb_name + 1 + 2 = cb_name + 7; for a
    // two-character device name that is byte 9.
    uint8_t buf[FSQBUFFER_SIZE];
    uint16_t len = sizeof buf;
    if (dos_q_fs_attach(nullptr, drive, 3, buf, &len) != 0)
        return "";
    uint16_t cb_name;
    // The length is copied out with memcpy because a byte buffer promises no alignment for a
    // 16-bit read.
    std::memcpy(&cb_name, buf + 2, 2);
    return reinterpret_cast<const char *>(buf + cb_name + 7);
}

TEST_F(DosSystem, InjectedFileSystemAnswersReplaceTheHost)
{
    // The first queries run before anything is injected, so they check only what must hold on
    // whatever file system the host has. The exact numbers follow after the injection.
    FsAllocate fa;
    ASSERT_EQ(dos_q_fs_info(3, 1, &fa, sizeof fa), 0);
    EXPECT_EQ(fa.cbSector, 512);
    EXPECT_GT(fa.cUnit, 0u);
    EXPECT_FALSE(fs_name(3).empty());
    HeadlessFsAnswer a;
    a.total_units = 1000;
    a.free_units = 250;
    a.sectors_per_unit = 4;
    a.fs_type = "msdos";
    a.label = "MYDISK";
    headless_fs_inject('C', a);
    // Drive 0 means the current drive, here C, so the numbers injected for C must come back
    // although no drive is named.
    ASSERT_EQ(dos_q_fs_info(0, 1, &fa, sizeof fa), 0);
    EXPECT_EQ(fa.cUnit, 1000u);
    EXPECT_EQ(fa.cUnitAvail, 250u);
    EXPECT_EQ(fa.cSectorUnit, 4u);
    FsInfo fi;
    ASSERT_EQ(dos_q_fs_info(3, 2, &fi, sizeof fi), 0);
    EXPECT_STREQ(fi.szVolLabel, "MYDISK");
    // The length counts the six characters of MYDISK without the closing null.
    EXPECT_EQ(fi.cchVolLabel, 6);
    // The shown name is the upper-cased host type, except that msdos and vfat both read as FAT.
    // Those two differ only in the last column, so long-name support cannot be derived from the
    // shown name.
    static const struct {
        const char *raw, *shown;
        bool long_names;
    } TYPES[] = {
        {"msdos", "FAT", false}, {"vfat", "FAT", true}, {"ext4", "EXT4", true},
        {"tmpfs", "TMPFS", true}, {"fuse.sshfs", "FUSE.SSHFS", true},
    };
    for (const auto &t : TYPES) {
        a.fs_type = t.raw;
        headless_fs_inject('C', a);
        EXPECT_EQ(fs_name(3), t.shown) << t.raw;
        EXPECT_EQ(dos_fs_keeps_long_names(3), t.long_names) << t.raw;
    }
    // The answer still carries the type of the last table row, but a drive that is not ready must
    // fail before any of it is used. fs_name() turns that failure into "".
    a.not_ready = true;
    headless_fs_inject('C', a);
    EXPECT_EQ(dos_q_fs_info(3, 1, &fa, sizeof fa), ERROR_NOT_READY);
    EXPECT_FALSE(dos_fs_keeps_long_names(3));
    EXPECT_EQ(fs_name(3), "");
}

TEST_F(DosSystem, LabelsComeFromTheDriveMapAndUnmappedDrivesAreNotReady)
{
    // Drives count from 1 for A, so D is 4 in the queries below and the unmapped 7 is G.
    add_drive('D', "BACKUP");
    FsInfo fi;
    ASSERT_EQ(dos_q_fs_info(4, 2, &fi, sizeof fi), 0);
    EXPECT_STREQ(fi.szVolLabel, "BACKUP");
    FsAllocate fa;
    EXPECT_EQ(dos_q_fs_info(7, 1, &fa, sizeof fa), ERROR_NOT_READY);
    // Four bytes cannot hold an FsAllocate, and the query must refuse instead of filling part of
    // it.
    EXPECT_EQ(dos_q_fs_info(4, 1, &fa, 4), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(dos_q_fs_info(4, 5, &fa, sizeof fa), ERROR_INVALID_LEVEL);
    uint8_t buf[8];
    uint16_t len = sizeof buf;
    // On overflow the call writes the length it needs into len, which is why len must end above
    // the 8 bytes offered.
    EXPECT_EQ(dos_q_fs_attach("D:", 0, 3, buf, &len), ERROR_BUFFER_OVERFLOW);
    EXPECT_GT(len, 8);
    // An unmapped drive given by name is an invalid drive, while the same lack given by number
    // above is reported as not ready.
    EXPECT_EQ(dos_q_fs_attach("Q:", 0, 3, buf, &len), ERROR_INVALID_DRIVE);
}

TEST_F(DosSystem, EnvironmentPassesThroughAndPathGivesInternalDirectories)
{
    make_dir("bin");
    make_file("bin/Tool.exe");
    make_dir("usr/bin");
    make_file("usr/bin/tool.exe");
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Of the five entries only the two mapped absolute directories survive: the empty one, the
    // relative one and the one outside every drive are dropped. The order of the rest is kept.
    setenv("MERVO_TEST_LIST",
           (host("usr/bin") + "::relative:/nowhere-mapped-xyz:" + host("bin")).c_str(), 1);
    std::vector<std::string> dirs = dos_env_dirs("MERVO_TEST_LIST");
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0], "C:\\usr\\bin");
    EXPECT_EQ(dirs[1], "C:\\bin");
    char out[PATH_BUF];
    // Both directories hold a match when case is ignored. The earlier directory wins, and the
    // result has the spelling found on disk, not that of the request.
    ASSERT_EQ(dos_search_path(0, "MERVO_TEST_LIST", "TOOL.EXE", out, sizeof out), 0);
    EXPECT_STREQ(out, "C:\\usr\\bin\\tool.exe");
    EXPECT_EQ(dos_search_path(0, "MERVO_TEST_LIST", "none.exe", out, sizeof out),
              ERROR_FILE_NOT_FOUND);
    make_file("here.exe");
    // Flag 1 adds the current directory to the search; here.exe lies in the root of C and in
    // neither listed directory.
    EXPECT_EQ(dos_search_path(1, "MERVO_TEST_LIST", "here.exe", out, sizeof out), 0);
    EXPECT_STREQ(out, "C:\\here.exe");
    // The lone 0xFF is not valid UTF-8, so this shows that values pass through byte for byte
    // without conversion.
    EXPECT_EQ(dos_set_env("MERVO_TEST_VAR", "caf\xC3\xA9 \xFF"), 0);
    EXPECT_STREQ(std::getenv("MERVO_TEST_VAR"), "caf\xC3\xA9 \xFF");
    EXPECT_STREQ(dos_get_env("MERVO_TEST_VAR"), "caf\xC3\xA9 \xFF");
    EXPECT_EQ(dos_set_env("MERVO_TEST_VAR", nullptr), 0);
    EXPECT_EQ(dos_get_env("MERVO_TEST_VAR"), nullptr);
    unsetenv("MERVO_TEST_LIST");
}

TEST_F(DosSystem, FakeClockDrivesSleepAndTheDate)
{
    headless_clock_enable(5000);
    // One second before midnight, the 1500 ms sleep must carry through second, minute, hour and
    // day: 23:59:59 plus 1.5 s is 00:00:00 on the 29th, as 2024 is a leap year.
    headless_date_time_set(2024, 2, 28, 23, 59, 59);
    EXPECT_EQ(dos_clock_ms(), 5000u);
    EXPECT_EQ(dos_sleep(1500), 0);
    EXPECT_EQ(dos_clock_ms(), 6500u);
    DosDateTime now;
    dos_get_date_time(&now);
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.month, 2);
    EXPECT_EQ(now.day, 29); // a leap day
    EXPECT_EQ(now.hour, 0);
    EXPECT_EQ(now.second, 0);
    EXPECT_EQ(now.weekday, 4); // a Thursday
    headless_clock_disable();
    uint64_t a = dos_clock_ms();
    EXPECT_GE(dos_clock_ms(), a);
    dos_get_date_time(&now);
    EXPECT_GE(now.year, 2024);
}

TEST(DosErrors, ErrnoValuesMapToOs2Codes)
{
    static const struct {
        int err;
        uint16_t code;
    } CASES[] = {
        {ENOENT, 2},  {EACCES, 5},  {EPERM, 5},   {ENOSPC, 112}, {EEXIST, 80},
        {ENOTEMPTY, 145}, {ENAMETOOLONG, 206}, {EXDEV, 17}, {EBUSY, 32}, {EROFS, 19},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(dos_error_from_errno(c.err), c.code) << "errno " << c.err;
    uint16_t major = 0, minor = 0;
    EXPECT_EQ(dos_get_version(&major, &minor), 0);
    EXPECT_GT(major, 0);
}
