// The ZIP reader: finds the end-of-central-directory record in the file's tail (and the
// ZIP64 records it points to), then walks the central directory's file headers. Local
// headers and the compressed data are never read. A name is UTF-8 when flagged so, else
// the Info-ZIP Unicode Path field's name when it belongs to the stored one, else guessed.
#include "archive/archive.h"
#include "archive/reader.h"

#include "base/path.h"
#include "platform/utext.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

constexpr size_t EOCD_SIZE = 22;
// The longest archive comment and the record in front of it: where the record must start.
constexpr size_t EOCD_SEARCH = 65535 + EOCD_SIZE;
constexpr size_t LOCATOR_SIZE = 20;
constexpr size_t ZIP64_EOCD_SIZE = 56;
constexpr size_t CDIR_HEADER = 46;
// The central directory is read in windows of this size.
constexpr size_t CDIR_WINDOW = 65536;

constexpr uint16_t FLAG_UTF8 = 0x0800;
constexpr uint16_t EXTRA_ZIP64 = 0x0001;
// The Info-ZIP Unicode Path field: version 1, the CRC-32 of the stored name, the UTF-8 name.
constexpr uint16_t EXTRA_UNICODE_PATH = 0x7075;
constexpr uint8_t UNICODE_PATH_VERSION = 1;
constexpr size_t UNICODE_PATH_FIXED = 5;
constexpr uint32_t SATURATED32 = 0xFFFFFFFF;

static bool signature(const uint8_t *p, uint8_t a, uint8_t b)
{
    return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

// Finds the central directory: sets pos (its start) and end (where the end records begin).
// Returns 0, -1 or -20.
static int find_directory(ArcReaderState &st)
{
    int64_t size = st.src.size;
    if (size < static_cast<int64_t>(EOCD_SIZE))
        return ERR_CORRUPT_ARCHIVE;
    size_t tail_len = static_cast<size_t>(std::min<int64_t>(size, EOCD_SEARCH));
    int64_t tail_at = size - static_cast<int64_t>(tail_len);
    // The tail is read once and kept: a small archive's central directory lies in it and
    // is not read again, nor is the end of a larger one's.
    std::vector<uint8_t> read;
    try {
        read.resize(tail_len);
    } catch (const std::bad_alloc &) {
        return ERR_NO_MEMORY;
    }
    if (!arc_source_read(st.src, tail_at, read.data(), tail_len))
        return ERR_CORRUPT_ARCHIVE;
    // Kept from here on, the tail serves the reads that fall into it.
    st.src.tail = std::move(read);
    st.src.tail_at = tail_at;
    const std::vector<uint8_t> &tail = st.src.tail;

    // The record nearest the end whose comment ends with the file is the one; a signature
    // inside a comment does not end there. Without such a record the last signature is
    // taken, as a file with bytes appended behind the comment is still read.
    size_t at = tail_len - EOCD_SIZE + 1;
    size_t first_found = SIZE_MAX;
    bool found = false;
    while (at-- > 0) {
        if (!signature(tail.data() + at, 5, 6))
            continue;
        if (first_found == SIZE_MAX)
            first_found = at;
        if (at + EOCD_SIZE + le_u16(tail.data() + at + 20) == tail_len) {
            found = true;
            break;
        }
    }
    if (!found) {
        if (first_found == SIZE_MAX)
            return ERR_CORRUPT_ARCHIVE;
        at = first_found;
    }
    const uint8_t *e = tail.data() + at;
    int64_t eocd_at = tail_at + static_cast<int64_t>(at);
    uint64_t cd_size = le_u32(e + 12);
    uint64_t cd_offset = le_u32(e + 16);
    int64_t end = eocd_at;

    // ZIP64: a locator right in front of the record points to the 64-bit end record. Behind
    // a stub the pointer is short by the stub's length; the record is then looked for right
    // in front of the locator, where writers put it. Behind a long comment the locator lies
    // in front of the tail and is read from the file.
    uint8_t locator[LOCATOR_SIZE];
    int64_t locator_at = eocd_at - static_cast<int64_t>(LOCATOR_SIZE);
    if (locator_at >= 0 && arc_source_read(st.src, locator_at, locator, sizeof locator) &&
        signature(locator, 6, 7)) {
        uint64_t stored_at = le_u64(locator + 8);
        uint8_t z[ZIP64_EOCD_SIZE];
        constexpr int64_t NO_ZIP64_RECORD = -1;
        int64_t z64_at = NO_ZIP64_RECORD;
        if (stored_at <= static_cast<uint64_t>(locator_at) &&
            arc_source_read(st.src, static_cast<int64_t>(stored_at), z, sizeof z) &&
            signature(z, 6, 6))
            z64_at = static_cast<int64_t>(stored_at);
        else if (locator_at >= static_cast<int64_t>(ZIP64_EOCD_SIZE) &&
                 arc_source_read(st.src, locator_at - static_cast<int64_t>(ZIP64_EOCD_SIZE), z,
                                 sizeof z) &&
                 signature(z, 6, 6))
            z64_at = locator_at - static_cast<int64_t>(ZIP64_EOCD_SIZE);
        if (z64_at >= 0) {
            cd_size = le_u64(z + 40);
            cd_offset = le_u64(z + 48);
            end = z64_at;
        } else if (cd_offset == SATURATED32) {
            return ERR_CORRUPT_ARCHIVE;
        }
    }
    // Data in front of the archive (a self-extracting stub, padding) moves everything by
    // its length, while the stored offsets still count from the archive's own start. The
    // directory ends where the end records begin, so the difference between that and where
    // the records say it ends is added to the offset, as other readers do. Where no
    // directory header starts at the corrected offset, the stored one is kept.
    if (cd_size <= static_cast<uint64_t>(end) && cd_offset <= static_cast<uint64_t>(end) - cd_size &&
        cd_offset + cd_size < static_cast<uint64_t>(end)) {
        int64_t moved = end - static_cast<int64_t>(cd_size);
        uint8_t sig[4];
        size_t ahead = static_cast<size_t>(std::min<int64_t>(CDIR_WINDOW, end - moved));
        if (cd_size >= CDIR_HEADER && arc_source_read(st.src, moved, sig, sizeof sig, ahead) &&
            signature(sig, 1, 2))
            cd_offset = static_cast<uint64_t>(moved);
    }
    if (cd_offset > static_cast<uint64_t>(end))
        return ERR_CORRUPT_ARCHIVE;
    st.pos = static_cast<int64_t>(cd_offset);
    st.end = end;
    return 0;
}

int arc_open_zip(FileEntry *entry, const char *pattern)
{
    return arc_open_first(ARC_KIND_ZIP, entry, pattern, find_directory, arc_next_zip);
}

// The next subfield `id` of an extra field of `len` bytes, searched from *at (moved on
// behind it): sets *data and *size and returns true. The walk stops at a subfield whose
// size runs past what is left, so nothing behind the extra field is ever read.
static bool next_extra(const uint8_t *extra, size_t len, uint16_t id, size_t *at,
                       const uint8_t **data, size_t *size)
{
    while (len >= 4 && *at <= len - 4) {
        uint16_t got = le_u16(extra + *at);
        size_t field = le_u16(extra + *at + 2);
        if (field > len - *at - 4)
            return false;
        const uint8_t *body = extra + *at + 4;
        *at += 4 + field;
        if (got == id) {
            *data = body;
            *size = field;
            return true;
        }
    }
    return false;
}

// The 64-bit uncompressed size of the ZIP64 extra field, when the field has one.
static uint64_t zip64_size(const uint8_t *extra, size_t len, uint64_t size)
{
    size_t at = 0;
    const uint8_t *data = nullptr;
    size_t field = 0;
    while (next_extra(extra, len, EXTRA_ZIP64, &at, &data, &field))
        if (field >= 8)
            return le_u64(data);
    return size;
}

// The CRC-32 (polynomial 0xEDB88320) that a Unicode Path field keeps of the stored name.
static uint32_t crc32_of(const uint8_t *p, size_t n)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The UTF-8 name of the first Unicode Path field that belongs to the stored name (`n`
// bytes): version 1, the CRC-32 of those bytes, a name that is valid UTF-8. A field that
// fails any of these is passed over, as a tool that renamed the member without updating
// the field leaves it stale. Returns false when no field serves.
static bool unicode_path(const uint8_t *extra, size_t len, const uint8_t *name, size_t n,
                         const uint8_t **text, size_t *text_len)
{
    size_t at = 0;
    const uint8_t *data = nullptr;
    size_t field = 0;
    while (next_extra(extra, len, EXTRA_UNICODE_PATH, &at, &data, &field)) {
        if (field <= UNICODE_PATH_FIXED || data[0] != UNICODE_PATH_VERSION ||
            le_u32(data + 1) != crc32_of(name, n))
            continue;
        const uint8_t *utf8 = data + UNICODE_PATH_FIXED;
        size_t utf8_len = field - UNICODE_PATH_FIXED;
        if (!utext_valid(reinterpret_cast<const char *>(utf8), utf8_len))
            continue;
        *text = utf8;
        *text_len = utf8_len;
        return true;
    }
    return false;
}

int arc_next_zip(FileEntry *entry)
{
    ArcReaderState &st = arc.arc_readers[ARC_KIND_ZIP];
    if (int r = arc_reader_ready(st))
        return r;
    static std::vector<uint8_t> field;
    // Each record moves the position on by at least its fixed part, so the walk ends at
    // the end records however many members the directory claims.
    for (;;) {
        uint8_t h[CDIR_HEADER];
        if (st.end - st.pos < static_cast<int64_t>(CDIR_HEADER))
            return arc_reader_end(ARC_KIND_ZIP);
        size_t ahead = static_cast<size_t>(std::min<int64_t>(CDIR_WINDOW, st.end - st.pos));
        if (!arc_source_read(st.src, st.pos, h, sizeof h, ahead) || !signature(h, 1, 2))
            return arc_reader_end(ARC_KIND_ZIP);
        uint16_t flags = le_u16(h + 8);
        size_t n = le_u16(h + 28);
        size_t e = le_u16(h + 30);
        size_t c = le_u16(h + 32);
        int64_t record = static_cast<int64_t>(CDIR_HEADER + n + e + c);
        if (record > st.end - st.pos)
            return arc_reader_end(ARC_KIND_ZIP);
        field.resize(n + e);
        if (!arc_source_read(st.src, st.pos + static_cast<int64_t>(CDIR_HEADER), field.data(),
                             n + e, ahead))
            return arc_reader_end(ARC_KIND_ZIP);
        st.pos += record;

        uint64_t size = le_u32(h + 24);
        if (size == SATURATED32)
            size = zip64_size(field.data() + n, e, size);
        const uint8_t *name = field.data();
        size_t name_len = strnlen(reinterpret_cast<const char *>(name), n);
        ArcNameText text = ArcNameText::GUESS;
        if (flags & FLAG_UTF8)
            text = ArcNameText::UTF8;
        else if (unicode_path(field.data() + n, e, field.data(), n, &name, &name_len))
            text = ArcNameText::UTF8;
        arc_set_path(ARC_KIND_ZIP, name, name_len, "/\\", text);
        entry->attr = 0x20;
        entry->time = le_u16(h + 12);
        entry->date = le_u16(h + 14);
        entry->size = static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
        int got = arc_member_entry(ARC_KIND_ZIP, entry);
        if (got == 2)
            continue;
        return got == 0 ? 0 : arc_reader_end(ARC_KIND_ZIP);
    }
}
