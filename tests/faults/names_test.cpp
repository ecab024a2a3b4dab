// File names that try to break out: every byte value, terminal escape sequences and shell
// syntax as names, names of 255 bytes. They are listed whole, and what reaches the real
// terminal is glyphs and the renderer's own sequences only.
#include "faults/real_program.h"

#include "platform/build.h"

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

// Unicode names in the real terminal: a typed ERASE on a row erases exactly that row's
// file. In the HPFS build a name with a backslash and a path over 255 characters cannot be
// named by a path: their rows show the reason (with the flush switch on, as at start, the
// run then ends as after any failure), and the files stay.
TEST_F(FaultNames, RowsOfUnicodeNamesEraseOnlyTheirOwnFile)
{
    const std::string first = "0\xC3\xBCnic\xC3\xB8" "de.txt";
    const std::string backslash = "a\\b";
    const std::string long_name = std::string(251, 'L') + ".txt";
    const std::vector<std::string> rest = {
        "M\xC3\xBCller \xE2\x80\x93 R\xC3\xA9sum\xC3\xA9.txt", "\xCE\xA9mega\xF0\x9F\x98\x80.txt",
        "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE2\x96\xA0.txt"};
    for (const std::string &n : rest)
        make_raw(n);
    for (const std::string &n : {first, backslash, long_name})
        make_raw(n);
    PtySession s;
    ASSERT_TRUE(start_to_list(s));
    // The list is sorted by name: the first three rows are these three files (the FAT
    // build lists their 8.3 names in the same order).
    for (int row = 0; row < 3; ++row) {
        s.send("ERASE /");
        size_t mark = s.output().size();
        s.send(KEY_DOWN);
        ASSERT_GE(s.wait_for(CURSOR_SHOWN_SEQ, mark, 5000), 0) << "row " << row;
    }
    size_t mark = s.output().size();
    s.send("\r");
    // The run is over once its last file is gone (the FAT build reaches every row's file
    // by its 8.3 name) and, in the HPFS build, the backslash row shows its reason.
    const std::string last = root + "/" + (FAT_BUILD ? long_name : first);
    for (int tries = 0; tries < 50 && fs::exists(last); ++tries)
        s.read_some(100);
    if (!FAT_BUILD) {
        EXPECT_GE(s.wait_for("*rc=123", mark, 5000), 0) << "the backslash row shows no reason";
    }
    std::string out = s.output();
    EXPECT_TRUE(leave(s));
    EXPECT_EQ(first_raw_control(out), "");
    EXPECT_FALSE(fs::exists(root + "/" + first));
    for (const std::string &n : rest)
        EXPECT_TRUE(fs::exists(root + "/" + n)) << n;
    EXPECT_EQ(fs::exists(root + "/" + backslash), !FAT_BUILD);
    // After the failure in flush mode the long name's row was not run (HPFS); the FAT
    // build erased it.
    EXPECT_EQ(fs::exists(root + "/" + long_name), !FAT_BUILD);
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
