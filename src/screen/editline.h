// The one-line field editor behind every prompt: a bracketed field in an open window that
// scrolls over a longer buffer of UTF-8 text, with overtype and insert modes, masking,
// upper-casing, digits-only and required input.
#pragma once

#include "screen/window.h"

#include <cstdint>

// Bits of the flags of edit_line.
constexpr uint16_t EF_UPPER = 0x01;        // lower-case letters are stored as upper case
constexpr uint16_t EF_DIGITS = 0x02;       // only digits are accepted
constexpr uint16_t EF_MASK = 0x04;         // every non-blank character shows as "*"
constexpr uint16_t EF_REQUIRED = 0x10;     // no empty result; a full field does not end it
constexpr uint16_t EF_NO_BRACKETS = 0x20;  // no "[" and "]" around the field

// Edits `buffer` (at least max_len+1 bytes; its UTF-8 text is the initial value, and a 01h
// in it marks where the cursor starts) in a field of `width` columns at client (row, col)
// of the open window `w`, drawn in colour slot `color`. col WIN_CENTRED centres the field;
// another negative col places the bracket at (right - left - col) / 2 + 1. The cursor moves by
// characters, the field scrolls by whole characters, and max_len stays a limit in bytes: a
// character that does not fit whole is refused. Returns the key code that ended the input:
// 13 (Enter or a left click), 27 (Esc or a right click), PgUp, PgDn, Up, Down, Alt+D, Alt+I,
// Alt+=, or the code of the character that filled the buffer. The buffer is trimmed of
// trailing white space, except after Esc, where it keeps its blank padding.
int edit_line(int row, int col, int width, uint8_t color, uint16_t flags, int max_len,
              char *buffer, Window &w);
