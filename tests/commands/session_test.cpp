// START: the options of the command into the request (a fake launcher records it), the
// request mapped onto tmux, a terminal window or a detached process, and one real detached
// start whose side effect the test waits for with a bounded wait.
#include "commands/session.h"
#include "platform/build.h"
#include "platform/headless/hooks.h"
#include "platform/session.h"
#include "support/env_guard.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks the way from a START command to a running program in three stages. session_request parses
// the words and looks the program up, session_plan turns the request into a target and an argument
// vector for a given host, and dos_start_session does the start. The fixture replaces the last
// stage with fake_launch, which records requests in launched and answers launch_result; both are
// reset before each test. The plan test needs neither drive nor hook, since the host is passed in
// as plain data. The last test removes the hook and starts a real process.
std::string join(const std::vector<std::string> &words)
{
    std::string out;
    for (const std::string &w : words)
        out += (out.empty() ? "" : " | ") + w;
    return out;
}

std::vector<SessionRequest> launched;
int launch_result = 0;
int fake_launch(const SessionRequest &r)
{
    launched.push_back(r);
    return launch_result;
}

// Lays out a drive whose names collide on purpose: a batch file tool.cmd in the root against
// TOOL.COM in APPS, and a RUN.EXE that exists only in the root. The lookup cases depend on exactly
// this set, so adding a file can change which one is found.
class SessionTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        make_file("APPS/EDIT.EXE");
        make_file("APPS/EDIT.ICO");
        make_file("APPS/TOOL.COM");
        make_file("SETUP.CMD");
        make_file("tool.cmd");
        make_file("RUN.EXE");
        // PATH holds the host's form of the directory, while the requests are expected to name it
        // as C:\APPS.
        env.set("PATH", host("APPS").c_str());
        headless_session_hook_set(fake_launch);
        launched.clear();
        launch_result = 0;
    }
    void TearDown() override
    {
        // The hook is global, so it has to go before another test starts a session.
        headless_session_hook_set(nullptr);
        TempDriveTest::TearDown();
    }
    EnvGuard env;
};

// Leaves names alone except in the FAT build, where both sides of a comparison are raised to upper
// case.
std::string fat_form(std::string name)
{
    if (FAT_BUILD)
        for (char &ch : name)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The cast to unsigned char above matters for bytes over 0x7F, because toupper is undefined
    // for negative values other than EOF.
    return name;
}

// Splits at blanks and drops empty pieces, so no case in the table can hold a word with a blank
// inside.
std::vector<std::string> words_of(const std::string &text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(' ', i);
        if (end == std::string::npos)
            end = text.size();
        if (end > i)
            words.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return words;
}

TEST_F(SessionTest, OptionsFillTheRequest)
{
    // Some results depend on option order. /MIN and /MAX replace each other, so the last one
    // stands. /INV discards an earlier /NOC and leaves 0x0001, while /NOC after /INV adds its bit
    // and gives 0x0009. /FS followed by /WIN keeps type 1. A title is cut to 31 characters, and
    // without /TIT it is the file name less its extension. Inputs end in a blank whenever there
    // are any. A word that names a directory is looked for only there, so C:\APPS\RUN.EXE fails
    // although C:\RUN.EXE exists.
    static const struct {
        const char *words;
        int rc;
        const char *pgm_name;
        const char *inputs;
        const char *title;
        const char *icon;
        uint16_t type;
        uint16_t control;
        uint16_t fg_bg;
    } cases[] = {
        {"/START C:\\APPS\\EDIT.EXE", 0, "C:\\APPS\\EDIT.EXE", "", "EDIT", "C:\\APPS\\EDIT.ICO", 0, 0, 0},
        // Found along PATH when the word names no directory.
        {"/START /WIN /TIT:Editor EDIT.EXE", 0, "C:\\APPS\\EDIT.EXE", "", "Editor", "C:\\APPS\\EDIT.ICO", 2, 0, 0},
        {"/START /FS /WIN EDIT.EXE", 0, "C:\\APPS\\EDIT.EXE", "", "EDIT", "C:\\APPS\\EDIT.ICO", 1, 0, 0},
        {"/START -win -tit:x EDIT.EXE", 0, "C:\\APPS\\EDIT.EXE", "", "x", "C:\\APPS\\EDIT.ICO", 2, 0, 0},
        {"/START /PM SETUP.CMD", 0, "CMD.EXE", "/c C:\\SETUP.CMD ", "SETUP", "", 2, 0, 0},
        {"/START /CMD /K EDIT.EXE", 0, "CMD.EXE", "/K C:\\APPS\\EDIT.EXE ", "EDIT", "C:\\APPS\\EDIT.ICO", 0, 0, 0},
        // The batch test is exact: ".cmd" as written starts directly.
        {"/START tool.cmd", 0, "C:\\tool.cmd", "", "tool", "", 0, 0, 0},
        // No extension: .COM, .CMD, .EXE in the directory where the name was found.
        {"/START EDIT", 0, "C:\\APPS\\EDIT.EXE", "", "EDIT", "C:\\APPS\\EDIT.ICO", 0, 0, 0},
        // The current directory comes before PATH: tool.cmd there makes TOOL a batch file.
        {"/START TOOL", 0, "CMD.EXE", "/c C:\\TOOL.CMD ", "TOOL", "", 0, 0, 0},
        {"/START C:\\APPS\\TOOL", 0, "C:\\APPS\\TOOL.COM", "", "TOOL", "", 0, 0, 0},
        {"/START RUN.EXE a b RUN.EXE", 0, "C:\\RUN.EXE", "a b RUN.EXE ", "RUN", "", 0, 0, 0},
        {"/START /MIN /MAX RUN.EXE", 0, "C:\\RUN.EXE", "", "RUN", "", 0, 0x0002, 0},
        {"/START /MAX /MIN RUN.EXE", 0, "C:\\RUN.EXE", "", "RUN", "", 0, 0x0004, 0},
        {"/START /NOC /INV RUN.EXE", 0, "C:\\RUN.EXE", "", "RUN", "", 0, 0x0001, 0},
        {"/START /INV /NOC RUN.EXE", 0, "C:\\RUN.EXE", "", "RUN", "", 0, 0x0009, 0},
        {"/START /BG /I /TRACE RUN.EXE", 0, "C:\\RUN.EXE", "", "RUN", "", 0, 0, 1},
        {"/START /TIT:ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 RUN.EXE", 0, "C:\\RUN.EXE", "",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "", 0, 0, 0},
        // Not found: with CMD the word itself goes to the processor.
        {"/START /CMD MISSING.EXE x", 0, "CMD.EXE", "/c MISSING.EXE x ", "MISSING", "", 0, 0, 0},
        {"/START MISSING.EXE", -8, "", "", "", "", 0, 0, 0},
        {"/START C:\\APPS\\RUN.EXE", -8, "", "", "", "", 0, 0, 0},
        {"/START /WIN", -8, "", "", "", "", 0, 0, 0},
        {"/START /X RUN.EXE", -21, "", "", "", "", 0, 0, 0},
        {"/START", -2, "", "", "", "", 0, 0, 0},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words = words_of(c.words);
        SessionRequest r;
        int rc = session_request(static_cast<int>(words.size()), words, r);
        EXPECT_EQ(rc, c.rc) << c.words;
        // After a failure the request's fields are not compared; a wrong return code has already
        // been reported above.
        if (rc != 0 || c.rc != 0)
            continue;
        // The FAT build finds names as their upper-case 8.3 forms.
        EXPECT_EQ(fat_form(r.pgm_name), fat_form(c.pgm_name)) << c.words;
        // Inputs and title are compared without folding, so the title "tool" must keep its lower
        // case in the FAT build too.
        EXPECT_EQ(r.pgm_inputs, c.inputs) << c.words;
        EXPECT_EQ(r.pgm_title, c.title) << c.words;
        EXPECT_EQ(r.icon_file, c.icon) << c.words;
        EXPECT_EQ(r.session_type, c.type) << c.words;
        EXPECT_EQ(r.pgm_control, c.control) << c.words;
        EXPECT_EQ(r.fg_bg, c.fg_bg) << c.words;
    }
}

// Here the program comes from a file row, not from the command's words. A name that is no program
// gives -24 and a missing one -8, both before the launcher is called. Typing setup.cmd still
// yields C:\SETUP.CMD, the spelling on the disk.
TEST_F(SessionTest, TheRowsFileMustBeAProgramAndTheLauncherGetsTheRequest)
{
    static const struct {
        const char *piece;
        const char *row_file;
        int launch_rc;
        int rc;
        size_t launches;
        const char *program;
    } cases[] = {
        {"/START", "NOTES.TXT", 0, -24, 0, ""},
        {"/START /WIN", "RUN.EXE", 0, 0, 1, "C:\\RUN.EXE"},
        {"/start", "setup.cmd", 0, 0, 1, "C:\\SETUP.CMD"},
        {"/START /WIN", "GONE.EXE", 0, -8, 0, ""},
        // A failure of the start itself reaches the row as the C library's number.
        {"/START", "RUN.EXE", 2, 2, 1, "C:\\RUN.EXE"},
    };
    for (const auto &c : cases) {
        launched.clear();
        launch_result = c.launch_rc;
        // The entry receives a writable pointer into this copy, so the string has to outlive the
        // session_command call.
        std::string name = c.row_file;
        FileEntry entry{};
        entry.name = name.data();
        EXPECT_EQ(session_command(c.piece, &entry), c.rc) << c.piece << " on " << c.row_file;
        // Being an ASSERT, this also guards the launched[0] access below.
        ASSERT_EQ(launched.size(), c.launches) << c.piece << " on " << c.row_file;
        if (c.launches) {
            EXPECT_EQ(launched[0].program, c.program) << c.piece << " on " << c.row_file;
        }
    }
}

TEST(SessionPlan, RequestsMapOntoTheHostsWindows)
{
    // The base host offers no way to open a window, and the other hosts are copies with one or two
    // fields changed.
    SessionHost none{.tmux = false, .graphical = false, .terminal = "", .comspec = "/bin/sh", .cwd = "/w"};
    SessionHost tmux = none;
    tmux.tmux = true;
    SessionHost x11 = none;
    x11.graphical = true;
    x11.terminal = "xterm";
    // Graphical but with no terminal program known, which must fall back to a detached start.
    SessionHost x11_bare = none;
    x11_bare.graphical = true;

    auto req = [](uint16_t fg, uint16_t control, bool batch, bool found, bool keep) {
        SessionRequest r;
        r.fg_bg = fg;
        r.pgm_control = control;
        r.batch = batch;
        r.found = found;
        r.keep_processor = keep;
        r.pgm_title = "T";
        // A blank and shell syntax in the arguments show whether they stay separate words. If they
        // were pasted into command text, "$(x)" would be executed.
        r.args = {"a b", "$(x);y"};
        return r;
    };
    // The script's wording is taken from a tmux plan instead of being repeated here. Index 9
    // follows from the layout: tmux, new-window, -n, T, -c, /w, --, /bin/sh, -c, then the script.
    // The xterm case below must use the same script.
    const std::string keep_open = session_plan(req(0, SSF_CONTROL_NOAUTOCLOSE, false, true, false),
                                               "/p", tmux).argv[9];
    // Background and minimized starts become a tmux window with -d, but an invisible one gets no
    // window even under tmux. For batch files the word after the script becomes $0, the processor.
    // A found file is run as "$0" "$@", so the processor reads it as a script; one that was not
    // found runs as "$@", leaving the lookup to the shell. With keep_processor the trailing exec
    // "$0" leaves a shell open afterwards.
    static const struct {
        SessionRequest r;
        SessionHost host;
        SessionTarget target;
        std::vector<std::string> argv;
    } cases[] = {
        {req(0, 0, false, true, false), none, SessionTarget::DETACHED, {"/p", "a b", "$(x);y"}},
        {req(0, 0, false, true, false), tmux, SessionTarget::TMUX_WINDOW,
         {"tmux", "new-window", "-n", "T", "-c", "/w", "--", "/p", "a b", "$(x);y"}},
        {req(1, 0, false, true, false), tmux, SessionTarget::TMUX_WINDOW,
         {"tmux", "new-window", "-d", "-n", "T", "-c", "/w", "--", "/p", "a b", "$(x);y"}},
        {req(0, SSF_CONTROL_MINIMIZE, false, true, false), tmux, SessionTarget::TMUX_WINDOW,
         {"tmux", "new-window", "-d", "-n", "T", "-c", "/w", "--", "/p", "a b", "$(x);y"}},
        {req(0, SSF_CONTROL_INVISIBLE, false, true, false), tmux, SessionTarget::DETACHED,
         {"/p", "a b", "$(x);y"}},
        {req(0, 0, false, true, false), x11, SessionTarget::TERMINAL_WINDOW,
         {"xterm", "-T", "T", "-e", "/p", "a b", "$(x);y"}},
        {req(1, 0, false, true, false), x11_bare, SessionTarget::DETACHED, {"/p", "a b", "$(x);y"}},
        {req(0, SSF_CONTROL_NOAUTOCLOSE, false, true, false), x11, SessionTarget::TERMINAL_WINDOW,
         {"xterm", "-T", "T", "-e", "/bin/sh", "-c", keep_open, "sh", "/p", "a b", "$(x);y"}},
        {req(0, 0, true, true, false), none, SessionTarget::DETACHED,
         {"/bin/sh", "-c", "exec \"$0\" \"$@\"", "/bin/sh", "/p", "a b", "$(x);y"}},
        {req(0, 0, true, true, true), none, SessionTarget::DETACHED,
         {"/bin/sh", "-c", "\"$0\" \"$@\"; exec \"$0\"", "/bin/sh", "/p", "a b", "$(x);y"}},
        {req(0, 0, true, false, false), none, SessionTarget::DETACHED,
         {"/bin/sh", "-c", "exec \"$@\"", "/bin/sh", "/p", "a b", "$(x);y"}},
        {req(0, 0, true, false, true), none, SessionTarget::DETACHED,
         {"/bin/sh", "-c", "\"$@\"; exec \"$0\"", "/bin/sh", "/p", "a b", "$(x);y"}},
    };
    // The shared script needs a check of its own, since the xterm case would accept any text that
    // both plans have in common.
    EXPECT_NE(keep_open.find("read"), std::string::npos) << keep_open;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto &c = cases[i];
        SessionPlan plan = session_plan(c.r, "/p", c.host);
        EXPECT_EQ(static_cast<int>(plan.target), static_cast<int>(c.target)) << "case " << i;
        // Joining with " | " keeps word limits visible: "a b" as one word differs from "a | b".
        EXPECT_EQ(join(plan.argv), join(c.argv)) << "case " << i;
    }
}

TEST_F(SessionTest, ARealStartRunsDetachedAndAMissingProgramFails)
{
    // With the hook gone the request reaches the real launcher. Clearing TMUX, DISPLAY and
    // WAYLAND_DISPLAY below forces the detached target wherever the tests run.
    headless_session_hook_set(nullptr);
    env.set("TMUX", nullptr);
    env.set("DISPLAY", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("COMSPEC", "/bin/sh");
    std::string fifo = host("done.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The script names the pipe without a directory, so the test also proves that the program
    // starts in the drive's root.
    make_file("WRITE.CMD", "echo \"started $1\" > done.fifo\n");
    // The read end is opened before the start. O_NONBLOCK lets this open succeed with no writer
    // yet, and with a reader present the script's own open does not block.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    // The apostrophe would break a command line put together without quoting; it has to arrive
    // unchanged as $1.
    std::vector<std::string> words = {"/START", "WRITE.CMD", "it's"};
    EXPECT_EQ(session_start(static_cast<int>(words.size()), words), 0);
    // The started program writes into the pipe; the wait is bounded so a fault fails.
    pollfd pfd = {reader, POLLIN, 0};
    // A timeout of 20 seconds makes poll return 0, which fails the test instead of hanging it.
    ASSERT_EQ(poll(&pfd, 1, 20000), 1) << "the started program wrote nothing";
    char buf[64] = {};
    ssize_t n = read(reader, buf, sizeof buf - 1);
    close(reader);
    // A failed read returns -1, which would become a huge length if it were converted directly.
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "started it's\n");

    SessionRequest missing;
    missing.found = false;
    missing.program = "/no/such/program";
    // Even for a detached start, the failure to run the program must come back to the caller as an
    // errno value.
    EXPECT_EQ(dos_start_session(missing), ENOENT);
}

}  // namespace
