// The real executable of this build, started with a controlled environment: options,
// file specifications, host paths, COMSPEC and the exit codes.
#include "base/build.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
        const char *bin = std::getenv("MERVO_BIN_DIR");
        if (!bin)
            GTEST_SKIP() << "MERVO_BIN_DIR is not set";
        exe = std::string(bin) + (FAT_BUILD ? "/mervo" : "/mervo-hpfs");
        if (!std::filesystem::exists(exe))
            GTEST_SKIP() << exe << " is not built";
        home = host(".home");
        std::filesystem::create_directories(home);
    }

    // Runs the program in C:'s root with MERVO_DRIVES, HOME and XDG_CONFIG_HOME in the
    // temporary drive, and COMSPEC or SHELL as given ("" leaves them unset).
    RunResult run(const std::vector<std::string> &args, const std::string &comspec = "/bin/sh",
                  const std::string &shell = "")
    {
        std::vector<std::string> env = {"MERVO_DRIVES=" + (drives.empty() ? "C=" + root : drives),
                                        "HOME=" + home,
                                        "XDG_CONFIG_HOME=" + home, "PATH=/usr/bin:/bin"};
        if (!comspec.empty())
            env.push_back("COMSPEC=" + comspec);
        if (!shell.empty())
            env.push_back("SHELL=" + shell);
        if (const char *asan = std::getenv("ASAN_OPTIONS"))
            env.push_back(std::string("ASAN_OPTIONS=") + asan);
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

    // True when the run got past the command line and the first listing's set-up: it
    // ended normally, or (without a terminal, as here) only for want of one.
    static bool ends_with(const std::string &s, const std::string &tail)
    {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }

    static bool started(const RunResult &r)
    {
        const std::string no_tty = "\nFATAL ERROR : No terminal to run on!\n";
        size_t fatal = r.out.find("FATAL ERROR");
        if (r.code == 0)
            return fatal == std::string::npos;
        return r.code == 1 && ends_with(r.out, no_tty) && fatal == r.out.size() - no_tty.size() + 1;
    }


    std::string exe;
    std::string home;
    std::string drives; // MERVO_DRIVES, or "" for C: on the temporary drive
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
        {{"--version"}, version.c_str(), " 2-25-92  20:13:18\n"},
        {{"none.xyz", "--version", "--help"}, version.c_str(), "20:13:18"},
    };
    for (const LongCase &c : cases) {
        RunResult r = run(c.args);
        std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.code, 0) << shown;
        EXPECT_EQ(r.out.rfind(c.first_line, 0), 0u) << shown << ": " << r.out;
        EXPECT_NE(r.out.find(c.also), std::string::npos) << shown << ": " << r.out;
        EXPECT_EQ(r.out.find("FATAL"), std::string::npos) << shown;
    }
}

TEST_F(ExeTest, AcceptsOptionsSettingsAndSpecifications)
{
    make_file("a.txt");
    make_dir("sub");
    make_file("sub/b.txt");
    struct OkCase {
        std::vector<std::string> args;
    };
    const OkCase cases[] = {
        {{}},
        {{"/*SORT=N"}},
        {{"-*ENTRIES=600", "*.TXT"}},
        {{"C:\\SUB"}},
        {{"sub\\*.txt", "nothing.*"}},  // only the first specification is checked
        {{root + "/sub"}},               // a host path
        {{root + "/sub/*.txt"}},
        {{"/A"}},
    };
    for (const OkCase &c : cases) {
        RunResult r = run(c.args);
        std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_TRUE(started(r)) << shown << ": exit " << r.code << ", printed: " << r.out;
    }
}

TEST_F(ExeTest, FatalStartErrorsPrintTheirMessageAndEndWithExitCodeOne)
{
    make_file("a.txt");
    struct FatalCase {
        std::vector<std::string> args;
        std::string tail;
    };
    const FatalCase cases[] = {
        {{"/Z"}, "\nFATAL ERROR : Invalid option \"/Z\", execution aborted!\n"},
        {{"/Zebra"}, "\nFATAL ERROR : Invalid option \"/Zebra\", execution aborted!\n"},
        {{"a.txt", "-x"}, "\nFATAL ERROR : Invalid option \"-x\", execution aborted!\n"},
        {{"Q:\\*.*"}, "\nFATAL ERROR : Invalid drive specifier: Q:\n"},
        {{"missing.txt"}, "\nFATAL ERROR : Invalid file specified: missing.txt\n"},
        {{root + "/none/*.x"}, "\nFATAL ERROR : Invalid file specified: " + root + "/none/*.x\n"},
        {{"/etc"}, "\nFATAL ERROR : Invalid file specified: /etc\n"},  // under no drive
    };
    for (const FatalCase &c : cases) {
        RunResult r = run(c.args);
        EXPECT_EQ(r.code, 1) << c.args[0];
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << c.args[0];
        EXPECT_TRUE(ends_with(r.out, c.tail)) << c.args[0] << " printed: " << r.out;
    }
}

TEST_F(ExeTest, AnEmptyDirectoryStartsWithAnEmptyList)
{
    RunResult r = run({});
    EXPECT_TRUE(started(r)) << r.out;
}

TEST_F(ExeTest, ComspecFallsBackToShellAndIsFatalWithoutEither)
{
    make_file("a.txt");
    RunResult with_shell = run({}, "", "/bin/sh");
    EXPECT_TRUE(started(with_shell)) << with_shell.out;
    RunResult without = run({}, "", "");
    EXPECT_EQ(without.code, 1);
    EXPECT_TRUE(ends_with(without.out, "\nFATAL ERROR : COMSPEC= environment parameter not found!\n"))
        << without.out;
}

TEST_F(ExeTest, MalformedDriveEntriesAreReportedOnceEachAndSkipped)
{
    make_file("a.txt");
    const std::string good = "C=" + root;
    struct MapCase {
        std::string map;
        std::vector<std::string> bad; // entries reported, in order
        bool fatal;
    };
    const MapCase cases[] = {
        {good, {}, false},
        {"C:/srv/photos;" + good, {"C:/srv/photos"}, false},
        {good + ";D=relative;Z;1=/srv;Z", {"D=relative", "Z", "1=/srv"}, false},
        {"C=relative", {"C=relative"}, true},
        {"C:/srv/photos;Z;1=/srv", {"C:/srv/photos", "Z", "1=/srv"}, true},
        {"Q\x1b[31m=/x;" + good, {"Q?[31m=/x"}, false},
    };
    for (const MapCase &c : cases) {
        drives = c.map;
        RunResult r = run({});
        for (const std::string &bad : c.bad) {
            std::string line = "WARNING ERROR : MERVO_DRIVES \"" + bad + "\" invalid drive entry!";
            size_t at = r.out.find(line);
            EXPECT_NE(at, std::string::npos) << c.map << " printed: " << r.out;
            EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << c.map << ": twice";
        }
        if (c.bad.empty()) {
            EXPECT_EQ(r.out.find("MERVO_DRIVES"), std::string::npos) << c.map << ": " << r.out;
        }
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << c.map;
        if (c.fatal) {
            EXPECT_EQ(r.code, 1) << c.map;
            EXPECT_TRUE(ends_with(r.out, "\nFATAL ERROR : No valid drive in MERVO_DRIVES, "
                                         "execution aborted!\n"))
                << c.map << " printed: " << r.out;
        } else {
            EXPECT_TRUE(started(r)) << c.map << ": exit " << r.code << ", printed: " << r.out;
        }
    }
    drives.clear();
}

} // namespace
