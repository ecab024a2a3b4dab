// The geometry of what the screen layer draws, read back cell by cell at the screen sizes
// the program runs on: borders whole at every size and up to the last row and column,
// titles inside the top edge, windows at the edge cut rather than wrapped, pop-up shadows,
// menus that do not fit, the bar and hot letters of a menu, a field scrolled by columns,
// the message line cut before its end marker, and the frames of the screen's own boxes.
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/utext.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/dialog_fixture.h"
#include "screen/editline.h"
#include "screen/keyboard.h"
#include "screen/mainmenu.h"
#include "screen/menu.h"
#include "screen/message.h"
#include "screen/prompt.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Size {
    int rows, cols;
};
// The sizes the program is used at, the smallest the file list allows first.
const Size SIZES[] = {{12, 80}, {25, 80}, {30, 100}, {43, 132}};

std::string size_name(const Size &s)
{
    return std::to_string(s.cols) + "x" + std::to_string(s.rows);
}

// The glyph of the pattern that fills the screen before each case.
constexpr uint8_t FILL = 0xB0;
const std::string FILL_GLYPH = "\u2591";
constexpr uint8_t FILL_ATTR = 0x07;

// The border glyphs of a style, as the screen shows them.
struct Glyphs {
    std::string h, v, tl, tr, br, bl;
};
Glyphs glyphs_of(const BorderStyle *b)
{
    auto g = [](uint8_t c) {
        std::string out;
        utext_append(out, cp437_to_unicode(c));
        return out;
    };
    return {g(b->horizontal), g(b->vertical), g(b->top_left), g(b->top_right),
            g(b->bottom_right), g(b->bottom_left)};
}

std::string cell(int row, int col) { return headless_screen_text(row, col, 1); }

// What the screen holds, for a case that must look at it while a menu or field waits.
struct Shot {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::vector<uint8_t>> attrs;
    uint16_t cur_row = 0, cur_col = 0;
    // The text of `n` cells from (row, col).
    std::string text(int row, int col, int n) const
    {
        std::string out;
        for (int c = col; c < col + n; ++c)
            out += cells[static_cast<size_t>(row)][static_cast<size_t>(c)];
        return out;
    }
    uint8_t attr(int row, int col) const
    {
        return attrs[static_cast<size_t>(row)][static_cast<size_t>(col)];
    }
};
std::vector<Shot> shots;
void take_shot(uint16_t, uint16_t)
{
    Shot s;
    for (int r = 0; r < scr.rows; ++r) {
        std::vector<std::string> t;
        std::vector<uint8_t> a;
        for (int c = 0; c < scr.cols; ++c) {
            t.push_back(headless_screen_text(r, c, 1));
            a.push_back(headless_screen_attr(r, c));
        }
        s.cells.push_back(t);
        s.attrs.push_back(a);
    }
    EXPECT_EQ(vio_get_cur_pos(&s.cur_row, &s.cur_col), 0);
    shots.push_back(s);
}

class Geometry : public DialogTest {
public:
    using DialogTest::keys;

protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        shots.clear();
        headless_beep_hook_set(take_shot);
    }
    void TearDown() override
    {
        headless_beep_hook_set(nullptr);
        DialogTest::TearDown();
    }
    // A fresh screen of the size, filled with the pattern.
    void screen_of(const Size &s)
    {
        use_screen(s.rows, s.cols);
        headless_beep_hook_set(take_shot);
        for (int r = 0; r < scr.rows; ++r) {
            VioCell c = {cp437_to_unicode(FILL), FILL_ATTR};
            EXPECT_EQ(vio_wrt_n_cell(&c, static_cast<uint16_t>(scr.cols), static_cast<uint16_t>(r), 0), 0);
        }
    }
    // True when every cell of the rectangle still shows the pattern.
    static bool untouched(int top, int left, int bottom, int right)
    {
        for (int r = std::max(top, 0); r <= std::min(bottom, scr.rows - 1); ++r)
            for (int c = std::max(left, 0); c <= std::min(right, scr.cols - 1); ++c)
                if (cell(r, c) != FILL_GLYPH || headless_screen_attr(r, c) != FILL_ATTR)
                    return false;
        return true;
    }
};

// Checks the border of the frame (top, left)-(bottom, right): corners, edges, nothing else.
void expect_frame(int top, int left, int bottom, int right, const Glyphs &g,
                  const std::string &what)
{
    EXPECT_EQ(cell(top, left), g.tl) << what;
    EXPECT_EQ(cell(top, right), g.tr) << what;
    EXPECT_EQ(cell(bottom, left), g.bl) << what;
    EXPECT_EQ(cell(bottom, right), g.br) << what;
    for (int c = left + 1; c < right; ++c) {
        EXPECT_EQ(cell(top, c), g.h) << what << ": top edge at column " << c;
        EXPECT_EQ(cell(bottom, c), g.h) << what << ": bottom edge at column " << c;
    }
    for (int r = top + 1; r < bottom; ++r) {
        EXPECT_EQ(cell(r, left), g.v) << what << ": left edge at row " << r;
        EXPECT_EQ(cell(r, right), g.v) << what << ": right edge at row " << r;
    }
}

} // namespace

TEST_F(Geometry, BordersAreDrawnWholeAtEverySizeUpToTheLastRowAndColumn)
{
    struct Box {
        const char *name;
        // The frame from the screen's size: top, left, height, width.
        std::function<void(const Size &, int &, int &, int &, int &)> place;
    };
    static const Box BOXES[] = {
        {"the whole screen",
         [](const Size &s, int &t, int &l, int &h, int &w) { t = 0, l = 0, h = s.rows, w = s.cols; }},
        {"a box in the bottom right corner",
         [](const Size &s, int &t, int &l, int &h, int &w) {
             t = s.rows - 5, l = s.cols - 20, h = 5, w = 20;
         }},
        {"a box passing the bottom right corner",
         [](const Size &s, int &t, int &l, int &h, int &w) {
             t = s.rows - 3, l = s.cols - 10, h = 8, w = 30;
         }},
        {"the smallest box in the top left corner",
         [](const Size &, int &t, int &l, int &h, int &w) { t = 0, l = 0, h = 3, w = 3; }},
        {"a box in the middle",
         [](const Size &s, int &t, int &l, int &h, int &w) {
             t = s.rows / 3, l = s.cols / 4, h = s.rows / 3, w = s.cols / 2;
         }},
    };
    for (const Size &s : SIZES) {
        for (const BorderStyle *style : {BORDER_SINGLE, BORDER_DOUBLE}) {
            for (const Box &b : BOXES) {
                std::string what = size_name(s) + ", " + b.name +
                                   (style == BORDER_SINGLE ? ", single" : ", double");
                screen_of(s);
                int t, l, h, w;
                b.place(s, t, l, h, w);
                Window win = {};
                win_define_box(t, l, h, w, style, win);
                win.margin_left = win.margin_right = 0;
                ASSERT_EQ(win_open(win), 1) << what;
                int bottom = std::min(t + h - 1, s.rows - 1);
                int right = std::min(l + w - 1, s.cols - 1);
                expect_frame(t, l, bottom, right, glyphs_of(style), what);
                // The inside is blank; around the frame the screen is as it was.
                for (int r = t + 1; r < bottom; ++r)
                    EXPECT_EQ(headless_screen_text(r, l + 1, right - l - 1),
                              std::string(static_cast<size_t>(right - l - 1), ' '))
                        << what << ": row " << r;
                EXPECT_TRUE(untouched(0, 0, t - 1, s.cols - 1)) << what << ": above";
                EXPECT_TRUE(untouched(bottom + 1, 0, s.rows - 1, s.cols - 1)) << what << ": below";
                EXPECT_TRUE(untouched(t, 0, bottom, l - 1)) << what << ": left";
                EXPECT_TRUE(untouched(t, right + 1, bottom, s.cols - 1)) << what << ": right";
            }
        }
    }
}

TEST_F(Geometry, ATitleStaysInsideTheTopEdgeBetweenTheCorners)
{
    static const struct {
        const char *name;
        const char *title;
        int width;
        const char *top_row;   // the frame's top row as drawn
    } CASES[] = {
        {"a short title", " Copy ", 12, "┌ Copy ────┐"},
        {"a title as wide as the edge", "0123456789", 12, "┌0123456789┐"},
        {"a title of one word wider than the edge is left out", "0123456789ABCDEF", 12,
         "┌──────────┐"},
        {"a title whose second word passes the edge", " Copy 0123456789ABCDEF ", 12,
         "┌ Copy ────┐"},
        {"a wide-character title as wide as the edge", "中文字符中", 12, "┌中文字符中┐"},
        {"a wide-character word one column too wide", "中文字符中", 11, "┌─────────┐"},
        {"wide-character words cut by words", "中文 字符中文", 12, "┌中文 ─────┐"},
    };
    for (const Size &s : SIZES) {
        for (const auto &c : CASES) {
            std::string what = size_name(s) + ", " + c.name;
            screen_of(s);
            Window w = {};
            // At the right edge, so a title that ran on would reach the next row.
            win_define_box(2, s.cols - c.width, 4, c.width, BORDER_SINGLE, w);
            w.title = c.title;
            ASSERT_EQ(win_open(w), 1) << what;
            std::string top = headless_screen_text(2, s.cols - c.width, c.width);
            EXPECT_EQ(top, c.top_row) << what;
            EXPECT_EQ(cell(2, s.cols - 1), "┐") << what;
            EXPECT_TRUE(untouched(3, 0, 3, s.cols - c.width - 1)) << what << ": the next row";
            EXPECT_TRUE(untouched(0, 0, 1, s.cols - 1)) << what << ": above";
        }
    }
}

TEST_F(Geometry, AWindowAtTheEdgeIsCutThereAndNeverWrapsOntoTheNextRow)
{
    for (const Size &s : SIZES) {
        std::string what = size_name(s);
        screen_of(s);
        // Passes the right edge by ten columns: it ends at the last column.
        Window w = {};
        win_define(3, 5, s.cols - 10, s.cols + 9, 0, 0, BORDER_NONE, w);
        EXPECT_EQ(w.right, s.cols - 1) << what;
        ASSERT_EQ(win_open(w), 1) << what;
        w.write_flags = WF_NO_ADVANCE;
        win_write_at(0, 0, w, "0123456789ABCDEFGHIJ");
        EXPECT_EQ(headless_screen_text(3, s.cols - 10, 10), "0123456789") << what;
        EXPECT_TRUE(untouched(4, 0, 4, s.cols - 11)) << what << ": the text ran onto row 4";
        EXPECT_TRUE(untouched(3, 0, 5, s.cols - 11)) << what << ": left of the window";
        // Text put straight on the screen is cut at the last column.
        scr_put_text(s.rows - 1, s.cols - 4, 0x1F, 8, "abcdefgh");
        EXPECT_EQ(headless_screen_text(s.rows - 1, s.cols - 4, 4), "abcd") << what;
        EXPECT_TRUE(untouched(0, 0, 0, s.cols - 1)) << what << ": the text ran onto row 0";
        EXPECT_TRUE(untouched(s.rows - 1, 0, s.rows - 1, s.cols - 5)) << what;
        // A window below the last row is refused and draws nothing.
        screen_of(s);
        Window below = {};
        win_define(s.rows + 1, s.rows + 4, 2, 10, 0, 0, BORDER_SINGLE, below);
        EXPECT_EQ(win_open(below), 0) << what;
        EXPECT_TRUE(untouched(0, 0, s.rows - 1, s.cols - 1)) << what << ": a window below";
    }
}

TEST_F(Geometry, APopUpHasItsShadowRightOfAndBelowItAndItsBorderMovedIn)
{
    struct Place {
        const char *name;
        std::function<void(const Size &, int &, int &)> at;
    };
    static const Place PLACES[] = {
        {"in the middle", [](const Size &s, int &t, int &l) { t = s.rows / 3, l = s.cols / 3; }},
        {"touching the bottom right corner",
         [](const Size &s, int &t, int &l) { t = s.rows - 6, l = s.cols - 20; }},
        {"at the top left corner", [](const Size &, int &t, int &l) { t = 0, l = 0; }},
    };
    constexpr int H = 6, W = 20;
    for (const Size &s : SIZES) {
        for (const Place &p : PLACES) {
            std::string what = size_name(s) + ", " + p.name;
            screen_of(s);
            int t, l;
            p.at(s, t, l);
            int b = t + H - 1, r = l + W - 1;
            Window w = {};
            win_define_box(t, l, H, W, BORDER_SINGLE, w);
            w.color = w.border_color = CLR_WINDOWS;
            w.restore_on_close = 1;
            Popup *popup = popup_open(CLR_SHADOW, w);
            ASSERT_NE(popup, nullptr) << what;
            // The border one row and three columns inside the frame.
            expect_frame(t + 1, l + 3, b - 1, r - 3, glyphs_of(BORDER_SINGLE), what);
            uint8_t window = color_attr(CLR_WINDOWS), shadow = color_attr(CLR_SHADOW);
            for (int row = t; row <= b; ++row)
                for (int col : {l, l + 2, r - 2, r})
                    EXPECT_EQ(headless_screen_attr(row, col), window)
                        << what << ": frame cell " << row << "," << col;
            // The shadow: one column right of the frame from its second row, and the row
            // under it from the frame's third column; the characters under it stay.
            auto shadowed = [&](int row, int col) {
                if (row >= s.rows || col >= s.cols)
                    return;
                EXPECT_EQ(headless_screen_attr(row, col), shadow) << what << ": " << row << "," << col;
                EXPECT_EQ(cell(row, col), FILL_GLYPH) << what << ": " << row << "," << col;
            };
            for (int row = t + 1; row <= b + 1; ++row)
                shadowed(row, r + 1);
            for (int col = l + 2; col <= r; ++col)
                shadowed(b + 1, col);
            // Beside the shadow the screen is as it was, and nothing wrapped to the far side.
            EXPECT_TRUE(untouched(t, r + 1, t, r + 1)) << what << ": the shadow's first row";
            EXPECT_TRUE(untouched(b + 1, l, b + 1, l + 1)) << what << ": the shadow's first column";
            EXPECT_TRUE(untouched(t, r + 2, b + 1, s.cols - 1)) << what << ": right of the shadow";
            EXPECT_TRUE(untouched(b + 2, 0, s.rows - 1, s.cols - 1)) << what << ": below the shadow";
            if (t > 0) {
                EXPECT_TRUE(untouched(0, 0, t - 1, s.cols - 1)) << what << ": above";
            }
            EXPECT_TRUE(untouched(t, 0, b + 1, l - 1)) << what << ": left";
            popup_close(w, popup);
            EXPECT_TRUE(untouched(0, 0, s.rows - 1, s.cols - 1)) << what << ": after closing";
        }
    }
}

namespace {

int16_t op_none(int16_t &) { return 1; }

// Four items; the hot letters are the first capital, a given byte, and a letter behind a
// wide character.
MenuItem geometry_items[] = {
    {.flags = MI_CLOSE, .hot = -1, .text = " Alpha ", .help = "", .action = op_none},
    {.flags = MI_CLOSE, .hot = 3, .text = " beTa  ", .help = "", .action = op_none},
    {.flags = MI_CLOSE, .hot = 4, .text = " 中G   ", .help = "", .action = op_none},
    {.flags = MI_CLOSE, .hot = -1, .text = " Delta ", .help = "", .action = op_none},
    {.flags = 0, .hot = -1, .text = "", .help = "", .action = nullptr},
};
constexpr int ITEMS = 4;
constexpr int ITEM_COLS = 7;
// The column of each item's hot letter in its text.
constexpr int HOT_COL[ITEMS] = {1, 3, 3, 1};

} // namespace

TEST_F(Geometry, AMenuShowsItsBarAndHotLettersAndIsCutWhereTheScreenEnds)
{
    struct Place {
        const char *name;
        std::function<void(const Size &, int &, int &)> at;
    };
    static const Place PLACES[] = {
        {"fits", [](const Size &, int &t, int &l) { t = 2, l = 4; }},
        {"two rows short at the bottom", [](const Size &s, int &t, int &l) { t = s.rows - 4, l = 4; }},
        {"at the right edge", [](const Size &s, int &t, int &l) { t = 2, l = s.cols - ITEM_COLS - 2; }},
        {"four columns short at the right", [](const Size &s, int &t, int &l) { t = 2, l = s.cols - 5; }},
    };
    for (const Size &s : SIZES) {
        for (const Place &p : PLACES) {
            std::string what = size_name(s) + ", " + p.name;
            screen_of(s);
            uint8_t menu = color_attr(CLR_WINDOWS);
            uint8_t bar = color_attr(menu_bar_slot());
            int t, l;
            p.at(s, t, l);
            shots.clear();
            // A key that no item takes rings the bell: the screen is taken then; Down moves
            // the bar to the second item before the second shot.
            keys({'z', KEY_DOWN, 'z', KEY_ESC});
            EXPECT_EQ(menu_run(t, l, CLR_WINDOWS, 1, BORDER_SINGLE, 0, menu_bar_slot(),
                               geometry_items, ""),
                      27)
                << what;
            ASSERT_EQ(shots.size(), 2u) << what;
            int bottom = std::min(t + ITEMS + 1, s.rows - 1);
            int right = std::min(l + ITEM_COLS + 1, s.cols - 1);
            for (int k = 0; k < 2; ++k) {
                const Shot &shot = shots[static_cast<size_t>(k)];
                std::string in = what + (k ? ", bar on the second item" : ", bar on the first");
                EXPECT_EQ(shot.text(t, l, 1), "┌") << in;
                EXPECT_EQ(shot.text(t, right, 1), "┐") << in;
                EXPECT_EQ(shot.text(bottom, l, 1), "└") << in;
                EXPECT_EQ(shot.text(bottom, right, 1), "┘") << in;
                for (int i = 0; i < ITEMS; ++i) {
                    int row = t + 1 + i;
                    if (row >= bottom)
                        break;
                    int shown = right - l - 1;
                    if (shown == ITEM_COLS) {
                        EXPECT_EQ(shot.text(row, l + 1, ITEM_COLS), menu_item_text(geometry_items[i]))
                            << in << ": item " << i;
                    }
                    EXPECT_EQ(shot.text(row, right, 1), "│") << in << ": item " << i;
                    bool lit = i == k;
                    for (int col = 0; col < std::min(shown, ITEM_COLS); ++col) {
                        uint8_t want = (col == HOT_COL[i]) != lit ? bar : menu;
                        EXPECT_EQ(shot.attr(row, l + 1 + col), want)
                            << in << ": item " << i << " column " << col;
                    }
                }
                // The frame keeps the menu's colour all round, even where a hot letter of
                // a cut item would lie.
                for (int row = t; row <= bottom; ++row)
                    for (int col : {l, right})
                        EXPECT_EQ(shot.attr(row, col), menu) << in << ": frame " << row << "," << col;
                for (int col = l; col <= right; ++col)
                    for (int row : {t, bottom})
                        EXPECT_EQ(shot.attr(row, col), menu) << in << ": frame " << row << "," << col;
                // Nothing of the menu beyond its frame, nor wrapped onto row 0 or column 0.
                for (int row = 0; row < s.rows; ++row) {
                    for (int col = 0; col < s.cols; ++col) {
                        if (row >= t && row <= bottom && col >= l && col <= right)
                            continue;
                        ASSERT_EQ(shot.attr(row, col), FILL_ATTR)
                            << in << ": cell " << row << "," << col;
                    }
                }
            }
            EXPECT_TRUE(untouched(0, 0, s.rows - 1, s.cols - 1)) << what << ": after closing";
        }
    }
}

TEST_F(Geometry, AFieldScrollsByWholeCharactersToKeepTheCursorInside)
{
    constexpr int LEFT = -75, RIGHT = -77, HOME = -71, F1 = -59;
    static const struct {
        const char *name;
        int width;
        const char *initial;
        std::vector<int> keys;   // before F1, which rings the bell and takes the screen
        const char *shown;       // the field's cells then
        int cursor;              // the cursor's column in the field
    } CASES[] = {
        {"typing past the end scrolls one character", 8, "", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'},
         "defghij ", 7},
        {"Home brings the start back", 8, "", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', HOME},
         "abcdefgh", 0},
        {"Right past the last column scrolls", 8, "abcdefghij",
         {RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT}, "cdefghij", 7},
        {"Left before the first shown character scrolls back", 8, "abcdefghij",
         {RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, LEFT, LEFT, LEFT, LEFT,
          LEFT, LEFT, LEFT, LEFT},
         "bcdefghi", 0},
        {"wide characters scroll by whole characters", 8, "",
         {0x4E2D, 0x6587, 0x5B57, 0x7B26, 0x4E2D}, "字符中  ", 6},
        {"a wide character cut by the right edge shows as a blank", 7, "ab中文字符", {}, "ab中文 ", 0},
        {"a wide character scrolls out whole at the left", 7, "中文字符ab",
         {RIGHT, RIGHT, RIGHT, RIGHT, RIGHT}, "字符ab ", 5},
    };
    for (const Size &s : SIZES) {
        for (const auto &c : CASES) {
            std::string what = size_name(s) + ", " + c.name;
            screen_of(s);
            Window w = {};
            // The field ends at the window's last client column, its closing bracket in the
            // margin, the border in the screen's last column.
            win_define_box(s.rows - 5, s.cols - c.width - 6, 5, c.width + 6, BORDER_SINGLE, w);
            w.color = w.border_color = CLR_WINDOWS;
            ASSERT_EQ(win_open(w), 1) << what;
            shots.clear();
            std::vector<int> script = c.keys;
            script.push_back(F1);
            script.push_back(KEY_ESC);
            keys(script);
            char buffer[21] = {};
            std::snprintf(buffer, sizeof buffer, "%s", c.initial);
            edit_line(1, 1, c.width, menu_bar_slot(), 0, 20, buffer, w);
            ASSERT_EQ(shots.size(), 1u) << what;
            const Shot &shot = shots[0];
            int row = s.rows - 5 + 2, col = s.cols - c.width - 6 + 4;
            std::string field;
            for (int i = 0; i < c.width; ++i)
                field += shot.cells[static_cast<size_t>(row)][static_cast<size_t>(col + i)];
            EXPECT_EQ(field, c.shown) << what;
            EXPECT_EQ(shot.cur_row, row) << what;
            EXPECT_EQ(shot.cur_col, col + c.cursor) << what;
            // The field stays between its brackets, inside the window's border.
            EXPECT_EQ(shot.text(row, s.cols - 1, 1), "│") << what;
            win_close(w);
        }
    }
}

TEST_F(Geometry, TheMessageLineIsCutAtTheScreenEdgeAndAPauseKeepsItsMarkerWhole)
{
    std::string latin(200, 'x');
    for (size_t i = 0; i < latin.size(); i += 10)
        latin[i] = static_cast<char>('0' + (i / 10) % 10);
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += "中";
    static const char MARKER[] = ": [KEY <sp>] ";
    for (const Size &s : SIZES) {
        std::string what = size_name(s);
        screen_of(s);
        int last = s.rows - 1;
        // The line takes as much as the row holds, at most MSG_LINE_MAX columns.
        int shown = std::min(s.cols, MSG_LINE_MAX);
        msg_show(0x1F, latin.c_str());
        EXPECT_EQ(headless_screen_text(last, 0, shown), latin.substr(0, static_cast<size_t>(shown))) << what;
        EXPECT_EQ(msg.msg_prompt_len, MSG_LINE_MAX) << what;
        EXPECT_TRUE(untouched(0, 0, last - 1, s.cols - 1)) << what << ": the text ran on";
        // Wide characters are cut before the one that would pass the edge.
        msg_show(0x1F, wide.c_str());
        std::string want;
        for (int i = 0; i < shown / 2; ++i)
            want += "中";
        EXPECT_EQ(headless_screen_text(last, 0, shown / 2 * 2), want) << what;
        // A pause cuts its text so that its marker shows whole at the end.
        shots.clear();
        keys({' '});
        msg_pause(0x1F, latin.c_str());
        ASSERT_EQ(shots.size(), 1u) << what;
        int keep = s.cols - 15;
        EXPECT_EQ(shots[0].text(last, 0, keep), latin.substr(0, static_cast<size_t>(keep))) << what;
        EXPECT_EQ(shots[0].text(last, keep, 13), MARKER) << what;
    }
}

namespace {

// The frames of single or double lines in a shot: each top left corner must have a top
// edge (a title may interrupt it) ending in its top right corner, straight sides down to
// the bottom corners and a whole bottom edge. Returns the frames found, or adds a failure
// naming the first broken one.
int whole_frames(const Shot &shot, const std::string &what)
{
    int found = 0;
    int rows = static_cast<int>(shot.cells.size());
    for (const BorderStyle *style : {BORDER_SINGLE, BORDER_DOUBLE}) {
        Glyphs g = glyphs_of(style);
        for (int r = 0; r < rows; ++r) {
            int cols = static_cast<int>(shot.cells[static_cast<size_t>(r)].size());
            for (int c = 0; c < cols; ++c) {
                if (shot.text(r, c, 1) != g.tl)
                    continue;
                std::string at = what + ": the frame at " + std::to_string(r) + "," + std::to_string(c);
                int right = c + 1;
                while (right < cols && shot.text(r, right, 1) != g.tr)
                    ++right;
                if (right >= cols) {
                    ADD_FAILURE() << at << " has no top right corner";
                    return found;
                }
                int bottom = r + 1;
                while (bottom < rows && shot.text(bottom, c, 1) == g.v)
                    ++bottom;
                if (bottom >= rows || shot.text(bottom, c, 1) != g.bl) {
                    ADD_FAILURE() << at << " has no bottom left corner";
                    return found;
                }
                for (int k = r + 1; k < bottom; ++k)
                    if (shot.text(k, right, 1) != g.v) {
                        ADD_FAILURE() << at << ": the right edge is broken at row " << k;
                        return found;
                    }
                if (shot.text(bottom, right, 1) != g.br) {
                    ADD_FAILURE() << at << " has no bottom right corner";
                    return found;
                }
                for (int k = c + 1; k < right; ++k)
                    if (shot.text(bottom, k, 1) != g.h) {
                        ADD_FAILURE() << at << ": the bottom edge is broken at column " << k;
                        return found;
                    }
                ++found;
            }
        }
    }
    return found;
}

} // namespace

TEST_F(Geometry, TheScreensOwnBoxesAreWholeAtEverySize)
{
    constexpr int F1 = -59;
    struct Box {
        const char *name;
        std::function<void(Geometry &)> open;   // rings the bell while the box is up
    };
    static const Box BOXES[] = {
        {"the text prompt",
         [](Geometry &t) {
             t.keys({F1, KEY_ESC});
             char buffer[ASK_TEXT_MAX + 1] = "A.TXT";
             ask_text("Copy to Where:", " Copy A.TXT ", buffer);
         }},
        {"the drive prompt",
         [](Geometry &t) {
             t.keys({F1, KEY_ESC});
             char letter = 0;
             ask_drive(letter);
         }},
        {"a message box",
         [](Geometry &) {
             msg_box(-1, CLR_MESSAGES, CLR_SHADOW, "Make Directory Error");
             take_shot(0, 0);
             msg_box(0, CLR_MESSAGES, CLR_SHADOW, nullptr);
         }},
        {"the main menu",
         [](Geometry &t) {
             t.keys({'z', KEY_ESC});
             MainMenuRefs refs = {};
             main_menu(1, refs);
         }},
    };
    for (const Size &s : SIZES) {
        for (const Box &b : BOXES) {
            std::string what = size_name(s) + ", " + b.name;
            screen_of(s);
            shots.clear();
            b.open(*this);
            ASSERT_FALSE(shots.empty()) << what;
            EXPECT_GE(whole_frames(shots[0], what), 1) << what;
            EXPECT_TRUE(untouched(0, 0, s.rows - 1, s.cols - 1)) << what << ": after closing";
        }
    }
}
