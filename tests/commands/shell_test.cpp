// Programs run through the real /bin/sh as the command processor: exit codes, signals,
// output, the pause afterwards, direct starts of .EXE names, a child that stops itself, and
// the interactive shell with its prompt.
#include "base/start.h"
#include "commands/cmdrun.h"
#include "commands/rowcmd.h"
#include "commands/shell.h"
#include "commands/subst.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/kbd.h"
#include "screen/video.h"
#include "support/cases.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Standard output sent into a file while the object lives, then read back.
class StdoutCapture {
public:
    explicit StdoutCapture(const std::string &path) : path_(path)
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        FILE *f = std::fopen(path.c_str(), "w");
        dup2(fileno(f), STDOUT_FILENO);
        std::fclose(f);
    }
    ~StdoutCapture() { restore(); }
    std::string take()
    {
        restore();
        std::ifstream in(path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

// Runs `command` as the runner runs a piece bound for the command processor.
int shell_run_text(const std::string &command)
{
    return shell_run(cmd_classify(command, SubstTarget::SHELL));
}

class ShellTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        saved_comspec = start_state.comspec;
        saved_shell_prompt = start_state.shell_prompt;
        saved_restore_prompt = start_state.restore_prompt;
        start_state.comspec = "/bin/sh";
        kbd_clear_break();
        headless_clock_enable(1000000);
        vio_use_headless(25, 80);
        headless_input_enable();
    }
    void TearDown() override
    {
        start_state.comspec = saved_comspec;
        start_state.shell_prompt = saved_shell_prompt;
        start_state.restore_prompt = saved_restore_prompt;
        subst.pause_after = 0;
        kbd_clear_break();
        if (video.vid_handed_over)
            static_cast<void>(vid_resume(0)); // the next test lays out its own screen
        headless_input_disable();
        headless_reset();
        TempDriveTest::TearDown();
    }
    // An executable script under C:'s root.
    std::string script(const std::string &rel, const std::string &body)
    {
        make_file(rel, "#!/bin/sh\n" + body);
        std::string path = host(rel);
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string saved_comspec, saved_shell_prompt, saved_restore_prompt;
};

TEST_F(ShellTest, ExitCodesAndSignalsBecomeTheRowsResult)
{
    static const Case<const char *, int> cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"true", 0},
        {"false", 1},
        // A signal that ends the program still fails the row; Ctrl+C is "User Interrupted".
        {"kill -TERM $$", SIGTERM},
        {"kill -KILL $$", SIGKILL},
        {"kill -INT $$", -5},
        // A program that stops itself is continued and the run goes on to its end.
        {"kill -STOP $$; exit 4", 4},
        {"kill -TSTP $$; exit 6", 6},
        // The processor reports a missing program itself.
        {"no-such-program-here", 127},
    };
    for_each_case(cases, [](const auto &c) {
        kbd_clear_break();
        EXPECT_EQ(shell_run_text(c.in), c.want) << c.in;
    });
}

TEST_F(ShellTest, OutputReachesTheTerminalInOrder)
{
    StdoutCapture out(root + "/out.txt");
    EXPECT_EQ(shell_run_text("echo first; echo second >&1"), 0);
    EXPECT_EQ(shell_run_text("printf 'third\\n'"), 0);
    EXPECT_EQ(out.take(), "first\nsecond\nthird\n");
}

TEST_F(ShellTest, PauseAfterWaitsForOneKey)
{
    // pause_after, and the keys left afterwards.
    static const Case<int, size_t> cases[] = {
        {0, 2},
        {1, 1},
    };
    for_each_case(cases, [](const auto &c) {
        headless_key_code('x');
        headless_key_code('y');
        subst.pause_after = static_cast<int16_t>(c.in);
        EXPECT_EQ(shell_run_text("exit 2"), 2) << "pause_after " << c.in;
        EXPECT_EQ(headless_input_pending(), c.want) << "pause_after " << c.in;
        while (headless_input_pending() > 0)
            kbd_console_key();
    });
}

TEST_F(ShellTest, ExeNamesStartDirectlyWithTheirWords)
{
    std::string prog = script("bin/PROG.EXE", "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit 5\n");
    std::string bat = script("bin/BATCH.CMD", "echo batch > \"$(dirname \"$0\")/batch.txt\"\n");
    // Not static: the commands hold this test's own paths.
    const struct {
        std::string command;
        int want;
        const char *file;
        const char *content;
    } cases[] = {
        // Started directly: no shell sees the words, so $HOME stays as written.
        {prog + " /X 'a b' $HOME", 5, "bin/args.txt", "/X|a b|$HOME|"},
        // A .CMD file goes through the processor, which runs it as a script.
        {"/bin/sh " + bat, 0, "bin/batch.txt", "batch\n"},
        {"\"" + bat + "\"", 0, "bin/batch.txt", "batch\n"},
    };
    for (const auto &c : cases) {
        std::filesystem::remove(host(c.file));
        EXPECT_EQ(shell_run_text(c.command), c.want) << c.command;
        EXPECT_EQ(exists(c.file) ? read_file(c.file) : "", c.content) << c.command;
    }
    EXPECT_EQ(shell_run_text(root + "/bin/MISSING.EXE"), -1);
}

TEST_F(ShellTest, InteractiveShellGetsThePromptAndPutsTheUsersBack)
{
    std::string shell = script("bin/myshell", "printf '%s' \"$PROMPT\" > prompt.txt\nexit 3\n");
    start_state.comspec = shell;
    start_state.shell_prompt = "PROMPT=Enter 'Exit' to return to MERVO$_$P$G";
    start_state.restore_prompt = "PROMPT=$P$G";
    unsetenv("PROMPT");
    cmd_state.cmd_program_ran = 0;
    StdoutCapture out(root + "/out.txt");
    // A shell that ends by itself is success whatever its last command returned.
    EXPECT_EQ(shell_interactive(), 0);
    EXPECT_EQ(out.take(), "Enter 'Exit' to return to MERVO\n");
    EXPECT_EQ(read_file("prompt.txt"), "Enter 'Exit' to return to MERVO$_$P$G");
    ASSERT_NE(getenv("PROMPT"), nullptr);
    EXPECT_STREQ(getenv("PROMPT"), "$P$G");
    EXPECT_EQ(video.vid_handed_over, 1);
    EXPECT_EQ(cmd_state.cmd_program_ran, 1);
    static_cast<void>(vid_resume(0)); // back from the shell; the size stays

    // A user without a prompt of their own gets none back.
    start_state.restore_prompt = "PROMPT=";
    EXPECT_EQ(shell_interactive(), 0);
    EXPECT_EQ(getenv("PROMPT"), nullptr);
    static_cast<void>(vid_resume(0)); // back from the shell; the size stays

    start_state.comspec = root + "/bin/no-such-shell";
    EXPECT_EQ(shell_interactive(), ENOENT);
    static_cast<void>(vid_resume(0)); // back from the shell; the size stays
}

TEST(ShellPrompt, FirstLineStopsAtTheLineBreak)
{
    static const Case<const char *, const char *> cases[] = {
        {"PROMPT=Enter 'Exit' to return to MERVO$_$P$G", "Enter 'Exit' to return to MERVO"},
        {"PROMPT=Enter 'Exit' to return to MERVO$_", "Enter 'Exit' to return to MERVO"},
        {"PROMPT=one line", "one line"},
        {"PROMPT=", ""},
        {"", ""},
    };
    for_each_case(cases, [](const auto &c) {
        EXPECT_EQ(shell_prompt_first_line(c.in), c.want) << c.in;
    });
}

}  // namespace
