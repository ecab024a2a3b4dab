// The tree scan of a whole drive on generated trees of 20,000 and 100,000 directories (one
// small file in each): the wait behind the tree window and the whole-disk listing.
#include "bench_fixtures.h"

#include "platform/dos.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "tree/tree.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string &fixture(int count)
{
    static std::map<int, std::string> dirs;
    auto it = dirs.find(count);
    if (it != dirs.end())
        return it->second;
    char tmpl[] = "/tmp/mervo-tree-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    bench_make_tree(dir, count);
    static bool cleanup = false;
    if (!cleanup) {
        cleanup = true;
        std::atexit([] {
            for (auto &[n, d] : dirs)
                fs::remove_all(d);
        });
    }
    return dirs[count] = dir;
}

// Maps `dir` as drive C: with the in-memory screen (the progress box draws there) and no
// keys, so that nothing waits and nothing touches a terminal.
void map_drive(const std::string &dir)
{
    std::string spec = "C=" + dir;
    if (chdir(dir.c_str()) != 0)
        std::abort();
    if (dos_init(spec.c_str()) != 0)
        std::abort();
    vio_use_headless(25, 80);
    headless_input_enable();
}

void BM_TreeScan(benchmark::State &state)
{
    map_drive(fixture(static_cast<int>(state.range(0))));
    size_t nodes = 0;
    for (auto _ : state) {
        if (tree_read_disk("\\") != 0)
            std::abort(); // a scan nobody stops completes
        nodes = 0;
        for (const TreeNode *n = tree.tree_head; n; n = n->next)
            ++nodes;
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nodes));
    tree_free();
}
BENCHMARK(BM_TreeScan)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
