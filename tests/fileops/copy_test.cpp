// Copies through the COPY request in both builds: targets, the same file under another
// path, what a copy keeps, names that need quoting, and failures that leave an existing
// target as it was and no temporary file behind.
#include "fileops/fileops.h"

#include "base/settings.h"
#include "fileops/fop_fixture.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/kbd.h"
#include "screen/keyboard.h"
#include "screen/message.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using FopCopy = FopTest;

// "source target" with both quoted where needed.
std::string request(const std::string &source, const std::string &target)
{
    char buf[PATH_BUF * 2 + 2] = "";
    EXPECT_EQ(fop_append_word(buf, sizeof buf, source.c_str()), 0);
    EXPECT_EQ(fop_append_word(buf, sizeof buf, target.c_str()), 0);
    return buf;
}

TEST_F(FopCopy, TargetsNameADirectoryADriveOrAFileWithWildcards)
{
    std::string d = add_drive('D');
    make_dir("out");
    make_dir("src/sub");
    make_file("src/ONE.TXT", "1");
    make_file("src/TWO.TXT", "2");
    make_file("src/.hidden", "h");
    make_file("src/sub/deep.txt", "d");
    make_file("abc.txt", "abc");
    static const struct {
        const char *request;
        int16_t rc;
        const char *made;      // host path below C: or (with "D:") below D:'s root
        const char *content;
    } CASES[] = {
        {"abc.txt out", 0, "out/abc.txt", "abc"},
        {"C:\\ABC.TXT C:\\OUT\\copy.txt", 0, "out/copy.txt", "abc"},
        {"abc.txt D:", 0, "D:abc.txt", "abc"},
        {"abc.txt out\\X*", 0, "out/Xbc.txt", "abc"},
        {"abc.txt out\\*.BAK", 0, "out/abc.BAK", "abc"},
        {"abc.txt out\\NEW.*", 0, "out/NEW.*", "abc"},
        {"abc.txt out\\A???.TXT", -2, nullptr, nullptr},
        {"*.txt out", -2, nullptr, nullptr},
        {"ab?.txt out", -2, nullptr, nullptr},
        {"none.txt out", FAT_BUILD ? -3 : 2, nullptr, nullptr},
        {"src out", 0, "out/ONE.TXT", "1"},
    };
    for (const auto &c : CASES) {
        EXPECT_EQ(fop_copy_command(c.request), c.rc) << c.request;
        if (!c.made)
            continue;
        std::string made = c.made;
        std::string path = made.rfind("D:", 0) == 0 ? d + "/" + made.substr(2) : host(made);
        EXPECT_TRUE(access(path.c_str(), F_OK) == 0) << c.request << ": " << path;
        std::string content = made.rfind("D:", 0) == 0 ? std::string() : read_file(made);
        if (made.rfind("D:", 0) != 0) {
            EXPECT_EQ(content, c.content) << c.request;
        }
    }
    // The directory's plain files only: no hidden file, no subdirectory, nothing deeper.
    EXPECT_TRUE(exists("out/TWO.TXT"));
    EXPECT_FALSE(exists("out/.hidden"));
    EXPECT_FALSE(exists("out/sub"));
    EXPECT_FALSE(exists("out/deep.txt"));
    EXPECT_FALSE(temporary_left("out"));
}

TEST_F(FopCopy, TheSameFileUnderAnotherPathIsRefusedAndKept)
{
    make_file("self.txt", "keep me");
    make_dir("d");
    ASSERT_EQ(link(host("self.txt").c_str(), host("d/hard.txt").c_str()), 0);
    ASSERT_EQ(symlink(host("self.txt").c_str(), host("d/soft.txt").c_str()), 0);
    std::string e = add_drive('E');
    ASSERT_EQ(rmdir(e.c_str()), 0);
    ASSERT_EQ(symlink(root.c_str(), e.c_str()), 0);
    remap();
    static const char *const REQUESTS[] = {
        "self.txt self.txt", "self.txt SELF.TXT", "C:\\self.txt E:\\self.txt",
        "self.txt d\\hard.txt", "self.txt d\\soft.txt", "d\\hard.txt self.txt", "E:\\SELF.TXT C:\\",
    };
    for (const char *r : REQUESTS) {
        EXPECT_EQ(fop_copy_command(r), -2) << r;
        EXPECT_EQ(read_file("self.txt"), "keep me") << r;
    }
    EXPECT_FALSE(temporary_left());
    EXPECT_FALSE(temporary_left("d"));
}

TEST_F(FopCopy, TargetsResolveWithoutRegardToCaseThroughoutARun)
{
    make_dir("src");
    make_file("src/ONE.TXT", "new one");
    make_file("src/TWO.TXT", "new two");
    make_dir("out");
    // One existing file of another letter case: it is the target. Two of them: neither is
    // guessed, the name as typed is made (the FAT build: the one whose 8.3 name it is,
    // Two.txt, first in byte order).
    make_file("out/one.txt", "old one");
    make_file("out/two.txt", "old two");
    make_file("out/Two.txt", "old Two");
    ASSERT_EQ(fop_copy_command("src out"), 0);
    EXPECT_EQ(read_file("out/one.txt"), "new one");
    EXPECT_EQ(read_file("out/two.txt"), "old two");
    if (FAT_BUILD) {
        EXPECT_EQ(read_file("out/Two.txt"), "new two");
        EXPECT_EQ(names("out"), (std::vector<std::string>{"Two.txt", "one.txt", "two.txt"}));
    } else {
        EXPECT_EQ(read_file("out/TWO.TXT"), "new two");
        EXPECT_EQ(read_file("out/Two.txt"), "old Two");
        EXPECT_EQ(names("out"), (std::vector<std::string>{"TWO.TXT", "Two.txt", "one.txt", "two.txt"}));
    }

    // A file the run made itself is found again under another letter case.
    make_dir("pair");
    make_file("pair/k1.txt", "first");
    make_file("pair/K2.TXT", "second");
    make_dir("one");
    ASSERT_EQ(fop_copy_command("pair one\\?.TXT"), 0);
    EXPECT_EQ(names("one").size(), 1u) << names("one")[0];
}

TEST_F(FopCopy, ACopyKeepsTimesPermissionBitsAndStoredAttributes)
{
    make_file("src.txt", std::string(70000, 's'));
    ASSERT_EQ(dos_set_file_mode("C:\\src.txt", FILE_HIDDEN | FILE_SYSTEM), 0);
    ASSERT_EQ(chmod(host("src.txt").c_str(), 0640), 0);
    struct timespec ts[2] = {{1500000000, 123456789}, {1600000000, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, host("src.txt").c_str(), ts, 0), 0);
    make_dir("out");
    ASSERT_EQ(fop_copy_command("src.txt out"), 0);
    struct stat a, b;
    ASSERT_EQ(stat(host("src.txt").c_str(), &a), 0);
    ASSERT_EQ(stat(host("out/src.txt").c_str(), &b), 0);
    EXPECT_EQ(b.st_mode & 07777, 0640u);
    EXPECT_EQ(b.st_mtim.tv_sec, a.st_mtim.tv_sec);
    EXPECT_EQ(b.st_mtim.tv_nsec, a.st_mtim.tv_nsec);
    uint16_t sa = 0, sb = 0;
    ASSERT_EQ(dos_q_file_mode("C:\\src.txt", &sa), 0);
    ASSERT_EQ(dos_q_file_mode("C:\\out\\src.txt", &sb), 0);
    EXPECT_EQ(sb, sa);
    EXPECT_TRUE(sb & FILE_SYSTEM) << sb;
    EXPECT_EQ(read_file("out/src.txt"), read_file("src.txt"));
}

TEST_F(FopCopy, EveryFileOfARunGetsExactlyItsSourcesPermissionBits)
{
    // A run makes its new files with their source's bits where the system keeps them as
    // asked; the mask or a default ACL of the target directory would take some away, and
    // a file its owner may not write could not get its stored attribute afterwards.
    static const mode_t MODES[] = {0644, 0640, 0600, 0666, 0755, 0700, 0444, 0604, 0620};
    static const struct {
        const char *what;
        mode_t mask;
        bool default_acl;  // the target hands down an ACL of owner read and write only
    } CASES[] = {
        {"mask 022", 022, false},
        {"mask 077", 077, false},
        {"mask 0", 0, false},
        {"mask 022, default ACL on the target", 022, true},
    };
    // The kernel's form of that default ACL: owner rw-, group ---, others ---.
    static const unsigned char OWNER_ONLY[] = {
        2, 0, 0, 0,                                  // version
        0x01, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,       // owner
        0x04, 0, 0, 0, 0xff, 0xff, 0xff, 0xff,       // group
        0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff,       // others
    };
    make_dir("src");
    for (mode_t m : MODES) {
        char name[16];
        std::snprintf(name, sizeof name, "M%04o.TXT", static_cast<unsigned>(m));
        make_file(std::string("src/") + name, name);
        ASSERT_EQ(chmod(host(std::string("src/") + name).c_str(), m), 0) << name;
    }
    // One of them with a stored attribute, which must still be set after its data.
    ASSERT_EQ(dos_set_file_mode("C:\\SRC\\M0444.TXT", FILE_READONLY), 0);
    uint16_t stored = 0;
    ASSERT_EQ(dos_q_file_mode("C:\\SRC\\M0444.TXT", &stored), 0);
    int n = 0;
    for (const auto &c : CASES) {
        std::string dst = "dst" + std::to_string(n++);
        make_dir(dst);
        if (c.default_acl && setxattr(host(dst).c_str(), "system.posix_acl_default",
                                      OWNER_ONLY, sizeof OWNER_ONLY, 0) != 0) {
            std::printf("note: %s: no default ACL here (%s)\n", c.what, std::strerror(errno));
            continue;
        }
        mode_t saved = umask(c.mask);
        int16_t r = fop_copy_command(("src " + dst).c_str());
        umask(saved);
        ASSERT_EQ(r, 0) << c.what;
        for (mode_t m : MODES) {
            char name[16];
            std::snprintf(name, sizeof name, "M%04o.TXT", static_cast<unsigned>(m));
            struct stat st;
            ASSERT_EQ(stat(host(dst + "/" + name).c_str(), &st), 0) << c.what << " " << name;
            EXPECT_EQ(st.st_mode & 07777, m) << c.what << " " << name;
        }
        uint16_t attr = 0;
        ASSERT_EQ(dos_q_file_mode(("C:\\" + dst + "\\M0444.TXT").c_str(), &attr), 0);
        EXPECT_EQ(attr, stored) << c.what;
    }
}

TEST_F(FopCopy, AFileSystemThatCannotKeepTheModeStillGetsTheData)
{
    std::string why;
    if (!mount_vfat("stick", 4 << 20, &why))
        GTEST_SKIP() << why;
    // vfat cannot show a mode of 0640 and refuses it; the copy is made all the same.
    make_file("notes.txt", "notes");
    ASSERT_EQ(chmod(host("notes.txt").c_str(), 0640), 0);
    EXPECT_EQ(fop_copy_command("notes.txt stick"), 0);
    EXPECT_EQ(read_file("stick/notes.txt"), "notes");
    EXPECT_FALSE(temporary_left("stick"));
}

TEST_F(FopCopy, AReadOnlyTargetIsNeverWrittenOver)
{
    make_file("new.txt", "new");
    make_file("ro.txt", "old");
    ASSERT_EQ(chmod(host("ro.txt").c_str(), 0444), 0);
    EXPECT_EQ(fop_copy_command("new.txt ro.txt"), FAT_BUILD ? -4 : 5);
    EXPECT_EQ(read_file("ro.txt"), "old");
    EXPECT_FALSE(temporary_left());
    if (!FAT_BUILD) {
        EXPECT_EQ(msg_box_last_text(), "Access denied");
    }
}

TEST_F(FopCopy, NamesWithBlanksQuotesAndOtherScriptsCopyToThemselvesOnly)
{
    // Host names and the same names as the program sees them (the same bytes).
    static const struct {
        const char *host_name;
        const char *name;
    } CASES[] = {
        {"a b.txt", "a b.txt"},
        {"it\"s.txt", "it\"s.txt"},
        {"x \"y\" z.txt", "x \"y\" z.txt"},
        {"café au lait.txt", "café au lait.txt"},
        {"\"quoted\"", "\"quoted\""},
        {" lead", " lead"},
    };
    make_dir("out dir");
    // Files that a name split at its blank would hit instead.
    make_file("a", "wrong");
    make_file("b.txt", "wrong");
    for (const auto &c : CASES) {
        make_file(c.host_name, c.host_name);
        std::string r = request(std::string("C:\\") + c.name, "C:\\out dir");
        EXPECT_EQ(fop_copy_command(r.c_str()), 0) << r;
        EXPECT_EQ(read_file(std::string("out dir/") + c.host_name), c.host_name) << r;
    }
    EXPECT_EQ(names("out dir").size(), sizeof CASES / sizeof CASES[0]);
    EXPECT_EQ(read_file("a"), "wrong");
    EXPECT_EQ(read_file("b.txt"), "wrong");
}

TEST_F(FopCopy, AFailedCopyLeavesTheExistingTargetByteForByte)
{
    std::string data = byte_pattern(300000, 7, 3);
    std::string old = byte_pattern(123457, 13, 1);
    make_file("big.bin", data);
    make_dir("out");
    make_file("out/big.bin", old);
    copy_under_each_fault(HeadlessOp::OPEN, "target cannot be made", [&](const char *what) {
        EXPECT_TRUE(read_file("out/big.bin") == old) << what;
        EXPECT_FALSE(temporary_left("out")) << what;
    });
    EXPECT_EQ(fop_copy_command("big.bin out"), 0);
    EXPECT_TRUE(read_file("out/big.bin") == data);
}

TEST_F(FopCopy, TheBufferLoopCopiesWithAnyBufferSize)
{
    if (!FAT_BUILD)
        GTEST_SKIP() << "the HPFS build copies through the system copy";
    std::string data(100003, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 251);
    make_file("data.bin", data);
    static const struct {
        uint16_t size;
        int16_t rc;
    } CASES[] = {{65534, 0}, {65335, 0}, {8191, 0}, {4097, 0}, {4096, 0},
                 {1536, 0}, {1025, 0}, {1024, -1}, {700, -1}};
    for (const auto &c : CASES) {
        settings.buf_size = c.size;
        std::string target = "copy" + std::to_string(c.size);
        EXPECT_EQ(fop_copy_command(("data.bin " + target).c_str()), c.rc) << c.size;
        if (c.rc == 0) {
            EXPECT_TRUE(read_file(target) == data) << c.size;
        } else {
            EXPECT_FALSE(exists(target)) << c.size;
        }
    }
}

TEST_F(FopCopy, AnnouncedCopiesShowEachFileOnTheMessageLine)
{
    if (!FAT_BUILD)
        GTEST_SKIP() << "only the buffer loop announces its files";
    make_file("one.txt", "1");
    make_dir("out");
    fop.announce_files = 1;
    EXPECT_EQ(fop_copy_command("one.txt out"), 0);
    EXPECT_NE(screen().find("Copying C:\\ONE.TXT"), std::string::npos) << screen();
}

}  // namespace
