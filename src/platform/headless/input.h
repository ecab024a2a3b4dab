// Scripted keyboard and mouse input for tests: keys, terminal bytes and mouse events are
// queued with the fake-clock time at which they arrive; waits for input advance the fake
// clock (platform/headless/hooks.h) to the next arrival instead of sleeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// Makes the script the keyboard and mouse of the platform while no terminal is held, and
// empties it. Disabling forgets the script.
void headless_input_enable();
void headless_input_disable();
bool headless_input_enabled();

// Queues a key as a character and scan code, arriving at the fake-clock time `at_ms`
// (0: at once). `state` is the shift state reported with it. `ch` is an ASCII character, or
// 0 or E0h for an extended key.
void headless_key(uint8_t ch, uint8_t scan, uint64_t at_ms = 0, uint16_t state = 0);
// Queues a key by its key code: a character (its Unicode code point) or minus a scan code
// (1..255).
void headless_key_code(int code, uint64_t at_ms = 0);
// Queues the characters of the UTF-8 text as typed keys, all arriving at `at_ms`.
void headless_type(const std::string &utf8, uint64_t at_ms = 0);
// Queues terminal bytes that go through the key decoder, as a real terminal's would.
void headless_bytes(const std::string &bytes, uint64_t at_ms = 0);
// Queues an OS/2 mouse event (MOUSE_* bits, 0-based cell) with its time stamp `at_ms`
// (0: the time it is taken in).
void headless_mouse(uint16_t fs, int row, int col, uint64_t at_ms = 0);

// The shift state kbd_get_status reports: -1 (the default) takes the modifiers of the
// last key for a short while, as on a plain terminal.
void headless_set_shift(int state);
int headless_shift();

// Whether MouOpen finds a mouse (default yes).
void headless_set_mouse_present(bool present);
bool headless_mouse_present();

// Input the program has not read yet: script items still to come, keys and mouse events
// queued, bytes held back by the decoder.
size_t headless_input_pending();

// Waits for input that could have blocked since headless_input_enable: calls of the pump
// with a timeout, each standing for one wake-up of a real terminal's poll.
size_t headless_input_waits();

// Thrown by a wait for input once the script has run out and the program has waited
// `headless_spent_wait_limit` times more: the program kept waiting for input that can
// never come, and the test fails at once instead of spinning on the fake clock.
class HeadlessScriptSpent : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Waits allowed after the last script item was taken (default HEADLESS_SPENT_WAITS); queuing
// input starts the count again. headless_input_enable restores the default.
constexpr size_t HEADLESS_SPENT_WAITS = 10000;
void headless_set_spent_wait_limit(size_t waits);
size_t headless_spent_wait_limit();

// For the keyboard layer: takes in every item due by now; when none was and `timeout_ms`
// is not 0, advances the clock to the next arrival or by the timeout, whichever is first.
// Returns -1 when the script is empty and the wait has no limit (nothing can ever come).
// Throws HeadlessScriptSpent once the waits after the script's end pass the limit.
int headless_input_pump(int timeout_ms);
