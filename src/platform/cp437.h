// Code page 437: the 256 glyphs of the old PC character set and their Unicode code points,
// used for the legacy bytes of old formats and for the glyphs of control characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Unicode code point of the glyph of a code page 437 byte. Bytes 0x00-0x1F and 0x7F give
// their glyphs (smileys, arrows, the house), byte 0x00 a blank.
uint32_t cp437_to_unicode(uint8_t byte);

// Converts code page 437 text (the legacy bytes of old formats, never a host name) to UTF-8;
// bytes below 0x20 stay control bytes (the screen shows them by its own glyph table).
std::string utf8_from_cp437(const std::string &cp437);

// Appends the UTF-8 form of a code point.
void utf8_append(std::string &out, uint32_t cp);

// Decodes one UTF-8 character at buf[0..len): the bytes used (1-4) with *cp, 0 when the
// bytes so far are the valid start of a longer character (or len is 0), -1 when they are
// no valid shortest-form character (the caller then drops or replaces the first byte).
// Never reads past len.
long utf8_decode(const uint8_t *buf, size_t len, uint32_t *cp);

