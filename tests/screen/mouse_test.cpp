// Clicks, double clicks, waiting for a press and the pointer state, with scripted mouse
// events on the fake clock.
#include "screen/mouse.h"

#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/mou.h"
#include "screen/keyboard.h"

#include <gtest/gtest.h>

namespace {

// Drives the mouse functions with scripted events on a fake clock and checks the clicks, waits and
// pointer state that result. Scripted events become due as the clock moves, waiting for input puts
// them in the mouse queue, and reading takes them from there into the shared mouse state that the
// checks look at. The fixture opens a mouse before each test and closes it after, so tests start
// from a known position with the pointer hidden.
class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless_reset();
        headless_clock_enable(100);
        headless_input_enable();
        // A fatal failure here makes the framework skip the test body, though TearDown still runs.
        ASSERT_NE(mouse_open(12, 40, 0x7F, 1, 0), MOUSE_NO_HANDLE);
    }
    void TearDown() override
    {
        mouse_close();
        headless_input_disable();
        headless_reset();
    }

    // A press and a release of `bits` at `row` at time `at`; reads both and returns the
    // click of `button`.
    int click(uint16_t bits, int row, uint64_t at, int button = 0)
    {
        headless_mouse(bits, row, 5, at);
        headless_mouse(0, row, 5, at + 40);
        // An event is first pending in the script and then queued for the mouse, so both counts
        // must reach zero before the release is known to have been read.
        while (headless_input_pending() > 0 || mou_queued() > 0) {
            kbd_wait_input(1000);
            mouse_read();
            if (mouse.mouse_event.buttons != 0) {
                EXPECT_EQ(mouse_click(button), 0) << "a click while the button is down";
            }
        }
        return mouse_click(button);
    }
};

} // namespace

TEST_F(MouseTest, OpenSetsTheStartState)
{
    EXPECT_EQ(mouse.mouse_event.row, 12);
    EXPECT_EQ(mouse.mouse_event.col, 40);
    EXPECT_EQ(mouse.mouse_event.buttons, 0);
    EXPECT_EQ(mouse.mouse_event.time, 0u);
    EXPECT_EQ(mouse.pointer_hidden, 1);
    EXPECT_EQ(mouse.double_click_check, 1);
}

TEST_F(MouseTest, EachButtonClicksOnRelease)
{
    // The result is the button index plus one, and 0 when a button other than the pressed one is
    // asked for or the mouse only moved.
    static const struct { uint16_t bits; int button; int result; } cases[] = {
        {MOUSE_BN1_DOWN, 0, 1}, {MOUSE_BN2_DOWN, 1, 2}, {MOUSE_BN3_DOWN, 2, 3},
        {MOUSE_MOTION_WITH_BN1_DOWN, 0, 1}, {MOUSE_BN1_DOWN, 1, 0}, {MOUSE_BN2_DOWN, 0, 0},
        {MOUSE_MOTION, 0, 0},
    };
    uint64_t t = 10000;
    for (const auto &c : cases) {
        EXPECT_EQ(click(c.bits, 3, t, c.button), c.result) << "bits " << c.bits << " button " << c.button;
        EXPECT_EQ(mouse.mouse_latched, 0) << "bits " << c.bits;
        t += 5000;
    }
}

TEST_F(MouseTest, DoubleClickNeedsUnder750msOnTheSameRow)
{
    // The limit is exclusive: 749 ms counts and 750 does not. With check 0 neither time nor row
    // matters, so even 5000 ms and another row give a double click.
    static const struct { uint64_t gap; int row2; int check; int dbl; } cases[] = {
        {749, 4, 1, 1}, {750, 4, 1, 0}, {100, 5, 1, 0}, {5000, 4, 1, 0},
        {100, 5, 0, 1}, {5000, 9, 0, 1},
    };
    uint64_t t = 20000;
    for (const auto &c : cases) {
        mouse.double_click_check = static_cast<uint16_t>(c.check);
        // The difference is unsigned, so t must not lie behind the clock. The last release comes
        // at most 5040 ms after t, well within the step of 20000.
        headless_clock_advance(t - headless_clock_now());
        ASSERT_EQ(click(MOUSE_BN1_DOWN, 4, t), 1);
        EXPECT_EQ(click(MOUSE_BN1_DOWN, c.row2, t + c.gap), 1);
        EXPECT_EQ(mouse.double_click, c.dbl) << "gap " << c.gap << " row " << c.row2 << " check " << c.check;
        t += 20000;
    }
}

TEST_F(MouseTest, FirstClickIsNeverADoubleClick)
{
    // The clock is barely past zero and the row is 0, like the state before any click.
    EXPECT_EQ(click(MOUSE_BN1_DOWN, 0, 200), 1);
    // Measured against a zeroed last click, 200 ms is under the limit and row 0 matches, so time
    // and row alone would wrongly give a double click.
    EXPECT_EQ(mouse.double_click, 0);
}

TEST_F(MouseTest, WaitClickReturnsAPressOrZeroForAKey)
{
    headless_mouse(MOUSE_MOTION, 2, 2, 300);
    headless_mouse(MOUSE_BN2_DOWN, 2, 2, 400);
    // The motion at 300 is passed over; the wait ends at the press, with the clock at 400.
    EXPECT_EQ(mouse_wait_click(), MOUSE_BN2_DOWN);
    EXPECT_EQ(headless_clock_now(), 400u);
    headless_key_code(KEY_ENTER, 900);
    EXPECT_EQ(mouse_wait_click(), 0);
    // The wait leaves the key unread, so the caller can still fetch it.
    EXPECT_EQ(keyboard_get(), KEY_ENTER);
}

// Each call returns 1 only if it changed the state, and a single hide undoes any number of shows.
TEST_F(MouseTest, PointerHideAndShowDoNotNest)
{
    EXPECT_EQ(mouse_hide(), 0);
    EXPECT_EQ(mouse_show(), 1);
    EXPECT_EQ(mouse_show(), 0);
    EXPECT_EQ(mouse_hide_on_row(3), 0); // the pointer is on row 12
    EXPECT_EQ(mouse_hide_on_row(12), 1);
    EXPECT_EQ(mouse.pointer_hidden, 1);
    EXPECT_EQ(mouse_hide(), 0);
}

TEST_F(MouseTest, ResumeDropsQueuedEventsAndShowsThePointer)
{
    headless_mouse(MOUSE_BN1_DOWN, 1, 1, 150);
    // Moves the due event into the mouse queue; otherwise resume would have nothing to drop.
    kbd_wait_input(1000);
    ASSERT_EQ(mou_queued(), 1);
    mouse_resume();
    EXPECT_EQ(mou_queued(), 0);
    EXPECT_EQ(mouse.pointer_hidden, 0);
    // An empty queue reads as 0, while a missing mouse gives -1.
    EXPECT_EQ(mouse_read(), 0);
}

TEST_F(MouseTest, WithoutAMouseEverythingIsANoOp)
{
    mouse_close();
    headless_set_mouse_present(false);
    // A failed open still stores the start position and the double click setting.
    EXPECT_EQ(mouse_open(7, 8, 0x7F, 0, 0), MOUSE_NO_HANDLE);
    EXPECT_EQ(mouse.mouse_event.row, 7);
    EXPECT_EQ(mouse.pointer_hidden, 1);
    EXPECT_EQ(mouse.double_click_check, 0);
    EXPECT_EQ(mouse_read(), -1);
    EXPECT_EQ(mouse_click(0), 0);
    EXPECT_EQ(mouse_hide_on_row(7), 0);
    headless_key_code('y', 500);
    EXPECT_EQ(mouse_wait_click(), 0);
    EXPECT_EQ(keyboard_get(), 'y');
}

TEST(MouseButtonDown, ButtonOneBeforeButtonTwoAndNothingForTheRest)
{
    // Either bit of a button is enough, and button one wins when both are down: 0x14 holds 0x10
    // and 0x04 and gives 1. The value -1 gives 0 although all its bits are set.
    static const struct {
        int buttons;
        int down;
    } cases[] = {
        {-1, 0},   {0, 0},    {0x01, 0}, {0x02, 1}, {0x04, 1}, {0x06, 1},
        {0x08, 2}, {0x10, 2}, {0x18, 2}, {0x14, 1}, {0x0A, 1}, {0x20, 0},
        {0x40, 0}, {0x60, 0}, {0x50, 2}, {0x7F, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mouse_button_down(c.buttons), c.down) << "buttons 0x" << std::hex << c.buttons;
}
