// The engine of the file operations: the word splitter of requests, target wildcards, the
// directory test and the walk over a request's sources.
#include "fileops/fileops.h"
#include "platform/build.h"

#include "fileops/fop_fixture.h"
#include "platform/dos.h"
#include "platform/kbd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(FopExpand, PartsAndTargetsFillTheirWildcardsFromTheSource)
{
    // kind 'p': fop_expand_part(pattern, part); kind 't': fop_expand_target(source, target).
    static const struct {
        char kind;
        const char *a, *b;
        int16_t rc;
        const char *out;
    } CASES[] = {
        {'p', "X*", "ABC", 0, "XBC"},
        {'p', "*", "ABC", 0, "ABC"},
        {'p', "A*B", "XYZ", 0, "AYZ"},
        {'p', "??X", "AB", 0, "ABX"},
        {'p', "A???", "AB", -2, nullptr},
        {'p', ".B?K", ".TXT", 0, ".BXK"},
        {'p', "", "ABC", 0, ""},
        {'p', "?", "ABC", 0, "A"},
        {'p', "AB*", "", 0, "AB"},
        {'p', "?", "", -2, nullptr},
        {'t', "C:\\ABC.TXT", "C:\\OUT\\X*", 0, "C:\\OUT\\XBC.TXT"},
        {'t', "C:\\ABC.TXT", "D:\\*.BAK", 0, "D:\\ABC.BAK"},
        {'t', "C:\\ABC.TXT", "D:\\NEW.*", 0, "D:\\NEW.*"},
        {'t', "C:\\AB.TXT", "C:\\A???.TXT", -2, nullptr},
        {'t', "C:\\ABC.TXT", "C:\\A???.TXT", -2, nullptr},
        {'t', "C:\\ABCD.TXT", "C:\\X???.T?T", 0, "C:\\XBCD.TXT"},
        {'t', "C:\\A*.TXT", "C:\\*.BAK", -2, nullptr},
        {'t', "C:\\README", "C:\\D\\*.*", 0, "C:\\D\\README"},
        {'t', "C:\\.profile", "C:\\*.OLD", 0, "C:\\.profile.OLD"},
        {'t', "C:\\a.tar.gz", "C:\\*.x", 0, "C:\\a.tar.x"},
        {'t', "C:\\ABC.TXT", "", 0, ""},
    };
    for (const auto &c : CASES) {
        char buf[PATH_BUF];
        // The expansion overwrites its pattern, so the pattern goes into a buffer first: that is a
        // for a part, but b for a target, where a is the source.
        std::strcpy(buf, c.kind == 'p' ? c.a : c.b);
        int16_t rc = c.kind == 'p' ? fop_expand_part(buf, c.b) : fop_expand_target(c.a, buf);
        EXPECT_EQ(rc, c.rc) << c.kind << " " << c.a << " " << c.b;
        // A refused pattern has no expected text; what it leaves in the buffer is not checked.
        if (c.out) {
            EXPECT_STREQ(buf, c.out) << c.kind << " " << c.a << " " << c.b;
        }
    }
}

TEST(FopWords, QuotedWordsHoldBlanksAndDoubledQuotes)
{
    // Words count from 1, and a number past the last gives an empty text. A quote opens a quoted
    // word only at the word's start, so it"s.txt keeps its own. Text right after the closing quote
    // still belongs to the word: "a b"c is a bc. An empty pair of quotes counts as a word, which
    // makes B the second one.
    static const struct {
        const char *text;
        int n;
        const char *word;
    } CASES[] = {
        {"A.TXT B:", 1, "A.TXT"},
        {"A.TXT B:", 2, "B:"},
        {"  A.TXT\t\nB:  ", 2, "B:"},
        {"A.TXT", 2, ""},
        {"", 1, ""},
        {"\"C:\\My Files\\a b.txt\" D:\\", 1, "C:\\My Files\\a b.txt"},
        {"\"C:\\My Files\\a b.txt\" D:\\", 2, "D:\\"},
        {"x \"a \"\"b\"\" c\"", 2, "a \"b\" c"},
        {"it\"s.txt \"a b\"", 1, "it\"s.txt"},
        {"it\"s.txt \"a b\"", 2, "a b"},
        {"\"open ended", 1, "open ended"},
        {"\"\" B", 1, ""},
        {"\"\" B", 2, "B"},
        {"\"a b\"c d", 1, "a bc"},
        {"\"a b\"c d", 2, "d"},
        {"caf\xC3\xA9.txt \"\xC3\xA9 \xE6\x97\xA5\"", 2, "\xC3\xA9 \xE6\x97\xA5"},
    };
    for (const auto &c : CASES) {
        char buf[PATH_BUF];
        fop_word(c.n, c.text, buf);
        EXPECT_STREQ(buf, c.word) << "[" << c.text << "] word " << c.n;
    }
}

TEST(FopWords, TextWordKeepsTheTextAsItStands)
{
    // Unlike fop_word, this keeps quotes and the blanks between words: words 2 and 2 more of "
    // COPY A   B C" give "A   B". Blanks before the first word stay when it is asked for, and a
    // count beyond the end stops at the last word.
    static const struct {
        int first, count;
        const char *text;
        const char *out;
    } CASES[] = {
        {1, 1, "  COPY A B", "  COPY"},
        {2, 2, "  COPY A   B C", "A   B"},
        {2, 5, "COPY A B", "A B"},
        {4, 1, "COPY A B", ""},
        {2, 1, "COPY \"a b\" c", "\"a b\""},
    };
    for (const auto &c : CASES) {
        char buf[PATH_BUF];
        text_word(c.first, c.count, c.text, buf);
        EXPECT_STREQ(buf, c.out) << "[" << c.text << "] " << c.first << "," << c.count;
    }
}

TEST(FopWords, AppendedPathsSplitBackIntoTheSamePaths)
{
    static const char *const PATHS[] = {
        "C:\\plain.txt", "C:\\a b.txt", "C:\\it\"s.txt", "\"quoted\"", "C:\\x \"y\".txt",
        "C:\\tab\there", "C:\\caf\xC3\xA9 au lait", "C:\\\xE6\x97\xA5\xE6\x9C\xAC \xE2\x96\xA0.txt",
    };
    for (const char *a : PATHS) {
        for (const char *b : PATHS) {
            // Starts empty because both calls append to what is there. Each path is tried in both
            // places, so one that is quoted wrongly shows either in its own word or by shifting
            // the other.
            char request[PATH_BUF * 2 + 2] = "";
            ASSERT_EQ(fop_append_word(request, sizeof request, a), 0);
            ASSERT_EQ(fop_append_word(request, sizeof request, b), 0);
            char w1[PATH_BUF], w2[PATH_BUF];
            fop_word(1, request, w1);
            fop_word(2, request, w2);
            EXPECT_STREQ(w1, a) << request;
            EXPECT_STREQ(w2, b) << request;
        }
    }
}

TEST(FopWords, SplitterSurvivesAnyBytes)
{
    // Every short text of a few significant bytes: no overrun, always terminated.
    static const char ALPHABET[] = {' ', '"', 'a', '\t', '\n', '\x82', '\\'};
    // The array is filled from a list of characters and has no closing zero, so its size is just
    // the 7 bytes to combine.
    const int n = sizeof ALPHABET;
    for (int len = 0; len <= 5; ++len) {
        int total = 1;
        for (int i = 0; i < len; ++i)
            total *= n;
        for (int k = 0; k < total; ++k) {
            std::string text;
            // Reads k as a number in base 7, lowest digit first, so k from 0 to total - 1 gives
            // each text of this length once. With len 2, k = 9 has the digits 2 and 1: an a, then
            // a quote.
            for (int i = 0, v = k; i < len; ++i, v /= n)
                text.push_back(ALPHABET[v % n]);
            for (int w = 1; w <= 3; ++w) {
                char buf[PATH_BUF];
                fop_word(w, text.c_str(), buf);
                // Splitting only drops bytes, so a word longer than its text means an overrun or a
                // missing terminator.
                EXPECT_LE(std::strlen(buf), text.size()) << "[" << text << "]";
                text_word(w, 2, text.c_str(), buf);
                EXPECT_LE(std::strlen(buf), text.size()) << "[" << text << "]";
            }
        }
    }
}

using FopEngine = FopTest;

TEST_F(FopEngine, DirectoryTestTakesRootsAndDirectoriesButNotABareDrive)
{
    make_dir("sub");
    make_file("file.txt");
    static const struct {
        const char *path;
        int dir;
    } CASES[] = {
        {"C:\\", 1}, {"C:\\SUB", 1}, {"sub", 1}, {"", 1}, {"C:", 0},
        {"C:\\file.txt", 0}, {"C:\\none", 0}, {"Q:\\", 1}, {"Q:\\x", 0},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(path_is_directory(c.path), c.dir) << c.path;
}

// A step that records its pairs.
std::vector<std::string> seen;
// Number of the call that fails, counted from 1; 0 lets all calls succeed, since seen is never
// empty when it is compared.
int16_t fail_on = 0;
int16_t record(const char *source, const char *target)
{
    // Recorded before the check, so the pair that fails is in the list too.
    seen.push_back(std::string(source) + " > " + target);
    return static_cast<int16_t>(seen.size()) == fail_on ? 13 : 0;
}

// Pairs upper-cased in the FAT build, whose full paths name directories by 8.3 names.
static std::vector<std::string> fat_folded(std::vector<std::string> pairs)
{
    if (FAT_BUILD)
        for (std::string &p : pairs)
            for (char &ch : p)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return pairs;
}

// The targets' own names, as they will be created.
static std::vector<std::string> last_names(const std::vector<std::string> &pairs)
{
    std::vector<std::string> names;
    // The target stands last in a pair, so the last backslash is the one before its name:
    // "C:\a.txt > C:\out\a.bak" gives a.bak.
    for (const std::string &p : pairs)
        names.push_back(p.substr(p.rfind('\\') + 1));
    return names;
}

TEST_F(FopEngine, SourcesExpandToFullPathPairs)
{
    // Names that are 8.3 names already: the FAT build's search returns those as they are.
    make_dir("out");
    make_dir("src/deeper");
    make_file("src/ONE.TXT");
    make_file("src/TWO.DOC");
    make_file("src/.hidden");
    make_file("src/deeper/no.txt");
    make_file("a.txt");
    // A directory as source stands for its plain files: .hidden and deeper are passed over, and
    // announce_files is set, which a wildcard does not do. An empty target or a bare C: means the
    // current directory, even if that pairs a file with itself. The step is never called when
    // nothing matches (-8) or the drive is unknown (-18).
    static const struct {
        const char *source, *target;
        int16_t rc;
        std::vector<std::string> pairs;
        int16_t announce;
    } CASES[] = {
        {"a.txt", "out", 0, {"C:\\a.txt > C:\\out\\a.txt"}, 0},
        {"a.txt", "out\\*.bak", 0, {"C:\\a.txt > C:\\out\\a.bak"}, 0},
        {"a.txt", "", 0, {"C:\\a.txt > C:\\a.txt"}, 0},
        {"a.txt", "C:", 0, {"C:\\a.txt > C:\\a.txt"}, 0},
        {"a.txt", "out\\A???.TXT", -2, {}, 0},
        {"src", "out", 0, {"C:\\src\\ONE.TXT > C:\\out\\ONE.TXT",
                           "C:\\src\\TWO.DOC > C:\\out\\TWO.DOC"}, 1},
        {"src\\*.TXT", "out", 0, {"C:\\src\\ONE.TXT > C:\\out\\ONE.TXT"}, 0},
        {"src\\*.none", "out", -8, {}, 0},
        {"Q:\\a.txt", "out", -18, {}, 0},
        {"a.txt", "Q:\\x", -18, {}, 0},
    };
    for (const auto &c : CASES) {
        seen.clear();
        fail_on = 0;
        // The walk sets this shared field for a directory source, so it is reset or the next case
        // would see the old value.
        fop.announce_files = 0;
        EXPECT_EQ(fop_run_on_sources(c.source, c.target, record), c.rc) << c.source;
        // The search promises no order; the expected pairs are listed sorted.
        std::sort(seen.begin(), seen.end());
        // The FAT build spells the full paths with 8.3 names; the target's own name keeps
        // the case of the file it copies.
        EXPECT_EQ(fat_folded(seen), fat_folded(c.pairs)) << c.source << " " << c.target;
        // Folding hides differences of case in the FAT build, so the targets' own names are
        // compared once more as they stand.
        EXPECT_EQ(last_names(seen), last_names(c.pairs)) << c.source << " " << c.target;
        EXPECT_EQ(fop.announce_files, c.announce) << c.source;
    }
}

TEST_F(FopEngine, AFailureOrCtrlBreakEndsAWildcardWalk)
{
    for (const char *n : {"a1", "a2", "a3", "a4"})
        make_file(n);
    seen.clear();
    fail_on = 2;
    // The step's own code comes back unchanged, and a3 and a4 are not tried once the second call
    // has failed.
    EXPECT_EQ(fop_run_on_sources("a*", "C:\\x*", record), 13);
    EXPECT_EQ(seen.size(), 2u);
    seen.clear();
    fail_on = 0;
    // The break is pending before the walk starts, so it must be noticed ahead of the first step:
    // -5 and no pair recorded.
    kbd_set_break();
    EXPECT_EQ(fop_run_on_sources("a*", "C:\\x*", record), -5);
    EXPECT_TRUE(seen.empty());
}

}  // namespace
