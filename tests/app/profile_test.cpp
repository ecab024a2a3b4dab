// The profile: keyword matching, every value form and its quirks, the warnings, the three
// kinds of read and the trust check.
#include "app/profile.h"
#include "platform/build.h"

#include "app/profile_fixture.h"
#include "base/settings.h"
#include "commands/pfkeys.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/trust.h"
#include "tree/tree.h"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

// Checks the profile reader by writing small profiles to the test drive, reading them and
// comparing the result code, the settings and the text shown. Tables drive the first tests, and
// num and slot_text turn values into strings so that one table can cover settings of different
// types. The later tests vary the flags of prof_read: with PROF_STARTUP warnings land in
// captured.console, without it in captured.pauses, and with no flags the profile of the current
// directory is read. The last ones cover the trust check, overlong lines, fonts and a
// configuration directory outside the drive.
static std::string num(long v) { return std::to_string(v); }

static std::string slot_text(int mode, int slot)
{
    // A slot with no key gives a null pointer, shown as "empty"; a filled one reads label, bar,
    // command, as in "ED|EDIT".
    const PfKeySlot *s = pf_slot(mode, slot);
    return s ? std::string(s->label) + "|" + s->text : "empty";
}

struct SettingCase {
    const char *profile;    // whole file text
    // 1 as soon as one line is rejected, even if others in the same text were applied.
    int result;             // of prof_read
    // Reads the global state when called, so it must run after the profile has been read. The
    // lambdas in the table capture nothing, which is what lets them convert to this plain pointer.
    std::string (*get)();   // the setting looked at
    const char *want;
};

// The *DIRATTR numbers are sums of the DOS attribute bits R 1, H 2, S 4, D 16 and A 32: RHSDA is
// 55, +D+A is 48 and the default 49 is R, D and A. A result of 1 does not mean that the setting is
// unchanged: AX leaves 32 from the A before the bad letter, *SORT Z leaves Z, and *HOTKEY ALT
// CONTROL ALT keeps its first two keys. For *PFKEYS, c5 is slot 24 + 5 = 29 and a12 is 36 + 12 =
// 48. Labels are cut to three characters.
static const SettingCase SETTING_CASES[] = {
    {"; a comment\nREM *not a setting\n\n", 0, [] { return num(settings.entries) + "," + num(settings.dir_attr); }, "1000000,49"},
    {"*sort d\n", 0, [] { return std::string(1, settings.sort_key[0]); }, "D"},
    {"*SORTING T\n", 0, [] { return std::string(1, settings.sort_key[0]); }, "T"},
    {"*SOR N\n", 1, [] { return num(settings.sort_key[0]); }, "0"},
    {"*EXECUTE-ZIP *.TXT LIST /\n", 0, [] { return num(pf.execute_rules[0].size()) + "," + pf.execute_rules[2].at(0).pattern + "," + pf.execute_rules[2].at(0).command; }, "0,*.TXT,LIST /"},
    {"*EXECUTEX *.C   E /\n*execute *.H\n", 0, [] { return num(pf.execute_rules[0].size()) + "," + pf.execute_rules[0].at(1).pattern + "," + pf.execute_rules[0].at(1).command; }, "2,*.H,"},
    // From 500 to 1,000,000; a number outside is reported and the setting keeps its value.
    {"*ENTRIES 10\n", 1, [] { return num(settings.entries); }, "1000000"},
    {"*ENTRIES 499\n", 1, [] { return num(settings.entries); }, "1000000"},
    {"*ENTRIES 500\n", 0, [] { return num(settings.entries); }, "500"},
    {"*ENTRIES 3000\n", 0, [] { return num(settings.entries); }, "3000"},
    {"*ENTRIES 40000\n", 0, [] { return num(settings.entries); }, "40000"},
    {"*ENTRIES 1000000\n", 0, [] { return num(settings.entries); }, "1000000"},
    {"*ENTRIES 1000001\n", 1, [] { return num(settings.entries); }, "1000000"},
    {"*ENTRIES 600\n*ENTRIES 1000001\n", 1, [] { return num(settings.entries); }, "600"},
    {"*ENTRIES abc\n", 1, [] { return num(settings.entries); }, "1000000"},
    {"*ENTRIES 0000009999999\n", 1, [] { return num(settings.entries); }, "1000000"},
    {"*ENTRIES 0000000000900\n", 0, [] { return num(settings.entries); }, "900"},
    {"*ENTRIES 900xyz\n", 0, [] { return num(settings.entries); }, "900"},
    {"*KEYWAIT 0\n", 0, [] { return num(settings.key_wait); }, "1"},
    {"*SLEEP 50\n", 0, [] { return num(settings.sleep_ms); }, "100"},
    {"*SLEEP 40000\n", 0, [] { return num(settings.sleep_ms); }, "32000"},
    {"*PATHSZ 1000\n", 0, [] { return num(settings.path_size); }, "500"},
    {"*BUFSIZE 1024\n", 0, [] { return num(settings.buf_size); }, "65335"},
    {"*BUFSIZE\n", 1, [] { return num(settings.buf_size); }, "65534"},
    {"*DIRATTR RHSDA\n", 0, [] { return num(settings.dir_attr); }, "55"},
    {"*DIRATTR +D+A\n", 0, [] { return num(settings.dir_attr); }, "48"},
    {"*DIRATTR aa\n", 0, [] { return num(settings.dir_attr); }, "32"},
    {"*DIRATTR AX\n", 1, [] { return num(settings.dir_attr); }, "32"},
    {"*DIRATTR\n", 1, [] { return num(settings.dir_attr); }, "49"},
    {"*PFKEYS 13 X\n*PFKEYS 0 X\n*PFKEYS Q3 X\n*PFKEYS S X\n", 1, [] { return slot_text(0, 1) + slot_text(0, 3); }, "emptyempty"},
    {"*PFKEYS c5 (ED) EDIT\n", 0, [] { return slot_text(0, 29); }, "ED|EDIT"},
    {"*PFKEYS 7 COPYALL\n", 0, [] { return slot_text(0, 7); }, "COP|COPYALL"},
    {"*PFKEYS 7 (ABCDE)   X Y\n", 0, [] { return slot_text(0, 7); }, "ABC|X Y"},
    {"*PFKEYS 7 (AB X\n", 1, [] { return slot_text(0, 7); }, "empty"},
    {"*PFKEYS S4 (E) EDIT\n*PFKEYS S4\n", 0, [] { return slot_text(0, 16); }, "empty"},
    {"*PFKEYS-ZIP a12 (UNZ) UNZIP /\n", 0, [] { return slot_text(0, 48) + slot_text(2, 48); }, "emptyUNZ|UNZIP /"},
    {"*SORT n-\n", 0, [] { return std::string(settings.sort_key, 2); }, "N-"},
    {"*SORT Z\n", 1, [] { return std::string(1, settings.sort_key[0]); }, "Z"},
    {"*SORT\n", 1, [] { return num(settings.sort_key[0]); }, "0"},
    {"*DISABLE RENAME\n", 0, [] { return num(settings_builtin_disabled("rename")) + num(settings_builtin_disabled("REN")); }, "10"},
    {"*DISABLE FORMAT\n", 1, [] { return num(settings_builtin_disabled("DEL")); }, "0"},
    {"*HOTKEY ALT\n", 0, [] { return num(settings.hotkey_shifts[0]) + "," + num(settings.hotkey_shifts[1]); }, "8,2"},
    {"*HOTKEY control leftshift\n", 0, [] { return num(settings.hotkey_shifts[0]) + "," + num(settings.hotkey_shifts[1]); }, "4,2"},
    {"*HOTKEY ALT BOGUS\n", 1, [] { return num(settings.hotkey_shifts[0]) + "," + num(settings.hotkey_shifts[1]); }, "8,2"},
    {"*HOTKEY ALT CONTROL ALT\n", 1, [] { return num(settings.hotkey_shifts[0]) + "," + num(settings.hotkey_shifts[1]); }, "8,4"},
    {"*LINEEND !!\n", 0, [] { return std::string(1, settings.line_end_char); }, "!"},
    {"*LINEEND\n", 1, [] { return std::string(1, settings.line_end_char); }, "~"},
    {"*CMD-DEFAULT /P  x\n", 0, [] { return settings.cmd_default_text + "|"; }, " /P  x|"},
    {"*CMD-DEFAULT \xC3\xA9\n", 0, [] { return settings.cmd_default_text + "|"; }, " \xC3\xA9|"},
    {"*CMD-DEFAULT \x82\xC3\xA9\n", 0, [] { return settings.cmd_default_text + "|"; }, " \xC3\xA9\xC3\xA9|"},
    {"*MOUSE off\n*LOGO DISABLE\n*PFREF ON\n", 0, [] { return num(settings.mouse) + num(settings.logo) + num(settings.pf_refresh); }, "0-11"},
    {"*MOUSE maybe\n", 1, [] { return num(settings.mouse); }, "1"},
    {"*TREE ON\n", 0, [] { return num(tree_flag); }, "1"},
    {"*RETRACE ON\n*RETRACE x\n", 1, [] { return num(settings.all_attr); }, "0"},
    {"*UPPERCASE OFF\r\n*ALLATTR DISABLE\r\n", 0, [] { return num(settings.uppercase) + num(settings.all_attr); }, "0-1"},
};

TEST_F(ProfileTest, StartupLinesSetTheirSettings)
{
    for (const SettingCase &c : SETTING_CASES) {
        // The framework has already called SetUp once, so the pair runs in this order. Calling
        // SetUp twice in a row would save the redirected environment as if it were the real one.
        // The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        int r = read_startup(c.profile);
        EXPECT_EQ(r, c.result) << c.profile;
        // Wanted values such as "1000000" for a rejected *ENTRIES are the defaults, so they hold
        // only because the fixture was rebuilt for this row.
        EXPECT_EQ(c.get(), c.want) << c.profile;
    }
}

// Every numeric keyword at one below its lowest value, at it and one above, at one below
// its highest value, at it and one above; a number is read from its first six digits.
struct LimitCase {
    const char *profile;
    int result;
    // The value after clamping, or the default when the text is rejected.
    long want;
};

struct LimitFamily {
    // Used only in failure messages; the line that is read stands in full in each case.
    const char *keyword;
    long (*get)();
    std::vector<LimitCase> cases;
};

// Six characters are taken before the range is applied, so leading zeros count: 0000099 is read as
// 000009 and gives 9, 0032767 gives 3276, and *PATHSZ 0000250 becomes 25 and is raised to 200. Too
// large a number is lowered without a warning, so 1000000 for *SLEEP is read as 100000 and ends at
// 32000. A sign is no digit: -5 is rejected and the default 15 stays. *BUFSIZE has one permitted
// value, 65335, which differs from its default 65534.
static const LimitFamily LIMIT_FAMILIES[] = {
    {"KEYWAIT", [] { return static_cast<long>(settings.key_wait); },
     {{"*KEYWAIT 0\n", 0, 1}, {"*KEYWAIT 1\n", 0, 1}, {"*KEYWAIT 2\n", 0, 2},
      {"*KEYWAIT 98\n", 0, 98}, {"*KEYWAIT 99\n", 0, 99}, {"*KEYWAIT 100\n", 0, 99},
      {"*KEYWAIT 999999\n", 0, 99}, {"*KEYWAIT 0000099\n", 0, 9},
      {"*KEYWAIT 0000001\n", 0, 1}, {"*KEYWAIT    42\n", 0, 42}, {"*KEYWAIT -5\n", 1, 15},
      {"*KEYWAIT +5\n", 1, 15}}},
    {"SLEEP", [] { return static_cast<long>(settings.sleep_ms); },
     {{"*SLEEP 99\n", 0, 100}, {"*SLEEP 100\n", 0, 100}, {"*SLEEP 101\n", 0, 101},
      {"*SLEEP 31999\n", 0, 31999}, {"*SLEEP 32000\n", 0, 32000}, {"*SLEEP 32001\n", 0, 32000},
      {"*SLEEP 0\n", 0, 100}, {"*SLEEP 999999\n", 0, 32000}, {"*SLEEP 1000000\n", 0, 32000},
      {"*SLEEP 0032767\n", 0, 3276}, {"*SLEEP 65536\n", 0, 32000}, {"*SLEEP x1\n", 1, 100}}},
    {"PATHSZ", [] { return static_cast<long>(settings.path_size); },
     {{"*PATHSZ 199\n", 0, 200}, {"*PATHSZ 200\n", 0, 200}, {"*PATHSZ 201\n", 0, 201},
      {"*PATHSZ 499\n", 0, 499}, {"*PATHSZ 500\n", 0, 500}, {"*PATHSZ 501\n", 0, 500},
      {"*PATHSZ 000250\n", 0, 250}, {"*PATHSZ 0000250\n", 0, 200}, {"*PATHSZ 250x\n", 0, 250}}},
    {"BUFSIZE", [] { return static_cast<long>(settings.buf_size); },
     {{"*BUFSIZE 65334\n", 0, 65335}, {"*BUFSIZE 65335\n", 0, 65335},
      {"*BUFSIZE 65336\n", 0, 65335}, {"*BUFSIZE 0\n", 0, 65335},
      {"*BUFSIZE 999999\n", 0, 65335}, {"*BUFSIZE big\n", 1, 65534}}},
};

TEST_F(ProfileTest, NumbersAreClampedToTheirKeywordsRange)
{
    for (const LimitFamily &f : LIMIT_FAMILIES) {
        for (const LimitCase &c : f.cases) {
            // Rejected values are compared with the default, so nothing of the case before may
            // remain.
            TearDown();
            SetUp();
            int r = read_startup(c.profile);
            EXPECT_EQ(r, c.result) << f.keyword << ": " << c.profile;
            EXPECT_EQ(f.get(), c.want) << f.keyword << ": " << c.profile;
        }
    }
}

struct WarningCase {
    const char *profile;
    const char *output; // everything written to standard output
};

// The prompt for a key comes once, after the last warning, however many there are. Known keywords
// are named in their full capital form, so *SORTING is reported as *SORT, while an unknown word is
// shown as written. The option starts at its first nonblank character and keeps the blanks within
// it. The escape byte is shown as a question mark.
static const WarningCase WARNING_CASES[] = {
    {"*SOR N\n", "WARNING ERROR : MERVO.PRO \"SOR\" unknown parameter!\a\nPress any key to return to MERVO.\n"},
    {"*\n", "WARNING ERROR : MERVO.PRO \"\" unknown parameter!\a\nPress any key to return to MERVO.\n"},
    {"*entries   abc def\n", "WARNING ERROR : MERVO.PRO *ENTRIES option \"abc def\" invalid!\a\nPress any key to return to MERVO.\n"},
    {"*ENTRIES 1000001\n", "WARNING ERROR : MERVO.PRO *ENTRIES option \"1000001\" invalid!\a\nPress any key to return to MERVO.\n"},
    {"*SORTING Z\n*DIRATTR\n", "WARNING ERROR : MERVO.PRO *SORT option \"Z\" invalid!\a\n"
                               "WARNING ERROR : MERVO.PRO *DIRATTR option \"\" invalid!\a\nPress any key to return to MERVO.\n"},
    {"*VGAMODE \"M\" \"NOFONT.FNT\"\n", "WARNING ERROR : MERVO.PRO VGAMODE font <NOFONT.FNT> not found!\a\nPress any key to return to MERVO.\n"},
    // Bytes from the file never reach the terminal as control sequences.
    {"*\x1b[2Jx\n", "WARNING ERROR : MERVO.PRO \"?[2Jx\" unknown parameter!\a\nPress any key to return to MERVO.\n"},
    {"*SORT N\n", ""},
};

TEST_F(ProfileTest, WarningTextsAreExact)
{
    for (const WarningCase &c : WARNING_CASES) {
        TearDown();
        SetUp();
        read_startup(c.profile);
        EXPECT_EQ(captured.console, c.output) << c.profile;
        // An empty expected text starts with its terminating zero, which means that no key is
        // waited for. Two warnings still take a single key.
        EXPECT_EQ(captured.keys_taken, c.output[0] ? 1 : 0) << c.profile;
    }
}

TEST_F(ProfileTest, CommandLineSettingsOverrideTheFile)
{
    int r = read_startup("*ENTRIES 600\n*SORT N\n",
                         {"/*ENTRIES=900", "-*SORT=e-", "/A", "C:\\X", "/*CMD-DEFAULT=A=B", "/*BAD"});
    EXPECT_EQ(r, 1);
    EXPECT_EQ(settings.entries, 900);
    EXPECT_EQ(std::string(settings.sort_key, 2), "E-");
    EXPECT_EQ(settings.cmd_default_text, " A B");
    EXPECT_EQ(captured.console, "WARNING ERROR : MERVO.PRO \"BAD\" unknown parameter!\a\n"
                                "Press any key to return to MERVO.\n");
}

TEST_F(ProfileTest, CommandLineEntriesTakeTheWholeRangeAndReportTheRest)
{
    static const struct {
        const char *arg;
        int result;
        // With 600 in the file, a rejected argument can be seen to leave the file's value and not
        // to fall back to the default of 1000000.
        int32_t entries;   // the file says 600
        const char *console;
    } cases[] = {
        {"/*ENTRIES=1000000", 0, 1000000, ""},
        {"-*ENTRIES=500", 0, 500, ""},
        {"/*ENTRIES=1000001", 1, 600,
         "WARNING ERROR : MERVO.PRO *ENTRIES option \"1000001\" invalid!\a\n"
         "Press any key to return to MERVO.\n"},
        {"/*ENTRIES=499", 1, 600,
         "WARNING ERROR : MERVO.PRO *ENTRIES option \"499\" invalid!\a\n"
         "Press any key to return to MERVO.\n"},
    };
    for (const auto &c : cases) {
        settings = Settings{};
        captured = {};
        EXPECT_EQ(read_startup("*ENTRIES 600\n", {c.arg}), c.result) << c.arg;
        EXPECT_EQ(settings.entries, c.entries) << c.arg;
        EXPECT_EQ(captured.console, c.console) << c.arg;
    }
}

TEST_F(ProfileTest, CommandLineSettingsAreTakenFromUtf8LikeTheFile)
{
    // The two bytes are one character in UTF-8 and must come out as they went in, like the same
    // text in a *CMD-DEFAULT line of a file.
    EXPECT_EQ(read_startup("*SORT N\n", {"/*CMD-DEFAULT=\xC3\xA9"}), 0);
    EXPECT_EQ(settings.cmd_default_text, " \xC3\xA9");
}

TEST_F(ProfileTest, NoProfileAtStartupLeavesCommandLineUnapplied)
{
    char arg0[] = "mervo", arg1[] = "/*ENTRIES=900";
    char *argv[] = {arg0, arg1, nullptr};
    // Command-line settings are applied only once a profile has been found. Here there is none, so
    // the 900 is dropped and the read reports failure.
    EXPECT_EQ(prof_read(PROF_FORCE | PROF_STARTUP, 2, argv), 1);
    EXPECT_EQ(settings.entries, Settings{}.entries);
    EXPECT_EQ(captured.console,
              "WARNING ERROR: MERVO.PRO not found!\a\nPress any key to return to MERVO.\n");
}

TEST_F(ProfileTest, LaterReadSkipsStartupOnlyLinesSilently)
{
    // Only *SORT and *PFKEYS take effect in a read without PROF_STARTUP. The values "x" for
    // *PATHSZ and "bad" for *VGAMODE would be rejected at start-up; here they give neither a
    // warning nor a result of 1, so such lines are skipped before their value is looked at.
    make_file("MERVO.PRO", "*MOUSE OFF\n*ENTRIES 900\n*DISABLE COPY\n*PATHSZ x\n*TREE ON\n"
                           "*VGAMODE bad\n*SORT D\n*PFKEYS 2 (NEW) N\n");
    EXPECT_EQ(prof_read(PROF_FORCE, 0, nullptr), 0);
    EXPECT_EQ(settings.mouse, 1);
    EXPECT_EQ(settings.entries, Settings{}.entries);
    EXPECT_FALSE(settings_builtin_disabled("COPY"));
    EXPECT_EQ(tree_flag, 0);
    EXPECT_EQ(settings.sort_key[0], 'D');
    EXPECT_EQ(slot_text(0, 2), "NEW|N");
    EXPECT_TRUE(captured.pauses.empty());
    EXPECT_TRUE(captured.console.empty());
}

TEST_F(ProfileTest, RefreshWithoutProfileWarnsAndChangesNothing)
{
    // A value other than the default, so that a reset of the settings would show as well as a
    // change.
    settings.sort_key[0] = 'T';
    EXPECT_EQ(prof_read(PROF_FORCE, 0, nullptr), 1);
    ASSERT_EQ(captured.pauses.size(), 1u);
    // Text for the message line carries no bell, newline or prompt, unlike the same warning at
    // start-up, and no key is taken through the key hook.
    EXPECT_EQ(captured.pauses[0], "WARNING ERROR: MERVO.PRO not found!");
    EXPECT_EQ(settings.sort_key[0], 'T');
    EXPECT_EQ(captured.keys_taken, 0);
}

TEST_F(ProfileTest, LaterWarningsGoToTheMessageLineOneByOne)
{
    make_file("MERVO.PRO", "*SOR\n*SLEEP x\n");
    // *SLEEP is not limited to start-up, so its bad value is reported here, where a bad *PATHSZ
    // would be passed over.
    EXPECT_EQ(prof_read(PROF_FORCE, 0, nullptr), 1);
    ASSERT_EQ(captured.pauses.size(), 2u);
    EXPECT_EQ(captured.pauses[1], "WARNING ERROR : MERVO.PRO *SLEEP option \"x\" invalid!");
    EXPECT_TRUE(captured.console.empty());
}

TEST_F(ProfileTest, ExecuteRulesAreReplacedOnlyByAReadThatHasThem)
{
    make_file("MERVO.PRO", "*EXECUTE *.TXT A\n*EXECUTE *.DOC B\n*EXECUTE-ARC *.X C\n");
    ASSERT_EQ(prof_read(PROF_FORCE, 0, nullptr), 0);
    EXPECT_EQ(pf.execute_rules[0].size(), 2u);
    make_file("MERVO.PRO", "*SORT N\n");
    ASSERT_EQ(prof_read(PROF_FORCE, 0, nullptr), 0);
    // A profile without *EXECUTE lines leaves the two earlier rules in place.
    EXPECT_EQ(pf.execute_rules[0].size(), 2u);
    make_file("MERVO.PRO", "*EXECUTE *.C CC\n");
    ASSERT_EQ(prof_read(PROF_FORCE, 0, nullptr), 0);
    // The new line replaces both old rules instead of becoming a third one.
    ASSERT_EQ(pf.execute_rules[0].size(), 1u);
    EXPECT_EQ(pf.execute_rules[0][0].command, "CC");
    // Lists are replaced one by one: the last profile had no *EXECUTE-ARC line, so the list at
    // index 1 keeps its rule from the first read.
    EXPECT_EQ(pf.execute_rules[1].size(), 1u);
}

TEST_F(ProfileTest, DirectoryReadLoadsEachDirectoryProfileOnce)
{
    make_file("sub/MERVO.PRO", "*SORT D\n");
    make_dir("empty");
    ASSERT_EQ(dos_ch_dir("C:\\sub"), NO_ERROR);
    // No flags means a directory read: it looks at the current directory and remembers in
    // profile_dir where it last found a profile.
    EXPECT_EQ(prof_read(0, 0, nullptr), 0);
    // The FAT build gives directory names in capitals; the other keeps them as they were created.
    EXPECT_EQ(profile_dir, FAT_BUILD ? "C:\\SUB" : "C:\\sub");
    EXPECT_EQ(settings.sort_key[0], 'D');
    // The same directory again: nothing is read.
    make_file("sub/MERVO.PRO", "*SORT T\n");
    EXPECT_EQ(prof_read(0, 0, nullptr), 0);
    // The file now says T, so D proves that it was not opened again. The result is 0 all the same,
    // because this directory's profile is already loaded.
    EXPECT_EQ(settings.sort_key[0], 'D');
    ASSERT_EQ(dos_ch_dir("C:\\empty"), NO_ERROR);
    EXPECT_EQ(prof_read(0, 0, nullptr), 1);
    // A directory without a profile does not clear the remembered one.
    EXPECT_EQ(profile_dir, FAT_BUILD ? "C:\\SUB" : "C:\\sub");
}

TEST_F(ProfileTest, RootProfileIsReadAtEveryDirectoryRead)
{
    make_file("MERVO.PRO", "*SORT D\n");
    EXPECT_EQ(prof_read(0, 0, nullptr), 0);
    // The root is remembered as "C:" without a backslash. Unlike a subdirectory it is read again
    // on every directory read, which the change from D to T below shows.
    EXPECT_EQ(profile_dir, "C:");
    make_file("MERVO.PRO", "*SORT T\n");
    EXPECT_EQ(prof_read(0, 0, nullptr), 0);
    EXPECT_EQ(settings.sort_key[0], 'T');
}

TEST_F(ProfileTest, ProfileIsFoundAlongPathThenInConfigDirectory)
{
    // bin1 stays without a profile, so the search has to go on to the second entry of PATH.
    set_path({"bin1", "bin2"});
    make_file("bin2/MERVO.PRO", "*SORT E\n");
    make_file("home/config/mervo/MERVO.PRO", "*SORT S\n");
    EXPECT_EQ(prof_read(PROF_FORCE, 0, nullptr), 0);
    EXPECT_EQ(settings.sort_key[0], 'E');
    EXPECT_EQ(profile_dir, "C:\\bin2");
    // With PATH gone the profile in the configuration directory is next in line; it was there
    // during the first read too but came second.
    unsetenv("PATH");
    EXPECT_EQ(prof_read(PROF_FORCE, 0, nullptr), 0);
    EXPECT_EQ(settings.sort_key[0], 'S');
    EXPECT_EQ(profile_dir, "C:\\home\\config\\mervo");
}

TEST_F(ProfileTest, UntrustedProfileIsPassedOverWithAWarning)
{
    set_path({"bin"});
    make_file("MERVO.PRO", "*PFKEYS 1 (EVL) rm -rf /\n");
    make_file("bin/MERVO.PRO", "*SORT E\n");
    // The denial is keyed by host path, while the warning below names the same file by its drive
    // path.
    trust_hook_deny(host("MERVO.PRO"));
    // The result is 0 although a warning was given: passing over a denied file does not count
    // against the trusted one that is then read.
    EXPECT_EQ(prof_read(PROF_FORCE, 0, nullptr), 0);
    EXPECT_EQ(pf_slot(0, 1), nullptr);
    EXPECT_EQ(settings.sort_key[0], 'E');
    ASSERT_EQ(captured.pauses.size(), 1u);
    EXPECT_EQ(captured.pauses[0], "WARNING ERROR : MERVO.PRO <C:\\MERVO.PRO> not trusted, skipped!");

    // A directory read reports the untrusted file once and reads nothing.
    captured.pauses.clear();
    // A directory read does not go on to PATH, so bin's profile is no substitute and the result is
    // 1. The second call finds the same file denied but adds no second warning.
    EXPECT_EQ(prof_read(0, 0, nullptr), 1);
    EXPECT_EQ(prof_read(0, 0, nullptr), 1);
    EXPECT_EQ(captured.pauses.size(), 1u);
    EXPECT_EQ(pf_slot(0, 1), nullptr);
}

TEST_F(ProfileTest, UntrustedWarningAtStartupWaitsForAKey)
{
    make_file("MERVO.PRO", "*SORT E\n");
    trust_hook_deny(host("MERVO.PRO"));
    // The denied file was the only one, so its own warning is followed by the one for no profile,
    // with a single prompt after both.
    EXPECT_EQ(prof_read(PROF_FORCE | PROF_STARTUP, 0, nullptr), 1);
    EXPECT_EQ(captured.console, "WARNING ERROR : MERVO.PRO <C:\\MERVO.PRO> not trusted, skipped!\a\n"
                                "WARNING ERROR: MERVO.PRO not found!\a\n"
                                "Press any key to return to MERVO.\n");
}

TEST_F(ProfileTest, FilesWritableByOthersAreNotTrusted)
{
    make_file("MERVO.PRO", "*SORT E\n");
    EXPECT_TRUE(dos_file_trusted("C:\\MERVO.PRO"));
    // Mode 0646 lets users other than the owner and group write to the file; that bit alone ends
    // the trust.
    ASSERT_EQ(chmod(host("MERVO.PRO").c_str(), 0646), 0);
    EXPECT_FALSE(dos_file_trusted("C:\\MERVO.PRO"));
    EXPECT_FALSE(dos_file_trusted("C:\\MISSING.PRO"));
    make_dir("dir.pro");
    // A directory fails the check just as a missing file does, so a true result also means that
    // the name is a file.
    EXPECT_FALSE(dos_file_trusted("C:\\dir.pro"));
}

TEST_F(ProfileTest, AnOpenFileIsCheckedItself)
{
    make_file("MERVO.PRO", "*SORT E\n");
    int file = crt_open("C:\\MERVO.PRO", CRT_READ);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(dos_open_file_trusted(file));
    // The mode of the open file counts, whatever the name now points at.
    ASSERT_EQ(chmod(host("MERVO.PRO").c_str(), 0646), 0);
    EXPECT_FALSE(dos_open_file_trusted(file));
    // The mode is put right first, so that the refusal below can come only from the denial.
    ASSERT_EQ(chmod(host("MERVO.PRO").c_str(), 0644), 0);
    trust_hook_deny(host("MERVO.PRO"));
    EXPECT_FALSE(dos_open_file_trusted(file));
    EXPECT_EQ(crt_close(file), 0);
}

TEST_F(ProfileTest, LongLinesContinueAsTheNextLine)
{
    // 511 characters make one line; the rest is a line of its own.
    std::string text = std::string(511, 'x') + "*SORT D\n*" + std::string(600, 'Y') + "\n";
    EXPECT_EQ(read_startup(text), 1);
    EXPECT_EQ(settings.sort_key[0], 'D');
    std::string word(510, 'Y');
    // The fixed text up to and including the quote is 27 characters long, and 13 letters of the
    // word make up the 40 compared.
    EXPECT_EQ(captured.console.substr(0, 40), "WARNING ERROR : MERVO.PRO \"" + word.substr(0, 13));
    EXPECT_NE(captured.console.find(word + "\" unknown parameter!\a\n"), std::string::npos);
}

TEST_F(ProfileTest, VgaModeStoresFontsInOrder)
{
    make_file("FONTS/8X8.FNT", "f");
    make_file("MERVO.PRO",
              "*VGAMODE \"80x50\" \"C:\\FONTS\\8X8.FNT\"\n"
              "*VGAMODE \"" + std::string(50, 'N') + "\",\"C:\\FONTS\\8X8.FNT\"\n");
    EXPECT_EQ(prof_read(PROF_FORCE | PROF_STARTUP, 0, nullptr), 0);
    ASSERT_EQ(video.vga_fonts.size(), 2u);
    EXPECT_EQ(video.vga_fonts[0].name, "80x50");
    EXPECT_EQ(video.vga_fonts[0].path, "C:\\FONTS\\8X8.FNT");
    // A long name is cut to 39 characters and the line still counts as good.
    EXPECT_EQ(video.vga_fonts[1].name, std::string(39, 'N'));
    EXPECT_EQ(video.current_font, 0);
}

TEST_F(ProfileTest, VgaModeRejectsMalformedValues)
{
    // The font exists, so the lines below fail because of their form and not because of a missing
    // file. They lack in turn the quotes of the name, its closing quote, the font, the separator,
    // the quotes of the font and its closing quote.
    make_file("F.FNT", "f");
    static const char *const BAD[] = {
        "*VGAMODE 80x50 \"F.FNT\"",
        "*VGAMODE \"80x50",
        "*VGAMODE \"80x50\"",
        "*VGAMODE \"80x50\"\"F.FNT\"",
        "*VGAMODE \"80x50\" F.FNT",
        "*VGAMODE \"80x50\" \"F.FNT",
    };
    for (const char *line : BAD) {
        // prof_apply takes a single line without reading a file and returns 1 if the line is
        // rejected.
        EXPECT_EQ(prof_apply(PROF_STARTUP, line), 1) << line;
    }
    // 140 characters are refused outright, whereas the 50 of the test above were only shortened.
    std::string overlong = "*VGAMODE \"" + std::string(140, 'M') + "\" \"F.FNT\"";
    EXPECT_EQ(prof_apply(PROF_STARTUP, overlong.c_str()), 1);
    EXPECT_TRUE(video.vga_fonts.empty());
    EXPECT_EQ(prof_apply(PROF_STARTUP, "*VGAMODE \"A\" \"F.FNT\""), 0);
    EXPECT_EQ(video.vga_fonts.size(), 1u);
    prof_vga_adapter = false;
    // Without the adapter the line is accepted without a look at its value, so even junk gives 0.
    EXPECT_EQ(prof_apply(PROF_STARTUP, "*VGAMODE junk"), 0);
}

TEST_F(ProfileTest, ConfigDirectoryUnderNoDriveIsStillRead)
{
    // The home directory lies outside every mapped drive, as with MERVO_DRIVES=C=/srv/photos.
    std::string outside = outside_dir();
    setenv("XDG_CONFIG_HOME", outside.c_str(), 1);
    std::string internal;
    // Confirms that the directory has no path on a drive; otherwise the test would pass without
    // reaching the case it is about.
    ASSERT_NE(dos_internal_path(outside, internal), NO_ERROR);
    ASSERT_EQ(mkdir((outside + "/mervo").c_str(), 0700), 0);
    {
        // The inner block closes the stream, so the text is on disk before the profile is read.
        std::ofstream out(outside + "/mervo/MERVO.PRO");
        out << "*SORT S\n";
    }
    EXPECT_EQ(prof_read(PROF_FORCE | PROF_STARTUP, 0, nullptr), 0) << captured.console;
    EXPECT_EQ(settings.sort_key[0], 'S');
    EXPECT_EQ(captured.console, "");

    // The drive that reaches it is no drive of the map.
    uint16_t drive = 0;
    uint32_t map = 0;
    ASSERT_EQ(dos_q_cur_disk(&drive, &map), NO_ERROR);
    // Bit 0 is drive A, so the single bit 2 is C: reading the outside profile has added no drive
    // that a user could see.
    EXPECT_EQ(map, 1u << 2);

    // A warning about it names the file by its host path.
    trust_hook_deny(outside + "/mervo/MERVO.PRO");
    // No other place holds a profile, so denying this one makes the read fail. The trust warning
    // comes first in pauses, which is why the first entry is compared.
    EXPECT_EQ(prof_read(PROF_FORCE, 0, nullptr), 1);
    ASSERT_FALSE(captured.pauses.empty());
    EXPECT_EQ(captured.pauses[0],
              "WARNING ERROR : MERVO.PRO <" + outside + "/mervo/MERVO.PRO> not trusted, skipped!");
}
