// The video services on the headless screen: cells read back exactly as written, writes run
// on past the right edge and stop at the end, scrolls, cursor and state checks.
#include "platform/headless/screen.h"
#include "platform/vio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The 256 cells start at row 1 of a 128-column screen, so they fill rows 1 and 2 and the write has
// to cross a row edge.
TEST(VioCells, EveryCharacterAndAttributeReadsBackAsWritten)
{
    vio_use_headless(4, 128);
    std::vector<VioCell> cells(256);
    // Character and attribute run in opposite directions, so a cell that lands in the wrong place
    // or has its halves mixed up shows. The values reach 0x10FFEF and include the surrogate 0xDDDD
    // (i = 13), which the buffer must hold as it is.
    for (int i = 0; i < 256; ++i)
        cells[i] = VioCell{static_cast<uint32_t>(i * 0x1111), static_cast<uint8_t>(255 - i)};
    ASSERT_EQ(vio_wrt_cell_str(cells.data(), 256, 1, 0), 0);
    std::vector<VioCell> back(256);
    // The length goes in as the room in the buffer and comes back as the number of cells read.
    uint16_t len = 256;
    ASSERT_EQ(vio_read_cell_str(back.data(), &len, 1, 0), 0);
    EXPECT_EQ(len, 256);
    EXPECT_EQ(back, cells);
}

TEST(VioCells, DumpShowsControlsAsGlyphsAndNeverAsControls)
{
    vio_use_headless(1, 40);
    // Cells written directly may hold anything; only visible glyphs leave the screen.
    const uint32_t raw[] = {0x1B, 0x07, 0x9B, 0x202E, 0x7F, 'x'};
    std::vector<VioCell> cells;
    for (uint32_t c : raw)
        cells.push_back(VioCell{c, 0x07});
    ASSERT_EQ(vio_wrt_cell_str(cells.data(), static_cast<uint16_t>(cells.size()), 0, 0), 0);
    // Six cells of the 40 are written. The blanks after them are left out of the dump, and the row
    // ends in a newline.
    EXPECT_EQ(headless_screen_dump(), "\u2190\u2022\uFFFD\uFFFD\u2302x\n");
}

// Each text takes two paths that must agree: vio_text_cells fills a caller's array, and
// vio_wrt_char_str_att writes the screen.
TEST(VioText, CharactersBecomeCellsByTheirWidth)
{
    struct Case {
        const char *text;
        int cols;
        const char *row;    // what the row shows, trailing blanks kept
        int cells;          // cells filled
    };
    static const Case cases[] = {
        {"abc", 5, "abc  ", 3},
        {"M\u00fcller", 8, "M\u00fcller  ", 6},
        {"\u65e5\u672c.txt", 8, "\u65e5\u672c.txt", 8},
        // A double-width character that does not fit leaves a blank, never half of itself.
        {"ab\u65e5", 3, "ab ", 3},
        // A combining accent shares its base's cell.
        {"e\u0301x", 4, "e\u0301x  ", 2},
        // Controls, a bidi override and invalid bytes show as glyphs, one cell each.
        {"a\x1b[2Jb", 8, "a\u2190[2Jb  ", 6},
        {"\u202eabc", 5, "\uFFFDabc ", 4},
        {"x\xff\xc3y", 5, "x\uFFFD\uFFFDy ", 4},
        {"\U0001F600!", 4, "\U0001F600! ", 3},
    };
    for (const Case &c : cases) {
        // The screen is one row exactly as wide as the case, so a character that does not fit has
        // no next row to run on to.
        vio_use_headless(1, c.cols);
        std::vector<VioCell> cells(static_cast<size_t>(c.cols));
        // The count is of cells, not characters or bytes: the two wide characters and ".txt" take
        // 2 + 2 + 4 = 8, and the blank left for a wide character that does not fit counts too.
        int n = vio_text_cells(c.text, std::strlen(c.text), 0x07, cells.data(), c.cols);
        EXPECT_EQ(n, c.cells) << c.text;
        uint8_t a = 0x07;
        uint16_t len = static_cast<uint16_t>(std::strlen(c.text));
        ASSERT_EQ(vio_wrt_char_str_att(c.text, len, 0, 0, &a), 0) << c.text;
        EXPECT_EQ(headless_screen_row(0), c.row) << c.text;
    }
}

TEST(VioCells, WriteRunsOnPastTheEdgeAndStopsAtTheEnd)
{
    vio_use_headless(3, 5);
    const char text[] = "abcdefghijklmnop";
    uint8_t attr = 0x1E;
    // From row 1, column 3 there are 2 + 5 = 7 cells left, so "a" to "g" are written and the other
    // nine characters are dropped. The call still returns 0.
    ASSERT_EQ(vio_wrt_char_str_att(text, 16, 1, 3, &attr), 0);
    EXPECT_EQ(headless_screen_row(0), "     ");
    EXPECT_EQ(headless_screen_row(1), "   ab");
    EXPECT_EQ(headless_screen_row(2), "cdefg");
    EXPECT_EQ(headless_screen_attr(2, 4), 0x1E);
    // Reading past the end returns what there is.
    VioCell buf[40];
    uint16_t len = 40;
    // Only columns 3 and 4 of the last row remain, so a request for 40 cells succeeds with a
    // length of 2.
    ASSERT_EQ(vio_read_cell_str(buf, &len, 2, 3), 0);
    EXPECT_EQ(len, 2);
}

// Rows and columns count from 0, so on a 3 by 5 screen row 3 and column 5 are the first ones
// refused.
TEST(VioCells, StartOutsideTheScreenIsRefused)
{
    vio_use_headless(3, 5);
    VioCell cell = {'x', 7};
    EXPECT_EQ(vio_wrt_cell_str(&cell, 1, 3, 0), ERROR_VIO_ROW);
    EXPECT_EQ(vio_wrt_cell_str(&cell, 1, 0, 5), ERROR_VIO_COL);
    EXPECT_EQ(vio_set_cur_pos(0, 5), ERROR_VIO_COL);
    uint16_t len = 1;
    EXPECT_EQ(vio_read_cell_str(&cell, &len, 9, 0), ERROR_VIO_ROW);
    // A refused read also sets the length to 0, so a caller that goes by the length alone finds no
    // cells.
    EXPECT_EQ(len, 0);
}

TEST(VioScroll, RectanglesMoveAndFill)
{
    struct Case {
        bool up;
        uint16_t top, left, bottom, right, lines;
        const char *rows[4];
    };
    // In the third case only columns 1 and 2 of rows 1 and 2 move: row 1 takes "cc" from row 2 and
    // becomes "bccb", and row 2 is left as "c..c". A count above the rectangle's height, such as 9
    // on three rows, fills it all. A top below the bottom changes nothing and still returns 0.
    static const Case cases[] = {
        {true, 0, 0, 3, 3, 1, {"bbbb", "cccc", "dddd", "...."}},
        {false, 0, 0, 3, 3, 1, {"....", "aaaa", "bbbb", "cccc"}},
        {true, 1, 1, 2, 2, 1, {"aaaa", "bccb", "c..c", "dddd"}},
        {true, 0, 0, VIO_LAST, VIO_LAST, VIO_LAST, {"....", "....", "....", "...."}},
        {false, 1, 0, 3, VIO_LAST, 9, {"aaaa", "....", "....", "...."}},
        {true, 2, 0, 1, 3, 1, {"aaaa", "bbbb", "cccc", "dddd"}},
    };
    for (const Case &c : cases) {
        vio_use_headless(4, 4);
        // Each row gets a letter of its own, "aaaa" to "dddd", so the result tells which row moved
        // where.
        for (int r = 0; r < 4; ++r) {
            std::string s(4, static_cast<char>('a' + r));
            uint8_t a = 7;
            ASSERT_EQ(vio_wrt_char_str_att(s.data(), 4, static_cast<uint16_t>(r), 0, &a), 0);
        }
        VioCell fill = {'.', 0x70};
        ASSERT_EQ(vio_scroll_up(0, 0, 0, 0, 0, &fill), 0); // a count of 0 changes nothing
        if (c.up)
            ASSERT_EQ(vio_scroll_up(c.top, c.left, c.bottom, c.right, c.lines, &fill), 0);
        else
            ASSERT_EQ(vio_scroll_dn(c.top, c.left, c.bottom, c.right, c.lines, &fill), 0);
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
    ASSERT_EQ(vio_get_cur_type(&got), 0);
    EXPECT_EQ(got.start, 0);
    EXPECT_EQ(got.end, 15);
    // The hidden cursor reads back as the attribute -1.
    EXPECT_EQ(got.attr, -1);
    // A start line below the end line is refused, while the range 0 to 15 above is accepted.
    VioCursorInfo bad = {.start = 7, .end = 6, .width = 0, .attr = 0};
    EXPECT_EQ(vio_set_cur_type(&bad), ERROR_VIO_INVALID_PARMS);
    // Row 24, column 79 is the last cell of the 25 by 80 screen.
    ASSERT_EQ(vio_set_cur_pos(24, 79), 0);
    uint16_t r = 0, c = 0;
    ASSERT_EQ(vio_get_cur_pos(&r, &c), 0);
    EXPECT_EQ(r, 24);
    EXPECT_EQ(c, 79);
}

TEST(VioMode, HeadlessModeTakesNewSizeAndKeepsCells)
{
    vio_use_headless(25, 80);
    uint8_t a = 7;
    ASSERT_EQ(vio_wrt_char_str_att("hello", 5, 0, 0, &a), 0);
    VioModeInfo m{};
    ASSERT_EQ(vio_get_mode(&m), 0);
    EXPECT_EQ(m.row, 25);
    EXPECT_EQ(m.col, 80);
    EXPECT_TRUE(m.type & VGMT_OTHER);
    // Only the row count changes; the other fields go back as vio_get_mode filled them.
    m.row = 43;
    ASSERT_EQ(vio_set_mode(&m), 0);
    VioModeInfo now{};
    ASSERT_EQ(vio_get_mode(&now), 0);
    EXPECT_EQ(now.row, 43);
    EXPECT_EQ(headless_screen_row(0).substr(0, 5), "hello");
    m.row = 0;
    EXPECT_EQ(vio_set_mode(&m), ERROR_VIO_MODE);
}

TEST(VioState, OverscanAndIntensityReadBackAndUnknownRequestsFail)
{
    vio_use_headless();
    VioState s = {.type = VIO_STATE_INTENSITY, .value = 1};
    ASSERT_EQ(vio_set_state(&s), 0);
    // The 9 is there to be overwritten: the type selects the setting to read, and the value must
    // come back as the 1 set above.
    VioState g = {.type = VIO_STATE_INTENSITY, .value = 9};
    ASSERT_EQ(vio_get_state(&g), 0);
    EXPECT_EQ(g.value, 1);
    VioState bad = {.type = 7, .value = 0};
    EXPECT_EQ(vio_set_state(&bad), ERROR_VIO_INVALID_PARMS);
    vio_beep();
    // The count must start from 0 in this test for a single beep to read as 1.
    EXPECT_EQ(headless_beeps(), 1u);
}
