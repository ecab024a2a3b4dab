// The field editor driven by key scripts on the headless screen.
#include "screen/dialog_fixture.h"

#include "base/settings.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/mou.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/editline.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/prompt.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Keys without a character have negative codes, so they cannot collide with the code points of
// typed text, which are positive.
constexpr int BS = 8, TAB = 9, ENTER = 13, ESC = 27, SHIFT_TAB = -15, HOME = -71, UP = -72,
              LEFT = -75, RIGHT = -77, END = -79, INS = -82, DEL = -83, CTRL_END = -117;

// Keys of a script: the characters of a UTF-8 text (their code points), or single key codes.
std::vector<int> k(const std::string &text)
{
    // One code for each code point and not for each byte: "a中" gives 61h and 4E2Dh.
    // DialogTest::type decodes in the same way but queues the keys at once, while this returns
    // them for use in a table.
    std::vector<int> codes;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        i += utext_next(text.data() + i, text.size() - i, &cp);
        codes.push_back(static_cast<int>(cp));
    }
    return codes;
}
// Joins pieces of a script, so a table row can mix typed text with single keys. The left side is
// taken by value and extended, which leaves the operands as they were.
std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class EditLineTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The frame and its padding take one row and two columns at the top left. Client row 0 is
        // screen row 6, client column 0 is screen column 12, and 36 of the 40 columns are left for
        // the client area.
        win_define_box(5, 10, 5, 40, BORDER_SINGLE, w);
        w.color = w.border_color = CLR_WINDOWS;
        ASSERT_EQ(win_open(w), 1);
    }
    void TearDown() override
    {
        // Closed while the screen it was opened on still exists, before the base class resets the
        // platform.
        win_close(w);
        DialogTest::TearDown();
    }
    // The field's cells on the screen: client row 1, bracket at client column 2.
    std::string field(int width) const { return headless_screen_text(7, 15, width); }

    Window w = {};
};

// One run of the editor. width counts the cells shown and max_len what the buffer may hold; either
// may be the larger. Keys go in as a script, and end_key is the code the editor returns, which is
// the typed character itself when that character fills the buffer.
struct EditCase {
    const char *name;
    int width;
    int max_len;
    uint16_t flags;
    const char *initial;
    std::vector<int> keys;
    int end_key;
    const char *result;   // the buffer after the edit
    const char *shown;    // the field's cells after the edit
    uint32_t beeps;
};

// With width 5, typing abcdefg puts the cursor at 7, so the view starts at 3 and shows "defg ";
// five times Left brings the cursor to 2 and the view to "cdefg". In the Tab case the cursor goes
// to 8, x takes it to 9, Tab to 17, a second Tab has no room and stays, and Shift+Tab returns to 9
// for the y. Enter trims trailing blanks, while Esc leaves the buffer padded to max_len.
TEST_F(EditLineTest, KeyScripts)
{
    static const EditCase cases[] = {
        {"width-1 field ends on the first character", 1, 1, 0, "", k("c"), 'c', "c", "c", 0},
        {"typed text ends with Enter, trimmed", 10, 20, 0, "", k("hello") + std::vector{ENTER},
         ENTER, "hello", "hello     ", 0},
        {"typing past the width scrolls the field", 5, 10, 0, "", k("abcdefg") + std::vector{ENTER},
         ENTER, "abcdefg", "defg ", 0},
        {"Home brings the field back to the start", 5, 10, 0, "",
         k("abcdefg") + std::vector{HOME, ENTER}, ENTER, "abcdefg", "abcde", 0},
        {"Left at column 1 scrolls back", 5, 10, 0, "",
         k("abcdefg") + std::vector{LEFT, LEFT, LEFT, LEFT, LEFT, ENTER}, ENTER, "abcdefg",
         "cdefg", 0},
        {"a full buffer ends with the character", 3, 3, 0, "", k("abc"), 'c', "abc", "abc", 0},
        {"required: Enter on empty beeps and editing goes on", 10, 10, EF_REQUIRED, "",
         std::vector{ENTER} + k("x") + std::vector{ENTER}, ENTER, "x", "x         ", 1},
        {"required: Esc still leaves, padded", 4, 4, EF_REQUIRED, "", std::vector{ENTER, ESC},
         ESC, "    ", "    ", 1},
        {"required: a full buffer keeps the cursor on the last character", 3, 3, EF_REQUIRED,
         "", k("abcd") + std::vector{ENTER}, ENTER, "abd", "abd", 0},
        {"mask shows stars but not blanks", 6, 6, EF_MASK, "", k("ab c") + std::vector{ENTER},
         ENTER, "ab c", "** *  ", 0},
        {"upper stores capitals", 6, 6, EF_UPPER, "", k("a1b.") + std::vector{ENTER}, ENTER,
         "A1B.", "A1B.  ", 0},
        {"digits refuse other characters", 6, 6, EF_DIGITS, "", k("1a2 3") + std::vector{ENTER},
         ENTER, "123", "123   ", 2},
        {"digits take 0 to 9 and nothing beside them", 6, 6, EF_DIGITS, "",
         k("0/9:") + std::vector{ENTER}, ENTER, "09", "09    ", 2},
        {"overtype replaces", 6, 6, 0, "abc", k("X") + std::vector{ENTER}, ENTER, "Xbc",
         "Xbc   ", 0},
        {"insert shifts right", 6, 6, 0, "abc", std::vector{INS} + k("X") + std::vector{ENTER},
         ENTER, "Xabc", "Xabc  ", 0},
        {"insert loses the last character of a full buffer", 4, 4, 0, "abcd",
         std::vector{INS} + k("X") + std::vector{ENTER}, ENTER, "Xabc", "Xabc", 0},
        {"01h marks the cursor start", 6, 6, 0, "ab\001d", k("c") + std::vector{ENTER}, ENTER,
         "abcd", "abcd  ", 0},
        {"Backspace blanks without shifting", 6, 6, 0, "abcd",
         std::vector{RIGHT, RIGHT, BS, ENTER}, ENTER, "a cd", "a cd  ", 0},
        {"Backspace at column 1 does nothing", 6, 6, 0, "abcd", std::vector{BS, ENTER}, ENTER,
         "abcd", "abcd  ", 0},
        {"Del pulls the rest left", 6, 6, 0, "abcd", std::vector{RIGHT, DEL, ENTER}, ENTER,
         "acd", "acd   ", 0},
        {"Ctrl+End erases to the end", 6, 6, 0, "abcd", std::vector{RIGHT, CTRL_END, ENTER},
         ENTER, "a", "a     ", 0},
        {"End beeps", 6, 6, 0, "ab", std::vector{END, ENTER}, ENTER, "ab", "ab    ", 1},
        {"Right beeps at the end of the buffer", 3, 3, 0, "", std::vector{RIGHT, RIGHT, RIGHT, ENTER},
         ENTER, "", "   ", 1},
        {"Tab moves eight columns within the field", 20, 20, 0, "",
         std::vector{TAB} + k("x") + std::vector{TAB, TAB, SHIFT_TAB} + k("y") + std::vector{ENTER},
         ENTER, "        xy", "        xy          ", 0},
        {"Esc keeps the padding", 5, 5, 0, "ab", std::vector{ESC}, ESC, "ab   ", "ab   ", 0},
        {"Up leaves with its code", 5, 5, 0, "ab ", std::vector{UP}, UP, "ab", "ab   ", 0},
        {"other keys beep", 5, 5, 0, "", std::vector{-59, 2, 0x85} + std::vector{ENTER}, ENTER, "",
         "     ", 3},
        {"a field wider than the buffer keeps the cursor in it", 6, 2, 0, "",
         std::vector{RIGHT, RIGHT} + k("z"), 'z', " z", " z    ", 1},
    };
    for (const EditCase &c : cases) {
        mark_beeps();
        char buf[64];
        // The filler makes a write past the end visible. The initial text goes in afterwards and
        // overwrites only its own bytes and the terminator.
        memset(buf, 0x55, sizeof buf);
        strcpy(buf, c.initial);
        keys(c.keys);
        // Client row 1 and column 2 have to agree with the position that field() reads back.
        int end = edit_line(1, 2, c.width, CLR_REVERSE, c.flags, c.max_len, buf, w);
        EXPECT_EQ(end, c.end_key) << c.name;
        EXPECT_STREQ(buf, c.result) << c.name;
        // The longest result takes max_len bytes and a terminator, so index max_len + 1 is the
        // first byte the editor must not touch.
        EXPECT_EQ(static_cast<unsigned char>(buf[c.max_len + 1]), 0x55) << c.name;
        EXPECT_EQ(field(c.width), c.shown) << c.name;
        EXPECT_EQ(beeps(), c.beeps) << c.name;
        // Keys left over would mean that the editor stopped too soon, and they would be typed into
        // the next case.
        EXPECT_EQ(headless_input_pending(), 0u) << c.name;
    }
}

// Characters beyond ASCII: the buffer holds UTF-8, the cursor moves by characters (a code
// point with its combining marks), the field shows and scrolls by columns, and max_len
// stays a limit in bytes.
TEST_F(EditLineTest, UnicodeKeyScripts)
{
    // Here three measures differ: "a中😀b" is 4 characters, 6 columns and 9 bytes. width and cursor
    // count columns, max_len counts bytes, so Esc pads that text with 11 blanks to reach 20 bytes.
    struct UnicodeCase {
        const char *name;
        int width;
        int max_len;
        uint16_t flags;
        const char *initial;
        std::vector<int> keys;
        int end_key;
        const char *result;
        const char *shown;
        int cursor;       // the cursor's column in the field after the last key but the end
        uint32_t beeps;
    };
    // The narrow field shows how scrolling works: after a中文 the cursor is at column 5 of the text.
    // A view of 4 columns starting at 中 would leave it just outside, so the view starts at 文 and
    // the cursor stands at 2. For the byte limit, 中 after ab would need 5 bytes where 4 are
    // allowed; it is refused with a beep and the c still fits.
    static const UnicodeCase cases[] = {
        {"Right steps over a wide character and an emoji", 10, 20, 0, "a中😀b",
         std::vector{RIGHT, RIGHT, RIGHT} + k("X") + std::vector{ESC}, ESC,
         "a中😀X           ", "a中😀X    ", 6, 0},
        {"Left comes back a whole character at a time", 10, 20, 0, "a中😀b",
         std::vector{RIGHT, RIGHT, RIGHT, LEFT, LEFT, ESC}, ESC, "a中😀b           ",
         "a中😀b    ", 1, 0},
        {"overtype replaces a whole wide character", 10, 20, 0, "a中b", std::vector{RIGHT} + k("x") +
         std::vector{ENTER}, ENTER, "axb", "axb       ", 2, 0},
        {"insert before an emoji", 10, 20, 0, "a😀", std::vector{RIGHT, INS} + k("中") +
         std::vector{ENTER}, ENTER, "a中😀", "a中😀     ", 3, 0},
        {"Backspace blanks a wide character whole without moving the rest", 10, 20, 0, "a中b",
         std::vector{RIGHT, RIGHT, BS, ENTER}, ENTER, "a  b", "a  b      ", 1, 0},
        {"Backspace removes an emoji typed last", 10, 20, 0, "", k("x😀") + std::vector{BS, ENTER},
         ENTER, "x", "x         ", 1, 0},
        {"Del pulls the rest over a wide character", 10, 20, 0, "中ab", std::vector{DEL, ENTER},
         ENTER, "ab", "ab        ", 0, 0},
        {"a combining accent moves with its base", 10, 20, 0, "e\u0301x",
         std::vector{RIGHT} + k("y") + std::vector{ENTER}, ENTER, "e\u0301y", "e\u0301y        ", 2, 0},
        {"Backspace takes the base and its accent", 10, 20, 0, "e\u0301x",
         std::vector{RIGHT, BS, ENTER}, ENTER, " x", " x        ", 0, 0},
        {"a typed accent joins the character before it", 10, 20, 0, "",
         k("e\u0301z") + std::vector{ENTER}, ENTER, "e\u0301z", "e\u0301z        ", 2, 0},
        {"a narrow field scrolls by whole characters", 4, 20, 0, "", k("a中文") + std::vector{ESC},
         ESC, "a中文             ", "文  ", 2, 0},
        {"a wide character cut by the right edge shows as a blank", 4, 20, 0, "",
         k("a中文") + std::vector{HOME, ESC}, ESC, "a中文             ", "a中 ", 0, 0},
        {"Right at the right edge scrolls past a wide character", 4, 20, 0, "a中文b",
         std::vector{RIGHT, RIGHT, RIGHT, ESC}, ESC, "a中文b            ", "文b ", 2, 0},
        {"a character that does not fit the bytes left is refused", 10, 4, 0, "",
         k("ab中c") + std::vector{ENTER}, ENTER, "abc", "abc       ", 3, 1},
        {"a wide character can fill the buffer", 10, 4, 0, "", k("a中"), 0x4E2D, "a中",
         "a中       ", 1, 0},
        {"insert loses whole characters at the end", 10, 5, 0, "ab中",
         std::vector{INS} + k("X") + std::vector{ENTER}, ENTER, "Xab", "Xab       ", 1, 0},
        {"upper case beyond ASCII", 10, 20, EF_UPPER, "", k("äöж") + std::vector{ENTER}, ENTER,
         "ÄÖЖ", "ÄÖЖ       ", 3, 0},
        {"a mask shows one star a character", 10, 20, EF_MASK, "", k("中 é") + std::vector{ENTER},
         ENTER, "中 é", "* *       ", 3, 0},
        {"digits refuse other scripts' characters", 10, 20, EF_DIGITS, "", k("1٣2") +
         std::vector{ENTER}, ENTER, "12", "12        ", 2, 1},
        {"Tab moves eight columns over wide characters", 20, 30, 0, "中文中文中文",
         std::vector{TAB, ESC}, ESC, "中文中文中文            ", "中文中文中文        ", 8, 0},
        {"a code point of the old code page range types itself", 10, 20, 0, "",
         std::vector{200, ENTER}, ENTER, "È", "È         ", 1, 0},
    };
    for (const UnicodeCase &c : cases) {
        mark_beeps();
        char buf[64];
        memset(buf, 0x55, sizeof buf);
        strcpy(buf, c.initial);
        keys(c.keys);
        int end = edit_line(1, 2, c.width, CLR_REVERSE, c.flags, c.max_len, buf, w);
        EXPECT_EQ(end, c.end_key) << c.name;
        EXPECT_STREQ(buf, c.result) << c.name;
        // Text is cut, overtyped and shifted in bytes, so the buffer must be checked for a
        // character left in half.
        EXPECT_TRUE(utext_valid(buf, strlen(buf))) << c.name;
        EXPECT_EQ(static_cast<unsigned char>(buf[c.max_len + 1]), 0x55) << c.name;
        EXPECT_EQ(field(c.width), c.shown) << c.name;
        EXPECT_EQ(beeps(), c.beeps) << c.name;
        // The cursor is compared for fields left with Esc or Enter. A field that ends on a typed
        // character is not held to its cursor value.
        if (c.end_key == ESC || c.end_key == ENTER) {
            int row = 0, col = 0;
            scr_get_cursor(&row, &col);
            // Screen column 15 is the first cell of the field, next to the bracket at 14.
            EXPECT_EQ(col - 15, c.cursor) << c.name;
        }
        EXPECT_EQ(headless_input_pending(), 0u) << c.name;
    }
}

TEST_F(EditLineTest, TypedUtf8EntersTheFieldAsItself)
{
    const std::string name = "Übersicht 40 – neu.txt";
    char buf[65] = "";
    type(name);
    // Queued behind the typed text, because keys() goes on from the time of the last key.
    keys({ENTER});
    EXPECT_EQ(edit_line(1, 2, 30, CLR_REVERSE, 0, 64, buf, w), ENTER);
    EXPECT_EQ(std::string(buf), name);
    // The name takes 22 columns but 25 bytes, since Ü has two bytes and the dash three. The
    // padding has to be worked out from the columns; name.size() would make it three blanks short.
    EXPECT_EQ(field(30), name + std::string(30 - 22, ' '));

    // The same text pasted through the terminal's bytes.
    char pasted[65] = "";
    // The terminal marks pasted text with these two sequences. The carriage return stands after
    // the closing one, so it acts as the Enter key and not as part of the paste.
    headless_bytes("\x1b[200~" + name + "\x1b[201~\r", headless_clock_now() + 10);
    EXPECT_EQ(edit_line(1, 2, 30, CLR_REVERSE, 0, 64, pasted, w), ENTER);
    EXPECT_EQ(std::string(pasted), name);
}

TEST_F(EditLineTest, AnInitialTextLongerThanTheBufferIsCutBeforeACharacter)
{
    char buf[16] = "ab中";   // five bytes, the buffer takes four
    keys({ENTER});
    // A cut at exactly four bytes would keep two of the three bytes of 中, so the whole character
    // goes and two bytes of text remain.
    EXPECT_EQ(edit_line(1, 2, 6, CLR_REVERSE, 0, 4, buf, w), ENTER);
    EXPECT_STREQ(buf, "ab");
}

TEST_F(EditLineTest, DrawsBracketsInTheWindowColourAndTheFieldInItsOwn)
{
    char buf[8] = "ab";
    keys({ENTER});
    edit_line(1, 2, 4, CLR_REVERSE, 0, 6, buf, w);
    // With width 4 the field covers columns 15 to 18 and the brackets stand at 14 and 19, just
    // outside it.
    EXPECT_EQ(headless_screen_text(7, 14, 6), "[ab  ]");
    EXPECT_EQ(headless_screen_attr(7, 14), color_attr(CLR_WINDOWS));
    EXPECT_EQ(headless_screen_attr(7, 15), color_attr(CLR_REVERSE));
    EXPECT_EQ(headless_screen_attr(7, 19), color_attr(CLR_WINDOWS));
    // The editor draws in another colour and may set write flags along the way; the window must
    // come back as it was, or the caller's next output would look different.
    EXPECT_EQ(w.color, CLR_WINDOWS);
    EXPECT_EQ(w.write_flags & WF_NO_PAD, 0);

    strcpy(buf, "cd");
    keys({ENTER});
    edit_line(2, 2, 4, CLR_REVERSE, EF_NO_BRACKETS, 6, buf, w);
    // Without brackets the field stays in the same column, and the cells beside it are blank.
    EXPECT_EQ(headless_screen_text(8, 14, 6), " cd   ");
}

TEST_F(EditLineTest, MinusOneCentresTheField)
{
    // Client width 36, field 10: the bracket at (36 - 10) / 2 - 1 = 12.
    char buf[12] = "mid";
    keys({ENTER});
    edit_line(1, -1, 10, CLR_REVERSE, 0, 10, buf, w);
    // The first 12 is the screen column of client column 0 and the second the bracket's client
    // column. The 12 cells read are the ten of the field and its two brackets.
    EXPECT_EQ(headless_screen_text(7, 12 + 12, 12), "[mid       ]");
}

TEST_F(EditLineTest, ALeftPressEndsAsEnterAndARightPressAsEsc)
{
    open_mouse();
    char buf[8] = "ab";
    // The press lies outside the window, so it is the button that counts here and not the place.
    // Enter's rule applies as well: the text comes back without padding.
    headless_mouse(0x04, 3, 3, headless_clock_now() + 10);
    EXPECT_EQ(edit_line(1, 2, 4, CLR_REVERSE, 0, 6, buf, w), ENTER);
    EXPECT_STREQ(buf, "ab");
    // The left button is released first, so the report that follows is a fresh press of the right
    // button alone.
    headless_mouse(0, 3, 3, headless_clock_now() + 10);
    headless_mouse(0x10, 3, 3, headless_clock_now() + 20);
    EXPECT_EQ(edit_line(1, 2, 4, CLR_REVERSE, 0, 6, buf, w), ESC);
    // Esc's rule applies to the right button too: the text is padded to the 6 bytes of max_len.
    EXPECT_STREQ(buf, "ab    ");
}

TEST_F(EditLineTest, AButtonStillHeldFromBeforeDoesNotEndTheNextField)
{
    open_mouse();
    char buf[8] = "";
    headless_mouse(0x04, 3, 3, headless_clock_now() + 10);
    EXPECT_EQ(edit_line(1, 2, 4, CLR_REVERSE, 0, 6, buf, w), ENTER);
    // The button is still down (no release came): the next field waits for its own input.
    strcpy(buf, "Y");
    // N overtypes the Y and fills the one-byte buffer, so the field ends by itself with that key.
    // An editor that looked at the button's state and not at a new press would return Enter at
    // once and leave the Y.
    keys({'N'});
    EXPECT_EQ(edit_line(1, 2, 1, CLR_REVERSE, EF_UPPER, 1, buf, w), 'N');
    EXPECT_STREQ(buf, "N");
}

TEST_F(EditLineTest, ThePressThatEndsAFieldIsNoClickWhenReleased)
{
    open_mouse();
    char buf[8] = "ab";
    headless_mouse(0x04, 3, 3, headless_clock_now() + 10);
    EXPECT_EQ(edit_line(1, 2, 4, CLR_REVERSE, 0, 6, buf, w), ENTER);
    // The release reaches whatever reads the mouse next: a menu or the list must not take it
    // for a click of its own.
    headless_mouse(0, 3, 3, headless_clock_now() + 10);
    // The z ends the loop below. It is due 40 ms after the release, so the release is read while
    // the loop is still running.
    headless_key_code('z', headless_clock_now() + 50);
    while (!keyboard_key_ready()) {
        mouse_read();
        EXPECT_EQ(mouse_click(0), 0);
        keyboard_idle_wait();
    }
    // Shows that the release really was read during the loop; otherwise the absence of a click
    // would prove nothing.
    EXPECT_EQ(mouse.mouse_event.buttons, 0);
}

TEST_F(EditLineTest, APressAfterTheIdlePeriodStillEndsTheField)
{
    open_mouse();
    // The settings are shared by the whole program, so the old value is kept and put back at the
    // end. The checks in between are EXPECTs, which do not leave the test early.
    const auto saved_key_wait = settings.key_wait;
    settings.key_wait = 0;   // the first idle wait already naps and reads the mouse itself
    char buf[8] = "ab";
    uint64_t now = headless_clock_now();
    headless_mouse(0x04, 3, 3, now + 300);
    // A backstop: if the press at 300 ms were lost, the field would end here with ESC and the test
    // would fail instead of waiting on.
    headless_key_code(ESC, now + 5000);
    EXPECT_EQ(edit_line(1, 2, 4, CLR_REVERSE, 0, 6, buf, w), ENTER);
    EXPECT_STREQ(buf, "ab");
    settings.key_wait = saved_key_wait;
}

TEST_F(EditLineTest, DrivePromptEndsOnTheLetterTyped)
{
    keys({'d'});
    // Starts as a letter that is not typed, so the result shows that the prompt stored the new
    // one. A single letter fills the field, and no Enter is needed.
    char letter = 'x';
    EXPECT_EQ(ask_drive(letter), 'd');
    EXPECT_EQ(letter, 'd');
    keys({ESC});
    EXPECT_EQ(ask_drive(letter), ESC);
    // Leaving with Esc clears the letter from the first prompt, so a caller cannot mistake it for
    // a new answer.
    EXPECT_EQ(letter, 0);
}

}  // namespace

namespace {

// Opens no window of its own: the prompts tested here bring up their own and have to take it away
// again.
class PromptTest : public DialogTest {};

TEST_F(PromptTest, AskTextEditsTheAnswerAndRestoresTheScreen)
{
    std::string before = headless_screen_dump(true);
    // Room for the longest answer and its terminator; the Esc case below uses the full length.
    char answer[ASK_TEXT_MAX + 1] = "";
    type("a:\\target");
    keys({ENTER});
    EXPECT_EQ(ask_text("Copy to Where:", " Copy README.TXT ", answer), ENTER);
    EXPECT_STREQ(answer, "a:\\target");
    // Characters and attributes under the prompt must both be back once it has been answered.
    EXPECT_EQ(headless_screen_dump(true), before);

    // Esc leaves the answer padded to the field's 64 characters.
    keys({ESC});
    // The buffer still holds the nine characters of the first answer, and Esc returns it filled up
    // to the full length.
    EXPECT_EQ(ask_text("Copy to Where:", "", answer), ESC);
    EXPECT_EQ(strlen(answer), static_cast<size_t>(ASK_TEXT_MAX));
}

}  // namespace
