// The keys of the profile shipped with the program, pressed in the running program: each
// does what its label and its comment in the profile say.
#include "support/app_fixture.h"

#include "app/app.h"
#include "app/cmdline.h"
#include "base/start.h"
#include "filelist/entry.h"
#include "platform/headless/input.h"
#include "screen/video.h"
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace {

class ShippedProfileTest : public AppTest {
protected:
    bool home_on_own_drive() const override { return true; }
    void SetUp() override
    {
        AppTest::SetUp();
        std::ifstream in(std::string(MERVO_TEST_SOURCE_DIR) + "/share/mervo/MERVO.PRO");
        ASSERT_TRUE(in.good());
        std::stringstream profile;
        profile << in.rdbuf();
        std::ofstream(home + "/mervo/MERVO.PRO") << profile.str();
    }

    // Whether screen row `r` shows `text`, compared without regard to case (the FAT build
    // shows names in upper case).
    bool shows(int r, std::string text) const
    {
        std::string line = row(r);
        for (std::string *t : {&line, &text})
            for (char &c : *t)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return line.find(text) != std::string::npos;
    }

    // The names of the listed files among `names`, in the order of the list.
    std::string order_of(const std::vector<std::string> &names) const
    {
        std::string order;
        for (int16_t i = 1; i <= entry_list.last; ++i)
            for (const std::string &n : names)
                if (entry_list.entries[i].name && strcasecmp(entry_list.entries[i].name, n.c_str()) == 0)
                    order += (order.empty() ? "" : " ") + n;
        return order;
    }
};

TEST_F(ShippedProfileTest, SortKeysListWhatTheirLabelsSay)
{
    // The larger the file, the older: each sort key must give its own order.
    const auto now = std::filesystem::file_time_type::clock::now();
    struct File {
        const char *name;
        size_t size;
        int days_old;
    } files[] = {{"mid.txt", 500, 2}, {"big.txt", 9000, 3}, {"empty.txt", 0, 1}};
    for (const File &f : files) {
        make_file(f.name, std::string(f.size, 'x'));
        std::filesystem::last_write_time(root + "/" + f.name, now - std::chrono::hours(24 * f.days_old));
    }
    start();
    const std::vector<std::string> names = {"big.txt", "mid.txt", "empty.txt"};
    struct SortCase {
        int key;
        const char *label;
        const char *order;
    } cases[] = {
        {KEY_SHIFT_F1 - 5, "Shift+F6 newest first", "empty.txt mid.txt big.txt"},
        {KEY_SHIFT_F1 - 6, "Shift+F7 largest first", "big.txt mid.txt empty.txt"},
        {KEY_SHIFT_F1 - 3, "Shift+F4 by name", "big.txt empty.txt mid.txt"},
    };
    for (const SortCase &c : cases) {
        key(c.key);
        EXPECT_EQ(order_of(names), c.order) << c.label;
    }
}

TEST_F(ShippedProfileTest, ShiftF9ShowsAndHidesDotfilesAndSaysSo)
{
    make_file("plain");
    make_file(".secret");
    start();
    const int bottom = 24;
    struct ToggleCase {
        int key;
        int16_t listed;          // entries listed afterwards
        const char *bottom_row;  // what the message line then shows
    } cases[] = {
        {KEY_SHIFT_F1 - 8, 2, "Hidden files are shown."},
        {KEY_DOWN, 2, "1=HLP"},  // the next key brings the labels back
        {KEY_SHIFT_F1 - 8, 1, "Hidden files are not shown."},
    };
    EXPECT_EQ(entry_list.last, 1);
    for (const ToggleCase &c : cases) {
        key(c.key);
        EXPECT_EQ(entry_list.last, c.listed) << c.bottom_row;
        EXPECT_NE(row(bottom).find(c.bottom_row), std::string::npos) << row(bottom);
    }
}

TEST_F(ShippedProfileTest, F12OpensTheMainMenuBelowTheRoot)
{
    // Change Drive, the menu's second item, taken in a subdirectory: Esc would only go up.
    make_dir("sub");
    make_file("sub/plain");
    start({"C:\\SUB"});
    ASSERT_TRUE(shows(0, "C:\\SUB")) << row(0);
    keys({KEY_F12, KEY_DOWN, KEY_ENTER, 'D', KEY_ENTER});
    run();
    EXPECT_TRUE(shows(0, "D:\\")) << row(0);
}

TEST_F(ShippedProfileTest, F11ShowsTheProgramsScreenUntilAKey)
{
    make_file("plain");
    start();
    // The key after F11 only ends the output screen: it is not typed into the row.
    keys({KEY_F11, 'q'});
    run();
    EXPECT_EQ(headless_input_pending(), 0u);
    EXPECT_EQ(video.vid_handed_over, 0);
    EXPECT_FALSE(shows(1, "q")) << row(1);
    EXPECT_FALSE(shows(1, "rc=")) << row(1);
    EXPECT_TRUE(shows(1, "plain")) << row(1);
}

// Alt+F2 (CAN) writes the listed directory to the file of --cd-file as the program ends; the
// writing itself is app_write_cd_file, which the end calls.
TEST_F(ShippedProfileTest, CdFileGetsTheListedDirectoryWhole)
{
    const std::string name = "two words\nand a line";
    make_dir(name);
    make_file(name + "/inside");
    const std::string file = root + "/.home-cd";
    std::ofstream(file) << "an older and much longer directory name";
    cmdline_cd_file.clear();
    start({"--cd-file", file});
    // The file's name is not a file specification: the start directory is listed.
    EXPECT_EQ(std::string(start_state.listed_dir), "C:\\");
    EXPECT_EQ(cmdline_cd_file, file);
    key(KEY_ENTER);  // the only entry: the directory
    EXPECT_EQ(app_write_cd_file(), 0);
    std::ifstream in(file, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), root + "/" + name);
    // Without the option nothing is written.
    cmdline_cd_file.clear();
    std::ofstream(file) << "kept";
    EXPECT_EQ(app_write_cd_file(), 0);
    std::ifstream again(file);
    std::string kept;
    std::getline(again, kept);
    EXPECT_EQ(kept, "kept");
}

TEST_F(ShippedProfileTest, CdFileOptionTakesItsFileEitherWay)
{
    struct ArgCase {
        std::vector<std::string> args;
        int rc;
        const char *file;
    } cases[] = {
        {{"--cd-file", "/tmp/x y"}, 0, "/tmp/x y"},
        {{"--cd-file=/tmp/x y"}, 0, "/tmp/x y"},
        {{"--cd-file"}, 1, ""},
        {{"--cd-file="}, 1, ""},
        {{"--cd-files"}, 1, ""},
        // The argument after the option and its file is read as an argument of its own.
        {{"--cd-file", "/tmp/a", "--cd-file=/tmp/b"}, 0, "/tmp/b"},
        {{"--cd-file=/tmp/a", "--cd-file", "/tmp/b"}, 0, "/tmp/b"},
        {{"--cd-file", "/tmp/a", "--cd-file"}, 1, ""},
    };
    for (const ArgCase &c : cases) {
        cmdline_cd_file.clear();
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "mervo");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(cmdline_process(static_cast<int>(args.size()), argv.data()), c.rc) << c.args[0];
        EXPECT_EQ(cmdline_cd_file, c.rc == 0 ? c.file : cmdline_cd_file) << c.args[0];
    }
    cmdline_cd_file.clear();
}

TEST_F(ShippedProfileTest, CdFileThatCannotBeWrittenIsReportedAndLeftAlone)
{
    cmdline_cd_file = root + "/no-such-dir/cd";
    start();
    EXPECT_NE(app_write_cd_file(), 0);
    EXPECT_FALSE(std::filesystem::exists(root + "/no-such-dir"));
    cmdline_cd_file.clear();
}

} // namespace
