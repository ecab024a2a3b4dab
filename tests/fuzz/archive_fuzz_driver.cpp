// Runs the archive readers' fuzz target without libFuzzer: valid archives of every kind
// written by the test's builder, each cut at every length, with every bit flipped in turn
// (up to a bound) and with pseudo-random bytes written over it, plus random inputs. Each
// input is copied into a buffer of exactly its size, so the sanitizers catch any read
// past it. Deterministic: a fixed seed, a fixed number of inputs.
#include "archive/archive_builder.h"
#include "archive/reader.h"
#include "fuzz/archive_fuzz.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

size_t runs = 0;

void run(int kind, const Bytes &input)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() ? input.size() : 1]);
    if (!input.empty())
        std::memcpy(exact.get(), input.data(), input.size());
    archive_fuzz_one(kind, exact.get(), input.size());
    ++runs;
}

uint32_t state = 0x9E3779B9;
uint32_t next()
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

// With "--seeds DIR" it only writes the seed archives, one file each under
// DIR/archive_KIND/, the starting corpus of the libFuzzer targets.
int main(int argc, char **argv)
{
    const std::vector<std::pair<int, Bytes>> seeds = {
        {ARC_KIND_ZIP, zip_archive({{.name = "D/A.TXT"}, {.name = "D/S/B"}, {.name = "C"},
                                    {.name = "caf\xc3\xa9", .utf8 = true}},
                                   {.comment = "comment"})},
        {ARC_KIND_ZIP, zip_archive({{.name = "M\x81ller/??.txt",
                                     .extra = zip_unicode_path(zip_crc32("M\x81ller/??.txt"),
                                                               "M\u00fcller/\u65e5\u672c.txt")},
                                    {.name = "R\x82sum\x82"}})},
        {ARC_KIND_ZIP, zip_archive({{.name = "BIG", .size = 5ull << 30, .zip64_size = true},
                                    {.name = "X/Y"}},
                                   {.zip64_end = true})},
        {ARC_KIND_ARC, arc_archive({{.name = "A.TXT"}, {.name = "OLD", .method = 1}, {.name = "B"}})},
        {ARC_KIND_LZH, lzh_archive({{.name = "A", .level = 0},
                                    {.name = "B", .dir = "D/E", .level = 1,
                                     .extra_ext = {{0x54, "TIME"}}},
                                    {.name = "C", .dir = "F", .level = 2}})},
        {ARC_KIND_ZOO, zoo_archive({{.name = "A", .long_name = "long name a"},
                                    {.name = "B", .deleted = true}, {.name = "C"}})},
        // A stub in front, a ZIP64 archive behind one, level-3 LZH headers, ZOO directories
        // and names with dot parts and roots.
        {ARC_KIND_ZIP, zip_archive({{.name = "SETUP.INI"}, {.name = "../D/A"}}, {.stub = 89})},
        {ARC_KIND_ZIP, zip_archive({{.name = "BIG", .size = 5ull << 30, .zip64_size = true},
                                    {.name = "/X/Y"}},
                                   {.zip64_end = true, .stub = 7})},
        {ARC_KIND_LZH, lzh_archive({{.name = "A", .dir = "D/../E", .level = 3,
                                     .extra_ext = {{0x3F, "comment"}}},
                                    {.name = "B", .level = 3}})},
        {ARC_KIND_ZOO, zoo_archive({{.name = "A", .long_name = "long a", .dir = "src/lib"},
                                    {.name = "B", .dir = "/abs/.."}})},
    };
    if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0) {
        static const char *const kinds[] = {"arc", "zip", "lzh", "zoo"};
        int n = 0;
        for (const auto &[kind, archive] : seeds) {
            std::string path = std::string(argv[2]) + "/archive_" +
                               kinds[kind - ARC_KIND_ARC] + "/seed" + std::to_string(n++);
            std::FILE *f = std::fopen(path.c_str(), "wb");
            if (!f || std::fwrite(archive.data(), 1, archive.size(), f) != archive.size() ||
                std::fclose(f) != 0) {
                std::fprintf(stderr, "archive_fuzz: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        return 0;
    }
    for (const auto &[kind, archive] : seeds) {
        // Every reader on every seed: a reader must also survive another kind's archive.
        for (int k = ARC_KIND_ARC; k <= ARC_KIND_ZOO; ++k)
            run(k, archive);
        for (size_t n = 0; n <= archive.size(); ++n)
            run(kind, Bytes(archive.begin(), archive.begin() + static_cast<long>(n)));
        size_t bits = archive.size() * 8 < 4096 ? archive.size() * 8 : 4096;
        for (size_t b = 0; b < bits; ++b) {
            Bytes flipped = archive;
            flipped[b / 8] ^= static_cast<uint8_t>(1u << (b % 8));
            run(kind, flipped);
        }
        for (int i = 0; i < 20000; ++i) {
            Bytes mutated = archive;
            int changes = 1 + static_cast<int>(next() % 4);
            for (int c = 0; c < changes; ++c) {
                size_t at = next() % mutated.size();
                uint32_t r = next();
                // Sizes and offsets are where damage bites: often write a whole word.
                if (r % 3 == 0 && at + 4 <= mutated.size())
                    put32(mutated, at, next());
                else if (r % 3 == 1 && at + 2 <= mutated.size())
                    put16(mutated, at, static_cast<uint16_t>(next()));
                else
                    mutated[at] = static_cast<uint8_t>(r >> 8);
            }
            run(kind, mutated);
        }
    }
    for (int i = 0; i < 40000; ++i) {
        Bytes random(next() % 300);
        for (uint8_t &b : random)
            b = static_cast<uint8_t>(next() >> 7);
        run(ARC_KIND_ARC + static_cast<int>(next() % 4), random);
    }
    std::printf("archive_fuzz: %zu inputs read\n", runs);
    return 0;
}
