// Directory search: patterns, attribute masks, handles and 8.3 aliases.
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "support/temp_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using DosFind = TempDriveTest;

// All names a search returns, in order; empty when it fails.
static std::vector<std::string> find_all(const char *spec, uint16_t attr, bool fat = false)
{
    std::vector<std::string> names;
    HDir h = HDIR_CREATE;
    FileFindBuf buf;
    uint16_t count = 1;
    uint16_t rc = fat ? dos_find_first(spec, &h, attr, &buf, &count)
                      : dos_find_first2(spec, &h, attr, &buf, &count, 1);
    while (rc == 0 && count == 1) {
        names.push_back(std::string(buf.achName, buf.cchName));
        rc = dos_find_next(h, &buf, &count);
    }
    if (names.size()) {
        EXPECT_EQ(dos_find_close(h), 0);
    }
    return names;
}

// Puts one blank between names, so a list compares as one string. Names that contain blanks blur
// the borders: {"a b"} and {"a", "b"} give the same text.
static std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const auto &n : v)
        s += (s.empty() ? "" : " ") + n;
    return s;
}

TEST(DosPattern, OS2MatchingRules)
{
    static const struct {
        const char *name, *pattern;
        bool match;
    } CASES[] = {
        {"README", "*.*", true},       {"a.b.c", "*.*", true},   {"x.txt", "*", true},
        {"readme.TXT", "*.txt", true}, {"A.TXT", "A?.TXT", true}, {"AB.TXT", "A?.TXT", true},
        {"ABC.TXT", "A?.TXT", false},  {"README", "*.", true},   {"x.y", "*.", false},
        {"README", "READ*.*", true},   {"a", "?", true},         {"", "?", true},
        {"abc", "a*c", true},          {"abd", "a*c", false},    {"Makefile", "m*", true},
        {"x.tar.gz", "*.gz", true},    {"x.tar.gz", "*.tar", false},
        // `?` is one character however many bytes it takes; letters match in either case.
        {"\xC3\xA9.txt", "?.txt", true},
        {"\xC3\xA9\xC3\xA9.txt", "?.txt", false},
        {"\xE4\xB8\x80\xE4\xBA\x8C", "??", true},
        {"\xE4\xB8\x80\xE4\xBA\x8C", "?", false},
        {"\xF0\x9F\x98\x80.png", "?.PNG", true},
        {"\xC3\x89T\xC3\x89.TXT", "\xC3\xA9t\xC3\xA9.*", true},
        {"\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82.txt", "*\xCE\xA3.TXT", true},  // final sigma
        {"\xD0\xB4\xD0\xBE\xD0\xBA", "\xD0\x94*", true},
        {"a\xFF", "A?", true},              // an invalid byte is one character too
        {"a\xFF", "a\xFE", false},
        {"\xC3\xA9", "\xC3", false},          // a lone lead byte is not the character
    };
    for (const auto &c : CASES)
        EXPECT_EQ(dos_match_pattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

// No time is measured here: a matcher of exponential cost would show itself by not finishing.
TEST(DosPattern, ManyStarsNeverTakeExponentialTime)
{
    // A backtracking matcher would try every way of spreading the stars over the name.
    const std::string name(250, 'a');
    std::string pattern;
    for (int i = 0; i < 40; i++)
        pattern += "*a";
    // The name has no "b", so the match must fail, and a matcher that goes back would first
    // exhaust the placements of 40 stars over 250 characters.
    EXPECT_FALSE(dos_match_pattern(name.c_str(), (pattern + "b").c_str()));
    // The 40 literal letters need 40 characters, and the stars absorb the other 210.
    EXPECT_TRUE(dos_match_pattern(name.c_str(), (pattern + "*").c_str()));
    EXPECT_TRUE(dos_match_pattern((name + ".b").c_str(), (pattern + "?.?").c_str()));
    // The first 250 question marks use up the name and the other 50 match nothing at its end,
    // which leaves no character for the final "a". A "?" that could match nothing in mid-name
    // would wrongly make this succeed.
    EXPECT_FALSE(dos_match_pattern(name.c_str(), std::string(300, '?').append("a").c_str()));
}

TEST_F(DosFind, AttributeMasksFilterHiddenSystemAndDirectories)
{
    make_file("plain.txt");
    make_file(".hidden");
    make_dir("sub");
    // A link without a target and a fifo are neither plain files nor directories. The table
    // expects them just where the mask has the 0x04 bit.
    ASSERT_EQ(symlink("nowhere", host("broken").c_str()), 0);
    ASSERT_EQ(mkfifo(host("fifo").c_str(), 0600), 0);
    make_file("ro.txt");
    ASSERT_EQ(chmod(host("ro.txt").c_str(), 0444), 0);
    // Mask bits add kinds of entry to the plain files and never take any away: 0x02 adds
    // ".hidden", 0x04 the link and the fifo, 0x10 the directory. The read-only file shows up under
    // mask 0 too, so that attribute needs no bit.
    static const struct {
        uint16_t mask;
        const char *names;
    } CASES[] = {
        {0x00, "plain.txt ro.txt"},
        {0x21, "plain.txt ro.txt"}, // read-only and archive never filter
        {0x10, "plain.txt ro.txt sub"},
        {0x02, ".hidden plain.txt ro.txt"},
        {0x04, "broken fifo plain.txt ro.txt"},
        {0x37, ".hidden broken fifo plain.txt ro.txt sub"},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(joined(find_all("C:\\*.*", c.mask)), c.names) << "mask " << c.mask;
    // Below the root "." and ".." come first, as on OS/2.
    make_file("sub/in.txt");
    EXPECT_EQ(joined(find_all("C:\\sub\\*", 0x10)), ". .. in.txt");
    // The two dot entries count as directories, so a mask without 0x10 drops them as well.
    EXPECT_EQ(joined(find_all("C:\\sub\\*", 0x00)), "in.txt");
}

// Every entry comes out once, in the order of the upper-case name and then the name itself,
// however many entries each call asks for: the first call and the later ones take them by
// different means.
TEST_F(DosFind, EveryCountPerCallHandsOutTheSameOrder)
{
    static const char *const NAMES[] = {"zeta", "b", "B", "Alpha.txt", "alpha.TXT", "_under",
                                        "~tilde", "m10", "M1", "m2", "a", "b.c", "Z", "0start",
                                        "\xC3\x84rger", "alpha.TXT.long"};
    for (const char *n : NAMES)
        make_file(n);
    make_dir("sub");
    for (const char *n : NAMES)
        make_file(std::string("sub/") + n);
    // An A with diaeresis starts with the byte 0xC3: above every ASCII character.
    static const char ROOT[] = "0start a Alpha.txt alpha.TXT alpha.TXT.long B b b.c M1 m10 m2 sub "
                               "Z zeta _under ~tilde \xC3\x84rger";
    static const char SUB[] = ". .. 0start a Alpha.txt alpha.TXT alpha.TXT.long B b b.c M1 m10 m2 "
                              "Z zeta _under ~tilde \xC3\x84rger";
    static const struct {
        const char *spec;
        uint16_t first, next;  // entries asked for by the first call and by each later one
        const char *names;
    } CASES[] = {
        {"C:\\*", 1, 1, ROOT},        {"C:\\*", 2, 1, ROOT},    {"C:\\*", 1, 3, ROOT},
        {"C:\\*", 5, 4, ROOT},        {"C:\\*", 100, 1, ROOT},  {"C:\\SUB\\*", 1, 1, SUB},
        {"C:\\SUB\\*", 3, 2, SUB},    {"C:\\SUB\\*.*", 1, 100, SUB},
    };
    for (const auto &c : CASES) {
        std::vector<std::string> names;
        HDir h = HDIR_CREATE;
        std::vector<FileFindBuf> buf(std::max(c.first, c.next));
        uint16_t count = c.first;
        uint16_t rc = dos_find_first2(c.spec, &h, 0x10, buf.data(), &count, 1);
        for (int calls = 0; rc == 0 && calls < 100; ++calls) {
            for (uint16_t i = 0; i < count; ++i)
                names.emplace_back(buf[i].achName, buf[i].cchName);
            count = c.next;
            rc = dos_find_next(h, buf.data(), &count);
        }
        EXPECT_EQ(dos_find_close(h), 0);
        EXPECT_EQ(joined(names), c.names)
            << c.spec << " first " << c.first << " then " << c.next;
    }
}

TEST_F(DosFind, SingleNamesAndFailures)
{
    make_file("Report.Doc");
    // A spec without wildcards is looked up without regard to case, and the result carries the
    // name as it is spelled on disk.
    EXPECT_EQ(joined(find_all("C:\\REPORT.DOC", 0)), "Report.Doc");
    HDir h = HDIR_CREATE;
    FileFindBuf buf;
    uint16_t count = 1;
    // The error tells what was missing: a plain name gives ERROR_FILE_NOT_FOUND, a pattern without
    // matches ERROR_NO_MORE_FILES, and an absent directory ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(dos_find_first2("C:\\none.doc", &h, 0, &buf, &count, 1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(count, 0);
    // The failed search set count to 0, so it is put back to 1 or the next call would ask for no
    // entries.
    count = 1;
    EXPECT_EQ(dos_find_first2("C:\\*.xyz", &h, 0, &buf, &count, 1), ERROR_NO_MORE_FILES);
    count = 1;
    EXPECT_EQ(dos_find_first2("C:\\nodir\\*", &h, 0, &buf, &count, 1), ERROR_PATH_NOT_FOUND);
    count = 1;
    // The last argument is the information level. The pattern itself would match here, so the
    // error comes from level 2 alone.
    EXPECT_EQ(dos_find_first2("C:\\*", &h, 0, &buf, &count, 2), ERROR_INVALID_LEVEL);
    // No search has handed out handle 77, and both calls must refuse it.
    EXPECT_EQ(dos_find_next(77, &buf, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(dos_find_close(77), ERROR_INVALID_HANDLE);
}

TEST_F(DosFind, ConcurrentHandlesAndTheReusedSystemHandle)
{
    make_file("a1");
    make_file("a2");
    make_file("b1");
    HDir h1 = HDIR_CREATE, h2 = HDIR_CREATE, hs = HDIR_SYSTEM;
    FileFindBuf b[2];
    uint16_t n = 1;
    ASSERT_EQ(dos_find_first2("C:\\a*", &h1, 0, b, &n, 1), 0);
    n = 1;
    ASSERT_EQ(dos_find_first2("C:\\b*", &h2, 0, b, &n, 1), 0);
    EXPECT_NE(h1, h2);
    EXPECT_NE(h1, HDIR_SYSTEM);
    n = 1;
    ASSERT_EQ(dos_find_first2("C:\\b1", &hs, 0, b, &n, 1), 0);
    n = 1;
    ASSERT_EQ(dos_find_first2("C:\\a1", &hs, 0, b, &n, 1), 0); // replaces the old search
    EXPECT_EQ(hs, HDIR_SYSTEM);
    n = 2;
    ASSERT_EQ(dos_find_next(h1, b, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(b[0].achName, "a2");
    n = 1;
    EXPECT_EQ(dos_find_next(h2, b, &n), ERROR_NO_MORE_FILES);
    EXPECT_EQ(dos_find_close(h1), 0);
    EXPECT_EQ(dos_find_close(h2), 0);
    // Several entries in one call.
    HDir h3 = HDIR_CREATE;
    n = 2;
    ASSERT_EQ(dos_find_first2("C:\\*", &h3, 0, b, &n, 1), 0);
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(b[1].achName, "a2");
    EXPECT_EQ(dos_find_close(h3), 0);
}

TEST_F(DosFind, ResultCarriesSizeDateAndAttributes)
{
    make_file("data.bin", std::string(1000, 'x'));
    struct timespec ts[2] = {{0, 0}, {0, 0}};
    struct tm tm {};
    // struct tm counts years from 1900 and months from 0, so month 5 is June, the 6 passed to
    // fdate_pack below.
    tm.tm_year = 2021 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 7;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 31;
    // A negative value lets mktime work out whether summer time applies, so 13:45 stays the local
    // clock time on any machine.
    tm.tm_isdst = -1;
    ts[0].tv_sec = ts[1].tv_sec = mktime(&tm);
    ASSERT_EQ(utimensat(AT_FDCWD, host("data.bin").c_str(), ts, 0), 0);
    HDir h = HDIR_SYSTEM;
    FileFindBuf b;
    uint16_t n = 1;
    ASSERT_EQ(dos_find_first2("C:\\DATA.BIN", &h, 0, &b, &n, 1), 0);
    EXPECT_EQ(b.cbFile, 1000);
    EXPECT_EQ(b.fdateLastWrite, fdate_pack(2021, 6, 7));
    // The packed time counts in steps of two seconds: 31 / 2 is 15, which reads back as 30.
    EXPECT_EQ(b.ftimeLastWrite, ftime_pack(13, 45, 30));
    EXPECT_EQ(b.attrFile, FILE_ARCHIVED);
}

TEST(DosShortName, ValidNamesStayAndOthersGetStableAliases)
{
    // Names that already fit 8.3 are only put in upper case, and ".." passes through unchanged.
    static const struct {
        const char *name, *alias;
    } CASES[] = {
        {"readme.txt", "README.TXT"}, {"AUTOEXEC.BAT", "AUTOEXEC.BAT"}, {"x", "X"},
        {"..", ".."},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(dos_short_name(c.name), c.alias) << c.name;
    // The names break the 8.3 form in different ways: blanks, a second dot, a leading dot, the
    // byte \xFE, a base over eight characters and an extension over three.
    static const char *const LONG[] = {"Long File Name.html", "a.b.c", ".bashrc",
                                       "name with \xFE.txt", "toolongname.c", "x.jpeg"};
    std::set<std::string> seen;
    for (const char *n : LONG) {
        std::string a = dos_short_name(n);
        EXPECT_EQ(a, dos_short_name(n)) << n;
        EXPECT_NE(a.find('~'), std::string::npos) << n;
        size_t dot = a.find('.');
        // Without a dot the whole alias is the base and the extension counts as empty. The guard
        // also keeps npos out of the subtraction in the next check.
        EXPECT_LE(dot == std::string::npos ? a.size() : dot, 8u) << n << " -> " << a;
        EXPECT_LE(dot == std::string::npos ? 0 : a.size() - dot - 1, 3u) << n << " -> " << a;
        EXPECT_EQ(a.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << n;
        seen.insert(a);
    }
    // A set drops duplicates, so equal sizes prove that no two of these names share an alias.
    EXPECT_EQ(seen.size(), std::size(LONG));
    // A long extension is cut to its first three letters, "jpeg" to "JPE".
    EXPECT_EQ(dos_short_name("x.jpeg").substr(dos_short_name("x.jpeg").find('.')), ".JPE");
}

TEST_F(DosFind, FatSearchListsAliasesThatResolveBack)
{
    make_file("Long File Name.html", "long");
    make_file("short.txt");
    // The alias is computed from the name alone, without looking at the directory, which is why it
    // can stay the same when neighbours change.
    std::string alias = dos_short_name("Long File Name.html");
    EXPECT_EQ(joined(find_all("C:\\*.*", 0, true)), alias + " SHORT.TXT");
    // The alias does not shift when other files come and go.
    make_file("Long File Name2.html");
    // Both new names begin like the first one, so aliases numbered by their place in the directory
    // could shift here.
    make_file("Long.html");
    std::vector<std::string> after = find_all("C:\\*.*", 0, true);
    EXPECT_NE(std::find(after.begin(), after.end(), alias), after.end());
    EXPECT_NE(joined(find_all("C:\\*.HTM*", 0, true)).find(alias), std::string::npos);
    uint16_t attr;
    uint16_t rc = dos_q_file_mode(("C:\\" + alias).c_str(), &attr);
#if MERVO_FAT
    EXPECT_EQ(rc, 0);
    char full[PATH_BUF];
    // The alias is what the FAT build knows the file by: full paths keep it.
    ASSERT_EQ(dos_full_path(("C:\\" + alias).c_str(), full, sizeof full), 0);
    EXPECT_EQ(std::string(full), "C:\\" + alias);
    // The long name, typed in another case, leads to the same alias path as the alias itself.
    ASSERT_EQ(dos_full_path("C:\\long file name.html", full, sizeof full), 0);
    EXPECT_EQ(std::string(full), "C:\\" + alias);
    // This local hides the fixture's host() function, hence the this-> in the comparison below.
    std::string host;
    ASSERT_EQ(dos_host_path(full, host), 0);
    // Closes the circle: the alias path leads back to the real long name on the host.
    EXPECT_EQ(host, this->host("Long File Name.html"));
#else
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND); // the HPFS build has no aliases
#endif
}

// A directory's 8.3 names: valid 8.3 names keep themselves (of two that differ only in
// case, the first in byte order), every other name takes the first variant of its alias
// that no other name holds, whatever order the directory lists them in.
TEST(DosShortNames, NoTwoEntriesOfADirectoryShareOne)
{
    const std::string long_name = "Long File Name.html";
    const std::string first = dos_alias_variant(long_name, 0);
    const std::string second = dos_alias_variant(long_name, 1);
    ASSERT_NE(first, second);
    static const struct {
        std::vector<std::string> names;
        std::vector<std::string> shorts;  // in the order of `names`
    } CASES[] = {
        {{"readme.txt", "README.TXT"}, {dos_alias_variant("readme.txt", 0), "README.TXT"}},
        {{"README.txt", "readme.TXT"}, {"README.TXT", dos_alias_variant("readme.TXT", 0)}},
        {{long_name, first}, {second, first}},
        {{first, long_name}, {first, second}},
        {{long_name, second, first}, {dos_alias_variant(long_name, 2), second, first}},
        {{"a.txt", long_name}, {"A.TXT", first}},
        {{"\xC3\xA9t\xC3\xA9.txt"}, {dos_alias_variant("\xC3\xA9t\xC3\xA9.txt", 0)}},
        {{".", "..", "x"}, {".", "..", "X"}},
    };
    for (const auto &c : CASES) {
        std::string what = joined(c.names);
        EXPECT_EQ(dos_short_names(c.names), c.shorts) << what;
        std::set<std::string> unique(c.shorts.begin(), c.shorts.end());
        EXPECT_EQ(unique.size(), c.shorts.size()) << what;
    }
    // Two long names whose first aliases clash: the first in byte order keeps it, whichever
    // the directory lists first.
    std::vector<std::string> clash = {"b " + long_name, long_name};
    std::vector<std::string> got = dos_short_names(clash);
    std::vector<std::string> back = dos_short_names({clash[1], clash[0]});
    EXPECT_EQ(got[0], back[1]);
    EXPECT_EQ(got[1], back[0]);
}

TEST(DosShortName, OnlyAsciiNamesAreValid83Names)
{
    static const struct {
        const char *name;
        bool valid;
    } CASES[] = {
        {"README.TXT", true},   {"readme.txt", true},      {"A~B.C", true},
        {"caf\xC3\xA9.txt", false}, {"\xC3\xA9", false}, {"a\xFF.txt", false},
        {"\x82.txt", false},    {"toolongname", false},    {"a.b.c", false},
        {"a b", false},         {".x", false},             {"x.", false},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(dos_is_83_name(c.name), c.valid) << c.name;
    // A name outside ASCII gets an alias made of its ASCII characters only.
    std::string alias = dos_short_name("caf\xC3\xA9 cr\xC3\xA8me.txt");
    EXPECT_EQ(alias.substr(0, 4), "CAF~") << alias;
    EXPECT_EQ(alias.substr(alias.size() - 4), ".TXT") << alias;
    for (unsigned char ch : alias)
        EXPECT_LT(ch, 0x80) << alias;
}

// The FAT build lists a real file named like another file's first alias and that other
// file with a different alias, and each listed name acts on its own file only: the erase
// of the long name's row used to erase the real file of its alias's spelling.
TEST_F(DosFind, AListedNameActsOnTheFileItWasListedFor)
{
    static const struct {
        const char *what;
        std::vector<std::string> files;
    } CASES[] = {
        {"a real file named like an alias", {"Long File Name.html", dos_short_name("Long File Name.html")}},
        {"names that differ only in case", {"readme.txt", "README.TXT"}},
        {"three spellings", {"Readme.Txt", "readme.txt", "README.txt"}},
    };
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(("rm -rf '" + host("d") + "'").c_str()), 0);
        make_dir("d");
        for (const std::string &f : c.files)
            make_file("d/" + f, f);
        // Each round lists the directory, checks every row, and erases the first file left
        // through its row.
        for (size_t k = 0; k < c.files.size(); k++) {
            std::vector<std::string> listed = find_all("C:\\d\\*", 0, FAT_BUILD);
            const std::vector<std::string> &rows = listed;
            ASSERT_EQ(rows.size(), c.files.size() - k) << joined(rows);
            std::set<std::string> unique(rows.begin(), rows.end());
            EXPECT_EQ(unique.size(), rows.size()) << joined(rows);
            // The same directory gives the same names again.
            EXPECT_EQ(find_all("C:\\d\\*", 0, FAT_BUILD), listed);
            std::map<std::string, std::string> row_of;  // host name -> listed name
            for (const std::string &row : rows) {
                std::string hp;
                ASSERT_EQ(dos_host_path(("C:\\d\\" + row).c_str(), hp), 0) << row;
                std::string file = hp.substr(hp.rfind('/') + 1);
                EXPECT_TRUE(row_of.emplace(file, row).second) << row << " -> " << file;
                EXPECT_EQ(read_file("d/" + file), file) << row;
                // A full path spells the file by the name its row shows.
                char full[PATH_BUF];
                ASSERT_EQ(dos_full_path(("C:\\d\\" + row).c_str(), full, sizeof full), 0);
                EXPECT_EQ(std::string(full), std::string(FAT_BUILD ? "C:\\D\\" : "C:\\d\\") + row);
            }
            ASSERT_EQ(row_of.size(), rows.size());
            const std::string &file = c.files[k];
            ASSERT_EQ(row_of.count(file), 1u) << file;
            ASSERT_EQ(dos_delete(("C:\\d\\" + row_of[file]).c_str()), 0) << row_of[file];
            EXPECT_FALSE(exists("d/" + file)) << file;
            for (size_t j = k + 1; j < c.files.size(); j++)
                EXPECT_EQ(read_file("d/" + c.files[j]), c.files[j]) << "after " << file;
        }
    }
}

TEST_F(DosFind, APatternMayTakeASearchPastThePathLimitButNotItsDirectory)
{
    // "C:\D0000001\...\D0000027\LAST.DIR" is 254 characters; "...\D0000028" beside it
    // would be 257 and cannot be named at all.
    std::string rel;
    std::string dir = make_deep_dirs(27, &rel);
    dir += "\\LAST.DIR";
    rel += "/LAST.DIR";
    ASSERT_EQ(dir.size(), 254u);
    make_file(rel + "/Inner.txt");
    make_file(rel + "/Other.doc");
    make_file(rel + "/D0000028/Deep.txt");
    static const struct {
        const char *tail;     // after the 254-character directory
        uint16_t rc;
        const char *found;
    } CASES[] = {
        {"\\*.*", NO_ERROR, ". .. D0000028 Inner.txt Other.doc"},
        {"\\*.TXT", NO_ERROR, "Inner.txt"},
        {"/i*", NO_ERROR, "Inner.txt"},
        {"\\*.xyz", ERROR_NO_MORE_FILES, ""},
        {"\\Inner.txt", ERROR_FILENAME_EXCED_RANGE, ""},    // a name is a path to an entry
        {"\\D0000028\\*.*", ERROR_FILENAME_EXCED_RANGE, ""}, // the directory passes the limit
        {"\\NONE.DIR\\*.*", ERROR_FILENAME_EXCED_RANGE, ""},
        {"X\\*.*", ERROR_PATH_NOT_FOUND, ""},               // "LAST.DIRX" does not exist
    };
    for (const auto &c : CASES) {
        std::string spec = dir + c.tail;
        HDir h = HDIR_CREATE;
        FileFindBuf buf;
        uint16_t count = 1;
        EXPECT_EQ(dos_find_first2(spec.c_str(), &h, FILE_DIRECTORY, &buf, &count, 1), c.rc)
            << c.tail;
        if (count) {
            EXPECT_EQ(dos_find_close(h), 0);
        }
        EXPECT_EQ(joined(find_all(spec.c_str(), FILE_DIRECTORY)), c.found) << c.tail;
    }
    // A pattern relative to a current directory of that length searches it too.
    ASSERT_EQ(dos_ch_dir(dir.c_str()), 0);
    EXPECT_EQ(joined(find_all("*.txt", 0)), "Inner.txt");
    EXPECT_EQ(joined(find_all("C:*.doc", 0)), "Other.doc");
}
