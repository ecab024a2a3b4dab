// The terminal renderer checked against a small terminal model: whatever the renderer sends
// (cursor moves, SGR colours, UTF-8 glyphs) is played on the model, which must then show
// exactly the cell buffer, after random writes (double-width characters and combining marks
// among them), scrolls, resizes and blink switches.
#include "platform/utext.h"
#include "platform/headless/screen.h"
#include "platform/posix/tty.h"
#include "platform/posix/vio_term.h"
#include "platform/vio.h"

#include "support/pty_output.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {


// What a terminal with autowrap off shows: a glyph and the SGR sequence in force per cell.
struct TermModel {
    // The right half of a double-width character, as a terminal keeps it.
    static constexpr uint32_t TAIL = 0xFFFFFFFF;
    struct Cell {
        uint32_t cp = '#';
        std::u32string marks;
        std::string sgr = "unset";
    };
    int rows = 0, cols = 0;
    int row = 0, col = 0;
    int last = -1;   // the cell the last character went to (a mark joins it)
    std::string sgr = "unset";
    std::vector<Cell> cells;
    std::string error;

    // Starts from garbage, so a cell the renderer fails to send shows as a difference.
    void resize(int r, int c)
    {
        rows = r;
        cols = c;
        cells.assign(static_cast<size_t>(r) * c, Cell{});
        row = col = 0;
        last = -1;
    }

    void play(const std::string &s)
    {
        size_t i = 0;
        while (i < s.size() && error.empty()) {
            unsigned char b = static_cast<unsigned char>(s[i]);
            if (b == 0x1B) {
                if (i + 1 >= s.size() || s[i + 1] != '[') {
                    error = "ESC not followed by [ at byte " + std::to_string(i);
                    return;
                }
                size_t j = i + 2;
                while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E))
                    ++j;
                if (j >= s.size()) {
                    error = "unterminated sequence";
                    return;
                }
                csi(s.substr(i, j + 1 - i), s[j]);
                i = j + 1;
                continue;
            }
            if (b < 0x20 || b == 0x7F) {
                error = "control byte " + std::to_string(b) + " sent as text";
                return;
            }
            uint32_t cp = b;
            int more = 0;
            if (b >= 0xF0) {
                cp = b & 0x07;
                more = 3;
            } else if (b >= 0xE0) {
                cp = b & 0x0F;
                more = 2;
            } else if (b >= 0xC0) {
                cp = b & 0x1F;
                more = 1;
            } else if (b >= 0x80) {
                error = "stray continuation byte";
                return;
            }
            if (i + static_cast<size_t>(more) >= s.size()) {
                error = "cut UTF-8 sequence";
                return;
            }
            for (int k = 1; k <= more; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            i += static_cast<size_t>(more) + 1;
            int w = utext_glyph_width(cp);
            if (w == 0) {
                // A mark joins the character left of the cursor, as terminals do.
                if (last < 0) {
                    error = "combining mark with no character before it";
                    return;
                }
                cells[static_cast<size_t>(last)].marks.push_back(cp);
                continue;
            }
            if (w == 2 && col + 1 >= cols) {
                error = "double-width character in the last column";
                return;
            }
            put(col, cp);
            last = row * cols + col;
            if (w == 2)
                put(col + 1, TAIL);
            if (col + w < cols)
                col += w;
        }
    }

    // A cell written over half of a double-width character blanks the other half.
    void put(int c, uint32_t cp)
    {
        Cell *line = &cells[static_cast<size_t>(row) * cols];
        if (line[c].cp == TAIL && c > 0 && cp != TAIL)
            line[c - 1] = Cell{' ', {}, line[c - 1].sgr};
        if (c + 1 < cols && line[c + 1].cp == TAIL && line[c].cp != TAIL)
            line[c + 1] = Cell{' ', {}, line[c + 1].sgr};
        line[c] = Cell{cp, {}, sgr};
    }

    void csi(const std::string &seq, char final)
    {
        if (final == 'H') {
            int r = 1, c = 1;
            if (std::sscanf(seq.c_str(), "\x1b[%d;%dH", &r, &c) != 2) {
                error = "bad cursor move";
                return;
            }
            row = std::clamp(r - 1, 0, rows - 1);
            col = std::clamp(c - 1, 0, cols - 1);
            last = -1;
        } else if (final == 'm') {
            if (seq.rfind("\x1b[0;", 0) != 0)
                error = "SGR without reset: " + seq.substr(1);
            sgr = seq;
        } else if (final == 'X' || final == 'K') {
            // Erase characters / to the end of the row: blanks in the current colours (the
            // terminal erases in the current background); the cursor stays.
            int n = cols - col;
            if (final == 'X' && std::sscanf(seq.c_str(), "\x1b[%dX", &n) != 1) {
                error = "bad erase";
                return;
            }
            if (final == 'K' && seq != "\x1b[K") {
                error = "unexpected erase " + seq.substr(1);
                return;
            }
            for (int k = col; k < col + n && k < cols; ++k)
                put(k, ' ');
        } else if (seq == "\x1b[?25l" || seq == "\x1b[?25h" || final == 'q') {
            // Cursor visibility and style do not change cells.
        } else {
            error = "unexpected sequence " + seq.substr(1);
        }
    }
};

class RendererModelTest : public PtyTermTest, public ::testing::WithParamInterface<VioColours> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open_pty(8, 30));
        ASSERT_EQ(vio_term_attach(slave), 0);
        vio_term_set_colours(GetParam());
        // These sequences have to be thrown away, because the model would report them as errors.
        take_output(); // the alternate screen and the modes of the session
        model.resize(8, 30);
    }

    // Flushes, plays the output on the model and compares it with the buffer.
    ::testing::AssertionResult flush_and_compare(const std::string &step)
    {
        vio_flush();
        model.play(take_output());
        if (!model.error.empty())
            return ::testing::AssertionFailure() << step << ": " << model.error;
        VioModeInfo m{};
        VioState st = {.type = VIO_STATE_INTENSITY, .value = 0};
        VioCell *buf = nullptr;
        uint32_t len = 0;
        if (vio_get_mode(&m) != 0 || vio_get_state(&st) != 0 || vio_get_buf(&buf, &len) != 0)
            return ::testing::AssertionFailure() << step << ": the screen cannot be read";
        if (m.row != model.rows || m.col != model.cols)
            return ::testing::AssertionFailure() << step << ": size differs";
        for (int r = 0; r < model.rows; ++r) {
            for (int c = 0; c < model.cols; ++c) {
                size_t i = static_cast<size_t>(r) * model.cols + c;
                // What the cell must show: a double-width character only with its right half
                // beside it, a right half only behind its character, else a blank.
                VioCell want = buf[i];
                bool head = vio_cell_width(want) == 2 && c + 1 < model.cols &&
                            buf[i + 1].ch == VIO_WIDE_TAIL;
                bool tail = want.ch == VIO_WIDE_TAIL && c > 0 && vio_cell_width(buf[i - 1]) == 2 &&
                            (c < 2 || !(vio_cell_width(buf[i - 2]) == 2 && buf[i - 1].ch == VIO_WIDE_TAIL));
                if (tail)
                    want.attr = buf[i - 1].attr;
                std::string text = vio_cell_text(want);
                if ((vio_cell_width(want) == 2 && !head) || (want.ch == VIO_WIDE_TAIL && !tail))
                    text.assign(1, ' ');
                char sgr[64];
                vio_term_sgr(want.attr, st.value == 0, GetParam(), sgr, sizeof sgr);
                const TermModel::Cell &shown = model.cells[i];
                std::string got;
                if (shown.cp != TermModel::TAIL)
                    utext_append(got, shown.cp);
                for (uint32_t m : shown.marks)
                    utext_append(got, m);
                if (tail && shown.cp == TermModel::TAIL)
                    got = "";
                if (got != text || shown.sgr != sgr) {
                    char what[200];
                    std::snprintf(what, sizeof what,
                                  "cell %d,%d holds U+%04X attribute %02X (\"%s\") but the terminal "
                                  "shows \"%s\" with SGR \"%s\"",
                                  r, c, want.ch, want.attr, text.c_str(), got.c_str(),
                                  shown.sgr.substr(shown.sgr[0] == '\x1b' ? 1 : 0).c_str());
                    return ::testing::AssertionFailure() << step << ": " << what;
                }
            }
        }
        uint16_t cr = 0, cc = 0;
        VioCursorInfo ci{};
        if (vio_get_cur_pos(&cr, &cc) != 0 || vio_get_cur_type(&ci) != 0)
            return ::testing::AssertionFailure() << step << ": the cursor cannot be read";
        if (ci.attr != VIO_CURSOR_HIDDEN && (model.row != cr || model.col != cc))
            return ::testing::AssertionFailure() << step << ": the terminal's cursor is at "
                                                 << model.row << "," << model.col << ", not "
                                                 << cr << "," << cc;
        return ::testing::AssertionSuccess();
    }

    TermModel model;
};

} // namespace

TEST_P(RendererModelTest, TerminalShowsTheBufferAfterEveryFlush)
{
    ASSERT_TRUE(flush_and_compare("first paint"));
    // A cell of 0xFF on attribute 0xFF is a cell like any other, also right after a repaint.
    VioCell all_ones = {0xFF, 0xFF};
    ASSERT_EQ(vio_wrt_n_cell(&all_ones, 5, 3, 3), 0);
    ASSERT_TRUE(flush_and_compare("cells of 0xFF"));
    vio_term_reset();
    model.resize(model.rows, model.cols);
    ASSERT_TRUE(flush_and_compare("repaint with cells of 0xFF"));

    std::mt19937 rng(4711);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 300; ++step) {
        VioModeInfo m{};
        ASSERT_EQ(vio_get_mode(&m), 0);
        int rows = m.row, cols = m.col;
        uint16_t r = static_cast<uint16_t>(pick(rows)), c = static_cast<uint16_t>(pick(cols));
        switch (pick(8)) {
        case 0:
        case 1:
        case 2: {
            if (pick(2)) {
                // Text: wide characters, marks, controls and invalid bytes among plain ones.
                static const char *const PIECES[] = {"a", "\u00e9", "\u65e5", "\U0001F600", "e\u0301",
                                                     "\x1b", "\xff", "\u202e", " ", "\u2500"};
                std::string text;
                int n = 1 + pick(20);
                for (int i = 0; i < n; ++i)
                    text += PIECES[pick(10)];
                uint8_t a = static_cast<uint8_t>(rng());
                uint16_t len = static_cast<uint16_t>(text.size());
                ASSERT_EQ(vio_wrt_char_str_att(text.data(), len, r, c, &a), 0);
                break;
            }
            static const uint32_t CHARS[] = {'x', 0xFF, 0x65E5, VIO_WIDE_TAIL, 0x1B, 0x1F600, ' '};
            VioCell cells[40];
            int n = 1 + pick(40);
            for (int i = 0; i < n; ++i)
                cells[i] = VioCell{CHARS[pick(7)], static_cast<uint8_t>(rng())};
            ASSERT_EQ(vio_wrt_cell_str(cells, static_cast<uint16_t>(n), r, c), 0);
            break;
        }
        case 3: {
            VioCell cell = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
            uint16_t bottom = static_cast<uint16_t>(r + pick(rows - r));
            uint16_t right = static_cast<uint16_t>(c + pick(cols - c));
            uint16_t lines = static_cast<uint16_t>(1 + pick(4));
            if (pick(2))
                ASSERT_EQ(vio_scroll_up(r, c, bottom, right, lines, &cell), 0);
            else
                ASSERT_EQ(vio_scroll_dn(r, c, bottom, right, lines, &cell), 0);
            break;
        }
        case 4: {
            uint8_t attr = static_cast<uint8_t>(rng());
            ASSERT_EQ(vio_wrt_n_attr(&attr, static_cast<uint16_t>(pick(60)), r, c), 0);
            break;
        }
        case 5:
            ASSERT_EQ(vio_set_cur_pos(r, c), 0);
            break;
        case 6: {
            // The user resizes the window, at times back to the same size: the terminal may
            // have dropped what it showed either way, so the model forgets it.
            winsize ws{};
            ws.ws_row = static_cast<unsigned short>(pick(2) ? rows : 4 + pick(8));
            ws.ws_col = static_cast<unsigned short>(pick(2) ? cols : 10 + pick(30));
            ioctl(master, TIOCSWINSZ, &ws);
            raise(SIGWINCH);
            vio_check_resize();
            ASSERT_EQ(vio_get_mode(&m), 0);
            model.resize(m.row, m.col);
            break;
        }
        default: {
            VioState st = {.type = VIO_STATE_INTENSITY, .value = static_cast<uint16_t>(pick(2))};
            ASSERT_EQ(vio_set_state(&st), 0);
            break;
        }
        }
        if (pick(3) == 0) {
            ASSERT_TRUE(flush_and_compare("step " + std::to_string(step)));
        }
    }
    ASSERT_TRUE(flush_and_compare("end"));
}

INSTANTIATE_TEST_SUITE_P(ColourModes, RendererModelTest,
                         ::testing::Values(VIO_COLOURS_8, VIO_COLOURS_16, VIO_COLOURS_24BIT));
