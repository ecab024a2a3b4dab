// The command texts before anything runs: error texts, splitting a line into pieces,
// function-key expansion, and the words and result codes of a program run.
#include "base/errtext.h"
#include "base/settings.h"
#include "base/start.h"
#include "commands/cmdrun.h"
#include "commands/commands_state.h"
#include "commands/pfkeys.h"
#include "commands/rowcmd.h"
#include "commands/shell.h"
#include "commands/subst.h"
#include "filelist/entry.h"
#include "platform/kbd.h"
#include "support/cases.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

TEST(ErrText, OwnCodesCLibraryCodesAndNothingElse)
{
    // The text of each code; null: no text.
    static const Case<int, const char *> cases[] = {
        {0, "Unknown Error"},
        {-1, "Out of Memory"},
        {-5, "User Interrupted"},
        {-9, "Undefined Function Key"},
        {-10, "Out of Range Funct. Key"},
        {-11, "Command Unavailable"},
        {-12, "Command to Large"},
        {-23, "Invalid Sort Modifier"},
        {-29, "Invalid Command"},
        {-30, "Past *ENTRIES Limit"},
        {-31, nullptr},
        {37, nullptr},
        {-32768, nullptr},
        {32767, nullptr},
    };
    for_each_case(cases, [](const auto &c) {
        const char *got = err_text(c.in);
        if (!c.want) {
            EXPECT_EQ(got, nullptr) << "code " << c.in;
        } else {
            EXPECT_STREQ(got, c.want) << "code " << c.in;
        }
    });
    for (int code = 1; code <= 36; ++code) {
        ASSERT_NE(err_text(code), nullptr) << "code " << code;
        EXPECT_STRNE(err_text(code), "") << "code " << code;
    }
}

// Every piece of a line in order, "|" between them.
std::string all_pieces(const std::string &text)
{
    std::string out;
    int guard = 0;
    for (const std::string &piece : cmd_parse_row(text).pieces) {
        if (!out.empty() || guard)
            out += "|";
        out += piece;
        if (++guard > 100)
            break;
    }
    return out;
}

TEST(NextPiece, SplitsAtTheLineEndCharacterAndDropsLeadingBlanks)
{
    static const struct {
        char line_end;
        const char *line;
        const char *want;
    } cases[] = {
        {'~', "COPY /F A:~/RD", "COPY /F A:|/RD"},
        {'~', "COPY / A:~    /RD", "COPY / A:|/RD"},
        {'~', "  one", "one"},
        {'~', "trailing blanks stay  ", "trailing blanks stay  "},
        {'~', "a~~b", "a||b"},
        {'~', "a~", "a|"},
        {'~', "", ""},
        {'!', "x~y!z", "x~y|z"},
    };
    Settings saved = settings;
    for (const auto &c : cases) {
        settings.line_end_char = c.line_end;
        EXPECT_EQ(all_pieces(c.line), c.want) << "line \"" << c.line << "\"";
    }
    settings = saved;
    EXPECT_TRUE(cmd_parse_row("").pieces.empty());
}

// The function-key expansion of `text` into `out`; returns its result code.
int expand_keys(std::string &out, const std::string &text)
{
    RowCommand row = cmd_parse_row(text);
    out = row.line;
    return row.expand_rc;
}

class ExpandKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        commands_reset_state();
        entry_list.mode = LIST_MODE_DIRECTORY;
    }
    void TearDown() override { pf_clear_all(); }
};

TEST_F(ExpandKeys, ReferencesAreReplacedAndSelfReferencesStop)
{
    static const struct {
        const char *keys[4]; // definitions for mode 0, null-ended
        const char *text;
        int rc;
        const char *want;
    } cases[] = {
        {{"4 (ED) E /F5", "5 X.TXT"}, "/F4", 0, "E X.TXT"},
        {{"5 abc"}, "/f5", 0, "abc"},
        {{"S12 shifted"}, "/FS12 x", 0, "shifted x"},
        {{"C1 ctrl", "A3 alt"}, "/fc1 /Fa3", 0, "ctrl alt"},
        {{"11 eleven"}, "run /F11", 0, "run eleven"},
        {{}, "/F5", -9, ""},
        {{"1 one"}, "/F1 /F2", -9, "one "},
        {{}, "/F13", -10, ""},
        {{}, "/F0", -10, ""},
        {{}, "/FS999999999", -10, ""},
        {{"1 x"}, "/FIND /F", 0, "/FIND /F"},
        {{"1 x"}, "cat /mnt/F1 /F1", 0, "cat /mnt/F1 x"},
        {{"1 a~/F2", "2 b"}, "/F1", 0, "a~b"},
        {{"5 /F5"}, "/F5", -9, ""},
        {{"1 x"}, "/", 0, "/"},
        {{"1 x"}, "/F", 0, "/F"},
        {{"1 x"}, "/FS", 0, "/FS"},
        {{"1 x"}, "a /fa", 0, "a /fa"},
        {{"1 x"}, "/F0000001", -10, ""},
        {{"1 x"}, "/F000001", 0, "x"},
        {{"1 x"}, "\xff/F1 \xff /F1\x01", 0, "\xff/F1 \xff x\x01"},
        {{"5 /F6", "6 /F5"}, "/F5", -9, ""},
    };
    for (const auto &c : cases) {
        pf_clear_all();
        for (const char *const *k = c.keys; *k; ++k)
            ASSERT_EQ(pf_define(0, *k), 0) << *k;
        RowCommand row = cmd_parse_row(c.text);
        std::string &out = row.line;
        EXPECT_EQ(row.expand_rc, c.rc) << "text \"" << c.text << "\"";
        EXPECT_EQ(out, c.want) << "text \"" << c.text << "\"";
    }
    // A key that keeps its reference after its text grows by one copy per expansion until
    // the bound: what was expanded before the last reference is kept.
    pf_clear_all();
    ASSERT_EQ(pf_define(0, "5 x /F5"), 0);
    std::string out;
    EXPECT_EQ(expand_keys(out, "/F5"), -9);
    std::string want;
    for (int i = 0; i < CMD_EXPAND_LIMIT; ++i)
        want += "x ";
    EXPECT_EQ(out, want);
}

TEST_F(ExpandKeys, TheListsModeSelectsTheSet)
{
    ASSERT_EQ(pf_define(0, "5 directory"), 0);
    ASSERT_EQ(pf_define(2, "6 zip"), 0);
    std::string out;
    entry_list.mode = LIST_MODE_ZIP;
    EXPECT_EQ(expand_keys(out, "/F5"), -9);
    EXPECT_EQ(expand_keys(out, "/F6"), 0);
    EXPECT_EQ(out, "zip");
    entry_list.mode = LIST_MODE_DIRECTORY;
    EXPECT_EQ(expand_keys(out, "/F5"), 0);
    EXPECT_EQ(out, "directory");
}

TEST(ShellWords, QuotedNamesStayOneWord)
{
    static const Case<const char *, std::vector<std::string>> cases[] = {
        {"PROG.EXE /X", {"PROG.EXE", "/X"}},
        {"  a   b  ", {"a", "b"}},
        {"run 'a b'", {"run", "a b"}},
        {"run 'x'\\''y'", {"run", "x'y"}},
        {"run \"a \\\"q\\\" \\$HOME \\\\ \\`\"", {"run", "a \"q\" $HOME \\ `"}},
        {"run \"\\n\"", {"run", "\\n"}},
        {"run a\\ b", {"run", "a b"}},
        {"run ''", {"run", ""}},
        {"run 'unclosed", {"run", "unclosed"}},
        {"run 'a;rm -rf ~'", {"run", "a;rm -rf ~"}},
        {"run '$(reboot)'", {"run", "$(reboot)"}},
        {"", {}},
    };
    for_each_case(cases, [](const auto &c) {
        EXPECT_EQ(shell_split_words(c.in), c.want) << "command " << c.in;
    });
}

// The interrupted flag wins over how the program ended, even over exit status 0. SIGINT counts as
// an interrupt without the flag, SIGTERM gives its own number, and signal 0 or a failed start
// gives -1.
TEST(ShellResult, ExitStatusesAndSignalsBecomeRowCodes)
{
    static const struct {
        ExecResult end;
        bool interrupted;
        int want;
    } cases[] = {
        {{ExecEnd::EXITED, 0}, false, 0},
        {{ExecEnd::EXITED, 3}, false, 3},
        {{ExecEnd::EXITED, 255}, false, 255},
        {{ExecEnd::EXITED, 0}, true, -5},
        {{ExecEnd::SIGNALLED, SIGINT}, false, -5},
        {{ExecEnd::SIGNALLED, SIGTERM}, false, SIGTERM},
        {{ExecEnd::SIGNALLED, SIGKILL}, true, -5},
        {{ExecEnd::SIGNALLED, 0}, false, -1},
        {{ExecEnd::NOT_STARTED, 2}, false, -1},
    };
    for (const auto &c : cases) {
        int got = shell_result(c.end, c.interrupted);
        EXPECT_EQ(got, c.want) << "end " << static_cast<int>(c.end.end) << " value "
                               << c.end.value << " interrupted " << c.interrupted;
    }
}

class ShellRun : public TempDriveTest {};

// Runs `command` as the runner runs a piece bound for the command processor.
int shell_run_text(const std::string &command)
{
    return shell_run(cmd_classify(command, SubstTarget::SHELL));
}

TEST_F(ShellRun, CtrlBreakBeforeTheStartRunsNothing)
{
    std::string saved = start_state.comspec;
    start_state.comspec = "/bin/sh";
    subst.pause_after = 0;
    kbd_clear_break();
    EXPECT_EQ(shell_run_text("exit 7"), 7);
    kbd_set_break();
    EXPECT_EQ(shell_run_text("touch ran.txt"), -5);
    kbd_clear_break();
    EXPECT_FALSE(exists("ran.txt"));
    // A name ending in .EXE is started directly, its quoted words as they are.
    EXPECT_EQ(shell_run_text("NO-SUCH.EXE 'a b'"), -1);
    start_state.comspec.clear();
    EXPECT_EQ(shell_run_text("true"), -13);
    start_state.comspec = saved;
}

}  // namespace
