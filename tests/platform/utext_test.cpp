// UTF-8 text: decoding that keeps every byte, widths on the screen, cuts, shown glyphs,
// simple case folding and the reading of legacy code page 437 bytes.
#include "platform/utext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The characters of a text as utext_next decodes them.
std::vector<uint32_t> decode(const std::string &s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        size_t n = utext_next(s.data() + i, s.size() - i, &cp);
        EXPECT_GE(n, 1u) << s;
        i += n;
        out.push_back(cp);
    }
    return out;
}

std::string hex(const std::string &s)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += DIGITS[c >> 4];
        out += DIGITS[c & 15];
        out += ' ';
    }
    return out;
}

constexpr uint32_t raw(uint8_t b) { return UTEXT_RAW_BASE + b; }

TEST(Utext, InvalidBytesDecodeToValuesOfTheirOwnAndRoundTrip)
{
    static const struct {
        std::string text;
        std::vector<uint32_t> chars;
    } CASES[] = {
        {"abc", {'a', 'b', 'c'}},
        {"caf\xC3\xA9", {'c', 'a', 'f', 0xE9}},
        {"\xE4\xB8\x80", {0x4E00}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"a\xFF" "b", {'a', raw(0xFF), 'b'}},
        {"\xC3", {raw(0xC3)}},                               // cut short at the end
        {"\xE4\xB8", {raw(0xE4), raw(0xB8)}},                 // cut short at the end
        {"\xC0\xAF", {raw(0xC0), raw(0xAF)}},                 // overlong slash
        {"\xED\xA0\x80", {raw(0xED), raw(0xA0), raw(0x80)}},  // surrogate
        {"\xF4\x90\x80\x80", {raw(0xF4), raw(0x90), raw(0x80), raw(0x80)}},  // past Unicode
        {"\x80\xC3\xA9", {raw(0x80), 0xE9}},                  // stray continuation byte
        {"\xE2\x82" "x", {raw(0xE2), raw(0x82), 'x'}},
    };
    for (const auto &c : CASES) {
        EXPECT_EQ(decode(c.text), c.chars) << hex(c.text);
        std::string back;
        for (uint32_t cp : c.chars)
            utext_append(back, cp);
        EXPECT_EQ(back, c.text) << hex(c.text);
        bool valid = true;
        for (uint32_t cp : c.chars)
            valid = valid && cp < UTEXT_RAW_BASE;
        EXPECT_EQ(utext_valid(c.text.data(), c.text.size()), valid) << hex(c.text);
        EXPECT_EQ(utext_count(c.text.data(), c.text.size()), c.chars.size()) << hex(c.text);
        // Stepping back from the end meets every character start that stepping forward met.
        std::vector<size_t> starts;
        for (size_t at = c.text.size(); at > 0;) {
            at = utext_prev(c.text.data(), at);
            starts.insert(starts.begin(), at);
        }
        std::vector<size_t> forward;
        for (size_t k = 0; k < c.chars.size(); ++k)
            forward.push_back(utext_offset_of(c.text.data(), c.text.size(), k));
        EXPECT_EQ(starts, forward) << hex(c.text);
    }
    EXPECT_EQ(utext_next("", 0, nullptr), 0u);
}

TEST(Utext, WidthsCountColumns)
{
    static const struct {
        const char *text;
        int width;
    } CASES[] = {
        {"", 0},
        {"abc", 3},
        {"\xE4\xB8\x80\xE4\xBA\x8C", 4},          // CJK: two columns each
        {"\xEA\xB0\x80", 2},                      // Hangul syllable
        {"\xEF\xBC\xA1", 2},                      // fullwidth A
        {"e\xCC\x81", 1},                         // e and a combining acute accent
        {"\xCC\x81", 0},                          // a combining mark alone
        {"\xF0\x9F\x98\x80", 2},                  // emoji
        {"\xE2\x9D\xA4\xEF\xB8\x8F", 1},          // a variation selector takes nothing
        {"\xC3\xA9t\xC3\xA9", 3},
        {"\x1B[31m", 5},                          // ESC shows as a glyph of one column
        {"\xFF\xFE", 2},                          // invalid bytes: one column each
    };
    for (const auto &c : CASES)
        EXPECT_EQ(utext_width(c.text), c.width) << hex(c.text);
}

TEST(Utext, FitNeverSplitsACharacterAndKeepsMarksWithTheirBase)
{
    static const struct {
        const char *text;
        int cols;
        size_t bytes;
    } CASES[] = {
        {"abcdef", 3, 3},
        {"abc", 10, 3},
        {"a\xE4\xB8\x80" "b", 2, 1},          // the wide character would take columns 2-3
        {"a\xE4\xB8\x80" "b", 3, 4},
        {"\xE4\xB8\x80", 1, 0},
        {"e\xCC\x81x", 1, 3},                 // the accent stays with its e
        {"\xC3\xA9\xC3\xA9", 1, 2},
        {"\xF0\x9F\x98\x80z", 1, 0},
        {"\xF0\x9F\x98\x80z", 2, 4},
        {"a\xFF" "b", 2, 2},
        {"abc", 0, 0},
    };
    for (const auto &c : CASES) {
        size_t len = std::string(c.text).size();
        size_t fit = utext_fit(c.text, len, c.cols);
        EXPECT_EQ(fit, c.bytes) << hex(c.text) << " in " << c.cols;
        EXPECT_LE(utext_width(std::string(c.text, fit)), c.cols) << hex(c.text);
    }
    // Columns and offsets agree: the character covering a column starts where its columns do.
    const std::string s = "a\xE4\xB8\x80" "b\xC3\xA9";
    static const struct {
        int col;
        size_t offset;
    } COLS[] = {{0, 0}, {1, 1}, {2, 1}, {3, 4}, {4, 5}, {5, 7}, {9, 7}};
    for (const auto &c : COLS)
        EXPECT_EQ(utext_offset_at_col(s.data(), s.size(), c.col), c.offset) << "col " << c.col;
    EXPECT_EQ(utext_col_of(s.data(), s.size(), 4), 3);
    EXPECT_EQ(utext_col_of(s.data(), s.size(), 7), 5);
}

TEST(Utext, ControlsOverridesAndInvalidBytesShowAsVisibleGlyphs)
{
    static const struct {
        uint32_t cp, glyph;
    } CASES[] = {
        {'A', 'A'},
        {0x1B, 0x2190},     // ESC: the code page's left arrow
        {0x07, 0x2022},     // BEL: the bullet
        {0x0D, 0x266A},     // CR: the note
        {0x7F, 0x2302},     // DEL: the house
        {0x85, UTEXT_REPLACEMENT},    // C1 next line
        {0x9B, UTEXT_REPLACEMENT},    // C1 control sequence introducer
        {0x202E, UTEXT_REPLACEMENT},  // right-to-left override
        {0x202A, UTEXT_REPLACEMENT},  // left-to-right embedding
        {0x2066, UTEXT_REPLACEMENT},  // left-to-right isolate
        {0x200F, UTEXT_REPLACEMENT},  // right-to-left mark
        {0x2028, UTEXT_REPLACEMENT},  // line separator
        {0xFEFF, UTEXT_REPLACEMENT},  // byte order mark
        {raw(0xFF), UTEXT_REPLACEMENT},
        {raw(0x1B), UTEXT_REPLACEMENT},
        {0xFE0F, 0},                  // variation selector: dropped
        {0xE9, 0xE9},
        {0xA0, 0xA0},
        {0x4E00, 0x4E00},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(utext_glyph(c.cp), c.glyph) << std::hex << "U+" << c.cp;
    // No character of the first planes shows as a control the terminal would act on.
    for (uint32_t cp = 0; cp < 0x30000; ++cp) {
        uint32_t g = utext_glyph(cp);
        bool control = (g != 0 && g < 0x20) || (g >= 0x7F && g < 0xA0) ||
                       (g >= 0x202A && g <= 0x202E) || (g >= 0x2066 && g <= 0x2069);
        ASSERT_FALSE(control) << std::hex << "U+" << cp << " shows as U+" << g;
    }
}

// A line printed outside the screen (start-up warnings) keeps its text and shows every
// character that would act on the terminal or hide itself as '?'.
TEST(Utext, PrintableTextKeepsCharactersAndMarksTheRest)
{
    static const struct {
        const char *in, *out;
    } CASES[] = {
        {"C:/srv", "C:/srv"},
        {"M\u00fcller \u65e5\u672c \U0001F600", "M\u00fcller \u65e5\u672c \U0001F600"},
        {"a\x1b[2Jb", "a?[2Jb"},
        {"x\u009b31my", "x?31my"},
        {"\u202eevil", "?evil"},
        {"bad\xff\xfe", "bad??"},
        {"\x7f\t", "??"},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(utext_printable(c.in), c.out) << c.in;
}

TEST(Utext, SimpleCaseFoldingOfLatinGreekAndCyrillic)
{
    static const struct {
        uint32_t lower, upper;
    } CASES[] = {
        {'a', 'A'},     {'z', 'Z'},     {0xE0, 0xC0},   {0xE9, 0xC9},   {0xFE, 0xDE},
        {0xFF, 0x178},  {0xB5, 0x39C},  {0x101, 0x100}, {0x107, 0x106}, {0x10D, 0x10C},
        {0x133, 0x132}, {0x13A, 0x139}, {0x142, 0x141}, {0x148, 0x147}, {0x14B, 0x14A},
        {0x151, 0x150}, {0x153, 0x152}, {0x15B, 0x15A}, {0x161, 0x160}, {0x177, 0x176},
        {0x17A, 0x179}, {0x17C, 0x17B}, {0x17E, 0x17D}, {0x17F, 'S'},   {0x3B1, 0x391},
        {0x3C9, 0x3A9}, {0x3C3, 0x3A3}, {0x3C2, 0x3A3}, {0x3AC, 0x386}, {0x3AD, 0x388},
        {0x3AF, 0x38A}, {0x3CC, 0x38C}, {0x3CD, 0x38E}, {0x3CE, 0x38F}, {0x3CA, 0x3AA},
        {0x430, 0x410}, {0x44F, 0x42F}, {0x451, 0x401}, {0x45F, 0x40F}, {0x463, 0x462},
        {0x491, 0x490}, {0x4C2, 0x4C1}, {0x4CF, 0x4C0}, {0x4D1, 0x4D0}, {0x561, 0x531},
        {0x1E01, 0x1E00}, {0x1EF9, 0x1EF8}, {0xFF41, 0xFF21}, {0x1C6, 0x1C4}, {0x1C5, 0x1C4},
        {0x3F2, 0x3F9}, {0x37B, 0x3FD},
    };
    for (const auto &c : CASES) {
        EXPECT_EQ(utext_upper_char(c.lower), c.upper) << std::hex << "U+" << c.lower;
        EXPECT_EQ(utext_upper_char(c.upper), c.upper) << std::hex << "U+" << c.upper;
    }
    // Left alone: no case, or a mapping that would join letters that folding keeps apart.
    static const uint32_t SAME[] = {'1', '_', 0xD7, 0xF7, 0xDF, 0x131, 0x130, 0x138, 0x4E00,
                                    raw(0xE9), raw('a')};
    for (uint32_t cp : SAME)
        EXPECT_EQ(utext_upper_char(cp), cp) << std::hex << "U+" << cp;
    // ASCII changes exactly as toupper does.
    for (int c = 0; c < 0x80; ++c)
        EXPECT_EQ(utext_upper_char(static_cast<uint32_t>(c)),
                  static_cast<uint32_t>(c >= 'a' && c <= 'z' ? c - 32 : c)) << c;
}

TEST(Utext, CaseBlindOrderIsThatOfUpperCasedCharacters)
{
    static const struct {
        const char *a, *b;
        int order;
    } CASES[] = {
        {"readme.txt", "README.TXT", 0},
        {"a", "B", -1},
        {"B", "a", 1},
        {"_", "a", 1},  // letters compare upper-cased, so "_" (0x5F) follows "A"
        {"abc", "ab", 1},
        {"z", "\xC3\xA9", -1},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},
        {"\xCF\x82", "\xCE\xA3", 0},
        {"\xD0\xB0", "\xD0\xB1", -1},
        {nullptr, "", 0},
    };
    for (const auto &c : CASES) {
        int got = utext_icmp(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.order) << (c.a ? c.a : "(null)") << " / " << c.b;
    }
}

TEST(Utext, NamesCompareWithoutRegardToCase)
{
    static const struct {
        const char *a, *b;
        int order;  // the sign of utext_icmp(a, b)
    } CASES[] = {
        {"readme.txt", "README.TXT", 0},
        {"abc", "abd", -1},
        {"quiz.zip", "QUIZ.ZIP", 0},                      // the last letter folds too
        {"ab", "abc", -1},
        {"_x", "ax", 1},                                  // letters compare upper-cased: before "_"
        {"\xC3\xA4rger", "\xC3\x84RGER", 0},               // ä Ä
        {"\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x8C\xCE\xA3", 0},  // final sigma
        {"\xCF\x83", "\xCF\x82", 0},                       // both sigmas
        {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2", 0},
        {"\xC5\x82\xC3\xB3" "d\xC5\xBA", "\xC5\x81\xC3\x93" "D\xC5\xB9", 0},  // łódź
        {"z", "\xC3\xA4", -1},                            // ASCII before the rest
        {"a\xFF", "A\xFF", 0},
        {"a\xFF", "a\xFE", 1},                            // raw bytes stay apart
        {"\xC3\xA9", "\xC3", -1},                          // a character before a raw byte
        {"stra\xC3\x9F" "e", "STRASSE", 1},               // no simple mapping joins them
        {"", "", 0},
    };
    for (const auto &c : CASES) {
        int got = utext_icmp(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.order) << hex(c.a) << "/ " << hex(c.b);
        int back = utext_icmp(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.order) << hex(c.b) << "/ " << hex(c.a);
        EXPECT_EQ(utext_iequal(c.a, c.b), c.order == 0) << hex(c.a) << "/ " << hex(c.b);
        EXPECT_EQ(utext_upper(std::string(c.a)) == utext_upper(std::string(c.b)), c.order == 0)
            << hex(c.a);
    }
    EXPECT_EQ(utext_upper(std::string("Mixed Case-1.txt")), "MIXED CASE-1.TXT");
    EXPECT_EQ(utext_upper(std::string("a\xFF\xC3\xA9")), "A\xFF\xC3\x89");
    EXPECT_EQ(utext_icmp(nullptr, ""), 0);
}

TEST(Utext, LegacyBytesReadAsCodePage437AndUtf8Stays)
{
    static const struct {
        std::string in, out;
    } CASES[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},          // valid UTF-8 stays
        {"caf\x82", "caf\xC3\xA9"},              // 0x82 is the code page's e acute
        {"\xC4\xCD", "\xE2\x94\x80\xE2\x95\x90"},  // box drawing
        {"\x82\xC3\xA9", "\xC3\xA9\xC3\xA9"},    // both in one line
        {"\xFF", "\xC2\xA0"},
        {"tab\there", "tab\there"},
    };
    for (const auto &c : CASES) {
        std::string got = utext_from_legacy(c.in);
        EXPECT_EQ(got, c.out) << hex(c.in);
        EXPECT_TRUE(utext_valid(got.data(), got.size())) << hex(c.in);
    }
}

}  // namespace
