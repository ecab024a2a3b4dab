// Key codes, the shift-state class and the idle wait, on the fake clock through the
// headless input.
#include "screen/keyboard.h"

#include "base/settings.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/kbd.h"
#include "platform/mou.h"
#include "screen/mouse.h"

#include <gtest/gtest.h>

namespace {

// Checks key codes, shift classes and the idle wait against scripted input on a fake clock, so
// times compare exactly and no test really sleeps. A test queues bytes, keys, mouse events or a
// shift state, calls the keyboard functions and compares the result with the clock. The idle wait
// returns 0 within the idle period; after it, 1 for a mouse change, 2 for a key and 3 for a held
// shift state. Tests share the global settings and keyboard state, so one that changes key_wait
// must call keyboard_idle_reset() afterwards.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = settings;
        headless_reset();
        headless_clock_enable(500000);
        headless_input_enable();
        settings.key_wait = 15;
        settings.sleep_ms = 100;
        // Comes after the clock and key_wait are set, because the deadline is made from both:
        // 500000 + 15 * 1000 = 515000.
        keyboard_idle_reset();
    }
    void TearDown() override
    {
        mouse_close();
        headless_input_disable();
        headless_reset();
        settings = saved;
    }
    uint64_t now() { return headless_clock_now(); }

    // Copy of the global settings, put back in TearDown so a test's key_wait or sleep_ms does not
    // reach the next one.
    Settings saved;
};

} // namespace

TEST(KbdKeyCode, CharacterOrMinusScanCode)
{
    // A character wins over its scan code (13 with scan 28 gives 13); 0 or 0xE0 gives minus the
    // scan code, and 1 if that is 0 too. 0x1000D catches a cut to 16 bits, which would leave
    // 0x000D, the code of Enter.
    static const struct { uint8_t ch, scan; uint32_t uch; int code; } cases[] = {
        {'a', 30, 'a', 97}, {13, 28, 13, 13}, {0, 59, 0, -59}, {0xE0, 72, 0, -72},
        {0, 72, 0, -72}, {0xE0, 83, 0, -83}, {0, 0, 0, 1}, {0xE0, 0, 0, 1}, {0, 132, 0, -132},
        // A character beyond ASCII is its code point, even past the 16 bits of old.
        {KBD_CHAR_WIDE, 0, 0xE9, 0xE9}, {KBD_CHAR_WIDE, 0, 0x4E2D, 0x4E2D},
        {KBD_CHAR_WIDE, 0, 0x1F600, 0x1F600}, {KBD_CHAR_WIDE, 0, 0x1000D, 0x1000D},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(keyboard_key_code(c.ch, c.scan, c.uch), c.code) << int(c.ch) << "," << int(c.scan);
        KeyInfo key{c.ch, c.scan, KBD_FINAL_CHAR, 0, 0, c.uch};
        EXPECT_EQ(keyboard_key_of(key), c.code) << int(c.ch) << "," << int(c.scan);
    }
}

TEST_F(KeyboardTest, TypedCharactersArriveAsTheirCodePoints)
{
    // The literal is split before "a" because a hex escape takes every hex digit after it: "\x80a"
    // would be read as one escape.
    headless_bytes("\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80" "a\x1b[A");
    static const int codes[] = {0xE9, 0x4E2D, 0x1F600, 'a', KEY_UP};
    for (int code : codes)
        EXPECT_EQ(keyboard_get(), code);
}

TEST_F(KeyboardTest, ShiftStateClassOrdersCtrlAltShiftCaps)
{
    // Ctrl beats Alt, Alt beats Shift and Shift beats Caps Lock: 0x0C (Ctrl and Alt) gives 2, 0x41
    // (Caps and Shift) gives 1. Bits 0x10, 0x20 and 0x80 do not count, so 0xF0 is 4 through its
    // 0x40 alone.
    static const struct { int state; int cls; } cases[] = {
        {0x00, 0}, {0x01, 1}, {0x02, 1}, {0x04, 2}, {0x08, 3}, {0x0C, 2}, {0x09, 3},
        {0x40, 4}, {0x41, 1}, {0x44, 2}, {0x10, 0}, {0x20, 0}, {0x80, 0}, {0xF0, 4},
    };
    for (const auto &c : cases) {
        headless_set_shift(c.state);
        uint8_t byte = 0;
        EXPECT_EQ(keyboard_shift_state(&byte), c.cls) << "state " << c.state;
        EXPECT_EQ(byte, c.state);
    }
}

TEST_F(KeyboardTest, PeekLeavesGetTakesAndAnEndedScriptReadsAsEsc)
{
    headless_bytes("\x1b[A" "q");
    EXPECT_EQ(keyboard_peek(), KEY_UP);
    EXPECT_EQ(keyboard_key_ready(), 1);
    EXPECT_EQ(keyboard_get(), KEY_UP);
    EXPECT_EQ(keyboard_get(), 'q');
    // With the script used up, peek reports no key, while the blocking get returns Esc, so a loop
    // that reads until Esc still ends.
    EXPECT_EQ(keyboard_peek(), 0);
    EXPECT_EQ(keyboard_key_ready(), 0);
    EXPECT_EQ(keyboard_get(), KEY_ESC);
}

TEST_F(KeyboardTest, PauseSleepsAndFlushesTypedAheadKeys)
{
    headless_key_code('a');
    uint64_t t = now();
    // The waiting key neither shortens the pause nor gets lost; only a second argument of 1
    // discards it.
    keyboard_pause(300, 0);
    EXPECT_EQ(now(), t + 300);
    EXPECT_EQ(keyboard_peek(), 'a');
    keyboard_pause(300, 1);
    EXPECT_EQ(keyboard_peek(), 0);
}

TEST_F(KeyboardTest, DuringTheIdlePeriodTheWaitLastsToItsEndAndReturnsZero)
{
    // Nothing can change unseen on a plain terminal: the wait sleeps to the period's end.
    uint64_t end = keyboard.idle_deadline;
    EXPECT_EQ(keyboard_idle_wait(), 0);
    EXPECT_EQ(now(), end);
    // A key ends the wait at once.
    keyboard_idle_reset();
    // Within the idle period a key gives 0, not 2, and stays queued for the caller to read.
    headless_key_code('x', now() + 7);
    uint64_t t = now();
    EXPECT_EQ(keyboard_idle_wait(), 0);
    EXPECT_EQ(now(), t + 7);
    EXPECT_EQ(keyboard_peek(), 'x');
}

TEST_F(KeyboardTest, DuringTheIdlePeriodAPolledShiftStateGetsShortWaits)
{
    // A fixed scripted state stands for the Linux console's, which must be polled.
    headless_set_shift(0);
    uint64_t t = now();
    EXPECT_EQ(keyboard_idle_wait(), 0);
    EXPECT_EQ(now(), t + IDLE_POLL_MS);
}

TEST_F(KeyboardTest, AfterKeywaitTheWaitNapsUntilAKeyAndWakesAtOnce)
{
    // Moves the clock exactly onto the deadline, which already counts as past it.
    headless_clock_advance(15000);
    uint64_t t = now();
    // 1234 is no multiple of the 100 ms sleep: a wait that looked only after whole sleeps would
    // return at t + 1300.
    headless_key_code('k', t + 1234);
    EXPECT_EQ(keyboard_idle_wait(), 2);
    EXPECT_EQ(now(), t + 1234);
    // A new idle period has begun.
    EXPECT_EQ(keyboard.idle_deadline, now() + 15000);
    // Takes the key out, since a queued key would end the next wait at once.
    keyboard_get();
    uint64_t end = keyboard.idle_deadline;
    EXPECT_EQ(keyboard_idle_wait(), 0);
    EXPECT_EQ(now(), end);
}

TEST_F(KeyboardTest, KeywaitZeroNapsAtTheFirstWait)
{
    settings.key_wait = 0;
    // With key_wait 0 the new deadline is the present moment, so the first wait already naps.
    keyboard_idle_reset();
    uint64_t t = now();
    headless_key_code('k', t + 350);
    EXPECT_EQ(keyboard_idle_wait(), 2);
    EXPECT_EQ(now(), t + 350);
}

TEST_F(KeyboardTest, CapsLockEndsEveryNapButNumLockDoesNot)
{
    settings.key_wait = 0;
    keyboard_idle_reset();
    headless_set_shift(KBD_CAPS_LOCK);
    uint64_t t = now();
    // The lock state has not changed since the last call, yet each wait sleeps one sleep_ms and
    // returns 3.
    EXPECT_EQ(keyboard_idle_wait(), 3);
    EXPECT_EQ(now(), t + 100);
    EXPECT_EQ(keyboard_idle_wait(), 3);
    EXPECT_EQ(now(), t + 200);

    headless_set_shift(KBD_NUM_LOCK | KBD_SCROLL_LOCK);
    t = now();
    // 450 ms spans four full naps of 100 ms, so a lock that ended one would show as 3 at t + 100.
    headless_key_code('n', t + 450);
    EXPECT_EQ(keyboard_idle_wait(), 2);
    EXPECT_EQ(now(), t + 450);
}

TEST_F(KeyboardTest, SleepZeroStillNapsInsteadOfSpinning)
{
    settings.key_wait = 0;
    settings.sleep_ms = 0;
    keyboard_idle_reset();
    headless_set_shift(KBD_CTRL);
    uint64_t t = now();
    EXPECT_EQ(keyboard_idle_wait(), 3);
    // A zero sleep is replaced by IDLE_POLL_MS; otherwise the clock would stand still while the
    // loop spins.
    EXPECT_EQ(now(), t + IDLE_POLL_MS);
}

TEST_F(KeyboardTest, MouseChangeEndsTheNap)
{
    ASSERT_NE(mouse_open(5, 10, 0x7F, 1, 0), MOUSE_NO_HANDLE);
    settings.key_wait = 0;
    keyboard_idle_reset();
    uint64_t t = now();
    // The mouse was opened at row 5, column 10, so row 6 is a real change.
    headless_mouse(MOUSE_MOTION, 6, 10, t + 250);
    EXPECT_EQ(keyboard_idle_wait(), 1);
    EXPECT_EQ(now(), t + 250);
    EXPECT_EQ(mouse.mouse_event.row, 6);
}

TEST_F(KeyboardTest, MouseEventLikeTheSnapshotDoesNotEndTheNap)
{
    ASSERT_NE(mouse_open(5, 10, 0x7F, 1, 0), MOUSE_NO_HANDLE);
    settings.key_wait = 0;
    keyboard_idle_reset();
    uint64_t t = now();
    // Same cell and no button, as at opening: the event is passed over and the nap goes on to the
    // key at t + 600.
    headless_mouse(0, 5, 10, t + 250);
    headless_key_code('z', t + 600);
    EXPECT_EQ(keyboard_idle_wait(), 2);
    EXPECT_EQ(now(), t + 600);
}

// Wake-ups of an input loop left idle for a minute, counted as the waits on the scripted
// input that could have blocked (each one a poll() of a real terminal), until a key comes.
TEST_F(KeyboardTest, AnIdleLoopWakesAtMostOnceASecondUnlessTheShiftStateIsPolled)
{
    enum Terminal { PLAIN, PLAIN_AFTER_SHIFT_KEY, KITTY, POLLED };
    static const struct {
        const char *name;
        Terminal terminal;
        // Bounds on the blocking waits in one minute. For the polled state they are equal, so the
        // count must be exact: 15000 / 20 + 45000 / 100 = 750 + 450 = 1200.
        size_t min_waits, max_waits;
    } cases[] = {
        {"plain terminal", PLAIN, 1, 3},
        {"plain terminal, a Shift key just read", PLAIN_AFTER_SHIFT_KEY, 1, 4},
        {"kitty protocol", KITTY, 1, 3},
        // The console's state is looked at every 20 ms in the idle period, then every SLEEP.
        {"polled shift state", POLLED, 15000 / IDLE_POLL_MS + 45000 / 100,
         15000 / IDLE_POLL_MS + 45000 / 100},
    };
    constexpr uint64_t IDLE_MS = 60000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        headless_input_enable();
        if (c.terminal == KITTY) {
            headless_bytes("\x1b[?15u");
            // A wait of zero length makes the queued reply get read, so the protocol is active
            // before the check.
            kbd_wait_input(0);
            ASSERT_TRUE(kbd_kitty_active());
        }
        if (c.terminal == PLAIN_AFTER_SHIFT_KEY) {
            // Shift+F1, read before counting starts, so only its after-effect on the waits is
            // measured.
            headless_bytes("\x1b[1;2P");
            ASSERT_EQ(keyboard_get(), -84);
        }
        if (c.terminal == POLLED)
            headless_set_shift(0);
        keyboard_idle_reset();
        uint64_t start = now();
        headless_key_code('k', start + IDLE_MS);
        size_t before = headless_input_waits();
        int r = 0;
        // Bounded: a wait that spins fails here instead of hanging.
        for (int step = 0; step < 100000 && r == 0 && now() <= start + IDLE_MS; ++step)
            r = keyboard_idle_wait();
        // The counter keeps running across cases, so only the difference belongs to this one.
        size_t waits = headless_input_waits() - before;
        EXPECT_EQ(r, 2);
        EXPECT_EQ(now(), start + IDLE_MS);
        EXPECT_GE(waits, c.min_waits);
        EXPECT_LE(waits, c.max_waits);
        if (c.terminal != POLLED) {
            EXPECT_LE(waits * 1000, IDLE_MS) << "more than one wake-up a second";
        }
        // The wait leaves the key queued; reading it here also keeps it out of the next case.
        EXPECT_EQ(keyboard_get(), 'k');
    }
}
