// The commands that open MERVO's own file dialogs from a row or a key (/COPY, /MOVE, /ERASE,
// /MKDIR) on the headless screen: each opens its dialog once, for the row's file or for
// all tagged files and rows of the same command; and the reason every failed row shows.
#include "base/settings.h"
#include "base/start.h"
#include "commands/cmdrun.h"
#include "commands/cmdtable.h"
#include "commands/enter.h"
#include "commands/pfkeys.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "fileops/fileops.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "support/app_fixture.h"
#include "support/entries.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int KEY_F5 = KEY_F1 - 4;

class FileDialogCmdTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        pass_bound = 400;
        pass_must_end = true;
    }
    void TearDown() override
    {
        headless_write_fault_clear();
        headless_errno_fault_clear();
        fop_ops.shell = nullptr;
        pf.flush_mode = 1;
        AppTest::TearDown();
    }

    // Types `command` into the row of `name` (stored once the cursor leaves or Enter runs).
    void type(const std::string &name, const std::string &command)
    {
        go(name);
        text(command);
        run();
    }
    void tag(const std::string &name)
    {
        int16_t i = test_index_of(name, NameMatch::CASE_BLIND);
        ASSERT_GT(i, 0) << name;
        entry_list.entries[i].mark = MARK_TAGGED;
    }
    std::string command_of(const std::string &name)
    {
        int16_t i = test_index_of(name, NameMatch::CASE_BLIND);
        const char *c = i ? entry_list.entries[i].command : nullptr;
        return c ? c : "";
    }
    int tagged() const
    {
        int n = 0;
        for (int16_t i = 1; i <= entry_list.last; ++i)
            n += entry_list.entries[i].mark == MARK_TAGGED;
        return n;
    }
};

// What a dialog is asked and what it must have done to A.TXT, B.TXT and C.TXT (OUT is a
// directory beside them).
enum class Op { COPY, MOVE, ERASE };

struct DialogCase {
    const char *what;
    Op op;
    const char *command;     // the key's command (or the typed one)
    bool by_key;             // F5 pressed on A.TXT; else typed into the rows below and Enter
    std::vector<const char *> typed_in;  // the rows that hold the command when typed
    std::vector<const char *> tags;      // the files tagged first
    std::vector<const char *> done;      // the files the dialog acted on
};

TEST_F(FileDialogCmdTest, EachDialogCommandOpensOnceForTheRowOrForTheTaggedFiles)
{
    static const DialogCase CASES[] = {
        {"copy, the row's file", Op::COPY, "/COPY", true, {}, {}, {"A.TXT"}},
        // With files tagged the dialog is for them, as the question says ("all tagged
        // files"); the key's row counts only when it is tagged itself.
        {"copy, a tagged file besides", Op::COPY, "/COPY", true, {}, {"C.TXT"}, {"C.TXT"}},
        {"copy, the row tagged too", Op::COPY, "/COPY", true, {}, {"A.TXT", "C.TXT"}, {"A.TXT", "C.TXT"}},
        {"copy, typed into two rows", Op::COPY, "/COPY", false, {"A.TXT", "C.TXT"}, {}, {"A.TXT", "C.TXT"}},
        {"copy, a key reference typed into two rows", Op::COPY, "/F5", false, {"B.TXT", "C.TXT"}, {},
         {"B.TXT", "C.TXT"}},
        {"move, the row's file", Op::MOVE, "/MOVE", true, {}, {}, {"A.TXT"}},
        {"move, tagged files", Op::MOVE, "/MOVE", true, {}, {"B.TXT", "C.TXT"}, {"B.TXT", "C.TXT"}},
        {"erase, the row's file", Op::ERASE, "/ERASE", true, {}, {}, {"A.TXT"}},
        {"erase, tagged files", Op::ERASE, "/ERASE", true, {}, {"B.TXT"}, {"B.TXT"}},
        {"erase, typed into a row besides a tagged file", Op::ERASE, "/ERASE", false, {"C.TXT"},
         {"B.TXT"}, {"B.TXT"}},
        {"erase, typed into two rows", Op::ERASE, "/ERASE", false, {"B.TXT", "C.TXT"}, {}, {"B.TXT", "C.TXT"}},
    };
    static const char *const FILES[] = {"A.TXT", "B.TXT", "C.TXT"};
    make_dir("OUT");
    for (const char *f : FILES)
        make_file(f, f);
    start();
    for (const DialogCase &c : CASES) {
        for (const char *f : FILES) {
            make_file(f, f);
            std::remove(host(std::string("OUT/") + f).c_str());
        }
        scan_listing(SCAN_RESET_SPEC);
        list_main_reset();
        // F5 is the case's command; /F5 typed into a row stands for the copy dialog's.
        std::string key = std::string(c.command) == "/F5" ? "/COPY" : c.command;
        ASSERT_EQ(pf_define(0, ("5 (CPY) " + key).c_str()), 0) << c.what;
        for (const char *f : c.tags)
            tag(f);
        if (c.by_key) {
            go("A.TXT");
            keys({KEY_F5});
        } else {
            for (const char *f : c.typed_in)
                type(f, c.command);
            keys({KEY_ENTER});
        }
        // The one answer of the one dialog: a target, or Enter on the question's "Y".
        if (c.op != Op::ERASE)
            text("OUT");
        keys({KEY_ENTER});
        run();
        for (const char *f : FILES) {
            bool acted = false;
            for (const char *d : c.done)
                acted |= std::strcmp(d, f) == 0;
            bool in_out = exists(std::string("OUT/") + f), here = exists(f);
            switch (c.op) {
            case Op::COPY:
                EXPECT_EQ(in_out, acted) << c.what << ": " << f;
                EXPECT_TRUE(here) << c.what << ": " << f;
                break;
            case Op::MOVE:
                EXPECT_EQ(in_out, acted) << c.what << ": " << f;
                EXPECT_EQ(here, !acted) << c.what << ": " << f;
                break;
            case Op::ERASE:
                EXPECT_EQ(here, !acted) << c.what << ": " << f;
                break;
            }
            // The list follows the files: an erased or moved file is no longer listed.
            if (c.op != Op::COPY) {
                EXPECT_EQ(test_index_of(f, NameMatch::CASE_BLIND) != 0, !acted) << c.what << ": " << f;
            }
            EXPECT_EQ(command_of(f), "") << c.what << ": " << f;
        }
        EXPECT_EQ(tagged(), 0) << c.what;
        EXPECT_EQ(headless_input_pending(), 0u) << c.what << ": a dialog was left waiting";
    }
}

TEST_F(FileDialogCmdTest, ACopyOntoAnExistingFileAsksReplaceSkipOrAll)
{
    static const struct {
        const char *what;
        int answer;
        bool replaced;
    } CASES[] = {
        {"replace", 'r', true},
        {"skip", 's', false},
        {"all", 'a', true},
        {"Esc", KEY_ESC, false},
    };
    make_dir("OUT");
    make_file("A.TXT", "new");
    start();
    ASSERT_EQ(pf_define(0, "5 (CPY) /COPY"), 0);
    for (const auto &c : CASES) {
        make_file("OUT/A.TXT", "old");
        go("A.TXT");
        keys({KEY_F5});
        text("OUT");
        keys({KEY_ENTER});
        // The question drops the keys typed ahead of it: the answer comes later.
        headless_key_code(c.answer, headless_clock_now() + 100);
        run();
        EXPECT_EQ(read_file("OUT/A.TXT"), c.replaced ? "new" : "old") << c.what;
        EXPECT_EQ(headless_input_pending(), 0u) << c.what;
    }
}

TEST_F(FileDialogCmdTest, TheMakeDirectoryDialogMakesListsAndGoesToTheDirectory)
{
    make_file("A.TXT");
    make_dir("SUB");
    start();
    ASSERT_EQ(pf_define(0, "7 (MKD) /MKDIR"), 0);
    static const struct {
        const char *what;
        const char *answer;
        const char *made;     // the directory that must exist afterwards, "" none
        const char *message;  // the start of the box's text, "" none
    } CASES[] = {
        {"a plain name", "NEW", "NEW", ""},
        {"a quoted name with a blank", "\"TWO WORDS\"", "TWO WORDS", ""},
        {"below a subdirectory", "SUB\\DEEP", "SUB/DEEP", ""},
        {"a name that exists", "SUB", "", "Make Directory Error: C:\\SUB (File exists)"},
        {"Esc", "", "", ""},
    };
    for (const auto &c : CASES) {
        msg_box_clear_last();
        go("A.TXT");
        keys({KEY_F1 - 6});
        if (c.answer[0]) {
            text(c.answer);
            keys({KEY_ENTER});
        } else {
            keys({KEY_ESC});
        }
        run();
        if (c.made[0]) {
            EXPECT_TRUE(std::filesystem::is_directory(host(c.made))) << c.what;
            // A directory of the listed one is listed with the cursor on it.
            if (!std::strchr(c.made, '/') && !FAT_BUILD) {
                EXPECT_NE(test_index_of(c.made, NameMatch::CASE_BLIND), 0) << c.what;
                EXPECT_STREQ(current_name(), c.made) << c.what;
            }
        }
        EXPECT_EQ(msg_box_last_text().rfind(c.message, 0), 0u) << c.what << ": " << msg_box_last_text();
        if (!c.message[0]) {
            EXPECT_EQ(msg_box_last_text(), "") << c.what;
        }
        EXPECT_EQ(headless_input_pending(), 0u) << c.what;
    }
}

TEST_F(FileDialogCmdTest, TheDialogsAreRefusedInAnArchiveListing)
{
    // An archive listing is no directory: each dialog says so and changes nothing.
    make_file("A.TXT");
    start();
    int16_t saved = entry_list.mode;
    entry_list.mode = LIST_MODE_ZIP;
    for (const char *command : {"/COPY", "/MOVE", "/ERASE", "/MKDIR"}) {
        msg_box_clear_last();
        std::string piece = command;
        cmd_dispatch(1, &entry_list.entries[1], piece, false);
        EXPECT_EQ(msg_box_last_text(), "Not valid for archive files!") << command;
    }
    entry_list.mode = saved;
    EXPECT_TRUE(exists("A.TXT"));
}

TEST_F(FileDialogCmdTest, EveryFailedCodeHasItsReasonText)
{
    static const struct {
        int code;
        CmdOrigin origin;
        bool read_only;
        const char *want;
    } CASES[] = {
        {-8, CmdOrigin::BUILTIN, false, "*rc=-8 Source Not Found"},
        {-5, CmdOrigin::PROGRAM, false, "*rc=-5 User Interrupted"},
        {-7, CmdOrigin::BUILTIN, false, "*rc=-7 Target WRITE Error"},
        {-4, CmdOrigin::BUILTIN, true, "*rc=-4 Target OPEN Error (read-only file)"},
        {-8, CmdOrigin::BUILTIN, true, "*rc=-8 Source Not Found"},
        {EACCES, CmdOrigin::BUILTIN, true, "*rc=13 Permission denied (read-only file)"},
        {EACCES, CmdOrigin::BUILTIN, false, "*rc=13 Permission denied"},
        {EEXIST, CmdOrigin::BUILTIN, false, "*rc=17 File exists"},
        {ENOSPC, CmdOrigin::BUILTIN, false, "*rc=28 No space left on device"},
        {ERROR_ACCESS_DENIED, CmdOrigin::BUILTIN_OS2, true, "*rc=5 Access denied (read-only file)"},
        {112, CmdOrigin::BUILTIN_OS2, false, "*rc=112 Disk Full"},
        {1, CmdOrigin::PROGRAM, false, "*rc=1 Program Failed"},
        {13, CmdOrigin::PROGRAM, true, "*rc=13 Program Failed"},
        {126, CmdOrigin::PROGRAM, false, "*rc=126 Not Executable"},
        {127, CmdOrigin::PROGRAM, false, "*rc=127 Command Not Found"},
        {9, CmdOrigin::SIGNAL, false, "*rc=9 Ended by Signal"},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(cmd_failure_text(c.code, c.origin, c.read_only), c.want) << c.code;
}

TEST_F(FileDialogCmdTest, ARowRefusedOnAReadOnlyFileSaysReadOnly)
{
    const std::string copy_refused = FAT_BUILD ? "*rc=-4 Target OPEN Error" : "*rc=5 Access denied";
    static const struct {
        const char *row;      // the row the command is typed into
        const char *command;
        std::string want;     // the row's text afterwards
    } CASES[] = {
        {"RO.TXT", "del /", "*rc=13 Permission denied (read-only file)"},
        {"A.TXT", "copy / OUT", copy_refused + " (read-only file)"},
        {"A.TXT", "copy / OUT\\A.TXT", copy_refused + " (read-only file)"},
        {"A.TXT", "copy / RO.TXT", copy_refused + " (read-only file)"},
    };
    make_file("RO.TXT", "keep");
    make_file("A.TXT", "a");
    make_file("OUT/A.TXT", "old");
    ASSERT_EQ(dos_set_file_mode("C:\\RO.TXT", FILE_READONLY), 0);
    ASSERT_EQ(dos_set_file_mode("C:\\OUT\\A.TXT", FILE_READONLY), 0);
    start();
    pf.flush_mode = 0;
    for (const auto &c : CASES) {
        type(c.row, c.command);
        keys({KEY_ENTER});
        run();
        EXPECT_EQ(command_of(c.row), c.want) << c.command;
        list_set_command(&entry_list.entries[test_index_of(c.row, NameMatch::CASE_BLIND)], "");
    }
    // A read-only source is no reason for a copy to fail: the hint is for the target alone.
    type("RO.TXT", "copy / NODIR\\X.TXT");
    keys({KEY_ENTER});
    run();
    std::string row = command_of("RO.TXT");
    EXPECT_EQ(row.rfind("*rc=", 0), 0u) << row;
    EXPECT_EQ(row.find("read-only"), std::string::npos) << row;
    EXPECT_EQ(read_file("RO.TXT"), "keep");
    EXPECT_EQ(read_file("OUT/A.TXT"), "old");
}

int no_shell() { return 0; }

TEST_F(FileDialogCmdTest, ACopyAbortedAtTheDiskFullPromptShowsItsResultInTheRow)
{
    make_file("BIG.BIN", std::string(200000, 'x'));
    make_dir("OUT");
    start();
    fop_ops.shell = no_shell;
    headless_write_fault_set(150000, ENOSPC);
    type("BIG.BIN", "copy / OUT");
    keys({KEY_ENTER, 'a'});
    run();
    headless_write_fault_clear();
    EXPECT_EQ(command_of("BIG.BIN"), FAT_BUILD ? "*rc=-7 Target WRITE Error" : "*rc=112 Disk Full");
    EXPECT_EQ(headless_input_pending(), 0u);
}

} // namespace
namespace {

TEST_F(FileDialogCmdTest, ACopyToADrivePathLeavesTheListAsItWas)
{
    const std::string d = add_drive('D');
    setenv("MERVO_DRIVES", drive_spec.c_str(), 1);
    std::filesystem::create_directories(d + "/Backup");
    make_file("A.TXT", "a");
    make_file("B.TXT", "b");
    start();
    ASSERT_EQ(pf_define(0, "5 (CPY) /COPY"), 0);
    go("B.TXT");
    keys({KEY_F5});
    text("D:\\Backup");
    keys({KEY_ENTER});
    run();
    EXPECT_TRUE(std::filesystem::exists(d + "/Backup/B.TXT")) << msg_box_last_text();
    EXPECT_STREQ(start_state.listed_dir, "C:\\");
    EXPECT_EQ(list_view.top, 1);
    EXPECT_EQ(row(1).rfind("A ", 0), 0u) << row(1);
    EXPECT_EQ(row(2).rfind("B ", 0), 0u) << row(2);
}

} // namespace
