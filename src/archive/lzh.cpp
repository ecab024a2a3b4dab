// The LZH reader: member headers of levels 0 to 3, each followed by its compressed data,
// ended by a zero byte. The extended headers of levels 1 to 3 are walked along their whole
// chain and taken by type: 0x01 the file name, 0x02 the directory (0xFF between levels);
// other types are skipped. Level 3 is level 2 with 4-byte header sizes.
#include "archive/archive.h"
#include "archive/reader.h"

#include "base/path.h"
#include "platform/dos.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The fixed part of a level-0 or level-1 header up to the name, and of a level-2 and a
// level-3 header.
constexpr size_t BASE_FIXED = 22;
constexpr size_t LEVEL2_FIXED = 26;
constexpr size_t LEVEL3_FIXED = 32;
// A level-3 header starts with the width of its size fields, and keeps its total size
// and the first extended header's size at these offsets.
constexpr uint16_t LEVEL3_WORD = 4;
constexpr size_t OFF_LEVEL3_TOTAL = 24;
constexpr size_t OFF_LEVEL3_FIRST = 28;
// Of an extended header longer than this only the front is read; a name or a directory
// is never longer, and the program keeps no longer path.
constexpr size_t EXT_READ_MAX = 4096;

constexpr size_t OFF_PACKED = 7;
constexpr size_t OFF_SIZE = 11;
constexpr size_t OFF_TIME = 15;
constexpr size_t OFF_DATE = 17;
constexpr size_t OFF_LEVEL = 20;
constexpr size_t OFF_NAME_LEN = 21;

constexpr uint8_t EXT_NAME = 0x01;
constexpr uint8_t EXT_DIR = 0x02;

int arc_open_lzh(FileEntry *entry, const char *pattern)
{
    return arc_open_first(ARC_KIND_LZH, entry, pattern, nullptr, arc_next_lzh);
}

// read_extended's answer for a damaged chain.
constexpr int64_t EXT_DAMAGED = -1;

// Walks the extended headers from `at` (the first of size `size`), taking the name and the
// directory. Each header ends with the next one's size, `width` (2 or 4) bytes long.
// `limit` is where the headers must end. Returns the bytes they take, or EXT_DAMAGED when
// the chain is damaged.
static int64_t read_extended(ArcSource &src, int64_t at, uint64_t size, int64_t limit,
                             size_t width, std::string &name, std::string &dir)
{
    static std::vector<uint8_t> ext;
    int64_t start = at;
    // Every header holds its type and the next size, lies in front of `limit` and moves
    // the walk on by its size, so the chain ends.
    while (size != 0) {
        if (size < 1 + width || size > static_cast<uint64_t>(limit - at))
            return EXT_DAMAGED;
        size_t keep = static_cast<size_t>(std::min<uint64_t>(size, EXT_READ_MAX));
        ext.resize(keep);
        if (!arc_source_read(src, at, ext.data(), keep))
            return EXT_DAMAGED;
        uint8_t next[4];
        const uint8_t *next_at = ext.data() + keep - width;
        if (keep < size) {
            if (!arc_source_read(src, at + static_cast<int64_t>(size - width), next, width))
                return EXT_DAMAGED;
            next_at = next;
        }
        const char *data = reinterpret_cast<const char *>(ext.data() + 1);
        size_t len = keep < size ? keep - 1 : keep - 1 - width;
        if (ext[0] == EXT_NAME)
            name.assign(data, len);
        else if (ext[0] == EXT_DIR)
            dir.assign(data, len);
        at += static_cast<int64_t>(size);
        size = width == 2 ? le_u16(next_at) : le_u32(next_at);
    }
    return at - start;
}

int arc_next_lzh(FileEntry *entry)
{
    ArcReaderState &st = arc.arc_readers[ARC_KIND_LZH];
    if (int r = arc_reader_ready(st))
        return r;
    for (;;) {
        uint8_t h[256 + 2] = {};
        if (!arc_source_read(st.src, st.pos, h, 1) || h[0] == 0)
            return arc_reader_end(ARC_KIND_LZH);
        if (!arc_source_read(st.src, st.pos, h, BASE_FIXED))
            return arc_reader_end(ARC_KIND_LZH);
        uint8_t level = h[OFF_LEVEL];
        uint64_t packed = le_u32(h + OFF_PACKED);
        std::string name, dir;
        uint16_t date = 0, time = 0;
        int64_t data_at = 0;
        if (level == 0 || level == 1) {
            size_t base = static_cast<size_t>(h[0]) + 2;
            size_t n = h[OFF_NAME_LEN];
            // Level 0 ends with the CRC; level 1 adds the OS byte and the first extended
            // header's size.
            size_t tail = level == 0 ? 2 : 5;
            if (base < BASE_FIXED + n + tail || !arc_source_read(st.src, st.pos, h, base))
                return arc_reader_end(ARC_KIND_LZH);
            name.assign(reinterpret_cast<const char *>(h + BASE_FIXED), n);
            date = le_u16(h + OFF_DATE);
            time = le_u16(h + OFF_TIME);
            data_at = st.pos + static_cast<int64_t>(base);
            if (level == 1) {
                // The packed size of level 1 counts the extended headers.
                int64_t ext = read_extended(st.src, data_at, le_u16(h + base - 2), st.src.size,
                                            2, name, dir);
                if (ext < 0 || static_cast<uint64_t>(ext) > packed)
                    return arc_reader_end(ARC_KIND_LZH);
                data_at += ext;
                packed -= static_cast<uint64_t>(ext);
            }
        } else if (level == 2) {
            size_t total = le_u16(h);
            if (total < LEVEL2_FIXED || !arc_source_read(st.src, st.pos, h, LEVEL2_FIXED))
                return arc_reader_end(ARC_KIND_LZH);
            int64_t end = st.pos + static_cast<int64_t>(total);
            if (end > st.src.size)
                return arc_reader_end(ARC_KIND_LZH);
            int64_t ext = read_extended(st.src, st.pos + static_cast<int64_t>(LEVEL2_FIXED),
                                        le_u16(h + 24), end, 2, name, dir);
            if (ext < 0)
                return arc_reader_end(ARC_KIND_LZH);
            // Level 2 keeps the time as seconds since 1970.
            dos_pack_unix_time(static_cast<int64_t>(le_u32(h + OFF_TIME)), &date, &time);
            data_at = end;
        } else if (level == 3) {
            // The same bounds as level 2: the header lies in the file, its extended headers
            // inside it, and the data starts behind it.
            if (le_u16(h) != LEVEL3_WORD || !arc_source_read(st.src, st.pos, h, LEVEL3_FIXED))
                return arc_reader_end(ARC_KIND_LZH);
            uint64_t total = le_u32(h + OFF_LEVEL3_TOTAL);
            if (total < LEVEL3_FIXED || total > static_cast<uint64_t>(st.src.size - st.pos))
                return arc_reader_end(ARC_KIND_LZH);
            int64_t end = st.pos + static_cast<int64_t>(total);
            int64_t ext = read_extended(st.src, st.pos + static_cast<int64_t>(LEVEL3_FIXED),
                                        le_u32(h + OFF_LEVEL3_FIRST), end, 4, name, dir);
            if (ext < 0)
                return arc_reader_end(ARC_KIND_LZH);
            dos_pack_unix_time(static_cast<int64_t>(le_u32(h + OFF_TIME)), &date, &time);
            data_at = end;
        } else {
            return arc_reader_end(ARC_KIND_LZH);
        }
        st.pos = data_at + static_cast<int64_t>(packed);

        std::string stored = dir;
        if (!stored.empty())
            stored += '\\';
        stored += name;
        arc_set_path(ARC_KIND_LZH, reinterpret_cast<const uint8_t *>(stored.data()),
                     stored.size(), "\xff\\/", ArcNameText::GUESS);
        entry->attr = 0x20;
        entry->date = date;
        entry->time = time;
        entry->size = le_u32(h + OFF_SIZE);
        int got = arc_member_entry(ARC_KIND_LZH, entry);
        if (got == 2)
            continue;
        return got == 0 ? 0 : arc_reader_end(ARC_KIND_LZH);
    }
}
