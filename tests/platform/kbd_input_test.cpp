// The keyboard and mouse queues on the headless back end: bytes through the decoder, the
// escape delay on the fake clock, the shift state, Ctrl+C as break, flushing, and SGR
// reports turned into OS/2 mouse events.
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/kbd.h"
#include "platform/mou.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds scripted bytes, key codes and mouse reports to the headless back end and checks what the
// keyboard and mouse queues give back. The fixture starts each test from a reset back end with a
// fake clock, so time moves only when a test advances it or a wait sleeps on it. A typical test
// queues input, lets kbd_wait_input(0) or a read pull it through the decoder, then compares the
// result of take_keys() or take_events(). Both queues are fed from the same byte stream, which is
// why the mouse fixture builds on the keyboard one and only adds an open handle.
class KbdInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 25 ms escape delay expected below holds with ESCDELAY unset, so a value inherited
        // from the shell has to go before the first wait reads it.
        unsetenv("ESCDELAY");
        headless_reset();
        headless_clock_enable(1000000);
        headless_input_enable();
        // Cleared before and after each test, so that a Ctrl+C in one cannot show up as a break in
        // the next.
        kbd_clear_break();
    }
    void TearDown() override
    {
        headless_input_disable();
        headless_reset();
        kbd_clear_break();
    }

    // The key codes queued now, taken without waiting.
    std::vector<int> take_keys()
    {
        // One int stands for each kind of key: a wide character gives its code point from uch, an
        // ASCII key its chChar, and an extended key (chChar 0 or 0xE0) its negated scan code.
        // Cursor Up, with scan code 72, therefore becomes -72 and cannot be mistaken for 'H',
        // which is 72.
        std::vector<int> codes;
        KeyInfo k;
        // An empty queue also returns 0 under IO_NOWAIT; only the missing KBD_FINAL_CHAR bit tells
        // that no key was there, so the loop needs both tests.
        while (kbd_char_in(&k, IO_NOWAIT) == 0 && (k.fbStatus & KBD_FINAL_CHAR))
            codes.push_back(k.chChar == KBD_CHAR_WIDE                  ? static_cast<int>(k.uch)
                            : (k.chChar != 0 && k.chChar != 0xE0) ? k.chChar
                                                                  : -k.chScan);
        return codes;
    }
};

} // namespace

TEST_F(KbdInputTest, LoneEscapeIsReportedOnceTheDelayHasPassed)
{
    headless_bytes("\x1b");
    // Reads the byte and starts the delay. The result is 0 because the escape may still be the
    // start of a sequence.
    EXPECT_EQ(kbd_wait_input(0), 0);
    EXPECT_TRUE(take_keys().empty());
    // 24 ms is one short of the delay, and the further 1 ms reaches it exactly: the key is due at
    // 25 ms, not after it.
    headless_clock_advance(24);
    EXPECT_TRUE(take_keys().empty());
    headless_clock_advance(1);
    EXPECT_EQ(take_keys(), std::vector<int>{27});
}

TEST_F(KbdInputTest, WaitEndsWhenTheEscapeDelayRunsOut)
{
    headless_bytes("\x1b");
    uint64_t start = headless_clock_now();
    // The wait must wake for the decoder's own deadline: no more bytes come, yet it returns 1
    // after 25 ms rather than 0 after 1000.
    EXPECT_EQ(kbd_wait_input(1000), 1);
    EXPECT_EQ(headless_clock_now() - start, 25u);
    EXPECT_EQ(take_keys(), std::vector<int>{27});
}

TEST_F(KbdInputTest, SequenceSplitAcrossReadsIsOneKey)
{
    uint64_t t = headless_clock_now();
    // The pieces arrive 10 ms apart, within the 25 ms delay, so they join into ESC[1;5A, Ctrl+Up,
    // with scan code 141. If the first piece were given up early, loose characters would be queued
    // instead.
    headless_bytes("\x1b[1;", t + 5);
    headless_bytes("5A", t + 15);
    EXPECT_EQ(kbd_wait_input(100), 1);
    EXPECT_EQ(take_keys(), std::vector<int>{-141});
}

TEST_F(KbdInputTest, EscdelaySetsTheDelay)
{
    setenv("ESCDELAY", "100", 1);
    headless_bytes("\x1b");
    // The escape must be read now, since the delay is counted from here: 99 ms leaves it pending
    // and 100 ms releases it.
    kbd_wait_input(0);
    headless_clock_advance(99);
    EXPECT_TRUE(take_keys().empty());
    headless_clock_advance(1);
    EXPECT_EQ(take_keys(), std::vector<int>{27});
    unsetenv("ESCDELAY");
}

TEST_F(KbdInputTest, EscdelayIsReadOnceUntilTheNextReset)
{
    setenv("ESCDELAY", "100", 1);
    headless_bytes("\x1b");
    kbd_wait_input(0);
    // A change after the first wait is not seen until the keyboard is reset.
    setenv("ESCDELAY", "10", 1);
    // Still 99 + 1 ms: the 100 read at the first wait stays in force although the variable now
    // says 10.
    headless_clock_advance(99);
    EXPECT_TRUE(take_keys().empty());
    headless_clock_advance(1);
    EXPECT_EQ(take_keys(), std::vector<int>{27});
    // Drops the remembered delay, so the next wait picks up the 10 and the second escape is
    // released after 10 ms.
    kbd_reset_state();
    headless_bytes("\x1b");
    kbd_wait_input(0);
    headless_clock_advance(10);
    EXPECT_EQ(take_keys(), std::vector<int>{27});
    unsetenv("ESCDELAY");
}

TEST_F(KbdInputTest, PeekLeavesTheKeyAndFlushDropsTheQueuedKeys)
{
    // Two whole keys and an unfinished sequence: the flush must drop the first two but leave the
    // decoder in the middle of the third.
    headless_bytes("ab\x1b[");
    KeyInfo k;
    EXPECT_EQ(kbd_peek(&k), 0);
    EXPECT_TRUE(k.fbStatus & KBD_FINAL_CHAR);
    EXPECT_EQ(k.chChar, 'a');
    EXPECT_EQ(kbd_peek(&k), 0);
    EXPECT_EQ(k.chChar, 'a');
    EXPECT_EQ(kbd_flush_buffer(), 0);
    EXPECT_EQ(kbd_peek(&k), 0);
    EXPECT_FALSE(k.fbStatus & KBD_FINAL_CHAR);
    // The sequence the flush cut is still one key when its end arrives.
    headless_bytes("A");
    kbd_wait_input(0);
    // Had the flush also reset the decoder, the late "A" would come out as the letter, 65, instead
    // of cursor Up.
    EXPECT_EQ(take_keys(), std::vector<int>{-72});
}

TEST_F(KbdInputTest, FlushDuringAPasteStillEndsThePaste)
{
    // The end mark ESC[201~ is cut after "20", so the flush falls both inside a paste and inside a
    // sequence.
    headless_bytes("\x1b[200~x\n\x1b[20");
    kbd_wait_input(0);
    EXPECT_EQ(kbd_flush_buffer(), 0);
    // "1~" completes the end mark. If the decoder had lost its place, the paste would stay open
    // and the cursor key after it would be taken as pasted text.
    headless_bytes("1~\x1b[A");
    kbd_wait_input(0);
    EXPECT_EQ(take_keys(), std::vector<int>{-72}) << "keys are decoded as keys again";
}

TEST_F(KbdInputTest, CharInWaitsOnTheFakeClockForAScriptedKey)
{
    uint64_t t = headless_clock_now();
    headless_key('x', 45, t + 5000);
    KeyInfo k;
    EXPECT_EQ(kbd_char_in(&k, IO_WAIT), 0);
    EXPECT_EQ(k.chChar, 'x');
    EXPECT_EQ(headless_clock_now(), t + 5000);
    // The script has run out: a wait can never succeed and says so instead of hanging.
    EXPECT_EQ(kbd_char_in(&k, IO_WAIT), ERROR_KBD_INVALID_HANDLE);
}

// A program that keeps waiting after the script has run out fails the test after the
// bound instead of spinning on the fake clock; input queued again starts the count anew.
TEST_F(KbdInputTest, WaitsAfterTheScriptRanOutAreBounded)
{
    // When fails is set, the last of the waits is the one that must throw, so each failing row
    // pins the bound exactly.
    struct Case {
        const char *what;
        size_t limit;
        int timeout_ms;   // of each wait
        int requeue_at;   // the wait before which a key is queued again, -1 for none
        int waits;        // waits made
        bool fails;       // whether the last of them throws
    };
    static const Case cases[] = {
        {"waits up to the bound pass", 5, 100, -1, 5, false},
        {"the wait past the bound fails", 5, 100, -1, 6, true},
        {"a wait without a limit counts too", 5, -1, -1, 6, true},
        {"queued input starts the count anew", 5, 100, 3, 8, false},
        {"and the count runs on from there", 5, 100, 3, 9, true},
        {"the default bound", HEADLESS_SPENT_WAITS, 10, -1, 10001, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh count and the default bound, or the waits and the limit of the
        // row before would carry over.
        headless_input_enable();
        // The default row leaves the bound as enabling set it; its 10001st wait throwing shows
        // that 10000 are allowed.
        if (c.limit != HEADLESS_SPENT_WAITS)
            headless_set_spent_wait_limit(c.limit);
        bool threw = false;
        int made = 0;
        try {
            // A wait that throws skips the increment, so made ends at waits - 1. With a key queued
            // before wait 3, waits 0 to 2 no longer count and waits 3 to 7 use up the limit of 5:
            // eight pass and the ninth throws.
            for (; made < c.waits; ++made) {
                if (made == c.requeue_at) {
                    headless_key('k', 37);
                    KeyInfo k;
                    // The key is taken at once, so the script is spent again for the waits that
                    // follow.
                    EXPECT_EQ(kbd_char_in(&k, IO_WAIT), 0);
                }
                kbd_wait_new_input(c.timeout_ms);
            }
        } catch (const HeadlessScriptSpent &e) {
            threw = true;
            EXPECT_NE(std::string(e.what()).find("kept waiting"), std::string::npos) << e.what();
        }
        EXPECT_EQ(threw, c.fails);
        EXPECT_EQ(made, c.fails ? c.waits - 1 : c.waits);
    }
    headless_input_enable();
    EXPECT_EQ(headless_spent_wait_limit(), HEADLESS_SPENT_WAITS) << "enabling restores it";
}

TEST_F(KbdInputTest, CharactersBeyondAsciiReachTheQueueAsTheirCodePoints)
{
    struct Case {
        const char *name;
        void (*queue)();
        std::vector<int> codes;
    };
    // The first literal is split before "a" because a hex escape swallows every hex digit after
    // it, and "\x80a" would be read as a single escape.
    static const Case cases[] = {
        {"terminal bytes", [] { headless_bytes("\xc3\x9c\xe4\xb8\xad\xf0\x9f\x98\x80" "a"); },
         {0xDC, 0x4E2D, 0x1F600, 'a'}},
        {"a paste", [] { headless_bytes("\x1b[200~\xe2\x80\x93 \xc3\xa9\x1b[201~"); },
         {0x2013, ' ', 0xE9}},
        {"key codes", [] {
             headless_key_code(0xE9);
             headless_key_code(0x1F600);
             headless_key_code(-72);
         },
         {0xE9, 0x1F600, -72}},
        {"typed text", [] { headless_type("Ü 中"); }, {0xDC, ' ', 0x4E2D}},
    };
    for (const Case &c : cases) {
        c.queue();
        kbd_wait_input(0);
        EXPECT_EQ(take_keys(), c.codes) << c.name;
    }
    // A character beyond ASCII has the wide marker in chChar and no scan code; ASCII has
    // its code point in uch too, an extended key none.
    headless_bytes("\xc3\xa9" "x\x1b[A");
    kbd_wait_input(0);
    headless_clock_advance(30);
    KeyInfo k;
    ASSERT_EQ(kbd_char_in(&k, IO_NOWAIT), 0);
    EXPECT_EQ(k.chChar, KBD_CHAR_WIDE);
    EXPECT_EQ(k.chScan, 0);
    EXPECT_EQ(k.uch, 0xE9u);
    ASSERT_EQ(kbd_char_in(&k, IO_NOWAIT), 0);
    EXPECT_EQ(k.chChar, 'x');
    EXPECT_EQ(k.uch, static_cast<uint32_t>('x'));
    ASSERT_EQ(kbd_char_in(&k, IO_NOWAIT), 0);
    EXPECT_EQ(k.chChar, 0xE0);
    EXPECT_EQ(k.uch, 0u);
}

TEST_F(KbdInputTest, CtrlCSetsTheBreakFlagAndIsNoKey)
{
    // 99 is 'c' and the modifier number 5 is 1 plus 4 for Ctrl. The break must leave no gap or
    // extra key between 'a' and 'b'.
    headless_bytes("a\x1b[99;5u" "b");
    EXPECT_EQ(take_keys(), (std::vector<int>{'a', 'b'}));
    EXPECT_TRUE(kbd_break_flag());
    kbd_clear_break();
    EXPECT_FALSE(kbd_break_flag());
}

TEST_F(KbdInputTest, PlainTerminalReportsTheLastKeysModifiersForAWhile)
{
    // Preset to a value no check expects, so that the 0 must really have been written by the call.
    uint16_t s = 0xFFFF;
    EXPECT_EQ(kbd_get_status(&s), 0);
    EXPECT_EQ(s, 0);
    headless_bytes("\x1b[15;5~"); // Ctrl+F5
    take_keys();
    EXPECT_EQ(kbd_get_status(&s), 0);
    EXPECT_EQ(s, KBD_CTRL);
    // The modifiers last 400 ms from the key: still Ctrl at 399, gone with the next millisecond.
    headless_clock_advance(399);
    EXPECT_EQ(kbd_get_status(&s), 0);
    EXPECT_EQ(s, KBD_CTRL);
    headless_clock_advance(1);
    EXPECT_EQ(kbd_get_status(&s), 0);
    EXPECT_EQ(s, 0);
}

TEST_F(KbdInputTest, KittyTracksBothShiftKeysAndCapsLock)
{
    // The rows build on each other, so their order matters. The number after the semicolon is 1
    // plus the modifier bits (Shift 1, Alt 2, Ctrl 4, Caps Lock 64), and ":3" marks a release. In
    // the fourth row the left Shift goes up while the modifiers still say Shift, so only the right
    // one may remain.
    static const struct { const char *bytes; uint16_t state; } steps[] = {
        {"\x1b[?15u\x1b[?62c", 0},
        {"\x1b[57441;2u", KBD_LEFT_SHIFT},
        {"\x1b[57447;2u", KBD_LEFT_SHIFT | KBD_RIGHT_SHIFT},
        {"\x1b[57441;2:3u", KBD_RIGHT_SHIFT},
        {"\x1b[57447;1:3u", 0},
        {"\x1b[57442;5u", KBD_CTRL},
        {"\x1b[57448;5u", KBD_CTRL},
        {"\x1b[57442;5:3u", KBD_CTRL},
        {"\x1b[57448;1:3u", 0},
        {"\x1b[57449;3u", KBD_ALT},
        {"\x1b[57449;1:3u", 0},
        {"\x1b[57358;65u", KBD_CAPS_LOCK},
        {"\x1b[57358;65:3u", KBD_CAPS_LOCK},
        // A key without Alt shows that an Alt release was missed.
        {"\x1b[57443;67u", KBD_CAPS_LOCK | KBD_ALT},
        {"\x1b[97;65u", KBD_CAPS_LOCK},
        {"\x1b[57358;1u", 0},
    };
    for (const auto &step : steps) {
        headless_bytes(step.bytes);
        kbd_wait_input(0);
        uint16_t s = 0xFFFF;
        EXPECT_EQ(kbd_get_status(&s), 0);
        // The + 1 skips the escape byte, to keep it out of the failure message.
        EXPECT_EQ(s, step.state) << "after " << (step.bytes + 1);
        // The state stays while the keys are held, however long.
        headless_clock_advance(5000);
        // 5000 ms is well past the 400 ms after which a plain terminal's modifiers expire, and
        // that expiry must not apply here.
        EXPECT_EQ(kbd_get_status(&s), 0);
        EXPECT_EQ(s, step.state) << "later, after " << (step.bytes + 1);
    }
    EXPECT_TRUE(kbd_kitty_active());
}

TEST_F(KbdInputTest, ScriptedShiftStateOverridesTheLastKey)
{
    headless_set_shift(KBD_CAPS_LOCK);
    uint16_t s = 0;
    EXPECT_EQ(kbd_get_status(&s), 0);
    EXPECT_EQ(s, KBD_CAPS_LOCK);
}

TEST_F(KbdInputTest, ModifierEventEndsAWait)
{
    headless_bytes("\x1b[?15u\x1b[?62c");
    kbd_wait_input(0);
    uint64_t t = headless_clock_now();
    headless_bytes("\x1b[57441;2u", t + 30);
    // The Shift press queues no key, but it changes the state a caller may be watching, so the
    // wait ends at 30 ms with 1.
    EXPECT_EQ(kbd_wait_input(1000), 1);
    EXPECT_EQ(headless_clock_now(), t + 30);
}

TEST_F(KbdInputTest, LongPasteIsKeptWhole)
{
    std::string text(600, 'x');
    headless_bytes("\x1b[200~" + text + "\x1b[201~");
    EXPECT_EQ(take_keys().size(), 600u);
}

namespace {

class MouInputTest : public KbdInputTest {
protected:
    void SetUp() override
    {
        // The base has to run first: it enables the input, without which mou_open finds no device.
        KbdInputTest::SetUp();
        ASSERT_EQ(mou_open(&handle), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(mou_close(handle), 0);
        KbdInputTest::TearDown();
    }

    // Writes each queued event as its flags in hex, then @row,column, separated by blanks, so a
    // whole sequence compares as one string.
    std::string take_events()
    {
        std::string out;
        MouEventInfo ev;
        for (;;) {
            EXPECT_EQ(mou_read_event_que(&ev, MOU_NOWAIT, handle), 0);
            // An empty queue is no error under MOU_NOWAIT; a time of 0 is what marks that there
            // was no event.
            if (ev.time == 0)
                return out;
            char buf[48];
            std::snprintf(buf, sizeof buf, "%s%02X@%d,%d", out.empty() ? "" : " ", ev.fs, ev.row,
                          ev.col);
            out += buf;
        }
    }

    uint16_t handle = 0;
};

} // namespace

TEST_F(MouInputTest, SgrReportsBecomeOs2Events)
{
    // Reports give column then row, counted from 1; events give row then column, counted from 0,
    // so 5;3 becomes 2,4. Buttons 0, 1 and 2 set flags 04, 40 and 10, and 32 is added for motion.
    // Flags show what is still held: with both buttons down 14, after the first release 10, then
    // 00.
    static const struct { const char *bytes; const char *events; } cases[] = {
        {"\x1b[<0;5;3M\x1b[<0;5;3m", "04@2,4 00@2,4"},
        {"\x1b[<2;1;1M\x1b[<2;1;1m", "10@0,0 00@0,0"},
        {"\x1b[<1;1;1M\x1b[<1;1;1m", "40@0,0 00@0,0"},
        // A drag: the button stays down while the pointer moves.
        {"\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<0;3;1m", "04@0,0 02@0,1 00@0,2"},
        // Some terminals repeat the press while dragging: it is motion.
        {"\x1b[<0;1;1M\x1b[<0;2;1M\x1b[<0;2;1m", "04@0,0 02@0,1 00@0,1"},
        // Two buttons at once, released one by one.
        {"\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<0;1;1m\x1b[<2;1;1m", "04@0,0 14@0,0 10@0,0 00@0,0"},
        {"\x1b[<35;7;9M", "01@8,6"},
    };
    // The decoder remembers held buttons from row to row, so every row has to end with all of them
    // up.
    for (const auto &c : cases) {
        headless_bytes(c.bytes);
        EXPECT_EQ(take_events(), c.events) << (c.bytes + 1);
    }
}

TEST_F(MouInputTest, MotionIsCoalescedAndTheMaskFilters)
{
    headless_bytes("\x1b[<35;1;1M\x1b[<35;2;1M\x1b[<35;3;1M");
    // The three unread moves collapse into the last one, at column 3, which is 2 counted from 0.
    EXPECT_EQ(take_events(), "01@0,2");
    // 0x7E leaves out bit 01, motion with no button held, so the move queued next vanishes while
    // the click passes.
    EXPECT_EQ(mou_set_event_mask(0x7E, handle), 0);
    headless_bytes("\x1b[<35;4;1M\x1b[<0;4;1M\x1b[<0;4;1m");
    EXPECT_EQ(take_events(), "04@0,3 00@0,3");
}

TEST_F(MouInputTest, MotionTheMaskFiltersDoesNotEndAWait)
{
    EXPECT_EQ(mou_set_event_mask(0x7E, handle), 0);
    uint64_t t = headless_clock_now();
    headless_bytes("\x1b[<35;4;1M", t + 10);
    headless_bytes("\x1b[<0;4;1M", t + 30);
    // The move at 10 ms is filtered out, so this wait runs its full 20 ms and returns 0; the next
    // is ended by the press, 10 ms in.
    EXPECT_EQ(kbd_wait_new_input(20), 0);
    EXPECT_EQ(headless_clock_now() - t, 20u);
    EXPECT_EQ(kbd_wait_new_input(100), 1);
    EXPECT_EQ(headless_clock_now() - t, 30u);
    EXPECT_EQ(take_events(), "04@0,3");
}

TEST_F(MouInputTest, EventsCarryMillisecondTimes)
{
    uint64_t t = headless_clock_now();
    headless_bytes("\x1b[<0;1;1M", t + 10);
    headless_bytes("\x1b[<0;1;1m", t + 130);
    MouEventInfo a, b;
    // Ends when the press arrives at t + 10, and the second wait at t + 130, which gives the
    // difference of 120.
    kbd_wait_input(1000);
    EXPECT_EQ(mou_read_event_que(&a, MOU_NOWAIT, handle), 0);
    kbd_wait_input(1000);
    EXPECT_EQ(mou_read_event_que(&b, MOU_NOWAIT, handle), 0);
    EXPECT_EQ(b.time - a.time, 120u);
}

// Works without the fixture because it needs the input off at the start, and covers two separate
// causes: no terminal at all, and a terminal without a mouse. It must switch the input off again
// itself.
TEST(MouOpen, FailsWithoutTerminalOrMouse)
{
    headless_input_disable();
    uint16_t h = 0;
    EXPECT_EQ(mou_open(&h), ERROR_MOUSE_NO_DEVICE);
    headless_input_enable();
    headless_set_mouse_present(false);
    EXPECT_EQ(mou_open(&h), ERROR_MOUSE_NO_DEVICE);
    headless_input_disable();
}

TEST_F(MouInputTest, EventsReadTogetherStillGetDistinctTimes)
{
    // A press and its release in one read: a caller that tells events apart by their time
    // must still see both.
    headless_bytes("\x1b[<0;1;1M\x1b[<0;1;1m");
    MouEventInfo a, b;
    EXPECT_EQ(mou_read_event_que(&a, MOU_NOWAIT, handle), 0);
    EXPECT_EQ(mou_read_event_que(&b, MOU_NOWAIT, handle), 0);
    EXPECT_EQ(a.fs, MOUSE_BN1_DOWN);
    EXPECT_EQ(b.fs, 0);
    // The fake clock stands still between the two reports, so the difference can only come from
    // the queue giving the second a later time.
    EXPECT_GT(b.time, a.time);
}
