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

// Reads the level both ways: straight from the buffer and through the file's windows.
// The two must agree.
inline std::vector<ArcMember> archive_fuzz_level(int kind, const uint8_t *data, size_t size,
                                                 const char *pattern)
{
    std::vector<ArcMember> direct, windowed;
    int a = arc_read_buffer(kind, data, size, pattern, direct);
    arc.arc_buffer_as_file = true;
    int b = arc_read_buffer(kind, data, size, pattern, windowed);
    arc.arc_buffer_as_file = false;
    if (a != b || direct.size() != windowed.size())
        std::abort();
    for (size_t i = 0; i < direct.size(); ++i)
        if (direct[i].name != windowed[i].name || direct[i].size != windowed[i].size ||
            direct[i].attr != windowed[i].attr || direct[i].date != windowed[i].date ||
            direct[i].time != windowed[i].time)
            std::abort();
    archive_fuzz_check(direct);
    return direct;
}

inline int archive_fuzz_one(int kind, const uint8_t *data, size_t size)
{
    std::vector<ArcMember> members = archive_fuzz_level(kind, data, size, "\\*.*");
    for (const ArcMember &m : members)
        if (m.attr & 0x10) {
            std::string level = "\\" + m.name + "\\*.*";
            archive_fuzz_level(kind, data, size, level.c_str());
            break;
        }
    return 0;
}
