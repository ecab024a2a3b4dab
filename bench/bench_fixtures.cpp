// The benchmarks' fixtures, written with the standard library and the archive builders of
// the tests.
#include "bench_fixtures.h"

#include "archive/archive_builder.h"
#include "archive/reader.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

// Generates repeatable input for the benchmarks: two directory trees and a set of archives. Names,
// sizes and placement derive from loop counters alone, so a given count gives the same layout each
// run. For an archive, bench_write_archive has archive_bytes place each member through the helper
// of its kind, count the rows of the top level and build the image in memory, then writes it out.
void bench_make_tree(const std::string &dir, int count)
{
    // First in, first out gives the breadth-first order; a stack would grow one deep branch
    // instead.
    std::deque<std::string> open{dir};
    int made = 0;
    while (made < count && !open.empty()) {
        std::string parent = open.front();
        open.pop_front();
        std::ofstream(parent + "/readme.txt") << "x";
        for (int i = 0; i < 8 && made < count; ++i, ++made) {
            // The index i keeps siblings apart, while made % 97 makes names recur across the tree:
            // made 100 with i 4 gives dir3_4.
            std::string d = parent + "/dir" + std::to_string(made % 97) + "_" + std::to_string(i);
            fs::create_directory(d);
            open.push_back(d);
        }
    }
}

int bench_make_find_tree(const std::string &root)
{
    constexpr int TOP = 20, MID = 10, LEAF = 99;
    int leaf_no = 0, matches = 0;
    for (int t = 0; t < TOP; ++t)
        for (int m = 0; m < MID; ++m)
            for (int l = 0; l < LEAF; ++l, ++leaf_no) {
                std::string dir = root + "/top" + std::to_string(t) + "/Mid" + std::to_string(m) +
                                  "/leaf" + std::to_string(l);
                fs::create_directories(dir);
                std::ofstream(dir + "/readme.txt") << "r";
                std::ofstream(dir + "/data" + std::to_string(l) + ".dat") << "data";
                std::ofstream(dir + "/Main.c") << "int main;";
                // leaf_no runs on across parents, so the chosen leaves shift: top0/Mid1 starts at
                // 99 and gets its first file, old100.BAK, in leaf1. The 19,800 leaves give 1,980
                // matches.
                if (leaf_no % 10 == 0) {
                    std::ofstream(dir + "/old" + std::to_string(leaf_no) + ".BAK") << "bak";
                    ++matches;
                }
            }
    return matches;
}

// The comparison rows pick these by index and the archive benchmark opens them by literal name, so
// order and names must stay in step with both.
const BenchArchive BENCH_ARCHIVES[3] = {
    {.kind = ARC_KIND_ZIP, .name = "BIG.ZIP", .members = 2500},
    {.kind = ARC_KIND_LZH, .name = "MANY.LZH", .members = 500},
    {.kind = ARC_KIND_ARC, .name = "MANY.ARC", .members = 500},
};
// It needs a name of its own because Fixtures::archive caches by name.
const BenchArchive BENCH_STUB_ARCHIVE = {.kind = ARC_KIND_ZIP, .name = "SETUP.ZIP",
                                         .members = 2500, .stub = 65536};

namespace {

// The member `i` of `count`: its directory ("" at the top level) and its name.
struct Spread {
    std::string dir, name;
};

Spread zip_member(int i)
{
    char dir[32], name[32];
    std::snprintf(dir, sizeof dir, "project-1.0/dir%02d", i % 40);
    std::snprintf(name, sizeof name, i % 5 ? "file%04d.txt" : "file%04d.c", i);
    // Every fifth member drops the directory: 10 gives file0010.c, 7 gives
    // project-1.0/dir07/file0007.txt.
    return {i % 5 ? dir : "", name};
}

Spread lzh_member(int i)
{
    char dir[32], name[32];
    std::snprintf(dir, sizeof dir, "dir%02d", i % 20);
    std::snprintf(name, sizeof name, "file%04d.txt", i);
    return {i % 5 ? dir : "", name};
}

Spread arc_member(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "FILE%04d.TXT", i);
    return {"", name};
}

Bytes archive_bytes(const BenchArchive &a, int &top_level)
{
    std::set<std::string> dirs;
    int files = 0;
    std::vector<ZipMember> zip;
    std::vector<LzhMember> lzh;
    std::vector<ArcMemberDef> arc;
    for (int i = 0; i < a.members; ++i) {
        auto size = static_cast<uint32_t>(100 + i % 900);
        auto packed = static_cast<uint32_t>(60 + i % 500);
        // A kind other than ZIP or LZH falls through to ARC, here and below.
        Spread m = a.kind == ARC_KIND_ZIP ? zip_member(i)
                   : a.kind == ARC_KIND_LZH ? lzh_member(i)
                                            : arc_member(i);
        if (m.dir.empty())
            ++files;
        else
            dirs.insert(m.dir.substr(0, m.dir.find('/')));
        // Only the first path component counts, once per set entry. BIG.ZIP has 500 loose files
        // plus project-1.0, so 501; MANY.LZH has 100 plus 16 directories, so 116.
        if (a.kind == ARC_KIND_ZIP)
            zip.push_back({.name = m.dir.empty() ? m.name : m.dir + "/" + m.name, .size = size,
                           .packed = packed});
        else if (a.kind == ARC_KIND_LZH)
            lzh.push_back({.name = m.name, .dir = m.dir, .size = size, .packed = packed,
                           .level = 2});
        else
            arc.push_back({.name = m.name, .size = size, .packed = packed});
    }
    top_level = files + static_cast<int>(dirs.size());
    // Only the ZIP builder receives the stub.
    return a.kind == ARC_KIND_ZIP ? zip_archive(zip, {.stub = a.stub, .stub_counted = true})
           : a.kind == ARC_KIND_LZH ? lzh_archive(lzh)
                                    : arc_archive(arc);
}

}  // namespace

int bench_write_archive(const BenchArchive &archive, const std::string &path)
{
    int top_level = 0;
    Bytes bytes = archive_bytes(archive, top_level);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
    // A path that cannot be opened leaves the stream failed, which also ends here as -1.
    return out.good() ? top_level : -1;
}
