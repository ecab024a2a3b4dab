// The ZOO reader: an archive header pointing to the first directory entry, and a chain of
// entries each pointing to the next one further on. Deleted entries are passed over; the
// HPFS build lists a member by its long name where it has one. A member stored with a
// directory is folded into it, as ZIP and LZH members are.
#include "archive/archive.h"
#include "archive/reader.h"

#include "base/path.h"
#include "platform/build.h"

#include <cstring>

constexpr size_t ZOO_HEADER = 28;
constexpr size_t ZOO_ENTRY = 56;
constexpr uint8_t ZOO_TAG[4] = {0xDC, 0xA7, 0xC4, 0xFD};

constexpr size_t OFF_HEADER_TAG = 20;
constexpr size_t OFF_FIRST = 24;
constexpr size_t OFF_TYPE = 4;
constexpr size_t OFF_NEXT = 6;
constexpr size_t OFF_DATE = 14;
constexpr size_t OFF_TIME = 16;
constexpr size_t OFF_SIZE = 20;
constexpr size_t OFF_DELETED = 30;
constexpr size_t OFF_NAME = 38;
constexpr size_t NAME_FIELD = 13;
constexpr size_t OFF_VAR_LEN = 51;
static_assert(OFF_VAR_LEN + 5 == ZOO_ENTRY);

// The archive header: its tag, and where the first entry starts.
static int read_header(ArcReaderState &st)
{
    uint8_t h[ZOO_HEADER];
    if (!arc_source_read(st.src, 0, h, sizeof h) ||
        std::memcmp(h + OFF_HEADER_TAG, ZOO_TAG, sizeof ZOO_TAG) != 0)
        return ERR_CORRUPT_ARCHIVE;
    st.pos = le_u32(h + OFF_FIRST);
    return 0;
}

int arc_open_zoo(FileEntry *entry, const char *pattern)
{
    return arc_open_first(ARC_KIND_ZOO, entry, pattern, read_header, arc_next_zoo);
}

// The names of an entry's variable part (type 2 only): the long name and the directory,
// each left empty when the entry has none or the part cannot hold it. The part starts with
// their two lengths; the long name comes first, the directory behind it.
static void variable_names(ArcSource &src, int64_t at, const uint8_t *e, std::string &name,
                           std::string &dir)
{
    name.clear();
    dir.clear();
    if (e[OFF_TYPE] != 2)
        return;
    size_t var_len = le_u16(e + OFF_VAR_LEN);
    if (var_len < 2)
        return;
    uint8_t lens[2];
    int64_t var_at = at + static_cast<int64_t>(ZOO_ENTRY);
    if (!arc_source_read(src, var_at, lens, 2))
        return;
    size_t n = lens[0];
    size_t d = lens[1];
    if (n + 2 > var_len)
        return;
    char text[256];
    if (n != 0 && arc_source_read(src, var_at + 2, text, n))
        name.assign(text, strnlen(text, n));
    if (d != 0 && n + d + 2 <= var_len &&
        arc_source_read(src, var_at + 2 + static_cast<int64_t>(n), text, d))
        dir.assign(text, strnlen(text, d));
}

int arc_next_zoo(FileEntry *entry)
{
    ArcReaderState &st = arc.arc_readers[ARC_KIND_ZOO];
    if (int r = arc_reader_ready(st))
        return r;
    for (;;) {
        uint8_t e[ZOO_ENTRY];
        int64_t at = st.pos;
        if (at < 0 || !arc_source_read(st.src, at, e, sizeof e) ||
            std::memcmp(e, ZOO_TAG, sizeof ZOO_TAG) != 0)
            return arc_reader_end(ARC_KIND_ZOO);
        uint32_t next = le_u32(e + OFF_NEXT);
        if (next == 0)
            return arc_reader_end(ARC_KIND_ZOO);
        // Entries follow each other forwards through the file, each behind the last one's
        // 56 bytes. A pointer back or into the entry itself (a circle, a damaged chain)
        // ends the list behind this entry, so the walk ends and nothing is listed twice.
        st.pos = next >= at + static_cast<int64_t>(ZOO_ENTRY) ? static_cast<int64_t>(next) : -1;
        // A deleted member is no longer in the archive; it is still counted as read, so
        // that Esc can end a long chain of them.
        if (e[OFF_DELETED]) {
            if (arc.count && arc.count(0))
                return arc_reader_end(ARC_KIND_ZOO);
            continue;
        }
        std::string name, dir;
        variable_names(st.src, at, e, name, dir);
        if (FAT_BUILD || name.empty())
            name.assign(reinterpret_cast<const char *>(e + OFF_NAME),
                        strnlen(reinterpret_cast<const char *>(e + OFF_NAME), NAME_FIELD));
        // The directory is stored with '/' between its levels.
        std::string stored = dir.empty() ? name : dir + "/" + name;
        arc_set_path(ARC_KIND_ZOO, reinterpret_cast<const uint8_t *>(stored.data()), stored.size(),
                     "/", ArcNameText::GUESS);
        entry->attr = 0;
        entry->date = le_u16(e + OFF_DATE);
        entry->time = le_u16(e + OFF_TIME);
        entry->size = le_u32(e + OFF_SIZE);
        int got = arc_member_entry(ARC_KIND_ZOO, entry);
        if (got == 2)
            continue;
        return got == 0 ? 0 : arc_reader_end(ARC_KIND_ZOO);
    }
}
