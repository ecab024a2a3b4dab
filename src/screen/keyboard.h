// The program's keyboard: every key as one int key code (the character's Unicode code point,
// or minus the PC scan code of an extended key), the shift-state class of the function-key
// line, and the idle wait that keeps input loops from using the processor.
#pragma once

#include "platform/kbd.h"
#include "screen/mouse.h"

#include <cstdint>

// Key codes used by the program.
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;
constexpr int KEY_SPACE = 32;
constexpr int KEY_SHIFT_TAB = -15;
constexpr int KEY_HOME = -71;
constexpr int KEY_UP = -72;
constexpr int KEY_PGUP = -73;
constexpr int KEY_LEFT = -75;
constexpr int KEY_RIGHT = -77;
constexpr int KEY_END = -79;
constexpr int KEY_DOWN = -80;
constexpr int KEY_PGDN = -81;
constexpr int KEY_INS = -82;
constexpr int KEY_DEL = -83;
constexpr int KEY_CTRL_END = -117;
constexpr int KEY_CTRL_PGDN = -118;
constexpr int KEY_CTRL_PGUP = -132;
constexpr int KEY_ALT_A = -30;
constexpr int KEY_ALT_C = -46;
constexpr int KEY_ALT_E = -18;
constexpr int KEY_ALT_F = -33;
constexpr int KEY_ALT_K = -37;
constexpr int KEY_ALT_S = -31;
constexpr int KEY_ALT_T = -20;
constexpr int KEY_ALT_X = -45;
// F1-F10 in the four shift states: KEY_F1 - (n - 1) for Fn.
constexpr int KEY_F1 = -59;
constexpr int KEY_SHIFT_F1 = -84;
constexpr int KEY_CTRL_F1 = -94;
constexpr int KEY_ALT_F1 = -104;
// F11 and F12 in the four shift states.
constexpr int KEY_F11 = -133;
constexpr int KEY_F12 = -134;
constexpr int KEY_SHIFT_F11 = -135;
constexpr int KEY_SHIFT_F12 = -136;
constexpr int KEY_CTRL_F11 = -137;
constexpr int KEY_CTRL_F12 = -138;
constexpr int KEY_ALT_F11 = -139;
constexpr int KEY_ALT_F12 = -140;

// Shift-state classes of keyboard_shift_state.
constexpr int SHIFT_CLASS_NONE = 0;
constexpr int SHIFT_CLASS_SHIFT = 1;
constexpr int SHIFT_CLASS_CTRL = 2;
constexpr int SHIFT_CLASS_ALT = 3;
constexpr int SHIFT_CLASS_CAPS = 4;

// The key code of a character and scan code: the character unless it is 0 or E0h, else
// minus the scan code; a key that gives 0 is 1. For a character beyond ASCII (chChar
// KBD_CHAR_WIDE) `uch` gives its code point, which is then the key code.
int keyboard_key_code(uint8_t ch, uint8_t scan, uint32_t uch = 0);
// The key code of a keystroke read from the platform.
int keyboard_key_of(const KeyInfo &key);

// The code of the key waiting, left waiting, or 0 when no complete key waits.
int keyboard_peek();
// The next key code, removed; waits (without using the processor) while none is there.
// When input has ended for good (the terminal hung up, a test script ran out) it gives Esc.
int keyboard_get();
// 1 when a complete key waits, else 0.
int keyboard_key_ready();
// Stores the shift-state byte (01h right Shift, 02h left Shift, 04h Ctrl, 08h Alt, 10h
// Scroll Lock, 20h Num Lock, 40h Caps Lock, 80h Insert) and returns 2 if Ctrl is down,
// else 3 if Alt is, else 1 if a Shift key is, else 4 if Caps Lock is on, else 0.
int keyboard_shift_state(uint8_t *state);
// Sleeps, then drops typed-ahead keys when `flush` is not 0.
void keyboard_pause(uint32_t ms, int flush);

// Starts a new idle period: the mouse snapshot is taken and the idle deadline is KEYWAIT
// seconds from now.
void keyboard_idle_reset();
// Called by an input loop that found neither a key nor a mouse action. During the idle
// period it waits at most IDLE_POLL_MS for input and returns 0; after it, it naps SLEEP
// milliseconds at a time until a key (2), a shift key or Caps Lock (3) or a mouse change (1)
// ends the nap, starts a new idle period and returns that. A key or mouse event ends any
// wait at once; no wait uses the processor.
int keyboard_idle_wait();
constexpr int IDLE_POLL_MS = 20;

// The keyboard state: the idle period and the keys handed out.
struct KeyboardState {
    // End of the current idle period, in milliseconds of dos_clock_ms.
    uint64_t idle_deadline = 0;
    // The mouse as the idle period found it.
    MouseEvent idle_snapshot = {};
    // How many keys keyboard_get has handed out, for a caller that keeps something up
    // until the next key.
    uint32_t keyboard_keys_read = 0;
};
extern KeyboardState keyboard;

// Puts the keyboard state back to its start values.
void keyboard_reset_state();
