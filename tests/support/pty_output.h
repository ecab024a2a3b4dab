// Reading what the terminal renderer sent to a pseudo-terminal in tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Everything sent to the pty since the last call: a marker written behind it on the slave
// side tells where the output ends, so no timing is involved. A missing end fails the test.
std::string pty_take_output(int master, int slave);

// The text of terminal output with its CSI sequences (ESC [ parameters final byte) taken
// out: the cells sent.
std::string pty_strip_csi(const std::string &out);

// A fixture with a pseudo-terminal for the terminal renderer. TearDown closes the renderer,
// puts the headless screen back and closes the pty.
class PtyTermTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Opens a pty of `rows` by `cols`; fails the test when none can be had.
    void open_pty(uint16_t rows, uint16_t cols);
    std::string take_output() { return pty_take_output(master, slave); }

    int master = -1;
    int slave = -1;
};
