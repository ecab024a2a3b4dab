// The terminal handed to child programs on a pseudo-terminal: keys typed while the child
// had it never reach the session, and the rows lent to a child keep what it wrote until
// they are forgotten, while the rows above stay the session's.
#include "platform/headless/screen.h"
#include "platform/posix/tty.h"
#include "platform/posix/vio_term.h"
#include "platform/vio.h"

#include "support/pty_output.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

class LendTest : public PtyTermTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open_pty(10, 40));
        ASSERT_EQ(vio_term_attach(slave), 0);
        vio_flush();
        take_output();
    }

    // Types `keys` on the terminal and waits (bounded) until the session's side can read
    // them, as keys typed ahead for a child program would wait.
    void type_ahead(const std::string &keys)
    {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        pollfd pfd = {slave, POLLIN, 0};
        ASSERT_EQ(poll(&pfd, 1, 5000), 1) << "the typed keys never arrived";
    }
    bool input_waiting()
    {
        pollfd pfd = {slave, POLLIN, 0};
        return poll(&pfd, 1, 0) == 1;
    }
    bool raw_mode()
    {
        termios t{};
        tcgetattr(slave, &t);
        return !(t.c_lflag & ICANON);
    }
};

TEST_F(LendTest, KeysTypedForAChildNeverReachTheSession)
{
    static const struct {
        const char *what;
        bool lend; // lend rows (the command window) instead of handing the screen over
    } cases[] = {
        {"the screen handed over", false},
        {"rows lent", true},
    };
    for (const auto &c : cases) {
        if (c.lend)
            vio_lend(3);
        else
            vio_release();
        EXPECT_FALSE(raw_mode()) << c.what << ": the child gets the terminal's own modes";
        type_ahead("ls\r");
        if (c.lend)
            vio_reclaim();
        else
            vio_resume();
        EXPECT_TRUE(raw_mode()) << c.what;
        EXPECT_FALSE(input_waiting()) << c.what << ": typed-ahead keys are still waiting";
        vio_flush();
        take_output();
    }
}

TEST_F(LendTest, LentRowsKeepWhatTheChildWroteUntilForgotten)
{
    VioCell cell = {'T', 0x07};
    ASSERT_EQ(vio_wrt_cell_str(&cell, 1, 0, 0), 0);
    vio_flush();
    take_output();

    vio_lend(3);
    std::string out = take_output();
    EXPECT_NE(out.find("\x1b[4;10r"), std::string::npos) << "scroll region over the lent rows";
    EXPECT_EQ(out.find("\x1b[?1049l"), std::string::npos) << "the alternate screen was left";
    vio_reclaim();
    out = take_output();
    EXPECT_NE(out.find("\x1b[r"), std::string::npos) << "the scroll region is not reset";

    // Nothing changed in the buffer: the child's output is not painted over.
    vio_flush();
    out = take_output();
    EXPECT_EQ(pty_strip_csi(out), "") << out;

    // Forgotten rows are sent whole at the next flush; the others are not.
    vio_forget_rows(3, 9);
    vio_flush();
    out = take_output();
    EXPECT_NE(out.find("\x1b[4;1H"), std::string::npos) << out;
    EXPECT_EQ(pty_strip_csi(out), std::string(7 * 40, ' ')) << "only the seven forgotten rows";
}

} // namespace
