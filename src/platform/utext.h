// The program's text is UTF-8: this module decodes it without losing a byte, tells how many
// terminal columns a character takes and which glyph the screen shows for it, and compares
// names without regard to case (Unicode simple case folding). Bytes that are not valid UTF-8
// decode to values of their own, so a host name that is not UTF-8 still round-trips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An invalid byte b decodes to UTEXT_RAW_BASE + b: above every character, never equal to one.
constexpr uint32_t UTEXT_RAW_BASE = 0x110000;
constexpr uint32_t UTEXT_REPLACEMENT = 0xFFFD;

// Decodes the character at text[0..len): returns the bytes it takes (1-4, 0 only when len is
// 0) and stores it in *cp. Never reads past len.
size_t utext_next(const char *text, size_t len, uint32_t *cp);
// Offset of the start of the character that ends at `at` (0 when at is 0).
size_t utext_prev(const char *text, size_t at);
// Appends the UTF-8 form of a character (a raw value appends its byte).
void utext_append(std::string &out, uint32_t cp);
// True when every byte of text[0..len) belongs to a valid UTF-8 character.
bool utext_valid(const char *text, size_t len);
// The number of characters of text[0..len).
size_t utext_count(const char *text, size_t len);
// Offset of the character number `n` (the length when there are fewer).
size_t utext_offset_of(const char *text, size_t len, size_t n);

// ---- How text shows on the screen ----

// The character a cell shows for `cp`: itself for printable characters; the code page 437
// glyphs for C0 controls and DEL; U+FFFD for C1 controls, bidirectional overrides, isolates
// and marks, line and paragraph separators, invisible format characters and raw bytes.
// 0 for variation selectors, which the screen drops (terminals disagree on their width).
uint32_t utext_glyph(uint32_t cp);
// True for a combining mark (it joins the character before it in one cell).
bool utext_is_combining(uint32_t cp);
// The text for a plain terminal line (outside the screen's cells): every character that does
// not show as itself (controls, C1 controls, bidirectional and invisible format characters,
// bytes that are not UTF-8) becomes '?'.
std::string utext_printable(const std::string &text);
// Columns a shown glyph takes: 2 for East Asian wide and fullwidth characters and emoji
// shown as pictures, 0 for combining marks and dropped characters, else 1.
int utext_glyph_width(uint32_t glyph);
// Columns that text[0..len) takes on the screen.
int utext_width(const char *text, size_t len);
int utext_width(const std::string &text);
// Bytes of the longest start of text[0..len) that fits in `cols` columns; a character is
// never split and combining marks stay with their base.
size_t utext_fit(const char *text, size_t len, int cols);
// The columns before byte offset `at` (which should start a character).
int utext_col_of(const char *text, size_t len, size_t at);
// The offset of the character that covers column `col` (the length past the end).
size_t utext_offset_at_col(const char *text, size_t len, int col);

// ---- Case ----

// The simple upper case of a character: ASCII and Latin, Greek, Cyrillic, Armenian and the
// fullwidth letters; everything else (and a raw byte) unchanged. Mappings that would join
// two characters that case folding keeps apart (dotless i, dotted capital I) are left out.
uint32_t utext_upper_char(uint32_t cp);
// The text with every character upper-cased (raw bytes kept): the key under which names
// compare and sort without regard to case. ASCII text changes exactly as toupper does.
std::string utext_upper(const char *text, size_t len);
std::string utext_upper(const std::string &text);
// Compares without regard to case, in the order of the upper-cased characters. <0, 0, >0.
int utext_icmp(const char *a, const char *b);
bool utext_iequal(const std::string &a, const std::string &b);

// ---- Legacy text ----

// Text that may hold code page 437 bytes (an old profile): valid UTF-8 stays as it is, and
// each byte that is not part of a valid UTF-8 character becomes the UTF-8 of its code page
// 437 character.
std::string utext_from_legacy(const std::string &text);
// A name stored without a word on its encoding (archive members): the text as it is when
// the whole of it is valid UTF-8, else the whole of it read as code page 437.
std::string utext_from_unknown(const std::string &text);
