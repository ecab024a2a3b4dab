// The directory read by handle against the directory search: for every kind of host entry
// and both attribute masks a walk uses, it admits the same names in the same order with the
// same information, and it never enters a link to a directory or a pseudo file system.
#include "platform/build.h"
#include "platform/dirread.h"
#include "platform/dos.h"
#include "platform/dos_walk.h"
#include "platform/headless/hooks.h"
#include "support/temp_drive.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The common form to which by_search() and by_walk() reduce their entries, so that two listings
// compare as plain vectors. Directories have size 0 in it, because the walk gives no size for
// them.
struct Seen {
    std::string name;
    uint16_t attr;  // directories: FILE_DIRECTORY only (the walk does not report the rest)
    int64_t size;
    bool operator==(const Seen &o) const
    {
        return name == o.name && attr == o.attr && size == o.size;
    }
};

// GoogleTest finds this function through the type's namespace and prints entries with it when a
// comparison fails.
void PrintTo(const Seen &s, std::ostream *os)
{
    *os << s.name << "/" << s.attr << "/" << s.size;
}

// Joins a listing into one line for failure messages; a directory "dir" reads as "dir/16/0", since
// FILE_DIRECTORY is 0x10.
std::string show(const std::vector<Seen> &v)
{
    std::string out;
    for (const Seen &s : v)
        out += s.name + "/" + std::to_string(s.attr) + "/" + std::to_string(s.size) + " ";
    return out;
}

class DosWalk : public TempDriveTest {
protected:
    // Tells whether the host file system accepts user extended attributes. The probe file is
    // deleted again so that it does not turn up in the listings compared later.
    bool xattrs()
    {
        make_file("probe");
        bool ok = setxattr(host("probe").c_str(), "user.mervo.probe", "1", 1, 0) == 0;
        unlink(host("probe").c_str());
        return ok;
    }

    // Lists a directory through the find calls, the reference against which the walk is measured.
    std::vector<Seen> by_search(const char *spec, uint16_t mask)
    {
        std::vector<Seen> out;
        HDir h = HDIR_CREATE;
        FileFindBuf buf{};
        // The count goes in as the number of entries wanted and comes back as the number found, so
        // each call yields one entry.
        uint16_t count = 1;
        // Each build's own search: the FAT build sees 8.3 names, and so does its walk.
        uint16_t rc = FAT_BUILD ? dos_find_first(spec, &h, mask, &buf, &count)
                                : dos_find_first2(spec, &h, mask, &buf, &count, 1);
        if (rc == 0 && count == 1) {
            do {
                std::string n = buf.achName;
                // In a do-while loop, continue jumps to the condition, so the next entry is still
                // fetched after a skipped one. The walk reports no dot entries, hence they are
                // left out here.
                if (n == "." || n == "..")
                    continue;
                bool dir = buf.attrFile & FILE_DIRECTORY;
                out.push_back({n, dir ? FILE_DIRECTORY : buf.attrFile, dir ? 0 : buf.cbFile});
            } while (dos_find_next(h, &buf, &count) == 0 && count == 1);
        }
        EXPECT_EQ(dos_find_close(h), 0);
        return out;
    }

    // Lists one level through the walk. All names are read first; then each is put to the mask,
    // directories by opening them and the rest through dos_walk_entry(). A nonzero result leaves
    // the name out of the listing, as the search would.
    std::vector<Seen> by_walk(const char *path, uint16_t mask)
    {
        std::vector<Seen> out;
        DosWalkDir d;
        EXPECT_EQ(dos_walk_open(path, &d), 0) << path;
        std::vector<DosWalkName> names;
        EXPECT_EQ(dos_walk_names(d, names), 0);
        for (const DosWalkName &n : names) {
            FileFindBuf buf{};
            if (n.kind != DIR_NAME_DIR) {
                // A link to a directory is an entry of the walk, never a directory it enters.
                if (dos_walk_entry(d, n, mask, &buf) == 0) {
                    bool dir = buf.attrFile & FILE_DIRECTORY;
                    out.push_back({buf.achName, dir ? FILE_DIRECTORY : buf.attrFile,
                                   dir ? 0 : buf.cbFile});
                }
                continue;
            }
            DosWalkDir sub;
            if (dos_walk_open_sub(d, n, mask, &sub) == 0) {
                // Opening a subdirectory fills no find buffer, so the entry is built by hand in
                // the reduced form that by_search() gives directories.
                out.push_back({n.name, FILE_DIRECTORY, 0});
                dos_walk_close(sub);
            }
        }
        dos_walk_close(d);
        return out;
    }
};

TEST_F(DosWalk, AdmitsWhatTheSearchAdmitsForEveryKindOfEntry)
{
    make_file("file", "12345");
    make_file(".dot", "1");
    make_file("Mixed.Case", "12");
    make_file("a long name.text", "123");
    make_dir("dir");
    make_dir(".dotdir");
    make_file("ro", "1");
    ASSERT_EQ(chmod(host("ro").c_str(), 0444), 0);
    ASSERT_EQ(symlink("dir", host("dirlink").c_str()), 0);
    ASSERT_EQ(symlink("file", host("filelink").c_str()), 0);
    ASSERT_EQ(symlink("gone", host("broken").c_str()), 0);
    ASSERT_EQ(mkfifo(host("fifo").c_str(), 0600), 0);
    // Hidden and system entries are made only where the host can store those attributes; elsewhere
    // the comparison runs without them.
    bool stored = xattrs();
    if (stored) {
        make_file("hidfile", "1");
        make_dir("hiddir");
        make_dir("sysdir");
        ASSERT_EQ(dos_set_file_mode("C:\\hidfile", FILE_HIDDEN), 0);
        ASSERT_EQ(dos_set_file_mode("C:\\hiddir", FILE_DIRECTORY | FILE_HIDDEN), 0);
        ASSERT_EQ(dos_set_file_mode("C:\\sysdir", FILE_DIRECTORY | FILE_SYSTEM), 0);
    }
    // In these masks 0x01 is read-only, 0x02 hidden, 0x04 system, 0x10 directory and 0x20
    // archived. So 0x37 is 0x31 plus hidden and system, 0x10 adds just directories, and 0x00 asks
    // for normal files.
    static const uint16_t MASKS[] = {0x31, 0x37, 0x00, 0x10};
    for (uint16_t mask : MASKS) {
        std::vector<Seen> search = by_search("C:\\*.*", mask);
        std::vector<Seen> walk = by_walk("C:\\", mask);
        // Comparing vectors checks the order as well as the names, attributes and sizes.
        EXPECT_EQ(walk, search) << "mask " << mask << (stored ? "" : " (no xattrs)")
                                << "\n walk:   " << show(walk) << "\n search: " << show(search);
    }
    // A link to a directory is never opened, whatever the mask.
    DosWalkDir d;
    ASSERT_EQ(dos_walk_open("C:\\", &d), 0);
    std::vector<DosWalkName> names;
    ASSERT_EQ(dos_walk_names(d, names), 0);
    for (const DosWalkName &n : names) {
        if (n.host != "dirlink")
            continue;
        EXPECT_NE(n.kind, DIR_NAME_DIR);
        DosWalkDir sub;
        // Even the mask that admits hidden and system entries must not open the link, or a walk
        // could leave its tree or run in circles.
        EXPECT_EQ(dos_walk_open_sub(d, n, 0x37, &sub), ERROR_PATH_NOT_FOUND);
    }
    dos_walk_close(d);
    // The plain mask of walks leaves out links to directories, hidden and system entries.
    std::vector<Seen> plain = by_walk("C:\\", 0x31);
    // Where attributes could not be stored, the last three names were never created and the check
    // holds for them trivially.
    for (const Seen &s : plain)
        for (const char *never : {"dirlink", ".dot", ".dotdir", "broken", "fifo", "hidfile",
                                  "hiddir", "sysdir"})
            EXPECT_NE(s.name, never);
}

// Names whose 8.3 forms would clash: the walk, the tree's directory read and the search give
// every entry the same name (in the FAT build, the same 8.3 name, never another entry's).
TEST_F(DosWalk, NamesThatWouldShareAn83NameReadAsTheSearchShowsThem)
{
    // The second file bears the very name that the first one's 8.3 form would take. The contents
    // have different lengths, so a listing that gives one file the name of another shows a wrong
    // size.
    make_file("Long File Name.html", "1");
    make_file(dos_short_name("Long File Name.html"), "22");
    make_file("readme.txt", "333");
    make_file("README.TXT", "4444");
    make_dir("Long Dir Name");
    make_dir(dos_short_name("Long Dir Name"));
    // These two differ only in case, which a case-sensitive host keeps apart but an 8.3 name does
    // not.
    make_dir("sub");
    make_dir("SUB");
    // The literal is split because the "be" after \x9C would otherwise be read as further hex
    // digits.
    make_dir("\xC3\x9C" "ber");
    for (uint16_t mask : {uint16_t(0x10), uint16_t(0x37)}) {
        std::vector<Seen> search = by_search("C:\\*.*", mask);
        std::vector<Seen> walk = by_walk("C:\\", mask);
        EXPECT_EQ(walk, search) << "mask " << mask << "\n walk:   " << show(walk)
                                << "\n search: " << show(search);
    }
    std::vector<std::string> searched_dirs;
    for (const Seen &s : by_search("C:\\*.*", 0x10))
        if (s.attr & FILE_DIRECTORY)
            searched_dirs.push_back(s.name);
    // Five directories were made, so a set of five names proves that no two share one.
    EXPECT_EQ(std::set<std::string>(searched_dirs.begin(), searched_dirs.end()).size(), 5u);
    HDirRead h;
    ASSERT_EQ(dos_dir_read_open("C:\\", &h), 0);
    std::vector<std::string> read_dirs;
    DirReadEntry e;
    while (dos_dir_read_next(h, &e) == 0)
        if (e.attr & FILE_DIRECTORY)
            read_dirs.push_back(e.name);
    dos_dir_read_close(h);
    // The tree's directory read must agree with the search in both names and order.
    EXPECT_EQ(read_dirs, searched_dirs);
}

// A directory whose name holds a backslash is listed by walks and tree reads, but only the
// FAT build, which spells it by its 8.3 name, enters it: no path below it could be spelled.
TEST_F(DosWalk, ADirectoryNamedWithABackslashIsListedButEnteredOnlyWhereItCanBeSpelled)
{
    // To the host a backslash is an ordinary character, so this makes one directory "x\y". The
    // next line makes "x" holding "y", which is what the path C:\x\y means. Entering the first by
    // a spelled path would reach the second.
    make_file("x\\y/inner", "1");
    make_file("x/y/outer", "2");
    const uint16_t want = FAT_BUILD ? NO_ERROR : ERROR_INVALID_NAME;
    DosWalkDir d;
    ASSERT_EQ(dos_walk_open("C:\\", &d), 0);
    std::vector<DosWalkName> names;
    ASSERT_EQ(dos_walk_names(d, names), 0);
    // Without this flag the test would pass even if the walk never listed the directory.
    bool seen = false;
    for (const DosWalkName &n : names) {
        if (n.host != "x\\y")
            continue;
        seen = true;
        EXPECT_EQ(n.name, FAT_BUILD ? dos_short_name("x\\y") : "x\\y");
        DosWalkDir sub;
        EXPECT_EQ(dos_walk_open_sub(d, n, 0x37, &sub), want);
        if (want == NO_ERROR) {
            std::vector<DosWalkName> inside;
            EXPECT_EQ(dos_walk_names(sub, inside), 0);
            ASSERT_EQ(inside.size(), 1u);
            // Finding "inner" and not "outer" proves that the odd directory itself was opened, not
            // the one at x/y.
            EXPECT_EQ(inside[0].host, "inner");
            dos_walk_close(sub);
        }
    }
    dos_walk_close(d);
    EXPECT_TRUE(seen);
    HDirRead h;
    ASSERT_EQ(dos_dir_read_open("C:\\", &h), 0);
    DirReadEntry e;
    int dirs = 0;
    while (dos_dir_read_next(h, &e) == 0) {
        if (!(e.attr & FILE_DIRECTORY))
            continue;
        ++dirs;
        // The handle starts as DIR_READ_NONE because it is closed below even when entering was
        // refused.
        HDirRead child = DIR_READ_NONE;
        uint16_t attr = 0;
        uint16_t rc = dos_dir_read_enter(h, &child, &attr);
        bool split = std::string(e.name) == (FAT_BUILD ? dos_short_name("x\\y") : "x\\y");
        // The plain directory "x" must be entered in both builds; only the one with the backslash
        // depends on the build.
        EXPECT_EQ(rc, split ? want : NO_ERROR) << e.name;
        dos_dir_read_close(child);
    }
    dos_dir_read_close(h);
    // These are "x\y" and "x"; the nested "y" does not belong to this level.
    EXPECT_EQ(dirs, 2);
}

TEST_F(DosWalk, ASubdirectoryReadsLikeItsSearchAndTheOpenFailsForAFileOrAFault)
{
    make_file("sub/one.txt", "1");
    make_file("sub/two.txt", "22");
    make_dir("sub/inner");
    EXPECT_EQ(by_walk("C:\\sub", 0x31), by_search("C:\\sub\\*.*", 0x31));
    DosWalkDir d;
    // A path that names a file gives the same error as one that does not exist.
    EXPECT_EQ(dos_walk_open("C:\\sub\\one.txt", &d), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(dos_walk_open("C:\\nowhere", &d), ERROR_PATH_NOT_FOUND);
    // The fault strikes only the opening of "inner", so "sub" still opens and lists its names. The
    // injected EACCES must reach the caller as ERROR_ACCESS_DENIED, distinct from the code for an
    // entry the mask leaves out.
    headless_errno_fault_set(HeadlessOp::OPENDIR, EACCES, "/inner");
    ASSERT_EQ(dos_walk_open("C:\\sub", &d), 0);
    std::vector<DosWalkName> names;
    ASSERT_EQ(dos_walk_names(d, names), 0);
    // Two files and one directory: the dot entries are not among the names.
    ASSERT_EQ(names.size(), 3u);
    DosWalkDir sub;
    for (const DosWalkName &n : names) {
        if (n.kind == DIR_NAME_DIR) {
            EXPECT_EQ(dos_walk_open_sub(d, n, 0x31, &sub), ERROR_ACCESS_DENIED) << n.name;
        }
    }
    // A second read gives the names again.
    std::vector<DosWalkName> again;
    ASSERT_EQ(dos_walk_names(d, again), 0);
    EXPECT_EQ(again.size(), names.size());
    dos_walk_close(d);
    headless_errno_fault_clear();
}

TEST_F(DosWalk, APseudoFileSystemIsNeverEnteredWithThePlainMask)
{
    // Drive C becomes the host's root, the place where a real pseudo file system can be expected,
    // at /proc.
    EXPECT_EQ(dos_init("C=/"), 0);
    DosWalkDir d;
    if (dos_walk_open("C:\\", &d) != 0)
        GTEST_SKIP() << "the host root cannot be read";
    std::vector<DosWalkName> names;
    ASSERT_EQ(dos_walk_names(d, names), 0);
    bool seen = false;
    for (const DosWalkName &n : names) {
        if (n.host != "proc")
            continue;
        seen = true;
        DosWalkDir sub;
        // The walk treats /proc like a system entry: 0x31 lacks the system bit 0x04 and is
        // refused, while 0x37 has it and gets in.
        EXPECT_EQ(dos_walk_open_sub(d, n, 0x31, &sub), ERROR_PATH_NOT_FOUND);
        ASSERT_EQ(dos_walk_open_sub(d, n, 0x37, &sub), 0) << "a system mask admits it";
        dos_walk_close(sub);
    }
    dos_walk_close(d);
    remap();
    // On a host without /proc the loop checked nothing, so the test reports a skip instead of a
    // pass.
    if (!seen)
        GTEST_SKIP() << "no /proc";
}

}  // namespace
