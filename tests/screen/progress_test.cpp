// The progress box: drawn only once 48 files are counted, the counters right-aligned with
// thousands separators, Esc taken from the keyboard, the screen given back on closing.
#include "screen/dialog_fixture.h"
#include "screen/progress.h"

#include "platform/headless/screen.h"
#include "screen/color.h"
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ProgressTest = DialogTest;

TEST(ProgressDigits, GroupsThreeDigitsFromTheRight)
{
    static const struct {
        uint32_t value;
        const char *text;
    } cases[] = {{0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {65536, "65,536"},
                 {1234567, "1,234,567"}, {4294967295u, "4,294,967,295"}};
    for (const auto &c : cases)
        EXPECT_EQ(progress_digits(c.value), c.text) << c.value;
}

TEST_F(ProgressTest, BoxAppearsAtTheFortyEighthFileWithBothCounters)
{
    use_screen(25, 80);
    std::string before = headless_screen_dump();
    progress_open(CLR_WINDOWS, "Scanning Archive Directory . . .");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(progress_count(0x10), 0);
    EXPECT_TRUE(progress_state.drawn) << "directories before the first file look at once";
    progress_close();
    EXPECT_EQ(headless_screen_dump(), before);

    progress_open(CLR_WINDOWS, "Scanning Archive Directory . . .");
    for (int i = 0; i < 47; ++i)
        EXPECT_EQ(progress_count(0x20), 0);
    EXPECT_FALSE(progress_state.drawn);
    EXPECT_EQ(headless_screen_dump(), before);
    EXPECT_EQ(progress_count(0x20), 0);
    EXPECT_TRUE(progress_state.drawn);
    for (int i = 0; i < 3; ++i)
        progress_count(0x10);
    for (int i = 0; i < 1000 - 48; ++i)
        progress_count(0);
    // The box shows what was counted at the last step of 48: 960 files, 3 directories.
    EXPECT_TRUE(matches_menu_golden("progress_box", headless_screen_dump()));
    // The box sits in the middle: frame rows 9 to 14, columns 20 to 59 of 80 x 25.
    // Client column 0 is behind the border and the margin; the counters end in column 30.
    EXPECT_EQ(headless_screen_text(12, 22 + 3, 11), "Files Read:") << row_text(12);
    EXPECT_EQ(headless_screen_text(12, 22 + 30 - 2, 4), "960 ") << row_text(12);
    EXPECT_EQ(headless_screen_text(13, 22 + 30 - 2, 4), "  3 ") << row_text(13);
    EXPECT_NE(row_text(14).find(" Esc to Abort "), std::string::npos) << row_text(14);
    progress_close();
    EXPECT_FALSE(progress_state.drawn);
    EXPECT_EQ(headless_screen_dump(), before);
}

TEST_F(ProgressTest, EscAtAStepAbortsAndIsTaken)
{
    use_screen(25, 80);
    progress_open(CLR_WINDOWS, "Reading");
    keys({'x'}, 0);
    for (int i = 0; i < 47; ++i)
        ASSERT_EQ(progress_count(0), 0);
    // Another key waiting at a step is left for later.
    EXPECT_EQ(progress_count(0), 0);
    progress_close();
    EXPECT_EQ(keyboard_get(), 'x');

    progress_open(CLR_WINDOWS, "Reading");
    keys({27}, 0);
    int aborted_at = 0;
    for (int i = 1; i <= 200 && !aborted_at; ++i)
        if (progress_count(0))
            aborted_at = i;
    EXPECT_EQ(aborted_at, 48);
    progress_close();
}

} // namespace
