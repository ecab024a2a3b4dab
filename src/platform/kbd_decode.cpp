// The key decoder: terminal input bytes (xterm CSI and SS3 forms with modifier parameters,
// the Linux console's forms, ESC-prefixed Alt keys, bracketed paste, the kitty keyboard
// protocol and SGR mouse reports) into PC keystrokes and mouse events. A key's scan code
// comes from its identity through one table per shift state, never from the bytes.
#include "platform/kbd.h"

#include "platform/cp437.h"

#include <cstdlib>

namespace {

// Keys without a character of their own.
enum KeyId : uint8_t {
    K_F1, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_F9, K_F10, K_F11, K_F12,
    K_HOME, K_UP, K_PGUP, K_LEFT, K_CENTER, K_RIGHT, K_END, K_DOWN, K_PGDN, K_INS, K_DEL,
    K_TAB, K_BACKSPACE, K_ENTER, K_ESC,
    K_COUNT
};

struct PcKey {
    uint8_t ch;
    uint8_t scan;
};

constexpr uint8_t X = 0xE0; // the separate cursor keys report E0h as their character

const PcKey KEYS_NORMAL[K_COUNT] = {
    {0, 59}, {0, 60}, {0, 61}, {0, 62}, {0, 63}, {0, 64}, {0, 65}, {0, 66}, {0, 67}, {0, 68},
    {0, 133}, {0, 134},
    {X, 71}, {X, 72}, {X, 73}, {X, 75}, {0, 76}, {X, 77}, {X, 79}, {X, 80}, {X, 81}, {X, 82},
    {X, 83},
    {9, 15}, {8, 14}, {13, 28}, {27, 1},
};
const PcKey KEYS_SHIFT[K_COUNT] = {
    {0, 84}, {0, 85}, {0, 86}, {0, 87}, {0, 88}, {0, 89}, {0, 90}, {0, 91}, {0, 92}, {0, 93},
    {0, 135}, {0, 136},
    {X, 71}, {X, 72}, {X, 73}, {X, 75}, {0, 76}, {X, 77}, {X, 79}, {X, 80}, {X, 81}, {X, 82},
    {X, 83},
    {0, 15}, {8, 14}, {13, 28}, {27, 1},
};
const PcKey KEYS_CTRL[K_COUNT] = {
    {0, 94}, {0, 95}, {0, 96}, {0, 97}, {0, 98}, {0, 99}, {0, 100}, {0, 101}, {0, 102},
    {0, 103}, {0, 137}, {0, 138},
    {X, 119}, {X, 141}, {X, 132}, {X, 115}, {0, 143}, {X, 116}, {X, 117}, {X, 145}, {X, 118},
    {X, 146}, {X, 147},
    {0, 148}, {127, 14}, {10, 28}, {27, 1},
};
const PcKey KEYS_ALT[K_COUNT] = {
    {0, 104}, {0, 105}, {0, 106}, {0, 107}, {0, 108}, {0, 109}, {0, 110}, {0, 111},
    {0, 112}, {0, 113}, {0, 139}, {0, 140},
    {0, 151}, {0, 152}, {0, 153}, {0, 155}, {0, 76}, {0, 157}, {0, 159}, {0, 160}, {0, 161},
    {0, 162}, {0, 163},
    {0, 165}, {0, 14}, {0, 28}, {0, 1},
};

// Scan code of the US key that types an ASCII character (unshifted or shifted).
uint8_t ascii_scan(uint8_t c)
{
    static const char ROW_Q[] = "qwertyuiop";   // 16..25
    static const char ROW_A[] = "asdfghjkl";    // 30..38
    static const char ROW_Z[] = "zxcvbnm";      // 44..50
    static const char SHIFTED_DIGITS[] = "!@#$%^&*()"; // on the keys 2..11
    if (c >= 'A' && c <= 'Z')
        c = static_cast<uint8_t>(c - 'A' + 'a');
    for (int i = 0; ROW_Q[i]; ++i)
        if (ROW_Q[i] == c)
            return static_cast<uint8_t>(16 + i);
    for (int i = 0; ROW_A[i]; ++i)
        if (ROW_A[i] == c)
            return static_cast<uint8_t>(30 + i);
    for (int i = 0; ROW_Z[i]; ++i)
        if (ROW_Z[i] == c)
            return static_cast<uint8_t>(44 + i);
    if (c >= '1' && c <= '9')
        return static_cast<uint8_t>(c - '1' + 2);
    if (c == '0')
        return 11;
    for (int i = 0; SHIFTED_DIGITS[i]; ++i)
        if (SHIFTED_DIGITS[i] == c)
            return static_cast<uint8_t>(2 + i);
    switch (c) {
    case '-': case '_': return 12;
    case '=': case '+': return 13;
    case '[': case '{': return 26;
    case ']': case '}': return 27;
    case ';': case ':': return 39;
    case '\'': case '"': return 40;
    case '`': case '~': return 41;
    case '\\': case '|': return 43;
    case ',': case '<': return 51;
    case '.': case '>': return 52;
    case '/': case '?': return 53;
    case ' ': return 57;
    default: return 0;
    }
}

// A key before it is turned into a PC keystroke: either a named key or a character.
struct RawKey {
    bool is_char;
    KeyId id;
    uint32_t cp;
    uint16_t mods;
};

RawKey named(KeyId id, uint16_t mods = 0) { return RawKey{false, id, 0, mods}; }
RawKey chr(uint32_t cp, uint16_t mods = 0) { return RawKey{true, K_COUNT, cp, mods}; }

// Turns a key into (character, scan code), and for a character beyond ASCII into
// KBD_CHAR_WIDE and its code point in *uch; false when it has no PC keystroke.
bool resolve(RawKey k, PcKey *out, uint32_t *uch)
{
    bool alt = k.mods & KMOD_ALT, ctrl = k.mods & KMOD_CTRL, shift = k.mods & KMOD_SHIFT;
    *uch = 0;
    if (!k.is_char) {
        const PcKey *table = alt ? KEYS_ALT : ctrl ? KEYS_CTRL : shift ? KEYS_SHIFT : KEYS_NORMAL;
        *out = table[k.id];
        return true;
    }
    uint32_t c = k.cp;
    if (c >= 0x80) {
        // Any character beyond ASCII types itself, whatever the modifiers; C1 controls and
        // values beyond Unicode are no characters and are dropped.
        if (c <= 0x9F || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        *out = PcKey{KBD_CHAR_WIDE, 0};
        *uch = c;
        return true;
    }
    if (c < 0x20 || c == 0x7F)
        return false;
    uint8_t a = static_cast<uint8_t>(c);
    if (alt) {
        if (a == ' ')
            *out = PcKey{' ', 57};
        else if (a >= '1' && a <= '9')
            *out = PcKey{0, static_cast<uint8_t>(120 + a - '1')};
        else if (a == '0')
            *out = PcKey{0, 129};
        else if (a == '-')
            *out = PcKey{0, 130};
        else if (a == '=')
            *out = PcKey{0, 131};
        else
            *out = PcKey{0, ascii_scan(a)};
        return out->scan != 0;
    }
    if (ctrl) {
        uint8_t lower = (a >= 'A' && a <= 'Z') ? static_cast<uint8_t>(a + 32) : a;
        if (lower >= 'a' && lower <= 'z') {
            *out = PcKey{static_cast<uint8_t>(lower & 0x1F), ascii_scan(lower)};
            return true;
        }
        switch (a) {
        case '@': case '2': *out = PcKey{0, 3}; return true;
        case '[': *out = PcKey{27, 26}; return true;
        case '\\': *out = PcKey{28, 43}; return true;
        case ']': *out = PcKey{29, 27}; return true;
        case '^': case '6': *out = PcKey{30, 7}; return true;
        case '-': case '_': *out = PcKey{31, 12}; return true;
        default: break; // other characters with Ctrl type themselves
        }
    }
    if (shift && a >= 'a' && a <= 'z')
        a = static_cast<uint8_t>(a - 32);
    *out = PcKey{a, ascii_scan(a)};
    return true;
}

// Maps a single byte below 80h (outside a sequence) to a key.
RawKey byte_key(uint8_t b)
{
    switch (b) {
    case 0x00: return chr('@', KMOD_CTRL);
    case 0x08: case 0x7F: return named(K_BACKSPACE);
    case 0x09: return named(K_TAB);
    case 0x0A: return named(K_ENTER, KMOD_CTRL);
    case 0x0D: return named(K_ENTER);
    case 0x1B: return named(K_ESC);
    case 0x1C: return chr('\\', KMOD_CTRL);
    case 0x1D: return chr(']', KMOD_CTRL);
    case 0x1E: return chr('^', KMOD_CTRL);
    case 0x1F: return chr('_', KMOD_CTRL);
    default: break;
    }
    if (b < 0x20)
        return chr(static_cast<uint32_t>('a' + b - 1), KMOD_CTRL);
    return chr(b);
}

// A parsed control sequence: up to 8 parameters of up to 4 colon-separated parts.
constexpr int MAX_PARAMS = 8;
constexpr int MAX_SUB = 4;
constexpr size_t MAX_SEQ = 256; // longer sequences are dropped as garbage

struct Csi {
    uint8_t priv;      // '<', '=', '>', '?' or 0
    uint8_t inter;     // last intermediate byte or 0
    uint8_t final;
    int count;         // parameters seen
    uint32_t p[MAX_PARAMS][MAX_SUB];
    bool has[MAX_PARAMS][MAX_SUB];
};

uint32_t param(const Csi &c, int i, uint32_t dflt, int sub = 0)
{
    if (i >= c.count || !c.has[i][sub])
        return dflt;
    return c.p[i][sub];
}

// Result of the inner decoder: bytes used (0 = incomplete), an event kind and the key.
struct Inner {
    size_t used;
    KbdEventKind kind;
    RawKey key;
    KbdEvent ev;       // for the kinds other than KEY
};

Inner make_none(size_t used)
{
    Inner r{};
    r.used = used;
    r.kind = KBD_EV_NONE;
    return r;
}

Inner make_key(size_t used, RawKey key)
{
    Inner r{};
    r.used = used;
    r.kind = KBD_EV_KEY;
    r.key = key;
    return r;
}

// Modifier bits from an xterm/kitty modifier parameter (1 + bits); kitty's Meta counts as
// Alt, Super and Hyper are ignored.
uint16_t mods_from_param(uint32_t m)
{
    if (m < 1)
        return 0;
    uint32_t bits = m - 1;
    uint16_t r = static_cast<uint16_t>(bits & (KMOD_SHIFT | KMOD_ALT | KMOD_CTRL | KMOD_CAPS | KMOD_NUM));
    if (bits & 0x20)
        r |= KMOD_ALT;
    return r;
}

// The key of a "CSI number ~" sequence.
bool tilde_key(uint32_t n, RawKey *k)
{
    switch (n) {
    case 1: case 7: *k = named(K_HOME); return true;
    case 2: *k = named(K_INS); return true;
    case 3: *k = named(K_DEL); return true;
    case 4: case 8: *k = named(K_END); return true;
    case 5: *k = named(K_PGUP); return true;
    case 6: *k = named(K_PGDN); return true;
    case 11: case 12: case 13: case 14: case 15:
        *k = named(static_cast<KeyId>(K_F1 + (n - 11))); return true;
    case 17: case 18: case 19: case 20: case 21:
        *k = named(static_cast<KeyId>(K_F6 + (n - 17))); return true;
    case 23: *k = named(K_F11); return true;
    case 24: *k = named(K_F12); return true;
    // F13-F20 are Shift+F3 .. Shift+F10 on the Linux console and in legacy xterm.
    case 25: case 26: *k = named(static_cast<KeyId>(K_F3 + (n - 25)), KMOD_SHIFT); return true;
    case 28: case 29: *k = named(static_cast<KeyId>(K_F5 + (n - 28)), KMOD_SHIFT); return true;
    case 31: case 32: case 33: case 34:
        *k = named(static_cast<KeyId>(K_F7 + (n - 31)), KMOD_SHIFT); return true;
    default: return false;
    }
}

// The key of a letter final (CSI or SS3).
bool letter_key(uint8_t f, RawKey *k)
{
    switch (f) {
    case 'A': *k = named(K_UP); return true;
    case 'B': *k = named(K_DOWN); return true;
    case 'C': *k = named(K_RIGHT); return true;
    case 'D': *k = named(K_LEFT); return true;
    case 'E': case 'G': *k = named(K_CENTER); return true;
    case 'H': *k = named(K_HOME); return true;
    case 'F': *k = named(K_END); return true;
    case 'P': *k = named(K_F1); return true;
    case 'Q': *k = named(K_F2); return true;
    case 'R': *k = named(K_F3); return true;
    case 'S': *k = named(K_F4); return true;
    case 'Z': *k = named(K_TAB, KMOD_SHIFT); return true;
    // rxvt: Shift+cursor as lower-case finals.
    case 'a': *k = named(K_UP, KMOD_SHIFT); return true;
    case 'b': *k = named(K_DOWN, KMOD_SHIFT); return true;
    case 'c': *k = named(K_RIGHT, KMOD_SHIFT); return true;
    case 'd': *k = named(K_LEFT, KMOD_SHIFT); return true;
    default: return false;
    }
}

// The key of a kitty key number (CSI number u).
bool kitty_key(uint32_t n, RawKey *k)
{
    switch (n) {
    case 27: *k = named(K_ESC); return true;
    case 13: case 57414: *k = named(K_ENTER); return true;
    case 9: *k = named(K_TAB); return true;
    case 127: case 8: *k = named(K_BACKSPACE); return true;
    case 57417: *k = named(K_LEFT); return true;
    case 57418: *k = named(K_RIGHT); return true;
    case 57419: *k = named(K_UP); return true;
    case 57420: *k = named(K_DOWN); return true;
    case 57421: *k = named(K_PGUP); return true;
    case 57422: *k = named(K_PGDN); return true;
    case 57423: *k = named(K_HOME); return true;
    case 57424: *k = named(K_END); return true;
    case 57425: *k = named(K_INS); return true;
    case 57426: *k = named(K_DEL); return true;
    case 57427: *k = named(K_CENTER); return true;
    default: break;
    }
    if (n >= 57399 && n <= 57408) { *k = chr('0' + (n - 57399)); return true; }
    static const char KEYPAD[] = "./*-+\r="; // 57409 .. 57415 (57414 handled above)
    if (n >= 57409 && n <= 57415) { *k = chr(static_cast<uint8_t>(KEYPAD[n - 57409])); return true; }
    if (n == 57416) { *k = chr(','); return true; }
    if (n >= 0x20 && n < 57344 && !(n >= 0xD800 && n <= 0xDFFF)) { *k = chr(n); return true; }
    return false;
}

bool is_kitty_modifier(uint32_t n)
{
    return (n >= 57441 && n <= 57454) || (n >= 57358 && n <= 57360);
}

// SGR mouse report: CSI < b ; x ; y M (press, motion) or m (release).
Inner mouse_event(size_t used, uint32_t b, uint32_t x, uint32_t y, bool release_final)
{
    if (b & 64) {
        // The wheel scrolls like the cursor keys; sideways scrolling (66, 67) and other
        // extra buttons are ignored.
        if ((b & 128) || (b & 3) >= 2)
            return make_none(used);
        if (release_final)
            return make_none(used);
        return make_key(used, named((b & 1) ? K_DOWN : K_UP));
    }
    if (b & 128)
        return make_none(used);
    Inner r = make_none(used);
    r.kind = KBD_EV_MOUSE;
    static const int8_t BUTTON[4] = {0, 2, 1, -1}; // terminal left, middle, right, none
    r.ev.kind = KBD_EV_MOUSE;
    r.ev.button = BUTTON[b & 3];
    if (release_final)
        r.ev.action = KBD_MOUSE_RELEASE;
    else if (b & 32)
        r.ev.action = KBD_MOUSE_MOTION;
    else if ((b & 3) == 3)
        r.ev.action = KBD_MOUSE_RELEASE; // legacy report: release of some button
    else
        r.ev.action = KBD_MOUSE_PRESS;
    auto cell = [](uint32_t v) -> int16_t { return static_cast<int16_t>(v < 1 ? 0 : v > 32767 ? 32766 : v - 1); };
    r.ev.col = cell(x);
    r.ev.row = cell(y);
    return r;
}

// Linux console F1-F5: ESC [ [ A .. E.
Inner decode_console_fkey(const uint8_t *buf, size_t len, bool final)
{
    if (len < 4)
        return final ? make_none(3) : make_none(0);
    if (buf[3] >= 'A' && buf[3] <= 'E')
        return make_key(4, named(static_cast<KeyId>(K_F1 + (buf[3] - 'A'))));
    return make_none(4);
}

// Takes one parameter byte (a digit, ';' or ':') into the sequence; parameters and parts
// beyond the limits are counted but not kept.
void csi_param_byte(Csi &c, int &sub, uint8_t b)
{
    if (c.count == 0)
        c.count = 1;
    if (b == ';') {
        ++c.count;
        sub = 0;
    } else if (b == ':') {
        ++sub;
    } else if (c.count <= MAX_PARAMS && sub < MAX_SUB) {
        uint32_t &v = c.p[c.count - 1][sub];
        if (v < 10000000)
            v = v * 10 + (b - '0');
        c.has[c.count - 1][sub] = true;
    }
}

// The bytes ran out at `i` before a final byte: wait for more, or once none will come take
// "ESC [" alone as Alt+[ and drop anything longer; an overlong sequence is dropped at once.
Inner csi_cut_short(size_t i, size_t len, bool final)
{
    if (i >= MAX_SEQ)
        return make_none(i);
    if (!final)
        return make_none(0);
    if (len == 2)
        return make_key(2, chr('[', KMOD_ALT));
    return make_none(len);
}

// Parses "ESC [ ..." into `c`, up to and with its final byte. True when a whole sequence
// is there (`out.used` is its length); else `out` is the result to return as it stands.
bool parse_csi(const uint8_t *buf, size_t len, bool final, Csi &c, Inner &out)
{
    size_t i = 2;
    if (i < len && buf[i] >= 0x3C && buf[i] <= 0x3F)
        c.priv = buf[i++];
    int sub = 0;
    bool any = false;
    for (;; ++i) {
        if (i >= len || i >= MAX_SEQ) {
            out = csi_cut_short(i, len, final);
            return false;
        }
        uint8_t b = buf[i];
        bool param_byte = (b >= '0' && b <= '9') || b == ';' || b == ':';
        if (param_byte && !c.inter) {
            csi_param_byte(c, sub, b);
            any = true;
        } else if (b >= 0x20 && b <= 0x2F) {
            c.inter = b;
            // rxvt ends Shift+Ins and the like with '$', an intermediate byte.
            if (b == '$' && any && c.priv == 0) {
                c.final = '$';
                ++i;
                break;
            }
        } else if (b >= 0x40 && b <= 0x7E) {
            c.final = b;
            ++i;
            break;
        } else {
            // A byte that cannot be in a sequence: drop what came before it.
            out = make_none(i);
            return false;
        }
    }
    if (c.count > MAX_PARAMS)
        c.count = MAX_PARAMS;
    out = make_none(i);
    return true;
}

// Legacy mouse report: CSI M and three bytes after the `used` bytes of "ESC [ M".
Inner decode_legacy_mouse(const uint8_t *buf, size_t len, size_t used, bool final)
{
    if (len < used + 3)
        return final ? make_none(len) : make_none(0);
    uint32_t b = buf[used] >= 32 ? buf[used] - 32u : 3u;
    uint32_t x = buf[used + 1] >= 32 ? buf[used + 1] - 32u : 1u;
    uint32_t y = buf[used + 2] >= 32 ? buf[used + 2] - 32u : 1u;
    return mouse_event(used + 3, b, x, y, false);
}

// CSI ? ... : the terminal's replies to the kitty protocol query and to the
// device-attributes request.
Inner decode_reply(const Csi &c, size_t used)
{
    Inner r = make_none(used);
    if (c.final == 'u') {
        r.kind = r.ev.kind = KBD_EV_KITTY_FLAGS;
        r.ev.value = param(c, 0, 0);
    } else if (c.final == 'c') {
        r.kind = r.ev.kind = KBD_EV_DEVICE_ATTR;
    }
    return r;
}

// The start (200) or end (201) of a bracketed paste; the caller opens or closes it.
Inner paste_marker(size_t used, uint32_t n)
{
    Inner r = make_none(used);
    r.ev.value = n;
    r.ev.kind = KBD_EV_NONE;
    r.ev.key_number = n;
    return r;
}

// rxvt's finals after a key number carry modifiers of their own.
uint16_t tilde_final_mods(uint8_t final)
{
    switch (final) {
    case '^': return KMOD_CTRL;
    case '@': return KMOD_CTRL | KMOD_SHIFT;
    case '$': return KMOD_SHIFT;
    default: return 0;
    }
}

// kitty: a modifier or lock key pressed or released (event type 3 is the release).
Inner kitty_modifier_event(size_t used, uint32_t n, uint32_t event_type, uint16_t mods)
{
    Inner r = make_none(used);
    r.kind = r.ev.kind = KBD_EV_MODIFIER;
    r.ev.key_number = n;
    r.ev.release = event_type == 3;
    r.ev.mods = mods;
    r.ev.locks_known = true;
    return r;
}

// kitty: the character a key typed, from the text parameter, the shifted key or Caps Lock;
// a Shift that was used up by the character is taken off the modifiers.
void kitty_typed_char(const Csi &c, RawKey *k, uint16_t *mods)
{
    uint32_t shifted = param(c, 0, 0, 1);
    uint32_t text = param(c, 2, 0);
    if (text >= 0x20 && !(*mods & (KMOD_CTRL | KMOD_ALT))) {
        k->cp = text;
        *mods &= static_cast<uint16_t>(~KMOD_SHIFT);
    } else if ((*mods & KMOD_SHIFT) && shifted >= 0x20) {
        k->cp = shifted;
        *mods &= static_cast<uint16_t>(~KMOD_SHIFT);
    } else if ((*mods & KMOD_CAPS) && !(*mods & KMOD_SHIFT) && k->cp >= 'a' && k->cp <= 'z') {
        k->cp -= 32; // Caps Lock types capitals without Shift being held
    }
}

// A key sequence: CSI number ~ (and rxvt's ^ @ $), kitty's CSI number u, or CSI letter.
Inner decode_csi_key(const Csi &c, size_t used)
{
    uint32_t modp = param(c, 1, 1);
    uint32_t event_type = param(c, 1, 1, 1);
    uint16_t mods = mods_from_param(modp);
    RawKey k{};
    switch (c.final) {
    case '~': case '^': case '@': case '$': {
        uint32_t n = param(c, 0, 0);
        if (n == 200 || n == 201)
            return paste_marker(used, n);
        if (!tilde_key(n, &k))
            return make_none(used);
        mods |= tilde_final_mods(c.final);
        break;
    }
    case 'u': {
        uint32_t n = param(c, 0, 0);
        if (is_kitty_modifier(n))
            return kitty_modifier_event(used, n, event_type, mods);
        if (!kitty_key(n, &k))
            return make_none(used);
        if (k.is_char)
            kitty_typed_char(c, &k, &mods);
        break;
    }
    default:
        if (!letter_key(c.final, &k))
            return make_none(used);
        break;
    }
    if (event_type == 3)
        return make_none(used); // kitty key release
    k.mods |= mods;
    Inner r = make_key(used, k);
    r.ev.locks_known = c.final == 'u' || (modp > 1 && (modp - 1) & (KMOD_CAPS | KMOD_NUM));
    return r;
}

// Parses "ESC [ ..." starting at buf[0] == ESC. `final` means no more bytes will come.
Inner decode_csi(const uint8_t *buf, size_t len, bool final)
{
    if (len >= 3 && buf[2] == '[')
        return decode_console_fkey(buf, len, final);
    Csi c{};
    Inner parsed;
    if (!parse_csi(buf, len, final, c, parsed))
        return parsed;
    size_t used = parsed.used;
    if (c.final == 'M' && c.priv == 0 && c.count == 0 && c.inter == 0)
        return decode_legacy_mouse(buf, len, used, final);
    if (c.priv == '<') {
        if ((c.final == 'M' || c.final == 'm') && c.count >= 3)
            return mouse_event(used, param(c, 0, 0), param(c, 1, 1), param(c, 2, 1), c.final == 'm');
        return make_none(used);
    }
    if (c.priv == '?')
        return decode_reply(c, used);
    if (c.priv != 0 || (c.inter != 0 && c.final != '$'))
        return make_none(used);
    return decode_csi_key(c, used);
}

// Parses "ESC O x" (application cursor and keypad keys).
Inner decode_ss3(const uint8_t *buf, size_t len, bool final)
{
    size_t i = 2;
    uint32_t m = 0;
    while (i < len && i < 8 && buf[i] >= '0' && buf[i] <= '9')
        m = m * 10 + (buf[i++] - '0');
    if (i >= len) {
        if (!final)
            return make_none(0);
        if (len == 2)
            return make_key(2, chr('O', KMOD_ALT));
        return make_none(len);
    }
    uint8_t f = buf[i++];
    if (f < 0x20 || f >= 0x7F)
        return make_key(2, chr('O', KMOD_ALT)); // Alt+O, and the byte after it stays
    uint16_t mods = mods_from_param(m);
    RawKey k{};
    if (letter_key(f, &k)) {
        k.mods |= mods;
        return make_key(i, k);
    }
    if (f == 'M')
        return make_key(i, named(K_ENTER, mods));
    static const char KEYPAD[] = "*+,-./0123456789"; // SS3 j .. y
    if (f >= 'j' && f <= 'y')
        return make_key(i, chr(static_cast<uint8_t>(KEYPAD[f - 'j'])));
    if (f == 'X')
        return make_key(i, chr('='));
    return make_none(i);
}

Inner decode_one(const uint8_t *buf, size_t len, bool final);

// ESC and what follows it.
Inner decode_escape(const uint8_t *buf, size_t len, bool final)
{
    if (len < 2)
        return final ? make_key(1, named(K_ESC)) : make_none(0);
    uint8_t b = buf[1];
    if (b == '[')
        return decode_csi(buf, len, final);
    if (b == 'O')
        return decode_ss3(buf, len, final);
    if (b == 0x1B) {
        // A third ESC: the first is the Esc key alone, so a run of them is taken one byte
        // at a time and the nesting below stays one level deep.
        if (len >= 3 && buf[2] == 0x1B)
            return make_key(1, named(K_ESC));
        // ESC ESC: Alt with a sequence (ESC ESC [ A) or Alt+Esc.
        Inner inner = decode_escape(buf + 1, len - 1, final);
        if (inner.used == 0)
            return inner;
        if (inner.kind == KBD_EV_KEY) {
            inner.key.mods |= KMOD_ALT;
            inner.used += 1;
            return inner;
        }
        // Not a key after the second ESC: the first one is the Esc key alone.
        return make_key(1, named(K_ESC));
    }
    if (b >= 0x80) {
        uint32_t cp = 0;
        long n = utf8_decode(buf + 1, len - 1, &cp);
        if (n == 0)
            return final ? make_key(1, named(K_ESC)) : make_none(0);
        if (n < 0)
            return make_key(1, named(K_ESC));
        return make_key(1 + static_cast<size_t>(n), chr(cp, KMOD_ALT));
    }
    RawKey k = byte_key(b);
    k.mods |= KMOD_ALT;
    return make_key(2, k);
}

Inner decode_one(const uint8_t *buf, size_t len, bool final)
{
    uint8_t b = buf[0];
    if (b == 0x1B)
        return decode_escape(buf, len, final);
    if (b < 0x80)
        return make_key(1, byte_key(b));
    uint32_t cp = 0;
    long n = utf8_decode(buf, len, &cp);
    if (n == 0)
        return final ? make_none(len) : make_none(0);
    if (n < 0)
        return make_none(1);
    return make_key(static_cast<size_t>(n), chr(cp));
}

// Inside a bracketed paste every byte is text: line breaks and tabs become blanks (a
// pasted line break must never run the command line), other control bytes are dropped.
Inner decode_paste(const uint8_t *buf, size_t len, bool final, bool *closed)
{
    static const uint8_t END[] = {0x1B, '[', '2', '0', '1', '~'};
    uint8_t b = buf[0];
    if (b == 0x1B) {
        size_t n = len < sizeof END ? len : sizeof END;
        for (size_t i = 0; i < n; ++i)
            if (buf[i] != END[i])
                return make_none(1);
        if (n < sizeof END)
            return final ? make_none(len) : make_none(0);
        *closed = true;
        return make_none(sizeof END);
    }
    if (b == '\r') {
        if (len < 2 && !final)
            return make_none(0);
        return make_key(len >= 2 && buf[1] == '\n' ? 2 : 1, chr(' '));
    }
    if (b == '\n' || b == '\t')
        return make_key(1, chr(' '));
    if (b < 0x20 || b == 0x7F)
        return make_none(1);
    return decode_one(buf, len, final);
}

} // namespace

size_t kbd_decode(KbdDecodeState *state, const uint8_t *buf, size_t len, bool final,
                  KbdEvent *ev)
{
    *ev = KbdEvent{};
    ev->kind = KBD_EV_NONE;
    ev->button = -1;
    if (!buf || len == 0)
        return 0;
    Inner r{};
    if (state && state->in_paste) {
        bool closed = false;
        r = decode_paste(buf, len, final, &closed);
        if (closed)
            state->in_paste = false;
    } else {
        r = decode_one(buf, len, final);
        if (r.kind == KBD_EV_NONE && (r.ev.key_number == 200 || r.ev.key_number == 201)) {
            if (state)
                state->in_paste = r.ev.key_number == 200;
            r.ev.key_number = 0;
            r.ev.value = 0;
        }
    }
    if (r.used == 0)
        return 0;
    if (r.used > len)
        r.used = len;
    if (r.kind == KBD_EV_KEY) {
        PcKey pc{};
        uint32_t uch = 0;
        if (!resolve(r.key, &pc, &uch))
            return r.used;
        ev->kind = KBD_EV_KEY;
        ev->ch = pc.ch;
        ev->scan = pc.scan;
        // An ASCII character is its own code point; an extended key has none.
        ev->uch = pc.ch == KBD_CHAR_WIDE ? uch : (pc.ch != 0 && pc.ch != X) ? pc.ch : 0;
        ev->mods = r.key.mods;
        ev->locks_known = r.ev.locks_known;
        return r.used;
    }
    if (r.kind != KBD_EV_NONE) {
        *ev = r.ev;
        ev->kind = r.kind;
        if (r.kind != KBD_EV_MOUSE)
            ev->button = -1;
    }
    return r.used;
}

int kbd_escape_delay()
{
    const char *s = std::getenv("ESCDELAY");
    if (s && *s) {
        char *end = nullptr;
        long v = std::strtol(s, &end, 10);
        if (end && *end == '\0' && v >= 1 && v <= 1000)
            return static_cast<int>(v);
    }
    return 25;
}
