// The disk-wide find on the headless screen: exact names in the listing, elsewhere and
// nowhere, pattern searches over several directories, the FIND command's forms, Esc in the
// progress box, the walk's limits (links, unreadable directories, *ENTRIES) and the find
// listing left with Esc.
#include "base/settings.h"
#include "base/start.h"
#include "filelist/find.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/progress.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Found = std::set<std::pair<std::string, std::string>>;  // directory, name

class FindTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        msg_box_clear_last();
    }
    void TearDown() override
    {
        headless_errno_fault_clear();
        AppTest::TearDown();
    }

    // The drive of most cases: matches in the root, one and two levels down.
    void make_tree()
    {
        make_file("README.TXT", "r");
        make_file("ROOTONLY.DAT", "ro");
        make_file("A.BAK", "a");
        make_file("SUB/X.BAK", "xx");
        make_file("SUB/DEEP/NOTE.BAK", "note");
        make_file("OTHER/Y.BAK", "yyyyyyyy");
        make_file("OTHER/HIT.DAT", "h");
        make_file("OTHER/README.TXT", "other readme");
    }

    Found listed()
    {
        Found out;
        for (int16_t i = 1; i <= entry_list.last; ++i) {
            const FileEntry &e = entry_list.entries[i];
            if (e.name && e.mark != MARK_REMOVED)
                out.insert({spec_dir_of(e.spec_index), e.name});
        }
        return out;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (int16_t i = 1; i <= entry_list.last; ++i)
            out.push_back(entry_list.entries[i].name ? entry_list.entries[i].name : "-");
        return out;
    }
};

TEST_F(FindTest, AnExactNameInTheListingPutsTheCursorThereWithoutASearch)
{
    make_tree();
    launch();
    run();
    EXPECT_EQ(find_files("readme.txt"), FIND_IN_LIST);
    EXPECT_FALSE(progress_state.open || progress_state.shown) << "the disk was not searched";
    run();
    EXPECT_STREQ(current_name(), "README.TXT");
    EXPECT_STREQ(start_state.listed_dir, "C:\\");
}

struct CommandCase {
    const char *start_dir;   // listed at the start ("" for the root)
    const char *command;     // typed into the cursor row
    const char *listed_dir;  // the listed directory afterwards
    const char *cursor;      // the cursor entry afterwards
    const char *row_text;    // the start of the command field of the cursor row, or null
};

// The FIND command with "=": found elsewhere (the directory changes), found only in the
// root, found nowhere, and an empty name.
static const CommandCase COMMAND_CASES[] = {
    {"", "/FIND=HIT.DAT", "C:\\OTHER", "HIT.DAT", nullptr},
    {"SUB\\DEEP", "/find=rootonly.dat", "C:\\", "ROOTONLY.DAT", nullptr},
    {"SUB", "/FIND=NOTE.BAK  ", "C:\\SUB\\DEEP", "NOTE.BAK", nullptr},
    {"", "/FIND=NOSUCH.TXT", "C:\\", nullptr, "*rc=-8 Source Not Found"},
    {"", "/FIND=", "C:\\", nullptr, "*rc=-2 Illegal Argument"},
    {"", "/FIND=   ", "C:\\", nullptr, "*rc=-2 Illegal Argument"},
};

TEST_F(FindTest, TheFindCommandWithANameGoesToTheFileOrReportsWhyNot)
{
    make_tree();
    for (const CommandCase &c : COMMAND_CASES) {
        SCOPED_TRACE(c.command);
        std::string dir = std::string("C:\\") + c.start_dir;
        ASSERT_EQ(dos_ch_dir(dir.c_str()), 0);
        launch();
        run();
        int16_t before = entry_list.last;
        text(c.command);
        headless_key_code(KEY_ENTER);
        run();
        EXPECT_STREQ(start_state.listed_dir, c.listed_dir);
        EXPECT_EQ(scan_state.find_listing, 0);
        if (c.cursor) {
            EXPECT_STREQ(current_name(), c.cursor);
        }
        if (c.row_text) {
            EXPECT_EQ(entry_list.last, before) << "the listing is kept";
            EXPECT_NE(row(list_view.row).find(c.row_text), std::string::npos)
                << headless_screen_dump();
        }
        list_free();
        ASSERT_EQ(dos_ch_dir("C:\\"), 0);
    }
}

TEST_F(FindTest, APatternListsEveryMatchOfTheDriveWithItsOwnDirectory)
{
    make_tree();
    launch();
    run();
    EXPECT_EQ(find_files("*.bak"), FIND_LISTING);
    EXPECT_EQ(listed(), (Found{{"C:\\", "A.BAK"},
                               {"C:\\OTHER", "Y.BAK"},
                               {"C:\\SUB", "X.BAK"},
                               {"C:\\SUB\\DEEP", "NOTE.BAK"}}));
    // Depth first, the files of a directory before its subdirectories.
    EXPECT_EQ(names(), (std::vector<std::string>{"A.BAK", "Y.BAK", "X.BAK", "NOTE.BAK"}));
    EXPECT_EQ(entry_list.live, 4);
    EXPECT_EQ(scan_state.find_listing, 1);
    EXPECT_EQ(list_layout_state.displayed_total, 1 + 8 + 2 + 4);
    EXPECT_EQ(list_main.tag_total_active, 0);
    EXPECT_STREQ(start_state.listed_dir, "C:\\") << "the current directory stays";
    run();
    EXPECT_NE(row(0).find("C:\\"), std::string::npos) << row(0);
    // The status line shows the directory of the entry under the cursor.
    headless_key_code(KEY_DOWN);
    headless_key_code(KEY_DOWN);
    headless_key_code(KEY_DOWN);
    run();
    EXPECT_STREQ(current_name(), "NOTE.BAK");
    EXPECT_NE(row(0).find("C:\\SUB\\DEEP"), std::string::npos) << row(0);
}

TEST_F(FindTest, AFindListingLeftWithEscListsTheDirectoryAgain)
{
    make_tree();
    launch();
    run();
    ASSERT_EQ(find_files("*.BAK"), FIND_LISTING);
    headless_key_code(KEY_ESC);
    run();
    EXPECT_EQ(scan_state.find_listing, 0);
    EXPECT_STREQ(start_state.listed_dir, "C:\\");
    Found want = {{"C:\\", "README.TXT"}, {"C:\\", "ROOTONLY.DAT"}, {"C:\\", "A.BAK"},
                  {"C:\\", "SUB"}, {"C:\\", "OTHER"}};
    EXPECT_EQ(listed(), want);
}

TEST_F(FindTest, NoMatchKeepsTheListing)
{
    make_tree();
    launch();
    run();
    std::vector<std::string> before = names();
    EXPECT_EQ(find_files("*.ZZZ"), ERR_SOURCE_NOT_FOUND);
    EXPECT_EQ(find_files("NOTHERE.TXT"), ERR_SOURCE_NOT_FOUND);
    EXPECT_EQ(names(), before);
    EXPECT_EQ(scan_state.find_listing, 0);
    EXPECT_EQ(list_main.goto_name[0], '\0');
}

TEST_F(FindTest, EscDuringAPatternSearchKeepsTheMatchesFoundSoFar)
{
    // More matches in the root than the progress box counts before it looks at the keys.
    for (int i = 0; i < 60; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "M%02d.BAK", i);
        make_file(name, "m");
    }
    make_file("SUB/LATER.BAK", "later");
    launch();
    run();
    headless_key_code(KEY_ESC);
    EXPECT_EQ(find_files("*.BAK"), FIND_LISTING);
    EXPECT_EQ(headless_input_pending(), 0u) << "the Esc was taken";
    EXPECT_EQ(entry_list.live, static_cast<int16_t>(PROGRESS_STEP));
    EXPECT_EQ(scan_state.find_listing, 1);
    EXPECT_EQ(listed().count({"C:\\SUB", "LATER.BAK"}), 0u) << "the walk ended at the Esc";
    EXPECT_FALSE(progress_state.drawn);
}

TEST_F(FindTest, EscBeforeAnyMatchKeepsTheListing)
{
    // A directory is counted first, and the box looks at the keys at once.
    make_dir("AAA");
    make_file("AAA/LATE.BAK");
    make_file("B.TXT");
    launch();
    run();
    std::vector<std::string> before = names();
    headless_key_code(KEY_ESC);
    EXPECT_EQ(find_files("*.BAK"), FIND_ESC_EMPTY);
    EXPECT_EQ(names(), before);
    headless_key_code(KEY_ESC);
    EXPECT_EQ(find_files("LATE.BAK"), ERR_USER_INTERRUPT);
    EXPECT_EQ(list_main.goto_name[0], '\0');
    EXPECT_STREQ(start_state.listed_dir, "C:\\");
}

TEST_F(FindTest, TheWalkPassesDirectoryLinksAndUnreadableDirectories)
{
    make_tree();
    std::filesystem::create_directory_symlink(host(""), host("LOOP"));
    std::filesystem::create_directory_symlink(host("SUB"), host("ALIAS"));
    headless_errno_fault_set(SeamOp::OPENDIR, EACCES, "/OTHER");
    launch();
    run();
    EXPECT_EQ(find_files("*.BAK"), FIND_LISTING);
    EXPECT_EQ(listed(), (Found{{"C:\\", "A.BAK"}, {"C:\\SUB", "X.BAK"},
                               {"C:\\SUB\\DEEP", "NOTE.BAK"}}));
    EXPECT_EQ(msg_box_last_text(), "") << "an unreadable directory is skipped quietly";
}

TEST_F(FindTest, AListingThatReachesTheEntriesLimitSaysSoAndKeepsWhatFits)
{
    for (int i = 0; i < 505; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "MANY/F%03d.BAK", i);
        make_file(name);
    }
    launch();
    run();
    // The smallest capacity, which the search takes at its first match.
    settings.entries = 500;
    EXPECT_EQ(find_files("*.BAK"), FIND_LISTING);
    // The list shows at once: the message line says what happened, no box waits.
    EXPECT_EQ(msg_box_last_text(), "");
    EXPECT_EQ(scan_state.message, "The first 500 matches are shown: raise *ENTRIES in MERVO.PRO");
    EXPECT_EQ(entry_list.live, 500);
    EXPECT_EQ(scan_state.find_listing, 1);
}

// A directory of 505 files listed with room for 500: the names the search hands out last
// lie past the limit, and Find says so instead of claiming to have found them.
static const CommandCase PAST_LIMIT_CASES[] = {
    {"BIG", "/FIND=F003.DAT", "C:\\BIG", "F003.DAT", nullptr},
    {"BIG", "/FIND=F504.DAT", "C:\\BIG", nullptr, "*rc=-30 Past *ENTRIES Limit"},
    {"", "/FIND=F504.DAT", "C:\\", nullptr, "*rc=-30 Past *ENTRIES Limit"},
    {"", "/FIND=F499.DAT", "C:\\BIG", "F499.DAT", nullptr},
};

TEST_F(FindTest, AFilePastTheEntriesLimitIsReportedNotFound)
{
    for (int i = 0; i < 505; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "BIG/F%03d.DAT", i);
        make_file(name);
    }
    for (const CommandCase &c : PAST_LIMIT_CASES) {
        SCOPED_TRACE(std::string(c.start_dir) + " " + c.command);
        std::string dir = std::string("C:\\") + c.start_dir;
        ASSERT_EQ(dos_ch_dir(dir.c_str()), 0);
        launch({"/*ENTRIES=500"});
        run();
        ASSERT_EQ(settings.entries, 500);
        text(c.command);
        headless_key_code(KEY_ENTER);
        run();
        EXPECT_STREQ(start_state.listed_dir, c.listed_dir);
        if (c.cursor) {
            EXPECT_STREQ(current_name(), c.cursor);
        }
        if (c.row_text) {
            EXPECT_NE(row(list_view.row).find(c.row_text), std::string::npos)
                << headless_screen_dump();
        }
        list_free();
        ASSERT_EQ(dos_ch_dir("C:\\"), 0);
    }
}

TEST_F(FindTest, TheFilesMenuAsksForTheTextAndOffersItAgain)
{
    make_tree();
    launch();
    run();
    // Esc at the root opens the main menu; F opens Files and F again its Find item.
    headless_key_code(KEY_ESC);
    text("FF*.BAK");
    headless_key_code(KEY_ENTER);
    run();
    EXPECT_EQ(scan_state.find_listing, 1) << headless_screen_dump();
    EXPECT_EQ(entry_list.live, 4);
    EXPECT_STREQ(find_state.find_text, "*.BAK");

    // Back in the directory; the dialog holds the last text, Enter searches it again.
    headless_key_code(KEY_ESC);
    run();
    ASSERT_EQ(scan_state.find_listing, 0);
    headless_key_code(KEY_ESC);
    text("FF");
    headless_key_code(KEY_ENTER);
    run();
    EXPECT_EQ(scan_state.find_listing, 1) << headless_screen_dump();
    EXPECT_EQ(entry_list.live, 4);
}

TEST_F(FindTest, TheFilesMenuGoesToAFileInAnotherDirectory)
{
    make_tree();
    launch();
    run();
    headless_key_code(KEY_ESC);
    text("FFhit.dat");
    headless_key_code(KEY_ENTER);
    run();
    EXPECT_STREQ(start_state.listed_dir, "C:\\OTHER");
    EXPECT_STREQ(current_name(), "HIT.DAT");
}

TEST_F(FindTest, TheFindCommandWithoutANameOpensTheDialogAndEscThereDoesNothing)
{
    make_tree();
    launch();
    run();
    std::vector<std::string> before = names();
    text("/FIND");
    headless_key_code(KEY_ENTER);
    headless_key_code(KEY_ESC);
    run();
    EXPECT_EQ(names(), before);
    EXPECT_EQ(scan_state.find_listing, 0);
    text("/FIND");
    headless_key_code(KEY_ENTER);
    text("*.DAT");
    headless_key_code(KEY_ENTER);
    run();
    EXPECT_EQ(listed(), (Found{{"C:\\", "ROOTONLY.DAT"}, {"C:\\OTHER", "HIT.DAT"}}));
}

TEST_F(FindTest, TheSearchTextTakesTheCursorFilesNameWithDollarTokens)
{
    make_tree();
    make_file("OTHER/A.OLD", "old");
    launch();
    run();
    // The cursor is on A.BAK, the first entry of the sorted root.
    ASSERT_STREQ(current_name(), "A.BAK");
    text("/FIND=$N.OLD");
    headless_key_code(KEY_ENTER);
    run();
    EXPECT_STREQ(find_state.find_text, "$N.OLD") << "the text is kept as typed";
    EXPECT_STREQ(start_state.listed_dir, "C:\\OTHER");
    EXPECT_STREQ(current_name(), "A.OLD");
}

}  // namespace
