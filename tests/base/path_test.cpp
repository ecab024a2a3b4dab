// The path helpers: joins, cuts and bounded copies.
#include "base/path.h"

#include "platform/dos.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct JoinCase {
    const char *dir;
    const char *name;
    const char *expected;
};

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

TEST(PathCut, CopyBoundedAlwaysTerminates)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    copy_bounded(sizeof out, "ABCDEF", out);
    EXPECT_STREQ(out, "ABC");
    copy_bounded(sizeof out, nullptr, out);
    EXPECT_STREQ(out, "");
}

} // namespace
