// Listings at the size of today's directories: sorting and a full redraw of the list window
// at 2,500 and 32,000 entries, a listing of 32,000 files from disk, and the resident memory
// of each list. A redraw must stay within one 60 Hz frame (16.7 ms) at 2,500 entries and
// within 100 ms at 32,000; the sort is timed on its own for the same limits.
#include "base/settings.h"
#include "base/start.h"
#include "filelist/entry.h"
#include "filelist/layout.h"
#include "filelist/scan.h"
#include "filelist/sort.h"
#include "filelist/view.h"
#include "platform/dos.h"
#include "platform/headless/screen.h"
#include "screen/color.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/video.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Resident set size of the process in KiB, from /proc/self/statm.
long resident_kib()
{
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    long pages_total = 0, pages_resident = 0;
    int n = std::fscanf(f, "%ld %ld", &pages_total, &pages_resident);
    std::fclose(f);
    return n == 2 ? pages_resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

const char *const EXTS[] = {"txt", "c", "cpp", "h", "md", "zip", "", "tar.gz"};

// A name as directories hold them: mixed stems and extensions, in no order.
std::string entry_name(int i)
{
    std::string name = "file" + std::to_string(i * 7919 % 100003);
    if (*EXTS[i % 8])
        name += std::string(".") + EXTS[i % 8];
    return name;
}

// The screen and list state of an 80 x 25 list window with the country defaults.
void set_up_screen()
{
    vio_use_headless(25, 80);
    scr = {};
    color_state.color_defaults = COLOR_BUILTIN;
    scr_init();
    video.list_cols = 80;
    video.list_rows_total = 25;
    video.list_rows = 23;
    mouse.mouse_handle = MOUSE_NO_HANDLE;
    start_state.long_names = 1;
    start_state.free_bytes = 100LL << 30;
}

// Heap bytes in use, from the allocator: what a list holds, whatever pages it reuses.
long heap_in_use()
{
    return static_cast<long>(mallinfo2().uordblks);
}

// An in-memory listing of `count` entries; returns the heap it takes (entries and names),
// in KiB.
long fill_list(int count)
{
    set_up_screen();
    list_free();
    spec_clear();
    long before = heap_in_use();
    list_reset(static_cast<int16_t>(count));
    entry_list.mode = LIST_MODE_DIRECTORY;
    spec_add(0, "C:\\*.*");
    for (int i = 1; i <= count; ++i) {
        FileEntry e{};
        e.attr = i % 11 == 0 ? FILE_DIRECTORY : FILE_ARCHIVED;
        e.size = static_cast<int64_t>(i) * 7717 % 10000000;
        e.date = fdate_pack(2000 + i % 25, 1 + i % 12, 1 + i % 28);
        e.time = ftime_pack(i % 24, i % 60, 0);
        e.name = entry_copy_text(entry_name(i).c_str());
        e.mark = MARK_UNTAGGED;
        if (list_store(static_cast<int16_t>(i), e) != 0)
            std::abort();
    }
    entry_list.last = entry_list.live = static_cast<int16_t>(count);
    list_layout(13);
    return (heap_in_use() - before) / 1024;
}

void BM_SortByName(benchmark::State &state)
{
    int count = static_cast<int>(state.range(0));
    long added = fill_list(count);
    for (auto _ : state) {
        // Each sort starts from another order, as when the user switches keys.
        state.PauseTiming();
        static_cast<void>(sort_list('E', 0)); // a known key
        state.ResumeTiming();
        static_cast<void>(sort_list('N', 0)); // a known key
    }
    state.counters["entries"] = count;
    state.counters["list_heap_kib"] = static_cast<double>(added);
    state.counters["rss_kib"] = static_cast<double>(resident_kib());
}
BENCHMARK(BM_SortByName)->Arg(2500)->Arg(32000)->Unit(benchmark::kMillisecond);

// What the main loop does for a full redraw: every row built from its entry, then the
// status line (its total recounted over the whole list), the rows and the bottom line.
void BM_FullRedraw(benchmark::State &state)
{
    int count = static_cast<int>(state.range(0));
    long added = fill_list(count);
    int16_t top = static_cast<int16_t>(count / 2);
    for (auto _ : state) {
        for (int16_t row = 1; row <= video.list_rows; ++row)
            list_build_row(0, row, list_seek(0, static_cast<int16_t>(top + row - 1)));
        list_layout_state.displayed_total = 0;
        list_redraw_all();
        benchmark::DoNotOptimize(list_layout_state.displayed_total);
    }
    state.counters["entries"] = count;
    state.counters["list_heap_kib"] = static_cast<double>(added);
}
BENCHMARK(BM_FullRedraw)->Arg(2500)->Arg(32000)->Unit(benchmark::kMillisecond);

// A sort and a full redraw together: what the user waits for after changing the sort key.
void BM_SortAndRedraw(benchmark::State &state)
{
    int count = static_cast<int>(state.range(0));
    fill_list(count);
    for (auto _ : state) {
        state.PauseTiming();
        static_cast<void>(sort_list('E', 0)); // a known key
        state.ResumeTiming();
        static_cast<void>(sort_list('N', 0)); // a known key
        for (int16_t row = 1; row <= video.list_rows; ++row)
            list_build_row(0, row, list_seek(0, row));
        list_layout_state.displayed_total = 0;
        list_redraw_all();
    }
    state.counters["entries"] = count;
}
BENCHMARK(BM_SortAndRedraw)->Arg(2500)->Arg(32000)->Unit(benchmark::kMillisecond);

// A directory of `count` files on disk, mapped as drive C: (made once per size).
std::string disk_fixture(int count)
{
    static std::string dir;
    static int made = 0;
    if (made == count)
        return dir;
    if (!dir.empty())
        fs::remove_all(dir);
    char tmpl[] = "/tmp/mervo-list-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    std::atexit([] { fs::remove_all(dir); });
    for (int i = 1; i <= count; ++i)
        std::ofstream(dir + "/" + entry_name(i)) << std::string(static_cast<size_t>(i % 97), 'x');
    made = count;
    return dir;
}

// Reading the directory into the list: the search, the entry store and the sort of a listing.
void BM_ListFromDisk(benchmark::State &state)
{
    int count = static_cast<int>(state.range(0));
    std::string dir = disk_fixture(count);
    if (chdir(dir.c_str()) != 0)
        std::abort();
    std::string map = "C=" + dir;
    if (dos_init(map.c_str()) != 0)
        std::abort();
    set_up_screen();
    settings = Settings{};
    spec_clear();
    spec_add(0, "*.*");
    for (auto _ : state) {
        scan_listing(SCAN_SORT);
        benchmark::DoNotOptimize(entry_list.last);
    }
    state.counters["entries"] = entry_list.last;
    state.counters["rss_kib"] = static_cast<double>(resident_kib());
}
BENCHMARK(BM_ListFromDisk)->Arg(2500)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace
