// Fuzz target of the archive readers: the bytes are read as an archive of each kind (or of
// the one kind ARCHIVE_FUZZ_KIND names), at the top level and one level down. Built with
// MERVO_LIBFUZZER it is a libFuzzer target; the deterministic driver calls
// archive_fuzz_one directly. Aborts when a member breaks what every listing keeps: a
// name of one level, not empty, not longer than an entry name.
#include "archive/reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef ARCHIVE_FUZZ_KIND
#define ARCHIVE_FUZZ_KIND 0
#endif

static void check(const std::vector<ArcMember> &members)
{
    for (const ArcMember &m : members)
        if (m.name.empty() || m.name.size() > ARC_PATH_MAX ||
            m.name.find('\\') != std::string::npos || m.size < 0)
            std::abort();
}

int archive_fuzz_one(int kind, const uint8_t *data, size_t size)
{
    std::vector<ArcMember> members;
    arc_read_buffer(kind, data, size, "\\*.*", members);
    check(members);
    // One level down: into the first directory listed.
    for (const ArcMember &m : members)
        if (m.attr & 0x10) {
            std::string level = "\\" + m.name + "\\*.*";
            std::vector<ArcMember> inner;
            arc_read_buffer(kind, data, size, level.c_str(), inner);
            check(inner);
            break;
        }
    return 0;
}

#ifdef MERVO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (ARCHIVE_FUZZ_KIND)
        return archive_fuzz_one(ARCHIVE_FUZZ_KIND, data, size);
    for (int kind = ARC_KIND_ARC; kind <= ARC_KIND_ZOO; ++kind)
        archive_fuzz_one(kind, data, size);
    return 0;
}
#endif
