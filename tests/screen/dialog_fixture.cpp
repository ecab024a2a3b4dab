// The dialogue test fixture.
#include "screen/dialog_fixture.h"

#include "support/screen_golden.h"

#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/kbd.h"
#include "platform/mou.h"
#include "platform/utext.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "support/screen_golden.h"

#include <cstdlib>

// Bells rung through the platform, counted by the fixture's own hook.
static uint32_t bells = 0;

// The count runs on for the whole program and is not reset between tests; a test's own beeps are
// the difference from beeps_at_start.
static void count_bell(uint16_t, uint16_t)
{
    ++bells;
}

void DialogTest::SetUp()
{
    headless_beep_hook_set(nullptr);
    headless_reset();
    headless_clock_enable(100000);
    headless_input_enable();
    kbd_reset_state();
    mou_reset_state();
    screen_reset_state();
    // Comes last: it builds the screen on the state just reset and puts back the bell hook removed
    // at the top.
    use_screen(25, 80);
}

void DialogTest::TearDown()
{
    // Only a test that called open_mouse has a handle to close, and this happens before the
    // platform underneath is reset.
    if (mouse.mouse_handle != MOUSE_NO_HANDLE)
        mouse_close();
    headless_input_disable();
    headless_reset();
    headless_beep_hook_set(nullptr);
}

void DialogTest::use_screen(int rows, int cols)
{
    vio_use_headless(rows, cols);
    scr_init();
    headless_beep_hook_set(count_bell);
    // Marked after scr_init, so a new screen starts with a count of zero.
    beeps_at_start = bells;
}

void DialogTest::open_mouse()
{
    mouse_open(12, 40, 0x7F, 1, MOU_NOWAIT);
    // A fatal assertion leaves just this helper; the calling test carries on.
    ASSERT_NE(mouse.mouse_handle, MOUSE_NO_HANDLE);
}

void DialogTest::keys(const std::vector<int> &codes, uint64_t step_ms)
{
    // next_at outlives the call, so a second script queues behind the first. With the clock at
    // 1000 and steps of 10, two keys arrive at 1010 and 1020, and the next call starts at 1030.
    if (next_at < headless_clock_now())
        next_at = headless_clock_now();
    for (int c : codes) {
        next_at += step_ms;
        headless_key_code(c, next_at);
    }
}

void DialogTest::type(const std::string &text, uint64_t step_ms)
{
    // Each character of the UTF-8 text is one key: its code point.
    std::vector<int> codes;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        i += utext_next(text.data() + i, text.size() - i, &cp);
        codes.push_back(static_cast<int>(cp));
    }
    keys(codes, step_ms);
}

void DialogTest::mark_beeps()
{
    beeps_at_start = bells;
}

uint32_t DialogTest::beeps() const
{
    return bells - beeps_at_start;
}

std::string DialogTest::row_text(int row)
{
    return headless_screen_row(row);
}

::testing::AssertionResult matches_menu_golden(const std::string &name, const std::string &actual)
{
    return text_matches_golden("menu/" + name, actual);
}
