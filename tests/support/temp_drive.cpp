// The temporary drive fixture.
#include "support/temp_drive.h"

#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "support/reset.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

static std::string make_temp_dir()
{
    const char *base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/mervo-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-ended copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return "";
    // Symbolic links are resolved, so the root is the same path that getcwd reports from inside
    // it.
    return fs::canonical(buf.data()).string();
}

// Directories from add_drive and outside_dir, kept until TearDown removes them and empties the
// list for the next test.
static std::vector<std::string> extra_roots;

void TempDriveTest::SetUp()
{
    char cwd[4096];
    // Saved before the chdir below, so that TearDown can go back.
    saved_cwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
    test_reset_all();
    root = make_temp_dir();
    ASSERT_FALSE(root.empty());
    drive_spec = "C=" + root;
    ASSERT_EQ(chdir(root.c_str()), 0);
    remap();
}

void TempDriveTest::TearDown()
{
    headless_reset();
    // Leaves the temporary directory before it is removed, so the process does not stay in a
    // deleted one.
    if (chdir(saved_cwd.c_str()) != 0) {
        // Nothing more can be done; the temporary directories are still removed.
    }
    // With an error code remove_all reports a failure instead of throwing out of TearDown.
    std::error_code ec;
    if (!root.empty())
        fs::remove_all(root, ec);
    for (const auto &r : extra_roots)
        fs::remove_all(r, ec);
    extra_roots.clear();
}

std::string TempDriveTest::add_drive(char letter, const std::string &label)
{
    std::string dir = make_temp_dir();
    extra_roots.push_back(dir);
    // The specification grows by one part per drive, as in "C=/tmp/a;D=/tmp/b:LABEL", and remap
    // then passes all of it to dos_init again.
    drive_spec += std::string(";") + letter + "=" + dir;
    if (!label.empty())
        drive_spec += ":" + label;
    remap();
    return dir;
}

std::string TempDriveTest::outside_dir()
{
    std::string dir = make_temp_dir();
    extra_roots.push_back(dir);
    return dir;
}

void TempDriveTest::remap()
{
    // Each remap also moves the current directory back to C:'s root.
    ASSERT_EQ(chdir(root.c_str()), 0);
    ASSERT_EQ(dos_init(drive_spec.c_str()), 0) << drive_spec;
}

std::string TempDriveTest::host(const std::string &rel) const
{
    return rel.empty() ? root : root + "/" + rel;
}

void TempDriveTest::make_file(const std::string &rel, const std::string &content)
{
    fs::path p = host(rel);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

void TempDriveTest::make_dir(const std::string &rel)
{
    fs::create_directories(host(rel));
}

std::string TempDriveTest::make_deep_dirs(int levels, std::string *rel)
{
    std::string path = "C:";
    rel->clear();
    for (int i = 1; i <= levels; ++i) {
        // Each name is 8 characters, so 2 levels give "C:\D0000001\D0000002", 20 characters, and
        // rel "D0000001/D0000002".
        char name[16];
        std::snprintf(name, sizeof name, "D%07d", i);
        path.push_back('\\');
        path.append(name);
        if (!rel->empty())
            rel->push_back('/');
        rel->append(name);
    }
    make_dir(*rel);
    return path;
}

bool TempDriveTest::exists(const std::string &rel) const
{
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing; a status that
    // cannot be read gives false.
    return fs::exists(fs::symlink_status(host(rel), ec));
}

std::string TempDriveTest::read_file(const std::string &rel) const
{
    // A file that cannot be opened reads as an empty string, just like an empty file; use exists
    // to tell them apart.
    std::ifstream in(host(rel), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
