// The message line at the bottom of the screen (messages, pauses until Space, one-letter
// choices) and the message box: a framed pop-up with a shadow that shows one line of text
// for a few seconds, or until the next box replaces it.
#pragma once

#include "screen/window.h"

#include <cstdint>
#include <string>

// The message line and message box state.
struct MsgState {
    // The width in columns of the last text shown on the message line; msg_choice puts the
    // cursor behind it.
    int16_t msg_prompt_len = 0;
    // Rows added to the vertical position of message boxes: 7 while the program starts, so
    // boxes appear below the start-up text, 0 afterwards.
    int16_t msg_box_offset = 0;
    // The one message box: it is up while its window is in client mode.
    Window box_window = {};
    Popup *box_popup = nullptr;
    std::string last_text;
};
extern MsgState msg;

// Puts the message state back to its start values; a box still up is dropped unseen.
void msg_reset_state();

// The most columns of text the message line takes; a longer one is cut.
constexpr int MSG_LINE_MAX = 131;

// Shows `text` on the last row of the screen in `attribute` (a screen attribute, not a
// slot), blanking the rest of the row. A null text blanks the row and keeps msg_prompt_len.
void msg_show(uint8_t attribute, const char *text);

// Shows at most cols-15 columns of text followed by ": [KEY <sp>] ", beeps and waits
// for the Space key (beeping again at every other key), then blanks the message line. It
// stops waiting when input has ended for good.
void msg_pause(uint8_t attribute, const char *text);

// Waits for one of `letters` (UTF-8, upper case; keys are matched without regard to case) with the
// cursor behind the message line's text, discarding keys typed before. Other keys beep.
// Blanks the message line and returns the 1-based position of the letter, or 0 when input
// has ended for good (no key can come any more).
int msg_choice(const char *letters);

// Shows `text` in a box in the colour slots given; with seconds >= 0 it beeps, waits that
// long, discards the keys typed meanwhile and closes the box; with a negative count the box
// stays up until the next call. A null or empty text only closes a box that is up.
void msg_box(int16_t seconds, int16_t color, int16_t shadow, const char *text);

// Reads one key code, waiting idly (no processor time) until one comes.
int msg_wait_key();

// The last text shown by msg_box (empty when none since the last clear), for tests.
const std::string &msg_box_last_text();
void msg_box_clear_last();
