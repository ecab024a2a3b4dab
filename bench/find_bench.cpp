// The disk-wide pattern search over a generated tree of about 20,000 directories: the walk
// of find_files with its directory searches, matching and the find listing.
#include "base/settings.h"
#include "base/start.h"
#include "filelist/entry.h"
#include "filelist/find.h"
#include "platform/dos.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// 20 top directories of 10 each of 99: 20,020 directories, three files in every leaf and a
// .bak file in every tenth leaf (1,980 matches, within the largest *ENTRIES).
constexpr int TOP = 20;
constexpr int MID = 10;
constexpr int LEAF = 99;

void make_tree(const std::string &root)
{
    int leaf_no = 0;
    for (int t = 0; t < TOP; ++t)
        for (int m = 0; m < MID; ++m)
            for (int l = 0; l < LEAF; ++l, ++leaf_no) {
                std::string dir = root + "/top" + std::to_string(t) + "/Mid" + std::to_string(m) +
                                  "/leaf" + std::to_string(l);
                fs::create_directories(dir);
                std::ofstream(dir + "/readme.txt") << "r";
                std::ofstream(dir + "/data" + std::to_string(l) + ".dat") << "data";
                std::ofstream(dir + "/Main.c") << "int main;";
                if (leaf_no % 10 == 0)
                    std::ofstream(dir + "/old" + std::to_string(leaf_no) + ".BAK") << "bak";
            }
    std::ofstream(root + "/.complete") << "";
}

// The tree: MERVO_BENCH_FIND_TREE names a directory to use (made there once, and kept, so a
// comparison with other tools reads the same tree), else a temporary one.
std::string tree()
{
    static std::string root;
    if (!root.empty())
        return root;
    if (const char *given = std::getenv("MERVO_BENCH_FIND_TREE")) {
        root = given;
    } else {
        char tmpl[] = "/tmp/mervo-findbench-XXXXXX";
        root = mkdtemp(tmpl);
        std::atexit([] { fs::remove_all(root); });
    }
    if (!fs::exists(root + "/.complete"))
        make_tree(root);
    return root;
}

void map_tree()
{
    std::string root = tree();
    if (chdir(root.c_str()) != 0)
        std::abort();
    std::string spec = "C=" + root;
    dos_init(spec.c_str());
    settings = Settings{};
    settings.entries = 2500;
    std::snprintf(start_state.listed_dir, sizeof start_state.listed_dir, "C:\\");
    list_reset(settings.entries);
}

void BM_FindPattern(benchmark::State &state)
{
    map_tree();
    for (auto _ : state) {
        int rc = find_files("*.bak");
        if (rc != FIND_LISTING)
            state.SkipWithError("the search made no listing");
        benchmark::DoNotOptimize(entry_list.live);
    }
    state.counters["matches"] = entry_list.live;
}
BENCHMARK(BM_FindPattern)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
