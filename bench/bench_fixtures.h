// The generated fixtures the benchmarks share: the trees of directories that the tree scan
// and the pattern find walk, and the archives whose member directories are listed. The
// library benchmarks and the side-by-side table read the same fixtures.
#pragma once

#include <cstddef>
#include <string>

// A tree of `count` directories under `dir`, eight below each, breadth first, with one
// small file in each directory.
void bench_make_tree(const std::string &dir, int count);

// The tree of the pattern find under `root`: 20 top directories of 10 each of 99 leaves
// (20,020 directories), three files in every leaf and a .BAK file in every tenth leaf.
// Returns the number of .BAK files (1,980).
int bench_make_find_tree(const std::string &root);
// The pattern the find looks for in that tree.
constexpr char BENCH_FIND_PATTERN[] = "*.bak";

// The archives listed: a ZIP of 2,500 members, an LZH and an ARC of 500, spread over a few
// directories as a source tree is.
struct BenchArchive {
    int kind;          // ARC_KIND_ZIP ...
    const char *name;  // the file name it is written under
    int members;
    size_t stub = 0;   // bytes in front of the archive, as a self-extractor's program
};
extern const BenchArchive BENCH_ARCHIVES[3];
// The ZIP of BENCH_ARCHIVES behind a 64 KiB program, its offsets counted from the file's
// start as self-extractors leave them (unzip then lists it without a warning, which would
// end its run with status 1).
extern const BenchArchive BENCH_STUB_ARCHIVE;

// Writes `archive` to `path`; the number of entries its top level lists (files, and one
// directory entry per subdirectory), or -1 when it cannot be written.
int bench_write_archive(const BenchArchive &archive, const std::string &path);
