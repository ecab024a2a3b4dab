// Listings under changing and refusing file systems, on the headless back end: a directory
// that vanishes while it is listed or before it is entered, a listed file that becomes a
// directory, and directories that refuse to be listed or entered.
#include "base/start.h"
#include "filelist/entry.h"
#include "filelist/listview.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "support/app_fixture.h"
#include "support/entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class FaultListing : public AppTest {
protected:
    // The entry store is whole: every slot up to `last` is either removed or named, and the
    // cursor is on a listed slot.
    void expect_store_whole(const char *when)
    {
        ASSERT_LE(entry_list.last, entry_list.capacity) << when;
        for (int i = 1; i <= entry_list.last; ++i) {
            const FileEntry &e = entry_list.entries[i];
            if (e.mark != MARK_REMOVED) {
                EXPECT_NE(e.name, nullptr) << when << ": entry " << i;
            }
        }
        EXPECT_GE(list_view.row, 1) << when;
        EXPECT_GE(list_view.top, 1) << when;
        if (entry_list.last > 0) {
            EXPECT_LE(list_view.top + list_view.row - 1, entry_list.last) << when;
        }
    }
};

TEST_F(FaultListing, ADirectoryRemovedBeforeItIsEnteredKeepsTheListing)
{
    make_file("SUB/INNER.TXT");
    make_file("TOP.TXT");
    start();
    cursor_to("SUB");
    fs::remove_all(host("SUB"));
    msg_box_clear_last();
    key(KEY_ENTER);
    EXPECT_STREQ(start_state.listed_dir, "C:\\");
    EXPECT_NE(msg_box_last_text(), "") << "the failure was not reported";
    expect_store_whole("after Enter on the vanished directory");
}

TEST_F(FaultListing, TheListedDirectoryVanishingLeavesToTheParent)
{
    make_file("SUB/INNER.TXT");
    make_file("SUB/OTHER.TXT");
    make_file("TOP.TXT");
    start();
    cursor_to("SUB");
    key(KEY_ENTER);
    ASSERT_STREQ(start_state.listed_dir, "C:\\SUB");
    fs::remove_all(host("SUB"));
    key(KEY_DOWN);
    expect_store_whole("moving in the vanished directory");
    key(KEY_ESC);
    EXPECT_STREQ(start_state.listed_dir, "C:\\");
    EXPECT_EQ(test_index_of("SUB", NameMatch::CASE_BLIND), 0) << "the vanished directory is still listed";
    EXPECT_NE(test_index_of("TOP.TXT", NameMatch::CASE_BLIND), 0);
    expect_store_whole("back in the parent");
}

TEST_F(FaultListing, EscInARemovedDirectoryGoesToTheNearestOneLeftAndSaysSo)
{
    const int bottom = 24;
    static const struct {
        const char *removed;  // under C:, while C:\SUB\DEEP is listed
        const char *listed;   // after Esc
        const char *message;  // on the message line
    } CASES[] = {
        {"SUB/DEEP", "C:\\SUB", "C:\\SUB\\DEEP not found, showing C:\\SUB"},
        {"SUB", "C:\\", "C:\\SUB not found, showing C:\\"},
    };
    for (const auto &c : CASES) {
        make_file("SUB/DEEP/INNER.TXT");
        make_file("TOP.TXT");
        start({"C:\\SUB\\DEEP"});
        ASSERT_STREQ(start_state.listed_dir, "C:\\SUB\\DEEP") << c.removed;
        fs::remove_all(host(c.removed));
        key(KEY_ESC);
        EXPECT_STREQ(start_state.listed_dir, c.listed) << c.removed;
        EXPECT_NE(row(bottom).find(c.message), std::string::npos) << c.removed << ": " << row(bottom);
        expect_store_whole(c.removed);
        // The next key brings the labels back.
        key(KEY_DOWN);
        EXPECT_EQ(row(bottom).find("not found"), std::string::npos) << c.removed << ": " << row(bottom);
        list_free();
        fs::remove_all(host("SUB"));
        ASSERT_EQ(chdir(root.c_str()), 0);
    }
}

TEST_F(FaultListing, ChangeDriveToADriveWithoutItsDirectorySaysItIsNotReady)
{
    make_file("TOP.TXT");
    std::string d = add_drive('D');
    setenv("MERVO_DRIVES", drive_spec.c_str(), 1);
    fs::remove_all(d);
    ASSERT_EQ(chdir(root.c_str()), 0);
    headless_key_code(' ');  // the start-up warning on D: waits for a key
    start();
    static const struct {
        char letter;
        const char *message;
    } CASES[] = {
        {'D', "Drive D: is not ready"},
        {'Q', "Invalid Drive Specified"},
    };
    for (const auto &c : CASES) {
        msg_box_clear_last();
        // Esc at the root opens the main menu; D takes Change Drive.
        keys({KEY_ESC, 'D', c.letter, KEY_ENTER});
        run();
        EXPECT_EQ(msg_box_last_text(), c.message) << c.letter;
        EXPECT_STREQ(start_state.listed_dir, "C:\\") << c.letter;
        expect_store_whole("after Change Drive");
    }
}

TEST_F(FaultListing, AListedFileReplacedByADirectoryIsNotTakenForTheFile)
{
    make_file("ITEM", "old file");
    make_file("SUB/A.TXT");
    make_file("TOP.TXT");
    start();
    cursor_to("ITEM");
    fs::remove(host("ITEM"));
    make_file("ITEM/IN.TXT", "inner");
    key(KEY_ENTER);
    expect_store_whole("after Enter on the replaced entry");
    // Whatever Enter did, the directory's contents are untouched.
    EXPECT_EQ(read_file("ITEM/IN.TXT"), "inner");
    // Listing the directory again (in and out of SUB) shows the entry as a directory.
    if (std::strcmp(start_state.listed_dir, "C:\\") != 0)
        key(KEY_ESC);
    ASSERT_STREQ(start_state.listed_dir, "C:\\");
    cursor_to("SUB");
    key(KEY_ENTER);
    ASSERT_STREQ(start_state.listed_dir, "C:\\SUB");
    key(KEY_ESC);
    ASSERT_STREQ(start_state.listed_dir, "C:\\");
    int at = test_index_of("ITEM", NameMatch::CASE_BLIND);
    ASSERT_NE(at, 0);
    EXPECT_TRUE(entry_list.entries[at].attr & FILE_DIRECTORY);
}

// Refusals. As root (as in CI) file modes deny nothing, so the headless fault hooks refuse
// instead; elsewhere the real mode bits do.
class FaultRefusal : public FaultListing {
protected:
    // Makes LOCKED refuse `op`, starts, and presses Enter on it.
    void enter_refused(HeadlessOp op)
    {
        make_file("LOCKED/SECRET.TXT");
        make_file("TOP.TXT");
        if (::geteuid() == 0) {
            std::printf("[ NOTE     ] running as root: the refusal comes from the fault hooks\n");
            headless_errno_fault_set(op, EACCES, "/LOCKED");
        } else {
            // Without read permission the directory cannot be listed; without search
            // permission it cannot be entered.
            ASSERT_EQ(::chmod(host("LOCKED").c_str(), op == HeadlessOp::OPENDIR ? 0300 : 0600), 0);
        }
        start();
        cursor_to("LOCKED");
        msg_box_clear_last();
        key(KEY_ENTER);
    }

    void TearDown() override
    {
        ::chmod(host("LOCKED").c_str(), 0755);
        FaultListing::TearDown();
    }
};

TEST_F(FaultRefusal, ADirectoryThatRefusesToBeListedIsReported)
{
    enter_refused(HeadlessOp::OPENDIR);
    EXPECT_NE(msg_box_last_text().find("LOCKED"), std::string::npos) << msg_box_last_text();
    EXPECT_NE(msg_box_last_text().find("denied"), std::string::npos) << msg_box_last_text();
    EXPECT_EQ(test_index_of("SECRET.TXT", NameMatch::CASE_BLIND), 0);
    expect_store_whole("after the refusal");
}

TEST_F(FaultRefusal, ADirectoryThatRefusesToBeEnteredKeepsTheListing)
{
    enter_refused(HeadlessOp::CHDIR);
    EXPECT_STREQ(start_state.listed_dir, "C:\\");
    EXPECT_NE(msg_box_last_text(), "") << "the refusal was not reported";
    EXPECT_EQ(test_index_of("SECRET.TXT", NameMatch::CASE_BLIND), 0);
    EXPECT_NE(test_index_of("TOP.TXT", NameMatch::CASE_BLIND), 0);
    expect_store_whole("after the refusal");
}

} // namespace
