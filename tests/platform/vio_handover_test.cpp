// The screen handed to a program and taken back, as the user's terminal sees it: no blank
// frame is drawn on the alternate screen just before it is left, and none after it is
// entered again before the first frame with content. Shown on the video services over a
// pseudo-terminal, and with the real program running `true` from a row at 100 x 30.
#include "platform/build.h"
#include "platform/headless/screen.h"
#include "platform/posix/vio_term.h"
#include "platform/vio.h"
#include "support/env_guard.h"
#include "support/pty_output.h"
#include "support/pty_session.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int ROWS = 30;
constexpr int COLS = 100;
constexpr int WAIT_MS = 15000;

const std::string ENTER_ALTERNATE = "\x1b[?1049h";
const std::string LEAVE_ALTERNATE = "\x1b[?1049l";
const std::string CURSOR_SHOWN = "\x1b[?25h";
// The lower right corner of a menu's frame.
const std::string MENU_CORNER = "\xe2\x94\x98";
// The status line, the first row of the list's frame.
const std::string LIST_TEXT = "LVL  0";

// The longest run of blanks in `text`.
size_t longest_blank_run(const std::string &text)
{
    size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == ' ' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class VioHandOverTest : public PtyTermTest {
protected:
    static constexpr uint16_t VROWS = 10;
    static constexpr uint16_t VCOLS = 40;

    // Takes the pty as the terminal of `term` (TERM), with one cell drawn and sent.
    void attach(const char *term)
    {
        env.set("TERM", term);
        ASSERT_NO_FATAL_FAILURE(open_pty(VROWS, VCOLS));
        ASSERT_EQ(vio_term_attach(slave), 0);
        put('A', 0, 0);
        vio_flush();
        take_output();
    }
    // Closes the terminal and the pty, back to the headless screen.
    void detach()
    {
        vio_close();
        vio_use_headless();
        close(master);
        close(slave);
        master = slave = -1;
    }
    static void put(uint32_t ch, uint16_t row, uint16_t col)
    {
        VioCell cell = {ch, 0x1F};
        ASSERT_EQ(vio_wrt_cell_str(&cell, 1, row, col), 0);
    }
    static void clear()
    {
        VioCell blank = {' ', 0x07};
        ASSERT_EQ(vio_scroll_up(0, 0, VIO_LAST, VIO_LAST, VIO_LAST, &blank), 0);
    }

    EnvGuard env;
};

TEST_F(VioHandOverTest, TheProgramGetsAClearedScreenWithoutAFrameOfBlanks)
{
    static const struct {
        const char *term;
        bool alternate; // the terminal has an alternate screen, which the hand-over leaves
    } cases[] = {
        {"xterm-256color", true},
        {"tmux-256color", true},
        {"linux", false},
        {"dumb", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.term);
        ASSERT_NO_FATAL_FAILURE(attach(c.term));
        clear();
        vio_release();
        std::string sent = take_output();
        std::string cells = pty_strip_csi(sent);
        if (c.alternate) {
            EXPECT_EQ(cells.size(), 0u) << "cells drawn on the screen being left";
            // Erased all the same: a multiplexer set not to use the alternate screen (tmux's
            // alternate-screen off) shows this screen to the program.
            size_t erase = sent.find("\x1b[2J");
            EXPECT_NE(erase, std::string::npos) << "the list stays under the program";
            EXPECT_LT(erase, sent.find("\x1b[?1049l")) << "erased after leaving";
        } else {
            EXPECT_EQ(cells, " ") << "the drawn cell is not cleared for the program";
        }

        // Taken back, the screen is still blank: nothing goes out until something is drawn,
        // and then the whole frame, since the terminal's screen is unknown.
        vio_resume();
        vio_flush();
        EXPECT_EQ(pty_strip_csi(take_output()).size(), 0u) << "a blank frame was sent";
        put('B', 2, 3);
        vio_flush();
        cells = pty_strip_csi(take_output());
        EXPECT_EQ(cells.size(), static_cast<size_t>(VROWS * VCOLS)) << "not the whole frame";
        EXPECT_EQ(cells.find('B'), static_cast<size_t>(2 * VCOLS + 3));
        detach();
    }
}

class HandOverTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        const char *bin = std::getenv("MERVO_BIN_DIR");
        std::string dir = bin && *bin ? bin : MERVO_TEST_BINARY_DIR;
        exe = dir + (FAT_BUILD ? "/mervo" : "/mervo-hpfs");
        ASSERT_TRUE(fs::exists(exe)) << exe << " is not built";
        home = add_drive('H');
        fs::create_directories(home + "/mervo");
        std::ofstream(home + "/mervo/MERVO.PRO") << "; settings of the test\n";
        make_file("notes.txt", "x\n");
    }

    // Starts the program at 100 x 30, leaves the logo and waits for the list.
    void start_to_list()
    {
        std::vector<std::string> env = {"MERVO_DRIVES=" + drive_spec, "HOME=" + home,
                                        "XDG_CONFIG_HOME=" + home, "PATH=/usr/bin:/bin",
                                        "TERM=xterm-256color", "COMSPEC=/bin/sh"};
        for (const char *keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char *v = std::getenv(keep))
                env.push_back(std::string(keep) + "=" + v);
        ASSERT_TRUE(s.start({exe}, env, root, ROWS, COLS)) << s.error();
        long logo = s.wait_for("Press any key to continue", 0, WAIT_MS);
        ASSERT_GE(logo, 0) << "the logo never showed; output:\n" << s.output();
        s.send(" ");
        ASSERT_GE(s.wait_for(LIST_TEXT, static_cast<size_t>(logo), WAIT_MS), 0)
            << "the list never showed";
        ASSERT_GE(s.wait_for(CURSOR_SHOWN, static_cast<size_t>(logo), WAIT_MS), 0);
    }

    // Types `text` into the cursor row, each key's echo waited for, so that nothing of the
    // typing is still on its way when the next key goes.
    void type(const std::string &text)
    {
        for (char c : text) {
            size_t mark = s.output().size();
            s.send(std::string(1, c));
            long echo = s.wait_for(std::string(1, c), mark, WAIT_MS);
            ASSERT_GE(echo, 0) << "no echo of '" << c << "'";
            ASSERT_GE(s.wait_for(CURSOR_SHOWN, static_cast<size_t>(echo), WAIT_MS), 0);
        }
    }

    // Esc at the root opens the main menu on Exit; Enter takes it.
    void leave()
    {
        size_t mark = s.output().size();
        s.send("\x1b");
        ASSERT_GE(s.wait_for(MENU_CORNER, mark, WAIT_MS), 0) << "no main menu";
        s.send("\r");
        int status = s.wait_exit(WAIT_MS);
        ASSERT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string exe;
    std::string home;
    PtySession s;
};

TEST_F(HandOverTest, NoBlankFrameIsSentAroundAProgramRunFromARow)
{
    ASSERT_NO_FATAL_FAILURE(start_to_list());
    ASSERT_NO_FATAL_FAILURE(type("true"));

    size_t enter = s.output().size();
    s.send("\r");
    long left = s.wait_for(LEAVE_ALTERNATE, enter, WAIT_MS);
    ASSERT_GE(left, 0) << "the terminal was never handed over";
    long entered = s.wait_for(ENTER_ALTERNATE, static_cast<size_t>(left), WAIT_MS);
    ASSERT_GE(entered, 0) << "the terminal was never taken back";
    long listed = s.wait_for(LIST_TEXT, static_cast<size_t>(entered), WAIT_MS);
    ASSERT_GE(listed, 0) << "the list never came back";

    // Before the program: the modes switched off and the main screen back, and not a cell.
    std::string before = s.output().substr(enter, static_cast<size_t>(left) - enter);
    EXPECT_EQ(pty_strip_csi(before).size(), 0u) << "cells drawn just before the hand-over";
    EXPECT_LT(before.size(), 96u) << "bytes between Enter and leaving the alternate screen";

    // After it: the list's own frame is the first thing drawn.
    size_t from = static_cast<size_t>(entered);
    std::string after = s.output().substr(from, static_cast<size_t>(listed) - from);
    EXPECT_LE(longest_blank_run(pty_strip_csi(after)), static_cast<size_t>(COLS))
        << "a blank screen was drawn before the list's frame";

    ASSERT_NO_FATAL_FAILURE(leave());
}

} // namespace
