// The wildcard matcher: sets, stars that stop at dots, question marks that match shorter
// parts, dot mode and path mode.
#include "filelist/wild.h"

#include <gtest/gtest.h>

namespace {

struct WildCase {
    const char *name;
    const char *pattern;
    int expected;
};

static const WildCase WILD_CASES[] = {
    {"README", "*.*", 1},        // "*.*" matches names without an extension
    {"A.B.C", "*.*", 0},         // a star never spans a dot
    {"A.B.C", "*.*.*", 1},
    {"a.txt", "A*.TXT", 1},
    {"ABC", "A[XB]C", 1},
    {"ABC", "A[XY]C", 0},
    {"ABC", "A[BC", -1},         // a set without its "]"
    {"ABC", "A[]C", 0},          // an empty set never matches
    {"README", "*", 1},
    {"READ.ME", "*", 0},         // "*" matches only names without a dot
    {"A.TXT", "A?.TXT", 1},      // "?" at the end of a part matches a shorter part
    {"AB.TXT", "A?.TXT", 1},
    {"ABC.TXT", "A?.TXT", 0},
    {"ABC", "A?C", 1},
    {"AC", "A?C", 0},
    {"A", "A?", 1},
    {"readme.txt", "*.TXT", 1},
    {"README.TXT", "*.DOC", 0},
    {"NOEXT", "*.", 1},          // dot mode: the appended dot matches
    {"NOEXT", "NOEXT.?", 1},
    {"AB", "AB?.*", 1},          // a "?" facing the appended dot leaves it to the pattern's dot
    {"AB", "???.*", 1},
    {"ABC", "ABC??.*", 1},
    {"ABCD", "???.*", 0},
    {"", "*", 1},
    {"", "", 1},
    {"A", "", 0},
    {"DIR\\FILE.TXT", "*.TXT", 0},  // a star stops at a backslash outside path mode
    {"DIR\\FILE.TXT", "DIR\\*.TXT", 1},
    {"DIR\\FILE.TXT", "DIR?FILE.TXT", 0},
};

TEST(WildMatch, TableOfNamesAndPatterns)
{
    for (const WildCase &c : WILD_CASES)
        EXPECT_EQ(wild_match(c.name, c.pattern), c.expected)
            << "name \"" << c.name << "\" pattern \"" << c.pattern << "\"";
}

// UTF-8 names match by characters: "?" takes one character whatever its bytes, a set
// lists characters, and case is ignored beyond ASCII. Invalid bytes are characters of
// their own.
TEST(WildMatch, UnicodeNamesMatchByCharacters)
{
    static const WildCase CASES[] = {
        {"\u65E5.txt", "?.TXT", 1},                     // one CJK character
        {"\u65E5\u672C.txt", "?.TXT", 0},
        {"\u65E5\u672C.txt", "??.TXT", 1},
        {"\u65E5\u672C.txt", "\u65E5?.txt", 1},
        {"\u25A0.txt", "?.txt", 1},
        {"\u6708.txt", "[\u65E5\u6708].txt", 1},          // a set of two CJK characters
        {"\u706B.txt", "[\u65E5\u6708].txt", 0},
        {"\u00E4rger", "\u00C4*", 1},                    // the case of Latin-1 letters
        {"\u00C4RGER", "\u00E4rger", 1},
        {"\u03C9mega.txt", "\u03A9*.TXT", 1},            // and of Greek ones
        {"M\u00FCller \u2013 R\u00E9sum\u00E9.txt", "*\u00C9.TXT", 1},
        {"bad\xff\xfe.txt", "bad??.txt", 1},            // "?" takes one invalid byte
        {"bad\xff\xfe.txt", "bad?.txt", 0},
        {"bad\xff\xfe.txt", "bad\xff\xfe.TXT", 1},
        {"bad\xff.txt", "bad\xfe.txt", 0},
        {"\u00C3.txt", "\xC3?.txt", 0},                  // a raw byte is not the character's first byte
        {"a\\b", "a?b", 0},                          // the backslash rule is kept
        {"a\\b", "a\\*", 1},
    };
    for (const WildCase &c : CASES)
        EXPECT_EQ(wild_match(c.name, c.pattern), c.expected)
            << "name \"" << c.name << "\" pattern \"" << c.pattern << "\"";
}

TEST(WildMatch, PathModeLetsWildcardsCrossBackslashes)
{
    static const WildCase PATH_CASES[] = {
        {"DIR\\FILE.TXT", "*.TXT", 1},
        {"DIR\\FILE.TXT", "DIR?FILE.TXT", 1},
        {"A\\B\\C.X", "*.X", 1},
    };
    wild_state.wild_path_mode = 1;
    for (const WildCase &c : PATH_CASES)
        EXPECT_EQ(wild_match(c.name, c.pattern), c.expected)
            << "name \"" << c.name << "\" pattern \"" << c.pattern << "\"";
    wild_state.wild_path_mode = 0;
    EXPECT_EQ(wild_match("DIR\\FILE.TXT", "*.TXT"), 0);
}

TEST(WildMatch, DotModeEndsWithEachMatch)
{
    // The first match switches dot mode on (the name has no dot); the second must not
    // inherit it, or its star would span the dot.
    EXPECT_EQ(wild_match("README", "*.*"), 1);
    EXPECT_EQ(wild_match("A.B", "*"), 0);
}

TEST(WildMatch, LongNamesStayInBounds)
{
    std::string name(255, 'A');
    std::string pattern(200, '?');
    pattern += "*";
    EXPECT_EQ(wild_match(name.c_str(), pattern.c_str()), 1);
    EXPECT_EQ(wild_match(name.c_str(), "[A"), -1);
    EXPECT_EQ(wild_match(nullptr, "*"), 1);
}

TEST(WildMatch, ManyStarsOnALongNameStillGiveTheirResult)
{
    // Without remembering the positions already tried, each star multiplies the work and
    // these matches would not end in any useful time.
    std::string name(255, 'A');
    static const WildCase CASES[] = {
        {nullptr, "*A*A*A*A*A*A*A*A*B", 0},
        {nullptr, "*A*A*A*A*A*A*A*A*A", 1},
        {nullptr, "*?*?*?*?*?*?*?*?*?*[B]", 0},
    };
    for (const WildCase &c : CASES)
        EXPECT_EQ(wild_match(name.c_str(), c.pattern), c.expected) << c.pattern;
    std::string dotted = name + ".TXT";
    EXPECT_EQ(wild_match(dotted.c_str(), "*A*A*A*A*A*A*A*A*.TXT"), 1);
}

} // namespace
