// Windows on the headless screen: definition and clamping, opening and closing, borders and
// titles, pop-ups and their shadows, the word wrap of win_write_line, regions and attributes.
#include "platform/cp437.h"
#include "platform/headless/screen.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "support/screen_golden.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A fresh screen of the given size, the colour tables at their built-in values.
void fresh_screen(int rows, int cols, bool mono = false)
{
    // The monochrome switch has to precede scr_init, since the tests read the display kind and the
    // colours it sets up right afterwards. The built-in defaults are put in after the reset and
    // before scr_init for the same reason.
    vio_use_headless(rows, cols);
    if (mono)
        headless_screen_set_mono(true);
    scr_reset_state();
    color_state.color_defaults = COLOR_BUILTIN;
    scr_init();
}

// Fills the screen with a pattern so blanking, padding and shadows show.
void pattern(uint8_t c = 0xB0, uint8_t attr = 0x07)
{
    // Cells are written straight through vio, one cell repeated across each row, so no window code
    // takes part in preparing the background. The size comes from scr, so a screen must have been
    // set up first.
    for (int r = 0; r < scr.rows; ++r) {
        VioCell cell = {cp437_to_unicode(c), attr};
        EXPECT_EQ(vio_wrt_n_cell(&cell, static_cast<uint16_t>(scr.cols), static_cast<uint16_t>(r), 0), 0);
    }
}

std::string row_text(int row, int from, int n) { return headless_screen_text(row, from, n); }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_screen(25, 80); }
    void TearDown() override { vio_use_headless(); scr_reset_state(); }
};

} // namespace

TEST_F(WindowTest, DefinitionClampsToTheScreen)
{
    Window w;
    // The arguments run top, bottom, left, right. Each edge is clamped by itself: -3 and -2 become
    // 0, 100 becomes 24 and 200 becomes 79.
    win_define(-3, 100, -2, 200, 0, 0, BORDER_NONE, w);
    EXPECT_EQ(w.top, 0);
    EXPECT_EQ(w.left, 0);
    EXPECT_EQ(w.bottom, 24);
    EXPECT_EQ(w.right, 79);
    EXPECT_EQ(w.color, 1);
    EXPECT_EQ(w.write_flags, WF_WRAP);
    EXPECT_EQ(w.client_mode, 0);
}

TEST_F(WindowTest, WindowsTooSmallOrOffTheScreenAreNotDrawn)
{
    struct Case {
        int top, bottom, left, right, ml, mr;
        const BorderStyle *border;
        int opened;
    };
    // The width is right - left + 1, and the border takes two columns before the margins are taken
    // off. Columns 5 to 8 with margins of 1 give 4 - 2 - 2 = 0 client columns, so that window is
    // refused; one more column is enough to open it.
    static const Case cases[] = {
        {2, 4, 5, 7, 0, 0, BORDER_SINGLE, 1},   // width 3: one client cell
        {2, 4, 5, 8, 1, 1, BORDER_SINGLE, 0},   // width 4 with margins of 1
        {2, 4, 5, 9, 1, 1, BORDER_SINGLE, 1},   // width 5 with margins of 1
        {2, 3, 5, 9, 0, 0, BORDER_SINGLE, 0},   // height 2 leaves no client row
        {2, 5, 85, 90, 0, 0, BORDER_NONE, 0},   // left beyond the right edge
        {3, 3, 10, 9, 0, 0, BORDER_NONE, 0},    // inverted
        {3, 3, 10, 10, 0, 0, BORDER_NONE, 1},   // one cell
    };
    for (const Case &c : cases) {
        fresh_screen(25, 80);
        pattern();
        std::string before = headless_screen_dump(true);
        Window w;
        win_define(c.top, c.bottom, c.left, c.right, c.ml, c.mr, c.border, w);
        EXPECT_EQ(win_open(w), c.opened) << c.top << "-" << c.bottom << " x " << c.left << "-"
                                         << c.right << " margins " << c.ml;
        if (!c.opened) {
            EXPECT_EQ(headless_screen_dump(true), before) << "the screen changed";
        }
    }
    // win_define would clamp a negative edge to 0. Setting it afterwards is the way to reach the
    // check that win_open makes itself.
    Window neg;
    win_define(2, 5, 2, 5, 0, 0, BORDER_NONE, neg);
    neg.left = -1;
    EXPECT_EQ(win_open(neg), 0);
}

TEST_F(WindowTest, ClientModeConvertsBothWays)
{
    Window w;
    // Client mode moves the rectangle inside the border and margins: left 4 + 1 + 2 = 7, right 30
    // - 1 - 3 = 26, rows 3 to 9. Asking for the mode already set must change nothing, or the
    // window would shrink with each call. A mode other than 0 or 1 returns -1.
    win_define(2, 10, 4, 30, 2, 3, BORDER_DOUBLE, w);
    EXPECT_EQ(win_set_client_mode(1, w), 1);
    EXPECT_EQ(w.top, 3);
    EXPECT_EQ(w.bottom, 9);
    EXPECT_EQ(w.left, 7);
    EXPECT_EQ(w.right, 26);
    EXPECT_EQ(win_set_client_mode(1, w), 1);
    EXPECT_EQ(w.left, 7);
    EXPECT_EQ(win_set_client_mode(2, w), -1);
    win_set_client_mode(0, w);
    EXPECT_EQ(w.left, 4);
    EXPECT_EQ(w.right, 30);
    // The arguments here are top, left, height and width, unlike those of win_define. The right
    // edge is 2 + 10 - 1 = 11 and the bottom 1 + 5 - 1 = 5.
    win_set_rect(1, 2, 5, 10, w);
    EXPECT_EQ(w.right, 11);
    EXPECT_EQ(w.bottom, 5);
}

TEST(WinWriteLine, WrapsPadsAndMovesTheCursorAsTable)
{
    // The width counts from the cursor column, so the cases that start at column 3 or 2 pass 7 or
    // 8 to end at the window's tenth column. The result points to the text still to be written, or
    // is null when the call is done with it.
    struct Case {
        int col;
        int width;
        uint16_t flags;
        const char *text;
        const char *row;     // the first ten columns of the row afterwards
        int cur_row, cur_col;
        const char *rest;    // null: all written
    };
    // A word too long for the field is cut only at column 0, as in "abcdefghij" and "kl". From
    // column 3 it is not begun: the row stays as it was and the whole word is returned for the
    // next row. After a full line, blanks and tabs are skipped along with at most one newline, so
    // the second newline of "\n\nxyz" is kept and still gives an empty row.
    static const Case cases[] = {
        {0, 10, WF_WRAP, "abc", "abc       ", 0, 3, nullptr},
        {0, 10, WF_WRAP, "abcdefghij", "abcdefghij", 1, 0, nullptr},
        {0, 10, WF_WRAP, "abc\n", "abc       ", 1, 0, nullptr},
        {0, 10, WF_WRAP, "abc\ndef", "abc       ", 1, 0, "def"},
        {0, 10, WF_WRAP, "hello world!", "hello     ", 1, 0, "world!"},
        {3, 7, WF_WRAP, "abcdefghij", "..........", 1, 0, "abcdefghij"},
        {0, 10, WF_WRAP, "abcdefghijkl", "abcdefghij", 1, 0, "kl"},
        {0, 10, 0, "hello world!", "hello worl", 1, 0, "d!"},
        {0, 10, WF_WRAP, "abcdefghij   xyz", "abcdefghij", 1, 0, "xyz"},
        {0, 10, WF_WRAP, "abcdefghij\t xyz", "abcdefghij", 1, 0, "xyz"},
        {0, 10, WF_WRAP, "abcdefghij\n\nxyz", "abcdefghij", 1, 0, "\nxyz"},
        {0, 10, WF_WRAP, "abcdefghij  ", "abcdefghij", 1, 0, nullptr},
        {0, 10, WF_WRAP | WF_NO_PAD, "abc", "abc.......", 0, 3, nullptr},
        {0, 10, WF_WRAP | WF_NO_ADVANCE, "hello world!", "hello     ", 0, 0, nullptr},
        {2, 8, WF_WRAP, "ab cd", "..ab cd   ", 0, 7, nullptr},
        {0, 0, WF_WRAP, "abc", "..........", 1, 0, "abc"},
        {0, 4, WF_WRAP, "", "          ", 0, 0, nullptr},
    };
    // This suite has no fixture, so each case sets up its own small screen. The dots show which
    // cells were padded with blanks and which were not touched.
    for (const Case &c : cases) {
        fresh_screen(5, 20);
        pattern('.');
        Window w;
        win_define(0, 4, 0, 9, 0, 0, BORDER_NONE, w);
        w.write_flags = c.flags;
        w.cur_col = static_cast<int16_t>(c.col);
        const char *rest = win_write_line(c.width, w, c.text);
        std::string label = std::string("\"") + c.text + "\" width " + std::to_string(c.width) +
                            " from column " + std::to_string(c.col);
        // The empty text pads its field only.
        std::string expect = c.row;
        // The table lists ten blanks for this case, but only the four columns of the field are
        // padded, so columns 4 to 9 keep their dots.
        if (!*c.text && c.width == 4)
            expect = "    ......";
        EXPECT_EQ(row_text(0, 0, 10), expect) << label;
        EXPECT_EQ(w.cur_row, c.cur_row) << label;
        EXPECT_EQ(w.cur_col, c.cur_col) << label;
        if (c.rest) {
            EXPECT_STREQ(rest, c.rest) << label;
        } else {
            EXPECT_EQ(rest, nullptr) << label << " left \"" << (rest ? rest : "") << "\"";
        }
    }
}

TEST_F(WindowTest, WriteWrapsWordsAndStopsBelowTheLastRow)
{
    pattern('.');
    Window w;
    // The window is 10 columns by 3 rows. "the quick brown" would need 15 columns, so the line
    // breaks after "quick"; "jumps over" fills its line exactly. With the last row used, the
    // remaining words come back to the caller.
    win_define(1, 3, 2, 11, 0, 0, BORDER_NONE, w);
    const char *rest = win_write("the quick brown fox jumps over the lazy dog", w);
    EXPECT_EQ(row_text(1, 0, 14), "..the quick ..");
    EXPECT_EQ(row_text(2, 0, 14), "..brown fox ..");
    EXPECT_EQ(row_text(3, 0, 14), "..jumps over..");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "the lazy dog");
    EXPECT_EQ(row_text(4, 0, 14), "..............") << "nothing drawn outside";
    // The cursor lies below: a further write writes nothing and returns everything.
    EXPECT_STREQ(win_write("more", w), "more");
}

TEST_F(WindowTest, NoAdvanceWritesOneLineOnly)
{
    pattern('.');
    Window w;
    win_define(0, 2, 0, 4, 0, 0, BORDER_NONE, w);
    // With WF_NO_ADVANCE the cursor goes back to where it was and the text that did not fit is
    // dropped. The null result therefore does not tell a caller that everything was shown.
    w.write_flags = WF_WRAP | WF_NO_ADVANCE;
    EXPECT_EQ(win_write("abcde fghij", w), nullptr);
    EXPECT_EQ(row_text(0, 0, 5), "abcde");
    EXPECT_EQ(row_text(1, 0, 5), ".....");
    EXPECT_EQ(w.cur_row, 0);
    EXPECT_EQ(w.cur_col, 0);
}

TEST_F(WindowTest, WriteAtCentresAndRightAligns)
{
    Window w;
    win_define(0, 0, 10, 19, 0, 0, BORDER_NONE, w);
    // Without WF_NO_PAD each write would blank the rest of the row and wipe out the one before.
    // Column -1 centres, (10 - 4) / 2 = 3 for "abcd", and -2 aligns to the right, 10 - 2 = 8 for
    // "xy".
    w.write_flags = WF_WRAP | WF_NO_PAD;
    win_write_at(0, -1, w, "abcd");
    EXPECT_EQ(row_text(0, 10, 10), "   abcd   ");
    win_write_at(0, -2, w, "xy");
    EXPECT_EQ(row_text(0, 10, 10), "   abcd xy");
    // At 16 characters the text is wider than the window, so it starts at column 0. The line
    // breaks after "a very " and its blank covers the old "d" in column 6, while "xy" in columns 8
    // and 9 is not reached.
    win_write_at(0, -1, w, "a very long text");
    EXPECT_EQ(row_text(0, 10, 10), "a very  xy") << "the rest runs below the window";
}

TEST_F(WindowTest, BorderAndTitleAsGolden)
{
    fresh_screen(8, 30);
    pattern();
    Window a, b, c;
    win_define_box(0, 0, 4, 12, BORDER_SINGLE, a);
    a.title = "Title";
    win_open(a);
    win_write("client", a);
    win_define_box(0, 14, 4, 10, BORDER_DOUBLE, b);
    b.title = "Unshowable"; // longer than the top line and without blanks
    win_open(b);
    win_define(4, 7, 0, 2, 0, 0, BORDER_SINGLE, c); // width 3: one client column
    win_open(c);
    // The client area is column 1 of rows 5 and 6. A word longer than the line is cut one
    // character at a time, so "x" and "y" are shown and "z" finds no row.
    win_write("xyz", c);
    EXPECT_TRUE(screen_matches_golden("screen/border_title"));
}

TEST_F(WindowTest, PopupShadowInsetAndCloseAsGolden)
{
    fresh_screen(12, 40);
    pattern(0xB0, 0x17);
    std::string before = headless_screen_dump(true);
    Window w;
    win_define(2, 8, 5, 24, 0, 0, BORDER_DOUBLE, w);
    w.color = w.border_color = CLR_MESSAGES;
    w.title = " Hi ";
    w.restore_on_close = 1;
    // The shadow falls outside the window's own rectangle. Closing has to bring back those cells
    // as well as the ones under the box, which is why the whole screen is compared at the end.
    Popup *p = popup_open(CLR_SHADOW, w);
    ASSERT_NE(p, nullptr);
    win_write("Inside", w);
    EXPECT_TRUE(screen_matches_golden("screen/popup_shadow", true));
    popup_close(w, p);
    EXPECT_EQ(headless_screen_dump(true), before) << "the screen under the pop-up came back";
}

TEST_F(WindowTest, PopupAtTheCornerHasNoShadowOffTheScreen)
{
    fresh_screen(10, 30);
    pattern(0xB0, 0x17);
    Window w;
    // The window touches the bottom row 9 and the last column 29 of a 10 x 30 screen, so a shadow
    // below or to the right has no cells to fall on.
    win_define(6, 9, 20, 29, 0, 0, BORDER_SINGLE, w);
    Popup *p = popup_open(CLR_SHADOW, w);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(screen_matches_golden("screen/popup_corner", true));
    popup_close(w, p);
}

TEST_F(WindowTest, PopupOnAMonochromeModeHasNoShadowButItsInset)
{
    fresh_screen(10, 80, true);
    EXPECT_FALSE(scr.color_display);
    EXPECT_EQ(scr_mode_class(), 2);
    pattern(0xB0, 0x07);
    Window w;
    win_define(1, 6, 2, 15, 0, 0, BORDER_SINGLE, w);
    Popup *p = popup_open(CLR_SHADOW, w);
    ASSERT_NE(p, nullptr);
    // popup_open leaves the window in client mode. The frame starts at row 1, column 2, the border
    // is drawn one row and three columns further in, at 2 and 5, and the client area begins behind
    // it at 3 and 6.
    EXPECT_EQ(w.top, 3) << "client area inside the inset border";
    EXPECT_EQ(w.left, 6);
    // A shadow would lie one row down and one column to the right of the frame: row 7 in columns 3
    // to 16, and column 16 in rows 2 to 7. Both strips must keep the pattern's attribute.
    for (int c = 3; c <= 16; ++c)
        EXPECT_EQ(headless_screen_attr(7, c), 0x07) << "no shadow at column " << c;
    for (int r = 2; r <= 7; ++r)
        EXPECT_EQ(headless_screen_attr(r, 16), 0x07) << "no shadow at row " << r;
    EXPECT_EQ(row_text(2, 5, 1), "┌");
    popup_close(w, p);
}

TEST_F(WindowTest, RestoreOnCloseBringsBackTheScreenOnce)
{
    pattern('#', 0x4E);
    std::string before = headless_screen_dump(true);
    Window w;
    win_define_box(3, 3, 6, 20, BORDER_SINGLE, w);
    w.restore_on_close = 1;
    ASSERT_EQ(win_open(w), 1);
    win_write("text", w);
    EXPECT_NE(headless_screen_dump(true), before);
    // Closing uses up the saved cells. The second close returns -1 and must leave the screen
    // alone, since other output may have been drawn there by then.
    EXPECT_EQ(win_close(w), 0);
    EXPECT_EQ(headless_screen_dump(true), before);
    EXPECT_EQ(win_close(w), -1) << "a second close has nothing to restore";
    EXPECT_EQ(headless_screen_dump(true), before);
}

TEST_F(WindowTest, CloseWithoutRestoreBlanksInTheStartAttribute)
{
    pattern('#', 0x4E);
    Window w;
    win_define(2, 3, 4, 8, 0, 0, BORDER_NONE, w);
    win_open(w);
    win_close(w);
    // Only columns 4 to 8 are blanked, five cells between the untouched ones at 3 and 9. Without
    // restore_on_close the old contents are not brought back.
    EXPECT_EQ(row_text(2, 3, 7), "#     #");
    EXPECT_EQ(headless_screen_attr(2, 4), 0x07);
    EXPECT_EQ(headless_screen_attr(2, 3), 0x4E);
}

TEST_F(WindowTest, SaveRestoreAndSetAttrKeepCharacters)
{
    pattern('x', 0x07);
    Window w;
    win_define(1, 2, 1, 3, 0, 0, BORDER_NONE, w);
    ASSERT_EQ(win_save(w), 0);
    // Two rows of three columns. win_restore_keep writes these cells back and holds on to them, so
    // it can be repeated; win_restore also empties the store, and a further call returns -1.
    EXPECT_EQ(w.saved.size(), 6u);
    ASSERT_EQ(win_set_attr(CLR_REVERSE, REGION_ALL, w), 0);
    EXPECT_EQ(headless_screen_attr(2, 3), color_state.color_table.slot[CLR_REVERSE]);
    EXPECT_EQ(headless_screen_row(2)[3], 'x');
    EXPECT_EQ(headless_screen_attr(3, 3), 0x07);
    EXPECT_EQ(win_restore_keep(w), 0);
    EXPECT_EQ(headless_screen_attr(2, 3), 0x07);
    EXPECT_FALSE(w.saved.empty());
    EXPECT_EQ(win_restore(w), 0);
    EXPECT_TRUE(w.saved.empty());
    EXPECT_EQ(win_restore(w), -1);
}

TEST_F(WindowTest, RegionsMeasureAndTransferCells)
{
    Window w;
    // Sizes are checked in bytes, two for each cell. With the cursor in column 4 the rest of the
    // row is 16 - 4 = 12 cells, 24 bytes. Mode 0 measures the whole frame, 20 columns by 5 rows,
    // or 200 bytes. A region that is not known measures 0.
    win_define(2, 6, 10, 29, 1, 1, BORDER_SINGLE, w); // client 3 rows x 16 columns
    w.cur_col = 4;
    struct Case {
        int mode, region, bytes;
    };
    static const Case cases[] = {
        {1, REGION_CELL, 2}, {1, REGION_ROW_REST, 24}, {1, REGION_ROW, 32},
        {1, REGION_ALL, 96}, {0, REGION_ROW, 40},      {0, REGION_ALL, 200},
        {1, 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(win_region_cells(c.mode, c.region, w) * 2, c.bytes)
            << "mode " << c.mode << " region " << c.region;
    EXPECT_EQ(w.client_mode, 0) << "measuring leaves the mode";

    win_open(w);
    // Client row 1 is screen row 2 + 1 + 1 = 4, and client column 0 is screen column 10 + 1 + 1 =
    // 12. The padding ends at column 27, so the margin at 28 stays blank and the border at 29 is
    // still there.
    w.cur_row = 1;
    w.cur_col = 0;
    char text[64] = "hello";
    EXPECT_EQ(win_text(REGION_ROW, 1, w, text), 5);
    EXPECT_EQ(row_text(4, 12, 18), "hello            │") << "padded to the client edge";
    char back[64];
    // Reading returns the full 16 columns with their padding and ends the string, so the buffer
    // needs 17 bytes. Writing returned 5, the length of the text.
    EXPECT_EQ(win_text(REGION_ROW, 0, w, back), 16);
    EXPECT_STREQ(back, "hello           ");
    VioCell buf[2];
    // A direction that is not known and a null buffer both transfer nothing. The cursor has not
    // moved either, so the next call still finds the "h".
    EXPECT_EQ(win_cells(REGION_CELL, 2, w, buf), 0);
    EXPECT_EQ(win_cells(REGION_CELL, 0, w, nullptr), 0);
    EXPECT_EQ(win_get_char(w), 'h');
}

TEST_F(WindowTest, AttributeZeroReadsAsSeven)
{
    // The cell is written through vio to get a raw attribute of 0 onto the screen. Reading turns
    // it into 7, so text later drawn with it would not be black on black; the character is
    // reported as it is.
    VioCell cell = {'z', 0x00};
    EXPECT_EQ(vio_wrt_cell_str(&cell, 1, 5, 5), 0);
    Window w;
    win_define(5, 5, 5, 5, 0, 0, BORDER_NONE, w);
    EXPECT_EQ(win_get_attr(w), 0x07);
    EXPECT_EQ(win_get_char(w), 'z');
}

TEST_F(WindowTest, StartAttributeIsTheCellUnderTheCursor)
{
    VioCell cell = {' ', 0x1E};
    // The cell and the cursor must be in place before scr_init, which samples the attribute under
    // the cursor. An attribute of 0 is replaced by 0x07, as the second round shows.
    vio_use_headless(25, 80);
    EXPECT_EQ(vio_wrt_cell_str(&cell, 1, 3, 4), 0);
    EXPECT_EQ(vio_set_cur_pos(3, 4), 0);
    scr_reset_state();
    scr_init();
    EXPECT_EQ(scr.startup_attribute, 0x1E);
    EXPECT_EQ(color_state.color_table.slot[CLR_STARTUP], 0x1E);
    cell.attr = 0;
    EXPECT_EQ(vio_wrt_cell_str(&cell, 1, 3, 4), 0);
    scr_reset_state();
    scr_init();
    EXPECT_EQ(scr.startup_attribute, 0x07);
}

TEST_F(WindowTest, FitCursorFoldsAndClamps)
{
    struct Case {
        int row, col;
        int fit, out_row, out_col;
    };
    // Columns past the edge fold into further rows: column 25 of row 1 is two rows of 10 and 5
    // more, giving row 3, column 5. Negative values become 0. Column 12 of row 3 would fold to row
    // 4, below the last row, so the result is 0 and the cursor is parked at row 4, column 0.
    static const Case cases[] = {
        {0, 0, 1, 0, 0},  {0, 10, 1, 1, 0},  {1, 25, 1, 3, 5}, {0, -3, 1, 0, 0},
        {-2, 4, 1, 0, 4}, {4, 0, 0, 4, 0},   {3, 12, 0, 4, 0},
    };
    for (const Case &c : cases) {
        Window w;
        win_define(5, 8, 0, 9, 0, 0, BORDER_NONE, w); // 4 rows x 10 columns
        win_goto(c.row, c.col, w);
        EXPECT_EQ(win_fit_cursor(w), c.fit) << c.row << "," << c.col;
        EXPECT_EQ(w.cur_row, c.out_row) << c.row << "," << c.col;
        EXPECT_EQ(w.cur_col, c.out_col) << c.row << "," << c.col;
    }
}

TEST_F(WindowTest, PutCharsWrapAcrossAndDownColumns)
{
    pattern('.');
    Window w;
    win_define(0, 1, 0, 3, 0, 0, BORDER_NONE, w);
    // Starting at column 2 of a 2 x 4 window, two characters fit in row 0 and two go to row 1.
    // Only two cells are left after that, so the run of nine returns 0 and row 2 stays untouched.
    w.cur_col = 2;
    EXPECT_EQ(win_put_chars('a', 4, w), 1);
    EXPECT_EQ(row_text(0, 0, 5), "..aa.");
    EXPECT_EQ(row_text(1, 0, 5), "aa...");
    EXPECT_EQ(win_put_chars('b', 9, w), 0) << "ran below the rectangle";
    EXPECT_EQ(row_text(2, 0, 5), ".....");

    pattern('.');
    win_goto(0, 0, w);
    // Going down, each column is filled before the next: the three "c" take both rows of column 0
    // and the top of column 1. The "d" run continues from there and fills the last five cells. A
    // negative count returns -1.
    EXPECT_EQ(win_put_chars_down('c', 3, w), 1);
    EXPECT_EQ(row_text(0, 0, 5), "cc...");
    EXPECT_EQ(row_text(1, 0, 5), "c....");
    EXPECT_EQ(win_put_chars_down('d', 9, w), 0) << "the rectangle is full";
    EXPECT_EQ(row_text(0, 0, 5), "ccdd.");
    EXPECT_EQ(row_text(1, 0, 5), "cddd.");
    EXPECT_EQ(win_put_run('e', -1, w), -1);
}

TEST_F(WindowTest, CursorShapesUseTheCellHeight)
{
    struct Case {
        int shape;
        uint16_t start, end;
    };
    // The cell has 16 scan lines, 0 to 15. The shapes are the bottom two lines, the full block,
    // the bottom quarter and the top quarter; an unknown number gives the same as shape 0.
    static const Case cases[] = {{0, 14, 15}, {1, 0, 15}, {2, 12, 15}, {3, 0, 3}, {7, 14, 15}};
    for (const Case &c : cases) {
        cur_set_shape(c.shape);
        VioCursorInfo info{};
        EXPECT_EQ(vio_get_cur_type(&info), 0);
        EXPECT_EQ(info.start, c.start) << "shape " << c.shape;
        EXPECT_EQ(info.end, c.end) << "shape " << c.shape;
        EXPECT_EQ(info.attr, 0);
    }
    cur_hide();
    VioCursorInfo info{};
    EXPECT_EQ(vio_get_cur_type(&info), 0);
    EXPECT_EQ(info.attr, VIO_CURSOR_HIDDEN);
    EXPECT_EQ(info.start, 6);
}

TEST_F(WindowTest, ColoursLoadTheColumnOfTheDisplay)
{
    EXPECT_TRUE(scr.color_display);
    EXPECT_EQ(color_state.color_table.slot[CLR_MESSAGES], 0x47);
    EXPECT_EQ(color_state.color_table.slot[CLR_SHADOW], 0x08);
    // Loading the other column changes the role colours, such as CLR_MESSAGES from 0x47 to 0x70.
    // CLR_STARTUP is not taken from the table: it keeps the attribute found on the screen at the
    // start.
    color_load(0);
    EXPECT_EQ(color_state.color_table.slot[CLR_MESSAGES], 0x70);
    EXPECT_EQ(color_state.color_table.slot[CLR_STARTUP], scr.startup_attribute);
    EXPECT_EQ(scr.screen_window.color, CLR_STARTUP);
    EXPECT_EQ(scr.screen_window.bottom, 24);
    ASSERT_EQ(COLOR_ROLE_COUNT, 9);
    for (const ColorRole &r : color_roles)
        EXPECT_EQ(std::string(r.name).size(), 15u) << r.name;
    EXPECT_EQ(color_roles[4].slot, CLR_SHADOW);
}

TEST_F(WindowTest, ModeClassFollowsWidthAndColourBit)
{
    struct Case {
        uint16_t cols;
        bool colour;
        int cls;
    };
    // The colour bit decides only at 40 and 80 columns, where it adds 1 to the class. At 132
    // columns the class is 3 even without it.
    static const Case cases[] = {{40, false, 0}, {40, true, 1}, {80, false, 2},
                                 {80, true, 3},  {132, false, 3}};
    for (const Case &c : cases) {
        VioModeInfo m{};
        EXPECT_EQ(vio_get_mode(&m), 0);
        m.col = c.cols;
        m.type = c.colour ? VGMT_OTHER : 0;
        EXPECT_EQ(vio_set_mode(&m), 0);
        EXPECT_EQ(scr_mode_class(), c.cls) << c.cols << (c.colour ? " colour" : " mono");
    }
}

TEST_F(WindowTest, PutTextShowsAPointerItHidOnTheRow)
{
    // Any handle other than MOUSE_NO_HANDLE counts as a mouse being there. The pointer is placed
    // on the row that is written, and it must be visible again when scr_put_text returns.
    mouse.mouse_handle = 0;
    mouse.mouse_event.row = 3;
    mouse.pointer_hidden = 0;
    scr_put_text(3, 0, 0x1F, 3, "abc");
    EXPECT_EQ(mouse.pointer_hidden, 0);
    EXPECT_EQ(row_text(3, 0, 3), "abc");
    // TearDown does not touch the mouse state, so it is put back by hand for the tests that
    // follow.
    mouse.mouse_handle = MOUSE_NO_HANDLE;
    mouse.pointer_hidden = 1;
}

TEST_F(WindowTest, TextWiderThanTheScratchRowReachesTheScreenWhole)
{
    // A terminal wider than 138 columns: a long field must not lose its tail.
    fresh_screen(3, 300);
    pattern('.');
    std::string text;
    for (int i = 0; i < 290; ++i)
        text += static_cast<char>('a' + i % 26);
    Window w;
    // The text takes columns 5 to 294 of the 300, so the last five keep their dots. It also has no
    // blanks, so nothing could break the line early.
    win_define(0, 2, 0, 299, 0, 0, BORDER_NONE, w);
    w.write_flags = WF_WRAP | WF_NO_PAD;
    win_goto(0, 5, w);
    EXPECT_EQ(win_write(text.c_str(), w), nullptr);
    EXPECT_EQ(row_text(0, 5, 290), text);
    EXPECT_EQ(row_text(0, 295, 5), ".....");
    // Straight onto a row, running on past the right edge as one write would.
    scr_put_text(1, 200, 0x1E, 150, text.c_str());
    // From column 200 the row holds 100 characters, and the other 50 of the 150 asked for continue
    // at column 0 of the next row. The count ends the output there although the text has 290
    // characters.
    EXPECT_EQ(row_text(1, 200, 100), text.substr(0, 100));
    EXPECT_EQ(row_text(2, 0, 50), text.substr(100, 50));
    EXPECT_EQ(headless_screen_attr(2, 49), 0x1E);
    EXPECT_EQ(row_text(2, 50, 5), ".....");
}
