// Parameter substitution on a small listing: the token passes, run options and the
// appended path for both targets, the quoting contexts of the shell, and file names that
// must reach a real program through /bin/sh as one unchanged argument.
#include "commands/subst.h"

#include "commands/builtin_names.h"
#include "filelist/scan_fixture.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "support/cases.h"
#include "support/env_guard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string replace_all(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

const char *target_name(SubstTarget t)
{
    return t == SubstTarget::SHELL ? "SHELL" : "BUILTIN";
}

// A listing of C:\WORK with the file A.TXT, listed from C:\WORK.
class SubstTest : public ScanTest {
protected:
    void SetUp() override
    {
        ScanTest::SetUp();
        fop.announce_files = fop.confirm_files = 0;
        arc.arc_file[0] = '\0';
    }
    void TearDown() override
    {
        entry_list.mode = LIST_MODE_DIRECTORY;
        arc.arc_file[0] = '\0';
        subst.output_screen_state = 0;
        ScanTest::TearDown();
    }

    // Lists directory `dir` (relative to C:'s root) as the current and listed directory.
    void list_in(const std::string &dir)
    {
        std::string internal = "C:\\" + replace_all(dir, "/", "\\");
        ASSERT_EQ(dos_ch_dir(internal.c_str()), 0) << internal;
        path_cur_dir(0, start_state.listed_dir);
        list_dir();
    }

    // Host path and directory placeholders of the expected texts.
    std::string expand(const std::string &text, const std::string &file_rel)
    {
        std::string dir_rel = file_rel.substr(0, file_rel.rfind('/'));
        return replace_all(replace_all(text, "{F}", host(file_rel)), "{P}", host(dir_rel));
    }
};

// One substitution: the command, the environment it sees, and what comes out. Expected
// texts use {F} and {P} for the host path and host directory of C:\WORK\A.TXT.
struct ApplyCase {
    const char *command;
    std::vector<std::string> env;
    int rc;
    const char *expected; // compared when rc is 0
    SubstTarget target;
    int16_t announce;
    int16_t pause;
    int16_t screen;
    const char *message; // message box text, or null for none
};

static const ApplyCase APPLY_CASES[] = {
    // The full path is appended when nothing names the file.
    {"XEDIT", {}, 0, "XEDIT {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    // A lone "/" is the bare name: the file is in the listed directory.
    {"E /", {}, 0, "E A.TXT", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"COPY $F A:\\$N.BAK", {}, 0, "COPY C:\\WORK\\A.TXT A:\\A.BAK", SubstTarget::BUILTIN, 0, 0,
     0, nullptr},
    {"DIR //W", {}, 0, "DIR /W {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"DIR /W", {}, 0, "DIR /W {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"cp / /mnt/backup", {}, 0, "cp A.TXT /mnt/backup", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"grep x /etc/hosts", {}, 0, "grep x /etc/hosts {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"echo a/b /v/x", {}, 0, "echo a/b /v/x {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"//usr/bin/env", {}, 0, "/usr/bin/env {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"A:", {}, 0, "A:", SubstTarget::BUILTIN, 0, 0, 0, nullptr},
    {"%EDITOR% $F", {"EDITOR"}, -29, nullptr, SubstTarget::BUILTIN, 0, 0, 0,
     "EDITOR environment variable not found!"},
    {"%A%%B%", {"A=echo ", "B=hi"}, 0, "echo hi {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    // A value is not searched again for variables.
    {"echo %B%", {"B=%C%"}, 0, "echo %C% {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"echo 50%", {}, 0, "echo 50% {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"echo %%", {}, -29, nullptr, SubstTarget::BUILTIN, 0, 0, 0,
     " environment variable not found!"},
    {"echo $$", {}, 0, "echo $ {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    // The dollar pass runs after the environment pass.
    {"%X%", {"X=cat $F"}, 0, "cat {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    // The target is decided after the environment pass.
    {"%X% $F A:", {"X=copy"}, 0, "copy C:\\WORK\\A.TXT A:", SubstTarget::BUILTIN, 0, 0, 0,
     nullptr},
    {"echo $n.$e", {}, 0, "echo A.TXT", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"echo $D:", {}, 0, "echo C:", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"echo $P", {}, 0, "echo {P}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"echo $A", {}, 0, "echo ", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"echo $x", {}, 0, "echo A.TXTx", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"echo '/'", {}, 0, "echo 'A.TXT'", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"echo \"/\" x", {}, 0, "echo \"A.TXT\" x", SubstTarget::SHELL, 0, 0, 0, nullptr},
    // Run options: removed, counted as naming nothing (but /O).
    {"/V COPY / A:", {}, 0, " COPY A.TXT A:", SubstTarget::BUILTIN, 1, 0, 0, nullptr},
    {"COPY / A: /v", {}, 0, "COPY A.TXT A: ", SubstTarget::BUILTIN, 1, 0, 0, nullptr},
    {"/O ls", {}, 0, " ls", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"/P ls", {}, 0, " ls {F}", SubstTarget::SHELL, 0, 1, 1, nullptr},
    {"/C ls", {}, 0, " ls {F}", SubstTarget::SHELL, 0, 0, 1, nullptr},
    {"ls /S", {}, 0, "ls  {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    {"ls /Sx", {}, 0, "ls /Sx {F}", SubstTarget::SHELL, 0, 0, 0, nullptr},
    // A leading "/" that is neither an option nor "//" is an unknown internal command.
    {"/XYZ", {}, -29, nullptr, SubstTarget::BUILTIN, 0, 0, 0, nullptr},
    {"/0", {}, -29, nullptr, SubstTarget::BUILTIN, 0, 0, 0, nullptr},
    {"/-0", {}, -29, nullptr, SubstTarget::BUILTIN, 0, 0, 0, nullptr},
    {"/ x", {}, -29, nullptr, SubstTarget::BUILTIN, 0, 0, 0, nullptr},
    {"/C /XYZ", {}, 0, " /XYZ {F}", SubstTarget::SHELL, 0, 0, 1, nullptr},
    // Built-in commands get internal paths.
    {"cd /", {}, 0, "cd A.TXT", SubstTarget::BUILTIN, 0, 0, 0, nullptr},
    {"md new", {}, 0, "md new C:\\WORK\\A.TXT", SubstTarget::BUILTIN, 0, 0, 0, nullptr},
    {"ERASE $P\\*.BAK", {}, 0, "ERASE C:\\WORK\\*.BAK", SubstTarget::BUILTIN, 0, 0, 0, nullptr},
};

TEST_F(SubstTest, RewritesCommandsForTheRowsFile)
{
    make_file("WORK/A.TXT", "x");
    list_in("WORK");
    int32_t index = test_index_of("A.TXT");
    ASSERT_GT(index, 0);
    for (const auto &c : APPLY_CASES) {
        EnvGuard env(c.env);
        msg_box_clear_last();
        subst.output_screen_state = 0;
        std::string command = c.command;
        int rc = subst_apply(index, &entry_list.entries[index], command);
        EXPECT_EQ(rc, c.rc) << c.command;
        if (c.rc == 0) {
            EXPECT_EQ(command, expand(c.expected, "WORK/A.TXT")) << c.command;
            EXPECT_STREQ(target_name(subst_last_target()), target_name(c.target)) << c.command;
            EXPECT_EQ(fop.announce_files, c.announce) << c.command;
            EXPECT_EQ(fop.confirm_files, c.announce) << c.command;
            EXPECT_EQ(subst.pause_after, c.pause) << c.command;
            EXPECT_EQ(subst.output_screen_state, c.screen) << c.command;
        }
        EXPECT_EQ(msg_box_last_text(), c.message ? c.message : "") << c.command;
    }
}

TEST_F(SubstTest, RunOptionsAreClearedButTheScreenStateOnlyRaised)
{
    make_file("WORK/A.TXT");
    list_in("WORK");
    int32_t index = test_index_of("A.TXT");
    std::string command = "/V /P ls";
    ASSERT_EQ(subst_apply(index, nullptr, command), 0);
    EXPECT_EQ(fop.announce_files, 1);
    EXPECT_EQ(subst.pause_after, 1);
    command = "ls";
    ASSERT_EQ(subst_apply(index, nullptr, command), 0);
    EXPECT_EQ(fop.announce_files, 0);
    EXPECT_EQ(fop.confirm_files, 0);
    EXPECT_EQ(subst.pause_after, 0);
    // The screen state of the run is kept: a screen already cleared (-1) stays so.
    EXPECT_EQ(subst.output_screen_state, 1);
    subst.output_screen_state = -1;
    command = "/C ls";
    ASSERT_EQ(subst_apply(index, nullptr, command), 0);
    EXPECT_EQ(subst.output_screen_state, -1);
    // An unknown internal command resets the state that its options may have raised.
    subst.output_screen_state = 1;
    command = "/XYZ /C";
    EXPECT_EQ(subst_apply(index, nullptr, command), -29);
    EXPECT_EQ(subst.output_screen_state, 0);
}

// A file outside the listed directory is named by its full path, also by a lone "/".
TEST_F(SubstTest, FileOutsideTheListedDirectoryIsNamedByItsFullPath)
{
    make_file("WORK/A.TXT");
    list_in("WORK");
    int32_t index = test_index_of("A.TXT");
    ASSERT_EQ(dos_ch_dir("C:\\"), 0);
    path_cur_dir(0, start_state.listed_dir);
    static const Case<const char *, const char *> cases[] = {
        {"E /", "E {F}"},
        {"COPY / A:", "COPY C:\\WORK\\A.TXT A:"},
        {"echo \"/\"", "echo \"{F}\""},
    };
    for_each_case(cases, [&](const auto &c) {
        std::string command = c.in;
        EXPECT_EQ(subst_apply(index, nullptr, command), 0) << c.in;
        EXPECT_EQ(command, expand(c.want, "WORK/A.TXT")) << c.in;
    });
}

TEST_F(SubstTest, DisabledBuiltinGoesToTheShellWithHostPaths)
{
    make_file("WORK/A.TXT");
    list_in("WORK");
    int32_t index = test_index_of("A.TXT");
    settings.builtin_disabled[settings_builtin_index("COPY")] = true;
    std::string command = "COPY $F A:";
    ASSERT_EQ(subst_apply(index, nullptr, command), 0);
    EXPECT_EQ(command, expand("COPY {F} A:", "WORK/A.TXT"));
    EXPECT_EQ(subst_last_target(), SubstTarget::SHELL);
}

TEST_F(SubstTest, ArchiveListingNamesTheArchiveByItsHostPath)
{
    make_file("WORK/A.TXT");
    make_file("WORK/PACK.ZIP");
    list_in("WORK");
    int32_t index = test_index_of("A.TXT");
    entry_list.mode = LIST_MODE_ZIP;
    std::strcpy(arc.arc_file, "C:\\WORK\\PACK.ZIP");
    static const Case<const char *, const char *> cases[] = {
        {"unzip -l $A", "unzip -l {P}/PACK.ZIP"},
        {"COPY $A B:", "COPY C:\\WORK\\PACK.ZIP B:"},
        // $D names no drive inside an archive.
        {"echo $D.", "echo ."},
    };
    for_each_case(cases, [&](const auto &c) {
        std::string command = c.in;
        EXPECT_EQ(subst_apply(index, nullptr, command), 0) << c.in;
        EXPECT_EQ(command, expand(c.want, "WORK/A.TXT")) << c.in;
    });
}

// A file whose host path cannot be found any more is not named by a guess.
TEST_F(SubstTest, MissingHostDirectoryFailsTheShellCommandOnly)
{
    make_file("WORK/A.TXT");
    list_in("WORK");
    int32_t index = test_index_of("A.TXT");
    ASSERT_EQ(dos_ch_dir("C:\\"), 0);
    fs::rename(host("WORK"), host("GONE"));
    std::string command = "ls";
    EXPECT_EQ(subst_apply(index, nullptr, command), -8);
    command = "COPY $F A:";
    EXPECT_EQ(subst_apply(index, nullptr, command), 0);
    EXPECT_EQ(command, "COPY C:\\WORK\\A.TXT A:");

    // A host name holding a backslash has no internal path that leads back to it, for
    // neither target: the file's own failure, not a missing source.
    if (!FAT_BUILD) {
        make_file("B/back\\slash");
        list_in("B");
        ASSERT_EQ(entry_list.last, 1);
        command = "cat";
        EXPECT_EQ(subst_apply(1, nullptr, command), ERROR_INVALID_NAME);
        command = "ERASE /";
        EXPECT_EQ(subst_apply(1, nullptr, command), ERROR_INVALID_NAME);
        ASSERT_EQ(dos_ch_dir("C:\\"), 0);
    }
}

TEST_F(SubstTest, BuiltinCommandsGetQuotedInternalNamesAndRefuseWildcardNames)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "8.3 names hold no blanks, quotes or wildcards";
    struct Case {
        const char *file;
        const char *command;
        int rc;
        const char *expected;
    };
    static const Case cases[] = {
        {"a b.txt", "COPY / A:", 0, "COPY \"a b.txt\" A:"},
        {"a b.txt", "COPY \"$F\" A:", 0, "COPY \"C:\\D\\a b.txt\" A:"},
        {"a b.txt", "COPY $F A:\\$N.BAK", 0, "COPY \"C:\\D\\a b.txt\" A:\\\"a b\".BAK"},
        {"a b.txt", "ERASE", 0, "ERASE \"C:\\D\\a b.txt\""},
        // A name the built-in commands would read as a wildcard or a quote names nothing.
        {"*", "ERASE /", -29, nullptr},
        {"a?.txt", "ERASE $F", -29, nullptr},
        {"x\"y", "DEL", -29, nullptr},
        {"plain.txt", "REN / new.txt", 0, "REN plain.txt new.txt"},
    };
    for (const auto &c : cases) {
        fs::remove_all(host("D"));
        make_file(std::string("D/") + c.file);
        list_in("D");
        ASSERT_EQ(entry_list.last, 1) << c.file;
        std::string command = c.command;
        EXPECT_EQ(subst_apply(1, nullptr, command), c.rc) << c.file << " / " << c.command;
        if (c.rc == 0) {
            EXPECT_EQ(command, c.expected) << c.file << " / " << c.command;
        }
        ASSERT_EQ(dos_ch_dir("C:\\"), 0);
    }
}

TEST(SubstBuiltinNames, FirstWordDecidesTheTarget)
{
    settings = Settings{};
    settings.builtin_disabled[settings_builtin_index("COPY")] = true;
    settings.builtin_disabled[settings_builtin_index("CD")] = true;
    static const Case<const char *, bool> cases[] = {
        {"copy a b", false}, // disabled
        {"erase x", true},
        {"Del x", true},
        {"cd x", true}, // the directory change is never disabled
        {"CHDIR x", true},
        {"A:", true},
        {"  z: rest", true},
        {"DOS", true},
        {"/V ERASE x", true},
        {"/v /c md x", true},
        {"/X ERASE x", false},
        {"ls -l", false},
        {"ERASEX", false},
        {"A:\\bin\\x", false},
        {"", false},
    };
    for_each_case(cases, [&](const auto &c) {
        EXPECT_EQ(subst_target_of(c.in) == SubstTarget::BUILTIN, c.want) << c.in;
    });
    EXPECT_EQ(cmd_first_word("  md  x"), "md");
    settings = Settings{};
}

TEST(SubstText, InsertAppendAndCut)
{
    struct Case {
        const char *before;
        int op; // 0 insert, 1 append, 2 cut
        size_t a, b;
        const char *text;
        const char *after;
        size_t result;
    };
    static const Case cases[] = {
        {"abc", 0, 1, 0, "XY", "aXYbc", 3},
        {"abc", 0, 3, 0, "XY", "abcXY", 5},
        {"abc", 0, 9, 0, "XY", "abcXY", 5}, // past the end: at the end
        {"abc", 1, 0, 0, "XY", "abcXY", 0},
        {"abcdef", 2, 1, 3, "", "adef", 0},
        {"abcdef", 2, 4, 99, "", "abcd", 0},
        {"abc", 2, 5, 6, "", "abc", 0},
        {"abc", 2, 2, 1, "", "abc", 0},
    };
    for (const auto &c : cases) {
        std::string s = c.before;
        size_t r = 0;
        if (c.op == 0)
            r = text_insert(s, c.a, c.text);
        else if (c.op == 1)
            text_append(s, c.text);
        else
            text_cut(s, c.a, c.b);
        EXPECT_EQ(s, c.after) << c.before << " op " << c.op;
        EXPECT_EQ(r, c.result) << c.before << " op " << c.op;
    }
}

TEST(SubstQuote, FollowsTheShellsQuotingContext)
{
    struct Case {
        const char *command; // the name goes at its end
        const char *text;
        bool ok;
        const char *quoted;
    };
    static const Case cases[] = {
        {"cat ", "a.txt", true, "a.txt"},
        {"cat ", "/x/a_b-c+d,e@f%g", true, "/x/a_b-c+d,e@f%g"},
        {"cat ", "a b", true, "'a b'"},
        {"cat ", "x'y", true, "'x'\\''y'"},
        {"cat ", "", true, ""},
        {"cat ", "a=b", true, "'a=b'"}, // would be an assignment at a word's start
        {"cat ", "~", true, "'~'"},     // the shell would put a home directory in its place
        {"cat ", "~root/x", true, "'~root/x'"},
        {"cat x", "a=b", true, "a=b"},
        {"cat '", "x'y", true, "x'\\''y"},
        {"cat 'a\"b ", "$x", true, "$x"},
        {"cat \"", "a\\b\"c$d`e'f", true, "a\\\\b\\\"c\\$d\\`e'f"},
        {"cat \"a'b ", "x'y", true, "x'y"},
        {"cat 'a' \"b\" ", "a b", true, "'a b'"},
        {"cat \\\"", "a b", true, "'a b'"}, // an escaped quote opens nothing
        // Contexts the scan does not follow take plain names only.
        {"cat `echo ", "a b", false, nullptr},
        {"cat `echo ", "ab", true, "ab"},
        {"cat \"$(echo ", "a b", false, nullptr},
        {"cat ${x:-", "a b", false, nullptr},
        {"cat $", "(x)", false, nullptr},
        {"cat \"$", "(x)", false, nullptr},
        {"cat $'", "a b", false, nullptr},
        {"cat \\", "a b", false, nullptr},
        {"cat \"\\", "a b", false, nullptr},
        {"cat # ", "a\nb", false, nullptr},
        {"cat a#", "a b", true, "'a b'"}, // not a comment inside a word
        {"cat <<E\n", "a b", false, nullptr},
        {"(( ", "a b", false, nullptr},
        {"cat $(x) ", "a b", false, nullptr},
        // Parameter expansions are followed: the text after them has their context.
        {"${PAGER:-less} ", "a b", true, "'a b'"},
        {"${EDITOR} ", "a b", true, "'a b'"},
        {"${E:=vi} ${F:+x} ${G:?no} ${H-y} ", "a b", true, "'a b'"},
        {"\"${PAGER:-less}\" ", "a b", true, "'a b'"},
        {"echo \"${P:-less} ", "a\"b", true, "a\\\"b"},
        {"echo ${#P} ${@} ${1} ", "a b", true, "'a b'"},
        {"echo ${x:-\"a}b\"} ${y:-'}'} ${z:-\\}} ", "a b", true, "'a b'"},
        {"echo ${x:-${y:-$HOME}} ", "a b", true, "'a b'"},
        {"echo \"$HOME\" ", "a b", true, "'a b'"},
        {"echo \"$1\" \"$@\" ", "a b", true, "'a b'"},
        // Right after a name the text must not extend it.
        {"echo $HOME", "ab", true, "'ab'"},
        {"echo $HOME", "-x", true, "-x"},
        {"echo \"$HOME", "ab", true, "\"\"ab"},
        {"echo $1", "ab", true, "ab"},
        {"echo ${HOME}", "ab", true, "ab"},
        // Forms whose context cannot be known stay refused.
        {"echo ${x#y} ", "a b", false, nullptr},
        {"echo ${x:1} ", "a b", false, nullptr},
        {"echo ${x/y/z} ", "a b", false, nullptr},
        {"echo \"${x:-'y'}\" ", "a b", false, nullptr},
        {"echo \"${x:-\\}}\" ", "a b", false, nullptr},
        {"echo ${x:-$(y)} ", "a b", false, nullptr},
        {"echo ${x:-`y`} ", "a b", false, nullptr},
        {"echo ${", "a b", false, nullptr},
        {"echo ${x", "a b", false, nullptr},
        {"echo ${x} ${y:-", "a b", false, nullptr},
        {"echo ${} ", "a b", false, nullptr},
    };
    for (const auto &c : cases) {
        std::string out;
        std::string command = c.command;
        bool ok = subst_quote(command, command.size(), c.text, SubstTarget::SHELL, out);
        EXPECT_EQ(ok, c.ok) << c.command << " + " << c.text;
        if (ok && c.ok) {
            EXPECT_EQ(out, c.quoted) << c.command << " + " << c.text;
        }
    }
}

TEST(SubstSlash, TokensOnlyAtTheStartOfAWord)
{
    struct Case {
        const char *command;
        const char *expected;
        int result;
        int named;
    };
    static const Case cases[] = {
        {"E /", "E F.X", 1, 1},
        {"a/b c/ /d", "a/b c/ /d", 0, 0},
        {"x //y", "x /y", 0, 0},
        {"x ///", "x //", 0, 0},
        {"\"/\" '/'", "\"F.X\" 'F.X'", 1, 1},
        {"x \"/V\"", "x \"\"", 0, 0},
        {"x /O", "x ", 0, 1},
        {"x /Ox", "x /Ox", 0, 0},
        {"/", "F.X", 1, 1},
        {"x\t/", "x\tF.X", 1, 1},
    };
    for (const auto &c : cases) {
        std::string command = c.command;
        int named = -1;
        EXPECT_EQ(subst_slash(command, "F.X", named, SubstTarget::SHELL), c.result) << c.command;
        EXPECT_EQ(command, c.expected) << c.command;
        EXPECT_EQ(named, c.named) << c.command;
    }
}

// ---- File names reaching a real program through /bin/sh ----

// Runs `line` with `shell` -c (stdin empty) in an environment whose PATH holds only `bin`
// and whose HOME is `home`; returns the arguments print_argv wrote (null when the run
// failed, printed nothing, or did not end within the bound).
std::optional<std::vector<std::string>> run_shell(const std::string &line, const std::string &bin,
                                                  const std::string &home,
                                                  const char *shell = "/bin/sh",
                                                  bool quiet = false)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string path_var = "PATH=" + bin, home_var = "HOME=" + home;
    char *argv[] = {const_cast<char *>(shell), const_cast<char *>("-c"),
                    const_cast<char *>(line.c_str()), nullptr};
    char *envp[] = {path_var.data(), home_var.data(), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, shell, &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    // A bound on the run, so that a fault fails the test instead of hanging it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string out;
    bool timed_out = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (timed_out)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (timed_out)
        return std::nullopt;
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t end = out.find('\0'); end != std::string::npos; end = out.find('\0', start)) {
        args.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    if (args.empty() || args.back() != "END")
        return std::nullopt;
    args.pop_back();
    return args;
}

std::string printable(const std::string &s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Names that would run something else, split into several arguments, or change, if they
// were put into a shell line unquoted or quoted for the wrong context.
static const char *const HOSTILE_NAMES[] = {
    "a b.txt",
    "x'y.txt",
    "x\"y.txt",
    "semi;colon.txt",
    "a;rm -rf ~",
    "$(reboot)",
    "`id`",
    "$HOME.txt",
    "cost $5 & more",
    "new\nline.txt",
    "tab\tx",
    "na\xC3\xAFve \xE2\x98\x83.txt",
    "-n.txt",
    "*",
    "~tilde",
    "a=b",
    "'",
    "\"",
    "{a,b}",
    "!bang|pipe>out",
    "back`q'\"$mix.tar.gz",
};

// A command template and the one argument print_argv must receive: {P} is print_argv, and
// the expected text is built from the host name (bare), stem, extension and full path.
enum class ArgvWant { BARE, PATH, PRE_STEM, PATH_IN_TEXT, REBUILT };

static const Case<const char *, ArgvWant> ARGV_CASES[] = {
    {"{P} /", ArgvWant::BARE},
    {"{P} '/'", ArgvWant::BARE},
    {"{P} \"/\"", ArgvWant::BARE},
    {"{P} $F", ArgvWant::PATH},
    {"{P} '$F'", ArgvWant::PATH},
    {"{P} \"$F\"", ArgvWant::PATH},
    {"{P}", ArgvWant::PATH},
    {"{P} x$N.$E", ArgvWant::PRE_STEM},
    {"{P} 'x$N.$E'", ArgvWant::PRE_STEM},
    {"{P} \"x$N.$E\"", ArgvWant::PRE_STEM},
    {"{P} 'pre $F post'", ArgvWant::PATH_IN_TEXT},
    {"{P} \"pre $F post\"", ArgvWant::PATH_IN_TEXT},
    {"{P} $P/$N.$E", ArgvWant::REBUILT},
    {"{P} \"$P\"/'$N'.$E", ArgvWant::REBUILT},
};

TEST_F(SubstTest, HostileNamesReachTheProgramAsOneUnchangedArgument)
{
    const std::string print_argv = std::string(MERVO_TEST_BINARY_DIR) + "/tests/print_argv";
    ASSERT_TRUE(fs::exists(print_argv)) << print_argv;
    // Every command a broken quoting could run is a fake that leaves a mark.
    const std::string bin = root + "/.bin", home = root + "/.home", mark = root + "/.mark";
    fs::create_directories(bin);
    fs::create_directories(home);
    for (const char *cmd : {"reboot", "id", "rm", "touch", "ls", "cat", "more", "out", "pipe"}) {
        std::ofstream f(bin + "/" + cmd);
        f << "#!/bin/sh\necho \"$0 $*\" >> '" << mark << "'\n";
        f.close();
        fs::permissions(bin + "/" + cmd, fs::perms::owner_all);
    }
    int n = 0;
    for (const char *name : HOSTILE_NAMES) {
        std::string dir = "D" + std::to_string(n++);
        make_file(dir + "/" + name, "x");
        list_in(dir);
        ASSERT_EQ(entry_list.last, 1) << printable(name);
        const std::string full = host(dir + "/" + name);
        const std::string bare = name[0] == '-' ? std::string("./") + name : name;
        std::string stem = name, ext;
        if (size_t dot = stem.rfind('.'); dot != std::string::npos) {
            ext = stem.substr(dot + 1);
            stem.resize(dot);
        }
        for_each_case(ARGV_CASES, [&](const auto &c) {
            // A command starting with one "/" is an internal one: "//" starts a host path.
            std::string command = replace_all(c.in, "{P}", "/" + print_argv);
            std::string shown = printable(name) + " / " + c.in;
            ASSERT_EQ(subst_apply(1, nullptr, command), 0) << shown;
            ASSERT_EQ(subst_last_target(), SubstTarget::SHELL) << shown;
            std::string expected;
            switch (c.want) {
            case ArgvWant::BARE:
                expected = bare;
                break;
            case ArgvWant::PATH:
                expected = full;
                break;
            case ArgvWant::PRE_STEM:
                expected = "x" + stem + "." + ext;
                break;
            case ArgvWant::PATH_IN_TEXT:
                expected = "pre " + full + " post";
                break;
            case ArgvWant::REBUILT:
                expected = host(dir) + "/" + stem + "." + ext;
                break;
            }
            auto args = run_shell(command, bin, home);
            ASSERT_TRUE(args.has_value()) << shown << "\n  line: " << printable(command);
            EXPECT_EQ(*args, std::vector<std::string>{expected})
                << shown << "\n  line: " << printable(command);
            ASSERT_FALSE(fs::exists(mark)) << shown << "\n  line: " << printable(command);
        });
        ASSERT_EQ(dos_ch_dir("C:\\"), 0);
    }
}

} // namespace

namespace {

// Text a pass inserts is never read for tokens: a host directory "x " holding "v" gives a
// path with " /v" in it, which the slash pass would take for the /V option.
TEST_F(SubstTest, InsertedPathsAreNotReadAsSlashTokens)
{
    const std::string print_argv = std::string(MERVO_TEST_BINARY_DIR) + "/tests/print_argv";
    make_file("x /v/A.TXT");
    list_in("x /v");
    ASSERT_EQ(entry_list.last, 1);
    static const Case<const char *, const char *> cases[] = {
        {"{P} $P", "{D}"},
        {"{P} \"$P\"", "{D}"},
        {"{P}", "{D}/A.TXT"},
    };
    for_each_case(cases, [&](const auto &c) {
        std::string command = replace_all(c.in, "{P}", "/" + print_argv);
        ASSERT_EQ(subst_apply(1, nullptr, command), 0) << c.in;
        EXPECT_EQ(fop.announce_files, 0) << c.in;
        auto args = run_shell(command, root, root);
        ASSERT_TRUE(args.has_value()) << command;
        EXPECT_EQ(*args, std::vector<std::string>{replace_all(c.want, "{D}", host("x /v"))})
            << c.in << "\n  line: " << command;
    });
    ASSERT_EQ(dos_ch_dir("C:\\"), 0);
}

} // namespace

namespace {

// Commands made of quoting characters and tokens in every order, for a file whose name
// holds commands in each form a shell could run them. Whatever the command does with the
// name, the shell must never run a command from it. The commands come from a fixed seed;
// none can form a command name by itself.
TEST_F(SubstTest, NoCommandTextRunsWhatAFileNameHolds)
{
    const std::string print_argv = std::string(MERVO_TEST_BINARY_DIR) + "/tests/print_argv";
    const std::string bin = root + "/.bin", mark = root + "/.mark";
    fs::create_directories(bin);
    for (const char *cmd : {"mk1", "mk2", "mk3", "mk4", "mk5", "mk6"}) {
        std::ofstream f(bin + "/" + cmd);
        f << "#!/bin/sh\necho \"$0 $*\" >> '" << mark << "'\n";
        f.close();
        fs::permissions(bin + "/" + cmd, fs::perms::owner_all);
    }
    make_file("D/x;mk1;`mk2`$(mk3)\n mk4 '\"mk5\"' \"|mk6.a b");
    list_in("D");
    ASSERT_EQ(entry_list.last, 1);

    static const char *const PIECES[] = {
        "'", "\"", "\\", "$", "`", "(", ")", "{", "}", "#", "<", " ", "=", "$F", "$N", "$E",
        "$P", "/", "//", "$$", "x", ";", "\n", "$$(", "$${", "$$'", "$$\"", "\"$F\"", "'$F'",
        "$${x:-", "$${x}", ":-", ":+", "$$x", "$$1",
    };
    const size_t piece_count = sizeof PIECES / sizeof PIECES[0];
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    int runs = 0;
    for (int i = 0; i < 400; i++) {
        std::string tail;
        int len = 1 + static_cast<int>(next() % 8);
        for (int k = 0; k < len; k++)
            tail += PIECES[next() % piece_count];
        std::string command = "/" + print_argv + " " + tail;
        std::string typed = command;
        int rc = subst_apply(1, nullptr, command);
        ASSERT_TRUE(rc == 0 || rc == -29) << printable(typed) << " gave " << rc;
        if (rc != 0)
            continue;
        for (const char *shell : {"/bin/sh", "/bin/bash"}) {
            if (!fs::exists(shell))
                continue;
            // Most of these lines are not valid shell; their errors are not shown.
            run_shell(command, bin, root, shell, true);
            runs++;
            ASSERT_FALSE(fs::exists(mark))
                << shell << "\n  typed: " << printable(typed) << "\n  line: " << printable(command);
        }
    }
    EXPECT_GT(runs, 0);
    ASSERT_EQ(dos_ch_dir("C:\\"), 0);
}

} // namespace
