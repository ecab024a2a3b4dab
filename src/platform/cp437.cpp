// Code page 437 to Unicode and back, and the conversion of host UTF-8 text to internal code
// page 437 text at the platform boundary.
#include "platform/cp437.h"

#include "platform/dos.h"

#include <string>

// Glyphs of the control bytes 0x00-0x1F; 0x7F is the house.
static const uint16_t CONTROL_GLYPHS[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// The upper half, 0x80-0xFF.
static const uint16_t HIGH_GLYPHS[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// This is also the real code of the black square (U+25A0), so once text is converted, a replaced
// character and a genuine square look the same.
constexpr uint8_t CP437_UNKNOWN = 0xFE;

uint32_t cp437_to_unicode(uint8_t byte)
{
    if (byte < 0x20)
        return CONTROL_GLYPHS[byte];
    // Must come before the ASCII test below, which would otherwise return 0x7F as the DEL control
    // code.
    if (byte == 0x7F)
        return 0x2302;
    if (byte < 0x80)
        return byte;
    return HIGH_GLYPHS[byte - 0x80];
}

int cp437_from_unicode(uint32_t cp)
{
    if (cp >= 0x20 && cp < 0x7F)
        return static_cast<int>(cp);
    if (cp == 0x2302)
        return 0x7F;
    // Starts at 1 because entry 0 is a blank, which the ASCII test has already answered as 0x20;
    // the result is therefore never 0.
    for (int i = 1; i < 32; i++)
        if (CONTROL_GLYPHS[i] == cp)
            return i;
    for (int i = 0; i < 128; i++)
        if (HIGH_GLYPHS[i] == cp)
            return 0x80 + i;
    return -1;
}

// `*cp` is written only when the result is positive, so a caller must not rely on it after 0 or
// -1.
long utf8_decode(const uint8_t *buf, size_t len, uint32_t *cp)
{
    if (len == 0)
        return 0;
    uint8_t c = buf[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t n;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards would pass
    // U+10FFFF, so both are refused here; this is why two-byte forms need no range check later.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    else return -1;
    // The shift leaves the lead byte's payload bits: mask 0x1F for n = 2, 0x0F for 3, 0x07 for 4.
    // For E2 82 AC, v goes 0x02, 0x82, 0x20AC.
    uint32_t v = c & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        // Tested before the byte is read, which keeps the loop inside `len`.
        if (i >= len)
            return 0;
        if ((buf[i] & 0xC0) != 0x80)
            return -1;
        v = (v << 6) | (buf[i] & 0x3F);
    }
    // Refuses overlong three- and four-byte forms, values past Unicode and UTF-16 surrogates.
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
        (v >= 0xD800 && v <= 0xDFFF))
        return -1;
    *cp = v;
    return static_cast<long>(n);
}

uint32_t cp437_cell_glyph(uint8_t byte)
{
    uint32_t cp = cp437_to_unicode(byte);
    // The C1 bound is exact: byte 0xFF maps to U+00A0, just past that range, and is kept.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        cp = ' ';
    return cp;
}

std::string cp437_from_utf8(const std::string &utf8)
{
    std::string out;
    // Each step consumes at least one byte and adds exactly one, so the result never outgrows this
    // reservation.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        long len = utf8_decode(reinterpret_cast<const uint8_t *>(utf8.data()) + i,
                               utf8.size() - i, &cp);
        // A cut-off E2 82 at the end gives two unknown bytes, one for each pass.
        if (len <= 0) {
            // Invalid or cut short at the end: one byte is unknown.
            out += static_cast<char>(CP437_UNKNOWN);
            i++;
            continue;
        }
        i += static_cast<size_t>(len);
        if (cp < 0x80) {
            // ASCII, control bytes included, passes as it is so the name round-trips.
            out += static_cast<char>(cp);
            continue;
        }
        // Only the upper half is taken from the glyph table: a smiley in a host name is
        // not the control byte 0x01.
        int b = cp437_from_unicode(cp);
        // U+00E9 gives 0x82 and is kept; -1 (no glyph), 0x01 for U+263A and 0x7F for the house all
        // fall below 0x80 and become the unknown byte.
        out += static_cast<char>(b >= 0x80 ? b : CP437_UNKNOWN);
    }
    return out;
}

// The value is encoded unchecked, so the caller must pass a valid code point.
void utf8_append(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+2592 becomes E2 96 92: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8_from_cp437(const std::string &cp437)
{
    std::string out;
    // Only a starting size: an upper-half byte grows to two or three bytes.
    out.reserve(cp437.size());
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and pass
    // the ASCII test.
    for (unsigned char c : cp437) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            utf8_append(out, HIGH_GLYPHS[c - 0x80]);
    }
    return out;
}
