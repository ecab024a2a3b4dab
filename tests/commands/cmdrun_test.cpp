// The command sheet driven by scripted keys on the headless screen: commands typed into
// rows and run with Enter or function keys, their results in the rows, the internal
// commands, the sort menu, and the function-key window and label line as golden screens.
#include "base/settings.h"
#include "base/start.h"
#include "commands/cmdrun.h"
#include "commands/enter.h"
#include "commands/history.h"
#include "commands/pfkeys.h"
#include "commands/pfshow.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "filelist/sortmenu.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/kbd.h"
#include "platform/mou.h"
#include "screen/keyboard.h"
#include "support/app_fixture.h"
#include "support/cases.h"
#include "support/entries.h"
#include "support/screen_golden.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <strings.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int KEY_F4 = KEY_F1 - 3;
constexpr int KEY_F5 = KEY_F1 - 4;

class CmdRunTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        pass_bound = 400;
        pass_must_end = true;
    }
    void TearDown() override
    {
        headless_wait_hook_set(WaitPoint::PF_PAGE, nullptr);
        pf.flush_mode = 1;
        AppTest::TearDown();
    }

    // Types `command` into the row of `name` (stored once the cursor leaves or Enter runs).
    void type(const char *name, const std::string &command)
    {
        go(name);
        text(command);
        run();
    }

    std::string command_of(const char *name)
    {
        int16_t i = test_index_of(name, NameMatch::CASE_BLIND);
        const char *c = i ? entry_list.entries[i].command : nullptr;
        return c ? c : "";
    }

    // The listed names in order, upper-cased (the FAT build lists 8.3 names in capitals).
    std::string order()
    {
        std::string out;
        for (int16_t i = 1; i <= entry_list.last; ++i)
            if (entry_list.entries[i].name)
                out += std::string(out.empty() ? "" : " ") + entry_list.entries[i].name;
        for (char &ch : out)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return out;
    }

    // The name an entry made as `name` is listed under.
    std::string listed(const char *name)
    {
        // Searches without regard to case and returns the list's own spelling, which a test needs
        // before it looks up a name it made in small letters. With no match the name comes back
        // unchanged.
        for (int16_t i = 1; i <= entry_list.last; ++i)
            if (entry_list.entries[i].name && strcasecmp(entry_list.entries[i].name, name) == 0)
                return entry_list.entries[i].name;
        return name;
    }

    // A log that was never written reads as empty, so comparing with "" proves that no command
    // ran.
    std::string log() { return exists("log.txt") ? read_file("log.txt") : ""; }
};

TEST_F(CmdRunTest, TwoTypedRowsAndATaggedThirdRunTopToBottom)
{
    make_file("A.TXT");
    make_file("B.TXT");
    make_file("C.TXT", "12345");
    start();
    type("A.TXT", "echo one $N >> log.txt");
    type("B.TXT", "echo two $N >> log.txt");
    // The middle button tags C.TXT; the status line then counts the tagged sizes.
    headless_mouse(MOUSE_BN3_DOWN, test_index_of("C.TXT", NameMatch::CASE_BLIND), 3);
    headless_mouse(0, test_index_of("C.TXT", NameMatch::CASE_BLIND), 3);
    run();
    ASSERT_EQ(entry_list.entries[test_index_of("C.TXT", NameMatch::CASE_BLIND)].mark, MARK_TAGGED);
    ASSERT_EQ(list_main.tag_total_active, 1);
    keys({KEY_ENTER});
    run();
    // The tagged row takes the command taken last, for its own file ($N: the name without
    // its extension).
    EXPECT_EQ(log(), "one A\ntwo B\ntwo C\n");
    EXPECT_EQ(command_of("A.TXT"), "*cho one $N >> log.txt");
    EXPECT_EQ(command_of("B.TXT"), "*cho two $N >> log.txt");
    EXPECT_EQ(command_of("C.TXT"), "*");
    EXPECT_EQ(entry_list.entries[test_index_of("C.TXT", NameMatch::CASE_BLIND)].mark, MARK_UNTAGGED);
    EXPECT_EQ(list_main.tag_total_active, 0) << "the consumed tag is still counted";
    EXPECT_EQ(cmd_state.last_command, "echo two $N >> log.txt");
    EXPECT_EQ(list_main.typed_pending, 0);
    // The row shows its result.
    int row = test_index_of("A.TXT", NameMatch::CASE_BLIND);
    EXPECT_NE(headless_screen_row(row).find("*cho one"), std::string::npos) << headless_screen_row(row);
    // Enter again runs nothing: every field holds a result.
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(log(), "one A\ntwo B\ntwo C\n");
}

TEST_F(CmdRunTest, AKeyGivesTheTaggedRowsItsCommandWhileAnOlderOneWaitsInARow)
{
    static const struct {
        const char *what;
        const char *older_row;  // the row of a command typed earlier, not run yet
        const char *tagged;
        bool by_key;            // F5 on D.TXT; else its command typed there and Enter
        const char *log;
    } CASES[] = {
        {"the older command above the tagged row", "A.TXT", "C.TXT", true,
         "OLD A\nKEY C\nKEY D\n"},
        {"the older command below the tagged row", "C.TXT", "B.TXT", true,
         "KEY B\nOLD C\nKEY D\n"},
        // Typed rows alone: a tagged row takes the command taken last above it, or the
        // first typed one when it comes before every typed row.
        {"Enter on typed rows", "A.TXT", "C.TXT", false, "OLD A\nOLD C\nKEY D\n"},
        {"Enter on typed rows, the tag first", "C.TXT", "B.TXT", false,
         "OLD B\nOLD C\nKEY D\n"},
    };
    for (const char *n : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"})
        make_file(n);
    start();
    ASSERT_EQ(pf_define(0, "5 (CPY) echo KEY $N >> log.txt"), 0);
    for (const auto &c : CASES) {
        std::remove(host("log.txt").c_str());
        cmd_state.last_command.clear();
        type(c.older_row, "echo OLD $N >> log.txt");
        entry_list.entries[test_index_of(c.tagged, NameMatch::CASE_BLIND)].mark = MARK_TAGGED;
        if (c.by_key) {
            go("D.TXT");
            keys({KEY_F5});
        } else {
            type("D.TXT", "echo KEY $N >> log.txt");
            keys({KEY_ENTER});
        }
        run();
        EXPECT_EQ(log(), c.log) << c.what;
        for (const char *n : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"})
            list_set_command(&entry_list.entries[test_index_of(n, NameMatch::CASE_BLIND)], "");
    }
}

TEST_F(CmdRunTest, QuestionMarkShowsTheLastCommandAndRunsItOnlyAtTheNextEnter)
{
    make_file("A.TXT");
    make_file("B.TXT");
    start();
    type("A.TXT", "echo $N >> log.txt");
    keys({KEY_ENTER});
    run();
    ASSERT_EQ(log(), "A\n");
    type("B.TXT", "?");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(command_of("B.TXT"), "echo $N >> log.txt");
    EXPECT_EQ(log(), "A\n") << "the recall ran something";
    EXPECT_EQ(list_main.typed_pending, 1);
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(log(), "A\nB\n");
    EXPECT_EQ(command_of("B.TXT"), "*cho $N >> log.txt");
}

TEST_F(CmdRunTest, RepeatAndTagWithoutALastCommandReportUnavailable)
{
    make_file("A.TXT");
    make_file("B.TXT");
    start();
    pf.flush_mode = 0;
    type("A.TXT", "=");
    entry_list.entries[test_index_of("B.TXT", NameMatch::CASE_BLIND)].mark = MARK_TAGGED;
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(command_of("A.TXT"), "*rc=-11 Command Unavailable");
    EXPECT_EQ(command_of("B.TXT"), "*rc=-11 Command Unavailable");
}

TEST_F(CmdRunTest, FunctionKeysRunTheirDefinitionOnTheCursorRow)
{
    make_file("A.TXT");
    make_file("B.TXT");
    start();
    ASSERT_EQ(pf_define(0, "4 (F4) /F5"), 0);
    ASSERT_EQ(pf_define(0, "5 (LOG) echo key $N >> log.txt"), 0);
    go("B.TXT");
    keys({KEY_F4});
    run();
    EXPECT_EQ(log(), "key B\n");
    EXPECT_EQ(command_of("B.TXT"), "*");
    // The reference, not its expansion, is what "=" repeats.
    EXPECT_EQ(cmd_state.last_command, "/F4");
    type("A.TXT", "=");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(log(), "key B\nkey A\n");
    // F11 has no label but runs by its key; a click on label 5 runs F5.
    ASSERT_EQ(pf_define(0, "11 echo eleven $N >> log.txt"), 0);
    go("A.TXT");
    keys({KEY_F11});
    run();
    EXPECT_EQ(log(), "key B\nkey A\neleven A\n");
    go("B.TXT");
    headless_mouse(MOUSE_BN1_DOWN, 24, 4 * 7 + 2);
    headless_mouse(0, 24, 4 * 7 + 2);
    run();
    EXPECT_EQ(log(), "key B\nkey A\neleven A\nkey B\n");
    EXPECT_EQ(cmd_state.last_command, "/F5");
}

// A run started by a function key or a typed command gives its command to the tagged rows
// without one, above its row as well as below; only Enter with nothing typed repeats the
// last command on them.
TEST_F(CmdRunTest, TaggedRowsRunTheCommandTheRunWasStartedWith)
{
    enum Start { KEY, TYPED, ENTER };
    static const struct {
        const char *what;
        std::vector<const char *> tagged;
        Start start;
        const char *row; // the row of the key or the typed command
        const char *log;
        const char *last;
    } cases[] = {
        {"a key below the tagged row", {"B.TXT"}, KEY, "C.TXT", "key B\nkey C\n", "/F5"},
        {"a key above the tagged row", {"C.TXT"}, KEY, "A.TXT", "key A\nkey C\n", "/F5"},
        {"a typed command below", {"A.TXT"}, TYPED, "C.TXT", "new A\nnew C\n",
         "echo new $N >> log.txt"},
        {"a typed command between", {"A.TXT", "C.TXT"}, TYPED, "B.TXT", "new A\nnew B\nnew C\n",
         "echo new $N >> log.txt"},
        {"Enter with nothing typed", {"B.TXT"}, ENTER, "C.TXT", "old B\n",
         "echo old $N >> log.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        make_file("A.TXT");
        make_file("B.TXT");
        make_file("C.TXT");
        start();
        ASSERT_EQ(pf_define(0, "5 (LOG) echo key $N >> log.txt"), 0);
        type("A.TXT", "echo old $N >> log.txt");
        keys({KEY_ENTER});
        run();
        ASSERT_EQ(log(), "old A\n");
        std::remove(host("log.txt").c_str());
        for (const char *name : c.tagged)
            entry_list.entries[test_index_of(name, NameMatch::CASE_BLIND)].mark = MARK_TAGGED;
        switch (c.start) {
        case KEY:
            go(c.row);
            keys({KEY_F5});
            break;
        case TYPED:
            type(c.row, "echo new $N >> log.txt");
            keys({KEY_ENTER});
            break;
        case ENTER:
            go(c.row);
            keys({KEY_ENTER});
            break;
        }
        run();
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(cmd_state.last_command, c.last);
        for (const char *name : c.tagged)
            EXPECT_EQ(entry_list.entries[test_index_of(name, NameMatch::CASE_BLIND)].mark, MARK_UNTAGGED) << name;
    }
}

TEST_F(CmdRunTest, AKeyDefinedOnlyForDirectoriesIsUndefinedInAZipListing)
{
    make_file("A.ZIP");
    start();
    ASSERT_EQ(pf_define(0, "5 (LOG) echo $N >> log.txt"), 0);
    // Only the mode is switched, with the directory's entries left in place. The key definition
    // still exists, so the error must come from its being meant for directory listings and not for
    // this mode.
    entry_list.mode = LIST_MODE_ZIP;
    go("A.ZIP");
    keys({KEY_F5});
    run();
    EXPECT_EQ(command_of("A.ZIP"), "*rc=-9 Undefined Function Key");
    EXPECT_EQ(log(), "");
}

TEST_F(CmdRunTest, FlushEndsTheRunAtTheFirstFailureOnlyWhenOn)
{
    static const struct {
        int flush;
        const char *log;
        const char *later; // commands of C, D and E afterwards, "|" between them
    } cases[] = {
        {1, "A\n", "||"},
        {0, "A\nC\nD\nE\n", "*|*|*"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("flush " + std::to_string(c.flush));
        std::remove(host("log.txt").c_str());
        for (const char *n : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"})
            make_file(n);
        if (!entry_list.entries)
            start();
        else {
            keys({KEY_CTRL_PGUP});
            run();
        }
        pf.flush_mode = static_cast<int16_t>(c.flush);
        for (const char *n : {"A.TXT", "C.TXT", "D.TXT", "E.TXT"})
            type(n, "echo $N >> log.txt");
        type("B.TXT", "false");
        // The function keys of the run leave "*": a hand-typed row turns only its first
        // character into "*", so the later rows are checked by their first character.
        keys({KEY_ENTER});
        run();
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(command_of("B.TXT"), "*rc=1 Program Failed");
        std::string later;
        for (const char *n : {"C.TXT", "D.TXT", "E.TXT"})
            later += (later.empty() && n[0] == 'C' ? "" : "|") + command_of(n).substr(0, 1);
        EXPECT_EQ(later, c.later);
        for (const char *n : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"})
            list_set_command(&entry_list.entries[test_index_of(n, NameMatch::CASE_BLIND)], "");
    }
}

TEST_F(CmdRunTest, AFailingInternalCommandEndsTheRunOnlyWithFlushOn)
{
    static const struct {
        int flush;
        const char *log;
        const char *b;   // B's command afterwards
    } cases[] = {
        {1, "", ""},
        {0, "B\n", "*cho $N >> log.txt"},
    };
    make_file("A.TXT");
    make_file("B.TXT");
    start();
    for (const auto &c : cases) {
        SCOPED_TRACE("flush " + std::to_string(c.flush));
        std::remove(host("log.txt").c_str());
        pf.flush_mode = static_cast<int16_t>(c.flush);
        type("A.TXT", "/SX");
        type("B.TXT", "echo $N >> log.txt");
        keys({KEY_ENTER});
        run();
        EXPECT_EQ(command_of("A.TXT"), "*rc=-23 Invalid Sort Modifier");
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(command_of("B.TXT"), c.b);
        for (const char *n : {"A.TXT", "B.TXT"})
            list_set_command(&entry_list.entries[test_index_of(n, NameMatch::CASE_BLIND)], "");
    }
}

TEST_F(CmdRunTest, ProgramEndsBecomeRowCodes)
{
    static const Case<const char *, const char *> cases[] = {
        {"true", "*rue"},
        {"sh -c 'exit 3'", "*rc=3 Program Failed"},
        {"kill -TERM $$$$", "*rc=15 Ended by Signal"},
        {"kill -INT $$$$", "*rc=-5 User Interrupted"},
        {"NO-SUCH-PROGRAM.EXE", "*rc=-1 Out of Memory"},
    };
    make_file("A.TXT");
    start();
    pf.flush_mode = 0;
    for_each_case(cases, [&](const auto &c) {
        type("A.TXT", c.in);
        keys({KEY_ENTER});
        run();
        EXPECT_EQ(command_of("A.TXT"), c.want) << c.in;
        list_set_command(&entry_list.entries[test_index_of("A.TXT", NameMatch::CASE_BLIND)], "");
    });
}

// Does nothing but set the flag, as it runs inside a signal handler.
void set_break(int) { kbd_set_break(); }

TEST_F(CmdRunTest, CtrlBreakWhileAProgramRunsReportsUserInterrupted)
{
    make_file("A.TXT");
    start();
    // As in the program, the break signal only sets the flag.
    struct sigaction sa{}, old{};
    sa.sa_handler = set_break;
    sigemptyset(&sa.sa_mask);
    // The old handler is saved and put back after the run. Under the default action the signal
    // sent below would end the test process itself.
    sigaction(SIGINT, &sa, &old);
    // The shell sees "$PPID" and signals the process that started it, then ends with 0. Its own
    // exit says success, so the row's error can only come from the break flag.
    type("A.TXT", "kill -INT $$PPID; exit 0; echo");
    keys({KEY_ENTER});
    run();
    sigaction(SIGINT, &old, nullptr);
    EXPECT_EQ(command_of("A.TXT"), "*rc=-5 User Interrupted");
}

TEST_F(CmdRunTest, OnlyAHandTypedCommandGetsTheDefaultText)
{
    make_file("A.TXT");
    make_file("B.TXT");
    make_file("C.TXT");
    start();
    settings.cmd_default_text = " --more";
    settings.has_cmd_default = true;
    ASSERT_EQ(pf_define(0, "5 (LOG) echo $N >> log.txt"), 0);
    pf.execute_rules[0].push_back({"C.*", "echo rule $N >> log.txt"});
    type("A.TXT", "echo $N >> log.txt");
    keys({KEY_ENTER});
    run();
    go("B.TXT");
    keys({KEY_F5});
    run();
    go("C.TXT");
    keys({KEY_ENTER});
    run();
    pf.execute_rules[0].clear();
    EXPECT_EQ(log(), "A --more\nB\nrule C\n");
    EXPECT_EQ(command_of("A.TXT"), "*cho $N >> log.txt");
    EXPECT_EQ(command_of("B.TXT"), "*");
    EXPECT_EQ(command_of("C.TXT"), "*");
}

TEST_F(CmdRunTest, AnEnterRuleLongerThanTheEditBufferIsCut)
{
    make_file("A.TXT");
    start();
    // 16 characters of command, then more y's than the row's 124 characters can hold.
    std::string rule = "echo >> log.txt " + std::string(200, 'y');
    pf.execute_rules[0].push_back({"*.TXT", rule});
    go("A.TXT");
    keys({KEY_ENTER});
    run();
    pf.execute_rules[0].clear();
    std::string line = log();
    EXPECT_EQ(line.substr(0, 109), std::string(108, 'y') + " ") << line;
    EXPECT_EQ(line.find("yyy", 108), std::string::npos) << line;
    EXPECT_EQ(command_of("A.TXT"), "*");
}

TEST_F(CmdRunTest, EmptyPiecesRunNothing)
{
    make_file("A.TXT");
    start();
    // "~" separates commands in one row. After the echo come an empty piece, one of blanks and
    // another empty one; these are passed over without an error, and the row keeps its whole text.
    type("A.TXT", "echo one >> log.txt $N~~  ~");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(log(), "one A\n");
    EXPECT_EQ(command_of("A.TXT"), "*cho one >> log.txt $N~~  ~");
}

TEST_F(CmdRunTest, ACommandOnTheFirstRowOfAnEmptyListStillRuns)
{
    start();
    ASSERT_EQ(entry_list.live, 0);
    // The file is made after the listing was read, so it can only appear if "/RD*" really ran from
    // a row that has no entry behind it.
    make_file("LATE.TXT");
    text("/RD*");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(order(), "LATE.TXT");
}

TEST_F(CmdRunTest, BuiltInCommandsRunInsideTheProgram)
{
    static const struct {
        const char *command;
        int disable;        // index into BUILTIN_NAMES to disable, -1 none
        const char *row;    // the row's command afterwards
        const char *made;   // a directory or file that must exist afterwards ("" none)
        const char *gone;   // a directory or file that must not exist afterwards ("" none)
    } cases[] = {
        {"md NEWDIR", -1, "*d NEWDIR", "NEWDIR", ""},
        {"MKDIR \"TWO WORDS\"", -1, "*KDIR \"TWO WORDS\"", "TWO WORDS", ""},
        {"rd NEWDIR", -1, "*d NEWDIR", "", "NEWDIR"},
        {"rd NEWDIR", -1, "*rc=-27 Remove Directory Error", "", ""},
        {"cd MISSING", -1, "*rc=-28 Change Directory Error", "", ""},
        {"Q:", -1, "*rc=-18 Invalid Drive Specified", "", ""},
        {"copy $F x", -1, "*opy $F x", "x", ""},
        {"copy $F x", -1, "*opy $F x", "x", ""},
        {"ren x y", -1, "*en x y", "y", "x"},
        {"ren A.TXT y", -1, "*rc=17 File exists", "y", ""},
        {"del y", -1, "*el y", "", "y"},
        // DOS runs the shell (here one that ends at once); the listing is read again
        // afterwards, which clears the fields.
        {"dos", -1, "", "", ""},
        // Disabled, MD goes to the command processor, which knows no such command.
        {"md OTHER", 3, "*rc=127 Command Not Found", "", "OTHER"},
    };
    make_file("A.TXT");
    start();
    for (const auto &c : cases) {
        settings = Settings{};
        if (c.disable >= 0)
            settings.builtin_disabled[c.disable] = true;
        std::string saved_comspec = start_state.comspec;
        if (std::string(c.command) == "dos")
            start_state.comspec = "/bin/true";
        type("A.TXT", c.command);
        keys({KEY_ENTER});
        run();
        start_state.comspec = saved_comspec;
        EXPECT_EQ(command_of("A.TXT"), c.row) << c.command;
        if (c.made[0]) {
            EXPECT_TRUE(exists(c.made)) << c.command;
        }
        if (c.gone[0]) {
            EXPECT_FALSE(exists(c.gone)) << c.command;
        }
        list_set_command(&entry_list.entries[test_index_of("A.TXT", NameMatch::CASE_BLIND)], "");
    }
    settings = Settings{};
}

TEST_F(CmdRunTest, CdAsACommandListsTheNewDirectory)
{
    make_file("A.TXT");
    make_file("SUB/INNER.TXT");
    start();
    type("A.TXT", "CD SUB");
    keys({KEY_ENTER});
    run();
    EXPECT_STREQ(start_state.listed_dir, "C:\\SUB");
    EXPECT_EQ(order(), "INNER.TXT");
    EXPECT_EQ(history_state.history_depth, 1);
    type("INNER.TXT", "/RESET");
    keys({KEY_ENTER});
    run();
    EXPECT_STREQ(start_state.listed_dir, "C:\\SUB");
}

TEST_F(CmdRunTest, TheSortCommandTakesTheLetterRightAfterTheS)
{
    static const struct {
        const char *command;
        const char *order;   // afterwards
        const char *row;     // the row's command afterwards
    } cases[] = {
        {"/SN", "BAR BAZ FOO", ""},
        {"/SN-", "FOO BAZ BAR", ""},
        {"/S N", "FOO BAZ BAR", "*rc=-23 Invalid Sort Modifier"},
        {"/SX", "FOO BAZ BAR", "*rc=-23 Invalid Sort Modifier"},
        {"/sn", "BAR BAZ FOO", ""},
    };
    make_file("FOO");
    make_file("bar");
    make_file("Baz");
    start();
    for (const auto &c : cases) {
        std::string first = entry_list.entries[1].name;
        type(first.c_str(), c.command);
        keys({KEY_ENTER});
        run();
        EXPECT_EQ(order(), c.order) << c.command;
        EXPECT_EQ(command_of(first.c_str()), c.row) << c.command;
        list_set_command(&entry_list.entries[test_index_of(first.c_str(), NameMatch::CASE_BLIND)], "");
    }
}

TEST_F(CmdRunTest, PrefixesFindTheirCommandInTableOrder)
{
    make_file("A.DOC");
    make_file("B.TXT");
    make_dir("SUB");
    start();
    // /SE is S with key E (directories first); /SET is SET, which comes before S.
    type("A.DOC", "/SE");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(order(), "SUB A.DOC B.TXT");
    type("A.DOC", "/SET 5 X");
    keys({KEY_ENTER});
    run();
    const PfKeySlot *slot = pf_slot(0, 5);
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->label, "X");
    EXPECT_EQ(slot->text, "X");
    EXPECT_NE(headless_screen_row(24).find("5=  X"), std::string::npos) << headless_screen_row(24);
    EXPECT_EQ(command_of("A.DOC"), "*SET 5 X");
    type("A.DOC", "/SET 13 Y");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(command_of("A.DOC"), "*rc=-21 Invalid Format");
    // The archive commands by prefix: a text file is no archive of either kind.
    static const Case<const char *, const char *> archives[] = {
        {"/ARCX", "*rc=-19 Invalid Archive"}, {"/ZIP", "*rc=-20 Corrupted Archive"}};
    for_each_case(archives, [&](const auto &a) {
        type("B.TXT", a.in);
        keys({KEY_ENTER});
        run();
        EXPECT_EQ(command_of("B.TXT"), a.want) << a.in;
    });
}

TEST_F(CmdRunTest, SlashTextsThatNameNoCommandAreInvalid)
{
    make_file("A.TXT");
    make_file("B.TXT");
    make_file("C.TXT");
    start();
    pf.flush_mode = 0;
    type("A.TXT", "/0");
    type("B.TXT", "/-0");
    type("C.TXT", "/xyz");
    keys({KEY_ENTER});
    run();
    for (const char *n : {"A.TXT", "B.TXT", "C.TXT"})
        EXPECT_EQ(command_of(n), "*rc=-29 Invalid Command") << n;
}

TEST_F(CmdRunTest, PositioningMovesTheCursorOrTheView)
{
    static const struct {
        const char *command;
        int row, top;       // afterwards
        bool cleared;       // all fields cleared (the view moved)
    } cases[] = {
        {"/+3", 5, 1, false},
        {"/+21", 23, 1, false},  // onto the window's last row
        {"/+22", 2, 23, true},   // one past it
        {"/+30", 2, 31, true},
        {"/+300", 12, 39, true},
        {"/40", 12, 29, true},
        {"/5", 5, 1, false},
        {"/-1", 1, 1, false},
    };
    for (int i = 1; i <= 50; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.TXT", i);
        make_file(name);
    }
    start();
    ASSERT_EQ(video.list_rows, 23);
    for (const auto &c : cases) {
        type("F05.TXT", "echo");   // a pending command elsewhere
        type("F02.TXT", c.command);
        keys({KEY_ENTER});
        run();
        EXPECT_EQ(list_view.row, c.row) << c.command;
        EXPECT_EQ(list_view.top, c.top) << c.command;
        EXPECT_EQ(command_of("F02.TXT"), "") << c.command;
        EXPECT_EQ(headless_screen_row(2).find(c.command), std::string::npos)
            << c.command << ": " << headless_screen_row(2);
        if (c.cleared) {
            EXPECT_EQ(command_of("F05.TXT"), "") << c.command;
        }
        list_set_command(&entry_list.entries[test_index_of("F05.TXT", NameMatch::CASE_BLIND)], "");
    }
}

TEST_F(CmdRunTest, BackRetracesTheDirectoriesOneAtATime)
{
    make_file("A.TXT");
    make_file("SUB/DEEP/X.TXT");
    start();
    go("SUB");
    keys({KEY_ENTER});
    run();
    go("DEEP");
    keys({KEY_ENTER});
    run();
    ASSERT_NE(test_index_of("X.TXT", NameMatch::CASE_BLIND), 0) << order();
    ASSERT_EQ(history_state.history_depth, 2);
    static const char *const back_to[] = {"C:\\SUB", "C:\\"};
    for (const char *dir : back_to) {
        type(entry_list.entries[1].name, "/BD");
        keys({KEY_ENTER});
        run();
        EXPECT_STREQ(start_state.listed_dir, dir);
    }
    EXPECT_EQ(history_state.history_depth, 0);
    EXPECT_NE(test_index_of("A.TXT", NameMatch::CASE_BLIND), 0) << order();
}

TEST_F(CmdRunTest, BackGoesToTheDirectoryListedBefore)
{
    make_file("A.TXT");
    make_file("SUB/INNER.TXT");
    start();
    type("A.TXT", "/BD");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(command_of("A.TXT"), "*rc=-17 No Paths Available");
    go("SUB");
    keys({KEY_ENTER});
    run();
    ASSERT_EQ(test_index_of("INNER.TXT", NameMatch::CASE_BLIND), 1) << order();
    EXPECT_EQ(history_state.history_depth, 1);
    type("INNER.TXT", "/BD");
    keys({KEY_ENTER});
    run();
    EXPECT_STREQ(start_state.listed_dir, "C:\\");
    EXPECT_NE(test_index_of("A.TXT", NameMatch::CASE_BLIND), 0) << order();
    EXPECT_EQ(history_state.history_depth, 0);
}

TEST_F(CmdRunTest, AddingPastTheEntriesLimitSaysSoInsteadOfSucceeding)
{
    // 498 files and SUB in the root fill 499 of 500 entries; SUB holds five more files.
    for (int i = 0; i < 498; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "A%03d.TXT", i);
        make_file(name);
    }
    for (int i = 0; i < 5; ++i)
        make_file("SUB/S" + std::to_string(i) + ".TXT");
    static const struct {
        const char *command;
        int32_t last;          // entries listed afterwards
        const char *row_text;  // the result in the command's row, "" when the list changed
        const char *message;   // what the message line was told
    } steps[] = {
        // Four of the five lie past the limit: the one that fits is added, the message counts all.
        {"/AD=SUB\\*.TXT", 500, "", "Showing 500 of 504 entries: raise *ENTRIES in MERVO.PRO"},
        // The list is full: nothing could be added, and the row says why.
        {"/AD=SUB\\S4.TXT", 500, "*rc=-30 Past *ENTRIES Limit",
         "Showing 500 of 501 entries: raise *ENTRIES in MERVO.PRO"},
    };
    start({"/*ENTRIES=500"});
    ASSERT_EQ(entry_list.last, 499);
    for (const auto &s : steps) {
        SCOPED_TRACE(s.command);
        type("A000.TXT", s.command);
        keys({KEY_CTRL_PGUP, KEY_ENTER});
        run();
        EXPECT_EQ(entry_list.last, s.last);
        EXPECT_EQ(command_of("A000.TXT"), s.row_text);
        EXPECT_EQ(scan_state.message, s.message);
    }
}

TEST_F(CmdRunTest, ReadAgainAddAndClear)
{
    make_file("A.TXT");
    make_file("SUB/INNER.TXT");
    make_file("SUB/OTHER.DOC");
    start();
    type("A.TXT", "/AD=SUB\\*.TXT");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(order(), "A.TXT SUB INNER.TXT");
    EXPECT_EQ(list_view.top, 3);
    type("A.TXT", "/AD=NOTHING.*");
    keys({KEY_CTRL_PGUP, KEY_ENTER});
    run();
    EXPECT_EQ(command_of("A.TXT"), "*rc=-2 Illegal Argument");
    type("A.TXT", "/RD*");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(order(), "A.TXT SUB");
    type("A.TXT", "/RD=C:\\SUB\\*.DOC");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(order(), "OTHER.DOC");
    EXPECT_EQ(history_state.history_depth, 1);
    type("OTHER.DOC", "/RD=C:\\MISSING\\*.*");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(command_of("OTHER.DOC"), "*rc=-8 Source Not Found");
    type("OTHER.DOC", "x");
    entry_list.entries[1].mark = MARK_TAGGED;
    type("OTHER.DOC", "/CLS");
    keys({KEY_ENTER});
    run();
    EXPECT_EQ(entry_list.entries[1].mark, MARK_UNTAGGED);
}

TEST_F(CmdRunTest, TheSortMenuRunsTheSortCommandOnTheCursorRow)
{
    make_file("FOO");
    make_file("bar");
    make_file("Baz");
    start();
    std::string start_order = order();
    // Esc at the root opens the main menu; Files, Sort File(s), Name.
    keys({KEY_ESC, 'f', 's', 'n'});
    run();
    EXPECT_EQ(order(), "BAR BAZ FOO");
    EXPECT_EQ(command_of(listed("bar").c_str()), "");
    // The order item toggles and keeps the menu open; the next key sorts descending.
    keys({KEY_ESC, 'f', 's'});
    for (int i = 0; i < 7; ++i)
        keys({KEY_DOWN});
    keys({KEY_ENTER, 'n'});
    run();
    EXPECT_EQ(sort_state.sort_menu_order, 1);
    EXPECT_EQ(order(), "FOO BAZ BAR");
    // Unsorted lists the directory again in its own order.
    keys({KEY_ESC, 'f', 's', 'u'});
    run();
    EXPECT_EQ(order(), start_order);
}

TEST_F(CmdRunTest, RfReadsTheProfileAgainAndRebuildsTheLabels)
{
    make_file("A.TXT");
    start();
    EXPECT_EQ(pf_slot(0, 7), nullptr);
    // The profile is written after start(), so key 7 can only come from the second reading. The
    // slot is checked to be empty before this for the same reason.
    std::ofstream(home + "/mervo/MERVO.PRO") << "*PFKEYS 7 (NEW) echo new\n";
    type("A.TXT", "/RF");
    keys({KEY_ENTER});
    run();
    ASSERT_NE(pf_slot(0, 7), nullptr);
    EXPECT_EQ(pf_slot(0, 7)->text, "echo new");
    EXPECT_NE(headless_screen_row(24).find("7=NEW"), std::string::npos) << headless_screen_row(24);
    EXPECT_EQ(command_of("A.TXT"), "*RF");
}

TEST_F(CmdRunTest, EndAndCanEndTheProgram)
{
    static const char *const commands[] = {"/END", "/CAN", "/end now"};
    make_file("A.TXT");
    start();
    for (const char *c : commands) {
        // The statement runs in a child process, so the program's end does not end the test and
        // the list here stays as it was for the next command. The exit with 3 is reached only if
        // the command failed to end the program, and then the expected code 0 does not match.
        EXPECT_EXIT(
            {
                type("A.TXT", c);
                keys({KEY_ENTER});
                run();
                std::exit(3);
            },
            ::testing::ExitedWithCode(0), "")
            << c;
    }
}

TEST_F(CmdRunTest, LabelLineOnAnEightyColumnScreen)
{
    make_file("A.TXT");
    start();
    ASSERT_EQ(pf_define(0, "1 (HLP) HELP"), 0);
    ASSERT_EQ(pf_define(0, "2 (ED) E /"), 0);
    ASSERT_EQ(pf_define(0, "5 (V) VIEW /"), 0);
    ASSERT_EQ(pf_define(0, "10 (CPY) COPY / A:"), 0);
    type("A.TXT", "/RF");
    keys({KEY_ENTER});
    run();
    // RF re-read the test's profile, which defines nothing: define again and redraw.
    ASSERT_EQ(pf_define(0, "1 (HLP) HELP"), 0);
    ASSERT_EQ(pf_define(0, "2 (ED) E /"), 0);
    ASSERT_EQ(pf_define(0, "5 (V) VIEW /"), 0);
    ASSERT_EQ(pf_define(0, "10 (CPY) COPY / A:"), 0);
    pf.pf_set_shown = PF_SET_REFRESH;
    keys({KEY_DOWN});
    run();
    std::string line = headless_screen_row(24);
    EXPECT_TRUE(text_matches_golden("commands/label_line_80", line + "\n"));
}

// The window's rows (from the middle row down) of every page shown.
std::vector<std::string> pages;
// Called while a page is on the screen, and it has to copy the rows then, because the next page
// overwrites them. It walks the dump line by line, keeps rows 12 to 24 and appends them to the
// shared list as one string.
void take_page()
{
    std::string dump = headless_screen_dump(), page;
    size_t at = 0;
    for (int row = 0; row < 25 && at < dump.size(); ++row) {
        size_t end = dump.find('\n', at);
        // A last line without a line end runs to the end of the dump; the next start then lies
        // past it and ends the loop.
        if (end == std::string::npos)
            end = dump.size();
        if (row >= 12)
            page += dump.substr(at, end - at) + "\n";
        at = end + 1;
    }
    pages.push_back(page);
}

TEST_F(CmdRunTest, FunctionKeyWindowShowsAPageAtATime)
{
    make_file("A.TXT");
    start();
    for (int k = 1; k <= 12; ++k) {
        std::string def = std::to_string(k) + " (K" + std::to_string(k) + ") echo key " +
                          std::to_string(k);
        ASSERT_EQ(pf_define(0, def.c_str()), 0);
        def = "S" + std::to_string(k) + " (S" + std::to_string(k) + ") shifted " +
              std::to_string(k);
        ASSERT_EQ(pf_define(0, def.c_str()), 0);
    }
    std::string long_def = "A1 (LNG) " + std::string(70, 'x') + "yyyy";
    ASSERT_EQ(pf_define(0, long_def.c_str()), 0);
    pages.clear();
    headless_wait_hook_set(WaitPoint::PF_PAGE, [] {
        take_page();
        return 0;
    });
    type("A.TXT", "/DSPF");
    // One key per full page, one after the last.
    keys({KEY_ENTER, ' ', ' ', ' '});
    run();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(text_matches_golden("commands/dspf_pages", pages[0] + pages[1] + pages[2]));
    EXPECT_EQ(command_of("A.TXT"), "*DSPF");
}

// A definition of wide characters wraps by columns, never inside a character, and its
// Unicode label is right-aligned in three columns.
TEST_F(CmdRunTest, FunctionKeyWindowWrapsWideDefinitionsByColumns)
{
    make_file("A.TXT");
    start();
    // 58 columns take the text: 29 wide characters fill a line, the 30th starts the next.
    std::string wide;
    for (int i = 0; i < 30; ++i)
        wide += "\xE6\x97\xA5";
    ASSERT_EQ(pf_define(0, ("1 (\xE2\x96\xA0) " + wide).c_str()), 0);
    pages.clear();
    headless_wait_hook_set(WaitPoint::PF_PAGE, [] {
        take_page();
        return 0;
    });
    type("A.TXT", "/DSPF");
    keys({KEY_ENTER, ' '});
    run();
    ASSERT_EQ(pages.size(), 1u);
    std::string first_line;
    for (int i = 0; i < 29; ++i)
        first_line += "\xE6\x97\xA5";
    EXPECT_NE(pages[0].find("\xE2\x94\x82Normal F1     \xE2\x96\xA0   " + first_line + "\xE2\x94\x82"),
              std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("\xE2\x94\x82" + std::string(18, ' ') + "\xE6\x97\xA5" +
                            std::string(56, ' ') + "\xE2\x94\x82"),
              std::string::npos) << pages[0];
}

TEST_F(CmdRunTest, EscClosesTheFunctionKeyWindowAtOnce)
{
    make_file("A.TXT");
    start();
    for (int k = 1; k <= 12; ++k)
        ASSERT_EQ(pf_define(0, (std::to_string(k) + " key " + std::to_string(k)).c_str()), 0);
    pages.clear();
    headless_wait_hook_set(WaitPoint::PF_PAGE, [] {
        take_page();
        return 0;
    });
    type("A.TXT", "/DSPF");
    keys({KEY_ENTER, KEY_ESC});
    run();
    EXPECT_EQ(pages.size(), 1u);
    // The screen under the window is back.
    EXPECT_EQ(headless_screen_dump().find("Function Key Definitions"), std::string::npos);
    // The main menu's item opens the same window.
    pages.clear();
    keys({KEY_ESC, 'p', ' ', ' ', KEY_ESC});
    run();
    EXPECT_EQ(pages.size(), 2u);
}

}  // namespace
