// Copies to a name that does not exist yet: the copy appears under its name only once it is
// complete, so a copy that fails in any way leaves the target directory exactly as it was,
// with no partial file under the target's name and no temporary file.
#include "fileops/fileops.h"

#include "base/build.h"
#include "fileops/fop_fixture.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/kbd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using FopCopyNew = FopTest;

std::string pattern(size_t n, int mul)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * mul + 5);
    return s;
}

TEST_F(FopCopyNew, AFailedCopyToANewNameLeavesTheDirectoryAsItWas)
{
    make_file("big.bin", pattern(300000, 7));
    make_dir("out");
    make_file("out/other.txt", "kept");
    static const struct {
        const char *what;
        int fault;  // 0 disk full, 1 read error, 2 Ctrl+Break, 3 naming refused
        int16_t hpfs, fat;
    } CASES[] = {
        {"disk full, aborted", 0, ERROR_DISK_FULL, -7},
        {"read error", 1, ERROR_GEN_FAILURE, -6},
        {"Ctrl+Break", 2, -5, -5},
        {"the finished copy cannot take its name", 3, ERROR_ACCESS_DENIED, -4},
    };
    for (const auto &c : CASES) {
        headless_write_fault_clear();
        headless_errno_fault_clear();
        kbd_clear_break();
        switch (c.fault) {
        case 0: headless_write_fault_set(100000, ENOSPC); keys({'a'}); break;
        case 1: headless_errno_fault_set(HeadlessOp::READ, EIO, "big.bin"); break;
        case 2: kbd_set_break(); break;
        case 3: headless_errno_fault_set(HeadlessOp::RENAME, EACCES, "/out/"); break;
        }
        EXPECT_EQ(fop_copy_command("big.bin out"), FAT_BUILD ? c.fat : c.hpfs) << c.what;
        EXPECT_EQ(names("out"), std::vector<std::string>{"other.txt"}) << c.what;
    }
    kbd_clear_break();
    headless_reset();
    headless_clock_enable(200000);
    EXPECT_EQ(fop_copy_command("big.bin out"), 0);
    EXPECT_TRUE(read_file("out/big.bin") == pattern(300000, 7));
    EXPECT_EQ(names("out"), (std::vector<std::string>{"big.bin", "other.txt"}));
}

// Files of every size, new in one run and then replaced in a second: each arrives whole,
// nothing else appears beside them.
TEST_F(FopCopyNew, ARunOfNewFilesArrivesWholeAndNeverLeavesATemporary)
{
    make_dir("src");
    make_dir("out");
    static const struct {
        const char *name;
        size_t size;
    } FILES[] = {{"a.dat", 0}, {"b.dat", 1}, {"c.dat", 8192}, {"d.dat", 100001}};
    for (const auto &f : FILES)
        make_file(std::string("src/") + f.name, pattern(f.size, 11));
    ASSERT_EQ(fop_copy_command("src out"), 0);
    for (const auto &f : FILES)
        EXPECT_TRUE(read_file(std::string("out/") + f.name) == pattern(f.size, 11)) << f.name;
    EXPECT_EQ(names("out").size(), sizeof FILES / sizeof FILES[0]);
    EXPECT_FALSE(temporary_left("out"));
    // A second run replaces each of them with the same data, through a flushed temporary.
    make_file("src/c.dat", pattern(8192, 3));
    ASSERT_EQ(fop_copy_command("src out"), 0);
    EXPECT_TRUE(read_file("out/c.dat") == pattern(8192, 3));
    EXPECT_EQ(names("out").size(), sizeof FILES / sizeof FILES[0]);
    EXPECT_FALSE(temporary_left("out"));
}

} // namespace
