// Menus driven by scripted keys and the mouse, with golden screens.
#include "screen/dialog_fixture.h"

#include "platform/headless/hooks.h"
#include "platform/kbd.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/mainmenu.h"
#include "screen/menu.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "support/cases.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the operations saw: the order they ran in and the screens they looked at.
std::vector<std::string> calls;
std::vector<std::string> screens;

int16_t op_alpha(int16_t &) { calls.push_back("alpha"); return 5; }
int16_t op_beta(int16_t &) { calls.push_back("beta"); return 1; }
int16_t op_beta_off(int16_t &) { calls.push_back("beta-off"); return 0; }
int16_t op_gamma(int16_t &) { calls.push_back("gamma"); return 7; }
int16_t op_stay(int16_t &) { calls.push_back("stay"); return 27; }
int16_t op_capture(int16_t &)
{
    calls.push_back("capture");
    screens.push_back(headless_screen_dump(true));
    return 9;
}
int16_t op_redraws(int16_t &close_flag)
{
    calls.push_back("redraws");
    scr_put_text(0, 0, 0x07, 80, std::string(80, '#').c_str());
    close_flag = 0;
    return 4;
}

class MenuTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        calls.clear();
        screens.clear();
        saved_ops = main_menu_ops;
        // The operations other modules may have installed are not part of these tests.
        for (MenuAction *op : {&main_menu_ops.change_drive, &main_menu_ops.line_mode,
                               &main_menu_ops.colors, &main_menu_ops.keyboard,
                               &main_menu_ops.pf_keys, &main_menu_ops.space, &main_menu_ops.tree,
                               &main_menu_ops.shell, &main_menu_ops.exit, &main_menu_ops.sort,
                               &main_menu_ops.tag, &main_menu_ops.find,
                               &main_menu_ops.attributes, &main_menu_ops.copy,
                               &main_menu_ops.erase, &main_menu_ops.rename})
            *op = main_menu_not_ready;
        main_menu_ops.font_count = nullptr;
        main_menu_ops.next_font_text = nullptr;
        // Something under the menus, so restoring shows.
        for (int r = 0; r < 24; ++r)
            scr_put_text(r, 0, 0x07, 80,
                         (std::string(80, static_cast<char>('a' + r % 26))).c_str());
    }
    void TearDown() override
    {
        main_menu_ops = saved_ops;
        DialogTest::TearDown();
    }
    int16_t run(MenuItem *items, int first = 1, uint8_t shadow = 0, const char *title = "")
    {
        return menu_run(3, 10, CLR_WINDOWS, first, BORDER_SINGLE, shadow, CLR_REVERSE, items,
                        title);
    }

    MainMenuOps saved_ops = {};
};

// A fresh table for each run (toggles write their check mark into it).
struct Table {
    // Three items are shown: Alpha, Beta and Gamma. The hidden one and the one without an action
    // are left out, and the entry with empty text ends the table. A hot index of -1 takes the
    // first capital, while 4 in "  Gamma  " is the 'm'.
    MenuItem items[6] = {
        {.flags = MI_CLOSE, .hot = -1, .text = "  Alpha  ", .help = "", .action = op_alpha},
        {.flags = MI_TOGGLE, .hot = -1, .text = "  Beta  ", .help = "", .action = op_beta},
        {.flags = MI_HIDDEN, .hot = -1, .text = "  Hidden  ", .help = "", .action = op_alpha},
        {.flags = MI_CLOSE, .hot = -1, .text = "  No Operation  ", .help = "", .action = nullptr},
        {.flags = MI_CLOSE, .hot = 4, .text = "  Gamma  ", .help = "", .action = op_capture},
        {.flags = 0, .hot = -1, .text = "", .help = "", .action = nullptr},
    };
};

TEST_F(MenuTest, KeyScripts)
{
    struct Case {
        const char *name;
        int first;
        std::vector<int> keys;
        int16_t result;
        std::vector<std::string> calls;
        uint32_t beeps;
    };
    // In the Left and Right case the bar goes from Alpha to Beta, Gamma and round to Alpha, then
    // Left takes it back round to Gamma, so Enter gives 9. The letters 'h' and 'n' beep once each
    // because their items are not in the menu.
    static const Case cases[] = {
        {"Enter chooses the first item", 1, {KEY_ENTER}, 5, {"alpha"}, 0},
        {"first selects the start item", 3, {KEY_ENTER}, 9, {"capture"}, 0},
        {"a first out of range starts on the first", 7, {KEY_ENTER}, 5, {"alpha"}, 0},
        {"a hot letter chooses at once", 1, {'a'}, 5, {"alpha"}, 0},
        {"an explicit hot index is used", 1, {'M'}, 9, {"capture"}, 0},
        {"the first capital is not the hot letter then", 1, {'G', KEY_ESC}, 27, {}, 1},
        {"Up from the first wraps to the last", 1, {KEY_UP, KEY_ENTER}, 9, {"capture"}, 0},
        {"Down from the last wraps to the first", 3, {KEY_DOWN, KEY_ENTER}, 5, {"alpha"}, 0},
        {"Left and Right move like Up and Down", 1,
         {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_LEFT, KEY_ENTER}, 9, {"capture"}, 0},
        {"hidden items and items without operation are left out", 1, {'h', 'n', KEY_ESC}, 27,
         {}, 2},
        {"Esc without an operation gives 27", 1, {KEY_ESC}, 27, {}, 0},
        {"a toggle keeps the menu open", 1, {'b', 'b', KEY_ESC}, 27, {"beta", "beta"}, 0},
        {"other keys beep", 1, {'z', KEY_F1, 'a'}, 5, {"alpha"}, 2},
    };
    for (const Case &c : cases) {
        Table t;
        calls.clear();
        mark_beeps();
        std::string before = headless_screen_dump(true);
        keys(c.keys);
        int16_t r = run(t.items, c.first);
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(beeps(), c.beeps) << c.name;
        // An empty queue shows that the menu did not close early: a key left over would mean it
        // ended before the script did.
        EXPECT_EQ(headless_input_pending(), 0u) << c.name;
        EXPECT_EQ(headless_screen_dump(true), before) << c.name << ": screen not restored";
    }
}

TEST_F(MenuTest, AToggleShowsItsCheckMarkAndTheMenuStaysOpen)
{
    Table t;
    // Beta toggled on, then Gamma looks at the screen.
    keys({KEY_DOWN, KEY_ENTER, 'm'});
    // Down reaches Beta, Enter toggles it without closing, and 'm' then runs Gamma, whose dump
    // must already show the mark.
    EXPECT_EQ(run(t.items), 9);
    // The mark replaces the second of the two leading blanks in the item's own text, so it lasts
    // beyond the run for as long as the table does.
    EXPECT_EQ(t.items[1].text[1], MENU_CHECK);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_TRUE(matches_menu_golden("toggle_checked", screens[0]));

    // An operation result of 0 takes the mark off again.
    t.items[1].action = op_beta_off;
    // The same table is used again, so Beta starts out checked and this single toggle has a mark
    // to remove.
    keys({'b', KEY_ESC});
    EXPECT_EQ(run(t.items), 27);
    EXPECT_EQ(t.items[1].text[1], ' ');
}

TEST_F(MenuTest, AResultOf27KeepsTheMenuOpenOnTheItem)
{
    MenuItem items[] = {
        {.flags = MI_CLOSE, .hot = -1, .text = "  Stay  ", .help = "", .action = op_stay},
        {.flags = MI_CLOSE, .hot = -1, .text = "  Go  ", .help = "", .action = op_gamma},
        {.flags = 0, .hot = -1, .text = "", .help = "", .action = nullptr},
    };
    // The first Enter runs Stay, whose 27 leaves the menu open with the bar where it was; one Down
    // then reaches Go, and its 7 closes the menu.
    keys({KEY_ENTER, KEY_DOWN, KEY_ENTER});
    EXPECT_EQ(run(items), 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"stay", "gamma"}));
}

TEST_F(MenuTest, AnOperationThatRedrawsKeepsItsScreen)
{
    MenuItem items[] = {
        {.flags = MI_CLOSE, .hot = -1, .text = "  Redraw  ", .help = "", .action = op_redraws},
        {.flags = 0, .hot = -1, .text = "", .help = "", .action = nullptr},
    };
    keys({KEY_ENTER});
    EXPECT_EQ(run(items), 4);
    EXPECT_EQ(menu_state.menu_last_close_flag, 0);
    // The menu's frame is not put back over what the operation drew.
    EXPECT_EQ(row_text(0), std::string(80, '#'));
    EXPECT_EQ(headless_screen_text(3, 10, 1), "┌");
}

TEST_F(MenuTest, APopUpMenuWithTitleAndShadow)
{
    Table t;
    std::string before = headless_screen_dump(true);
    keys({'m'});
    EXPECT_EQ(run(t.items, 1, CLR_SHADOW, " Pick "), 9);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_TRUE(matches_menu_golden("popup_title_shadow", screens[0]));
    // Comparing the whole screen covers the shadow too, which falls outside the frame and has to
    // be restored with it.
    EXPECT_EQ(headless_screen_dump(true), before);
}

// The rows of the menu frame at (3, 10) as an operation saw them, and the attributes of
// the hot letters of the second and third items.
std::vector<std::string> frame_rows;
std::vector<uint8_t> hot_attrs;
int16_t op_frame(int16_t &)
{
    calls.push_back("frame");
    frame_rows.clear();
    for (int r = 3; r <= 7; ++r)
        frame_rows.push_back(headless_screen_text(r, 10, 15));
    hot_attrs = {headless_screen_attr(5, 11 + 7), headless_screen_attr(5, 11 + 8),
                 headless_screen_attr(6, 11 + 2), headless_screen_attr(6, 11 + 3)};
    return 9;
}

TEST_F(MenuTest, WideTextIsMeasuredInColumnsAndHotLettersFindTheirCell)
{
    MenuItem items[] = {
        {.flags = MI_CLOSE, .hot = -1, .text = "  中文件夹  ", .help = "", .action = op_alpha},
        {.flags = MI_CLOSE, .hot = -1, .text = "  中文 Copy  ", .help = "", .action = op_gamma},
        {.flags = MI_CLOSE, .hot = 2, .text = "  Ärger  ", .help = "", .action = op_frame},
        {.flags = 0, .hot = -1, .text = "", .help = "", .action = nullptr},
    };
    // The widest item takes 13 columns (19 bytes): the frame is columns 10 to 24.
    keys({0xE4});   // a umlaut chooses the item whose hot letter is its capital
    EXPECT_EQ(run(items), 9);
    std::string line;
    for (int i = 0; i < 13; ++i)
        line += "─";
    const std::vector<std::string> want = {
        "┌" + line + "┐", "│  中文件夹   │", "│  中文 Copy  │", "│  Ärger      │", "└" + line + "┘",
    };
    EXPECT_EQ(frame_rows, want);
    // "C" lies in column 7 of its row (two blanks, two wide characters, a blank), "Ä" in 2.
    const uint8_t bar = color_attr(CLR_REVERSE), plain = color_attr(CLR_WINDOWS);
    EXPECT_EQ(hot_attrs, (std::vector<uint8_t>{bar, plain, plain, bar}));
    keys({'c'});
    EXPECT_EQ(run(items), 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"frame", "gamma"}));
}

TEST_F(MenuTest, TheMouseMovesTheBarAndADoubleClickChooses)
{
    open_mouse();
    Table t;
    // The client area starts at row 4, column 11; Gamma is on client row 2.
    uint64_t t0 = headless_clock_now();
    // Both presses hit the same cell 90 ms apart, which makes them a double click. Row 6 is Gamma,
    // two below Alpha on row 4.
    headless_mouse(0x04, 6, 14, t0 + 10);
    headless_mouse(0x00, 6, 14, t0 + 20);
    headless_mouse(0x04, 6, 14, t0 + 100);
    headless_mouse(0x00, 6, 14, t0 + 110);
    EXPECT_EQ(run(t.items), 9);
    EXPECT_EQ(calls, std::vector<std::string>{"capture"});
}

TEST_F(MenuTest, ASingleClickChoosesOnlyAToggle)
{
    open_mouse();
    Table t;
    uint64_t t0 = headless_clock_now();
    // A click on Alpha moves the bar only; a click on Beta toggles it; a right press leaves.
    headless_mouse(0x04, 4, 14, t0 + 10);
    headless_mouse(0x00, 4, 14, t0 + 20);
    // This press comes almost two seconds later and on another row, so it cannot pair with the
    // first into a double click.
    headless_mouse(0x04, 5, 14, t0 + 2000);
    headless_mouse(0x00, 5, 14, t0 + 2010);
    headless_mouse(0x10, 5, 14, t0 + 4000);
    EXPECT_EQ(run(t.items), 27);
    EXPECT_EQ(calls, std::vector<std::string>{"beta"});
    EXPECT_EQ(t.items[1].text[1], MENU_CHECK);
}

// The frame covers rows 3 to 7 and columns 10 to 20. A click anywhere else closes the menu,
// as the right button does, and never runs the highlighted item, whatever it is.
TEST_F(MenuTest, AClickOutsideTheMenuClosesItAndChoosesNothing)
{
    static const struct {
        const char *what;
        int first;          // the item highlighted at the start
        int row, col;       // where both clicks land
        bool twice;         // a double click
        int16_t result;
        std::vector<std::string> calls;
    } cases[] = {
        {"double click on the list behind", 1, 15, 40, true, 27, {}},
        {"single click on the list behind", 1, 15, 40, false, 27, {}},
        {"single click beside a toggle", 2, 5, 30, false, 27, {}},
        {"double click just right of the frame", 3, 6, 21, true, 27, {}},
        {"double click just below the frame", 1, 8, 14, true, 27, {}},
        // On the frame the menu stays open (the letter then runs Alpha), choosing nothing.
        {"double click on the top border", 3, 3, 14, true, 5, {"alpha"}},
        {"double click on an item still chooses it", 1, 6, 14, true, 9, {"capture"}},
    };
    for (const auto &c : cases) {
        open_mouse();
        calls.clear();
        Table t;
        uint64_t t0 = headless_clock_now();
        headless_mouse(0x04, c.row, c.col, t0 + 10);
        headless_mouse(0x00, c.row, c.col, t0 + 20);
        if (c.twice) {
            headless_mouse(0x04, c.row, c.col, t0 + 100);
            headless_mouse(0x00, c.row, c.col, t0 + 110);
        }
        // Alpha's hot letter, long after: a menu still open takes it and runs Alpha.
        headless_key_code('a', t0 + 3000);
        EXPECT_EQ(run(t.items, c.first), c.result) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_EQ(t.items[1].text[1], ' ') << c.what << ": the toggle was not touched";
        // The next case's clicks are no double click with these; the letter is dropped.
        mouse_close();
        headless_clock_advance(5000);
        EXPECT_EQ(kbd_flush_buffer(), 0);
    }
}

TEST_F(MenuTest, MainMenuGoldenAndTheLineModeItem)
{
    std::string before = headless_screen_dump(true);
    main_menu_ops.exit = op_capture;
    keys({'x'});
    MainMenuRefs refs = {};
    EXPECT_EQ(main_menu_code(main_menu(10, refs)), 9);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_TRUE(matches_menu_golden("main_menu", screens[0]));
    EXPECT_EQ(headless_screen_dump(true), before);
    EXPECT_STREQ(main_menu_state.main_menu_items[2].text, "  43-Line Mode  ");

    use_screen(43, 80);
    keys({KEY_ESC});
    EXPECT_EQ(main_menu_code(main_menu(1, refs)), 0);
    EXPECT_STREQ(main_menu_state.main_menu_items[2].text, "  25-Line Mode  ");
}

int fonts_one() { return 1; }
int fonts_two() { return 2; }
const char *font_text() { return "  50 Lines 8x8  "; }

TEST_F(MenuTest, FontsReplaceTheLineModeItem)
{
    MainMenuRefs refs = {};
    main_menu_ops.font_count = fonts_two;
    main_menu_ops.next_font_text = font_text;
    main_menu_ops.line_mode = op_capture;
    // The font's first capital is its hot letter.
    keys({'l'});
    EXPECT_EQ(main_menu_code(main_menu(1, refs)), 9);
    EXPECT_STREQ(main_menu_state.main_menu_items[2].text, "  50 Lines 8x8  ");

    // With one font the item is left out, so its letter beeps.
    main_menu_ops.font_count = fonts_one;
    calls.clear();
    mark_beeps();
    keys({'l', 'L', KEY_ESC});
    EXPECT_EQ(main_menu_code(main_menu(1, refs)), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(beeps(), 2u);
}

TEST_F(MenuTest, FilesSubmenuGoldenAndItsCloseFlagGoesBack)
{
    main_menu_ops.copy = op_capture;
    keys({'f', 'c'});
    MainMenuRefs refs = {};
    EXPECT_EQ(main_menu_code(main_menu(1, refs)), 9);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_TRUE(matches_menu_golden("files_menu", screens[0]));

    main_menu_ops.find = op_redraws;
    keys({'f', 'f'});
    EXPECT_EQ(main_menu_code(main_menu(1, refs)), 4);
    EXPECT_EQ(menu_state.menu_last_close_flag, 0);
}

TEST_F(MenuTest, ItemsNotBuiltYetBeepAndTheMenuStaysOpen)
{
    std::string before = headless_screen_dump(true);
    MainMenuRefs refs = {};
    // Every main item but Files, then every Files item, then Esc out of both.
    keys({'d', 'l', 'c', 'k', 'p', 's', 't', 'o', 'x', 'f', 's', 't', 'f', 'a', 'c', 'e', 'r',
          KEY_ESC, KEY_ESC});
    EXPECT_EQ(main_menu_code(main_menu(1, refs)), 0);
    EXPECT_EQ(beeps(), 16u);
    EXPECT_EQ(headless_screen_dump(true), before);
}

TEST_F(MenuTest, TablesHaveTheirHotLetters)
{
    const MenuItem *main = main_menu_state.main_menu_items;
    const MenuItem *files = main_menu_state.files_menu_items;
    // Each item and its hot letter.
    const Case<const MenuItem *, char> cases[] = {
        {&main[0], 'F'},  {&main[1], 'D'},  {&main[3], 'C'},  {&main[4], 'K'},
        {&main[5], 'P'},  {&main[6], 'S'},  {&main[7], 'T'},  {&main[8], 'O'},
        {&main[9], 'x'},  {&files[0], 'S'}, {&files[1], 'T'}, {&files[2], 'F'},
        {&files[3], 'A'}, {&files[4], 'C'}, {&files[5], 'E'}, {&files[6], 'R'},
    };
    for_each_case(cases, [](const auto &c) {
        const char *text = c.in->text;
        int hot = c.in->hot;
        if (hot < 0)
            for (hot = 0; text[hot] && !(text[hot] >= 'A' && text[hot] <= 'Z'); ++hot) {}
        EXPECT_EQ(text[hot], c.want) << '"' << text << '"';
    });
}

}  // namespace
