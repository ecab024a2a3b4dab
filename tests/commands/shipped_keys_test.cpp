// The function keys of the shipped profile on files with hostile names: every key whose
// command goes to the shell is substituted for the file and run through /bin/sh, with the
// programs it calls (PAGER, EDITOR, SHELL) replaced by an argument printer.
// Each key must accept every name and hand the program exactly that file.
#include "commands/subst.h"

#include "base/settings.h"
#include "commands/cmdrun.h"
#include "commands/pfkeys.h"
#include "commands/rowcmd.h"
#include "filelist/scan_fixture.h"
#include "platform/build.h"
#include "platform/dos.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file name and the directory (relative to C:'s root) it is listed in.
struct HostileName {
    const char *what;
    std::string dir;
    std::string name;
};

const HostileName HOSTILE[] = {
    {"blanks", "D", "meeting notes 2026-12.txt"},
    {"a plain name in a directory with a blank", "my dir", "plan.txt"},
    {"a blank in a directory with a blank", "my dir", "a b.txt"},
    {"single quote", "D", "it's.txt"},
    {"double quote", "D", "say \"hi\".txt"},
    {"dollar", "D", "$HOME.txt"},
    {"dollar and braces", "D", "${PAGER:-x}"},
    {"command substitution", "D", "$(touch x)"},
    {"backquote", "D", "`id`.txt"},
    {"backslash", "D", "a\\b.txt"},
    {"semicolon", "D", "a;rm -rf x"},
    {"ampersand", "D", "cost & more"},
    {"pipe", "D", "a|cat"},
    {"star", "D", "*"},
    {"question mark", "D", "why?.txt"},
    {"newline", "D", "new\nline.txt"},
    {"tab", "D", "tab\tx"},
    {"leading dash", "D", "-rf"},
    {"leading dash with a blank", "D", "-n x.txt"},
    {"Latin in UTF-8", "D", "caf\xC3\xA9.txt"},
    {"a Latin-1 byte", "D", "caf\xE9.txt"},
    {"CJK", "D", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"},
    {"emoji", "D", "\xF0\x9F\x98\x80 smile.txt"},
    {"tilde", "D", "~x"},
    {"equals sign", "D", "a=b"},
};

// What each shipped key that runs a program gives it, by the key's name in the profile.
// {F} is the file's full host path. A key naming no file gets no argument. The file keys
// F5 to F8 open MERVO's own dialogs and give the shell nothing.
const std::map<std::string, std::vector<std::string>> EXPECTED = {
    {"3", {"{F}"}},
    {"4", {"{F}"}},
    {"S1", {}},
};

// The key definitions of the shipped profile's directory set: each "*PFKEYS" line's
// value.
std::vector<std::string> shipped_keys()
{
    std::ifstream f(std::string(MERVO_TEST_SOURCE_DIR) + "/share/mervo/MERVO.PRO");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("*PFKEYS ", 0) == 0)
            out.push_back(line.substr(8));
    return out;
}

std::string printable(const std::string &s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Runs `line` with /bin/sh -c, the environment `env` and `input` on its standard input;
// false when it did not end within the bound.
bool run_sh(const std::string &line, std::vector<std::string> env, const std::string &input)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"),
                    const_cast<char *>(line.c_str()), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    // A bound on the run, so that a fault fails the test instead of hanging it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        poll(nullptr, 0, 5);
    }
    return true;
}

class ShippedKeysTest : public ScanTest {
protected:
    void SetUp() override
    {
        ScanTest::SetUp();
        fop.announce_files = fop.confirm_files = 0;
    }
    void TearDown() override
    {
        pf_clear_all();
        subst.output_screen_state = 0;
        ScanTest::TearDown();
    }
};

TEST_F(ShippedKeysTest, EveryShippedKeyTakesEveryNameToItsProgramUnchanged)
{
    const std::string print_argv = std::string(MERVO_TEST_BINARY_DIR) + "/tests/print_argv";
    ASSERT_TRUE(fs::exists(print_argv)) << print_argv;
    // The programs the keys call write their arguments to `out`; every other command a
    // broken quoting could run leaves a mark.
    const std::string bin = root + "/.bin", out = root + "/.out", mark = root + "/.mark",
                      input = root + "/.input";
    fs::create_directories(bin);
    {
        std::ofstream f(bin + "/argv");
        f << "#!/bin/sh\nexec '" << print_argv << "' \"$@\" >> '" << out << "'\n";
    }
    fs::permissions(bin + "/argv", fs::perms::owner_all);
    fs::create_symlink("/bin/sh", bin + "/sh");
    for (const char *cmd : {"cp", "mv", "mkdir", "rm", "touch", "id", "cat", "more", "less", "vi", "x"}) {
        std::ofstream f(bin + "/" + cmd);
        f << "#!/bin/sh\necho \"$0 $*\" >> '" << mark << "'\n";
        f.close();
        fs::permissions(bin + "/" + cmd, fs::perms::owner_all);
    }
    std::ofstream(input) << "an answer\n";
    const std::vector<std::string> env = {"PATH=" + bin, "HOME=" + root + "/.home",
                                          "PAGER=" + bin + "/argv", "EDITOR=" + bin + "/argv",
                                          "SHELL=" + bin + "/argv"};

    // The keys of the shipped profile, and the pieces of each that go to the shell.
    std::map<std::string, std::vector<std::string>> shell_pieces;
    for (const std::string &value : shipped_keys()) {
        ASSERT_EQ(pf_define(0, value.c_str()), 0) << value;
        std::string key = value.substr(0, value.find(' '));
        RowCommand row = cmd_parse_row("/F" + key);
        ASSERT_EQ(row.expand_rc, 0) << value;
        for (const std::string &piece : row.pieces) {
            // A leading "/" starts an internal command, unless it is a run option ("/O ls")
            // or "//"; the built-in commands are not the shell's.
            std::string first = piece.substr(0, piece.find(' '));
            bool option = first.size() == 2 && std::strchr("VOPCSvopcs", first[1]);
            if (piece.empty() || (first[0] == '/' && first.rfind("//", 0) != 0 && !option))
                continue;
            if (subst_target_of(piece) == SubstTarget::SHELL)
                shell_pieces[key].push_back(piece);
        }
    }
    ASSERT_FALSE(shell_pieces.empty());
    for (const auto &[key, pieces] : shell_pieces) {
        EXPECT_EQ(EXPECTED.count(key), 1u) << "key " << key << " runs a program the table lacks";
    }
    ASSERT_TRUE(shell_pieces.count("3") && shell_pieces.count("4"));

    int n = 0;
    for (const HostileName &h : HOSTILE) {
        std::string dir = h.dir + (h.dir == "D" ? std::to_string(n++) : "");
        fs::remove_all(host(dir));
        make_file(dir + "/" + h.name, "x");
        std::string internal = "C:\\" + dir;
        ASSERT_EQ(dos_ch_dir(internal.c_str()), 0) << internal;
        path_cur_dir(0, start_state.listed_dir);
        list_dir();
        int16_t index = 0;
        for (int16_t i = 1; i <= entry_list.last; ++i) {
            std::string host_path;
            std::string path = entry_path(&entry_list.entries[i], entry_list.entries[i].name);
            if (dos_host_path(path.c_str(), host_path) == 0 &&
                host_path.substr(host_path.rfind('/') + 1) == h.name)
                index = i;
        }
        // The HPFS build lists the exact name, and no internal path holds a backslash.
        if (!FAT_BUILD && h.name.find('\\') != std::string::npos) {
            ASSERT_GE(entry_list.last, 1);
            std::string command = shell_pieces.at("3")[0];
            EXPECT_EQ(subst_apply(1, nullptr, command), ERROR_INVALID_NAME) << h.what;
            ASSERT_EQ(dos_ch_dir("C:\\"), 0);
            continue;
        }
        ASSERT_NE(index, 0) << h.what;
        const std::string full = host(dir + "/" + h.name);
        for (const auto &[key, pieces] : shell_pieces) {
            for (const std::string &piece : pieces) {
                std::string shown = std::string(h.what) + ", key " + key + ": " + piece;
                std::string command = piece;
                ASSERT_EQ(subst_apply(index, nullptr, command), 0) << shown;
                fs::remove(out);
                ASSERT_TRUE(run_sh(command, env, input)) << shown << "\n  line: " << printable(command);
                std::ifstream f(out, std::ios::binary);
                std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
                std::vector<std::string> got;
                size_t start = 0;
                for (size_t end = text.find('\0'); end != std::string::npos;
                     end = text.find('\0', start)) {
                    got.push_back(text.substr(start, end - start));
                    start = end + 1;
                }
                std::vector<std::string> want;
                for (const std::string &arg : EXPECTED.at(key))
                    want.push_back(arg == "{F}" ? full : arg);
                want.push_back("END");
                EXPECT_EQ(got, want) << shown << "\n  line: " << printable(command);
                ASSERT_FALSE(fs::exists(mark)) << shown << "\n  line: " << printable(command);
            }
        }
        ASSERT_EQ(dos_ch_dir("C:\\"), 0);
    }
}

} // namespace
