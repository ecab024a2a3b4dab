// The path helpers: joins, cuts and bounded copies.
#include "base/path.h"

#include "platform/dos.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks joining, cutting and bounded copying of paths against literal expected strings. Tables
// hold the inputs with their results, and the loops stream the input into each failure message,
// since one test covers many rows.
struct JoinCase {
    const char *dir;
    const char *name;
    const char *expected;
};

// A backslash goes in only after a non-empty directory that ends in neither a colon nor a
// backslash, so "C:" stays drive-relative.
static const JoinCase JOIN_CASES[] = {
    {"C:", "X", "C:X"},
    {"C:\\", "X", "C:\\X"},
    {"C:\\D", "X", "C:\\D\\X"},
    {"", "X", "X"},
    {"C:\\D\\", "*.*", "C:\\D\\*.*"},
};

TEST(PathJoin, TableOfDirectoriesAndNames)
{
    for (const JoinCase &c : JOIN_CASES) {
        char out[PATH_BUF];
        EXPECT_EQ(path_join(c.dir, c.name, out), 0) << c.dir << " + " << c.name;
        EXPECT_STREQ(out, c.expected) << c.dir << " + " << c.name;
    }
}

TEST(PathJoin, TooLongGivesEmptyResultNotAShortenedPath)
{
    // 253 characters plus a backslash and the 8 of NAME.TXT make 262, too many for PATH_BUF; the
    // 240 case needs 252 and a terminator.
    std::string dir = "C:\\" + std::string(250, 'D');
    char out[PATH_BUF];
    EXPECT_EQ(path_join(dir.c_str(), "NAME.TXT", out), 1);
    EXPECT_STREQ(out, "");
    std::string fits = "C:\\" + std::string(240, 'D');
    EXPECT_EQ(path_join(fits.c_str(), "NAME.TXT", out), 0);
    EXPECT_EQ(std::string(out), fits + "\\NAME.TXT");
}

struct CutCase {
    const char *path;
    const char *dir;
    const char *name;
};

// The cut drops the separator even at the root, so "C:\\X" and "C:X" both give "C:".
static const CutCase CUT_CASES[] = {
    {"C:\\D\\X.TXT", "C:\\D", "X.TXT"},
    {"C:\\X", "C:", "X"},
    {"C:X", "C:", "X"},
    {"D/E/F", "D/E", "F"},
    {"NAME", "", "NAME"},
    {"C:\\", "C:", ""},
};

TEST(PathCut, DirOfAndNameOf)
{
    for (const CutCase &c : CUT_CASES) {
        char out[PATH_BUF];
        dir_of(c.path, out);
        EXPECT_STREQ(out, c.dir) << c.path;
        EXPECT_STREQ(name_of(c.path), c.name) << c.path;
    }
}

TEST(PathCut, LongPathsLoseTheirStartNeverTheirLastComponent)
{
    static const struct {
        const char *path;
        size_t width;
        const char *shown;
    } CASES[] = {
        {"C:\\short", 20, "C:\\short"},
        {"C:\\exactly\\twenty", 20, "C:\\exactly\\twenty"},
        {"C:\\top\\middle\\deep\\dir", 16, "...\\deep\\dir"},
        {"C:\\top\\middle\\deep\\dir", 13, "...\\deep\\dir"},
        {"C:\\top\\middle\\deep\\dir", 11, "...\\dir"},
        // One component longer than the width: its end is kept.
        {"C:\\a\\averyveryverylongname", 10, "...ongname"},
        {"C:\\a\\b", 2, "...b"},
    };
    for (const auto &c : CASES) {
        std::string shown = path_cut_start(c.path, c.width);
        EXPECT_EQ(shown, c.shown) << c.path << " in " << c.width;
        // "..." and one character need four columns, so width 2 still yields "...b".
        EXPECT_LE(shown.size(), c.width < 4 ? 4 : c.width) << c.path;
    }
}

TEST(PathCut, CopyBoundedAlwaysTerminates)
{
    // Filled with non-zero bytes so that the terminator has to come from the copy.
    char out[4] = {'x', 'x', 'x', 'x'};
    copy_bounded(sizeof out, "ABCDEF", out);
    EXPECT_STREQ(out, "ABC");
    copy_bounded(sizeof out, nullptr, out);
    EXPECT_STREQ(out, "");
}

}  // namespace
