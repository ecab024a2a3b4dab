// Listing archive directories: a ZIP of 2,500 members, an LZH and an ARC of 500, each
// opened, read to the end of its top level and closed through the reader contract, as the
// archive listing does. The counters report the bytes the reader took from the file. With
// MERVO_BENCH_ARCHIVES set to a directory, the archives are also written there for
// bench/archive_compare.sh to run the usual listers on.
#include "archive/archive.h"
#include "archive/archive_builder.h"
#include "archive/reader.h"
#include "filelist/wild.h"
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

// Members spread over a few directories, as a source tree is, with some data each.
template <typename Member> std::vector<Member> spread(int count);

template <> std::vector<ZipMember> spread<ZipMember>(int count)
{
    std::vector<ZipMember> out;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, i % 5 ? "project-1.0/dir%02d/file%04d.txt" : "file%04d.c",
                      i % 40, i);
        out.push_back({.name = name, .size = static_cast<uint64_t>(100 + i % 900),
                       .packed = static_cast<uint32_t>(60 + i % 500)});
    }
    return out;
}

template <> std::vector<LzhMember> spread<LzhMember>(int count)
{
    std::vector<LzhMember> out;
    for (int i = 0; i < count; ++i) {
        char name[32], dir[32];
        std::snprintf(name, sizeof name, "file%04d.txt", i);
        std::snprintf(dir, sizeof dir, i % 5 ? "dir%02d" : "", i % 20);
        out.push_back({.name = name, .dir = dir, .size = static_cast<uint32_t>(100 + i % 900),
                       .packed = static_cast<uint32_t>(60 + i % 500), .level = 2});
    }
    return out;
}

template <> std::vector<ArcMemberDef> spread<ArcMemberDef>(int count)
{
    std::vector<ArcMemberDef> out;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FILE%04d.TXT", i);
        out.push_back({.name = name, .size = static_cast<uint32_t>(100 + i % 900),
                       .packed = static_cast<uint32_t>(60 + i % 500)});
    }
    return out;
}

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
    const std::pair<const char *, Bytes> files[] = {
        {"BIG.ZIP", zip_archive(spread<ZipMember>(2500))},
        {"MANY.LZH", lzh_archive(spread<LzhMember>(500))},
        {"MANY.ARC", arc_archive(spread<ArcMemberDef>(500))},
    };
    const char *keep = std::getenv("MERVO_BENCH_ARCHIVES");
    for (const auto &[name, bytes] : files) {
        std::ofstream(f.dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
        if (keep && *keep)
            std::ofstream(std::string(keep) + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
    }
    f.sizes[ARC_KIND_ZIP] = static_cast<int64_t>(files[0].second.size());
    f.sizes[ARC_KIND_LZH] = static_cast<int64_t>(files[1].second.size());
    f.sizes[ARC_KIND_ARC] = static_cast<int64_t>(files[2].second.size());
    return f;
}

void list_top_level(benchmark::State &state, int kind, const char *name)
{
    const Fixture &f = fixture();
    if (chdir(f.dir.c_str()) != 0)
        std::abort();
    std::string spec = "C=" + f.dir;
    dos_init(spec.c_str());
    // The progress box needs a screen; its cost is one keyboard look per 48 files.
    arc_count_hook = nullptr;
    std::string path = std::string("C:\\") + name;
    int64_t members = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        wild_path_mode = 1;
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
        wild_path_mode = 0;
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
