// The key decoder as byte strings: each terminal family, every modifier, sequences split
// into pieces, Esc against Alt, bracketed paste, mouse reports and garbage.
#include "platform/kbd.h"

#include "support/cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string describe(const KbdEvent &ev)
{
    char buf[64];
    switch (ev.kind) {
    case KBD_EV_KEY: {
        // A character is its code point (chChar holds only ASCII), an extended key minus its
        // scan code; a key whose two fields disagree shows as such.
        bool extended = ev.ch == 0 || ev.ch == 0xE0;
        if (ev.ch == KBD_CHAR_WIDE ? ev.uch < 0x80 : ev.uch != (extended ? 0u : ev.ch))
            return "mismatch";
        int code = ev.ch == KBD_CHAR_WIDE ? static_cast<int>(ev.uch) : !extended ? ev.ch : -ev.scan;
        std::snprintf(buf, sizeof buf, "%d", code == 0 ? 1 : code);
        return buf;
    }
    case KBD_EV_MOUSE: {
        static const char *ACTION[] = {"press", "release", "motion"};
        std::snprintf(buf, sizeof buf, "mouse(%s,%d,%d,%d)", ACTION[ev.action], ev.button, ev.row,
                      ev.col);
        return buf;
    }
    case KBD_EV_MODIFIER:
        std::snprintf(buf, sizeof buf, "mod(%u,%s)", ev.key_number, ev.release ? "up" : "down");
        return buf;
    case KBD_EV_KITTY_FLAGS:
        std::snprintf(buf, sizeof buf, "kitty(%u)", ev.value);
        return buf;
    case KBD_EV_DEVICE_ATTR:
        return "da";
    default:
        return "";
    }
}

// Decodes a byte string as a reader would: as far as possible while more may come, the
// rest once the escape delay has passed. `piece` > 0 hands the bytes over that many at a
// time.
std::string decode_all(const std::string &input, size_t piece = 0)
{
    // One state serves the whole input, so a mode such as bracketed paste survives when its
    // sequences arrive in different pieces.
    KbdDecodeState st;
    std::string buf, out;
    auto emit = [&](const KbdEvent &ev) {
        std::string d = describe(ev);
        if (d.empty())
            return;
        if (!out.empty())
            out += ' ';
        out += d;
    };
    // Decodes from the front of the buffer until it is empty or the decoder asks for more. Without
    // `final` the rest stays for the next piece. With it everything must be used up.
    auto drain = [&](bool final) {
        for (;;) {
            if (buf.empty())
                return;
            KbdEvent ev;
            size_t used = kbd_decode(&st, reinterpret_cast<const uint8_t *>(buf.data()), buf.size(),
                                     final, &ev);
            if (used == 0) {
                // A final call has to make progress. The return keeps a decoder that consumes
                // nothing from looping here for ever.
                EXPECT_FALSE(final) << "final decode returned 0";
                return;
            }
            EXPECT_LE(used, buf.size());
            emit(ev);
            buf.erase(0, used);
        }
    };
    // With piece 0 the whole input is one step. Empty input makes the step 0 as well, but then the
    // loop body does not run.
    size_t step = piece ? piece : input.size();
    for (size_t i = 0; i < input.size(); i += step) {
        buf += input.substr(i, step);
        drain(false);
    }
    drain(true);
    return out;
}

// The bytes a terminal sends, and the events they decode to as describe() spells them.
using DecodeCase = Case<const char *, const char *>;

// Feeds every row whole, then byte by byte and two bytes at a time; the trace shows the
// row's bytes (escaped) when one of them decodes differently.
template <size_t N> void run_cases(const DecodeCase (&cases)[N])
{
    for_each_case(cases, [](const DecodeCase &c) {
        std::string in = c.in;
        EXPECT_EQ(decode_all(in), c.want) << "whole";
        // The same bytes arriving one at a time, or in pairs, give the same keys.
        EXPECT_EQ(decode_all(in, 1), c.want) << "bytewise";
        EXPECT_EQ(decode_all(in, 2), c.want) << "pairwise";
    });
}

// The character and scan code fields of one decoded key.
struct KeyFields {
    uint8_t ch;
    uint8_t scan;
};

// The character field and the code point of one decoded key.
struct WideFields {
    uint8_t ch;
    uint32_t uch;
};

} // namespace

TEST(KbdDecode, XtermCursorAndEditingKeysWithEveryModifier)
{
    static const DecodeCase cases[] = {
        {"\x1b[A", "-72"}, {"\x1bOA", "-72"}, {"\x1b[B", "-80"}, {"\x1b[C", "-77"},
        {"\x1b[D", "-75"}, {"\x1b[H", "-71"}, {"\x1b[F", "-79"}, {"\x1bOH", "-71"},
        {"\x1bOF", "-79"}, {"\x1b[2~", "-82"}, {"\x1b[3~", "-83"}, {"\x1b[5~", "-73"},
        {"\x1b[6~", "-81"}, {"\x1b[E", "-76"},
        {"\x1b[1;2A", "-72"},  {"\x1b[1;5A", "-141"}, {"\x1b[1;3A", "-152"},
        {"\x1b[1;5B", "-145"}, {"\x1b[1;5C", "-116"}, {"\x1b[1;5D", "-115"},
        {"\x1b[1;5H", "-119"}, {"\x1b[1;5F", "-117"}, {"\x1b[1;3F", "-159"},
        {"\x1b[5;5~", "-132"}, {"\x1b[6;5~", "-118"}, {"\x1b[3;5~", "-147"},
        {"\x1b[2;5~", "-146"}, {"\x1b[3;3~", "-163"}, {"\x1b[6;3~", "-161"},
        // Ctrl wins over Shift, Alt over Ctrl (Ctrl+Shift+Up, Ctrl+Alt+Up).
        {"\x1b[1;6A", "-141"}, {"\x1b[1;7A", "-152"},
        {"\x1b[Z", "-15"}, {"\t", "9"}, {"\r", "13"}, {"\n", "10"}, {"\x7f", "8"},
        {"\x08", "8"},
    };
    run_cases(cases);
}

TEST(KbdDecode, FunctionKeysInFourShiftStates)
{
    static const DecodeCase cases[] = {
        {"\x1bOP", "-59"}, {"\x1bOQ", "-60"}, {"\x1bOR", "-61"}, {"\x1bOS", "-62"},
        {"\x1b[15~", "-63"}, {"\x1b[17~", "-64"}, {"\x1b[18~", "-65"}, {"\x1b[19~", "-66"},
        {"\x1b[20~", "-67"}, {"\x1b[21~", "-68"}, {"\x1b[23~", "-133"}, {"\x1b[24~", "-134"},
        {"\x1b[1;2P", "-84"}, {"\x1b[1;2S", "-87"}, {"\x1b[15;2~", "-88"},
        {"\x1b[21;2~", "-93"}, {"\x1b[23;2~", "-135"}, {"\x1b[24;2~", "-136"},
        {"\x1b[1;5P", "-94"}, {"\x1b[1;5Q", "-95"}, {"\x1b[15;5~", "-98"},
        {"\x1b[21;5~", "-103"}, {"\x1b[23;5~", "-137"}, {"\x1b[24;5~", "-138"},
        {"\x1b[1;3P", "-104"}, {"\x1b[1;3S", "-107"}, {"\x1b[15;3~", "-108"},
        {"\x1b[21;3~", "-113"}, {"\x1b[23;3~", "-139"}, {"\x1b[24;3~", "-140"},
        // Some terminals put the modifier into SS3.
        {"\x1bO2P", "-84"}, {"\x1bO5A", "-141"},
        // rxvt's Ctrl and Shift suffixes.
        {"\x1b[11^", "-94"}, {"\x1b[2^", "-146"}, {"\x1b[3$", "-83"}, {"\x1b[7~", "-71"},
        {"\x1b[8~", "-79"}, {"\x1b[a", "-72"},
    };
    run_cases(cases);
}

TEST(KbdDecode, LinuxConsoleAndTmuxForms)
{
    static const DecodeCase cases[] = {
        {"\x1b[[A", "-59"}, {"\x1b[[B", "-60"}, {"\x1b[[C", "-61"}, {"\x1b[[D", "-62"},
        {"\x1b[[E", "-63"}, {"\x1b[17~", "-64"}, {"\x1b[1~", "-71"}, {"\x1b[4~", "-79"},
        {"\x1b[G", "-76"},
        // Shift+F3 .. Shift+F10 arrive as F13 .. F20.
        {"\x1b[25~", "-86"}, {"\x1b[26~", "-87"}, {"\x1b[28~", "-88"}, {"\x1b[29~", "-89"},
        {"\x1b[31~", "-90"}, {"\x1b[34~", "-93"},
        // tmux with extended keys off.
        {"\x1b[1;5A", "-141"}, {"\x1bx", "-45"}, {"\x1b[15;2~", "-88"}, {"\x1b", "27"},
    };
    run_cases(cases);
}

TEST(KbdDecode, EscapeAloneVersusAltPrefix)
{
    static const DecodeCase cases[] = {
        {"\x1b", "27"},
        {"\x1b\x1b", "-1"},           // Alt+Esc
        {"\x1b\x1b\x1b", "27 -1"},     // Esc, then Alt+Esc
        {"\x1b\x1b\x1bx", "27 -45"},   // Esc, then Alt+x after the Alt prefix
        {"\x1bx", "-45"}, {"\x1b" "a", "-30"}, {"\x1b" "A", "-30"}, {"\x1b" "c", "-46"},
        {"\x1b" "e", "-18"}, {"\x1b" "f", "-33"}, {"\x1bk", "-37"}, {"\x1bs", "-31"},
        {"\x1bt", "-20"}, {"\x1b" "1", "-120"}, {"\x1b" "0", "-129"}, {"\x1b-", "-130"},
        {"\x1b=", "-131"}, {"\x1b\r", "-28"}, {"\x1b\x7f", "-14"}, {"\x1b\t", "-165"},
        {"\x1b\x1b[A", "-152"},       // Alt+Up as ESC and the plain sequence
        {"\x1b[", "-26"},              // Alt+[ once nothing follows
        {"\x1bO", "-24"},              // Alt+Shift+O
        {"\x1b\x01", "-30"},           // Ctrl+Alt+A reads as Alt+A
    };
    run_cases(cases);
}

TEST(KbdDecode, TypedCharactersAndControlKeys)
{
    static const DecodeCase cases[] = {
        {"a", "97"}, {"Z", "90"}, {"`", "96"}, {" ", "32"}, {"~", "126"},
        {"\x01", "1"}, {"\x1a", "26"}, {"\x1c", "28"}, {"\x1f", "31"},
        // Every other character is its code point.
        {"\xc3\xa9", "233"},             // e acute
        {"\xc3\xa4\xc3\x9f", "228 223"},  // a umlaut, sharp s
        {"\xe2\x94\x80", "9472"},        // box drawing
        {"\xe2\x82\xac", "8364"},        // the euro sign, which code page 437 lacks
        {"\xf0\x9f\x98\x80x", "128512 120"},
        // C1 controls are no characters.
        {"\xc2\x85\xc2\x9b" "a", "97"},
    };
    run_cases(cases);
    EXPECT_EQ(decode_all(std::string(1, '\0')), "-3"); // Ctrl+Space and Ctrl+2
}

TEST(KbdDecode, ExtendedKeysReportTheirScanCodeAndE0)
{
    static const Case<const char *, KeyFields> cases[] = {
        {"\x1b[A", {0xE0, 72}}, {"\x1bOP", {0, 59}}, {"\x1b[Z", {0, 15}}, {"\x1bx", {0, 45}},
        {"a", {'a', 30}}, {"A", {'A', 30}}, {"\r", {13, 28}}, {"\x1b", {27, 1}}, {"1", {'1', 2}},
        {"\x1b[24;3~", {0, 140}},
    };
    for_each_case(cases, [](const Case<const char *, KeyFields> &c) {
        KbdDecodeState st;
        KbdEvent ev;
        std::string in = c.in;
        size_t used = kbd_decode(&st, reinterpret_cast<const uint8_t *>(in.data()), in.size(), true, &ev);
        EXPECT_EQ(used, in.size());
        EXPECT_EQ(ev.kind, KBD_EV_KEY);
        EXPECT_EQ(ev.ch, c.want.ch);
        EXPECT_EQ(ev.scan, c.want.scan);
    });
}

TEST(KbdDecode, KittyProtocolKeysModifiersAndEventTypes)
{
    static const DecodeCase cases[] = {
        {"\x1b[97u", "97"}, {"\x1b[97;2u", "65"}, {"\x1b[97:65;2u", "65"},
        {"\x1b[49:33;2u", "33"}, {"\x1b[97;5u", "1"}, {"\x1b[97;3u", "-30"},
        {"\x1b[120;3u", "-45"}, {"\x1b[97;65u", "65"}, {"\x1b[97;1;65u", "65"},
        {"\x1b[13u", "13"}, {"\x1b[27u", "27"}, {"\x1b[9u", "9"}, {"\x1b[9;2u", "-15"},
        {"\x1b[127u", "8"}, {"\x1b[13;3u", "-28"}, {"\x1b[57399u", "48"},
        {"\x1b[57414u", "13"}, {"\x1b[57419u", "-72"}, {"\x1b[228u", "228"},
        {"\x1b[1076u", "1076"}, {"\x1b[1076;2;1044u", "1044"}, {"\x1b[97;1;20013u", "20013"},
        {"\x1b[1;5A", "-141"}, {"\x1b[13~", "-61"}, {"\x1b[1;2P", "-84"},
        // Event types: 1 press, 2 repeat, 3 release (dropped).
        {"\x1b[97;1:1u", "97"}, {"\x1b[97;1:2u", "97"}, {"\x1b[97;1:3u", ""},
        {"\x1b[1;1:3A", ""}, {"\x1b[15;5:3~", ""},
        // Modifier keys pressed and released, Caps Lock.
        {"\x1b[57441;2u", "mod(57441,down)"}, {"\x1b[57441;1:3u", "mod(57441,up)"},
        {"\x1b[57447;2:1u", "mod(57447,down)"}, {"\x1b[57442;5u", "mod(57442,down)"},
        {"\x1b[57443;3u", "mod(57443,down)"}, {"\x1b[57449;1:3u", "mod(57449,up)"},
        {"\x1b[57358;65u", "mod(57358,down)"},
        // Replies to the protocol query and the device-attributes request.
        {"\x1b[?15u", "kitty(15)"}, {"\x1b[?0u\x1b[?62;22c", "kitty(0) da"},
        {"\x1b[?64;1;2c", "da"},
    };
    run_cases(cases);
}

TEST(KbdDecode, UnicodeCharactersGiveTheirCodePoints)
{
    static const DecodeCase cases[] = {
        // Latin-1, Greek, Cyrillic, CJK, Hangul, an emoji and a combining accent.
        {"\xc3\x9c" "bersicht", "220 98 101 114 115 105 99 104 116"},
        {"\xce\xa9\xd0\x96", "937 1046"},
        {"\xe4\xb8\xad\xe6\x96\x87", "20013 25991"},
        {"\xed\x95\x9c", "54620"},
        {"\xf0\x9f\x8e\x89", "127881"},
        {"e\xcc\x81", "101 769"},
        {"\xe2\x80\x93", "8211"},                 // en dash
        // With Alt a character beyond ASCII still types itself.
        {"\x1b\xc3\xa9", "233"},
        {"\x1b\xe4\xb8\xad", "20013"},
        // A paste of mixed text gives its characters in order.
        {"\x1b[200~\xc3\x9c 40 \xe2\x80\x93 \xe4\xb8\xad\xf0\x9f\x98\x80\x1b[201~",
         "220 32 52 48 32 8211 32 20013 128512"},
        {"\x1b[200~\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\r\n\xd0\xaf\x1b[201~", "128077 127997 32 1071"},
        // A character cut short by the end of the paste is dropped, the rest stays.
        {"\x1b[200~a\xe4\xb8\x1b[201~b", "97 98"},
    };
    run_cases(cases);
}

TEST(KbdDecode, AWideCharacterCarriesItsCodePointAndNoScanCode)
{
    static const Case<const char *, WideFields> cases[] = {
        {"a", {'a', 'a'}}, {"\r", {13, 13}}, {"\x1b[A", {0xE0, 0}}, {"\x1bOP", {0, 0}},
        {"\xc3\xa9", {KBD_CHAR_WIDE, 0xE9}}, {"\xe4\xb8\xad", {KBD_CHAR_WIDE, 0x4E2D}},
        {"\xf0\x9f\x98\x80", {KBD_CHAR_WIDE, 0x1F600}},
    };
    for_each_case(cases, [](const Case<const char *, WideFields> &c) {
        KbdDecodeState st;
        KbdEvent ev;
        std::string in = c.in;
        kbd_decode(&st, reinterpret_cast<const uint8_t *>(in.data()), in.size(), true, &ev);
        EXPECT_EQ(ev.kind, KBD_EV_KEY);
        EXPECT_EQ(ev.ch, c.want.ch);
        EXPECT_EQ(ev.uch, c.want.uch);
        if (c.want.ch == KBD_CHAR_WIDE) {
            EXPECT_EQ(ev.scan, 0);
        }
    });
}

TEST(KbdDecode, KittyModifiersReportLockStates)
{
    KbdDecodeState st;
    KbdEvent ev;
    std::string in = "\x1b[57358;65u";
    // The call is not final, so a complete sequence has to decode at once, without the escape
    // delay.
    kbd_decode(&st, reinterpret_cast<const uint8_t *>(in.data()), in.size(), false, &ev);
    EXPECT_EQ(ev.kind, KBD_EV_MODIFIER);
    EXPECT_TRUE(ev.mods & KMOD_CAPS);
    in = "\x1b[97;129u"; // num lock on
    kbd_decode(&st, reinterpret_cast<const uint8_t *>(in.data()), in.size(), false, &ev);
    EXPECT_EQ(ev.kind, KBD_EV_KEY);
    // 129 is 1 + 128, Num Lock alone. The event and state are those of the Caps Lock report
    // before, so the new report has to replace the old modifiers, not add to them.
    EXPECT_TRUE(ev.locks_known);
    EXPECT_TRUE(ev.mods & KMOD_NUM);
    EXPECT_FALSE(ev.mods & KMOD_CAPS);
}

TEST(KbdDecode, BracketedPasteArrivesAsTypedText)
{
    static const DecodeCase cases[] = {
        {"\x1b[200~ab\x1b[201~c", "97 98 99"},
        // A pasted line break never becomes Enter.
        {"\x1b[200~a\r\nb\nc\rd\x1b[201~", "97 32 98 32 99 32 100"},
        {"\x1b[200~\t\x03\x1b\x1b[201~", "32"},
        {"\x1b[200~\x1b[A\x1b[201~", "91 65"},
        {"\x1b[200~\xc3\xa9\x1b[201~\r", "233 13"},
        {"\x1b[200~\x1b[201~\x1b[A", "-72"},
    };
    run_cases(cases);
}

TEST(KbdDecode, SgrAndLegacyMouseReports)
{
    static const DecodeCase cases[] = {
        {"\x1b[<0;10;5M", "mouse(press,0,4,9)"},
        {"\x1b[<0;10;5m", "mouse(release,0,4,9)"},
        {"\x1b[<2;1;1M", "mouse(press,1,0,0)"},
        {"\x1b[<1;80;25M", "mouse(press,2,24,79)"},
        {"\x1b[<32;11;5M", "mouse(motion,0,4,10)"},
        {"\x1b[<35;3;4M", "mouse(motion,-1,3,2)"},
        {"\x1b[<4;2;2M", "mouse(press,0,1,1)"},     // Shift held: still the left button
        {"\x1b[<64;1;1M", "-72"}, {"\x1b[<65;1;1M", "-80"}, {"\x1b[<128;1;1M", ""},
        {"\x1b[<66;1;1M", ""}, {"\x1b[<67;1;1M", ""},
        {"\x1b[<0;70000;0M", "mouse(press,0,0,32766)"},
        {"\x1b[M !!", "mouse(press,0,0,0)"}, {"\x1b[M#!!", "mouse(release,-1,0,0)"},
        {"\x1b[<0;1M", ""},
    };
    run_cases(cases);
}

TEST(KbdDecode, GarbageIsDroppedWithoutLosingWhatFollows)
{
    static const DecodeCase cases[] = {
        {"\x1b[\x01x", "1 120"},               // broken sequence, then Ctrl+A and x
        {"\x1b[99999999999999999999A", "-72"},  // huge parameter
        {"\x1b[1;2;3;4;5;6;7;8;9;10;11A", "-72"},
        {"\x1b[1:2:3:4:5:6;5A", "-141"},
        {"\x1b[99~x", "120"}, {"\x1b[?1;2$yx", "120"}, {"\x1b[I\x1b[O", ""},
        {"\xff\xfe" "a", "97"}, {"\x80" "b", "98"}, {"\xc3", ""}, {"\xc3" "a", "97"},
        {"\xed\xa0\x80z", "122"},              // a UTF-16 surrogate is no character
        {"\xe0\x80\x80z", "122"},              // overlong
        {"\x1b[[", ""}, {"\x1b[[Z", ""}, {"\x1b[M", ""}, {"\x1b[M!", ""},
        {"\x1bO\x01", "-24 1"},
    };
    run_cases(cases);
}

TEST(KbdDecode, LongRunOfEscapesIsOneEscKeyPerByteThenAltEsc)
{
    static const size_t runs[] = {3, 4, 1000, 4096};
    for (size_t n : runs) {
        std::string expected;
        // A run of n gives n - 2 Esc keys and one Alt+Esc, so 3 bytes give "27 -1". Writing i + 2
        // < n avoids the wrap of n - 2 when n is unsigned and small.
        for (size_t i = 0; i + 2 < n; ++i)
            expected += "27 ";
        expected += "-1";
        EXPECT_EQ(decode_all(std::string(n, '\x1b')), expected) << "run of " << n;
        EXPECT_EQ(decode_all(std::string(n, '\x1b'), 1), expected) << "bytewise run of " << n;
    }
}

TEST(KbdDecode, OverlongSequenceIsDroppedAsGarbage)
{
    // The 256 dropped bytes are the two of the introducer and 254 digits. The 146 digits left,
    // then A and x, arrive as typed characters.
    std::string in = "\x1b[" + std::string(400, '1') + "Ax";
    // The first 256 bytes go as garbage; the digits after them are typed.
    std::string expected;
    for (int i = 0; i < 400 - 254; ++i)
        expected += "49 ";
    EXPECT_EQ(decode_all(in), expected + "65 120");
}

TEST(KbdDecode, IncompleteSequenceWaitsUnlessFinal)
{
    // Each entry is the start of something longer: an escape sequence, a mouse report, a UTF-8
    // character or an Alt prefix.
    static const char *prefixes[] = {"\x1b", "\x1b[", "\x1b[1;", "\x1b[1;5", "\x1bO",
                                     "\x1b[<0;1", "\x1b[M!", "\xe2\x94", "\x1b\x1b"};
    for (const char *p : prefixes) {
        KbdDecodeState st;
        KbdEvent ev;
        std::string in = p;
        // Returning 0 tells the reader to keep the bytes and wait. The second call sees the same
        // bytes and state with `final` set and must consume something, which is what lets
        // decode_all finish.
        EXPECT_EQ(kbd_decode(&st, reinterpret_cast<const uint8_t *>(in.data()), in.size(), false, &ev), 0u)
            << "prefix length " << in.size();
        EXPECT_GT(kbd_decode(&st, reinterpret_cast<const uint8_t *>(in.data()), in.size(), true, &ev), 0u)
            << "prefix length " << in.size();
    }
}

TEST(KbdDecode, EscapeDelayComesFromEscdelay)
{
    static const struct { const char *value; int delay; } cases[] = {
        {nullptr, 25}, {"100", 100}, {"1", 1}, {"0", 25}, {"abc", 25}, {"5000", 25}, {"10x", 25},
        // The range is 1..1000 milliseconds, both ends included.
        {"2", 2}, {"999", 999}, {"1000", 1000}, {"1001", 25}, {"-1", 25},
    };
    for (const auto &c : cases) {
        if (c.value)
            setenv("ESCDELAY", c.value, 1);
        else
            unsetenv("ESCDELAY");
        EXPECT_EQ(kbd_escape_delay(), c.delay) << (c.value ? c.value : "(unset)");
    }
    unsetenv("ESCDELAY");
}
