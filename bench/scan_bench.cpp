// Listing, sorting and matching a large directory: the work behind every screen of files.
#include "base/settings.h"
#include "filelist/entry.h"
#include "filelist/scan.h"
#include "filelist/sort.h"
#include "filelist/wild.h"
#include "platform/dos.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

// A directory of `count` files with mixed names and extensions, mapped as drive C:.
static std::string make_fixture(int count)
{
    // The directory lives as long as the process. The first call fixes its size, and later calls
    // return it whatever count they pass.
    static std::string dir;
    if (!dir.empty())
        return dir;
    char tmpl[] = "/tmp/mervo-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    // Registered once dir exists, so the removal runs before dir is destroyed; being static, dir
    // needs no capture.
    std::atexit([] { fs::remove_all(dir); });
    static const char *exts[] = {"txt", "c", "cpp", "h", "md", "zip", "", "tar.gz"};
    for (int i = 0; i < count; i++) {
        // 7919 shares no factor with 100000, so names do not repeat for counts up to 100000, yet
        // come in scattered order. For i = 13, 102947 leaves 2947 and 13 % 8 picks zip:
        // file2947.zip.
        std::string name = "file" + std::to_string(i * 7919 % 100000);
        const char *ext = exts[i % 8];
        if (*ext)
            name += std::string(".") + ext;
        std::ofstream(dir + "/" + name) << std::string(static_cast<size_t>(i % 97), 'x');
    }
    return dir;
}

static void list_fixture(int count)
{
    std::string dir = make_fixture(count);
    // The pattern added below names no directory, so the process has to stand in the fixture for
    // it to find the files.
    if (chdir(dir.c_str()) != 0)
        std::abort();
    std::string spec = "C=" + dir;
    dos_init(spec.c_str());
    settings.entries = 2500;
    spec_add(0, "*.*");
}

static void BM_ScanListing(benchmark::State &state)
{
    list_fixture(2000);
    for (auto _ : state) {
        scan_listing(0);
        benchmark::DoNotOptimize(entry_list.last);
    }
    state.SetItemsProcessed(state.iterations() * entry_list.last);
}
BENCHMARK(BM_ScanListing)->Unit(benchmark::kMillisecond);

static void BM_SortByName(benchmark::State &state)
{
    list_fixture(2000);
    for (auto _ : state) {
        // Scanning without SCAN_SORT, outside the timing, gives each timed sort the search order
        // and not the result of the sort before.
        state.PauseTiming();
        scan_listing(0);
        state.ResumeTiming();
        sort_list('N', 0);
    }
}
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);

static void BM_WildMatch(benchmark::State &state)
{
    char pattern[16];
    for (auto _ : state) {
        std::snprintf(pattern, sizeof pattern, "%s", "F*.T?T");
        benchmark::DoNotOptimize(wild_match("file12345.txt", pattern));
    }
}
BENCHMARK(BM_WildMatch);

// The directory search alone: every entry of the fixture through DosFindFirst2/DosFindNext,
// and through the FAT form that also makes each name's 8.3 alias.
static void find_every_entry(benchmark::State &state, bool fat)
{
    list_fixture(2000);
    int64_t found = 0;
    for (auto _ : state) {
        HDir h = HDIR_CREATE;
        FileFindBuf buf[64];
        uint16_t count = 64;
        uint16_t rc = fat ? dos_find_first("C:\\*.*", &h, 0x37, buf, &count)
                          : dos_find_first2("C:\\*.*", &h, 0x37, buf, &count, 1);
        while (rc == 0) {
            found += count;
            // count goes in as the capacity of buf and comes back as the number of entries found.
            // Without this reset, a batch of 16 would limit the next call to 16.
            count = 64;
            rc = dos_find_next(h, buf, &count);
        }
        dos_find_close(h);
    }
    state.SetItemsProcessed(found);
}

static void BM_FindFirst2(benchmark::State &state) { find_every_entry(state, false); }
BENCHMARK(BM_FindFirst2)->Unit(benchmark::kMillisecond);

// Both searches share one loop, so comparing their times shows what the aliases cost.
static void BM_FindFirstShortNames(benchmark::State &state) { find_every_entry(state, true); }
BENCHMARK(BM_FindFirstShortNames)->Unit(benchmark::kMillisecond);
