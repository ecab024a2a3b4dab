// The command line and the start state through the library: argument kinds, the first
// specification settling the drive and directory, prompts, COMSPEC and the stored texts.
#include "app/app.h"
#include "app/cmdline.h"
#include "platform/build.h"

#include "app/start.h"
#include "app/texts.h"
#include "base/path.h"
#include "base/settings.h"
#include "filelist/entry.h"
#include "filelist/scan.h"
#include "support/cases.h"
#include "support/temp_drive.h"
#include "tree/tree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Fixture for tests that read the command line against a temporary drive C: whose host directory
// is `root`. The code under test works on the process environment and on global state, so each
// test starts from saved variables and ends with the entry list, the specifications and the start
// state cleared.
class CmdlineTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        // The value is copied because a later setenv or unsetenv may invalidate the pointer from
        // getenv. The flag tells an unset variable from an empty one, which the text alone cannot
        // do.
        for (const char *v : {"COMSPEC", "SHELL", "PROMPT"}) {
            const char *old = std::getenv(v);
            saved.push_back({v, old ? old : "", old != nullptr});
        }
    }
    void TearDown() override
    {
        // A variable that was absent is removed again rather than set to "", since the shell and
        // prompt tests depend on the difference between absent and present.
        for (const auto &s : saved) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
        list_free();
        spec_clear();
        start_state_clear();
        TempDriveTest::TearDown();
    }

    // Runs step L7 on the arguments (the program name comes first) and captures what it
    // printed.
    int run(std::vector<std::string> args, std::string *out = nullptr)
    {
        // `args` is taken by value, so the insert works on a private copy. The pointers are
        // collected only afterwards, because an insert can move the strings and leave earlier
        // pointers dangling; they stay valid until this method returns.
        args.insert(args.begin(), "mervo");
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        // Capture must be ended by the matching call before anything returns, as gtest allows only
        // one stdout capture at a time.
        testing::internal::CaptureStdout();
        int rc = app_read_cmdline(static_cast<int>(argv.size()), argv.data());
        std::string text = testing::internal::GetCapturedStdout();
        if (out)
            *out = text;
        return rc;
    }

    struct Saved {
        const char *name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved;
};

TEST_F(CmdlineTest, ClassifiesArguments)
{
    make_dir("sub");
    struct ClassCase {
        std::string arg;
        ArgKind kind;
        char letter;
    };
    // Option letters come back in upper case, and "--version" shares the letter L with "-L". An
    // unknown long option gives '-'. "/Z" is still classified as an option here; it is
    // app_read_cmdline that rejects it. The process id makes the "/nowhere-" name one that should
    // not exist on the host.
    const ClassCase cases[] = {
        {"/A", ARG_OPTION, 'A'},
        {"-h", ARG_OPTION, 'H'},
        {"/Help", ARG_OPTION, 'H'},
        {"--help", ARG_OPTION, 'H'},
        {"--version", ARG_OPTION, 'L'},
        {"--verbose", ARG_OPTION, '-'},
        {"/*SORT=N", ARG_SETTING, 0},
        {"-*ENTRIES=600", ARG_SETTING, 0},
        {"/*VGAMODE=/usr/share/fonts/x.fnt", ARG_SETTING, 0},  // a host path as the value
        {"/*VGAMODE=" + root + "/sub", ARG_SETTING, 0},
        {"*.TXT", ARG_SPEC, 0},
        {"C:\\SUB", ARG_SPEC, 0},
        {root + "/sub", ARG_SPEC, 0},           // a host path with a second "/"
        {root + "/sub/*.txt", ARG_SPEC, 0},     // wildcards kept
        {"/nowhere-" + std::to_string(::getpid()) + "/x", ARG_BAD_HOST_PATH, 0},
        {"/Z", ARG_OPTION, 'Z'},
    };

    for (const ClassCase &c : cases) {
        ArgInfo info = cmdline_classify(c.arg.c_str());
        EXPECT_EQ(info.kind, c.kind) << c.arg;
        // The 0 in the other rows is only a filler, so the letter is compared for options alone.
        if (c.kind == ARG_OPTION) {
            EXPECT_EQ(info.letter, c.letter) << c.arg;
        }
    }
    EXPECT_EQ(cmdline_classify((root + "/sub").c_str()).spec, "C:\\sub");

    // A host name directly under "/" counts only as typed: /tmp is a path, /TMP (which
    // drive paths would resolve to /tmp without regard to case) is still an option.
    drive_spec = "C=" + root + ";D=/";
    // With D: mapped to "/", /tmp lies under a drive and becomes a specification. Under the plain
    // map of the next test the same argument is ARG_BAD_HOST_PATH.
    remap();
    EXPECT_EQ(cmdline_classify("/tmp").kind, ARG_SPEC);
    EXPECT_EQ(cmdline_classify("/tmp").spec, "D:\\tmp");
    EXPECT_EQ(cmdline_classify("/TMP").kind, ARG_OPTION);
}

TEST_F(CmdlineTest, AnExistingHostPathOutsideTheMapIsABadSpecificationNotAnOption)
{
    // C: is the temporary drive only: /tmp and /etc exist but lie under no drive.
    static const Case<const char *, ArgKind> CASES[] = {
        {"/tmp", ARG_BAD_HOST_PATH},
        {"/etc", ARG_BAD_HOST_PATH},
        {"/TMP", ARG_OPTION, "names nothing as typed"},
        {"/H", ARG_OPTION},
    };
    for_each_case(CASES, [](const Case<const char *, ArgKind> &c) {
        EXPECT_EQ(cmdline_classify(c.in).kind, c.want);
    });
}

TEST_F(CmdlineTest, FirstSpecificationSelectsItsDriveAndDirectory)
{
    std::string d = add_drive('D');
    std::filesystem::create_directories(d + "/X");
    std::filesystem::create_directories(d + "/Y");
    { std::FILE *f = std::fopen((d + "/X/a.txt").c_str(), "w"); std::fclose(f); }
    { std::FILE *f = std::fopen((d + "/Y/b.txt").c_str(), "w"); std::fclose(f); }
    // The history buffer is allocated first because the last check of this test reads the
    // directory that the scan stores in it.
    ASSERT_EQ(app_alloc_history(), 0);
    ASSERT_EQ(run({"D:\\X\\*.TXT", "D:\\Y\\*.TXT"}), 0);
    // Drives count from A = 0, so C: is 2 and D: is 3. The start drive and directory keep the
    // place the program was started from, while the current drive and the listed directory follow
    // the first specification.
    EXPECT_EQ(start_state.start_drive, 2);
    EXPECT_STREQ(start_state.start_dir, "C:\\");
    EXPECT_EQ(start_state.cur_drive, 3);
    EXPECT_STREQ(start_state.listed_dir, "D:\\X");
    char cur[PATH_BUF];
    path_cur_dir(0, cur);
    EXPECT_STREQ(cur, "D:\\X");
    EXPECT_EQ(spec_count(), 2);

    // Both specifications are listed.
    ASSERT_EQ(app_default_spec(), 0);
    ASSERT_EQ(app_reset_entries(), 0);
    ASSERT_EQ(app_first_scan(), 0);
    // One file from each directory: a.txt matches the first specification and b.txt the second,
    // though only D:\X became the current directory.
    EXPECT_EQ(entry_list.last, 2);
    EXPECT_STREQ(start_state.dir_history, "D:\\X");
}

TEST_F(CmdlineTest, RelativeSpecificationsCountFromTheStartDirectory)
{
    // The first specification changes the directory; it and the later ones must still
    // name what they named in the directory the program was started in.
    make_file("sub/a.txt");
    make_file("sub/b.doc");
    make_file("other/c.txt");
    make_file("top.txt");
    struct RelCase {
        std::vector<std::string> args;
        const char *listed;
        std::vector<std::string> names;
    };
    const RelCase cases[] = {
        {{"sub"}, "C:\\sub", {"a.txt", "b.doc"}},
        {{"sub\\*.txt"}, "C:\\sub", {"a.txt"}},
        {{"sub/*.txt"}, "C:\\sub", {"a.txt"}},  // "/" separates as well
        {{"./sub/"}, "C:\\sub", {"a.txt", "b.doc"}},
        {{"sub\\*.txt", "other\\*.txt", "*.txt"}, "C:\\sub", {"a.txt", "c.txt", "top.txt"}},
    };
    for (const RelCase &c : cases) {
        // The previous round left the current directory at C:\sub, from which "sub" would no
        // longer name the same place. The old specifications must go too, or they would be scanned
        // along with the new ones.
        ASSERT_EQ(dos_ch_dir("C:\\"), 0);
        spec_clear();
        start_state_clear();
        ASSERT_EQ(run(c.args), 0) << c.args[0];
        ASSERT_EQ(app_default_spec(), 0);
        ASSERT_EQ(app_reset_entries(), 0);
        ASSERT_EQ(app_first_scan(), 0);
        // The FAT build knows the directory by its 8.3 name.
        EXPECT_STREQ(start_state.listed_dir, FAT_BUILD ? "C:\\SUB" : c.listed) << c.args[0];
        std::vector<std::string> got;
        // Entries are numbered from 1 and `last` is itself a valid index, so the loop includes it.
        // A null name turns into "-", which fails the comparison instead of crashing the string
        // constructor.
        for (int16_t i = 1; i <= entry_list.last; ++i) {
            std::string n = entry_list.entries[i].name ? entry_list.entries[i].name : "-";
            // Lower case lets one expected list serve builds that report names in either case. The
            // cast to unsigned char is needed because tolower is undefined for negative values.
            for (char &ch : n)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            got.push_back(n);
        }
        // The expected names are in alphabetical order, so the check does not depend on the order
        // in which the scan found them.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.names) << c.args[0];
    }
}

TEST_F(CmdlineTest, NoSpecificationListsTheCurrentDirectory)
{
    make_file("one.txt");
    make_file("two.txt");
    // A setting is not a specification, so the list of specifications is still empty when
    // app_default_spec runs, and that call supplies the single "*.*".
    ASSERT_EQ(run({"/*SORT=N"}), 0);
    ASSERT_EQ(app_default_spec(), 0);
    EXPECT_EQ(spec_count(), 1);
    EXPECT_STREQ(entry_store.spec_head->pattern, "*.*");
    ASSERT_EQ(app_reset_entries(), 0);
    ASSERT_EQ(app_first_scan(), 0);
    EXPECT_EQ(entry_list.last, 2);
}

TEST_F(CmdlineTest, FatalErrorsPrintTheBannerAndTheirMessage)
{
    make_file("a.txt");
    using FatalCase = Case<std::vector<std::string>, const char *>;
    // Arguments are handled in order and the first error ends the run: "none.xyz" is reported and
    // the "/Z" after it is not. An invalid option is quoted as typed, a drive letter is shown in
    // upper case, and the escape character is printed as '?' so that it cannot act on the
    // terminal.
    const FatalCase cases[] = {
        {{"/Z"}, "\nFATAL ERROR : Invalid option \"/Z\", execution aborted!\n"},
        {{"a.txt", "-Zap"}, "\nFATAL ERROR : Invalid option \"-Zap\", execution aborted!\n"},
        {{"q:\\*.*"}, "\nFATAL ERROR : Invalid drive specifier: Q:\n"},
        {{"none.xyz", "/Z"}, "\nFATAL ERROR : Invalid file specified: none.xyz\n"},
        {{"bad\x1b[2Jname"}, "\nFATAL ERROR : Invalid file specified: bad?[2Jname\n"},
    };
    for_each_case(cases, [this](const FatalCase &c) {
        spec_clear();
        start_state_clear();
        std::string out;
        EXPECT_EQ(run(c.in, &out), 1);
        EXPECT_NE(out.find("Usage:"), std::string::npos);
        // The message has to be the very end of the output. The length is tested first because the
        // unsigned subtraction would wrap for a shorter text and compare would then throw.
        EXPECT_TRUE(out.size() >= std::strlen(c.want) &&
                    out.compare(out.size() - std::strlen(c.want), std::string::npos, c.want) == 0)
            << "printed: " << out;
    });
}

TEST_F(CmdlineTest, HelpAndVersionEndBeforeLaterArguments)
{
    std::string help, version;
    // Help returns 1 just as a fatal error does, so the missing "Invalid option" text is what
    // shows that "/Z" was never reached.
    EXPECT_EQ(run({"/h", "/Z"}, &help), 1);
    EXPECT_EQ(help.find("Invalid option"), std::string::npos);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(help.rfind("\nMERVO", 0), 0u);
    EXPECT_EQ(run({"-L"}, &version), 1);
    EXPECT_NE(version.find(" 2-25-92  20:13:18\n"), std::string::npos) << version;
}

TEST_F(CmdlineTest, OptionAListsTheWholeDisk)
{
    ASSERT_EQ(run({"/a"}), 0);
    EXPECT_EQ(start_state.whole_disk, 1);
    EXPECT_EQ(start_state.tree_flag, 1);
}

TEST_F(CmdlineTest, ComspecFallsBackToShell)
{
    // Three stages: COMSPEC wins while both variables are set, SHELL serves once COMSPEC is gone,
    // and with neither the call prints its error and returns 1.
    setenv("COMSPEC", "/bin/cmd", 1);
    setenv("SHELL", "/bin/sh", 1);
    ASSERT_EQ(app_find_shell(), 0);
    EXPECT_EQ(start_state.comspec, "/bin/cmd");
    unsetenv("COMSPEC");
    ASSERT_EQ(app_find_shell(), 0);
    EXPECT_EQ(start_state.comspec, "/bin/sh");
    unsetenv("SHELL");
    testing::internal::CaptureStdout();
    EXPECT_EQ(app_find_shell(), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nFATAL ERROR : COMSPEC= environment parameter not found!\n"), std::string::npos);
}

TEST_F(CmdlineTest, PromptsWithAndWithoutPrompt)
{
    // Without PROMPT the shell prompt ends in the default $n$g and the restoring text is a bare
    // "PROMPT=". With it, the user's own value follows the Exit reminder after $_ and is also what
    // gets restored.
    unsetenv("PROMPT");
    ASSERT_EQ(app_set_prompts(), 0);
    EXPECT_EQ(start_state.shell_prompt, "PROMPT=Enter 'Exit' to return to MERVO$_$n$g");
    EXPECT_EQ(start_state.restore_prompt, "PROMPT=");
    setenv("PROMPT", "$p$g", 1);
    ASSERT_EQ(app_set_prompts(), 0);
    EXPECT_EQ(start_state.shell_prompt, "PROMPT=Enter 'Exit' to return to MERVO$_$p$g");
    EXPECT_EQ(start_state.restore_prompt, "PROMPT=$p$g");
}

TEST_F(CmdlineTest, HistoryGrowsToThePathSizeAndKeepsItsText)
{
    ASSERT_EQ(app_alloc_history(), 0);
    EXPECT_EQ(start_state.history_size, 200);
    // The text is written into the 200-byte buffer so that the second call, which enlarges it to
    // 500, has something to carry over.
    std::strcpy(start_state.dir_history, "C:\\OLD");
    settings.path_size = 500;
    ASSERT_EQ(app_alloc_history(), 0);
    EXPECT_EQ(start_state.history_size, 500);
    EXPECT_STREQ(start_state.dir_history, "C:\\OLD");
}

TEST(StoredTexts, LieScrambledBetweenUses)
{
    for (TextList list : {TEXT_BANNER, TEXT_BANNER_TAIL, TEXT_VERSION, TEXT_LOGO}) {
        char **texts = text_list(list);
        ASSERT_NE(texts, nullptr);
        // An empty text would pass the next check without proving anything.
        ASSERT_NE(texts[0][0], '\0') << list;
        EXPECT_EQ(std::strstr(texts[0], "MERVO"), nullptr) << list;
        // text_toggle changes the text in place, so the stored form is copied for the comparison
        // at the end.
        std::string first = texts[0];
        text_toggle(list);
        bool readable = std::strstr(texts[0], "MERVO") || std::strstr(texts[0], "M E R V O") ||
                        std::strstr(texts[0], "Usage") || texts[0][0] == '\n';
        EXPECT_TRUE(readable) << list << ": " << texts[0];
        // Toggling twice must give back the same bytes, which also leaves the list in its stored
        // form for later users.
        text_toggle(list);
        EXPECT_EQ(first, texts[0]) << list;
    }
}

} // namespace
