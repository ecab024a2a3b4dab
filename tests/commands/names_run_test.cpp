// Rows of Unicode names run through the command sheet: erase, copy, move and rename with a
// typed name, and a typed command through /bin/sh into a program that prints its
// arguments. Each row acts on exactly its own file and keeps its exact name; a name that no
// internal path can spell (a backslash in it, a path over 255 characters) fails in its own
// row with the reason, the row and the file stay, and the run goes on.
#include "commands/cmdrun.h"
#include "commands/enter.h"
#include "commands/pfkeys.h"
#include "filelist/entry.h"
#include "filelist/listview.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string LONG_NAME = std::string(251, 'L') + ".txt";

// The names of the run, with what each build's rows say when the file cannot be acted on.
// The HPFS build lists the exact names, so a backslash or an over-long path cannot be
// spelled; the FAT build lists 8.3 names, which reach those files, but a copy or move keeps
// the exact name, which the target's path cannot hold.
struct NameCase {
    const char *what;
    std::string name;
    bool spellable; // an internal path of the listed directory can name it
};

const NameCase NAMES[] = {
    {"Latin with a dash", "M\xC3\xBCller \xE2\x80\x93 R\xC3\xA9sum\xC3\xA9.txt", true},
    {"Greek and an emoji", "\xCE\xA9mega\xF0\x9F\x98\x80.txt", true},
    {"two wide", "\xE6\x97\xA5\xE6\x9C\xAC.txt", true},
    {"five wide", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\xA1\xE3\x83\xA2.txt", true},
    {"beside five wide", "\xE4\xB8\xAD\xE6\x96\x87\xE7\xAC\x94\xE8\xAE\xB0\xE6\x9C\xAC.txt", true},
    {"a box glyph", "\xE2\x96\xA0.txt", true},
    {"beside the box glyph", "\xE6\x97\xA5.txt", true},
    {"backslash", "a\\b", false},
    {"255 bytes", LONG_NAME, false},
};

const char TYPED_NAME[] = "\xC3\x9C" "bersicht 40 \xE2\x80\x93 neu.txt";

class NamesRunTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        pass_bound = 400;
        pass_must_end = true;
        // Flush off: a failed row does not stop the run.
        pf.flush_mode = 0;
        for (const NameCase &c : NAMES)
            make_file("D/" + c.name, c.what);
        make_dir("E");
        start({"C:\\D\\*.*"});
        ASSERT_EQ(entry_list.last, static_cast<int16_t>(std::size(NAMES)));
        // Each listed entry's file, by its host name (the FAT build lists 8.3 names).
        for (int16_t i = 1; i <= entry_list.last; ++i) {
            std::string path = entry_path(&entry_list.entries[i], entry_list.entries[i].name);
            std::string host_path;
            if (!FAT_BUILD)
                index_of_name[entry_list.entries[i].name] = i;
            else if (dos_host_path(path.c_str(), host_path) == 0)
                index_of_name[host_path.substr(host_path.rfind('/') + 1)] = i;
        }
        ASSERT_EQ(index_of_name.size(), std::size(NAMES));
    }
    void TearDown() override
    {
        pf.flush_mode = 1;
        AppTest::TearDown();
    }

    // Gives every row `command` and runs the rows once.
    void run_every_row(const std::string &command)
    {
        for (int16_t i = 1; i <= entry_list.last; ++i)
            list_set_command(&entry_list.entries[i], command.c_str());
        cmd_run_rows();
    }

    const FileEntry &entry_of(const NameCase &c) { return entry_list.entries[index_of_name.at(c.name)]; }
    std::string row_of(const NameCase &c)
    {
        const FileEntry &e = entry_of(c);
        return e.command ? e.command : "";
    }

    // The host names in a directory relative to C:'s root.
    std::set<std::string> names_in(const std::string &rel)
    {
        std::set<std::string> out;
        for (const auto &d : fs::directory_iterator(host(rel)))
            out.insert(d.path().filename().string());
        return out;
    }

    // The failure a row shows for a name its build cannot act on.
    static std::string hpfs_failure(const NameCase &c)
    {
        return c.name == LONG_NAME ? "*rc=206 File name too long"
                                   : std::string("*rc=123 ") + dos_error_text(ERROR_INVALID_NAME);
    }

    std::map<std::string, int16_t> index_of_name;
};

// Each row acts on its own file: an erase removes exactly it, a copy and a move make the
// target under the exact host name, in both builds (the FAT build's 8.3 name is only how
// the list shows it).
TEST_F(NamesRunTest, EraseCopyAndMoveActOnTheirOwnFileAndKeepItsExactName)
{
    static const struct {
        const char *command;
        bool source_stays; // after a successful row
        bool makes_target;
    } OPS[] = {
        {"ERASE /", false, false},
        {"COPY / C:\\E", true, true},
        {"MOVE / C:\\E", false, true},
    };
    for (const auto &op : OPS) {
        SCOPED_TRACE(op.command);
        TearDown();
        SetUp();
        run_every_row(op.command);
        std::set<std::string> in_d = names_in("D"), in_e = names_in("E");
        for (const NameCase &c : NAMES) {
            // The FAT build reaches every file by its 8.3 name; only a target that must
            // hold the exact name can fail there.
            bool fails = FAT_BUILD ? !c.spellable && op.makes_target : !c.spellable;
            std::string row = row_of(c);
            if (fails) {
                EXPECT_EQ(row, FAT_BUILD ? "*rc=-2 Illegal Argument" : hpfs_failure(c)) << c.what;
                EXPECT_TRUE(in_d.count(c.name)) << c.what << ": the file is gone";
                EXPECT_EQ(entry_of(c).mark != MARK_REMOVED && entry_of(c).name != nullptr, true)
                    << c.what << ": the row is gone";
                EXPECT_FALSE(in_e.count(c.name)) << c.what;
                continue;
            }
            EXPECT_EQ(in_d.count(c.name) != 0, op.source_stays) << c.what << " row " << row;
            EXPECT_EQ(in_e.count(c.name) != 0, op.makes_target) << c.what << " row " << row;
            if (op.makes_target) {
                EXPECT_EQ(read_file("E/" + c.name), c.what) << c.what;
            }
        }
        // Nothing else was made: every target carries one source's exact name.
        for (const std::string &n : in_e) {
            bool known = std::any_of(std::begin(NAMES), std::end(NAMES),
                                     [&](const NameCase &c) { return c.name == n; });
            EXPECT_TRUE(known) << "unexpected target " << n;
        }
    }
}

// REN to a typed Unicode name renames exactly the row's file to exactly that name. The
// rows of names no path spells fail with the reason in the HPFS build; the FAT build
// reaches those files by their 8.3 names and renames them as typed.
TEST_F(NamesRunTest, RenameToATypedNameGivesExactlyThatName)
{
    const NameCase &first = NAMES[0];
    list_set_command(&entry_list.entries[index_of_name.at(first.name)],
                  (std::string("REN / \"") + TYPED_NAME + "\"").c_str());
    std::map<std::string, std::string> renamed;
    for (const NameCase &c : NAMES) {
        if (c.spellable)
            continue;
        renamed[c.name] = std::string("\xC3\x9C") + "brig " + std::to_string(renamed.size()) + ".txt";
        list_set_command(&entry_list.entries[index_of_name.at(c.name)],
                      ("REN / \"" + renamed[c.name] + "\"").c_str());
    }
    cmd_run_rows();
    std::set<std::string> in_d = names_in("D");
    EXPECT_TRUE(in_d.count(TYPED_NAME)) << row_of(first);
    EXPECT_FALSE(in_d.count(first.name));
    EXPECT_EQ(read_file(std::string("D/") + TYPED_NAME), first.what);
    for (const auto &[name, typed] : renamed) {
        const NameCase &c = *std::find_if(std::begin(NAMES), std::end(NAMES),
                                          [&](const NameCase &n) { return n.name == name; });
        const std::string &now = FAT_BUILD ? typed : name;
        EXPECT_TRUE(in_d.count(now)) << c.what;
        EXPECT_EQ(read_file("D/" + now), c.what) << c.what;
        if (!FAT_BUILD) {
            EXPECT_EQ(row_of(c), hpfs_failure(c)) << c.what;
        }
    }
    EXPECT_EQ(in_d.size(), std::size(NAMES));
}

// A typed command on every row reaches /bin/sh with each row's own file as one unchanged
// argument; rows whose file no path names fail with the reason and the rest still run.
TEST_F(NamesRunTest, ATypedShellCommandGetsEachRowsExactName)
{
    const std::string print_argv = std::string(MERVO_TEST_BINARY_DIR) + "/tests/print_argv";
    ASSERT_TRUE(fs::exists(print_argv)) << print_argv;
    const std::string out = root + "/E/argv.out";
    // "//" starts a host path; "/" alone is the row's file.
    run_every_row("/" + print_argv + " / >> '" + out + "'");
    std::ifstream f(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::multiset<std::string> got;
    size_t start = 0;
    for (size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
        std::string arg = text.substr(start, end - start);
        if (arg != "END")
            got.insert(arg);
        start = end + 1;
    }
    std::multiset<std::string> expected;
    for (const NameCase &c : NAMES) {
        // The FAT build's 8.3 name reaches the file: the shell gets its exact host name.
        if (c.spellable || FAT_BUILD) {
            expected.insert(c.name);
            EXPECT_EQ(row_of(c), "*") << c.what;
        } else {
            EXPECT_EQ(row_of(c), hpfs_failure(c)) << c.what;
        }
    }
    EXPECT_EQ(got, expected);
}

// The attribute and date commands on a row whose file no path names fail in the row with
// the C library's reason and change nothing; the other rows take the change.
TEST_F(NamesRunTest, AttributeAndDateRowsFailWithTheReason)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "the FAT build reaches these files by their 8.3 names";
    // The date first: a read-only file keeps its date.
    for (const char *command : {"/UD", "/A+R"}) {
        run_every_row(command);
        for (const NameCase &c : NAMES) {
            std::string want = c.spellable        ? "*"
                               : c.name == LONG_NAME ? "*rc=36 File name too long"
                                                     : "*rc=22 Invalid argument";
            EXPECT_EQ(row_of(c), want) << command << " " << c.what;
            EXPECT_NE(entry_of(c).name, nullptr) << command << " " << c.what << ": the row is gone";
            EXPECT_EQ(read_file("D/" + c.name), c.what) << c.what;
        }
    }
}

// With the flush switch on, a row that cannot name its file fails like any failed row:
// its reason stays in its row and the rest of the run is cleared.
TEST_F(NamesRunTest, WithFlushOnTheRunStopsAtTheRowAsAfterAnyFailure)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "the FAT build reaches these files by their 8.3 names";
    pf.flush_mode = 1;
    const NameCase &bad = NAMES[7];
    ASSERT_FALSE(bad.spellable);
    run_every_row("ERASE /");
    EXPECT_EQ(row_of(bad), hpfs_failure(bad));
    EXPECT_TRUE(exists("D/" + bad.name));
    int16_t at = index_of_name.at(bad.name);
    for (const NameCase &c : NAMES) {
        int16_t i = index_of_name.at(c.name);
        if (i < at) {
            EXPECT_FALSE(exists("D/" + c.name)) << c.what << " ran before the failure";
        } else if (i > at) {
            EXPECT_TRUE(exists("D/" + c.name)) << c.what << " ran after the failure";
        }
    }
}

} // namespace
