// The splitting of file specifications on a temporary drive.
#include "filelist/path.h"
#include "platform/build.h"

#include "platform/dos.h"
#include "platform/utext.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PathSplitTest : public TempDriveTest {};

TEST_F(PathSplitTest, SplitsSpecificationsOnTheDrive)
{
    make_file("sub/notes.txt");
    make_file("top.txt");
    struct SplitCase {
        const char *text;
        int result;
        const char *dir;
        const char *name;
    };
    static const SplitCase CASES[] = {
        {"C:\\", 0, "C:\\", "*.*"},
        {"C:\\SUB", 0, "C:\\sub", "*.*"},          // a directory lists with "*.*"
        {"sub", 0, "C:\\sub", "*.*"},
        {"C:\\sub\\*.txt  ", 0, "C:\\sub", "*.TXT"},
        {"top.txt", 0, "C:\\", "TOP.TXT"},
        {"C:\\sub\\*.doc", -2, "C:\\sub", "*.DOC"},  // nothing matches
        {"Q:\\*.*", -1, "", ""},                   // a drive that is not mapped
    };
    // The FAT build spells the directory by its 8.3 name.
    const std::string sub = FAT_BUILD ? "C:\\SUB" : "C:\\sub";
    for (const SplitCase &c : CASES) {
        char text[PATH_BUF], cur[PATH_BUF], dir[PATH_BUF], name[PATH_BUF];
        copy_bounded(sizeof text, c.text, text);
        EXPECT_EQ(path_split(text, cur, dir, name), c.result) << c.text;
        EXPECT_STREQ(cur, "C:\\") << c.text;
        if (c.result != -1) {
            EXPECT_EQ(dir, std::string(c.dir) == "C:\\sub" ? sub : std::string(c.dir)) << c.text;
            // Existing names come back spelled as stored.
            EXPECT_EQ(utext_icmp(name, c.name), 0) << c.text << ": " << name;
        }
    }
}

TEST_F(PathSplitTest, HiddenFilesDoNotCountAsAMatch)
{
    make_file(".hidden");
    char text[PATH_BUF] = ".HIDDEN", cur[PATH_BUF], dir[PATH_BUF], name[PATH_BUF];
    EXPECT_EQ(path_split(text, cur, dir, name), -2);
}

} // namespace
