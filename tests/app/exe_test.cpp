// The real executable of this build, started with a controlled environment: options,
// file specifications, host paths, COMSPEC and the exit codes; the runs that start the
// list view do so on a terminal of their own and leave through the main menu.
#include "platform/build.h"
#include "support/cases.h"
#include "support/pty_run.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

struct RunResult {
    int code;
    std::string out;
};

class ExeTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        // The programs are built with the tests, in the build tree's top directory.
        const char *bin = std::getenv("MERVO_BIN_DIR");
        std::string dir = bin && *bin ? bin : MERVO_TEST_BINARY_DIR;
        exe = dir + (FAT_BUILD ? "/mervo" : "/mervo-hpfs");
        ASSERT_TRUE(std::filesystem::exists(exe)) << exe << " is not built";
        // A copy away from the build tree's shipped profile: these runs have no profile.
        std::filesystem::create_directories(host(".bin"));
        std::string copy = host(".bin") + "/" + std::filesystem::path(exe).filename().string();
        std::filesystem::copy_file(exe, copy);
        exe = copy;
        home = host(".home");
        std::filesystem::create_directories(home);
    }

    // MERVO_DRIVES, HOME and XDG_CONFIG_HOME in the temporary drive, and COMSPEC or SHELL
    // as given ("" leaves them unset).
    std::vector<std::string> environment(const std::string &comspec, const std::string &shell)
    {
        std::vector<std::string> env = {"MERVO_DRIVES=" + drives.value_or("C=" + root),
                                        "HOME=" + home,
                                        "XDG_CONFIG_HOME=" + home, "PATH=/usr/bin:/bin"};
        if (!comspec.empty())
            env.push_back("COMSPEC=" + comspec);
        if (!shell.empty())
            env.push_back("SHELL=" + shell);
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char *value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        return env;
    }

    // Runs the program in C:'s root without a terminal, standard output read.
    RunResult run(const std::vector<std::string> &args, const std::string &comspec = "/bin/sh",
                  const std::string &shell = "")
    {
        std::vector<std::string> env = environment(comspec, shell);
        std::vector<char *> envp;
        for (auto &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> all = {exe};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int pipefd[2];
        if (pipe(pipefd) != 0)
            return {-1, "pipe failed"};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipefd[0]);
        posix_spawn_file_actions_addclose(&actions, pipefd[1]);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipefd[1]);
        RunResult result{-1, ""};
        if (rc == 0) {
            char buf[4096];
            ssize_t n;
            while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
                result.out.append(buf, static_cast<size_t>(n));
            int status = 0;
            waitpid(pid, &status, 0);
            result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        close(pipefd[0]);
        return result;
    }

    static bool ends_with(const std::string &s, const std::string &tail)
    {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }

    // True when a run without a terminal got through every start-up check and stopped
    // only for want of a terminal (the last thing it printed, and its only fatal error).
    // This says nothing about the list: runs that must reach it use session().
    static bool stopped_for_terminal(const RunResult &r)
    {
        const std::string no_tty = "\nFATAL ERROR : No terminal to run on!\n";
        return r.code == 1 && ends_with(r.out, no_tty) &&
               r.out.find("FATAL ERROR") == r.out.size() - no_tty.size() + 1;
    }

    // A run on a terminal of its own: the start-up warning (there is no profile) and the
    // logo each take a key, the list must show every text of `shows` (compared without
    // regard to case), Esc leaves `levels` directory levels (each one more on the history)
    // and then, at the root, opens the main menu on Exit, and Enter takes it.
    // Returns "" when all of that happened and the program then ended with exit code 0,
    // else what went wrong with the screen at that point.
    std::string session(const std::vector<std::string> &args,
                        const std::vector<std::string> &shows, int levels = 0,
                        const std::string &comspec = "/bin/sh", const std::string &shell = "")
    {
        std::vector<std::string> env = environment(comspec, shell);
        env.push_back("TERM=xterm-256color");
        std::vector<std::string> argv = {exe};
        argv.insert(argv.end(), args.begin(), args.end());
        PtyRun p;
        if (!p.start(argv, env))
            return "the program could not be started";
        auto fail = [&p](const std::string &what) { return what + "; the screen:\n" + p.screen(); };
        if (!p.wait_for("MERVO.PRO not found!"))
            return fail("no start-up warning");
        p.send(" ");
        if (!p.wait_for("Press any key to continue"))
            return fail("no logo");
        p.send(" ");
        if (!p.wait_for("LVL  0"))
            return fail("no list");
        for (const std::string &text : shows)
            if (!p.wait_for(text, 10000, true))
                return fail("the list does not show \"" + text + "\"");
        for (int level = 1; level <= levels; ++level) {
            p.send("\x1b");
            if (!p.wait_for("LVL  " + std::to_string(level)))
                return fail("Esc did not leave the directory");
        }
        p.send("\x1b");
        if (!p.wait_for("Exit"))
            return fail("Esc did not open the main menu");
        p.send("\r");
        int code = p.finish();
        if (code != 0)
            return fail("exit code " + std::to_string(code) + " after Exit");
        return "";
    }


    std::string exe;
    std::string home;
    std::optional<std::string> drives; // MERVO_DRIVES, or none for C: on the temporary drive
};

TEST_F(ExeTest, HelpAndVersionOptionsEndWithExitCodeOne)
{
    RunResult help = run({"/H"});
    EXPECT_EQ(help.code, 1);
    EXPECT_NE(help.out.find("Usage:"), std::string::npos) << help.out;
    for (const char *arg : {"-h", "/Help", "/h"}) {
        RunResult r = run({arg});
        EXPECT_EQ(r.code, 1) << arg;
        EXPECT_EQ(r.out, help.out) << arg;
    }
    for (const char *arg : {"/L", "-l"}) {
        RunResult r = run({arg});
        EXPECT_EQ(r.code, 1) << arg;
        EXPECT_NE(r.out.find(" 2-25-92  20:13:18\n"), std::string::npos) << arg << ": " << r.out;
        EXPECT_EQ(r.out.find("Usage:"), std::string::npos) << arg;
    }
}

TEST_F(ExeTest, LongHelpAndVersionPrintOnStandardOutputAndSucceed)
{
    // Anywhere on the line, before any other argument is looked at, even a bad one.
    struct LongCase {
        std::vector<std::string> args;
        const char *first_line;
        const char *also;
    };
    const std::string name = FAT_BUILD ? "mervo" : "mervo-hpfs";
    const std::string usage = "Usage: " + name + " [OPTION]... [FILESPEC]...\n";
    const std::string version = name + " " + MERVO_TEST_VERSION + "\n";
    const LongCase cases[] = {
        {{"--help"}, usage.c_str(), "man mervo"},
        {{"/Z", "--help"}, usage.c_str(), "--version"},
        {{"--help", "--version"}, usage.c_str(), "Esc"},
        {{"--version"}, version.c_str(), " build: "},
        {{"none.xyz", "--version", "--help"}, version.c_str(), " build: "},
    };
    for (const LongCase &c : cases) {
        RunResult r = run(c.args);
        std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.code, 0) << shown;
        EXPECT_EQ(r.out.rfind(c.first_line, 0), 0u) << shown << ": " << r.out;
        EXPECT_NE(r.out.find(c.also), std::string::npos) << shown << ": " << r.out;
        EXPECT_EQ(r.out.find("FATAL"), std::string::npos) << shown;
        // --version tells this build's version only; the fixed date is /L's alone.
        if (c.first_line == version.c_str()) {
            EXPECT_EQ(r.out.find("2-25-92"), std::string::npos) << shown << ": " << r.out;
        }
    }
}

TEST_F(ExeTest, AcceptsOptionsSettingsAndSpecifications)
{
    make_file("alpha.txt");
    make_dir("sub");
    make_file("sub/bravo.txt");
    struct OkCase {
        std::vector<std::string> args;
        std::vector<std::string> shows;   // on the first list
        int levels = 0;                   // below the root
    };
    const OkCase cases[] = {
        {{}, {"alpha", "<DIR>"}},
        {{"/*SORT=N"}, {"alpha", "<DIR>"}},
        {{"-*ENTRIES=600", "*.TXT"}, {"alpha"}},
        {{"C:\\SUB"}, {"C:\\SUB", "bravo"}, 1},
        {{"sub\\*.txt", "nothing.*"}, {"C:\\SUB", "bravo"}, 1},  // only the first is checked
        {{root + "/sub"}, {"C:\\SUB", "bravo"}, 1},                 // a host path
        {{root + "/sub/*.txt"}, {"C:\\SUB", "bravo"}, 1},
        {{"/A"}, {"alpha", "bravo"}},
    };
    for (const OkCase &c : cases) {
        std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(session(c.args, c.shows, c.levels), "") << shown;
    }
}

TEST_F(ExeTest, FatalStartErrorsPrintTheirMessageAndEndWithExitCodeOne)
{
    make_file("a.txt");
    using FatalCase = Case<std::vector<std::string>, std::string>;
    const FatalCase cases[] = {
        {{"/Z"}, "\nFATAL ERROR : Invalid option \"/Z\", execution aborted!\n"},
        {{"/Zebra"}, "\nFATAL ERROR : Invalid option \"/Zebra\", execution aborted!\n"},
        {{"a.txt", "-x"}, "\nFATAL ERROR : Invalid option \"-x\", execution aborted!\n"},
        {{"Q:\\*.*"}, "\nFATAL ERROR : Invalid drive specifier: Q:\n"},
        {{"missing.txt"}, "\nFATAL ERROR : Invalid file specified: missing.txt\n"},
        {{root + "/none/*.x"}, "\nFATAL ERROR : Invalid file specified: " + root + "/none/*.x\n"},
        {{"/etc"}, "\nFATAL ERROR : Invalid file specified: /etc\n", "under no drive"},
    };
    for_each_case(cases, [this](const FatalCase &c) {
        RunResult r = run(c.in);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("Usage:"), std::string::npos);
        EXPECT_TRUE(ends_with(r.out, c.want)) << "printed: " << r.out;
    });
}

TEST_F(ExeTest, AnEmptyDirectoryStartsWithAnEmptyList)
{
    EXPECT_EQ(session({}, {"OF    0"}), "");
}

TEST_F(ExeTest, ComspecFallsBackToShellAndIsFatalWithoutEither)
{
    make_file("alpha.txt");
    EXPECT_EQ(session({}, {"alpha"}, 0, "", "/bin/sh"), "");
    RunResult without = run({}, "", "");
    EXPECT_EQ(without.code, 1);
    EXPECT_TRUE(ends_with(without.out, "\nFATAL ERROR : COMSPEC= environment parameter not found!\n"))
        << without.out;
}

TEST_F(ExeTest, MalformedDriveEntriesAreReportedOnceEachAndSkipped)
{
    make_file("a.txt");
    make_dir("sub");
    const std::string good = "C=" + root;
    const std::string missing = "D=" + root + "/none";
    const std::string file = "C=" + root + "/a.txt";
    struct MapCase {
        std::string map;
        std::vector<std::string> bad; // entries reported, in order
        bool fatal;
        std::vector<std::string> roots; // warnings on drive roots, after the entry text
    };
    const MapCase cases[] = {
        {good, {}, false, {}},
        {"C:/srv/photos;" + good, {"C:/srv/photos"}, false, {}},
        {good + ";D=relative;Z;1=/srv;Z", {"D=relative", "Z", "1=/srv"}, false, {}},
        {"C=relative", {"C=relative"}, true, {}},
        {"C:/srv/photos;Z;1=/srv", {"C:/srv/photos", "Z", "1=/srv"}, true, {}},
        {"Q\x1b[31m=/x;" + good, {"Q?[31m=/x"}, false, {}},
        // Set, but naming no drive: not the root directory, as an unset variable would.
        {"", {}, true, {}},
        {";;;", {}, true, {}},
        // Roots that cannot be listed are named; without another drive nothing is usable.
        {good + ";" + missing, {}, false, {missing + "\" directory not found!"}},
        {missing, {}, true, {missing + "\" directory not found!"}},
        {file + ";" + missing, {}, true,
         {file + "\" not a directory!", missing + "\" directory not found!"}},
    };
    for (const MapCase &c : cases) {
        drives = c.map;
        RunResult r = run({});
        std::vector<std::string> lines;
        for (const std::string &bad : c.bad)
            lines.push_back("WARNING ERROR : MERVO_DRIVES \"" + bad + "\" invalid drive entry!");
        for (const std::string &tail : c.roots)
            lines.push_back("WARNING ERROR : MERVO_DRIVES \"" + tail);
        for (const std::string &line : lines) {
            size_t at = r.out.find(line);
            EXPECT_NE(at, std::string::npos) << c.map << " printed: " << r.out;
            EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << c.map << ": twice";
        }
        if (lines.empty() && !c.fatal) {
            EXPECT_EQ(r.out.find("MERVO_DRIVES"), std::string::npos) << c.map << ": " << r.out;
        }
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << c.map;
        if (c.fatal) {
            EXPECT_EQ(r.code, 1) << c.map;
            EXPECT_TRUE(ends_with(r.out, "\nFATAL ERROR : No valid drive in MERVO_DRIVES, "
                                         "execution aborted!\n"))
                << c.map << " printed: " << r.out;
        } else {
            EXPECT_TRUE(stopped_for_terminal(r)) << c.map << ": exit " << r.code << ", printed: " << r.out;
        }
    }
    drives.reset();
}

} // namespace
