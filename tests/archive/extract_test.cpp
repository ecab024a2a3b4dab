// Viewing and extracting members with the shipped profile's archive keys: F3 and F5 of
// every archive kind run through unar on the member under the cursor (or each tagged one),
// folded directories extract whole, names with pattern characters extract only themselves,
// and no member writes outside the chosen directory, whatever its stored name. Needs unar
// (the Debian package unar); the tests that run it are skipped with a message without it.
#include "archive/archive.h"
#include "archive/archive_builder.h"
#include "archive/reader.h"
#include "base/path.h"
#include "commands/cmdrun.h"
#include "commands/pfkeys.h"
#include "filelist/entry.h"
#include "filelist/listview.h"
#include "screen/keyboard.h"
#include "support/app_fixture.h"
#include "support/entries.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int KEY_F3 = KEY_F1 - 2;
constexpr int KEY_F5 = KEY_F1 - 4;

const char *const KIND_KEYWORDS[] = {"", "*PFKEYS-ARC ", "*PFKEYS-ZIP ", "*PFKEYS-LZH ",
                                     "*PFKEYS-ZOO "};

// The shipped profile's lines.
std::vector<std::string> shipped_profile()
{
    std::ifstream in(std::string(MERVO_TEST_SOURCE_DIR) + "/share/mervo/MERVO.PRO");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool have_unar()
{
    return std::system("command -v unar >/dev/null 2>&1") == 0;
}

// Every file below `dir`, as paths relative to it, sorted.
std::string tree_of(const std::string &dir)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         ++it)
        if (it->is_regular_file())
            files.push_back(fs::relative(it->path(), dir).string());
    std::sort(files.begin(), files.end());
    std::string out;
    for (const std::string &f : files)
        out += (out.empty() ? "" : " ") + f;
    return out;
}

// The archive the tests extract from: members in a directory, names with pattern
// characters and a leading dash, and hostile names that point out of any directory.
Bytes sample_zip()
{
    return zip_archive({{.name = "README.TXT", .data = "read me\n"},
                        {.name = "DIR/A.TXT", .data = "alpha\n"},
                        {.name = "DIR/sub/B.TXT", .data = "bravo\n"},
                        {.name = "q[1]*.txt", .data = "pattern\n"},
                        {.name = "q1x.txt", .data = "not me\n"},
                        {.name = "-dash.txt", .data = "dash\n"},
                        {.name = "../evil.txt", .data = "up\n"},
                        {.name = "../../deeper.txt", .data = "up two\n"},
                        {.name = "/mervo-abs-test/abs.txt", .data = "root\n"}});
}

class ArchiveKeysTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        pass_bound = 400;
        cmd_state.last_command.clear();
        viewed = outside_dir() + "/viewed";
        pager = outside_dir() + "/pager.sh";
        std::ofstream(pager) << "#!/bin/sh\ncat > '" << viewed << "'\n";
        chmod(pager.c_str(), 0755);
        saved_pager = std::getenv("PAGER") ? std::getenv("PAGER") : "";
        had_pager = std::getenv("PAGER") != nullptr;
        setenv("PAGER", pager.c_str(), 1);
    }
    void TearDown() override
    {
        if (had_pager)
            setenv("PAGER", saved_pager.c_str(), 1);
        else
            unsetenv("PAGER");
        AppTest::TearDown();
    }

    // Defines the archive key sets of the shipped profile, as the profile would.
    void load_archive_keys()
    {
        for (const std::string &line : shipped_profile())
            for (int kind = 1; kind <= 4; ++kind) {
                if (line.rfind(KIND_KEYWORDS[kind], 0) == 0) {
                    ASSERT_EQ(pf_define(kind, line.c_str() + std::strlen(KIND_KEYWORDS[kind])), 0)
                        << line;
                }
            }
    }

    // Starts in C: with `zip` as TEST.ZIP and lists its top level.
    void list_zip(const Bytes &zip)
    {
        make_file("TEST.ZIP", std::string(zip.begin(), zip.end()));
        start();
        load_archive_keys();
        int16_t i = test_index_of("TEST.ZIP", NameMatch::CASE_BLIND);
        ASSERT_NE(i, 0);
        ASSERT_EQ(arc_command(0, &entry_list.entries[i], "/EXP"), 0);
        list_main_reset();
        run();
    }

    // Presses `key` with `input` as the commands' standard input; their standard error
    // goes to `errors`.
    void press(int key, const std::string &input)
    {
        std::string in_path = outside_dir() + "/stdin";
        std::ofstream(in_path) << input;
        std::string err_path = outside_dir() + "/stderr";
        int in = open(in_path.c_str(), O_RDONLY);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(in, 0);
        ASSERT_GE(err, 0);
        int saved_in = dup(0), saved_err = dup(2);
        dup2(in, 0);
        dup2(err, 2);
        keys({key});
        run();
        dup2(saved_in, 0);
        dup2(saved_err, 2);
        close(saved_in);
        close(saved_err);
        close(in);
        close(err);
        std::ifstream e(err_path);
        std::stringstream text;
        text << e.rdbuf();
        errors = text.str();
    }

    // Enters the folded directory `name` of the listed level.
    void enter(const char *name)
    {
        go(name);
        keys({13});
        run();
    }

    // Goes up to the archive's top level (Esc), then into `level` unless it is null.
    void top_then(const char *level)
    {
        for (int i = 0; i < 10 && std::strcmp(arc.arc_path, "\\*.*") != 0; ++i) {
            keys({27});
            run();
        }
        if (level)
            enter(level);
    }

    std::string result_of(const char *name)
    {
        int16_t i = test_index_of(name, NameMatch::CASE_BLIND);
        const char *c = i ? entry_list.entries[i].command : nullptr;
        return c ? c : "";
    }

    std::string read_host(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string viewed, pager, saved_pager, errors;
    bool had_pager = false;
};

TEST_F(ArchiveKeysTest, EveryArchiveKindHasTheViewAndExtractKeys)
{
    start();
    load_archive_keys();
    for (int kind = 1; kind <= 4; ++kind) {
        static const struct {
            int slot;
            const char *label;
        } keys[] = {{1, "HLP"}, {2, "RD"}, {3, "VW"}, {5, "EXT"}, {37, "END"}};
        for (const auto &k : keys) {
            const PfKeySlot *slot = pf_slot(kind, k.slot);
            ASSERT_NE(slot, nullptr) << "kind " << kind << " key " << k.slot;
            EXPECT_STREQ(slot->label, k.label) << "kind " << kind;
        }
        // The four kinds run the same lines: unar tells the kinds apart itself.
        EXPECT_EQ(pf_slot(kind, 3)->text, pf_slot(ARC_KIND_ZIP, 3)->text) << "kind " << kind;
        EXPECT_EQ(pf_slot(kind, 5)->text, pf_slot(ARC_KIND_ZIP, 5)->text) << "kind " << kind;
    }
}

TEST_F(ArchiveKeysTest, F3ShowsTheMemberWithThePager)
{
    if (!have_unar())
        GTEST_SKIP() << "unar is not installed (Debian package unar)";
    list_zip(sample_zip());
    static const struct {
        const char *level;  // the folded directory entered from the top first, or null
        const char *member;
        const char *text;
    } cases[] = {
        {nullptr, "README.TXT", "read me\n"},
        {nullptr, "q[1]*.txt", "pattern\n"},
        {nullptr, "-dash.txt", "dash\n"},
        {"DIR", "A.TXT", "alpha\n"},
        {ARC_MARK_DOTDOT, "evil.txt", "up\n"},
    };
    for (const auto &c : cases) {
        top_then(c.level);
        fs::remove(viewed);
        go(c.member);
        press(KEY_F3, "");
        EXPECT_EQ(read_host(viewed), c.text) << c.member << ": " << errors;
        EXPECT_EQ(result_of(c.member), "*") << c.member;
    }
}

TEST_F(ArchiveKeysTest, F5ExtractsTheMemberOrTheFoldedDirectoryIntoTheDirectoryAskedFor)
{
    if (!have_unar())
        GTEST_SKIP() << "unar is not installed (Debian package unar)";
    list_zip(sample_zip());
    std::string outside = outside_dir();
    static const struct {
        const char *level;  // entered first (in order), or null
        const char *member;
        const char *files;  // what the target holds afterwards
    } cases[] = {
        {nullptr, "README.TXT", "README.TXT"},
        {nullptr, "DIR", "DIR/A.TXT DIR/sub/B.TXT"},
        {nullptr, "q[1]*.txt", "q[1]*.txt"},
        {nullptr, "-dash.txt", "-dash.txt"},
        {"DIR", "sub", "DIR/sub/B.TXT"},
    };
    int n = 0;
    for (const auto &c : cases) {
        top_then(c.level);
        std::string target = outside + "/t" + std::to_string(n++);
        go(c.member);
        press(KEY_F5, target + "\n");
        EXPECT_EQ(tree_of(target), c.files) << c.member << ": " << errors;
        EXPECT_EQ(result_of(c.member), "*") << c.member;
    }
}

TEST_F(ArchiveKeysTest, F5OnTaggedMembersExtractsEachOne)
{
    if (!have_unar())
        GTEST_SKIP() << "unar is not installed (Debian package unar)";
    list_zip(sample_zip());
    std::string target = outside_dir() + "/tagged";
    entry_list.entries[test_index_of("DIR", NameMatch::CASE_BLIND)].mark = MARK_TAGGED;
    entry_list.entries[test_index_of("-dash.txt", NameMatch::CASE_BLIND)].mark = MARK_TAGGED;
    // The rows run from the top (README.TXT, DIR, ..., -dash.txt, as stored): the cursor
    // row, the first, runs the key, each tagged row below it the same key, and each asks
    // for its target.
    ASSERT_EQ(test_index_of("README.TXT", NameMatch::CASE_BLIND), 1);
    go("README.TXT");
    press(KEY_F5, target + "\n" + target + "\n" + target + "\n");
    EXPECT_EQ(tree_of(target), "-dash.txt DIR/A.TXT DIR/sub/B.TXT README.TXT") << errors;
    for (const char *name : {"-dash.txt", "DIR", "README.TXT"})
        EXPECT_EQ(result_of(name), "*") << name;
}

// Members named to write above the target or at the root: the marked levels extract, and
// everything lands inside the target.
TEST_F(ArchiveKeysTest, NoMemberWritesOutsideTheChosenDirectory)
{
    if (!have_unar())
        GTEST_SKIP() << "unar is not installed (Debian package unar)";
    list_zip(sample_zip());
    std::string outside = outside_dir();
    static const struct {
        const char *level;
        const char *member;
        const char *files;
    } cases[] = {
        {nullptr, ARC_MARK_DOTDOT, "__Parent__/__Parent__/deeper.txt __Parent__/evil.txt"},
        {ARC_MARK_DOTDOT, "evil.txt", "__Parent__/evil.txt"},
        {ARC_MARK_ROOT, "mervo-abs-test", "mervo-abs-test/abs.txt"},
        // unar drops the root of every name, so it cannot pick the absolute names alone:
        // the root's row extracts the whole archive, still inside the target.
        {nullptr, ARC_MARK_ROOT,
         "-dash.txt DIR/A.TXT DIR/sub/B.TXT README.TXT __Parent__/__Parent__/deeper.txt "
         "__Parent__/evil.txt mervo-abs-test/abs.txt q1x.txt q[1]*.txt"},
    };
    int n = 0;
    for (const auto &c : cases) {
        top_then(c.level);
        // The target is two levels below a directory of its own, which stays empty.
        std::string box = outside + "/box" + std::to_string(n++);
        std::string target = box + "/in/target";
        go(c.member);
        press(KEY_F5, target + "\n");
        EXPECT_EQ(tree_of(target), c.files) << c.member << ": " << errors;
        // Nothing else appeared beside or above the target.
        std::string expected;
        std::istringstream files(c.files);
        for (std::string f; files >> f;)
            expected += (expected.empty() ? "in/target/" : " in/target/") + f;
        EXPECT_EQ(tree_of(box), expected)
            << c.member;
    }
    EXPECT_FALSE(fs::exists("/mervo-abs-test"));
    EXPECT_EQ(tree_of(root).find("evil"), std::string::npos) << tree_of(root);
}

// unar itself, on the whole archive: ".." parts become "__Parent__" and a root is dropped,
// so nothing is written outside the output directory.
TEST_F(ArchiveKeysTest, UnarKeepsEveryMemberInsideItsOutputDirectory)
{
    if (!have_unar())
        GTEST_SKIP() << "unar is not installed (Debian package unar)";
    std::string box = outside_dir();
    std::string archive = box + "/hostile.zip";
    Bytes zip = zip_archive({{.name = "../up.txt", .data = "1\n"},
                             {.name = "a/../../up2.txt", .data = "2\n"},
                             {.name = "/mervo-abs-test/root.txt", .data = "3\n"},
                             {.name = "c/d/../../../up3.txt", .data = "4\n"},
                             // unar skips this one as an existing file: it must not land
                             // anywhere else either.
                             {.name = "./e/../../up4.txt", .data = "5\n"}});
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char *>(zip.data()), static_cast<long>(zip.size()));
    std::string out = box + "/a/b/out";
    std::string command = "unar -q -D -o '" + out + "' '" + archive + "' >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), -1);
    std::string all = tree_of(box);
    for (const char *f : {"up.txt", "up2.txt", "root.txt", "up3.txt"}) {
        std::string listed = tree_of(out);
        EXPECT_NE(listed.find(f), std::string::npos) << f << " not extracted: " << listed;
    }
    // Everything below the box is the archive itself or inside the output directory.
    std::istringstream files(all);
    for (std::string f; files >> f;)
        EXPECT_TRUE(f == "hostile.zip" || f.rfind("a/b/out/", 0) == 0) << f;
    EXPECT_FALSE(fs::exists("/mervo-abs-test"));
}

TEST_F(ArchiveKeysTest, WithoutUnarTheKeysNameThePackageToInstall)
{
    // A PATH of the tools the lines use, without unar.
    std::string bin = outside_dir();
    for (const char *tool : {"sh", "sed", "cat"}) {
        std::string found = "/usr/bin/" + std::string(tool);
        if (!fs::exists(found))
            found = "/bin/" + std::string(tool);
        fs::create_symlink(found, bin + "/" + tool);
    }
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    list_zip(sample_zip());
    setenv("PATH", bin.c_str(), 1);
    std::string target = outside_dir() + "/none";
    for (int key : {KEY_F3, KEY_F5}) {
        go("README.TXT");
        press(key, target + "\n\n");
        EXPECT_NE(errors.find("install the package unar"), std::string::npos) << errors;
        EXPECT_EQ(result_of("README.TXT"), "*rc=127 Command Not Found");
    }
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_FALSE(fs::exists(target));
}

} // namespace
