// The two standard prompt dialogs: enter a text (with a prompt line and a title) and enter a
// drive letter.
#pragma once

#include <cstdint>

// The longest answer ask_text takes, in bytes of UTF-8; its buffer holds ASK_TEXT_MAX+1.
constexpr int ASK_TEXT_MAX = 64;

// Asks for a text in a 7 x 75 window in the middle of the screen: `prompt` centred above a
// field 64 columns wide, `title` in the border. `buffer` holds the initial answer and receives
// the typed one. Returns the key that ended edit_line (27 for Esc).
int ask_text(const char *prompt, const char *title, char *buffer);

// Asks for a drive letter in the " Change Drive " window. Stores the character typed in
// `letter` (0 when none) and returns the key that ended the input: the letter's own code,
// 13 for Enter on an empty field, 27 for Esc.
int ask_drive(char &letter);
