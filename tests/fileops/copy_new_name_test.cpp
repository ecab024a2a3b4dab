// Copies to a name that does not exist yet: the copy appears under its name only once it is
// complete, so a copy that fails in any way leaves the target directory exactly as it was,
// with no partial file under the target's name and no temporary file.
#include "fileops/fileops.h"

#include "fileops/fop_fixture.h"
#include "platform/headless/hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using FopCopyNew = FopTest;

TEST_F(FopCopyNew, AFailedCopyToANewNameLeavesTheDirectoryAsItWas)
{
    make_file("big.bin", byte_pattern(300000, 7, 5));
    make_dir("out");
    make_file("out/other.txt", "kept");
    copy_under_each_fault(HeadlessOp::RENAME, "the finished copy cannot take its name",
                          [this](const char *what) {
                              EXPECT_EQ(names("out"), std::vector<std::string>{"other.txt"})
                                  << what;
                          });
    EXPECT_EQ(fop_copy_command("big.bin out"), 0);
    EXPECT_TRUE(read_file("out/big.bin") == byte_pattern(300000, 7, 5));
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
        make_file(std::string("src/") + f.name, byte_pattern(f.size, 11, 5));
    ASSERT_EQ(fop_copy_command("src out"), 0);
    for (const auto &f : FILES)
        EXPECT_TRUE(read_file(std::string("out/") + f.name) == byte_pattern(f.size, 11, 5))
            << f.name;
    EXPECT_EQ(names("out").size(), sizeof FILES / sizeof FILES[0]);
    EXPECT_FALSE(temporary_left("out"));
    // A second run replaces each of them with the same data, through a flushed temporary.
    make_file("src/c.dat", byte_pattern(8192, 3, 5));
    ASSERT_EQ(fop_copy_command("src out"), 0);
    EXPECT_TRUE(read_file("out/c.dat") == byte_pattern(8192, 3, 5));
    EXPECT_EQ(names("out").size(), sizeof FILES / sizeof FILES[0]);
    EXPECT_FALSE(temporary_left("out"));
}

} // namespace
