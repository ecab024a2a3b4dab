// The rules of the platform map one case each: attribute bytes of every kind of entry, the
// read-only bit and the owner's write bit, pseudo file systems, drive letters, and the
// limits of paths, 8.3 names and packed dates at, below and past each limit.
#include "platform/cache.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/headless/hooks.h"
#include "platform/trust.h"
#include "support/temp_drive.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

using DosRules = TempDriveTest;

static uint16_t attr_of(const std::string &path)
{
    uint16_t a = 0xFFFF;
    uint16_t rc = dos_q_file_mode(path.c_str(), &a);
    return rc ? 0xFFFF : a;
}

// Kinds of entries the attribute table of the search leaves to a few combinations: dot
// names of every kind, links to what is not a regular file, a socket, read-only ones.
TEST_F(DosRules, EveryKindOfEntryHasItsAttributeByte)
{
    make_dir(".dotdir");
    make_file(".rodot");
    ASSERT_EQ(chmod(host(".rodot").c_str(), 0444), 0);
    make_dir("rodir");
    ASSERT_EQ(chmod(host("rodir").c_str(), 0555), 0);
    make_file("rofile");
    ASSERT_EQ(chmod(host("rofile").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(host("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(".dotdir", host(".dotlink").c_str()), 0);
    ASSERT_EQ(symlink("fifo", host("fifolink").c_str()), 0);
    ASSERT_EQ(symlink("rofile", host("rolink").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", host("devlink").c_str()), 0);
    ASSERT_EQ(symlink(".dotlink", host("linklink").c_str()), 0);
    ASSERT_EQ(symlink("gone", host(".brokendot").c_str()), 0);
    // A socket bound at a path in the drive, where the path fits a socket address.
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::string sock = host("sock");
    bool bound = false;
    if (sock.size() < sizeof addr.sun_path) {
        std::strcpy(addr.sun_path, sock.c_str());
        bound = bind(s, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) == 0;
    }
    static const struct {
        const char *path;
        uint16_t attr;
    } CASES[] = {
        {"C:\\.dotdir", FILE_DIRECTORY | FILE_HIDDEN},
        {"C:\\.rodot", FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED},
        {"C:\\rodir", FILE_DIRECTORY | FILE_READONLY},
        {"C:\\rofile", FILE_READONLY | FILE_ARCHIVED},
        {"C:\\.dotlink", FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN},
        {"C:\\fifolink", FILE_SYSTEM},
        {"C:\\rolink", FILE_READONLY | FILE_ARCHIVED},
        {"C:\\devlink", FILE_SYSTEM},
        {"C:\\linklink", FILE_DIRECTORY | FILE_SYSTEM},
        {"C:\\.brokendot", FILE_SYSTEM | FILE_HIDDEN},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(attr_of(c.path), c.attr) << c.path;
    if (bound) {
        EXPECT_EQ(attr_of("C:\\sock"), FILE_SYSTEM);
    }
    close(s);
    chmod(host("rodir").c_str(), 0755);
}

// Setting and clearing read-only changes the owner's write bit and no other permission.
TEST_F(DosRules, ReadOnlyChangesOnlyTheOwnersWriteBit)
{
    static const struct {
        mode_t start;
        uint16_t set;
        mode_t after;
    } CASES[] = {
        {0664, FILE_READONLY | FILE_ARCHIVED, 0464},
        {0666, FILE_READONLY, 0466},
        {0444, FILE_ARCHIVED, 0644},
        {0400, 0, 0600},
        {0755, FILE_ARCHIVED, 0755},
        {0555, FILE_READONLY | FILE_ARCHIVED, 0555},
    };
    for (const auto &c : CASES) {
        make_file("f");
        ASSERT_EQ(chmod(host("f").c_str(), c.start), 0);
        EXPECT_EQ(dos_set_file_mode("C:\\f", c.set), NO_ERROR) << std::oct << c.start;
        struct stat st;
        ASSERT_EQ(stat(host("f").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.start << " with " << c.set;
        EXPECT_EQ(attr_of("C:\\f") & FILE_READONLY, c.set & FILE_READONLY)
            << std::oct << c.start;
        ASSERT_EQ(chmod(host("f").c_str(), 0644), 0);
        ASSERT_EQ(unlink(host("f").c_str()), 0);
    }
}

TEST(DosPseudoFs, EveryKernelPseudoFileSystemAndNoOther)
{
    static const struct {
        const char *type;
        bool pseudo;
    } CASES[] = {
        {"proc", true},      {"sysfs", true},     {"devtmpfs", true},  {"devpts", true},
        {"cgroup", true},    {"cgroup2", true},   {"securityfs", true}, {"debugfs", true},
        {"tracefs", true},   {"pstore", true},    {"bpf", true},       {"mqueue", true},
        {"hugetlbfs", true}, {"configfs", true},  {"fusectl", true},
        {"ext4", false},     {"tmpfs", false},    {"btrfs", false},    {"xfs", false},
        {"vfat", false},     {"overlay", false},  {"nfs", false},      {"fuse", false},
        {"", false},         {"PROC", false},     {"procfs", false},   {"cgroup3", false},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(dos_is_pseudo_fs(c.type), c.pseudo) << c.type;
}

// The mount that holds a path is the one with the longest mount point that is a whole
// prefix of it, and the later of two lines for one point.
TEST(DosPseudoFs, APathBelongsToItsLongestMountPoint)
{
    std::vector<DosMount> mounts = {
        {"/", "ext4", "a"},       {"/proc", "proc", "b"},  {"/pro", "tmpfs", "c"},
        {"/mnt/x", "vfat", "d"},  {"/mnt/x", "ext4", "e"},
    };
    static const struct {
        const char *path, *source;
    } CASES[] = {
        {"/", "a"},          {"/proc", "b"},    {"/proc/1", "b"},   {"/procs", "a"},
        {"/pro", "c"},       {"/pro/x", "c"},   {"/mnt/x", "e"},    {"/mnt/xy", "a"},
        {"/mnt/x/y", "e"},
    };
    for (const auto &c : CASES) {
        const DosMount *m = dos_mount_of(mounts, c.path);
        ASSERT_NE(m, nullptr) << c.path;
        EXPECT_EQ(m->source, c.source) << c.path;
    }
}

TEST(DosDriveMap, EveryLetterFromAToZAndNoOtherCharacter)
{
    static const struct {
        const char *entry;
        int drive; // -1: refused
    } CASES[] = {
        {"A=/", 0},  {"a=/", 0},  {"B=/", 1},  {"Y=/", 24}, {"Z=/", 25}, {"z=/", 25},
        {"@=/", -1}, {"[=/", -1}, {"`=/", -1}, {"{=/", -1}, {"0=/", -1}, {"AB=/", -1},
        {"=/", -1},  {"C:/", -1}, {"C=", -1},  {"C=a/b", -1},
    };
    for (const auto &c : CASES) {
        DosDrive drives[26];
        EXPECT_EQ(dos_parse_drive_map(c.entry, drives), c.drive < 0 ? 1 : 0) << c.entry;
        for (int i = 0; i < 26; i++)
            EXPECT_EQ(drives[i].mapped, i == c.drive) << c.entry << " drive " << i;
    }
}

// Internal paths hold at most 255 bytes: one less and exactly that work, one more is
// refused, whichever way the path is made.
TEST_F(DosRules, PathLengthsAtBelowAndPastTheLimit)
{
    static const struct {
        size_t length;
        bool fits;
    } CASES[] = {
        {254, true},
        {255, true},
        {256, false},
    };
    char out[PATH_BUF];
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.length);
        std::string name(c.length - 3, 'n');
        std::string path = "C:\\" + name;
        ASSERT_EQ(path.size(), c.length);
        uint16_t want = c.fits ? NO_ERROR : ERROR_FILENAME_EXCED_RANGE;
        EXPECT_EQ(dos_full_path(path.c_str(), out, sizeof out), want);
        if (c.fits) {
            EXPECT_EQ(std::string(out), path);
        }
        std::string internal;
        EXPECT_EQ(dos_internal_path(root + "/" + name, internal), want);
        if (c.fits) {
            EXPECT_EQ(internal, path);
        }
        // A directory made at the limit can be entered, and its name read back.
        EXPECT_EQ(dos_mk_dir(path.c_str()), want);
        EXPECT_EQ(exists(name), c.fits);
        if (c.fits && !MERVO_FAT) {
            EXPECT_EQ(dos_ch_dir(path.c_str()), NO_ERROR);
            char cur[PATH_BUF];
            uint16_t len = sizeof cur;
            EXPECT_EQ(dos_q_cur_dir(3, cur, &len), NO_ERROR);
            EXPECT_EQ(std::string(cur), name);
            EXPECT_EQ(dos_ch_dir("C:\\"), NO_ERROR);
        }
    }
}

// A name is its own 8.3 name up to eight characters before the dot and three after it;
// one more on either side takes an alias.
TEST(DosShortName, StemAndExtensionAtAndPastTheirLimits)
{
    static const struct {
        const char *name;
        bool itself;
    } CASES[] = {
        {"A", true},           {"ABCDEFG", true},     {"ABCDEFGH", true},
        {"ABCDEFGHI", false},  {"ABCDEFGH.TX", true}, {"ABCDEFGH.TXT", true},
        {"ABCDEFGH.TXTX", false}, {"ABCDEFGHI.TXT", false}, {"A.B", true},
        {"A.", false},         {".TXT", false},       {"A.B.C", false},
        {"abcdefgh.txt", true},
    };
    for (const auto &c : CASES) {
        std::string alias = dos_short_name(c.name);
        std::string upper = c.name;
        for (char &ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (c.itself)
            EXPECT_EQ(alias, upper) << c.name;
        else
            EXPECT_NE(alias.find('~'), std::string::npos) << c.name << " -> " << alias;
    }
}

// Host times before 1980-01-01 00:00:00 local time read as that moment, times after
// 2107-12-31 23:59:58 as that one; both moments themselves read as they are.
TEST_F(DosRules, DatesAtBelowAndPastTheirLimits)
{
    auto local = [](int y, int mo, int d, int h, int mi, int s) {
        struct tm tm {};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        tm.tm_isdst = -1;
        return mktime(&tm);
    };
    const uint16_t first_day = fdate_pack(1980, 1, 1), last_day = fdate_pack(2107, 12, 31);
    const uint16_t last_time = ftime_pack(23, 59, 58);
    const struct {
        const char *what;
        time_t t;
        uint16_t date, time;
    } CASES[] = {
        {"a day before the first", local(1979, 12, 31, 0, 0, 0), first_day, 0},
        {"a second before the first", local(1980, 1, 1, 0, 0, 0) - 1, first_day, 0},
        {"the first", local(1980, 1, 1, 0, 0, 0), first_day, 0},
        {"two seconds after the first", local(1980, 1, 1, 0, 0, 2), first_day, ftime_pack(0, 0, 2)},
        {"the day after the first", local(1980, 1, 2, 12, 0, 0), fdate_pack(1980, 1, 2),
         ftime_pack(12, 0, 0)},
        {"the last", local(2107, 12, 31, 23, 59, 58), last_day, last_time},
        {"the last day's start", local(2107, 12, 31, 0, 0, 0), last_day, 0},
        {"a second after the last", local(2107, 12, 31, 23, 59, 59), last_day, last_time},
        {"the year after", local(2108, 1, 1, 0, 0, 0), last_day, last_time},
    };
    make_file("f", "x");
    int fd = crt_open("C:\\f", CRT_READ | CRT_WRITE);
    ASSERT_GE(fd, 0);
    for (const auto &c : CASES) {
        struct timespec ts[2] = {{c.t, 0}, {c.t, 0}};
        ASSERT_EQ(futimens(fd, ts), 0) << c.what;
        FileStatus fs;
        ASSERT_EQ(dos_q_file_info(fd, 1, &fs), 0) << c.what;
        EXPECT_EQ(fs.fdateLastWrite, c.date) << c.what;
        EXPECT_EQ(fs.ftimeLastWrite, c.time) << c.what;
    }
    EXPECT_EQ(crt_close(fd), 0);
}

// A volume label holds at most 12 bytes; a longer one is cut where a character ends.
TEST_F(DosRules, LabelsAtAndPastTwelveBytes)
{
    static const struct {
        const char *label, *shown;
    } CASES[] = {
        {"ELEVENCHARS", "ELEVENCHARS"},
        {"TWELVE_CHARS", "TWELVE_CHARS"},
        {"THIRTEEN_CHRS", "THIRTEEN_CHR"},
        {"ABCDEFGHIJ\xC3\xA9", "ABCDEFGHIJ\xC3\xA9"},   // 12 bytes
        {"ABCDEFGHIJK\xC3\xA9", "ABCDEFGHIJK"},         // the 13th byte ends a character
        {"", ""},
    };
    for (const auto &c : CASES) {
        HeadlessFsAnswer a;
        a.label = c.label;
        headless_fs_inject('C', a);
        FsInfo fi{};
        ASSERT_EQ(dos_q_fs_info(3, 2, &fi, sizeof fi), NO_ERROR) << c.label;
        EXPECT_STREQ(fi.szVolLabel, c.shown) << c.label;
        EXPECT_EQ(fi.cchVolLabel, std::strlen(c.shown)) << c.label;
    }
    headless_fs_clear('C');
    // A label given in the drive map is held to the same limit.
    std::string d = add_drive('D', "THIRTEEN_CHRS");
    FsInfo fi{};
    ASSERT_EQ(dos_q_fs_info(4, 2, &fi, sizeof fi), NO_ERROR);
    EXPECT_STREQ(fi.szVolLabel, "THIRTEEN_CHR");
}

// Sizes are 64-bit: files at and past 2 GiB and 4 GiB report their whole size.
TEST_F(DosRules, SizesAtAndPastTwoAndFourGiB)
{
    static const int64_t SIZES[] = {
        (int64_t{1} << 31) - 1, int64_t{1} << 31, (int64_t{1} << 32) - 1, int64_t{1} << 32,
        (int64_t{1} << 32) + 1, int64_t{5} << 30,
    };
    for (int64_t size : SIZES) {
        make_file("big");
        if (truncate(host("big").c_str(), size) != 0)
            GTEST_SKIP() << "no sparse files of " << size << " bytes here";
        HDir h = HDIR_CREATE;
        FileFindBuf buf;
        uint16_t count = 1;
        ASSERT_EQ(dos_find_first("C:\\big", &h, 0, &buf, &count), NO_ERROR) << size;
        EXPECT_EQ(dos_find_close(h), 0);
        EXPECT_EQ(buf.cbFile, size);
        int fd = crt_open("C:\\big", CRT_READ);
        ASSERT_GE(fd, 0);
        FileStatus fs;
        EXPECT_EQ(dos_q_file_info(fd, 1, &fs), NO_ERROR);
        EXPECT_EQ(fs.cbFile, size);
        EXPECT_EQ(crt_close(fd), 0);
        ASSERT_EQ(unlink(host("big").c_str()), 0);
    }
}

// A settings file is trusted only when it is a regular file of the user (or root) that no
// one else may write.
TEST_F(DosRules, SettingsFilesAreTrustedByOwnerAndMode)
{
    static const struct {
        const char *what;
        mode_t mode;
        bool trusted;
    } CASES[] = {
        {"private", 0600, true},
        {"readable by all", 0644, true},
        {"read-only", 0444, true},
        {"writable by others", 0646, false},
        {"writable by everyone", 0666, false},
        {"writable by others only", 0442, false},
    };
    for (const auto &c : CASES) {
        make_file("MERVO.PRO", "*SORT N\n");
        ASSERT_EQ(chmod(host("MERVO.PRO").c_str(), c.mode), 0);
        EXPECT_EQ(dos_file_trusted("C:\\MERVO.PRO"), c.trusted) << c.what;
        int fd = crt_open("C:\\MERVO.PRO", CRT_READ);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(dos_open_file_trusted(fd), c.trusted) << c.what << " (open)";
        EXPECT_EQ(crt_close(fd), 0);
        ASSERT_EQ(unlink(host("MERVO.PRO").c_str()), 0);
    }
    make_dir("DIR.PRO");
    EXPECT_FALSE(dos_file_trusted("C:\\DIR.PRO"));
    // Another user's file is passed over; one of root's is not.
    make_file("theirs", "x");
    if (geteuid() == 0 && chown(host("theirs").c_str(), 65534, 65534) == 0) {
        EXPECT_FALSE(dos_file_trusted("C:\\theirs"));
        ASSERT_EQ(chown(host("theirs").c_str(), 0, 0), 0);
        EXPECT_TRUE(dos_file_trusted("C:\\theirs"));
    }
}

// A copy takes the stored attribute with the data, the time and the permission bits.
TEST_F(DosRules, ACopyTakesTheStoredAttribute)
{
    make_file("probe");
    if (setxattr(host("probe").c_str(), "user.mervo.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "no user extended attributes on " << root;
    static const struct {
        uint16_t set, want;
    } CASES[] = {
        {FILE_HIDDEN | FILE_ARCHIVED, FILE_HIDDEN | FILE_ARCHIVED},
        {FILE_SYSTEM | FILE_ARCHIVED, FILE_SYSTEM | FILE_ARCHIVED},
        {FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED,
         FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED},
        {FILE_READONLY | FILE_ARCHIVED, FILE_READONLY | FILE_ARCHIVED},
    };
    for (const auto &c : CASES) {
        make_file("src", "data");
        ASSERT_EQ(dos_set_file_mode("C:\\src", c.set), NO_ERROR) << c.set;
        ASSERT_EQ(dos_copy("C:\\src", "C:\\dst", 0), NO_ERROR) << c.set;
        uint16_t got = 0;
        ASSERT_EQ(dos_q_file_mode("C:\\dst", &got), NO_ERROR);
        EXPECT_EQ(got, c.want) << "set " << c.set;
        ASSERT_EQ(dos_set_file_mode("C:\\src", FILE_ARCHIVED), NO_ERROR);
        ASSERT_EQ(dos_set_file_mode("C:\\dst", FILE_ARCHIVED), NO_ERROR);
        ASSERT_EQ(unlink(host("src").c_str()), 0);
        ASSERT_EQ(unlink(host("dst").c_str()), 0);
    }
}

// A file written whole in one step is private to the user, whatever it replaced.
TEST_F(DosRules, AFileWrittenWholeIsPrivate)
{
    make_file("old", "old");
    ASSERT_EQ(chmod(host("old").c_str(), 0644), 0);
    static const char *const NAMES[] = {"old", "new"};
    for (const char *n : NAMES) {
        ASSERT_EQ(dos_host_replace_file(host(n).c_str(), "data"), 0) << n;
        struct stat st;
        ASSERT_EQ(stat(host(n).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << n;
        EXPECT_EQ(read_file(n), "data");
    }
}

// Packed dates are the local time of the host times, both ways.
TEST_F(DosRules, DatesAreTheLocalTimeOfTheHostTimes)
{
    const char *saved = std::getenv("TZ");
    std::string saved_tz = saved ? saved : "";
    static const struct {
        const char *tz;
        int hour; // of 2020-09-13 12:26:40 UTC
        int day;
    } CASES[] = {
        {"UTC0", 12, 13},
        {"XXX-3", 15, 13},
        {"YYY+5", 7, 13},
        {"ZZZ-12", 0, 14},
    };
    make_file("f", "x");
    for (const auto &c : CASES) {
        setenv("TZ", c.tz, 1);
        tzset();
        int fd = crt_open("C:\\f", CRT_READ | CRT_WRITE);
        ASSERT_GE(fd, 0);
        struct timespec ts[2] = {{1600000000, 0}, {1600000000, 0}};
        ASSERT_EQ(futimens(fd, ts), 0);
        FileStatus fs;
        ASSERT_EQ(dos_q_file_info(fd, 1, &fs), NO_ERROR);
        EXPECT_EQ(fs.fdateLastWrite, fdate_pack(2020, 9, c.day)) << c.tz;
        EXPECT_EQ(fs.ftimeLastWrite, ftime_pack(c.hour, 26, 40)) << c.tz;
        // Setting the last-write time back sets the same host moment.
        fs.ftimeLastWrite = ftime_pack(c.hour, 26, 42);
        ASSERT_EQ(dos_set_file_info(fd, 1, &fs), NO_ERROR);
        EXPECT_EQ(crt_close(fd), 0);
        struct stat st;
        ASSERT_EQ(stat(host("f").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 1600000002) << c.tz;
    }
    if (saved)
        setenv("TZ", saved_tz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DosVersion, IsTheKernelsMajorAndMinorVersion)
{
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    unsigned major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(u.release, "%u.%u", &major, &minor), 2) << u.release;
    uint16_t got_major = 0, got_minor = 0xFFFF;
    EXPECT_EQ(dos_get_version(&got_major, &got_minor), NO_ERROR);
    EXPECT_EQ(got_major, major) << u.release;
    EXPECT_EQ(got_minor, minor) << u.release;
}
