// Drive map, resolution without regard to case, full paths and current directories.
#include "platform/dos.h"
#include "support/temp_drive.h"

#include <unistd.h>

#include <climits>
#include <string>

// The FAT build names existing entries by their 8.3 names.
constexpr bool FAT_NAMES = MERVO_FAT != 0;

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
    EXPECT_EQ(dos_init(""), 0);
    EXPECT_TRUE(dos_drive_map_rejects().empty());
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
            EXPECT_STREQ(out, FAT_NAMES ? c.fat_full : c.full) << c.path;
        }
    }
    std::string host;
    EXPECT_EQ(dos_host_path("C:\\mixed\\A.txt", host), 0);
    // The last part, not found, as typed; the FAT build finds the entry of that 8.3 name.
    EXPECT_EQ(host, this->host(FAT_NAMES ? "Mixed/A.TXT" : "Mixed/A.txt"));
    EXPECT_EQ(dos_host_path("C:\\nodir\\x", host), ERROR_PATH_NOT_FOUND);
    uint16_t attr;
    // Ambiguous; in the FAT build B.txt, first in byte order, is B.TXT.
    EXPECT_EQ(dos_q_file_mode("C:\\mixed\\B.TXT", &attr), FAT_NAMES ? 0 : ERROR_FILE_NOT_FOUND);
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
            EXPECT_STREQ(out, FAT_NAMES ? c.fat_full : c.full) << how << " " << c.path;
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
    std::string p = "C:\\" + std::string(252, 'a');
    char out[PATH_BUF];
    EXPECT_EQ(dos_full_path(p.c_str(), out, sizeof out), 0);
    std::string longer = p + "b";
    EXPECT_EQ(dos_full_path(longer.c_str(), out, sizeof out), ERROR_FILENAME_EXCED_RANGE);
    // Relative to a deep current directory the whole path counts.
    make_dir(std::string(200, 'd'));
    ASSERT_EQ(dos_ch_dir(("C:\\" + std::string(200, 'd')).c_str()), 0);
    EXPECT_EQ(dos_full_path(std::string(60, 'f').c_str(), out, sizeof out),
              ERROR_FILENAME_EXCED_RANGE);
    std::string internal;
    EXPECT_EQ(dos_internal_path(root + "/" + std::string(200, 'd') + "/" + std::string(60, 'f'),
                                internal),
              ERROR_FILENAME_EXCED_RANGE);
    char small[4];
    EXPECT_EQ(dos_full_path("C:\\abc", small, sizeof small), ERROR_BUFFER_OVERFLOW);
}

TEST_F(DosPath, HostPathsMapThroughTheLongestRoot)
{
    std::string d = add_drive('D');
    std::string inner = root + "/inner";
    make_dir("inner");
    drive_spec += ";E=" + inner;
    remap();
    std::string path;
    EXPECT_EQ(dos_internal_path(inner + "/x.txt", path), 0);
    EXPECT_EQ(path, "E:\\x.txt");
    EXPECT_EQ(dos_internal_path(root + "/other", path), 0);
    EXPECT_EQ(path, "C:\\other");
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
    EXPECT_STREQ(buf, FAT_NAMES ? "WORK\\SUB" : "Work\\Sub");
    EXPECT_EQ(dos_select_disk(4), 0);
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd), d);
    len = sizeof buf;
    ASSERT_EQ(dos_q_cur_dir(3, buf, &len), 0);
    EXPECT_STREQ(buf, FAT_NAMES ? "WORK\\SUB" : "Work\\Sub"); // C: kept its directory
    char full[PATH_BUF];
    ASSERT_EQ(dos_full_path("C:file", full, sizeof full), 0);
    EXPECT_STREQ(full, FAT_NAMES ? "C:\\WORK\\SUB\\file" : "C:\\Work\\Sub\\file");
    uint16_t drive;
    uint32_t map;
    dos_q_cur_disk(&drive, &map);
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
    EXPECT_STREQ(full, FAT_NAMES ? "C:\\START\\x" : "C:\\start\\x");
    std::string d = add_drive('D');
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_EQ(dos_init(("E=" + d + ";D=" + root).c_str()), 0);
    uint16_t drive;
    dos_q_cur_disk(&drive, nullptr);
    EXPECT_EQ(drive, 4);
    char cwd[PATH_MAX];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd), root);
}

TEST_F(DosPath, MakeAndRemoveDirectories)
{
    EXPECT_EQ(dos_mk_dir("C:\\New Dir"), 0);
    EXPECT_TRUE(exists("New Dir"));
    EXPECT_EQ(dos_mk_dir("C:\\new dir"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(dos_mk_dir("C:\\none\\x"), ERROR_PATH_NOT_FOUND);
    make_file("New Dir/f");
    EXPECT_EQ(dos_rm_dir("C:\\NEW DIR"), ERROR_DIR_NOT_EMPTY);
    EXPECT_EQ(dos_rm_dir("C:\\New Dir\\f"), ERROR_PATH_NOT_FOUND);
    make_dir("cur");
    ASSERT_EQ(dos_ch_dir("C:\\cur"), 0);
    EXPECT_EQ(dos_rm_dir("C:\\cur"), ERROR_CURRENT_DIRECTORY);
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
        crt_close(fd);
    }
    char full[PATH_BUF];
    if (!FAT_NAMES) {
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
            if (fd >= 0)
                crt_close(fd);
            continue;
        }
        ASSERT_GE(fd, 0) << c.path;
        char got = 0;
        EXPECT_EQ(crt_read(fd, &got, 1), 1) << c.path;
        EXPECT_EQ(got, c.content) << c.path;
        crt_close(fd);
    }
    if (!FAT_NAMES) {
        char full[PATH_BUF];
        ASSERT_EQ(dos_full_path("c:\\\xC3\xA4RGER\\stra\xC3\x9F" "e.TXT", full, sizeof full), 0);
        EXPECT_STREQ(full, "C:\\\xC3\x84rger\\Stra\xC3\x9F" "e.txt");
    }
}
