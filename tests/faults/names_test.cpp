// File names that try to break out: every byte value, terminal escape sequences and shell
// syntax as names, names of 255 bytes. They are listed whole, and what reaches the real
// terminal is glyphs and the renderer's own sequences only.
#include "faults/real_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string KEY_DOWN = "\x1b[B";

// Names that are, or contain, sequences a terminal would act on.
const char *const ESCAPE_NAMES[] = {
    "\x1b]0;title\x07",          // OSC: window title, BEL-terminated
    "\x1b]52;c;cGF3bmVk\x1b\\",  // OSC 52: write the clipboard
    "\x1b[2J\x1b[H",             // clear the screen
    "\x1b[6n",                   // cursor position report: answers into the input
    "\x1bP+q544e\x1b\\",         // DCS: terminfo query
    "\x9b" "31m",                // C1 CSI as one byte
    "\xc2\x9b" "31m",            // C1 CSI as UTF-8
    "\x1b[?1049l",               // leave the alternate screen
    "a\rb\nc\bd\te",
};

// Names that are shell syntax: they must stay names.
const char *const SHELL_NAMES[] = {
    "$(touch PWNED)", "`touch PWNED`", "; touch PWNED", "a && touch PWNED", "| touch PWNED",
    "'quoted'", "\"dq\"", "$HOME", "*", "?", "-rf", "--help", "a b  c", "~",
};

class FaultNames : public RealProgramTest {
protected:
    void make_raw(const std::string &name)
    {
        std::ofstream(root + "/" + name) << "x";
        ASSERT_TRUE(fs::exists(root + "/" + name)) << name;
    }

    // Starts the program on the files made, pages through the whole list and leaves.
    // Returns everything it wrote.
    std::string page_through(size_t files)
    {
        PtySession s;
        if (!start_to_list(s))
            return "";
        EXPECT_EQ(last_status_total(s.output()), static_cast<long>(files));
        // Down to the last entry: every row of the list is drawn on the way.
        for (size_t entry = 1; entry < files; ++entry) {
            size_t mark = s.output().size();
            s.send(KEY_DOWN);
            if (s.wait_for(CURSOR_SHOWN_SEQ, mark, 5000) < 0) {
                ADD_FAILURE() << "the move to entry " << entry + 1 << " was never drawn";
                break;
            }
        }
        EXPECT_TRUE(leave(s));
        return s.output();
    }
};

TEST_F(FaultNames, EveryByteValueIsListedAndReachesTheTerminalAsAGlyph)
{
    size_t made = 0;
    for (int b = 1; b <= 255; ++b) {
        if (b == '/')
            continue;
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "b%03d_", b);
        make_raw(std::string(prefix) + static_cast<char>(b) + "_");
        ++made;
    }
    std::string out = page_through(made);
    EXPECT_EQ(first_raw_control(out), "");
    EXPECT_FALSE(fs::exists(root + "/PWNED"));
}

TEST_F(FaultNames, EscapeSequenceNamesNeverReachTheTerminalRaw)
{
    for (const char *name : ESCAPE_NAMES)
        make_raw(name);
    std::string out = page_through(std::size(ESCAPE_NAMES));
    EXPECT_EQ(first_raw_control(out), "");
}

TEST_F(FaultNames, ShellSyntaxNamesAreListedAndRunNothing)
{
    for (const char *name : SHELL_NAMES)
        make_raw(name);
    std::string out = page_through(std::size(SHELL_NAMES));
    EXPECT_EQ(first_raw_control(out), "");
    EXPECT_FALSE(fs::exists(root + "/PWNED"));
    EXPECT_FALSE(fs::exists(home + "/PWNED"));
}

TEST_F(FaultNames, NamesOf255BytesAreListed)
{
    static const struct {
        const char *what;
        std::string name;
    } CASES[] = {
        {"plain", std::string(251, 'n') + ".txt"},
        {"no extension", std::string(255, 'x')},
        {"two-byte UTF-8", std::string(126, ' ') + std::string(1, 'a') + [] {
             std::string s;
             for (int i = 0; i < 64; ++i)
                 s += "\xc3\xa9";
             return s;
         }()},
    };
    for (const auto &c : CASES) {
        std::string name = c.name.substr(0, 255);
        ASSERT_EQ(name.size(), 255u) << c.what;
        make_raw(name);
    }
    std::string out = page_through(std::size(CASES));
    EXPECT_EQ(first_raw_control(out), "");
}

} // namespace

namespace {

TEST(FaultChecker, FindsWhatATerminalWouldActOn)
{
    static const struct {
        const char *out;
        bool raw;
    } CASES[] = {
        {"plain text \xe2\x94\x80 glyphs", false},
        {"\x1b[1;1H\x1b[0;37;44mA\x1b[?25h\x1b[0 q", false},
        {"name\x1b]0;t\x07", true},
        {"\x1b" "P+q\x1b\\", true},
        {"a\rb", true},
        {"a\x07", true},
        {"\xc2\x9b" "31m", true},
        {"\x9b" "31m", true},
        {"\xc0\x80", true},
        {"\xed\xa0\x80", true},
        {"\x1b[12", true},
        {"\x7f", true},
    };
    for (const auto &c : CASES)
        EXPECT_EQ(!first_raw_control(c.out).empty(), c.raw) << c.out;
}

} // namespace
