// The message line and the message box on the headless screen.
#include "screen/dialog_fixture.h"

#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/kbd.h"
#include "platform/vio.h"
#include "screen/keyboard.h"
#include "screen/color.h"
#include "screen/message.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <string>

namespace {

constexpr int ESC = 27;

class MessageTest : public DialogTest {};

TEST_F(MessageTest, ShowWritesTheWholeLastRowAndKeepsTheLength)
{
    msg_show(0x1F, "Copying A.TXT");
    EXPECT_EQ(msg_prompt_len, 13);
    std::string row = row_text(24);
    EXPECT_EQ(row.substr(0, 13), "Copying A.TXT");
    // The rest of the row holds character 0 in the same attribute; it shows as a blank.
    EXPECT_EQ(row.substr(13), std::string(67, ' '));
    EXPECT_EQ(headless_screen_attr(24, 79), 0x1F);
    msg_show(0x1F, nullptr);
    EXPECT_EQ(msg_prompt_len, 13);
    EXPECT_EQ(row_text(24), std::string(80, ' '));
    EXPECT_EQ(headless_screen_attr(24, 0), 0x1F);
}

TEST_F(MessageTest, ShowCutsATextLongerThanTheLineTakes)
{
    use_screen(25, 132);
    std::string text(200, 'x');
    msg_show(0x07, text.c_str());
    EXPECT_EQ(msg_prompt_len, MSG_LINE_MAX);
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
    vio_get_cur_pos(&row, &col);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 26);
}

TEST_F(MessageTest, PauseCutsALongTextAndWaitsForSpace)
{
    std::string text(100, 'w');
    keys({'a', ESC, ' '});
    msg_pause(0x4F, text.c_str());
    // cols - 15 characters of the text and the 13 of the key hint.
    EXPECT_EQ(msg_prompt_len, 65 + 13);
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

TEST_F(MessageTest, BoxMovesDownByTheStartUpOffset)
{
    msg_box_offset = 7;
    msg_box(-1, CLR_MESSAGES, CLR_SHADOW, "Hi");
    // The pop-up field starts at row 9 + 7; its double frame one row and three columns in.
    EXPECT_EQ(headless_screen_text(17, 36, 6), "╔════╗");
    EXPECT_EQ(headless_screen_text(18, 38, 2), "Hi");
    msg_box(-1, CLR_MESSAGES, CLR_SHADOW, nullptr);
}

}  // namespace
