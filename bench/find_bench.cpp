// The disk-wide pattern search over a generated tree of about 20,000 directories: the walk
// of find_files with its directory searches, matching and the find listing.
#include "bench_fixtures.h"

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
#include <string>

namespace fs = std::filesystem;

namespace {

// The tree, made once in a temporary directory.
std::string tree()
{
    static std::string root;
    if (!root.empty())
        return root;
    char tmpl[] = "/tmp/mervo-findbench-XXXXXX";
    root = mkdtemp(tmpl);
    std::atexit([] { fs::remove_all(root); });
    bench_make_find_tree(root);
    return root;
}

void map_tree()
{
    std::string root = tree();
    if (chdir(root.c_str()) != 0)
        std::abort();
    std::string spec = "C=" + root;
    if (dos_init(spec.c_str()) != 0)
        std::abort();
    settings = Settings{};
    settings.entries = 2500;
    std::snprintf(start_state.listed_dir, sizeof start_state.listed_dir, "C:\\");
    list_reset(settings.entries);
}

void BM_FindPattern(benchmark::State &state)
{
    map_tree();
    for (auto _ : state) {
        int rc = find_files(BENCH_FIND_PATTERN);
        if (rc != FIND_LISTING)
            state.SkipWithError("the search made no listing");
        benchmark::DoNotOptimize(entry_list.live);
    }
    state.counters["matches"] = entry_list.live;
}
BENCHMARK(BM_FindPattern)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
