// The terminal going away under the real program: a hang-up signal, or the terminal's
// master side closed, at the logo, in the list and in the main menu. The program ends (it
// does not wait or spin on a dead terminal) and leaves no half-written file behind.
#include "faults/real_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

enum class Stage { LOGO, LIST, MENU };
enum class Loss { HANGUP, CLOSED };

class FaultHangup : public RealProgramTest {
protected:
    std::string read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Every file under `dir`, relative to it.
    std::set<std::string> files_under(const std::string &dir)
    {
        std::set<std::string> out;
        for (const auto &e : fs::recursive_directory_iterator(dir))
            out.insert(fs::relative(e.path(), dir).string());
        return out;
    }
};

TEST_F(FaultHangup, TheProgramEndsAndLeavesNoHalfWrittenFile)
{
    static const struct {
        const char *what;
        Stage stage;
        Loss loss;
    } CASES[] = {
        {"hang-up at the logo", Stage::LOGO, Loss::HANGUP},
        {"hang-up in the list", Stage::LIST, Loss::HANGUP},
        {"hang-up in the main menu", Stage::MENU, Loss::HANGUP},
        {"terminal closed at the logo", Stage::LOGO, Loss::CLOSED},
        {"terminal closed in the list", Stage::LIST, Loss::CLOSED},
        {"terminal closed in the main menu", Stage::MENU, Loss::CLOSED},
    };
    make_file("A.TXT", "a");
    make_file("SUB/B.TXT", "b");
    // A first run writes the configuration file; every later run must leave it whole.
    {
        PtySession first;
        ASSERT_TRUE(start_to_list(first));
        ASSERT_TRUE(leave(first));
    }
    const std::string cnf = home + "/mervo/MERVO.CNF";
    ASSERT_TRUE(fs::exists(cnf));
    const std::string cnf_bytes = read(cnf);
    const std::set<std::string> home_files = files_under(home);
    const std::set<std::string> drive_files = files_under(root);

    for (const auto &c : CASES) {
        SCOPED_TRACE(c.what);
        PtySession s;
        if (c.stage == Stage::LOGO) {
            std::vector<std::string> env = {"MERVO_DRIVES=" + drive_spec, "HOME=" + home,
                                            "XDG_CONFIG_HOME=" + home, "PATH=/usr/bin:/bin",
                                            "TERM=xterm-256color", "COMSPEC=/bin/sh"};
            ASSERT_TRUE(s.start({exe}, env, root));
            ASSERT_GE(s.wait_for(LOGO_WAIT_TEXT, 0, 15000), 0);
        } else {
            ASSERT_TRUE(start_to_list(s));
        }
        if (c.stage == Stage::MENU) {
            size_t mark = s.output().size();
            s.send("\x1b");
            ASSERT_GE(s.wait_for(MENU_CORNER_GLYPH, mark, 5000), 0);
        }
        if (c.loss == Loss::HANGUP)
            s.signal(SIGHUP);
        else
            s.close_terminal();
        int status = s.wait_exit(10000);
        EXPECT_GE(status, 0) << "the program still runs on a terminal that went away";
        if (status < 0)
            continue;  // the session's end kills it
        EXPECT_TRUE(WIFEXITED(status) || WIFSIGNALED(status));
        EXPECT_EQ(read(cnf), cnf_bytes) << "MERVO.CNF changed";
        EXPECT_EQ(files_under(home), home_files) << "files were left in the home directory";
        EXPECT_EQ(files_under(root), drive_files) << "files were left on the drive";
    }
}

} // namespace
