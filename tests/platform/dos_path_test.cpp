// Drive map, resolution without regard to case, full paths and current directories.
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "support/temp_drive.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

// The FAT build names existing entries by their 8.3 names.

using DosPath = TempDriveTest;

TEST(DosDriveMap, MalformedEntriesAreReportedAndTheRestKept)
{
    EXPECT_EQ(dos_init("C=/;bad;D=relative;E=/tmp:LBL"), 1);
    EXPECT_EQ(dos_drive_root(2), "/");
    EXPECT_EQ(dos_drive_root(3), "");
    EXPECT_FALSE(dos_drive_root(4).empty());
    EXPECT_EQ(dos_drive_map_rejects(), (std::vector<std::string>{"bad", "D=relative"}));
    // Nothing usable: the default map, and the caller is told so.
    EXPECT_EQ(dos_init("garbage;garbage"), 2);
    EXPECT_EQ(dos_drive_root(2), "/");
    EXPECT_EQ(dos_drive_map_rejects(), std::vector<std::string>{"garbage"});
}

TEST(DosDriveMap, OnlyAnUnsetVariableMeansTheRootDirectory)
{
    // A value that is set but names no drive is as unusable as one of malformed entries.
    static const struct {
        const char *value; // null: MERVO_DRIVES not set
        int rc;
    } CASES[] = {
        {nullptr, 0},
        {"", 2},
        {";;;", 2},
        {";", 2},
    };
    const char *saved = std::getenv("MERVO_DRIVES");
    std::string saved_value = saved ? saved : "";
    for (const auto &c : CASES) {
        if (c.value)
            setenv("MERVO_DRIVES", c.value, 1);
        else
            unsetenv("MERVO_DRIVES");
        const char *shown = c.value ? c.value : "(unset)";
        EXPECT_EQ(dos_init(), c.rc) << shown;
        EXPECT_EQ(dos_drive_root(2), "/") << shown;
        EXPECT_TRUE(dos_drive_map_rejects().empty()) << shown;
        EXPECT_TRUE(dos_drive_map_unready().empty()) << shown;
        EXPECT_EQ(dos_init(c.value ? c.value : "C=/"), c.rc) << shown << " given as the map";
    }
    if (saved)
        setenv("MERVO_DRIVES", saved_value.c_str(), 1);
    else
        unsetenv("MERVO_DRIVES");
}

TEST_F(DosPath, DriveRootsThatCannotBeListedAreReportedAndNotStartedOn)
{
    make_file("plain.txt");
    make_dir("locked");
    std::string d = add_drive('D');
    const std::string missing = root + "/none";
    const std::string file = root + "/plain.txt";
    const std::string locked = root + "/locked";
    struct RootCase {
        std::string map;
        int rc;
        std::vector<std::string> entries; // reported, from A: on
        std::vector<uint16_t> why;
        uint16_t start_drive; // 1 = A, after starting outside every drive
    };
    const RootCase cases[] = {
        {"C=" + missing, 2, {"C=" + missing}, {ERROR_PATH_NOT_FOUND}, 3},
        {"C=" + file, 2, {"C=" + file}, {ERROR_DIRECTORY}, 3},
        {"C=" + locked, 2, {"C=" + locked}, {ERROR_ACCESS_DENIED}, 3},
        {"C=" + missing + ";D=" + d, 1, {"C=" + missing}, {ERROR_PATH_NOT_FOUND}, 4},
        {"C=" + root + ";E=" + missing + ":LBL", 1, {"E=" + missing + ":LBL"},
         {ERROR_PATH_NOT_FOUND}, 3},
        {"C=" + missing + ";C=" + root, 0, {}, {}, 3},
    };
    // As root (as in CI) file modes deny nothing: the fault hook refuses the listing.
    headless_errno_fault_set(HeadlessOp::OPENDIR, EACCES, "/locked");
    ASSERT_EQ(chdir("/"), 0);
    for (const RootCase &c : cases) {
        EXPECT_EQ(dos_init(c.map.c_str()), c.rc) << c.map;
        std::vector<std::string> entries;
        std::vector<uint16_t> why;
        for (const DosDriveProblem &p : dos_drive_map_unready()) {
            entries.push_back(p.entry);
            why.push_back(p.rc);
        }
        EXPECT_EQ(entries, c.entries) << c.map;
        EXPECT_EQ(why, c.why) << c.map;
        EXPECT_TRUE(dos_drive_map_rejects().empty()) << c.map;
        uint16_t drive = 0;
        EXPECT_EQ(dos_q_cur_disk(&drive, nullptr), 0);
        EXPECT_EQ(drive, c.start_drive) << c.map;
        // The drive stays mapped: selecting it later says it is not ready.
        if (!c.entries.empty() && c.rc == 1) {
            int letter = c.entries[0][0] - 'A' + 1;
            EXPECT_EQ(dos_select_disk(static_cast<uint16_t>(letter)), ERROR_NOT_READY) << c.map;
        }
    }
    headless_errno_fault_clear();
}

TEST_F(DosPath, ComponentsResolveExactlyThenWithoutCase)
{
    make_file("Docs/Readme.TXT", "x");
    make_file("Mixed/a.txt");
    make_file("Mixed/A.TXT");
    make_file("Mixed/b.txt");
    make_file("Mixed/B.txt");
    make_file("Mixed/b.TXT");
    // The FAT build spells every existing component by its 8.3 name, as its search shows it:
    // A.TXT keeps its own (first in byte order), a.txt takes an alias, and a typed 8.3 name
    // finds the one entry the search shows with it.
    static const struct {
        const char *path;
        uint16_t rc;
        const char *full;
        const char *fat_full;
    } CASES[] = {
        {"C:\\Docs\\Readme.TXT", 0, "C:\\Docs\\Readme.TXT", "C:\\DOCS\\README.TXT"},
        {"c:\\DOCS\\readme.txt", 0, "C:\\Docs\\Readme.TXT", "C:\\DOCS\\README.TXT"},
        {"C:/docs/README.txt", 0, "C:\\Docs\\Readme.TXT", "C:\\DOCS\\README.TXT"},
        {"docs\\.\\x\\..\\readme.txt", 0, "C:\\Docs\\Readme.TXT", "C:\\DOCS\\README.TXT"},
        {"C:\\..\\..\\docs", 0, "C:\\Docs", "C:\\DOCS"},
        // exact wins over the other case
        {"C:\\Mixed\\a.txt", 0, "C:\\Mixed\\a.txt", "C:\\MIXED\\A~I2QW.TXT"},
        // ambiguous: kept as typed (the FAT build: the entry of that 8.3 name)
        {"C:\\Mixed\\A.txt", 0, "C:\\Mixed\\A.txt", "C:\\MIXED\\A.TXT"},
        {"C:\\docs\\new.txt", 0, "C:\\Docs\\new.txt", "C:\\DOCS\\new.txt"},
        {"Q:\\x", ERROR_INVALID_DRIVE, "", ""},
    };
    for (const auto &c : CASES) {
        char out[PATH_BUF] = "";
        EXPECT_EQ(dos_full_path(c.path, out, sizeof out), c.rc) << c.path;
        if (c.rc == 0) {
            EXPECT_STREQ(out, FAT_BUILD ? c.fat_full : c.full) << c.path;
        }
    }
    std::string host;
    EXPECT_EQ(dos_host_path("C:\\mixed\\A.txt", host), 0);
    // The last part, not found, as typed; the FAT build finds the entry of that 8.3 name.
    EXPECT_EQ(host, this->host(FAT_BUILD ? "Mixed/A.TXT" : "Mixed/A.txt"));
    EXPECT_EQ(dos_host_path("C:\\nodir\\x", host), ERROR_PATH_NOT_FOUND);
    uint16_t attr;
    // Ambiguous; in the FAT build B.txt, first in byte order, is B.TXT.
    EXPECT_EQ(dos_q_file_mode("C:\\mixed\\B.TXT", &attr), FAT_BUILD ? 0 : ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(dos_q_file_mode("C:\\mixed\\B.txt", &attr), 0);                    // exact
}

// While directory reads are shared, every look-up answers as a fresh read would, the
// second round from the names kept by the first; names made afterwards are found once the
// kept names are forgotten or sharing ends.
TEST_F(DosPath, SharedDirectoryReadsAnswerAsFreshReadsDo)
{
    make_file("Docs/Readme.TXT");
    make_file("Mixed/a.txt");
    make_file("Mixed/A.TXT");
    make_file("Mixed/b.txt");
    make_file("MERVO.pro");
    static const struct {
        const char *path;
        const char *full;
        const char *fat_full;
    } CASES[] = {
        {"C:\\DOCS\\README.TXT", "C:\\Docs\\Readme.TXT", "C:\\DOCS\\README.TXT"},
        {"C:\\MERVO.CNF", "C:\\MERVO.CNF", "C:\\MERVO.CNF"},  // not there
        {"C:\\MERVO.PRO", "C:\\MERVO.pro", "C:\\MERVO.PRO"},
        {"C:\\mixed\\A.txt", "C:\\Mixed\\A.txt", "C:\\MIXED\\A.TXT"},  // ambiguous (HPFS)
        {"C:\\mixed\\a.txt", "C:\\Mixed\\a.txt", "C:\\MIXED\\A~I2QW.TXT"},
        {"C:\\mixed\\B.TXT", "C:\\Mixed\\b.txt", "C:\\MIXED\\B.TXT"},
        {"C:\\mixed\\new.txt", "C:\\Mixed\\new.txt", "C:\\MIXED\\new.txt"},
    };
    auto check_all = [](const char *how) {
        for (const auto &c : CASES) {
            char out[PATH_BUF] = "";
            EXPECT_EQ(dos_full_path(c.path, out, sizeof out), 0) << how << " " << c.path;
            EXPECT_STREQ(out, FAT_BUILD ? c.fat_full : c.full) << how << " " << c.path;
        }
    };
    check_all("fresh");
    dos_share_dir_reads(true);
    check_all("first shared");
    check_all("second shared");
    make_file("Mixed/Later.Txt");
    make_file("Docs/Other.txt");
    dos_forget_dir_reads();
    uint16_t attr = 0;
    EXPECT_EQ(dos_q_file_mode("C:\\mixed\\LATER.TXT", &attr), 0);
    make_file("Mixed/Last.Txt");
    dos_share_dir_reads(false);
    EXPECT_EQ(dos_q_file_mode("C:\\mixed\\LAST.TXT", &attr), 0);
    EXPECT_EQ(dos_q_file_mode("C:\\docs\\OTHER.TXT", &attr), 0);
}

TEST_F(DosPath, TooLongPathsAreRefusedNeverTruncated)
{
    // With "C:\" this makes 3 + 252 = 255 characters, the longest path accepted. One more is
    // refused.
    std::string p = "C:\\" + std::string(252, 'a');
    char out[PATH_BUF];
    EXPECT_EQ(dos_full_path(p.c_str(), out, sizeof out), 0);
    std::string longer = p + "b";
    EXPECT_EQ(dos_full_path(longer.c_str(), out, sizeof out), ERROR_FILENAME_EXCED_RANGE);
    // Relative to a deep current directory the whole path counts.
    make_dir(std::string(200, 'd'));
    ASSERT_EQ(dos_ch_dir(("C:\\" + std::string(200, 'd')).c_str()), 0);
    // The 60 characters are short in themselves, but the full path is 3 + 200 + 1 + 60 = 264. The
    // host path below maps to the same length and is refused as well.
    EXPECT_EQ(dos_full_path(std::string(60, 'f').c_str(), out, sizeof out),
              ERROR_FILENAME_EXCED_RANGE);
    std::string internal;
    EXPECT_EQ(dos_internal_path(root + "/" + std::string(200, 'd') + "/" + std::string(60, 'f'),
                                internal),
              ERROR_FILENAME_EXCED_RANGE);
    char small[4];
    // The path is legal but needs 7 bytes with its terminator. A buffer that is too small has its
    // own error, apart from the path limit.
    EXPECT_EQ(dos_full_path("C:\\abc", small, sizeof small), ERROR_BUFFER_OVERFLOW);
}

TEST_F(DosPath, HostPathsMapThroughTheLongestRoot)
{
    std::string d = add_drive('D');
    std::string inner = root + "/inner";
    make_dir("inner");
    // Drive E is placed inside the tree of drive C, so a host path below it belongs to both. The
    // change takes effect with remap().
    drive_spec += ";E=" + inner;
    remap();
    std::string path;
    // C would give "C:\inner\x.txt", but the longer root wins. The file need not exist.
    EXPECT_EQ(dos_internal_path(inner + "/x.txt", path), 0);
    EXPECT_EQ(path, "E:\\x.txt");
    EXPECT_EQ(dos_internal_path(root + "/other", path), 0);
    EXPECT_EQ(path, "C:\\other");
    // A drive's root itself maps to the letter with its backslash.
    EXPECT_EQ(dos_internal_path(d, path), 0);
    EXPECT_EQ(path, "D:\\");
    EXPECT_EQ(dos_internal_path("/nonexistent-root-xyz/a", path), ERROR_PATH_NOT_FOUND);
}

TEST_F(DosPath, CurrentDirectoryIsPerDriveAndTheProcessFollows)
{
    std::string d = add_drive('D');
    make_dir("Work/Sub");
    ASSERT_EQ(dos_ch_dir("c:\\work\\sub"), 0);
    char cwd[PATH_MAX];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd), host("Work/Sub"));
    char buf[PATH_BUF];
    uint16_t len = sizeof buf;
    ASSERT_EQ(dos_q_cur_dir(0, buf, &len), 0);
    EXPECT_STREQ(buf, FAT_BUILD ? "WORK\\SUB" : "Work\\Sub");
    EXPECT_EQ(dos_select_disk(4), 0);
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd), d);
    len = sizeof buf;
    ASSERT_EQ(dos_q_cur_dir(3, buf, &len), 0);
    EXPECT_STREQ(buf, FAT_BUILD ? "WORK\\SUB" : "Work\\Sub"); // C: kept its directory
    char full[PATH_BUF];
    ASSERT_EQ(dos_full_path("C:file", full, sizeof full), 0);
    EXPECT_STREQ(full, FAT_BUILD ? "C:\\WORK\\SUB\\file" : "C:\\Work\\Sub\\file");
    uint16_t drive;
    uint32_t map;
    EXPECT_EQ(dos_q_cur_disk(&drive, &map), 0);
    EXPECT_EQ(drive, 4);
    EXPECT_EQ(map, (1u << 2) | (1u << 3));
    EXPECT_EQ(dos_select_disk(5), ERROR_INVALID_DRIVE);
    EXPECT_EQ(dos_ch_dir("C:\\Work\\missing"), ERROR_PATH_NOT_FOUND);
    len = 3;
    EXPECT_EQ(dos_q_cur_dir(3, buf, &len), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(len, 9);
}

TEST_F(DosPath, StartsInTheWorkingDirectoryOrTheLowestDriveRoot)
{
    make_dir("start");
    ASSERT_EQ(chdir(host("start").c_str()), 0);
    ASSERT_EQ(dos_init(drive_spec.c_str()), 0);
    char full[PATH_BUF];
    ASSERT_EQ(dos_full_path("x", full, sizeof full), 0);
    EXPECT_STREQ(full, FAT_BUILD ? "C:\\START\\x" : "C:\\start\\x");
    std::string d = add_drive('D');
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_EQ(dos_init(("E=" + d + ";D=" + root).c_str()), 0);
    uint16_t drive;
    EXPECT_EQ(dos_q_cur_disk(&drive, nullptr), 0);
    EXPECT_EQ(drive, 4);
    char cwd[PATH_MAX];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd), root);
}

TEST_F(DosPath, MakeAndRemoveDirectories)
{
    EXPECT_EQ(dos_mk_dir("C:\\New Dir"), 0);
    EXPECT_TRUE(exists("New Dir"));
    // A host that tells case apart would allow this second directory, so the clash has to be found
    // by a look-up without case.
    EXPECT_EQ(dos_mk_dir("C:\\new dir"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(dos_mk_dir("C:\\none\\x"), ERROR_PATH_NOT_FOUND);
    make_file("New Dir/f");
    EXPECT_EQ(dos_rm_dir("C:\\NEW DIR"), ERROR_DIR_NOT_EMPTY);
    // The file exists, but a path that doesn't lead to a directory is reported like a missing one.
    EXPECT_EQ(dos_rm_dir("C:\\New Dir\\f"), ERROR_PATH_NOT_FOUND);
    make_dir("cur");
    ASSERT_EQ(dos_ch_dir("C:\\cur"), 0);
    EXPECT_EQ(dos_rm_dir("C:\\cur"), ERROR_CURRENT_DIRECTORY);
    // The current directory can't be removed, so the drive moves back to its root first.
    ASSERT_EQ(dos_ch_dir("C:\\"), 0);
    EXPECT_EQ(dos_rm_dir("C:\\CUR"), 0);
    EXPECT_FALSE(exists("cur"));
}

TEST_F(DosPath, HostNamesPassThroughByteForByte)
{
    make_file("bad\xFFname.txt", "1");         // not valid UTF-8
    make_file("\xE4\xB8\x80\xE4\xBA\x8C.txt", "2"); // no glyphs in code page 437
    // Two names that code page 437 spelled alike stay two files.
    make_file("\xE4\xB8\x89\xE4\xBA\x8C.txt", "3");
    make_file("bad\xFEname.txt", "4");
    static const struct {
        const char *path;
        char content;
    } CASES[] = {
        {"C:\\bad\xFFname.txt", '1'},
        {"C:\\BAD\xFFNAME.TXT", '1'},
        {"C:\\\xE4\xB8\x80\xE4\xBA\x8C.TXT", '2'},
        {"C:\\\xE4\xB8\x89\xE4\xBA\x8C.txt", '3'},
        {"C:\\bad\xFEname.txt", '4'},
    };
    for (const auto &c : CASES) {
        int fd = crt_open(c.path, CRT_READ);
        ASSERT_GE(fd, 0) << c.path;
        char got = 0;
        EXPECT_EQ(crt_read(fd, &got, 1), 1) << c.path;
        EXPECT_EQ(got, c.content) << c.path;
        EXPECT_EQ(crt_close(fd), 0);
    }
    char full[PATH_BUF];
    if (!FAT_BUILD) {
        ASSERT_EQ(dos_full_path("C:\\BAD\xFFNAME.TXT", full, sizeof full), 0);
        EXPECT_STREQ(full, "C:\\bad\xFFname.txt");
    }
    uint16_t attr;
    EXPECT_EQ(dos_q_file_mode("C:\\\xFE\xFE.txt", &attr), ERROR_FILE_NOT_FOUND);
}

// Letters outside ASCII resolve without regard to case as ASCII letters do: exact first,
// then the one entry equal without regard to case, and several such entries resolve to none.
TEST_F(DosPath, OtherScriptsResolveWithoutRegardToCase)
{
    make_file("\xC3\x84rger/Stra\xC3\x9F" "e.txt", "1");      // Ärger/Straße.txt
    make_file("\xCE\x9F\xCE\x94\xCE\x8C\xCE\xA3.txt", "2");    // ΟΔΌΣ.txt
    make_file("\xD0\x94\xD0\xBE\xD0\xBC.txt", "3");            // Дом.txt
    make_file("\xC3\x9C" "ber.txt", "4");                      // Über.txt
    make_file("\xC3\xBC" "ber.txt", "5");                      // über.txt
    static const struct {
        const char *path;
        char content;  // 0: not found
    } CASES[] = {
        {"C:\\\xC3\xA4RGER\\STRA\xC3\x9F" "E.TXT", '1'},
        {"C:\\\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82.TXT", '2'},   // final sigma
        {"C:\\\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x83.txt", '2'},
        {"C:\\\xD0\xB4\xD0\x9E\xD0\xBC.TXT", '3'},
        {"C:\\\xC3\x9C" "ber.txt", '4'},                      // exact
        {"C:\\\xC3\xBC" "ber.txt", '5'},                      // exact
        {"C:\\\xC3\x9C" "BER.TXT", 0},                        // ambiguous
        {"C:\\\xC3\xA4rger\\strasse.txt", 0},                  // no simple mapping joins ß and ss
    };
    for (const auto &c : CASES) {
        int fd = crt_open(c.path, CRT_READ);
        if (!c.content) {
            EXPECT_LT(fd, 0) << c.path;
            if (fd >= 0) {
                EXPECT_EQ(crt_close(fd), 0);
            }
            continue;
        }
        ASSERT_GE(fd, 0) << c.path;
        char got = 0;
        EXPECT_EQ(crt_read(fd, &got, 1), 1) << c.path;
        EXPECT_EQ(got, c.content) << c.path;
        EXPECT_EQ(crt_close(fd), 0);
    }
    if (!FAT_BUILD) {
        char full[PATH_BUF];
        ASSERT_EQ(dos_full_path("c:\\\xC3\xA4RGER\\stra\xC3\x9F" "e.TXT", full, sizeof full), 0);
        EXPECT_STREQ(full, "C:\\\xC3\x84rger\\Stra\xC3\x9F" "e.txt");
    }
}

// The names of a search in order (the build's own form), without "." and "..".
static std::vector<std::string> listed(const char *spec, uint16_t attr)
{
    std::vector<std::string> names;
    HDir h = HDIR_CREATE;
    FileFindBuf buf;
    uint16_t count = 1;
    uint16_t rc = FAT_BUILD ? dos_find_first(spec, &h, attr, &buf, &count)
                            : dos_find_first2(spec, &h, attr, &buf, &count, 1);
    while (rc == 0 && count == 1) {
        std::string n(buf.achName, buf.cchName);
        if (n != "." && n != "..")
            names.push_back(n);
        rc = dos_find_next(h, &buf, &count);
    }
    EXPECT_EQ(dos_find_close(h), 0);
    return names;
}

// A host name with a backslash stays listed; a path made of it cannot reach it, and it never
// reaches the entries it splits into: every operation on it fails with ERROR_INVALID_NAME.
// The FAT build lists it by its 8.3 name, which has no backslash, and works on it so.
TEST_F(DosPath, AHostNameWithABackslashIsNeverTakenForTheNamesItSplitsInto)
{
    make_file("d/a\\b", "split");
    make_file("d/a/b", "other");
    make_file("d/x\\y/z", "inner");
    make_file("d/x/y/z", "outer");
    make_file("d/lone\\name.txt", "lone");  // nothing it splits into exists
    std::vector<std::string> rows = listed("C:\\d\\*", FILE_DIRECTORY);
    ASSERT_EQ(rows.size(), 5u);
    auto row_of = [&](const std::string &host_name) {
        if (!FAT_BUILD)
            return host_name;
        // The FAT build: the row whose name resolves to the host file.
        for (const std::string &r : rows) {
            std::string hp;
            if (dos_host_path(("C:\\d\\" + r).c_str(), hp) == 0 && hp == host("d/" + host_name))
                return r;
        }
        return std::string("?");
    };
    for (const char *n : {"a\\b", "x\\y", "lone\\name.txt"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), row_of(n)), rows.end()) << n;
    const std::string file = "C:\\d\\" + row_of("a\\b");
    const std::string dir = "C:\\d\\" + row_of("x\\y");
    const std::string lone = "C:\\d\\" + row_of("lone\\name.txt");
    const uint16_t want = FAT_BUILD ? NO_ERROR : ERROR_INVALID_NAME;
    uint16_t attr = 0;
    EXPECT_EQ(dos_q_file_mode(file.c_str(), &attr), want);
    EXPECT_EQ(dos_q_file_mode(lone.c_str(), &attr), want);
    EXPECT_EQ(dos_set_file_mode(file.c_str(), FILE_READONLY), want);
    EXPECT_EQ(dos_set_file_mode(file.c_str(), 0), want);
    int fd = crt_open(file.c_str(), CRT_READ);
    if (FAT_BUILD) {
        ASSERT_GE(fd, 0);
        char c = 0;
        EXPECT_EQ(crt_read(fd, &c, 1), 1);
        EXPECT_EQ(c, 's');
        EXPECT_EQ(crt_close(fd), 0);
    } else {
        EXPECT_LT(fd, 0);
        EXPECT_EQ(crt_errno(), EINVAL);
    }
    EXPECT_EQ(dos_copy(file.c_str(), "C:\\copy.txt", 0), want);
    EXPECT_EQ(dos_ch_dir(dir.c_str()), want);
    EXPECT_EQ(dos_ch_dir("C:\\"), 0);
    HDir h = HDIR_CREATE;
    FileFindBuf buf;
    uint16_t count = 1;
    uint16_t rc = dos_find_first2((dir + "\\*").c_str(), &h, 0, &buf, &count, 1);
    EXPECT_EQ(rc, want);
    if (rc == 0) {
        EXPECT_STREQ(buf.achName, "z");
        std::string hp;
        EXPECT_EQ(dos_host_path((dir + "\\z").c_str(), hp), 0);
        EXPECT_EQ(hp, host("d/x\\y/z"));
        EXPECT_EQ(dos_find_close(h), 0);
    }
    if (!FAT_BUILD) {
        EXPECT_EQ(dos_move(file.c_str(), "C:\\moved"), ERROR_INVALID_NAME);
        EXPECT_EQ(dos_rm_dir(dir.c_str()), ERROR_INVALID_NAME);
    }
    EXPECT_EQ(dos_delete(lone.c_str()), want);
    EXPECT_EQ(dos_delete(file.c_str()), want);
    // The entries the names split into are never touched; the FAT build erased its own files.
    EXPECT_EQ(read_file("d/a/b"), "other");
    EXPECT_EQ(read_file("d/x/y/z"), "outer");
    EXPECT_EQ(read_file("d/x\\y/z"), "inner");
    EXPECT_EQ(exists("d/a\\b"), !FAT_BUILD);
    EXPECT_EQ(exists("d/lone\\name.txt"), !FAT_BUILD);
    EXPECT_EQ(exists("copy.txt"), FAT_BUILD);
    EXPECT_FALSE(exists("moved"));
}

// A listed entry whose internal path would pass the limit stays listed, and an operation on
// it fails with ERROR_FILENAME_EXCED_RANGE rather than acting on a shortened path.
TEST_F(DosPath, AnEntryPastThePathLimitIsListedAndRefusedNeverShortened)
{
    std::string rel;
    std::string dir = make_deep_dirs(26, &rel);  // "C:\D0000001\...\D0000026", 236 characters
    ASSERT_EQ(dir.size(), 236u);
    const std::string name = "a rather long file name.text";  // 236 + 1 + 28 > 255
    make_file(rel + "/" + name, "x");
    make_file(rel + "/" + name.substr(0, 12), "y");  // what a cut at the limit would reach
    std::vector<std::string> rows = listed((dir + "\\*").c_str(), 0);
    ASSERT_EQ(rows.size(), 2u);
    std::string row = FAT_BUILD ? dos_short_name(name) : name;
    ASSERT_NE(std::find(rows.begin(), rows.end(), row), rows.end());
    const std::string path = dir + "\\" + row;
    uint16_t want = path.size() > PATH_MAX_LEN ? ERROR_FILENAME_EXCED_RANGE : NO_ERROR;
    EXPECT_EQ(want, FAT_BUILD ? NO_ERROR : ERROR_FILENAME_EXCED_RANGE);
    uint16_t attr = 0;
    EXPECT_EQ(dos_q_file_mode(path.c_str(), &attr), want);
    EXPECT_EQ(dos_delete(path.c_str()), want);
    EXPECT_EQ(exists(rel + "/" + name), FAT_BUILD ? false : true);
    EXPECT_EQ(read_file(rel + "/" + name.substr(0, 12)), "y");
}
