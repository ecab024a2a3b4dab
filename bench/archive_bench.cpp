// Listing archive directories: a ZIP of 2,500 members, an LZH and an ARC of 500, each
// opened, read to the end of its top level and closed through the reader contract, as the
// archive listing does. The counters report the bytes the reader took from the file.
#include "archive/archive.h"
#include "archive/reader.h"
#include "bench_fixtures.h"
#include "filelist/wild.h"
#include "platform/dos.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Fixture {
    std::string dir;
    int64_t sizes[5] = {};
};

const Fixture &fixture()
{
    static Fixture f;
    if (!f.dir.empty())
        return f;
    char tmpl[] = "/tmp/mervo-arcbench-XXXXXX";
    f.dir = mkdtemp(tmpl);
    std::atexit([] { fs::remove_all(fixture().dir); });
    for (const BenchArchive &a : BENCH_ARCHIVES) {
        std::string path = f.dir + "/" + a.name;
        if (bench_write_archive(a, path) < 0)
            std::abort();
        f.sizes[a.kind] = static_cast<int64_t>(fs::file_size(path));
    }
    return f;
}

void list_top_level(benchmark::State &state, int kind, const char *name)
{
    const Fixture &f = fixture();
    if (chdir(f.dir.c_str()) != 0)
        std::abort();
    std::string spec = "C=" + f.dir;
    if (dos_init(spec.c_str()) != 0)
        std::abort();
    // The progress box needs a screen; its cost is one keyboard look per 48 files.
    arc.count = nullptr;
    std::string path = std::string("C:\\") + name;
    int64_t members = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        wild_state.wild_path_mode = 1;
        arc_reader_set_name(kind, path.c_str());
        FileEntry e{};
        int r = arc_open_step(kind)(&e, "\\*.*");
        while (r == 0) {
            ++members;
            entry_release_texts(&e);
            r = arc_next_step(kind)(&e);
        }
        entry_release_texts(&e);
        bytes = arc_reader_bytes(kind);
        wild_state.wild_path_mode = 0;
        if (r < 0)
            state.SkipWithError("the archive was not listed");
    }
    state.counters["entries"] = static_cast<double>(members) / static_cast<double>(state.iterations());
    state.counters["bytes_read"] = static_cast<double>(bytes);
    state.counters["file_bytes"] = static_cast<double>(f.sizes[kind]);
}

} // namespace

static void BM_ArchiveZip2500(benchmark::State &state) { list_top_level(state, ARC_KIND_ZIP, "BIG.ZIP"); }
BENCHMARK(BM_ArchiveZip2500)->Unit(benchmark::kMicrosecond);

static void BM_ArchiveLzh500(benchmark::State &state) { list_top_level(state, ARC_KIND_LZH, "MANY.LZH"); }
BENCHMARK(BM_ArchiveLzh500)->Unit(benchmark::kMicrosecond);

static void BM_ArchiveArc500(benchmark::State &state) { list_top_level(state, ARC_KIND_ARC, "MANY.ARC"); }
BENCHMARK(BM_ArchiveArc500)->Unit(benchmark::kMicrosecond);
