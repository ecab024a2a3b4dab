// What the POSIX back end sends to a pseudo-terminal for the bell, the window-size request
// and the mouse modes, and that a signal which came just before a wait still ends it.
#include "platform/headless/hooks.h"
#include "platform/headless/screen.h"
#include "platform/kbd.h"
#include "platform/mou.h"
#include "platform/posix/tty.h"
#include "platform/posix/vio_term.h"
#include "platform/vio.h"
#include "support/pty_output.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

class TermBytesTest : public PtyTermTest {
protected:
    void SetUp() override
    {
        const char *term = std::getenv("TERM");
        saved_term = term ? term : "";
        had_term = term != nullptr;
        setenv("TERM", "xterm-256color", 1);
        headless_reset();
        ASSERT_NO_FATAL_FAILURE(open_pty(10, 40));
        ASSERT_EQ(vio_term_attach(slave), 0);
        vio_flush();
        take_output();
    }
    void TearDown() override
    {
        if (handle != 0xFFFF) {
            EXPECT_EQ(mou_close(handle), 0);
        }
        kbd_close();
        kbd_clear_break();
        PtyTermTest::TearDown();
        if (had_term)
            setenv("TERM", saved_term.c_str(), 1);
        else
            unsetenv("TERM");
    }

    uint16_t handle = 0xFFFF;
    std::string saved_term;
    bool had_term = false;
};

} // namespace

TEST_F(TermBytesTest, BellResizeRequestAndMouseModesReachTheTerminal)
{
    static const struct {
        const char *name;
        std::function<void(uint16_t &)> act;
        const char *sent;
    } cases[] = {
        {"bell", [](uint16_t &) { vio_beep(); }, "\a"},
        {"window-size request",
         [](uint16_t &) {
             VioModeInfo m{};
             EXPECT_EQ(vio_get_mode(&m), 0);
             m.row = 12;
             m.col = 50;
             EXPECT_EQ(vio_set_mode(&m), 0);
         },
         "\x1b[8;12;50t"},
        {"mouse on, with any motion",
         [](uint16_t &h) { ASSERT_EQ(mou_open(&h), 0); },
         "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"
         "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h"},
        {"mouse without motion",
         [](uint16_t &h) { EXPECT_EQ(mou_set_event_mask(0x7F & ~MOUSE_MOTION, h), 0); },
         "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1000h\x1b[?1002h\x1b[?1006h"},
        {"mouse off",
         [](uint16_t &h) {
             EXPECT_EQ(mou_close(h), 0);
             h = 0xFFFF;
         },
         "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.act(handle);
        EXPECT_EQ(take_output(), c.sent);
    }
}

TEST_F(TermBytesTest, TheLinuxConsoleHasNoMouseAndGetsNoMouseModes)
{
    setenv("TERM", "linux", 1);
    EXPECT_EQ(mou_open(&handle), ERROR_MOUSE_NO_DEVICE);
    EXPECT_EQ(handle, 0xFFFF);
    EXPECT_EQ(take_output(), "");
}

// A signal handled just before the poll begins would leave an unlimited wait asleep: the
// signal pipe ends it at once (-1, a signal), where the limit would end it with 0.
TEST_F(TermBytesTest, ASignalJustBeforeTheWaitEndsIt)
{
    ASSERT_EQ(kbd_open(), 0);
    take_output();
    static const int signals[] = {SIGWINCH, SIGINT, SIGCONT};
    for (int sig : signals) {
        SCOPED_TRACE(sig);
        tty_take_wake();
        ::raise(sig);
        EXPECT_EQ(kbd_tty_pump(5000), -1);
        tty_take_resized();
        tty_take_repaint();
        kbd_clear_break();
    }
    // Typed input still ends a wait as input.
    ASSERT_EQ(::write(master, "x", 1), 1);
    EXPECT_EQ(kbd_tty_pump(5000), 0);
    KeyInfo key;
    EXPECT_EQ(kbd_char_in(&key, IO_NOWAIT), 0);
    EXPECT_EQ(key.chChar, 'x');
}
