// The readers on tiny archives made by the tools Debian packages (Info-ZIP zip with a
// 3,000-byte archive comment, LHa for Java at header levels 0, 1 and 2, ARC 5.21), kept
// under tests/fixtures/archive/.
#include "archive/reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Flattens the result code and the members into one text, so that a single comparison covers the
// code, the order, the names and the sizes. Bit 0x10 of the attribute marks a directory, shown
// with a slash: "0: README.TXT=6 src/=0".
std::string listing(int kind, const char *file, const char *pattern)
{
    std::string path = std::string(MERVO_TEST_SOURCE_DIR) + "/tests/fixtures/archive/" + file;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable or empty fixture yields a text that matches no expected row and names the
    // path, instead of a reader's error code.
    if (bytes.empty())
        return "missing " + path;
    std::vector<ArcMember> members;
    int r = arc_read_buffer(kind, bytes.data(), bytes.size(), pattern, members);
    std::string text = std::to_string(r) + ":";
    for (const ArcMember &m : members)
        text += " " + m.name + ((m.attr & 0x10) ? "/" : "") + "=" + std::to_string(m.size);
    return text;
}

// Each pattern is one level followed by *.*, and only what lies directly in that level is
// expected. \SRC finds src in spite of the case, and Docs.v1 shows that a dot does not make a
// directory a file.
TEST(ArchiveFixtures, ArchivesOfTodaysToolsAreListedLevelByLevel)
{
    static const struct {
        int kind;
        const char *file;
        const char *pattern;
        const char *expected;
    } cases[] = {
        {ARC_KIND_ZIP, "infozip_comment.zip", "\\*.*", "0: README.TXT=6 src/=0 Docs.v1/=0"},
        {ARC_KIND_ZIP, "infozip_comment.zip", "\\SRC\\*.*", "0: main.c=5 lib/=0"},
        {ARC_KIND_ZIP, "infozip_comment.zip", "\\src\\lib\\*.*", "0: x.c=5"},
        {ARC_KIND_ZIP, "infozip_comment.zip", "\\Docs.v1\\*.*", "0: a.b.txt=4"},
        {ARC_KIND_LZH, "lha_level0.lzh", "\\*.*", "0: README.TXT=6 src/=0"},
        {ARC_KIND_LZH, "lha_level0.lzh", "\\src\\*.*", "0: main.c=5 lib/=0"},
        {ARC_KIND_LZH, "lha_level1.lzh", "\\*.*", "0: README.TXT=6 src/=0"},
        {ARC_KIND_LZH, "lha_level1.lzh", "\\src\\*.*", "0: main.c=5 lib/=0"},
        {ARC_KIND_LZH, "lha_level1.lzh", "\\src\\lib\\*.*", "0: x.c=5"},
        {ARC_KIND_LZH, "lha_level2.lzh", "\\*.*", "0: README.TXT=6 src/=0"},
        {ARC_KIND_LZH, "lha_level2.lzh", "\\src\\*.*", "0: main.c=5 lib/=0"},
        {ARC_KIND_LZH, "lha_level2.lzh", "\\src\\lib\\*.*", "0: x.c=5"},
        {ARC_KIND_ARC, "arc521.arc", "\\*.*", "0: MAIN.C=5 README.TXT=6"},
    };
    // EXPECT lets the remaining rows run after a mismatch.
    for (const auto &c : cases)
        EXPECT_EQ(listing(c.kind, c.file, c.pattern), c.expected) << c.file << " " << c.pattern;
}

} // namespace
