// The ARC reader: a chain of 29-byte member headers, each behind the previous member's
// compressed data, ended by a header of method 0 or by a byte that is not the marker.
#include "archive/archive.h"
#include "archive/reader.h"

#include "base/path.h"

#include <cstring>

constexpr uint8_t ARC_MARKER = 0x1A;
constexpr size_t ARC_HEADER = 29;
// Method 1 (the oldest stored form) has a 25-byte header without the uncompressed size.
constexpr size_t ARC_OLD_HEADER = 25;

constexpr size_t OFF_METHOD = 1;
constexpr size_t OFF_NAME = 2;
constexpr size_t NAME_FIELD = 13;
constexpr size_t OFF_PACKED = 15;
constexpr size_t OFF_DATE = 19;
constexpr size_t OFF_TIME = 21;
constexpr size_t OFF_SIZE = 25;
static_assert(OFF_SIZE + 4 == ARC_HEADER);

int arc_open_arc(FileEntry *entry, const char *pattern)
{
    return arc_open_first(ARC_KIND_ARC, entry, pattern, nullptr, arc_next_arc);
}

int arc_next_arc(FileEntry *entry)
{
    ArcReaderState &st = arc.arc_readers[ARC_KIND_ARC];
    if (int r = arc_reader_ready(st))
        return r;
    // Each header moves the position on by at least its own size, so the walk ends.
    for (;;) {
        uint8_t h[ARC_HEADER] = {};
        if (!arc_source_read(st.src, st.pos, h, 2) || h[0] != ARC_MARKER || h[OFF_METHOD] == 0)
            return arc_reader_end(ARC_KIND_ARC);
        size_t header = h[OFF_METHOD] == 1 ? ARC_OLD_HEADER : ARC_HEADER;
        if (!arc_source_read(st.src, st.pos, h, header))
            return arc_reader_end(ARC_KIND_ARC);
        uint32_t packed = le_u32(h + OFF_PACKED);
        st.pos += static_cast<int64_t>(header) + packed;
        arc_set_path(ARC_KIND_ARC, h + OFF_NAME, NAME_FIELD, "", ArcNameText::GUESS);
        entry->attr = 0;
        entry->date = le_u16(h + OFF_DATE);
        entry->time = le_u16(h + OFF_TIME);
        entry->size = header == ARC_HEADER ? le_u32(h + OFF_SIZE) : packed;
        // ARC members have no path: a non-matching member is not counted.
        int got = arc_member_entry(ARC_KIND_ARC, entry, false);
        if (got == 2)
            continue;
        return got == 0 ? 0 : arc_reader_end(ARC_KIND_ARC);
    }
}
