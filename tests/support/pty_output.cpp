// The pty output reader.
#include "support/pty_output.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

static const char MARK[] = "@@END-OF-OUTPUT@@";

std::string pty_take_output(int master, int slave)
{
    ssize_t w = write(slave, MARK, sizeof MARK - 1);
    EXPECT_EQ(w, static_cast<ssize_t>(sizeof MARK - 1));
    std::string got;
    char buf[4096];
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
