// UTF-8 text: decoding that keeps raw bytes, terminal widths and shown glyphs, and simple
// case folding for the names of Latin, Greek and Cyrillic scripts.
#include "platform/utext.h"

#include "platform/cp437.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Both ends are inclusive, so a single character has first equal to last. The tables built from
// this type must be sorted and free of overlaps, because in() searches them by halving.
struct Range {
    uint32_t first, last;
};

// East Asian wide and fullwidth characters and the emoji that terminals draw two columns
// wide (the ranges wcwidth implementations agree on).
constexpr Range WIDE[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1AFF0, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202}, {0x1F210, 0x1F23B},
    {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E},
    {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4},
    {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Non-spacing combining marks of the common scripts.
constexpr Range COMBINING[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0902},
    {0x093A, 0x093A}, {0x093C, 0x093C}, {0x0941, 0x0948}, {0x094D, 0x094D}, {0x0951, 0x0957},
    {0x0962, 0x0963}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0x302A, 0x302D}, {0x3099, 0x309A}, {0xFE20, 0xFE2F},
};

// Characters that could reorder a row or hide themselves: bidirectional marks, embeddings,
// overrides and isolates, line and paragraph separators, zero-width and invisible format
// characters, the soft hyphen. Each shows as U+FFFD.
constexpr Range HIDDEN[] = {
    {0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
    {0xE0000, 0xE007F},
};

// Needs a sorted table without overlaps: an entry added out of order would make the search miss
// characters, with no error.
template <size_t N>
bool in(const Range (&table)[N], uint32_t cp)
{
    // Turns away code points outside the whole table without a search. It also means the search
    // below has at least one range starting at or before cp.
    if (cp < table[0].first || cp > table[N - 1].last)
        return false;
    // Finds the first range that starts after cp, so the only range that can hold cp is the one
    // before it. In WIDE, 0x2706 stops at the range starting at 0x270A; the one before ends at
    // 0x2705, so the answer is false.
    const Range *r = std::upper_bound(std::begin(table), std::end(table), cp,
                                      [](uint32_t v, const Range &x) { return v < x.first; });
    return r != std::begin(table) && cp <= (r - 1)->last;
}

// Covers both blocks of selectors. utext_glyph answers 0 for these, which utext_glyph_width counts
// as no column.
bool variation_selector(uint32_t cp)
{
    return (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

// Pairs where the upper case is the even code point and the lower case the odd one after
// it (or the other way round where `odd_upper`).
struct PairRange {
    uint32_t first, last;
    bool odd_upper;
};
// Ranges must start on an upper-case letter and end on a lower-case one. They leave out code
// points whose partner is not next to them, such as 0x0130, 0x0131 and 0x0178, since the parity
// rule in utext_upper_char would give those a wrong partner.
constexpr PairRange PAIRS[] = {
    {0x0100, 0x012F, false}, {0x0132, 0x0137, false}, {0x0139, 0x0148, true},
    {0x014A, 0x0177, false}, {0x0179, 0x017E, true},  {0x0182, 0x0185, false},
    {0x01A0, 0x01A5, false}, {0x01CD, 0x01DC, true},  {0x01DE, 0x01EF, false},
    {0x01F8, 0x021F, false}, {0x0222, 0x0233, false}, {0x0246, 0x024F, false},
    {0x0370, 0x0373, false}, {0x03D8, 0x03EF, false}, {0x0460, 0x0481, false},
    {0x048A, 0x04BF, false}, {0x04C1, 0x04CE, true},  {0x04D0, 0x052F, false},
    {0x1E00, 0x1E95, false}, {0x1EA0, 0x1EFF, false}, {0x2C80, 0x2CE3, false},
    {0xA640, 0xA66D, false}, {0xA680, 0xA69B, false}, {0xA722, 0xA72F, false},
    {0xA732, 0xA76F, false}, {0xA77E, 0xA787, false},
};

} // namespace

// With len 0 the value in *cp is left as it was, so callers loop only while bytes remain.
// Otherwise at least one byte is consumed, which is what makes those loops end.
size_t utext_next(const char *text, size_t len, uint32_t *cp)
{
    if (len == 0)
        return 0;
    if (static_cast<unsigned char>(text[0]) < 0x80) {
        *cp = static_cast<unsigned char>(text[0]);
        return 1;
    }
    uint32_t v = 0;
    long n = utf8_decode(reinterpret_cast<const uint8_t *>(text), len, &v);
    // Zero counts as failure too, since returning it would stall the callers. Only the first byte
    // is given up: a 0xE9 that starts no valid character becomes 0x1100E9, and decoding resumes at
    // the byte after it.
    if (n <= 0) {
        *cp = UTEXT_RAW_BASE + static_cast<uint8_t>(text[0]);
        return 1;
    }
    *cp = v;
    return static_cast<size_t>(n);
}

// Decodes forward from each possible start instead of skipping back over continuation bytes, so
// stray bytes split just as utext_next splits them. For bytes 61 C3 A9 and at 3, offset 0 ends at
// 1 and is refused; offset 1 takes two bytes, ends at 3 and is returned.
size_t utext_prev(const char *text, size_t at)
{
    if (at == 0)
        return 0;
    // The character that ends at `at` starts at most four bytes back: the earliest start
    // whose one character ends exactly there.
    for (size_t s = at > 4 ? at - 4 : 0; s < at; ++s) {
        uint32_t cp = 0;
        if (s + utext_next(text + s, at - s, &cp) == at)
            return s;
    }
    return at - 1;
}

// The inverse of utext_next: 0x1100E9 is written as the single byte 0xE9, so decoding and
// appending a text gives back its bytes.
void utext_append(std::string &out, uint32_t cp)
{
    if (cp >= UTEXT_RAW_BASE && cp < UTEXT_RAW_BASE + 0x100)
        out += static_cast<char>(cp - UTEXT_RAW_BASE);
    else
        utf8_append(out, cp);
}

// Stops at the first raw value. Empty text is valid.
bool utext_valid(const char *text, size_t len)
{
    for (size_t i = 0; i < len;) {
        uint32_t cp = 0;
        i += utext_next(text + i, len - i, &cp);
        if (cp >= UTEXT_RAW_BASE)
            return false;
    }
    return true;
}

// Each invalid byte counts as one character, in step with utext_offset_of.
size_t utext_count(const char *text, size_t len)
{
    size_t n = 0;
    for (size_t i = 0; i < len; ++n) {
        uint32_t cp = 0;
        i += utext_next(text + i, len - i, &cp);
    }
    return n;
}

size_t utext_offset_of(const char *text, size_t len, size_t n)
{
    size_t i = 0;
    for (; i < len && n > 0; --n) {
        uint32_t cp = 0;
        i += utext_next(text + i, len - i, &cp);
    }
    return i;
}

// The order of the tests matters: the cheap ranges come first and the table search last. A result
// of 0 means the character is dropped, so callers must not take it for a character.
uint32_t utext_glyph(uint32_t cp)
{
    if (cp < 0x20 || cp == 0x7F)
        return cp437_to_unicode(static_cast<uint8_t>(cp));
    if (cp < 0x7F)
        return cp;
    // CJK, kana and Hangul hold no control or format character.
    if (cp >= 0x3000 && cp < 0xD800)
        return cp;
    // Raw values and surrogates have no glyph of their own. Surrogates are tested because a cell
    // written directly may hold any number.
    if (cp < 0xA0 || cp >= UTEXT_RAW_BASE || (cp >= 0xD800 && cp <= 0xDFFF))
        return UTEXT_REPLACEMENT;
    if (variation_selector(cp))
        return 0;
    if (in(HIDDEN, cp))
        return UTEXT_REPLACEMENT;
    return cp;
}

bool utext_is_combining(uint32_t cp) { return in(COMBINING, cp); }

// Unlike on the screen, a variation selector is not dropped here: its glyph 0 differs from the
// character, so it becomes '?'. A character of several bytes gives one '?', and combining marks
// stay.
std::string utext_printable(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t n = utext_next(text.data() + i, text.size() - i, &cp);
        if (utext_glyph(cp) == cp)
            out.append(text, i, n);
        else
            out += '?';
        i += n;
    }
    return out;
}

// Expects the result of utext_glyph, not the character itself: a control has to be turned into its
// visible glyph before it is measured.
int utext_glyph_width(uint32_t glyph)
{
    if (glyph == 0)
        return 0;
    if (glyph < 0x300)
        return 1;
    // The ideographs and Hangul syllables: wide, and no mark among them.
    if ((glyph >= 0x4E00 && glyph <= 0x9FFF) || (glyph >= 0xAC00 && glyph <= 0xD7A3))
        return 2;
    // Must come before the WIDE test, because some marks lie inside wide ranges: 0x3099 is within
    // 0x3041 to 0x33FF and would otherwise take two columns.
    if (utext_is_combining(glyph))
        return 0;
    return in(WIDE, glyph) ? 2 : 1;
}

int utext_width(const char *text, size_t len)
{
    int w = 0;
    size_t i = 0;
    // Printable ASCII takes a column a byte.
    while (i < len && static_cast<unsigned char>(text[i]) >= 0x20 && static_cast<unsigned char>(text[i]) < 0x7F)
        ++i;
    // Only the leading run of ASCII is counted this way; from the first other byte on, each
    // character is decoded and measured.
    w = static_cast<int>(i);
    while (i < len) {
        uint32_t cp = 0;
        i += utext_next(text + i, len - i, &cp);
        w += utext_glyph_width(utext_glyph(cp));
    }
    return w;
}

int utext_width(const std::string &text) { return utext_width(text.data(), text.size()); }

size_t utext_fit(const char *text, size_t len, int cols)
{
    int w = 0;
    size_t i = 0;
    while (i < len) {
        uint32_t cp = 0;
        size_t n = utext_next(text + i, len - i, &cp);
        int cw = utext_glyph_width(utext_glyph(cp));
        // The test on cw lets marks through when the columns are already full, so they stay with
        // their base. With cols 3, two letters and a wide character stop after the letters,
        // because 2 + 2 exceeds 3.
        if (cw > 0 && w + cw > cols)
            break;
        w += cw;
        i += n;
    }
    return i;
}

// An offset past the end is cut to the length. One inside a character makes its leading bytes
// decode as raw bytes, each counted as a column.
int utext_col_of(const char *text, size_t len, size_t at)
{
    return utext_width(text, std::min(at, len));
}

// For two wide characters of three bytes each and column 3, the first takes columns 0 and 1 and
// the second would need four, so the answer is offset 3, where the second starts.
size_t utext_offset_at_col(const char *text, size_t len, int col)
{
    // The character covering column `col` starts where the widest start that fits ends.
    return utext_fit(text, len, col);
}

// One character always gives one character, so letters whose capital is a sequence, such as 0xDF,
// stay as they are. The result may need a different number of UTF-8 bytes.
uint32_t utext_upper_char(uint32_t cp)
{
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    if (cp < 0x100) {
        if (cp == 0xB5)
            return 0x39C;
        if (cp == 0xFF)
            return 0x178;
        // The capitals lie 0x20 lower, so 0xE9 gives 0xC9. 0xF7 is the division sign, which sits
        // among the letters but has no case.
        if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
            return cp - 0x20;
        return cp;
    }
    // Most of the code space has no case (CJK, kana, Hangul, symbols): answered at once.
    if ((cp >= 0x0590 && cp < 0x1E00) || (cp >= 0x1F00 && cp < 0x2170) ||
        (cp >= 0x2180 && cp < 0x24D0) || (cp >= 0x24EA && cp < 0x2C80) ||
        (cp >= 0x2CE4 && cp < 0xA640) || (cp >= 0xA788 && cp < 0xFF41) || cp > 0xFF5A)
        return cp;
    // The long s shares its capital with the ASCII s, so a two-byte character can match a one-byte
    // one.
    if (cp == 0x17F)
        return 'S';
    // A mapping added here or below takes effect only if its code point also escapes the early
    // return above.
    for (const PairRange &p : PAIRS) {
        if (cp < p.first || cp > p.last)
            continue;
        bool odd = cp & 1;
        // The lower case is the one whose parity differs from the capital's: 0x0101 gives 0x0100
        // in an ordinary range, and 0x013A gives 0x0139 where the odd one is the capital.
        return odd != p.odd_upper ? cp - 1 : cp;
    }
    // Greek: tonos forms, the final sigma and the symbol variants of letters.
    if (cp == 0x3AC) return 0x386;
    if (cp >= 0x3AD && cp <= 0x3AF) return cp - 37;
    // Has to precede the general range, where subtracting 32 would give 0x3A2 instead of the
    // capital sigma.
    if (cp == 0x3C2) return 0x3A3;
    if (cp >= 0x3B1 && cp <= 0x3CB) return cp - 32;
    if (cp == 0x3CC) return 0x38C;
    if (cp == 0x3CD || cp == 0x3CE) return cp - 63;
    // The symbol forms share a capital with the ordinary letter: 0x3D0 and 0x3B2 both give 0x392,
    // so names using either compare equal.
    switch (cp) {
    case 0x3D0: return 0x392;
    case 0x3D1: return 0x398;
    case 0x3D5: return 0x3A6;
    case 0x3D6: return 0x3A0;
    case 0x3F0: return 0x39A;
    case 0x3F1: return 0x3A1;
    case 0x3F5: return 0x395;
    case 0x3F2: return 0x3F9;
    case 0x3F8: return 0x3F7;
    case 0x3FB: return 0x3FA;
    // The digraphs: the title-case and the small form both have the capital as upper case.
    case 0x1C5: case 0x1C6: return 0x1C4;
    case 0x1C8: case 0x1C9: return 0x1C7;
    case 0x1CB: case 0x1CC: return 0x1CA;
    case 0x1F2: case 0x1F3: return 0x1F1;
    case 0x1F5: return 0x1F4;
    case 0x4CF: return 0x4C0;
    case 0x1E9B: return 0x1E60;
    default: break;
    }
    if (cp >= 0x37B && cp <= 0x37D) return cp + 130;
    if (cp >= 0x430 && cp <= 0x44F) return cp - 32;
    // These letters have their capitals 80 lower, not 32: 0x450 gives 0x400.
    if (cp >= 0x450 && cp <= 0x45F) return cp - 80;
    if (cp >= 0x561 && cp <= 0x586) return cp - 48;
    if (cp >= 0x2170 && cp <= 0x217F) return cp - 16;
    if (cp >= 0x24D0 && cp <= 0x24E9) return cp - 26;
    if (cp >= 0xFF41 && cp <= 0xFF5A) return cp - 32;
    return cp;
}

std::string utext_upper(const char *text, size_t len)
{
    std::string out;
    out.reserve(len);
    for (size_t i = 0; i < len;) {
        uint32_t cp = 0;
        size_t n = utext_next(text + i, len - i, &cp);
        if (cp < 0x80) {
            out += static_cast<char>(utext_upper_char(cp));
        } else {
            uint32_t u = utext_upper_char(cp);
            // Unchanged characters are copied as their original bytes, which also carries raw
            // bytes through.
            if (u == cp)
                out.append(text + i, n);
            else
                utext_append(out, u);
        }
        i += n;
    }
    return out;
}

std::string utext_upper(const std::string &text) { return utext_upper(text.data(), text.size()); }

// A null pointer compares as an empty text. Raw bytes sort after all characters, because their
// values start above the last code point.
int utext_icmp(const char *a, const char *b)
{
    a = a ? a : "";
    b = b ? b : "";
    // ASCII compares byte by byte, as the sort of a large list wants; the first other byte
    // hands the rest to the character comparison (everything before it was one character
    // in both texts).
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        // One non-ASCII byte on either side is enough to leave the loop, before any verdict: an
        // ASCII s against the long s must reach the full mapping, where both become 'S'.
        if (x >= 0x80 || y >= 0x80)
            break;
        unsigned ux = (x >= 'a' && x <= 'z') ? x - 32u : x;
        unsigned uy = (y >= 'a' && y <= 'z') ? y - 32u : y;
        if (ux != uy)
            return ux < uy ? -1 : 1;
        if (x == 0)
            return 0;
    }
    size_t la = std::strlen(a), lb = std::strlen(b);
    size_t i = 0, j = 0;
    while (i < la && j < lb) {
        uint32_t x = 0, y = 0;
        i += utext_next(a + i, la - i, &x);
        j += utext_next(b + j, lb - j, &y);
        x = utext_upper_char(x);
        y = utext_upper_char(y);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // All characters so far were equal, so the text with some left over sorts after the one that
    // ended.
    if (i < la)
        return 1;
    if (j < lb)
        return -1;
    return 0;
}

bool utext_iequal(const std::string &a, const std::string &b)
{
    // Only a shortcut for identical texts. Different sizes do not settle the matter, since
    // upper-casing can change the byte length.
    if (a.size() == b.size() && a == b)
        return true;
    return utext_upper(a) == utext_upper(b);
}

// One invalid byte switches the whole text to code page 437, including any sequences in it that
// are valid UTF-8.
std::string utext_from_unknown(const std::string &text)
{
    return utext_valid(text.data(), text.size()) ? text : utf8_from_cp437(text);
}

// Decides byte by byte, unlike utext_from_unknown, so a text mixing both encodings keeps its valid
// characters. Old bytes that happen to form valid UTF-8, such as C3 A9, are kept as that
// character.
std::string utext_from_legacy(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t n = utext_next(text.data() + i, text.size() - i, &cp);
        if (cp >= UTEXT_RAW_BASE)
            utf8_append(out, cp437_to_unicode(static_cast<uint8_t>(cp - UTEXT_RAW_BASE)));
        else
            out.append(text, i, n);
        i += n;
    }
    return out;
}
