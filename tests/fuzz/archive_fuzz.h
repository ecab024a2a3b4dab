// The archive readers' fuzz step: the bytes are read as an archive of one kind at the top
// level and one level down (into the first directory listed). Aborts when a member breaks
// what every listing keeps: a name of one level, not empty, not longer than an entry name,
// a size that is not negative. Used by the per-reader libFuzzer targets and by the
// deterministic driver.
#pragma once

#include "archive/reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

inline void archive_fuzz_check(const std::vector<ArcMember> &members)
{
    for (const ArcMember &m : members)
        if (m.name.empty() || m.name.size() > ARC_PATH_MAX ||
            m.name.find('\\') != std::string::npos || m.size < 0)
            std::abort();
}

inline int archive_fuzz_one(int kind, const uint8_t *data, size_t size)
{
    std::vector<ArcMember> members;
    arc_read_buffer(kind, data, size, "\\*.*", members);
    archive_fuzz_check(members);
    for (const ArcMember &m : members)
        if (m.attr & 0x10) {
            std::string level = "\\" + m.name + "\\*.*";
            std::vector<ArcMember> inner;
            arc_read_buffer(kind, data, size, level.c_str(), inner);
            archive_fuzz_check(inner);
            break;
        }
    return 0;
}
