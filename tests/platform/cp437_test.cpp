// Code page 437 glyph table and the conversion of legacy text between it and UTF-8.
#include "platform/cp437.h"
#include "platform/dos.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Cp437, EveryByteRoundTripsThroughItsGlyph)
{
    for (int b = 1; b < 256; b++) {
        uint32_t cp = cp437_to_unicode(static_cast<uint8_t>(b));
        EXPECT_EQ(cp437_from_unicode(cp), b) << "byte " << b << " glyph U+" << std::hex << cp;
        EXPECT_GE(cp, 0x20u) << "byte " << b << " would reach the terminal as a control";
    }
    EXPECT_EQ(cp437_to_unicode(0xFB), 0x221Au); // check mark
    EXPECT_EQ(cp437_to_unicode(0xF9), 0x2219u); // centred dot
    EXPECT_EQ(cp437_from_unicode(0x4E00), -1);
}

TEST(Cp437, Utf8ConvertsWithUnknownsAsSmallSquare)
{
    static const struct {
        const char *utf8;
        const char *cp437;
    } CASES[] = {
        {"plain.txt", "plain.txt"},
        {"caf\xC3\xA9", "caf\x82"},                // e acute
        {"\xE2\x94\x80\xE2\x95\x90", "\xC4\xCD"},  // box drawing
        {"\xE4\xB8\x80x", "\xFE" "x"},             // CJK: no glyph
        {"a\xFF" "b", "a\xFE" "b"},                // invalid byte
        {"\xC3", "\xFE"},                          // truncated sequence
        {"\xC0\xAF", "\xFE\xFE"},                  // overlong slash is not a slash
        {"\xED\xA0\x80", "\xFE\xFE\xFE"},          // surrogate
        {"\xE2\x98\xBA", "\xFE"},                  // a smiley is not control byte 1
        {"tab\there", "tab\there"},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(cp437_from_utf8(c.utf8), c.cp437) << "input " << c.utf8;
}

TEST(Cp437, InternalTextRoundTripsThroughUtf8)
{
    std::string all;
    for (int b = 1; b < 256; b++)
        all += static_cast<char>(b);
    EXPECT_EQ(cp437_from_utf8(utf8_from_cp437(all)), all);
}

TEST(Utf8Decode, TellsIncompleteFromInvalidAndNeverReadsPastTheEnd)
{
    static const struct {
        const char *bytes;
        size_t len;
        long result;
        uint32_t cp;
    } CASES[] = {
        {"", 0, 0, 0},
        {"a", 1, 1, 'a'},
        {"\x1b", 1, 1, 0x1B},
        {"\xC3\xA9", 2, 2, 0xE9},
        {"\xE2\x94\x80", 3, 3, 0x2500},
        {"\xF0\x9F\x98\x80", 4, 4, 0x1F600},
        {"\xC3", 1, 0, 0},                 // cut short: more may come
        {"\xE2\x94", 2, 0, 0},
        {"\xF0\x9F\x98", 3, 0, 0},
        {"\xC3" "a", 2, -1, 0},            // a continuation that is none
        {"\xE2\x94" "a", 3, -1, 0},
        {"\x80", 1, -1, 0},                // a lone continuation byte
        {"\xFF", 1, -1, 0},
        {"\xC0\xAF", 2, -1, 0},            // overlong
        {"\xE0\x80\x80", 3, -1, 0},
        {"\xED\xA0\x80", 3, -1, 0},        // surrogate
        {"\xF4\x90\x80\x80", 4, -1, 0},    // past Unicode
    };
    for (const auto &c : CASES) {
        // An exact-size copy, so a read past the end is caught by the sanitizer.
        std::vector<uint8_t> buf(c.bytes, c.bytes + c.len);
        uint32_t cp = 0;
        long r = utf8_decode(buf.data(), buf.size(), &cp);
        EXPECT_EQ(r, c.result) << "input of " << c.len << " bytes, lead "
                               << int(buf.empty() ? 0 : buf[0]);
        if (r > 0) {
            EXPECT_EQ(cp, c.cp) << "input of " << c.len << " bytes";
        }
    }
}

TEST(Cp437, CellGlyphIsNeverAControl)
{
    for (int b = 0; b < 256; b++) {
        uint32_t cp = cp437_cell_glyph(static_cast<uint8_t>(b));
        EXPECT_TRUE(cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0) && cp <= 0x10FFFF)
            << "byte " << b << " shows U+" << std::hex << cp;
        EXPECT_EQ(cp, b == 0 ? 0x20u : cp437_to_unicode(static_cast<uint8_t>(b))) << "byte " << b;
    }
}
