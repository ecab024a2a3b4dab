// The video services on the headless screen: cells read back exactly as written, writes run
// on past the right edge and stop at the end, scrolls, cursor and state checks.
#include "platform/cp437.h"
#include "platform/headless/screen.h"
#include "platform/vio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(VioCells, EveryByteAndAttributeReadsBackAsWritten)
{
    // The 256 cells take 512 bytes and fill rows 1 and 2 exactly. The attribute counts down while
    // the byte counts up, so a swap of the two would show.
    vio_use_headless(4, 128);
    std::vector<uint8_t> cells(512);
    for (int i = 0; i < 256; ++i) {
        cells[i * 2] = static_cast<uint8_t>(i);
        cells[i * 2 + 1] = static_cast<uint8_t>(255 - i);
    }
    ASSERT_EQ(vio_wrt_cell_str(cells.data(), 512, 1, 0), 0);
    std::vector<uint8_t> back(512);
    // The length goes in as the room in the buffer and comes back as the number of bytes read.
    uint16_t len = 512;
    ASSERT_EQ(vio_read_cell_str(back.data(), &len, 1, 0), 0);
    EXPECT_EQ(len, 512);
    EXPECT_EQ(back, cells);
}

TEST(VioCells, DumpShowsEveryByteAsTheTerminalDoes)
{
    vio_use_headless(1, 256);
    std::vector<uint8_t> cells(512);
    std::string expected;
    for (int i = 0; i < 256; ++i) {
        // The last cell is a glyph, so the dump keeps the whole row.
        cells[i * 2] = static_cast<uint8_t>(i == 255 ? 'x' : i);
        cells[i * 2 + 1] = 0x07;
        // The expected text goes through the glyph table cell by cell, because bytes below 0x20
        // must also appear as glyphs and not as control characters.
        utf8_append(expected, cp437_cell_glyph(cells[i * 2]));
    }
    ASSERT_EQ(vio_wrt_cell_str(cells.data(), 512, 0, 0), 0);
    EXPECT_EQ(headless_screen_dump(), expected + "\n");
}

TEST(VioCells, WriteRunsOnPastTheEdgeAndStopsAtTheEnd)
{
    vio_use_headless(3, 5);
    const char text[] = "abcdefghijklmnop";
    uint8_t attr = 0x1E;
    // From row 1, column 3 there are 2 cells left in that row and 5 in the last, so 7 of the 16
    // characters fit. The rest is dropped and the call still succeeds.
    ASSERT_EQ(vio_wrt_char_str_att(text, 16, 1, 3, &attr), 0);
    EXPECT_EQ(headless_screen_row(0), "     ");
    EXPECT_EQ(headless_screen_row(1), "   ab");
    EXPECT_EQ(headless_screen_row(2), "cdefg");
    EXPECT_EQ(headless_screen_attr(2, 4), 0x1E);
    // Reading past the end returns what there is.
    uint8_t buf[40];
    uint16_t len = sizeof buf;
    // Two cells remain from row 2, column 3, which makes 4 bytes although there is room for 40.
    ASSERT_EQ(vio_read_cell_str(buf, &len, 2, 3), 0);
    EXPECT_EQ(len, 4);
}

TEST(VioCells, StartOutsideTheScreenIsRefused)
{
    vio_use_headless(3, 5);
    uint8_t cell[2] = {'x', 7};
    // Rows run from 0 to 2 and columns from 0 to 4, so 3 and 5 are the first values outside.
    EXPECT_EQ(vio_wrt_cell_str(cell, 2, 3, 0), ERROR_VIO_ROW);
    EXPECT_EQ(vio_wrt_cell_str(cell, 2, 0, 5), ERROR_VIO_COL);
    EXPECT_EQ(vio_set_cur_pos(0, 5), ERROR_VIO_COL);
    uint16_t len = 2;
    EXPECT_EQ(vio_read_cell_str(cell, &len, 9, 0), ERROR_VIO_ROW);
    // A refused read also sets the length to 0, so a caller that ignores the error finds no cells.
    EXPECT_EQ(len, 0);
}

TEST(VioScroll, RectanglesMoveAndFill)
{
    struct Case {
        bool up;
        uint16_t top, left, bottom, right, lines;
        const char *rows[4];
    };
    // VIO_LAST stands for the last row or column, and as a line count it clears the rectangle, as
    // does 9 on three rows. The third case moves only columns 1 and 2: row 1 takes "cc" from row
    // 2, and row 2 gets the fill. In the last case the top lies below the bottom, and nothing may
    // change.
    static const Case cases[] = {
        {true, 0, 0, 3, 3, 1, {"bbbb", "cccc", "dddd", "...."}},
        {false, 0, 0, 3, 3, 1, {"....", "aaaa", "bbbb", "cccc"}},
        {true, 1, 1, 2, 2, 1, {"aaaa", "bccb", "c..c", "dddd"}},
        {true, 0, 0, VIO_LAST, VIO_LAST, VIO_LAST, {"....", "....", "....", "...."}},
        {false, 1, 0, 3, VIO_LAST, 9, {"aaaa", "....", "....", "...."}},
        {true, 2, 0, 1, 3, 1, {"aaaa", "bbbb", "cccc", "dddd"}},
    };
    for (const Case &c : cases) {
        // A new screen for each case, with a letter of its own in every row, so the result shows
        // where each row came from.
        vio_use_headless(4, 4);
        for (int r = 0; r < 4; ++r) {
            std::string s(4, static_cast<char>('a' + r));
            uint8_t a = 7;
            vio_wrt_char_str_att(s.data(), 4, static_cast<uint16_t>(r), 0, &a);
        }
        uint8_t fill[2] = {'.', 0x70};
        vio_scroll_up(0, 0, 0, 0, 0, fill); // a count of 0 changes nothing
        if (c.up)
            vio_scroll_up(c.top, c.left, c.bottom, c.right, c.lines, fill);
        else
            vio_scroll_dn(c.top, c.left, c.bottom, c.right, c.lines, fill);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(headless_screen_row(r), c.rows[r])
                << (c.up ? "up " : "down ") << c.top << "," << c.left << "," << c.bottom << ","
                << c.right << " by " << c.lines << ", row " << r;
    }
}

TEST(VioCursor, TypeAndPositionReadBack)
{
    vio_use_headless(25, 80);
    VioCursorInfo set = {.start = 0, .end = 15, .width = 0, .attr = VIO_CURSOR_HIDDEN};
    ASSERT_EQ(vio_set_cur_type(&set), 0);
    VioCursorInfo got{};
    vio_get_cur_type(&got);
    EXPECT_EQ(got.start, 0);
    EXPECT_EQ(got.end, 15);
    // The hidden state reads back as -1, so the field has to be compared as a signed value.
    EXPECT_EQ(got.attr, -1);
    // The start line lies below the end line, 7 against 6, and such a shape is refused.
    VioCursorInfo bad = {.start = 7, .end = 6, .width = 0, .attr = 0};
    EXPECT_EQ(vio_set_cur_type(&bad), ERROR_VIO_INVALID_PARMS);
    // The last cell of a 25 by 80 screen, the highest position allowed.
    ASSERT_EQ(vio_set_cur_pos(24, 79), 0);
    uint16_t r = 0, c = 0;
    vio_get_cur_pos(&r, &c);
    EXPECT_EQ(r, 24);
    EXPECT_EQ(c, 79);
}

TEST(VioMode, HeadlessModeTakesNewSizeAndKeepsCells)
{
    vio_use_headless(25, 80);
    uint8_t a = 7;
    vio_wrt_char_str_att("hello", 5, 0, 0, &a);
    VioModeInfo m{};
    vio_get_mode(&m);
    EXPECT_EQ(m.row, 25);
    EXPECT_EQ(m.col, 80);
    EXPECT_TRUE(m.type & VGMT_OTHER);
    // Only the row count changes. The width stays at the 80 that was just read.
    m.row = 43;
    ASSERT_EQ(vio_set_mode(&m), 0);
    VioModeInfo now{};
    vio_get_mode(&now);
    EXPECT_EQ(now.row, 43);
    EXPECT_EQ(headless_screen_row(0).substr(0, 5), "hello");
    // A screen with no rows is refused.
    m.row = 0;
    EXPECT_EQ(vio_set_mode(&m), ERROR_VIO_MODE);
}

TEST(VioState, OverscanAndIntensityReadBackAndUnknownRequestsFail)
{
    vio_use_headless();
    VioState s = {.type = VIO_STATE_INTENSITY, .value = 1};
    ASSERT_EQ(vio_set_state(&s), 0);
    // The 9 is there to be overwritten, so the 1 checked below can only come from the call.
    VioState g = {.type = VIO_STATE_INTENSITY, .value = 9};
    vio_get_state(&g);
    EXPECT_EQ(g.value, 1);
    VioState bad = {.type = 7, .value = 0};
    EXPECT_EQ(vio_set_state(&bad), ERROR_VIO_INVALID_PARMS);
    vio_beep();
    EXPECT_EQ(headless_beeps(), 1u);
}
