// Code page 437 glyph table, the conversion of legacy text to UTF-8, and the UTF-8 decoder.
#include "platform/cp437.h"
#include "platform/dos.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// Every byte has a glyph of its own (so old text converts without two bytes looking alike),
// and none is a control.
TEST(Cp437, EveryByteHasAGlyphOfItsOwn)
{
    std::set<uint32_t> seen;
    for (int b = 1; b < 256; b++) {
        uint32_t cp = cp437_to_unicode(static_cast<uint8_t>(b));
        EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " glyph U+" << std::hex << cp;
        EXPECT_GE(cp, 0x20u) << "byte " << b << " would reach the terminal as a control";
        EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << "byte " << b << " is a C1 control";
    }
    EXPECT_EQ(cp437_to_unicode(0xFB), 0x221Au); // check mark
    EXPECT_EQ(cp437_to_unicode(0xF9), 0x2219u); // centred dot
}

// Legacy text becomes the UTF-8 of each byte's character: ASCII as it is, the upper half
// as its glyph.
TEST(Cp437, LegacyTextConvertsToUtf8ByteByByte)
{
    static const struct {
        const char *cp437;
        const char *utf8;
    } CASES[] = {
        {"plain.txt", "plain.txt"},
        {"caf\x82", "caf\xC3\xA9"},                // e acute
        {"\xC4\xCD", "\xE2\x94\x80\xE2\x95\x90"},  // box drawing
        {"M\x81ller", "M\xC3\xBCller"},
        {"tab\there", "tab\there"},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(utf8_from_cp437(c.cp437), c.utf8) << "input " << c.cp437;
    std::string all;
    for (int b = 0x80; b < 256; b++)
        all += static_cast<char>(b);
    std::string out = utf8_from_cp437(all);
    size_t at = 0;
    for (int b = 0x80; b < 256; b++) {
        uint32_t cp = 0;
        long n = utf8_decode(reinterpret_cast<const uint8_t *>(out.data()) + at, out.size() - at, &cp);
        ASSERT_GT(n, 0) << "byte " << b;
        EXPECT_EQ(cp, cp437_to_unicode(static_cast<uint8_t>(b))) << "byte " << b;
        at += static_cast<size_t>(n);
    }
    EXPECT_EQ(at, out.size());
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
