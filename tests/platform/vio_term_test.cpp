// The terminal renderer on a pseudo-terminal: only differences are sent, control bytes
// reach the terminal as glyphs, colours map as the PC palette says, and the terminal's modes
// come back after the session.
#include "platform/cp437.h"
#include "platform/headless/hooks.h"
#include "platform/headless/screen.h"
#include "platform/posix/tty.h"
#include "platform/posix/vio_term.h"
#include "platform/vio.h"

#include "support/pty_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// Drives the renderer through its public calls and judges it by what a terminal would receive.
// Most tests attach to the slave side of a 10 by 40 pty, flush, read the bytes from the master
// side and look for exact escape sequences or, with the sequences stripped, for the glyphs. Output
// already sent has to be drained before the step under test, or old bytes would satisfy or spoil
// the next check. Two tests fork, so that a signal can end or stop a child while the parent reads
// its output and compares the terminal modes with the saved ones. The two colour tests need no
// terminal.
bool same_modes(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Builds one to three bytes, so callers must stay at or below 0xFFFF. For example 0x2500 gives
// 0xE0|2, 0x80|0x14 and 0x80|0, which is E2 94 80.
std::string utf8(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

class PtyTest : public PtyTermTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open_pty(10, 40));
        ASSERT_EQ(tcgetattr(slave, &before), 0);
    }
    void TearDown() override
    {
        // Done here as well as in the clock test, because a failed ASSERT returns from the test
        // body early and the disable at its end would be skipped.
        headless_clock_disable();
        PtyTermTest::TearDown();
    }

    // The slave's modes as SetUp found them, read before a test attaches. This is the reference
    // that release, close, a fatal signal and a suspend must bring back.
    termios before{};
};

} // namespace

TEST_F(PtyTest, AttachTakesTheTerminalSize)
{
    ASSERT_EQ(vio_term_attach(slave), 0);
    VioModeInfo m{};
    ASSERT_EQ(vio_get_mode(&m), 0);
    EXPECT_EQ(m.row, 10);
    EXPECT_EQ(m.col, 40);
    EXPECT_TRUE(vio_is_terminal());
}

TEST_F(PtyTest, OneCellChangeSendsOnlyAFewBytes)
{
    ASSERT_EQ(vio_term_attach(slave), 0);
    vio_term_set_colours(VIO_COLOURS_16);
    vio_flush();
    std::string full = take_output();
    EXPECT_GT(full.size(), 400u); // the first flush paints all 400 cells
    vio_flush();
    EXPECT_EQ(take_output(), ""); // nothing changed, nothing sent

    VioCell cell = {'Q', 0x1F};
    // Row 4 and column 7 count from zero while the terminal counts from one, hence the expected
    // move to 5;8. Attribute 0x1F splits into background 1 (blue, 44) and foreground 15 (bright
    // white, 97).
    ASSERT_EQ(vio_wrt_cell_str(&cell, 1, 4, 7), 0);
    vio_flush();
    std::string diff = take_output();
    // The move takes 6 bytes, the colour 10 and the glyph 1, so 17 are needed. The bound leaves
    // some room for cursor sequences but none for repainting even a couple of rows.
    EXPECT_LT(diff.size(), 48u) << diff;
    EXPECT_NE(diff.find("\x1b[5;8H"), std::string::npos) << "moves to row 5, column 8";
    EXPECT_NE(diff.find("\x1b[0;97;44m"), std::string::npos) << "white on blue";
    EXPECT_EQ(pty_strip_csi(diff), "Q");
}

TEST_F(PtyTest, ControlBytesReachTheTerminalAsGlyphs)
{
    ASSERT_EQ(vio_term_attach(slave), 0);
    vio_flush();
    take_output();
    std::string expected;
    VioCell cells[33];
    for (int i = 0; i < 33; ++i) {
        // Covers 0 to 31 and then 0x7F as the 33rd cell. They fit in one 40-column row, so the
        // glyphs can be compared as a single string.
        uint8_t b = i < 32 ? static_cast<uint8_t>(i) : 0x7F;
        cells[i] = VioCell{b, 0x07};
        // Byte 0 is expected as a blank; the others go through the CP437 table to their pictures.
        expected += utf8(b == 0 ? ' ' : cp437_to_unicode(b));
    }
    ASSERT_EQ(vio_wrt_cell_str(cells, 33, 2, 0), 0);
    vio_flush();
    std::string text = pty_strip_csi(take_output());
    EXPECT_EQ(text, expected);
    // The bytes of a multi-byte UTF-8 glyph are all 0x80 or higher, so only a real control byte
    // can trip this check.
    for (unsigned char c : text)
        EXPECT_FALSE(c < 0x20 || c == 0x7F) << "control byte " << int(c) << " reached the terminal";
}

TEST_F(PtyTest, ReleaseAndCloseRestoreTheTerminalModes)
{
    ASSERT_EQ(vio_term_attach(slave), 0);
    termios raw{};
    tcgetattr(slave, &raw);
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_TRUE(raw.c_lflag & ISIG) << "Ctrl+C and Ctrl+Z still signal";
    // Registered while the session is active, so the release below has a mode to switch off and
    // the resume one to switch on. The output so far is then dropped, so what is found later comes
    // from those calls.
    tty_set_modes(TTY_MODE_PASTE, "\x1b[?2004h", "\x1b[?2004l");
    take_output();

    vio_release();
    termios now{};
    tcgetattr(slave, &now);
    EXPECT_TRUE(same_modes(before, now));
    std::string out = take_output();
    EXPECT_NE(out.find("\x1b[?2004l"), std::string::npos) << "registered modes are switched off";
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << "the main screen is back";
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos) << "the cursor is shown";

    vio_resume();
    tcgetattr(slave, &now);
    EXPECT_FALSE(now.c_lflag & ICANON);
    out = take_output();
    EXPECT_NE(out.find("\x1b[?2004h"), std::string::npos);
    // The second way out: closing a resumed session must restore the same modes as the release
    // did.
    vio_close();
    tcgetattr(slave, &now);
    EXPECT_TRUE(same_modes(before, now));
    tty_set_modes(TTY_MODE_PASTE, "", "");
}

TEST_F(PtyTest, FatalSignalRestoresTheTerminalBeforeTheProcessEnds)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child reports through its exit code: 3 if attaching failed, 4 if SIGTERM did not end it.
    // It leaves with _exit so that the exit handlers and buffered output inherited from the test
    // program do not run twice.
    if (pid == 0) {
        if (vio_term_attach(slave) != 0)
            _exit(3);
        vio_flush();
        raise(SIGTERM);
        _exit(4);
    }
    std::string out;
    char buf[4096];
    int status = -1;
    for (;;) {
        pollfd p = {master, POLLIN, 0};
        // The parent keeps the slave open too, so the child's end does not show as end of file on
        // the master. Instead, 200 ms of silence leads to a waitpid, which returns 0 while the
        // child still runs.
        if (poll(&p, 1, 200) <= 0) {
            if (waitpid(pid, &status, WNOHANG) != 0)
                break;
            continue;
        }
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    // Still -1 means the loop ended on the read and the child has not been reaped, so this wait
    // may block.
    if (status == -1)
        waitpid(pid, &status, 0);
    // The process must die of the signal itself. A handler that restored the terminal and then
    // called exit would hide the cause from the parent.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    termios now{};
    tcgetattr(slave, &now);
    // Modes belong to the terminal and not to a process, so the parent can see here what the child
    // left behind.
    EXPECT_TRUE(same_modes(before, now));
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
}

TEST(VioColours, AttributesMapToTerminalColours)
{
    struct Case {
        uint8_t attr;
        bool blink;
        VioColours colours;
        const char *sgr;
    };
    // The low four bits are the foreground, the high four the background, and the PC order swaps
    // red and blue against ANSI. So 0x4E has background 4, red, sent as 41, and foreground 14,
    // bright 6, sent as 93. With blink on, bit 7 adds 5 and leaves the background dark; with blink
    // off, 0x8F gets background 100. Eight colours cannot show a bright background, so 0xF0 falls
    // back to 47.
    static const Case cases[] = {
        {0x07, true, VIO_COLOURS_16, "\x1b[0;37;40m"},
        {0x1F, true, VIO_COLOURS_16, "\x1b[0;97;44m"},   // blue is ANSI 4, red 1
        {0x4E, true, VIO_COLOURS_16, "\x1b[0;93;41m"},   // yellow on red
        {0x36, true, VIO_COLOURS_16, "\x1b[0;33;46m"},   // brown on cyan
        {0x8F, true, VIO_COLOURS_16, "\x1b[0;97;40;5m"}, // bit 7 blinks
        {0x8F, false, VIO_COLOURS_16, "\x1b[0;97;100m"}, // or brightens the background
        {0x1F, true, VIO_COLOURS_8, "\x1b[0;37;44;1m"},  // bold for a bright foreground
        {0xF0, false, VIO_COLOURS_8, "\x1b[0;30;47m"},
        {0x17, true, VIO_COLOURS_24BIT, "\x1b[0;38;2;170;170;170;48;2;0;0;170m"},
        {0x86, false, VIO_COLOURS_24BIT, "\x1b[0;38;2;170;85;0;48;2;85;85;85m"},
    };
    for (const Case &c : cases) {
        char buf[64];
        vio_term_sgr(c.attr, c.blink, c.colours, buf, sizeof buf);
        EXPECT_STREQ(buf, c.sgr) << "attribute " << std::hex << int(c.attr) << " blink " << c.blink
                                 << " mode " << c.colours;
    }
}

TEST(VioColours, EnvironmentChoosesTheColourMode)
{
    struct Case {
        const char *colorterm;
        const char *term;
        VioColours expected;
    };
    // COLORTERM decides first, even with a TERM such as screen. Without it the name in TERM
    // counts, and with neither set the answer is the smallest palette.
    static const Case cases[] = {
        {"truecolor", "xterm", VIO_COLOURS_24BIT}, {"24bit", "screen", VIO_COLOURS_24BIT},
        {nullptr, "xterm-256color", VIO_COLOURS_16}, {nullptr, "linux", VIO_COLOURS_8},
        {nullptr, "vt100", VIO_COLOURS_8},         {nullptr, nullptr, VIO_COLOURS_8},
    };
    // Copied into strings, since setenv and unsetenv may invalidate the pointer that getenv
    // returned.
    std::string old_ct = getenv("COLORTERM") ? getenv("COLORTERM") : "";
    std::string old_t = getenv("TERM") ? getenv("TERM") : "";
    for (const Case &c : cases) {
        c.colorterm ? setenv("COLORTERM", c.colorterm, 1) : unsetenv("COLORTERM");
        c.term ? setenv("TERM", c.term, 1) : unsetenv("TERM");
        EXPECT_EQ(vio_term_colours_from_env(), c.expected)
            << (c.colorterm ? c.colorterm : "-") << " " << (c.term ? c.term : "-");
    }
    // An empty copy stands for a variable that was not set, so it is removed again and later tests
    // see the earlier environment.
    old_ct.empty() ? unsetenv("COLORTERM") : setenv("COLORTERM", old_ct.c_str(), 1);
    old_t.empty() ? unsetenv("TERM") : setenv("TERM", old_t.c_str(), 1);
}

TEST_F(PtyTest, CursorShapesMapToTerminalStyles)
{
    ASSERT_EQ(vio_term_attach(slave), 0);
    vio_flush();
    take_output();
    struct Case {
        VioCursorInfo info;
        const char *expect;
    };
    // The shape follows from the start and end lines: 0-15 fills the cell, 14-15 is a thin line
    // and 12-15 a thicker one. The last case is hidden by its attribute of -1, whatever its lines
    // are.
    static const Case cases[] = {
        {{0, 15, 0, 0}, "\x1b[2 q"},   // full block
        {{14, 15, 0, 0}, "\x1b[4 q"},  // underline
        {{12, 15, 0, 0}, "\x1b[6 q"},  // thick underline: the insert bar
        {{6, 7, 0, -1}, "\x1b[?25l"},  // hidden
    };
    for (const Case &c : cases) {
        ASSERT_EQ(vio_set_cur_type(&c.info), 0);
        vio_flush();
        std::string out = take_output();
        EXPECT_NE(out.find(c.expect), std::string::npos) << c.info.start << "-" << c.info.end;
    }
}

TEST_F(PtyTest, SuspendRestoresTheTerminalAndContinueRepaints)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A group of its own, so the stop signal is not discarded as for an orphaned group.
        setpgid(0, 0);
        if (vio_term_attach(slave) != 0)
            _exit(3);
        VioCell cell = {'Z', 0x1E};
        if (vio_wrt_cell_str(&cell, 1, 0, 0) != 0)
            _exit(4);
        vio_flush();
        // The child stops in this call and goes on only after the parent's SIGCONT. The flush
        // after it has no new cell to send, so a Z in its output proves a repaint.
        raise(SIGTSTP);
        vio_flush();
        vio_close();
        _exit(0);
    }
    // Everything the child sent until it stopped or ended.
    auto drain = [&](int options, int *status) {
        // Reads as long as bytes arrive and asks for the child's state only when a 100 ms poll
        // brings none. The caller's options choose the event: WUNTRACED also returns on a stop, 0
        // only on the end.
        std::string got;
        char buf[4096];
        for (;;) {
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) {
                    got.append(buf, static_cast<size_t>(n));
                    continue;
                }
            }
            if (waitpid(pid, status, options | WNOHANG) == pid)
                break;
        }
        // What was written just before the stop or the end.
        for (pollfd p = {master, POLLIN, 0}; poll(&p, 1, 50) > 0;) {
            // Bytes may have arrived between the last empty poll and the change of state, so the
            // master is read once more until it stays quiet for 50 ms.
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    };
    int status = 0;
    std::string before_stop = drain(WUNTRACED, &status);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    termios now{};
    tcgetattr(slave, &now);
    EXPECT_TRUE(same_modes(before, now)) << "the shell gets its terminal modes back";
    EXPECT_NE(before_stop.find("\x1b[?1049l"), std::string::npos) << "the main screen is back";
    EXPECT_NE(before_stop.find("\x1b[?25h"), std::string::npos) << "the cursor is shown";

    kill(pid, SIGCONT);
    std::string after = drain(0, &status);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    size_t enter = after.find("\x1b[?1049h");
    ASSERT_NE(enter, std::string::npos) << "the alternate screen is taken again";
    // The search starts at the switch to the alternate screen, so only a Z painted after it
    // counts.
    EXPECT_NE(pty_strip_csi(after.substr(enter)).find('Z'), std::string::npos)
        << "the unchanged screen is repainted after continue";
    tcgetattr(slave, &now);
    EXPECT_TRUE(same_modes(before, now));
}

TEST_F(PtyTest, LongWorkFlushesAtMostEvery30Milliseconds)
{
    // The test moves the time by hand, so the limits are exact. A is written at 1000 and B at
    // 1020, both held back; C at 1030 is 30 ms after A and sends all three. D, also at 1030, opens
    // a new period.
    headless_clock_enable(1000);
    ASSERT_EQ(vio_term_attach(slave), 0);
    vio_flush();
    take_output();
    VioCell cell = {'A', 0x07};
    ASSERT_EQ(vio_wrt_cell_str(&cell, 1, 1, 1), 0);
    headless_clock_advance(20);
    cell.ch = 'B';
    ASSERT_EQ(vio_wrt_cell_str(&cell, 1, 1, 2), 0);
    EXPECT_EQ(take_output(), "") << "a quick redraw waits for the next flush";
    headless_clock_advance(10);
    cell.ch = 'C';
    ASSERT_EQ(vio_wrt_cell_str(&cell, 1, 1, 3), 0);
    EXPECT_EQ(pty_strip_csi(take_output()), "ABC") << "30 ms after the first change all goes out";
    cell.ch = 'D';
    ASSERT_EQ(vio_wrt_cell_str(&cell, 1, 1, 4), 0);
    EXPECT_EQ(take_output(), "") << "the period starts again";

    // Handed over, the shell's screen is never drawn over, however long the work.
    vio_release();
    take_output();
    // Well past the 30 ms, so the next writes would be due for sending if the session still owned
    // the terminal. The explicit flush must stay silent as well.
    headless_clock_advance(100);
    cell.ch = 'E';
    ASSERT_EQ(vio_wrt_cell_str(&cell, 1, 1, 5), 0);
    ASSERT_EQ(vio_wrt_cell_str(&cell, 1, 1, 6), 0);
    vio_flush();
    EXPECT_EQ(take_output(), "");
    vio_resume();
    vio_flush();
    std::string text = pty_strip_csi(take_output());
    // The cells lie side by side in row 1, columns 1 to 6, so a repaint sends them in one piece.
    // The two E cells were written after the release and must have been kept in the buffer.
    EXPECT_NE(text.find("ABCDEE"), std::string::npos) << "everything is repainted: " << text;
    headless_clock_disable();
}

TEST_F(PtyTest, ResizeSignalIsPendingUntilChecked)
{
    ASSERT_EQ(vio_term_attach(slave), 0);
    EXPECT_FALSE(vio_resize_pending());
    winsize ws{};
    ws.ws_row = 12;
    ws.ws_col = 50;
    ioctl(master, TIOCSWINSZ, &ws);
    // The pty need not be the controlling terminal of the test process, so the size change alone
    // may not signal it. A raised signal is handled before raise returns, so the next line can
    // already see it.
    raise(SIGWINCH);
    EXPECT_TRUE(vio_resize_pending());
    EXPECT_TRUE(vio_resize_pending()) << "asking does not take it";
    // This call takes the pending resize and adopts the new size, which is why the mode is read
    // only afterwards.
    EXPECT_TRUE(vio_check_resize());
    EXPECT_FALSE(vio_resize_pending());
    VioModeInfo m{};
    ASSERT_EQ(vio_get_mode(&m), 0);
    EXPECT_EQ(m.row, 12);
    EXPECT_EQ(m.col, 50);
}

// A screen that hid the cursor shows it again when it gives the terminal back, whether for
// a child program or at the end, so the shell is not left without one.
TEST_F(PtyTest, GivingTheTerminalBackShowsAHiddenCursor)
{
    static const struct {
        const char *how;
        void (*give_back)();
    } CASES[] = {
        {"release", vio_release},
        {"close", vio_close},
    };
    for (const auto &c : CASES) {
        ASSERT_EQ(vio_term_attach(slave), 0) << c.how;
        VioCursorInfo hidden = {6, 7, 0, VIO_CURSOR_HIDDEN};
        ASSERT_EQ(vio_set_cur_type(&hidden), 0);
        vio_flush();
        // Makes sure the hide sequence really went out, otherwise the check below would prove
        // nothing.
        ASSERT_NE(take_output().find("\x1b[?25l"), std::string::npos) << c.how;
        c.give_back();
        std::string out = take_output();
        size_t shown = out.rfind("\x1b[?25h");
        size_t hid = out.rfind("\x1b[?25l");
        EXPECT_NE(shown, std::string::npos) << c.how;
        // Only the final state matters: the output may hide the cursor on the way, provided the
        // last show comes after the last hide.
        EXPECT_TRUE(hid == std::string::npos || hid < shown) << c.how;
        // A released session is still open, so it is closed before the next round attaches again.
        if (std::string(c.how) == "release")
            vio_close();
        take_output();
    }
}
