// The keyboard services (KBDCALLS) on a POSIX terminal: terminal bytes are decoded into
// PC keystrokes (a character and a scan code) and queued; the shift state comes from the
// kitty keyboard protocol, the Linux console or the last key read. A test back end queues
// scripted keys instead, through the platform seams (platform/seams.h).
#pragma once

#include <cstddef>
#include <cstdint>

// One keystroke (KBDKEYINFO), with the Unicode character it typed.
struct KeyInfo {
    uint8_t chChar;    // an ASCII character, KBD_CHAR_WIDE, or 0 or E0h for an extended key
    uint8_t chScan;    // the PC scan code
    uint8_t fbStatus;  // KBD_FINAL_CHAR when a complete key is there
    uint16_t fsState;  // shift state at the time of the key
    uint32_t time;     // milliseconds of the monotonic clock
    uint32_t uch;      // the character's code point (chChar for ASCII), 0 for an extended key
};

constexpr uint8_t KBD_FINAL_CHAR = 0x40;

// chChar of a character beyond ASCII (its code point is in uch). No code takes FFh for a
// command key, and it is neither 0 nor E0h, so the key never reads as an extended one.
constexpr uint8_t KBD_CHAR_WIDE = 0xFF;

// Shift-state bits of KbdGetStatus.
constexpr uint16_t KBD_RIGHT_SHIFT = 0x01;
constexpr uint16_t KBD_LEFT_SHIFT = 0x02;
constexpr uint16_t KBD_CTRL = 0x04;
constexpr uint16_t KBD_ALT = 0x08;
constexpr uint16_t KBD_SCROLL_LOCK = 0x10;
constexpr uint16_t KBD_NUM_LOCK = 0x20;
constexpr uint16_t KBD_CAPS_LOCK = 0x40;
constexpr uint16_t KBD_INSERT = 0x80;

// Wait modes of kbd_char_in.
constexpr uint16_t IO_WAIT = 0;
constexpr uint16_t IO_NOWAIT = 1;

// Return code when there is no keyboard to read (no terminal and no headless input).
constexpr uint16_t ERROR_KBD_INVALID_HANDLE = 445;

// ---- The platform calls ----

// Takes the terminal's keyboard for the session (after vio_open): asks for the kitty
// keyboard protocol, switches on bracketed paste and Alt-as-Esc, and makes Ctrl+C set the
// break flag. Returns 0, or -1 when the session holds no terminal.
[[nodiscard]] int kbd_open();
// Switches the keyboard modes off and restores the interrupt signal.
void kbd_close();

// KbdCharIn: the next key. IO_WAIT blocks until one comes (the screen is flushed first);
// IO_NOWAIT returns at once with fbStatus 0 when none is queued. Returns 0, or
// ERROR_KBD_INVALID_HANDLE when there is no keyboard (the key is then empty).
[[nodiscard]] uint16_t kbd_char_in(KeyInfo *key, uint16_t wait);
// KbdPeek: the key waiting, left in the queue; fbStatus is 0 when none. Never blocks.
[[nodiscard]] uint16_t kbd_peek(KeyInfo *key);
// KbdGetStatus: the shift-state bits above.
[[nodiscard]] uint16_t kbd_get_status(uint16_t *state);
// KbdFlushBuffer: drops every queued key; the start of a sequence still arriving stays.
[[nodiscard]] uint16_t kbd_flush_buffer();

// Waits for one key before the full-screen session exists (after start-up warnings printed
// on the shell's screen): reads the terminal on standard input without echo, and takes the
// whole of a function key's sequence. Under scripted input it takes the next scripted key.
// Returns the first byte, or -1 when standard input is no terminal (nothing is waited for).
int kbd_console_key();

// Waits at most `timeout_ms` (-1 without limit) for input: a key, a mouse event or a
// modifier change. The screen is flushed first; a signal ends the wait early. Returns 1
// when input came, else 0. Costs no processor time while it waits.
int kbd_wait_input(int timeout_ms);
// The same, but input already queued does not count: only input that comes during the
// wait ends it. Returns 1 when some came, 0 on timeout, a signal or when none can come.
int kbd_wait_new_input(int timeout_ms);
// True when nothing is queued and no input can come any more: the terminal hung up, a test
// script ran out, or there is no keyboard at all. Waiting loops end on it.
bool kbd_input_ended();

// The idle wait: waits like kbd_wait_input for at most `limit_ms` (-1 without limit), and
// ends early only where the shift state can change without input: after `poll_ms` where it
// must be polled (the Linux console, a fixed scripted state), at the expiry of the last
// key's modifiers on a terminal that reports them only with keys. With the kitty protocol
// only input, a signal or the limit end it. Returns 1 when input came, 0 when the wait
// ended without it, and -1 at once, without waiting, when it would have no end because
// input has ended for good (the caller must then pause by other means).
[[nodiscard]] int kbd_wait_idle(int limit_ms, int poll_ms);

// Ctrl+C (the terminal's interrupt, or the key itself under the kitty protocol) sets the
// break flag; the program is not ended. Long operations test it and clear it.
bool kbd_break_flag();
void kbd_clear_break();
void kbd_set_break();

// ---- The key decoder: a pure function from terminal bytes to events ----

enum KbdEventKind : uint8_t {
    KBD_EV_NONE,        // bytes consumed without an event (garbage, releases, unknown keys)
    KBD_EV_KEY,         // a keystroke: ch, scan, mods, uch
    KBD_EV_MOUSE,       // a mouse report: button, action, row, col
    KBD_EV_MODIFIER,    // kitty: a modifier or lock key pressed or released
    KBD_EV_KITTY_FLAGS, // reply to the kitty protocol query (value = flags)
    KBD_EV_DEVICE_ATTR, // reply to the device-attributes request
};

// Modifier bits of decoded keys (the terminal's own encoding minus one).
constexpr uint16_t KMOD_SHIFT = 0x01;
constexpr uint16_t KMOD_ALT = 0x02;
constexpr uint16_t KMOD_CTRL = 0x04;
constexpr uint16_t KMOD_CAPS = 0x40;   // kitty reports the lock states too
constexpr uint16_t KMOD_NUM = 0x80;

enum KbdMouseAction : uint8_t { KBD_MOUSE_PRESS, KBD_MOUSE_RELEASE, KBD_MOUSE_MOTION };

struct KbdEvent {
    KbdEventKind kind;
    uint8_t ch;            // KEY: ASCII character, KBD_CHAR_WIDE, or 0 or E0h (extended)
    uint8_t scan;          // KEY: PC scan code
    uint16_t mods;         // KEY, MODIFIER: KMOD_* bits as the terminal reported them
    bool locks_known;      // the terminal reported KMOD_CAPS / KMOD_NUM (kitty)
    uint32_t key_number;   // MODIFIER: kitty key number (57441-57452, 57358-57360)
    bool release;          // MODIFIER: released rather than pressed
    int8_t button;         // MOUSE: 0 left, 1 right, 2 middle, -1 none (motion, release all)
    KbdMouseAction action; // MOUSE
    int16_t row, col;      // MOUSE: 0-based cell
    uint32_t value;        // KITTY_FLAGS: the flags
    uint32_t uch;          // KEY: the character's code point (ch for ASCII), 0 when extended
};

// What the decoder carries from one call to the next: whether a bracketed paste is open.
struct KbdDecodeState {
    bool in_paste = false;
};

// Decodes the first event of buf[0..len). Returns the number of bytes it used (at least 1)
// and fills *ev, or 0 when the bytes may be the start of a longer sequence: the caller then
// waits for more bytes, and once the escape delay has passed calls again with `final` set,
// which never returns 0 for len > 0 (a lone Esc is the Esc key). Never reads past len.
size_t kbd_decode(KbdDecodeState *state, const uint8_t *buf, size_t len, bool final,
                  KbdEvent *ev);

// The escape delay in milliseconds: ESCDELAY when set to 1..1000, else 25.
int kbd_escape_delay();

// ---- For the back ends ----

// Feeds bytes read from the terminal (or scripted by a test) to the decoder; complete
// keys are queued, mouse reports go to the mouse queue. `now` is dos_clock_ms().
void kbd_feed_bytes(const uint8_t *bytes, size_t n, uint64_t now);
// Decodes bytes held back as a possible sequence start once the escape delay has passed.
// Returns the milliseconds still to wait before that happens, 0 when it was done or
// nothing is held back, so waits can shorten their timeout.
int kbd_feed_timeout(uint64_t now);
// Queues one key (scripted input); `uch` is the character's code point, 0 to take chChar
// (an ASCII character, or 0 or E0h for an extended key).
void kbd_queue_key(uint8_t ch, uint8_t scan, uint16_t state, uint64_t now, uint32_t uch = 0);
// Keys queued plus input bytes held back, not yet read by the program.
size_t kbd_queued();
// Counts every event that reached the queues, so a wait can tell that input came.
uint32_t kbd_input_serial();
// Counts an event that reached another queue (the mouse's), so that waits end.
void kbd_note_input();
// Resets the decoder, the queues and the shift tracking (tests, session start).
void kbd_reset_state();
// Whether the kitty keyboard protocol was found and pushed.
bool kbd_kitty_active();

// The terminal back end (posix/kbd_tty.cpp).
// True while kbd_open holds the session's terminal.
bool kbd_tty_active();
// Reads what the terminal sent, waiting at most `timeout_ms` (-1 without limit, 0 not at
// all) when nothing has come. Returns -1 when a signal or a hang-up ended the wait, else 0.
[[nodiscard]] int kbd_tty_pump(int timeout_ms);
// True where the shift state can change without input and must be polled (the Linux
// console).
bool kbd_tty_shift_polled();
// The Linux console's shift state; false elsewhere.
[[nodiscard]] bool kbd_tty_console_shift(uint16_t *state);
// The terminal answered the kitty protocol query: push the protocol's flags.
void kbd_tty_kitty_found();
// True once the terminal hung up (no more input will ever come).
bool kbd_tty_dead();
// The console half of kbd_console_key.
int kbd_tty_console_key();
