// How long the idle wait sleeps on the fake clock: until input or the limit where every
// change of the shift state arrives as input, with short waits only where the state must be
// polled, and until the expiry of the last key's modifiers on a plain terminal.
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/kbd.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum Terminal {
    PLAIN,   // modifiers are known only with a key
    KITTY,   // the terminal reports modifier changes as events
    POLLED,  // a fixed state that must be looked at again (as on the Linux console)
};

struct IdleCase {
    const char *name;
    Terminal terminal;
    std::string key_bytes;  // a key read before the wait, "" for none
    uint64_t key_age_ms;    // time since that key when the wait begins
    int64_t next_input_ms;  // a scripted key this long after the wait begins, -1 none
    int limit_ms;
    int poll_ms;
    int result;             // of kbd_wait_idle
    uint64_t slept_ms;      // fake time the wait took
};

const IdleCase CASES[] = {
    {"plain, no key yet", PLAIN, "", 0, -1, 5000, 20, 0, 5000},
    {"plain, a plain key", PLAIN, "a", 0, -1, 5000, 20, 0, 5000},
    {"plain, Shift+F1 just read", PLAIN, "\x1b[1;2P", 100, -1, 5000, 20, 0, 300},
    {"plain, Ctrl+Up read long ago", PLAIN, "\x1b[1;5A", 500, -1, 5000, 20, 0, 5000},
    {"plain, Shift+F1 but a nearer limit", PLAIN, "\x1b[1;2P", 0, -1, 50, 20, 0, 50},
    {"plain, input before the limit", PLAIN, "", 0, 1234, 5000, 20, 1, 1234},
    {"plain, no limit until input", PLAIN, "", 0, 70000, -1, 100, 1, 70000},
    {"plain, no limit and nothing to come", PLAIN, "", 0, -1, -1, 100, -1, 0},
    {"kitty, a Shift key just read", KITTY, "\x1b[97;2u", 0, -1, 5000, 20, 0, 5000},
    {"kitty, no limit until input", KITTY, "", 0, 9000, -1, 100, 1, 9000},
    {"polled, short waits", POLLED, "", 0, -1, 5000, 20, 0, 20},
    {"polled, no limit", POLLED, "", 0, -1, -1, 100, 0, 100},
    {"polled, a zero poll never spins", POLLED, "", 0, -1, -1, 0, 0, 1},
    {"polled, input before the poll", POLLED, "", 0, 60, -1, 100, 1, 60},
};

class KbdIdleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("ESCDELAY");
        headless_reset();
        headless_clock_enable(1000000);
        headless_input_enable();
    }
    void TearDown() override
    {
        headless_input_disable();
        headless_reset();
    }
};

} // namespace

TEST_F(KbdIdleTest, SleepsUntilInputTheLimitOrAChangeOfTheShiftState)
{
    for (const IdleCase &c : CASES) {
        SCOPED_TRACE(c.name);
        headless_input_enable();
        if (c.terminal == KITTY) {
            headless_bytes("\x1b[?15u");
            kbd_wait_input(0);
            ASSERT_TRUE(kbd_kitty_active());
        }
        if (c.terminal == POLLED)
            headless_set_shift(0);
        if (!c.key_bytes.empty()) {
            headless_bytes(c.key_bytes);
            KeyInfo key;
            ASSERT_EQ(kbd_char_in(&key, IO_NOWAIT), 0);
            ASSERT_TRUE(key.fbStatus & KBD_FINAL_CHAR);
            headless_clock_advance(c.key_age_ms);
        }
        uint64_t start = headless_clock_now();
        if (c.next_input_ms >= 0)
            headless_key_code('z', start + static_cast<uint64_t>(c.next_input_ms));
        EXPECT_EQ(kbd_wait_idle(c.limit_ms, c.poll_ms), c.result);
        EXPECT_EQ(headless_clock_now() - start, c.slept_ms);
    }
}
