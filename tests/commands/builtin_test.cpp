// The built-in commands typed into a row: drive changes, CD to relative and absolute
// paths, MD and RD of nested names and of names with blanks in double quotes, DOS, and
// DISABLE handing a built-in to the command processor; each case checks the row, the list
// and the file system afterwards.
#include "base/start.h"
#include "commands/cmdrun.h"
#include "filelist/listview.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/input.h"
#include "screen/keyboard.h"
#include "support/app_fixture.h"
#include "support/entries.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

namespace {

class BuiltinTest : public AppTest {
protected:
    BuiltinTest() { pass_bound = 400; pass_must_end = true; }
    // Types `command` into the first row and runs it; trailing blanks cover a result left
    // in the field.
    void run_command(const std::string &command)
    {
        headless_key_code(KEY_CTRL_PGUP);
        std::string typed = command + std::string(32, ' ');
        for (char c : typed)
            headless_key_code(static_cast<unsigned char>(c));
        headless_key_code(KEY_ENTER);
        run();
    }
    std::string first_row_command()
    {
        const char *c = entry_list.last >= 1 ? entry_list.entries[1].command : nullptr;
        return c ? c : "";
    }
    bool is_dir(const std::string &rel) { return std::filesystem::is_directory(host(rel)); }
};

TEST_F(BuiltinTest, CommandsChangeTheListAndTheDisk)
{
    static const struct {
        const char *command;
        const char *row;        // the first row's field afterwards ("" when cleared)
        const char *listed_dir; // the listed directory afterwards
        std::vector<const char *> dirs;    // directories that must exist
        std::vector<const char *> no_dirs; // ... and must not
        std::vector<const char *> listed;  // names the list must hold
    } cases[] = {
        {"md new", "*d new", "C:\\", {"new"}, {}, {"new"}},
        {"MKDIR new", "*KDIR new", "C:\\", {"new"}, {}, {"new"}},
        {"md \"two words\"", "*d \"two words\"", "C:\\", {"two words"}, {}, {"two words"}},
        // A nested name: made under an existing directory, not listed here.
        {"md sub\\inner", "*d sub\\inner", "C:\\", {"sub/inner"}, {}, {"sub"}},
        {"md C:\\sub\\abs", "*d C:\\sub\\abs", "C:\\", {"sub/abs"}, {}, {}},
        {"md none\\deeper", "*rc=-26 Make Directory Error", "C:\\", {}, {"none"}, {}},
        {"md sub", "*rc=-26 Make Directory Error", "C:\\", {"sub"}, {}, {}},
        {"rd empty", "*d empty", "C:\\", {}, {"empty"}, {}},
        {"RMDIR \"with blank\"", "*MDIR \"with blank\"", "C:\\", {}, {"with blank"}, {}},
        {"rd sub", "*rc=-27 Remove Directory Error", "C:\\", {"sub"}, {}, {}},
        {"rd missing", "*rc=-27 Remove Directory Error", "C:\\", {}, {}, {}},
        // CD: the list follows the directory, and the fields are cleared with it.
        {"cd sub", "", "C:\\sub", {}, {}, {"deep"}},
        {"CD \\sub\\deep", "", "C:\\sub\\deep", {}, {}, {}},
        {"chdir C:\\sub", "", "C:\\sub", {}, {}, {"deep"}},
        {"cd \"with blank\"", "", "C:\\with blank", {}, {}, {}},
        {"cd missing", "*rc=-28 Change Directory Error", "C:\\", {}, {}, {}},
        {"Q:", "*rc=-18 Invalid Drive Specified", "C:\\", {}, {}, {}},
    };
    for (const auto &c : cases) {
        make_dir("sub/deep");
        make_dir("empty");
        make_dir("with blank");
        make_file("A.TXT");
        start();
        run_command(c.command);
        std::string row = first_row_command();
        if (FAT_BUILD)
            EXPECT_EQ(strcasecmp(row.c_str(), c.row), 0) << c.command << ": " << row;
        else
            EXPECT_EQ(row, c.row) << c.command;
        // Compared as host directories: the FAT build spells long names as 8.3 aliases.
        std::string listed_host, want_host;
        ASSERT_EQ(dos_host_path(start_state.listed_dir, listed_host), 0) << c.command;
        ASSERT_EQ(dos_host_path(c.listed_dir, want_host), 0) << c.command;
        EXPECT_EQ(listed_host, want_host) << c.command << ": " << start_state.listed_dir;
        for (const char *d : c.dirs)
            EXPECT_TRUE(is_dir(d)) << c.command << ": " << d;
        for (const char *d : c.no_dirs)
            EXPECT_FALSE(is_dir(d)) << c.command << ": " << d;
        // The FAT build lists 8.3 aliases of long names.
        for (const char *n : c.listed) {
            if (!FAT_BUILD || std::string(n).find(' ') == std::string::npos) {
                EXPECT_GE(test_index_of(n, NameMatch::CASE_BLIND), 1) << c.command << ": " << n << " is not listed";
            }
        }
        list_free();
        std::filesystem::remove_all(root + "/new");
        std::filesystem::remove_all(root + "/two words");
        std::filesystem::remove_all(root + "/sub");
        ASSERT_TRUE(dos_ch_dir("C:\\") == 0);
    }
}

TEST_F(BuiltinTest, ADriveChangeListsTheOtherDrive)
{
    std::string d = add_drive('D');
    setenv("MERVO_DRIVES", drive_spec.c_str(), 1);
    std::ofstream(d + "/ON-D.TXT") << "d";
    make_file("A.TXT");
    start();
    run_command("d:");
    EXPECT_EQ(start_state.cur_drive, 3);
    EXPECT_STREQ(start_state.listed_dir, "D:\\");
    EXPECT_GE(test_index_of("ON-D.TXT", NameMatch::CASE_BLIND), 1);
}

TEST_F(BuiltinTest, ADisabledBuiltinGoesToTheCommandProcessor)
{
    std::ofstream(home + "/mervo/MERVO.PRO") << "*DISABLE MD\n*DISABLE CD\n*DISABLE CHDIR\n";
    make_file("A.TXT");
    make_dir("sub");
    start();
    // sh has no md: the processor's "not found" is the row's result.
    run_command("md new 2>/dev/null");
    EXPECT_FALSE(is_dir("new"));
    EXPECT_EQ(first_row_command(), "*rc=127 Command Not Found");
    // CD is the drive and directory change, disabled or not.
    run_command("cd sub");
    EXPECT_EQ(strcasecmp(start_state.listed_dir, "C:\\sub"), 0) << start_state.listed_dir;
}

TEST_F(BuiltinTest, DosRunsTheShellAndTheListShowsWhatItMade)
{
    // The "shell" reads no input: it makes a file and ends, as a user would with exit.
    make_file("bin/shell", "#!/bin/sh\necho made > MADE.TXT\n");
    std::filesystem::permissions(host("bin/shell"), std::filesystem::perms::owner_all);
    make_file("A.TXT");
    start();
    start_state.comspec = host("bin/shell");
    run_command("DOS");
    EXPECT_TRUE(exists("MADE.TXT"));
    EXPECT_GE(test_index_of("MADE.TXT", NameMatch::CASE_BLIND), 1) << "the listing was not read again";
}

}  // namespace
