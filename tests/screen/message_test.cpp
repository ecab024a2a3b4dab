// The message line and the message box on the headless screen.
#include "screen/dialog_fixture.h"

#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/kbd.h"
#include "platform/utext.h"
#include "platform/vio.h"
#include "screen/keyboard.h"
#include "screen/color.h"
#include "screen/message.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "support/cases.h"

#include <string>
#include <vector>

namespace {

constexpr int ESC = 27;

class MessageTest : public DialogTest {};

TEST_F(MessageTest, ShowWritesTheWholeLastRowAndKeepsTheLength)
{
    msg_show(0x1F, "Copying A.TXT");
    EXPECT_EQ(msg.msg_prompt_len, 13);
    std::string row = row_text(24);
    EXPECT_EQ(row.substr(0, 13), "Copying A.TXT");
    // The rest of the row holds character 0 in the same attribute; it shows as a blank.
    EXPECT_EQ(row.substr(13), std::string(67, ' '));
    EXPECT_EQ(headless_screen_attr(24, 79), 0x1F);
    msg_show(0x1F, nullptr);
    EXPECT_EQ(msg.msg_prompt_len, 13);
    EXPECT_EQ(row_text(24), std::string(80, ' '));
    EXPECT_EQ(headless_screen_attr(24, 0), 0x1F);
}

TEST_F(MessageTest, ShowCutsATextLongerThanTheLineTakes)
{
    use_screen(25, 132);
    std::string text(200, 'x');
    msg_show(0x07, text.c_str());
    EXPECT_EQ(msg.msg_prompt_len, MSG_LINE_MAX);
    EXPECT_EQ(row_text(24), std::string(131, 'x') + ' ');
}

TEST_F(MessageTest, ChoiceAcceptsEitherCaseAndBeepsOnOtherKeys)
{
    struct Case {
        std::vector<int> keys;
        int position;
        uint32_t beeps;
    };
    static const Case cases[] = {
        {{'y'}, 1, 0}, {{'Y'}, 1, 0}, {{'n'}, 2, 0}, {{'N'}, 2, 0},
        {{'r'}, 3, 0}, {{'R'}, 3, 0}, {{ESC, 'r'}, 3, 1}, {{'x', -72, 'N'}, 2, 2},
    };
    for (const Case &c : cases) {
        mark_beeps();
        msg_show(0x1F, "Save Colors (Yes/No/Reset)?");
        keys(c.keys);
        std::string script;
        for (int k : c.keys)
            script += std::to_string(k) + " ";
        EXPECT_EQ(msg_choice("YNR"), c.position) << "keys " << script;
        EXPECT_EQ(beeps(), c.beeps) << "keys " << script;
        EXPECT_EQ(row_text(24), std::string(80, ' ')) << "keys " << script;
    }
}

TEST_F(MessageTest, ChoiceDiscardsKeysTypedBeforeAndPutsTheCursorBehindTheText)
{
    msg_show(0x1F, "Erase A.TXT (Yes/No/Exit)?");
    headless_key_code('y');  // typed ahead: discarded
    keys({'e'});
    EXPECT_EQ(msg_choice("NEY"), 2);
    uint16_t row = 0, col = 0;
    EXPECT_EQ(vio_get_cur_pos(&row, &col), 0);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 26);
}

TEST_F(MessageTest, PauseCutsALongTextAndWaitsForSpace)
{
    std::string text(100, 'w');
    keys({'a', ESC, ' '});
    msg_pause(0x4F, text.c_str());
    // cols - 15 characters of the text and the 13 of the key hint.
    EXPECT_EQ(msg.msg_prompt_len, 65 + 13);
    // One beep before each key read.
    EXPECT_EQ(beeps(), 3u);
    EXPECT_EQ(row_text(24), std::string(80, ' '));
    EXPECT_FALSE(keyboard_key_ready());
}

// Once no key can ever come (a hung-up terminal, here a spent script) the waits for a
// particular key end instead of beeping and reading in a loop without pause.
TEST_F(MessageTest, PauseAndChoiceEndWhenInputHasEnded)
{
    keys({'a'});
    msg_pause(0x4F, "Profile warning");
    EXPECT_EQ(beeps(), 2u);
    EXPECT_EQ(row_text(24), std::string(80, ' '));

    mark_beeps();
    msg_show(0x1F, "Save Colors (Yes/No/Reset)?");
    keys({'x'});
    EXPECT_EQ(msg_choice("YNR"), 0);
    EXPECT_EQ(beeps(), 1u);
    EXPECT_EQ(row_text(24), std::string(80, ' '));
}

TEST_F(MessageTest, BoxOfZeroSecondsBeepsClosesAtOnceAndDropsTypedAheadKeys)
{
    msg_show(0x1F, "under the box");
    scr_put_text(11, 20, 0x1E, 30, "text that the box covers......");
    std::string before = headless_screen_dump(true);
    headless_key_code('a');
    headless_key_code('b');
    uint64_t start = headless_clock_now();
    msg_box(0, CLR_MESSAGES, CLR_SHADOW, "Invalid Drive");
    EXPECT_EQ(headless_clock_now(), start);
    EXPECT_EQ(beeps(), 1u);
    EXPECT_FALSE(keyboard_key_ready());
    EXPECT_EQ(headless_screen_dump(true), before);
    EXPECT_EQ(msg_box_last_text(), "Invalid Drive");
}

TEST_F(MessageTest, BoxWaitsItsSecondsOnTheClockAndDropsKeysTypedMeanwhile)
{
    uint64_t start = headless_clock_now();
    headless_key_code('q', start + 1000);
    msg_box(3, CLR_MESSAGES, CLR_SHADOW, "Disk Full");
    EXPECT_GE(headless_clock_now(), start + 3000);
    EXPECT_FALSE(keyboard_key_ready());
}

TEST_F(MessageTest, BoxWithNegativeTimeStaysUpUntilTheNextCall)
{
    std::string before = headless_screen_dump(true);
    msg_box(-1, CLR_MESSAGES, CLR_SHADOW, "Reading Directory Tree");
    EXPECT_EQ(beeps(), 0u);
    EXPECT_TRUE(matches_menu_golden("message_box", headless_screen_dump(true)));
    msg_box(-1, CLR_MESSAGES, CLR_SHADOW, "Second box");
    msg_box(-1, CLR_MESSAGES, CLR_SHADOW, nullptr);
    EXPECT_EQ(headless_screen_dump(true), before);
    EXPECT_EQ(msg_box_last_text(), "Second box");
    msg_box_clear_last();
    EXPECT_EQ(msg_box_last_text(), "");
}

// Text beyond ASCII on the message line and in the box is measured in columns: a
// double-width character is never split, and the box is as wide as its text shows.
TEST_F(MessageTest, WideTextIsMeasuredInColumnsAtEightyColumns)
{
    std::string cjk;
    for (int i = 0; i < 50; ++i)
        cjk += "中";
    struct Case {
        std::string text;
        std::string row;
        int prompt_len;
    };
    const Case cases[] = {
        {cjk, cjk.substr(0, 40 * 3), 100},
        // 81 columns: the last character does not fit whole, a blank is left.
        {std::string("a").append(cjk, 0, 40 * 3), std::string("a").append(cjk, 0, 39 * 3).append(" "), 81},
        {"Übersicht – 中文", "Übersicht – 中文" + std::string(80 - 16, ' '), 16},
    };
    for (const Case &c : cases) {
        msg_show(0x1F, c.text.c_str());
        EXPECT_EQ(row_text(24), c.row) << c.text;
        EXPECT_EQ(msg.msg_prompt_len, c.prompt_len) << c.text;
        EXPECT_EQ(headless_screen_attr(24, 79), 0x1F) << c.text;
    }

    // The box takes the columns of its text: (80 - 1 - 8 - 10) / 2 = 30 is its left edge,
    // the inset frame three columns in and 12 wide.
    msg_box(-1, CLR_MESSAGES, CLR_SHADOW, "中文测试");
    EXPECT_EQ(headless_screen_text(10, 33, 12), "╔══════════╗");
    EXPECT_EQ(headless_screen_text(11, 33, 12), "║ 中文测试 ║");
    EXPECT_EQ(headless_screen_text(12, 33, 12), "╚══════════╝");
    msg_box(-1, CLR_MESSAGES, CLR_SHADOW, nullptr);

}

// The message line as the bell of a pause found it.
std::string line_at_bell;
void note_line(uint16_t, uint16_t) { line_at_bell = headless_screen_row(24); }

TEST_F(MessageTest, PauseCutsWideTextBeforeACharacter)
{
    // At most cols - 15 = 65 columns of the text: 32 wide characters, not 32 and a half.
    std::string cjk;
    for (int i = 0; i < 40; ++i)
        cjk += "文";
    headless_beep_hook_set(note_line);
    keys({' '});
    msg_pause(0x1F, cjk.c_str());
    EXPECT_EQ(line_at_bell, cjk.substr(0, 32 * 3) + ": [KEY <sp>] " + std::string(80 - 77, ' '));
    EXPECT_EQ(msg.msg_prompt_len, 64 + 13);
    EXPECT_EQ(headless_input_pending(), 0u);
}

TEST_F(MessageTest, ChoiceMatchesCharactersNotTheirLowByte)
{
    struct Case {
        const char *letters;
        std::vector<int> keys;
        int found;
        uint32_t beeps;
    };
    static const Case cases[] = {
        // U+0141 and U+0159 end in the bytes of "A" and "Y": neither is that letter.
        {"YN", {0x141, 0x159, 'n'}, 2, 2},
        {"ÄÖ", {0xF6}, 2, 0},       // o umlaut matches its capital
        {"ÄÖ", {'a', 0xC4}, 1, 1},
        {"YN", {KEY_UP, 'y'}, 1, 1},
    };
    for (const Case &c : cases) {
        mark_beeps();
        keys(c.keys);
        EXPECT_EQ(msg_choice(c.letters), c.found) << c.letters;
        EXPECT_EQ(beeps(), c.beeps) << c.letters;
    }
}

TEST_F(MessageTest, BoxWiderThanTheScreenIsCutAndRestored)
{
    std::string before = headless_screen_dump(true);
    std::string text(200, 'L');
    msg_box(-1, CLR_MESSAGES, CLR_SHADOW, text.c_str());
    // Clamped to the screen: the frame three columns in, the text cut at the client's edge.
    EXPECT_EQ(headless_screen_text(11, 3, 5), "║ LLL");
    EXPECT_EQ(headless_screen_text(11, 73, 4), "LL ║");
    msg_box(-1, CLR_MESSAGES, CLR_SHADOW, nullptr);
    EXPECT_EQ(headless_screen_dump(true), before);
}

// A box's text wider than the screen has its paths cut at their start behind "...", the
// widest first, so that the whole message shows on its one row at 80 columns.
TEST_F(MessageTest, BoxCutsItsPathsToShowTheWholeMessage)
{
    const std::string deep = "C:\\" + std::string(40, 'D') + "\\" + std::string(30, 'E');
    std::string cjk;
    for (int i = 0; i < 40; ++i)
        cjk += "中";
    // The text, and the box's text row between its frame and margins.
    const Case<std::string, std::string> cases[] = {
        {"Copy " + deep + "\\A.TXT OUT error (Access denied)",
         "Copy ..." + std::string(30, 'E') + "\\A.TXT OUT error (Access denied)"},
        // Two paths: the widest gives first, down to the other, then both alike.
        {"Rename " + deep + "\\A.TXT " + deep + "\\B.TXT error (File exists)",
         "Rename ..." + std::string(12, 'E') + "\\A.TXT ..." + std::string(12, 'E') +
             "\\B.TXT error (File exists)"},
        // A wide character is never split: the one the cut falls in is left out whole.
        {"Erase C:\\" + cjk + " error (x)", "Erase ..." + cjk.substr(0, 25 * 3) + " error (x)"},
        // A text that fits is shown as it is.
        {"Erase C:\\A.TXT error (x)", "Erase C:\\A.TXT error (x)"},
    };
    for_each_case(cases, [](const auto &c) {
        msg_box(-1, CLR_MESSAGES, CLR_SHADOW, c.in.c_str());
        EXPECT_EQ(msg_box_last_text(), c.in);
        std::string row = headless_screen_row(11);
        EXPECT_NE(row.find("║ " + c.want + " ║"), std::string::npos) << row << "\n" << c.want;
        msg_box(-1, CLR_MESSAGES, CLR_SHADOW, nullptr);
    });
}

TEST_F(MessageTest, BoxMovesDownByTheStartUpOffset)
{
    msg.msg_box_offset = 7;
    msg_box(-1, CLR_MESSAGES, CLR_SHADOW, "Hi");
    // The pop-up field starts at row 9 + 7; its double frame one row and three columns in.
    EXPECT_EQ(headless_screen_text(17, 36, 6), "╔════╗");
    EXPECT_EQ(headless_screen_text(18, 38, 2), "Hi");
    msg_box(-1, CLR_MESSAGES, CLR_SHADOW, nullptr);
}

}  // namespace
