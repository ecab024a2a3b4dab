// The pty output reader.
#include "support/pty_output.h"

#include "platform/headless/screen.h"
#include "platform/vio.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

// Collects pseudo-terminal output by writing this marker to the slave side and reading the master
// until it appears; what came before it is the result. pty_strip_csi then reduces such output to
// its plain characters.
static const char MARK[] = "@@END-OF-OUTPUT@@";

std::string pty_take_output(int master, int slave)
{
    ssize_t w = write(slave, MARK, sizeof MARK - 1);
    EXPECT_EQ(w, static_cast<ssize_t>(sizeof MARK - 1));
    std::string got;
    char buf[4096];
    // The search covers all of got, so a marker split between two reads is still found. The ten
    // seconds apply to each wait, not to the whole.
    while (got.find(MARK) == std::string::npos) {
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            break;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    size_t at = got.find(MARK);
    EXPECT_NE(at, std::string::npos) << "the output never ended";
    return at == std::string::npos ? got : got.substr(0, at);
}

std::string pty_strip_csi(const std::string &out)
{
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            i += 2;
            // For ESC [ 2 J this stops at J, and the loop's own step passes it. An ESC without [
            // is kept.
            while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E))
                ++i;
            continue;
        }
        text += out[i];
    }
    return text;
}

void PtyTermTest::open_pty(uint16_t rows, uint16_t cols)
{
    winsize ws{};
    ws.ws_row = rows;
    ws.ws_col = cols;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
}

void PtyTermTest::TearDown()
{
    vio_close();
    vio_use_headless();
    close(master);
    close(slave);
}
