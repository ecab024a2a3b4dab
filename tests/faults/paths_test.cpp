// Paths at the 255-character limit and one past it, for files and directories (8.3 names
// throughout, so both builds see the same paths): what is listed leads to that entry or to
// a clear refusal, never to a path cut short that names something else.
#include "base/settings.h"
#include "base/start.h"
#include "filelist/entry.h"
#include "filelist/find.h"
#include "filelist/listview.h"
#include "fileops/attr.h"
#include "fileops/fileops.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

namespace {

// 27 levels of 8-character names: "C:\D0000001\...\D0000027" is 245 characters.
constexpr int LEVELS = 27;

class FaultPaths : public AppTest {
protected:
    std::string dos_parent, host_parent;

    void SetUp() override
    {
        AppTest::SetUp();
        dos_parent = make_deep_dirs(LEVELS, &host_parent);
        ASSERT_EQ(dos_parent.size(), 245u);
    }

    void start_in_parent()
    {
        start({dos_parent});
        ASSERT_EQ(std::string(start_state.listed_dir), dos_parent);
    }

    const FileEntry *cursor_entry() const { return &entry_list.entries[list_view.top + list_view.row - 1]; }

};

TEST_F(FaultPaths, FilesAtTheLimitAndOnePastIt)
{
    static const struct {
        const char *name;
        size_t length;  // of the full path
    } CASES[] = {
        {"ABCDE.TXT", 255},
        {"ABCDEF.TXT", 256},
    };
    for (const auto &c : CASES)
        make_file(host_parent + "/" + c.name, c.name);
    start_in_parent();
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.name);
        std::string full = dos_parent + "\\" + c.name;
        ASSERT_EQ(full.size(), c.length);
        cursor_to(c.name, 20);
        std::string path = entry_path(cursor_entry(), cursor_entry()->name);
        if (c.length <= PATH_MAX_LEN) {
            EXPECT_EQ(path, full);
        } else {
            EXPECT_EQ(path, "") << "a path past the limit must not be cut to another one";
        }
    }
}

TEST_F(FaultPaths, DirectoriesAtTheLimitAndOnePastIt)
{
    // Up to 251 characters the directory's "\*.*" search fits the limit; from 252 on only the
    // directory does, and what it holds must be listed all the same.
    static const struct {
        const char *name;
        size_t length;
    } CASES[] = {
        {"A.DIR", 251},
        {"AB.DIR", 252},
        {"ABC.DIR", 253},
        {"ABCD.DIR", 254},
        {"ABCDE.DIR", 255},
        {"ABCDEF.DIR", 256},
    };
    for (const auto &c : CASES) {
        make_file(host_parent + "/" + c.name + "/INNER.TXT", "in");
        make_file(host_parent + "/" + c.name + "/OTHER.TXT", "other");
    }
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.name);
        std::string full = dos_parent + "\\" + c.name;
        ASSERT_EQ(full.size(), c.length);
        start_in_parent();
        cursor_to(c.name, 20);
        msg_box_clear_last();
        key(KEY_ENTER);
        std::string listed = start_state.listed_dir;
        // Entered whole, or refused with a message; never some other directory.
        if (listed == full) {
            EXPECT_LE(c.length, PATH_MAX_LEN);
            EXPECT_EQ(msg_box_last_text(), "");
            std::string names;
            for (int16_t i = 1; i <= entry_list.last; ++i)
                if (entry_list.entries[i].name)
                    names += std::string(entry_list.entries[i].name) + " ";
            EXPECT_EQ(names, "INNER.TXT OTHER.TXT ") << "the entered directory lists wrongly";
        } else {
            EXPECT_EQ(listed, dos_parent);
            EXPECT_NE(msg_box_last_text(), "") << "the refusal was not reported";
        }
        if (c.length > PATH_MAX_LEN) {
            EXPECT_EQ(listed, dos_parent);
        }
        list_free();
    }
}

TEST_F(FaultPaths, AFindListsTheFilesOfEveryDirectoryThatCanBeEntered)
{
    static const struct {
        const char *name;
        size_t length;
    } CASES[] = {
        {"A.DIR", 251},
        {"ABCD.DIR", 254},
        {"ABCDE.DIR", 255},
    };
    std::set<std::string> want;
    for (const auto &c : CASES) {
        make_file(host_parent + "/" + c.name + "/INNER.TXT", "in");
        std::string dir = dos_parent + "\\" + c.name;
        ASSERT_EQ(dir.size(), c.length);
        want.insert(dir);
    }
    start_in_parent();
    find_state.find_text[0] = '\0';
    ASSERT_EQ(find_files("INNER.*"), FIND_LISTING);
    std::set<std::string> dirs;
    for (int16_t i = 1; i <= entry_list.last; ++i) {
        const FileEntry &e = entry_list.entries[i];
        if (e.name && e.mark != MARK_REMOVED) {
            EXPECT_STREQ(e.name, "INNER.TXT");
            dirs.insert(spec_dir_of(e.spec_index));
        }
    }
    EXPECT_EQ(dirs, want);
    list_free();
}

TEST_F(FaultPaths, ADirectoryIsCopiedChangedAndErasedWholeWhereItsFilesPathsFit)
{
    // The directory's "\*.*" passes the limit from 252 characters on; a one-letter file in it
    // still has a path within the limit up to a directory of 253.
    static const struct {
        const char *name;
        size_t length;
        bool fits;   // F's own path is within the limit
    } CASES[] = {
        {"A.DIR", 251, true},
        {"AB.DIR", 252, true},
        {"ABC.DIR", 253, true},
        {"ABCD.DIR", 254, false},
    };
    make_dir("OUT");
    settings.all_attr = 0;
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.name);
        std::string dir = dos_parent + "\\" + c.name;
        ASSERT_EQ(dir.size(), c.length);
        std::string host_dir = host_parent + "/" + c.name;
        make_file(host_dir + "/F", c.name);
        std::remove(host("OUT/F").c_str());
        int16_t copied = fop_copy_command((dir + " C:\\OUT").c_str());
        if (c.fits) {
            EXPECT_EQ(copied, 0);
            EXPECT_EQ(exists("OUT/F") ? read_file("OUT/F") : "", c.name);
        } else {
            EXPECT_NE(copied, 0) << "a file whose path passes the limit was reported copied";
            EXPECT_FALSE(exists("OUT/F"));
        }
        int failure = -1;
        EXPECT_EQ(attr_apply(dir.c_str(), "+r", &failure), FILE_DIRECTORY);
        struct stat st {};
        ASSERT_EQ(::stat(host(host_dir + "/F").c_str(), &st), 0);
        if (c.fits) {
            EXPECT_EQ(failure, 0);
            EXPECT_EQ(st.st_mode & S_IWUSR, 0u) << "the change did not reach F";
            EXPECT_EQ(attr_apply(dir.c_str(), "-r", &failure), FILE_DIRECTORY);
        } else {
            EXPECT_EQ(failure, ENAMETOOLONG);
            EXPECT_NE(st.st_mode & S_IWUSR, 0u);
        }
        // "...\*.*, Are You Sure (Y/N)?" drops keys typed ahead: the answer comes later.
        headless_key_code('Y', headless_clock_now() + 10);
        int16_t erased = fop_erase_command(dir.c_str());
        if (c.fits) {
            EXPECT_EQ(erased, 0);
            EXPECT_FALSE(exists(host_dir + "/F"));
        } else {
            EXPECT_NE(erased, 0) << "a file whose path passes the limit was reported erased";
            EXPECT_TRUE(exists(host_dir + "/F"));
        }
    }
}

} // namespace
