// The renderer's erase of blank runs: a changed run of blanks goes out as an erase (ECH, or
// EL at the row's end) on terminals that erase in the current colour, and the terminal then
// shows exactly the cells it shows when every blank is written out.
#include "platform/headless/screen.h"
#include "platform/posix/vio_term.h"
#include "platform/vio.h"

#include "support/pty_output.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int ROWS = 10;
constexpr int COLS = 40;

// What a terminal that erases in the current colour shows: each cell's glyph and the SGR
// text in force when it was written or erased.
const std::string BLANK = " ";

struct Screen {
    std::vector<std::string> glyph = std::vector<std::string>(ROWS * COLS, "?");
    std::vector<std::string> sgr = std::vector<std::string>(ROWS * COLS, "?");
    int row = 0, col = 0;
    std::string cur = "";

    void put(const std::string &g)
    {
        size_t at = static_cast<size_t>(row) * COLS + static_cast<size_t>(col);
        glyph[at] = g;
        sgr[at] = cur;
        if (col < COLS - 1)
            ++col;
    }

    void feed(const std::string &out)
    {
        for (size_t i = 0; i < out.size();) {
            if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
                size_t j = i + 2;
                while (j < out.size() && !(out[j] >= 0x40 && out[j] <= 0x7e))
                    ++j;
                std::string params = out.substr(i + 2, j - i - 2);
                char final = j < out.size() ? out[j] : 0;
                if (final == 'H') {
                    size_t semi = params.find(';');
                    row = std::clamp(std::atoi(params.c_str()) - 1, 0, ROWS - 1);
                    col = std::clamp(semi == std::string::npos ? 0 : std::atoi(params.c_str() + semi + 1) - 1,
                                     0, COLS - 1);
                } else if (final == 'm') {
                    cur = params;
                } else if (final == 'X' || final == 'K') {
                    int n = final == 'K' ? COLS - col : std::max(1, std::atoi(params.c_str()));
                    for (int k = col; k < col + n && k < COLS; ++k) {
                        size_t at = static_cast<size_t>(row) * COLS + static_cast<size_t>(k);
                        glyph[at] = BLANK;
                        sgr[at] = cur;
                    }
                }
                i = j + 1;
                continue;
            }
            unsigned char c = static_cast<unsigned char>(out[i]);
            size_t len = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
            put(out.substr(i, len));
            i += len;
        }
    }
};

class VioTermErase : public PtyTermTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open_pty(ROWS, COLS)); }
    void TearDown() override
    {
        vio_term_set_erase(false);
        PtyTermTest::TearDown();
    }

    void row_text(int row, const std::string &text, uint8_t attr)
    {
        std::vector<VioCell> cells;
        for (char ch : text)
            cells.push_back(VioCell{static_cast<uint8_t>(ch), attr});
        ASSERT_EQ(vio_wrt_cell_str(cells.data(), static_cast<uint16_t>(cells.size()),
                                   static_cast<uint16_t>(row), 0),
                  0);
    }

    // Paints a list-like screen, then moves a highlight bar from row 2 to row 3 (and changes
    // a row's tail); returns the bytes of the move and what the terminal then shows.
    std::string move_bar(bool erase, Screen &screen)
    {
        EXPECT_EQ(vio_term_attach(slave), 0);
        vio_term_set_colours(VIO_COLOURS_16);
        vio_term_set_erase(erase);
        // Rows padded to the full width, built in place.
        auto padded = [](const char *left, const char *right) {
            std::string s(left);
            s.append(25, ' ');
            s.append(right);
            s.resize(COLS, ' ');
            return s;
        };
        const std::string a = padded("F01.TXT", "12 7:03");
        const std::string b = padded("F02.TXT", "99 7:04");
        const std::string tail = padded("tail", "");
        row_text(2, a, 0x70);
        row_text(3, b, 0x07);
        row_text(5, tail, 0x07);
        vio_flush();
        screen.feed(pty_take_output(master, slave));
        row_text(2, a, 0x07);
        row_text(3, b, 0x70);
        row_text(5, tail, 0x1F);
        vio_flush();
        std::string move = pty_take_output(master, slave);
        screen.feed(move);
        vio_close();
        return move;
    }
};

} // namespace

TEST_F(VioTermErase, ErasedRunsShowTheSameCellsInFewerBytes)
{
    Screen written, erased;
    std::string plain = move_bar(false, written);
    close(master);
    close(slave);
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    winsize ws{};
    ws.ws_row = ROWS;
    ws.ws_col = COLS;
    ioctl(slave, TIOCSWINSZ, &ws);
    std::string fast = move_bar(true, erased);
    EXPECT_EQ(plain.find("\x1b[K"), std::string::npos) << "erase is off";
    EXPECT_NE(fast.find("\x1b[25X"), std::string::npos) << ::testing::PrintToString(fast);
    EXPECT_NE(fast.find("\x1b[K"), std::string::npos) << ::testing::PrintToString(fast);
    EXPECT_LT(fast.size() * 4, plain.size() * 3) << "the erase saves a quarter at least";
    for (int i = 0; i < ROWS * COLS; ++i) {
        EXPECT_EQ(erased.glyph[i], written.glyph[i]) << "cell " << i / COLS << "," << i % COLS;
        EXPECT_EQ(erased.sgr[i], written.sgr[i]) << "cell " << i / COLS << "," << i % COLS;
    }
}

TEST_F(VioTermErase, AFullRepaintWritesEveryCell)
{
    ASSERT_EQ(vio_term_attach(slave), 0);
    vio_term_set_erase(true);
    vio_flush();
    std::string full = pty_take_output(master, slave);
    EXPECT_GT(full.size(), static_cast<size_t>(ROWS * COLS));
    EXPECT_EQ(full.find("\x1b[K"), std::string::npos);
}
