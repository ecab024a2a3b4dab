// Attributes and dates: change texts on the attribute byte and on real files, the walk
// below a directory, the command UD, and the attribute dialog in the whole program on the
// headless screen.
#include "fileops/attr.h"

#include "base/path.h"
#include "base/settings.h"
#include "base/start.h"
#include "commands/cmdrun.h"
#include "commands/enter.h"
#include "commands/pfkeys.h"
#include "filelist/entry.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "fileops/fileops.h"
#include "fileops/fop_fixture.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/keyboard.h"
#include "support/entries.h"
#include "support/app_fixture.h"
#include "support/screen_golden.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char *BUILD_SUFFIX = FAT_BUILD ? "_fat" : "_hpfs";

// True where the temporary directory's file system keeps user extended attributes.
bool xattrs_on(const std::string &dir)
{
    std::string probe = dir + "/.xattr-probe";
    FILE *f = std::fopen(probe.c_str(), "w");
    if (!f)
        return false;
    std::fclose(f);
    bool ok = setxattr(probe.c_str(), "user.mervo.probe", "1", 1, 0) == 0;
    unlink(probe.c_str());
    return ok;
}

bool owner_may_write(const std::string &host_path)
{
    struct stat st{};
    return stat(host_path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

// Sets a file's last-write date and time through the platform (local time, so the list
// shows the same whatever the time zone).
void set_stamp(const char *path, uint16_t date, uint16_t time)
{
    int f = crt_open(path, CRT_READ | CRT_WRITE);
    ASSERT_GE(f, 0) << path;
    EXPECT_EQ(file_set_write_time(f, date, time), 0) << path;
    EXPECT_EQ(crt_close(f), 0);
}

// The date and time of a file as a new search reads them.
std::pair<uint16_t, uint16_t> stamp_of(const char *path)
{
    HDir hdir = HDIR_CREATE;
    FileFindBuf buf{};
    uint16_t count = 1;
    uint16_t rc = dos_find_first2(path, &hdir, 0x37, &buf, &count, 1);
    // The search's own result above is the answer; its handle is closed either way.
    static_cast<void>(dos_find_close(hdir));
    EXPECT_EQ(rc, 0) << path;
    return {buf.fdateLastWrite, buf.ftimeLastWrite};
}

// ---- The change text on the attribute byte ----

TEST(AttrChange, TextsChangeTheirBitsOrFailWhole)
{
    static const struct {
        const char *text;
        uint8_t before;
        int16_t rc;
        uint8_t after;
    } CASES[] = {
        {"+r-h", 0x22, 0, 0x21},
        {"-a", 0x21, 0, 0x01},
        {"+s+h", 0x00, 0, 0x06},
        {"+R-A", 0x20, 0, 0x01},      // letters in either case
        {"*r+a", 0x00, 0, 0x20},      // another sign leaves its letter
        {"+a+a-a", 0x00, 0, 0x00},    // pairs in order: the last one wins
        {"", 0x27, 0, 0x27},          // empty: nothing changes
        {"+x", 0x20, -21, 0x20},      // a bad letter
        {"+r+", 0x20, -21, 0x20},     // odd length: nothing set, not even r
        {"+r-d", 0x20, -21, 0x20},    // the directory bit is no change letter
        {"r", 0x00, -21, 0x00},
        {"+h+r\xff", 0x00, -21, 0x00},
    };
    for (const auto &c : CASES) {
        uint8_t a = c.before;
        EXPECT_EQ(attr_change(c.text, &a), c.rc) << '"' << c.text << '"';
        EXPECT_EQ(a, c.after) << '"' << c.text << '"';
    }
}

TEST(AttrDates, PackAndUnpackAreInverse)
{
    static const DateRecord CASES[] = {
        {.year = 0, .month = 1, .day = 1, .hour = 0, .minute = 0, .second = 0},
        {.year = 11, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 58},
        {.year = 46, .month = 12, .day = 20, .hour = 8, .minute = 30, .second = 10},
        {.year = 127, .month = 6, .day = 15, .hour = 12, .minute = 0, .second = 2},
    };
    for (const DateRecord &r : CASES) {
        uint16_t d = 0, t = 0;
        date_pack(r, &d, &t);
        EXPECT_EQ(d, fdate_pack(1980 + r.year, r.month, r.day)) << int(r.year);
        EXPECT_EQ(t, ftime_pack(r.hour, r.minute, r.second)) << int(r.year);
        DateRecord back{};
        date_unpack(d, t, &back);
        EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0) << int(r.year);
    }
    // A year the date word cannot hold stays inside it instead of spilling into the month.
    DateRecord far = {.year = 200, .month = 3, .day = 4, .hour = 1, .minute = 2, .second = 4};
    uint16_t d = 0, t = 0;
    date_pack(far, &d, &t);
    EXPECT_EQ(fdate_month(d), 3);
    EXPECT_EQ(fdate_year(d), 1980 + 127);
}

// ---- Files on a temporary drive ----

class AttrFiles : public FopTest {
protected:
    void SetUp() override
    {
        FopTest::SetUp();
        settings.all_attr = 0;
    }
    void TearDown() override
    {
        headless_errno_fault_clear();
        settings.all_attr = 0;
        FopTest::TearDown();
    }
    void need_xattrs()
    {
        if (!xattrs_on(root))
            GTEST_SKIP() << "no user extended attributes on " << root;
    }
    static std::string path(const std::string &rel) { return "C:\\" + rel; }
    int attr(const std::string &rel) { return file_get_attr(path(rel).c_str()); }
};

TEST_F(AttrFiles, ChangesReachTheFileAndSurviveAReRead)
{
    need_xattrs();
    static const struct {
        const char *text;
        uint8_t before;  // set on the new file first
        int16_t result;  // attr_apply's
        uint8_t after;   // what a new reading finds
    } CASES[] = {
        {"+r-h", 0x22, 0x21, 0x21},
        {"-a", 0x20, 0x00, 0x00},
        {"+s+h", 0x20, 0x26, 0x26},
        {"-r", 0x21, 0x20, 0x20},
        {"+r-a+h", 0x20, 0x03, 0x03},
        {"+x", 0x20, -21, 0x20},
        {"+r+", 0x20, -21, 0x20},
        {"", 0x24, 0x24, 0x24},
    };
    int n = 0;
    for (const auto &c : CASES) {
        std::string name = "F" + std::to_string(++n) + ".TXT";
        make_file(name, "data");
        ASSERT_EQ(file_set_attr(c.before, path(name).c_str()), 0) << c.text;
        int failure = -1;
        EXPECT_EQ(attr_apply(path(name).c_str(), c.text, &failure), c.result) << c.text;
        EXPECT_EQ(failure, 0) << c.text;
        EXPECT_EQ(attr(name), c.after) << c.text;
        // Read-only is the owner's write bit, nothing else.
        EXPECT_EQ(owner_may_write(host(name)), !(c.after & FILE_READONLY)) << c.text;
        // A directory search reads the same bits as the single query.
        HDir hdir = HDIR_CREATE;
        FileFindBuf buf{};
        uint16_t count = 1;
        ASSERT_EQ(dos_find_first2(path(name).c_str(), &hdir, 0x37, &buf, &count, 1), 0) << c.text;
        EXPECT_EQ(dos_find_close(hdir), 0);
        EXPECT_EQ(buf.attrFile, c.after) << c.text;
    }
}

TEST_F(AttrFiles, UnreadableAttributeIsReported)
{
    EXPECT_EQ(attr_apply(path("MISSING.TXT").c_str(), "+r"), -25);
}

// Where the hidden, system and archive bits cannot be kept, read-only still changes and
// the failure is told, not hidden.
TEST_F(AttrFiles, WithoutExtendedAttributesOnlyReadOnlyChanges)
{
    std::string why;
    std::string dir = "C:\\";
    bool vfat = mount_vfat("FAT", 1 << 20, &why);
    if (vfat) {
        dir = "C:\\FAT\\";
    } else {
        std::printf("note: no vfat mount here (%s): the extended attributes fail through the "
                    "fault hook\n", why.c_str());
        headless_errno_fault_set(SeamOp::SETXATTR, ENOTSUP);
    }
    make_file(vfat ? "FAT/NOX.TXT" : "NOX.TXT", "x");
    std::string file = dir + "NOX.TXT";
    int failure = 0;
    int16_t r = attr_apply(file.c_str(), "+r+h", &failure);
    EXPECT_EQ(failure, ENOTSUP);
    EXPECT_EQ(r, 0x21);
    EXPECT_EQ(file_get_attr(file.c_str()), 0x21);
    EXPECT_FALSE(owner_may_write(host(vfat ? "FAT/NOX.TXT" : "NOX.TXT")));
    // Clearing archive alone fails the same way and leaves the file as it was.
    EXPECT_EQ(attr_apply(file.c_str(), "-a", &failure), 0x21);
    EXPECT_EQ(failure, ENOTSUP);
}

TEST_F(AttrFiles, TheWalkChangesPlainFilesBelowButNoLinkedDirectory)
{
    need_xattrs();
    make_file("TOP/A.TXT");
    make_file("TOP/SUB/B.TXT");
    make_file("TOP/SUB/DEEP/C.TXT");
    make_file("TOP/.HIDDEN");
    make_file("TOP/STORED.TXT");
    make_file("OUT/O.TXT");
    std::filesystem::create_directory_symlink(host("OUT"), host("TOP/LINK"));
    ASSERT_EQ(file_set_attr(0x22, path("TOP/STORED.TXT").c_str()), 0);
    ASSERT_EQ(file_set_attr(0x20, path("TOP/SUB/B.TXT").c_str()), 0);

    static const struct {
        int16_t all_attr;
        const char *text;
        int16_t result;
        bool changed;  // the plain files below took the change
    } CASES[] = {
        {0, "+r", FILE_DIRECTORY, true},
        {1, "+r", FILE_DIRECTORY, true},
        {-1, "+r", FILE_DIRECTORY, false},  // DISABLE leaves a directory alone
        {0, "+r+", -21, false},
    };
    for (const auto &c : CASES) {
        for (const char *f : {"TOP/A.TXT", "TOP/SUB/B.TXT", "TOP/SUB/DEEP/C.TXT", "OUT/O.TXT",
                              "TOP/STORED.TXT", "TOP/.HIDDEN"})
            ::chmod(host(f).c_str(), 0644);
        settings.all_attr = c.all_attr;
        int failure = -1;
        EXPECT_EQ(attr_apply(path("TOP").c_str(), c.text, &failure), c.result) << c.all_attr;
        for (const char *f : {"TOP/A.TXT", "TOP/SUB/B.TXT", "TOP/SUB/DEEP/C.TXT"})
            EXPECT_EQ(owner_may_write(host(f)), !c.changed) << f << " " << c.all_attr << c.text;
        // Not through the link, not hidden or system files, not the directories.
        for (const char *f : {"OUT/O.TXT", "TOP/STORED.TXT", "TOP/.HIDDEN", "TOP", "TOP/SUB"})
            EXPECT_TRUE(owner_may_write(host(f))) << f << " " << c.all_attr << c.text;
    }
    // The link itself as the command's file: passed by like in the walk.
    settings.all_attr = 0;
    EXPECT_EQ(attr_apply(path("TOP/LINK").c_str(), "+r"), FILE_DIRECTORY | FILE_SYSTEM);
    EXPECT_TRUE(owner_may_write(host("OUT/O.TXT")));
}

TEST_F(AttrFiles, TheWalkGoesOnAfterAFailureAndReportsIt)
{
    make_file("TOP/A.TXT");
    make_file("TOP/B.TXT");
    make_file("TOP/SUB/C.TXT");
    headless_errno_fault_set(SeamOp::CHMOD, EPERM, "B.TXT");
    int failure = 0;
    EXPECT_EQ(attr_apply(path("TOP").c_str(), "+r", &failure), FILE_DIRECTORY);
    EXPECT_EQ(failure, EACCES);
    EXPECT_FALSE(owner_may_write(host("TOP/A.TXT")));
    EXPECT_TRUE(owner_may_write(host("TOP/B.TXT")));
    EXPECT_FALSE(owner_may_write(host("TOP/SUB/C.TXT")));
}

// ---- The commands in the running program ----

std::vector<std::string> beep_screens;
void capture_on_beep(uint16_t, uint16_t)
{
    beep_screens.push_back(headless_screen_dump());
}

class AttrProgram : public AppTest {
protected:
    bool home_on_own_drive() const override { return true; }
    void SetUp() override
    {
        AppTest::SetUp();
        pass_bound = 100;
        pass_must_end = true;
        cmd_state.last_command.clear();
        pf.flush_mode = 1;
        beep_screens.clear();
    }
    void TearDown() override
    {
        headless_errno_fault_clear();
        headless_beep_hook_set(nullptr);
        headless_wait_hook_set(WaitPoint::LIST_IDLE, app_script_done);
        AppTest::TearDown();
    }
    FileEntry &entry(const char *name)
    {
        int16_t i = test_index_of(name, NameMatch::CASE_BLIND);
        EXPECT_GT(i, 0) << name;
        return entry_list.entries[i > 0 ? i : 1];
    }
    // Runs a command typed into the row of `name`; returns the row's command afterwards.
    std::string run_row(const char *name, const char *command)
    {
        list_set_command(&entry(name), command);
        list_main.typed_pending = 1;
        run_after(ListCode::RUN);
        const char *c = entry(name).command;
        return c ? c : "";
    }
    void cursor_on(const char *name)
    {
        int16_t i = test_index_of(name, NameMatch::CASE_BLIND);
        ASSERT_GT(i, 0) << name;
        list_view.top = 1;
        list_view.row = i;
    }
    static std::string path(const std::string &rel) { return "C:\\" + rel; }
};

TEST_F(AttrProgram, TheCommandAChangesTheFileAndItsRow)
{
    if (!xattrs_on(root))
        GTEST_SKIP() << "no user extended attributes on " << root;
    make_file("ONE.TXT", "1");
    start();
    static const struct {
        const char *command;
        const char *row;
        uint8_t attr;
    } CASES[] = {
        {"/a+r-a", "*a+r-a", 0x01},
        {"/A  -r+h", "*A  -r+h", 0x02},        // blanks after the name are skipped
        {"/a+x", "*rc=-21 Invalid Format", 0x02},
        {"/a+r+", "*rc=-21 Invalid Format", 0x02},
        {"/a+a-h", "*a+a-h", 0x20},
    };
    for (const auto &c : CASES) {
        EXPECT_EQ(run_row("ONE.TXT", c.command), c.row) << c.command;
        EXPECT_EQ(file_get_attr(path("ONE.TXT").c_str()), c.attr) << c.command;
        // The list shows what the file has.
        EXPECT_EQ(entry("ONE.TXT").attr, c.attr) << c.command;
    }
}

TEST_F(AttrProgram, WithoutExtendedAttributesTheRowTellsTheFailure)
{
    make_file("ONE.TXT", "1");
    start();
    headless_errno_fault_set(SeamOp::SETXATTR, ENOTSUP);
    std::string row = run_row("ONE.TXT", "/a+r+h");
    EXPECT_EQ(row, std::string("*rc=") + std::to_string(ENOTSUP) + " " + crt_strerror(ENOTSUP));
    EXPECT_EQ(entry("ONE.TXT").attr, 0x21);
    EXPECT_FALSE(owner_may_write(host("ONE.TXT")));
}

TEST_F(AttrProgram, TheCommandUDSetsTheDateOrTellsWhyNot)
{
    make_file("F.TXT", "f");
    start();
    const uint16_t old_date = fdate_pack(1990, 5, 6);
    const uint16_t old_time = ftime_pack(7, 8, 10);
    headless_date_time_set(2026, 12, 20, 8, 30, 10);
    static const struct {
        const char *command;
        char date_sep, time_sep;
        bool read_only;
        const char *row;  // null: the command's own text with '*' in front
        uint16_t date, time;
    } CASES[] = {
        {"/UD=12-31-91", '-', ':', false, nullptr, fdate_pack(1991, 12, 31), ftime_pack(7, 8, 10)},
        {"/UD=10:15:20", '-', ':', false, nullptr, fdate_pack(1990, 5, 6), ftime_pack(10, 15, 20)},
        {"/UD=1/2/80", '/', ':', false, nullptr, fdate_pack(1980, 1, 2), ftime_pack(7, 8, 10)},
        {"/UD=13-01-91", '-', ':', false, "*rc=-21 Invalid Format", 0, 0},
        {"/UD=12-31-99", '-', ':', false, "*rc=-21 Invalid Format", 0, 0},
        {"/UD=12-31", '-', ':', false, "*rc=-21 Invalid Format", 0, 0},
        {"/UD=0:30:00", '-', ':', false, "*rc=-21 Invalid Format", 0, 0},
        {"/UD=12.31.91", '-', ':', false, "*rc=-22 Use Valid Separator", 0, 0},
        {"/UD=12.31.91", '-', '.', false, "*rc=-21 Invalid Format", 0, 0},
        {"/UD=", '-', ':', false, "*rc=-22 Use Valid Separator", 0, 0},
        {"/UD", '-', ':', false, nullptr, fdate_pack(2026, 12, 20), ftime_pack(8, 30, 10)},
        {"/UD", '-', ':', true, "*rc=13 Permission denied", 0, 0},
        {"/UD=12-31-91", '-', ':', true, "*rc=13 Permission denied", 0, 0},
    };
    for (const auto &c : CASES) {
        ::chmod(host("F.TXT").c_str(), 0644);
        set_stamp(path("F.TXT").c_str(), old_date, old_time);
        ASSERT_EQ(run_row("F.TXT", "/RD"), "") << "listing read again";
        if (c.read_only)
            ::chmod(host("F.TXT").c_str(), 0444);
        start_state.country.date_separator[0] = c.date_sep;
        start_state.country.date_separator[1] = '\0';
        start_state.country.time_separator[0] = c.time_sep;
        start_state.country.time_separator[1] = '\0';
        // The fake clock moves with each pass: "now" is set again just before the run.
        headless_date_time_set(2026, 12, 20, 8, 30, 10);
        std::string row = run_row("F.TXT", c.command);
        std::string want = c.row ? c.row : std::string("*") + (c.command + 1);
        EXPECT_EQ(row, want) << c.command << " " << c.date_sep << c.time_sep;
        uint16_t date = c.row ? old_date : c.date;
        uint16_t time = c.row ? old_time : c.time;
        auto [d, t] = stamp_of(path("F.TXT").c_str());
        // "now" may have moved on by the seconds the fake clock ran.
        if (std::strcmp(c.command, "/UD") == 0 && !c.row) {
            EXPECT_EQ(d, date) << c.command;
            EXPECT_GE(t, time) << c.command;
            EXPECT_LE(t - time, 2) << c.command;
            time = t;
        } else {
            EXPECT_EQ(d, date) << c.command << " " << c.date_sep << c.time_sep;
            EXPECT_EQ(t, time) << c.command << " " << c.date_sep << c.time_sep;
        }
        // The list never shows a date the file does not have.
        EXPECT_EQ(entry("F.TXT").date, d) << c.command;
        EXPECT_EQ(entry("F.TXT").time, t) << c.command;
    }
    ::chmod(host("F.TXT").c_str(), 0644);
}

TEST_F(AttrProgram, UDReportsAFileSystemThatRefusesTheDate)
{
    make_file("F.TXT", "f");
    make_dir("SUB");
    start();
    uint16_t date = entry("F.TXT").date, time = entry("F.TXT").time;
    start_state.country.date_separator[0] = '-';
    start_state.country.date_separator[1] = '\0';
    headless_errno_fault_set(SeamOp::SETTIME, EPERM);
    EXPECT_EQ(run_row("F.TXT", "/UD=12-31-91"), "*rc=13 Permission denied");
    EXPECT_EQ(entry("F.TXT").date, date);
    EXPECT_EQ(entry("F.TXT").time, time);
    // A directory is passed by.
    EXPECT_EQ(run_row("SUB", "/UD=12-31-91"), "*UD=12-31-91");
}

TEST_F(AttrProgram, TheDialogShowsTheMarksAndRunsItsLineOnTaggedEntries)
{
    if (!xattrs_on(root))
        GTEST_SKIP() << "no user extended attributes on " << root;
    make_file("RO.TXT", "r");
    make_file("OTHER.TXT", "o");
    make_file("PLAIN.TXT", "p");
    start();
    for (const char *f : {"RO.TXT", "OTHER.TXT", "PLAIN.TXT"})
        set_stamp(path(f).c_str(), fdate_pack(1991, 12, 31), ftime_pack(23, 59, 58));
    ASSERT_EQ(file_set_attr(0x21, path("RO.TXT").c_str()), 0);
    run_row("RO.TXT", "/RD");
    cursor_on("RO.TXT");
    entry("OTHER.TXT").mark = MARK_TAGGED;
    headless_beep_hook_set(capture_on_beep);
    // Alt+A, a look (a key no item has beeps), Hidden by its letter, a look, Change.
    for (int k : {static_cast<int>(KEY_ALT_A), int('#'), int('H'), int('#'), int('C')})
        headless_key_code(k);
    run();
    ASSERT_EQ(beep_screens.size(), 2u);
    EXPECT_TRUE(text_matches_golden(std::string("fileops/attr_dialog_open") + BUILD_SUFFIX,
                                    beep_screens[0]));
    EXPECT_TRUE(text_matches_golden(std::string("fileops/attr_dialog_hidden") + BUILD_SUFFIX,
                                    beep_screens[1]));
    EXPECT_EQ(cmd_state.last_command, "/a+r+h-s+a");
    // The current entry and the one tagged before both took the change.
    EXPECT_EQ(file_get_attr(path("RO.TXT").c_str()), 0x23);
    EXPECT_EQ(file_get_attr(path("OTHER.TXT").c_str()), 0x23);
    EXPECT_EQ(file_get_attr(path("PLAIN.TXT").c_str()), 0x20);
    EXPECT_EQ(entry("RO.TXT").attr, 0x23);
    EXPECT_EQ(entry("OTHER.TXT").attr, 0x23);
    EXPECT_STREQ(entry("RO.TXT").command, "*");
    EXPECT_TRUE(screen_matches_golden(std::string("fileops/attr_dialog_done") + BUILD_SUFFIX));
}

// The dialog's title shows a long name cut by columns between characters, and its rules
// span the menu's columns.
TEST_F(AttrProgram, TheTitleCutsAWideNameByColumns)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "the FAT build lists 8.3 names";
    std::string name;
    for (int i = 0; i < 15; ++i)
        name += "\xE6\x97\xA5";
    name += ".txt";
    make_file(name, "w");
    start();
    cursor_on(name.c_str());
    headless_beep_hook_set(capture_on_beep);
    for (int k : {static_cast<int>(KEY_ALT_A), int('#'), int(KEY_ESC)})
        headless_key_code(k);
    run();
    ASSERT_EQ(beep_screens.size(), 1u);
    // 24 columns at most: 10 wide characters (20 columns) and "...".
    std::string shown;
    for (int i = 0; i < 10; ++i)
        shown += "\xE6\x97\xA5";
    std::string title = " Change " + shown + "... Attributes ";
    EXPECT_NE(beep_screens[0].find(title), std::string::npos) << beep_screens[0];
    std::string rule;
    for (int i = 0; i < 45; ++i)
        rule += "\xE2\x94\x80";
    EXPECT_NE(beep_screens[0].find("\xE2\x94\x82" + rule + "\xE2\x94\x82"), std::string::npos)
        << beep_screens[0];
}

TEST_F(AttrProgram, TheDialogLeavesEverythingOnQuitOrEsc)
{
    make_file("A.TXT", "a");
    start();
    uint8_t before = entry("A.TXT").attr;
    static const struct {
        const char *name;
        std::vector<int> keys;
    } CASES[] = {
        {"Esc", {KEY_ALT_A, 'R', KEY_ESC}},
        {"Quit", {KEY_ALT_A, 'R', 'Q'}},
    };
    for (const auto &c : CASES) {
        cursor_on("A.TXT");
        for (int k : c.keys)
            headless_key_code(k);
        run();
        EXPECT_EQ(file_get_attr(path("A.TXT").c_str()), before) << c.name;
        EXPECT_EQ(entry("A.TXT").mark, MARK_UNTAGGED) << c.name;
        EXPECT_EQ(cmd_state.last_command, "") << c.name;
    }
}

TEST(AttrCommandLine, FollowsTheBitsInItsOrder)
{
    static const struct {
        uint8_t attr;
        const char *line;
    } CASES[] = {
        {0x00, "/a-r-h-s-a"}, {0x21, "/a+r-h-s+a"}, {0x23, "/a+r+h-s+a"},
        {0x27, "/a+r+h+s+a"}, {0x04, "/a-r-h+s-a"}, {0x30, "/a-r-h-s+a"},
    };
    for (const auto &c : CASES) {
        char line[16];
        attr_command_line(c.attr, line);
        EXPECT_STREQ(line, c.line) << int(c.attr);
    }
}

}  // namespace
