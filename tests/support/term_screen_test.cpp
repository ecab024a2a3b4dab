// The screen model the pty runs and the benchmark harness read the program's screen with:
// the sequences the terminal renderer writes leave the text a terminal would show, whether
// the bytes arrive whole, one by one or two at a time.
#include "support/term_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ScreenCase {
    const char *bytes;
    int row;
    const char *text;   // the start of that row afterwards
};

const ScreenCase CASES[] = {
    {"\x1b[2;3Habc", 1, "  abc"},
    // An erase of characters blanks cells and leaves the cursor where it was.
    {"\x1b[1;1Hhello\x1b[1;2H\x1b[3Xz", 0, "hz  o"},
    {"\x1b[1;1Hhello\x1b[1;3H\x1b[X", 0, "he lo"},
    {"\x1b[1;1Hhello\x1b[1;3H\x1b[K", 0, "he   "},
    {"\x1b[1;1Hhello\x1b[2J", 0, "     "},
    // A glyph of UTF-8 (here a line character) takes one cell.
    {"\x1b[1;1H\xe2\x94\x80x", 0, "#x"},
    // Colours, cursor modes and styles move nothing.
    {"\x1b[1;1H\x1b[0;37;44mA\x1b[?25l\x1b[4 qB\x1b[?25h", 0, "AB"},
    // Positions beyond the screen are clamped to its edge.
    {"\x1b[99;99Hq", 4, "         q"},
    {"\x1b]0;title\x07\x1b[1;1Hok", 0, "ok"},
};

std::string start(const TermScreen &s, int row, size_t n) { return s.row(row).substr(0, n); }

TEST(TermScreen, FollowsTheSequencesOfTheRendererInAnyChunks)
{
    for (const ScreenCase &c : CASES) {
        std::string bytes = c.bytes;
        std::string want = c.text;
        for (size_t chunk : {bytes.size(), size_t{1}, size_t{2}}) {
            TermScreen s(5, 10);
            for (size_t at = 0; at < bytes.size(); at += chunk)
                s.feed(bytes.substr(at, chunk));
            EXPECT_EQ(start(s, c.row, want.size()), want)
                << "input " << testing::PrintToString(bytes) << " in chunks of " << chunk;
        }
    }
}

TEST(TermScreen, AnyBytesStayInsideTheScreen)
{
    TermScreen s(3, 4);
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (int round = 0; round < 4; ++round)
        s.feed(all + "\x1b[" + std::to_string(round * 40000) + "X" + all);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(s.row(r).size(), 4u);
}

}  // namespace
