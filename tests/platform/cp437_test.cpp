// Code page 437 glyph table and the UTF-8 conversion of host text.
#include "platform/cp437.h"
#include "platform/dos.h"

#include <gtest/gtest.h>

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

TEST(Cp437, HostTextConvertsWithUnknownsAsSmallSquare)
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
