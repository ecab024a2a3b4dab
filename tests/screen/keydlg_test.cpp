// The key-assignment dialog on the headless screen: its look, moving the selection, binding
// the key as it arrives, the refusals, unbinding, the mouse and the answers to the save
// question.
#include "screen/dialogs_fixture.h"

#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/kbd.h"
#include "screen/color.h"
#include "screen/dialogs.h"
#include "screen/keyboard.h"
#include "screen/keymap.h"
#include "screen/message.h"
#include "screen/screen.h"
#include "support/cases.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using KeyDialogTest = DialogsTest;

// Unbound by default.
constexpr int KEY_ALT_Z = -44;
constexpr int KEY_ALT_B = -48;

// The client area of the main window on a 25 x 80 screen.
constexpr int CLIENT_TOP = 5;
constexpr int CLIENT_LEFT = 19;

constexpr char HINT[] = "Use <ENTER> ◄─┘ to select correct entry.";

// The function a code is bound to, for every code of the map.
std::vector<int> whole_map()
{
    std::vector<int> m;
    for (int code = KEYMAP_FIRST; code <= KEYMAP_LAST; ++code)
        m.push_back(keymap_function(code));
    return m;
}

std::string trimmed(const std::string &s)
{
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

TEST_F(KeyDialogTest, LooksAsDesignedAndTwoEscLeaveWithoutAQuestion)
{
    std::string before = headless_screen_dump(true);
    keys({KEY_ESC, KEY_ESC});
    EXPECT_EQ(bounded(key_dialog), 0);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_TRUE(matches_dialog_golden("key_dialog", waits[0].dump));
    EXPECT_EQ(trimmed(waits[0].last_row()),
              "Use ↑↓ to position to correct entry \"<Esc><Esc> to EXIT\".");
    // One Esc only resets the status line.
    EXPECT_EQ(trimmed(waits[1].last_row()), HINT);
    EXPECT_EQ(saves + reloads, 0);
    EXPECT_EQ(headless_screen_dump(true), before);
}

TEST_F(KeyDialogTest, EscWithAnotherKeyBetweenDoesNotLeave)
{
    keys({KEY_ESC, KEY_DOWN, KEY_ESC, KEY_UP, KEY_ESC, KEY_ESC});
    EXPECT_EQ(bounded(key_dialog), 0);
    EXPECT_EQ(waits.size(), 6u);
    EXPECT_EQ(headless_input_pending(), 0u);
}

// The moves, and the function selected after them.
using MoveCase = Case<std::vector<int>, int>;

static const MoveCase MOVE_CASES[] = {
    {{KEY_RIGHT}, 1},
    {{KEY_DOWN}, 2},
    {{KEY_DOWN, KEY_RIGHT}, 3},
    {{KEY_RIGHT, KEY_RIGHT}, 2},            // right from the right column: next line
    {{KEY_DOWN, KEY_LEFT}, 1},              // left from the left column: previous line
    {{KEY_LEFT}, 27},                       // before the first: the last
    {{KEY_UP}, 26},
    {{KEY_UP, KEY_DOWN, KEY_RIGHT}, 1},
    {{KEY_UP, KEY_RIGHT, KEY_RIGHT}, 0},    // past the last wraps to the first line
    {std::vector<int>(14, KEY_DOWN), 0},
    {{KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN,
      KEY_RIGHT}, 17},
};

TEST_F(KeyDialogTest, CursorKeysMoveTheBarAndEnterBindsTheNextKeyToIt)
{
    for_each_case(MOVE_CASES, [this](const MoveCase &c) {
        keymap_reset();
        waits.clear();
        std::vector<int> script = c.in;
        script.insert(script.end(), {KEY_ENTER, KEY_ALT_Z, KEY_ESC, KEY_ESC});
        // Only a change asks the question (Alt+Z is bound to nothing, so row 0 changes
        // nothing).
        if (c.want != 0)
            script.push_back('N');
        std::vector<int> want = whole_map();
        if (c.want != 0)
            want[static_cast<size_t>(KEY_ALT_Z - KEYMAP_FIRST)] = c.want;
        keys(script);
        EXPECT_EQ(bounded(key_dialog), 0) << c.want;
        EXPECT_EQ(whole_map(), want) << c.want;
        EXPECT_EQ(headless_input_pending(), 0u) << c.want;
        ASSERT_GE(waits.size(), c.in.size() + 2) << c.want;
        // The bar stands on the selected name.
        const DialogsTest::Snapshot &s = waits[c.in.size()];
        int line = c.want / 2, col = CLIENT_LEFT + (c.want % 2 ? 21 : 0);
        EXPECT_EQ(s.text(CLIENT_TOP + line, col, 20),
                  std::string(" ") + keymap.key_functions[c.want].name)
            << c.want;
        EXPECT_EQ(s.attr(CLIENT_TOP + line, col, 20), COLOR_BUILTIN.pair[CLR_REVERSE][1])
            << c.want << "\n" << s.dump;
    });
}

TEST_F(KeyDialogTest, ABoundKeyIsTheOneThatArrived)
{
    // Right, Enter: "Enter" takes Alt+Z beside its own key; the save question follows.
    keys({KEY_RIGHT, KEY_ENTER, KEY_ALT_Z, KEY_ESC, KEY_ESC, 'N'});
    std::vector<int> want = whole_map();
    want[static_cast<size_t>(KEY_ALT_Z - KEYMAP_FIRST)] = 1;
    EXPECT_EQ(bounded(key_dialog), 0);
    EXPECT_EQ(whole_map(), want);
    ASSERT_EQ(waits.size(), 5u);
    EXPECT_EQ(trimmed(waits[2].last_row()), "Press key to set \"Enter ◄─┘\".");
    EXPECT_EQ(trimmed(waits[3].last_row()), "\"Enter ◄─┘\" successfully set.");
    EXPECT_EQ(waits[3].attr(24, 0, 80), COLOR_BUILTIN.pair[CLR_BOTTOM_STATUS][1]);
    EXPECT_EQ(headless_input_pending(), 0u);
    EXPECT_EQ(saves + reloads, 0);
}

TEST_F(KeyDialogTest, AKeyTheTerminalSendsAsAnotherIsBoundAsItArrives)
{
    // Ctrl+Shift+F1 from a terminal without the kitty protocol: whatever key code the
    // keyboard delivers for these bytes is the one bound, never a code that cannot come.
    const std::string bytes = "\x1b[1;6P";
    KbdDecodeState st;
    KbdEvent ev{};
    ASSERT_GT(kbd_decode(&st, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(),
                         true, &ev), 0u);
    ASSERT_EQ(ev.kind, KBD_EV_KEY);
    int arrives = keyboard_key_code(ev.ch, ev.scan);
    keymap_clear(arrives);
    keys({KEY_DOWN, KEY_ENTER});
    headless_bytes(bytes, next_at + 10);
    next_at += 10;
    keys({KEY_ESC, KEY_ESC, 'N'});
    EXPECT_EQ(bounded(key_dialog), 0);
    EXPECT_EQ(keymap_function(arrives), 2) << arrives;
}

struct RefusalCase {
    const char *what;
    std::vector<int> keys;   // from the start, ending with the key read for the function
    const char *status;      // the status line afterwards
    uint8_t slot;            // its colour
};

static const RefusalCase REFUSALS[] = {
    {"a key bound elsewhere", {KEY_RIGHT, KEY_ENTER, KEY_ALT_C},
     "Key already set to \"Set Colors\", [Unset Keystroke] first!", CLR_MESSAGES},
    {"a key bound to the function itself", {KEY_RIGHT, KEY_ENTER, KEY_ENTER},
     "Key already set to \"Enter ◄─┘\", [Unset Keystroke] first!", CLR_MESSAGES},
    {"the only key of Enter", {KEY_ENTER, KEY_ENTER},
     "Unsetting only available key for \"Enter ◄─┘\".", CLR_MESSAGES},
    {"the only key of Esc", {KEY_ENTER, KEY_ESC},
     "Unsetting only available key for \"Esc\".", CLR_MESSAGES},
    {"a key outside the map", {KEY_RIGHT, KEY_ENTER, KEY_F11}, HINT, CLR_BOTTOM_STATUS},
    {"unsetting a key outside the map", {KEY_ENTER, KEY_ALT_F12}, HINT, CLR_BOTTOM_STATUS},
    {"unsetting a key bound to nothing", {KEY_ENTER, KEY_ALT_Z}, HINT, CLR_BOTTOM_STATUS},
};

TEST_F(KeyDialogTest, RefusedKeysBeepAndChangeNothing)
{
    for (const RefusalCase &c : REFUSALS) {
        keymap_reset();
        std::vector<int> before = whole_map();
        waits.clear();
        std::vector<int> script = c.keys;
        script.insert(script.end(), {KEY_DOWN, KEY_ESC, KEY_ESC});
        keys(script);
        mark_beeps();
        EXPECT_EQ(bounded(key_dialog), 0) << c.what;
        EXPECT_EQ(beeps(), 1u) << c.what;
        EXPECT_EQ(whole_map(), before) << c.what;
        // No change: no question, nothing left over.
        EXPECT_EQ(headless_input_pending(), 0u) << c.what;
        ASSERT_EQ(waits.size(), c.keys.size() + 3) << c.what;
        const DialogsTest::Snapshot &after = waits[c.keys.size()];
        EXPECT_EQ(trimmed(after.last_row()), c.status) << c.what;
        EXPECT_EQ(after.attr(24, 0, 80), COLOR_BUILTIN.pair[c.slot][1]) << c.what;
        // The next key resets the status line.
        EXPECT_EQ(trimmed(waits[c.keys.size() + 1].last_row()), HINT) << c.what;
        EXPECT_EQ(waits[c.keys.size() + 1].attr(24, 0, 80),
                  COLOR_BUILTIN.pair[CLR_BOTTOM_STATUS][1]) << c.what;
    }
    EXPECT_EQ(saves + reloads, 0);
}

TEST_F(KeyDialogTest, AKeyIsUnsetOnceItsFunctionHasAnother)
{
    // Alt+Z becomes a second Enter; then Enter itself is unset.
    keys({KEY_RIGHT, KEY_ENTER, KEY_ALT_Z, KEY_LEFT, KEY_ENTER, KEY_ENTER, KEY_ESC, KEY_ESC, 'N'});
    EXPECT_EQ(bounded(key_dialog), 0);
    EXPECT_EQ(keymap_function(KEY_ENTER), 0);
    EXPECT_EQ(keymap_function(KEY_ALT_Z), 1);
    ASSERT_EQ(waits.size(), 8u);
    EXPECT_EQ(trimmed(waits[5].last_row()), "Press key to \"[UNSET KEYSTROKE]\".");
    EXPECT_EQ(trimmed(waits[6].last_row()), "\"[UNSET KEYSTROKE]\" keystroke unset.");
}

TEST_F(KeyDialogTest, YesSavesNoKeepsForTheRunResetReloads)
{
    struct Case {
        int answer;
        int saves, reloads;
        int alt_z;   // Alt+Z's function afterwards
    };
    static const Case CASES[] = {{'Y', 1, 0, 1}, {'N', 0, 0, 1}, {'R', 0, 1, 0}};
    for (const Case &c : CASES) {
        keymap_reset();
        saves = reloads = 0;
        keys({KEY_RIGHT, KEY_ENTER, KEY_ALT_Z, KEY_ESC, KEY_ESC, c.answer});
        EXPECT_EQ(bounded(key_dialog), 0) << char(c.answer);
        EXPECT_EQ(saves, c.saves) << char(c.answer);
        EXPECT_EQ(reloads, c.reloads) << char(c.answer);
        EXPECT_EQ(keymap_function(KEY_ALT_Z), c.alt_z) << char(c.answer);
    }
}

TEST_F(KeyDialogTest, TheSaveSeesTheDialogAndAFailureShowsTheBox)
{
    save_error = EACCES;
    keys({KEY_DOWN, KEY_ENTER, KEY_ALT_B, KEY_ESC, KEY_ESC, 'Y'});
    EXPECT_EQ(bounded(key_dialog), 0);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(matches_dialog_golden("key_dialog_save", screen_at_save));
    EXPECT_EQ(msg_box_last_text(), std::string("MERVO.CNF error! (") + std::strerror(EACCES) + ")");
    // The binding stays for the run.
    EXPECT_EQ(keymap_function(KEY_ALT_B), 2);
}

TEST_F(KeyDialogTest, TooSmallScreensAreRefused)
{
    struct Size {
        int rows, cols;
    };
    // Too few rows, as designed; too few columns would fold the two columns of names.
    static const Size SIZES[] = {{15, 80}, {12, 80}, {25, 42}, {16, 30}};
    for (const Size &z : SIZES) {
        use_screen(z.rows, z.cols);
        msg_box_clear_last();
        waits.clear();
        std::vector<int> before = whole_map();
        std::string screen = headless_screen_dump(true);
        keys({KEY_ENTER});
        EXPECT_EQ(bounded(key_dialog), 0) << z.rows << "x" << z.cols;
        EXPECT_EQ(msg_box_last_text(), "Setting keyboard requires larger screen size!")
            << z.rows << "x" << z.cols;
        EXPECT_TRUE(waits.empty()) << z.rows << "x" << z.cols;
        EXPECT_EQ(whole_map(), before) << z.rows << "x" << z.cols;
        EXPECT_EQ(headless_screen_dump(true), screen) << z.rows << "x" << z.cols;
    }
}

TEST_F(KeyDialogTest, SixteenRowsAreEnough)
{
    use_screen(16, 80);
    keys({KEY_ESC, KEY_ESC});
    EXPECT_EQ(bounded(key_dialog), 0);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_TRUE(matches_dialog_golden("key_dialog_16_rows", waits[0].dump));
}

// Mouse presses and releases at a cell, each pair 10 ms apart after the last.
struct Clicks {
    uint64_t at;
    void click(uint16_t button, int row, int col)
    {
        at += 100;
        headless_mouse(button, row, col, at);
        headless_mouse(0, row, col, at + 10);
    }
};

TEST_F(KeyDialogTest, AClickSelectsAndASecondClickOnTheSameCellActs)
{
    open_mouse();
    Clicks m{headless_clock_now()};
    m.click(0x04, CLIENT_TOP + 3, CLIENT_LEFT + 30);   // (3, 1): function 7
    m.click(0x04, CLIENT_TOP + 3, CLIENT_LEFT + 30);   // again: act
    next_at = m.at + 10;
    keys({KEY_ALT_Z}, 100);
    m.at = next_at;
    m.click(0x04, 0, 0);                               // outside: a beep
    m.click(0x10, 12, 40);                             // right: leave
    next_at = m.at;
    keys({'N'}, 100);
    mark_beeps();
    EXPECT_EQ(bounded(key_dialog), 0);
    EXPECT_EQ(keymap_function(KEY_ALT_Z), 7);
    EXPECT_EQ(beeps(), 1u);
    EXPECT_EQ(headless_input_pending(), 0u);
}

TEST_F(KeyDialogTest, APressWhileWaitingForTheKeyCancelsAndPoints)
{
    open_mouse();
    keys({KEY_RIGHT, KEY_ENTER});
    Clicks m{next_at};
    m.click(0x04, CLIENT_TOP + 1, CLIENT_LEFT + 2);    // cancels; (1, 0) selected
    next_at = m.at;
    keys({KEY_ENTER, KEY_ALT_Z, KEY_ESC, KEY_ESC, 'N'}, 100);
    EXPECT_EQ(bounded(key_dialog), 0);
    EXPECT_EQ(keymap_function(KEY_ALT_Z), 2);
    EXPECT_EQ(keymap_function(KEY_ENTER), 1);
}

TEST_F(KeyDialogTest, TheMiddleButtonDoesNothing)
{
    open_mouse();
    Clicks m{headless_clock_now()};
    m.click(0x40, CLIENT_TOP + 3, CLIENT_LEFT + 30);
    next_at = m.at;
    keys({KEY_ENTER, KEY_ALT_Z, KEY_ESC, KEY_ESC}, 100);
    mark_beeps();
    EXPECT_EQ(bounded(key_dialog), 0);
    // The selection stayed on row 0, where Alt+Z (bound to nothing) cannot be unset.
    EXPECT_EQ(beeps(), 1u);
    EXPECT_EQ(keymap_function(KEY_ALT_Z), 0);
    EXPECT_EQ(headless_input_pending(), 0u);
}

TEST_F(KeyDialogTest, EndedInputEndsTheDialog)
{
    // The script runs out while the dialog waits for the key to bind: it ends (Esc is read
    // as the key, already bound, then as the second Esc).
    open_mouse();
    keys({KEY_RIGHT, KEY_ENTER});
    std::vector<int> before = whole_map();
    EXPECT_EQ(bounded(key_dialog), 0);
    EXPECT_EQ(whole_map(), before);
}

}  // namespace

namespace {

// Any run of keys keeps every function reachable: a long scripted session of keys drawn
// from the dialog's own keys and the keys of the map, with a fixed seed so it repeats.
TEST_F(KeyDialogTest, EveryFunctionKeepsAKeyWhateverIsTyped)
{
    static const int POOL[] = {KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_LEFT, KEY_RIGHT, KEY_UP,
                               KEY_DOWN, KEY_ALT_Z, KEY_ALT_B, KEY_ALT_C, KEY_ESC, KEY_F11,
                               KEY_TAB, KEY_DEL, '`', 'a', KEY_CTRL_PGUP, KEY_HOME};
    static const unsigned SEEDS[] = {1, 7, 42, 1234, 99991};
    for (unsigned seed : SEEDS) {
        keymap_reset();
        unsigned x = seed;
        std::vector<int> script;
        for (int i = 0; i < 400; ++i) {
            x = x * 1103515245u + 12345u;
            script.push_back(POOL[(x >> 16) % (sizeof POOL / sizeof POOL[0])]);
        }
        script.insert(script.end(), {KEY_DOWN, KEY_ESC, KEY_ESC, 'N'});
        keys(script);
        EXPECT_EQ(bounded(key_dialog), 0) << seed;
        // The script ended the dialog, whatever state it reached.
        headless_input_disable();
        headless_input_enable();
        for (int f = 1; f < KEY_FUNCTION_COUNT; ++f) {
            int n = 0;
            for (int code = KEYMAP_FIRST; code <= KEYMAP_LAST; ++code)
                n += keymap_function(code) == f;
            EXPECT_GE(n, 1) << "seed " << seed << " function " << f;
        }
    }
}

}  // namespace
