// The tree scan of a whole drive on generated trees of 20,000 and 100,000 directories (one
// small file in each): the wait behind the tree window and the whole-disk listing. Also a
// command-line mode for the side-by-side run with find (bench/tree_vs_find):
//   mervo_tree_bench --make DIR COUNT   makes a tree of COUNT directories under DIR
//   mervo_tree_bench --scan DIR         scans DIR once, prints the nodes and the seconds
#include "platform/dos.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "tree/tree.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// A tree of `count` directories, eight below each, breadth first, with one file in each.
void make_tree(const std::string &dir, int count)
{
    std::deque<std::string> open{dir};
    int made = 0;
    while (made < count && !open.empty()) {
        std::string parent = open.front();
        open.pop_front();
        std::ofstream(parent + "/readme.txt") << "x";
        for (int i = 0; i < 8 && made < count; ++i, ++made) {
            std::string d = parent + "/dir" + std::to_string(made % 97) + "_" + std::to_string(i);
            fs::create_directory(d);
            open.push_back(d);
        }
    }
}

const std::string &fixture(int count)
{
    static std::map<int, std::string> dirs;
    auto it = dirs.find(count);
    if (it != dirs.end())
        return it->second;
    char tmpl[] = "/tmp/mervo-tree-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    make_tree(dir, count);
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
    dos_init(spec.c_str());
    vio_use_headless(25, 80);
    headless_input_enable();
}

void BM_TreeScan(benchmark::State &state)
{
    map_drive(fixture(static_cast<int>(state.range(0))));
    size_t nodes = 0;
    for (auto _ : state) {
        tree_read_disk("\\");
        nodes = 0;
        for (const TreeNode *n = tree_head; n; n = n->next)
            ++nodes;
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nodes));
    tree_free();
}
BENCHMARK(BM_TreeScan)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {
        fs::create_directories(argv[2]);
        make_tree(argv[2], std::atoi(argv[3]));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--scan") == 0) {
        map_drive(argv[2]);
        auto t0 = std::chrono::steady_clock::now();
        tree_read_disk("\\");
        auto t1 = std::chrono::steady_clock::now();
        size_t nodes = 0;
        for (const TreeNode *n = tree_head; n; n = n->next)
            ++nodes;
        std::printf("%zu %.6f\n", nodes, std::chrono::duration<double>(t1 - t0).count());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
