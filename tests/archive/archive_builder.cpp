/*
 * Builds ZIP, ARC, LZH and ZOO archives in memory, with sizes, offsets and counts a caller can
 * bend. The archive builders work on one growing byte vector: they note where a record starts,
 * enlarge the vector by the fixed part, whose new bytes are zero, fill in fields by offset and
 * then append names, extras and data. Records are addressed by index, not pointer, because growing
 * may move the buffer. Offsets come from the vector's current size, so the order of the appends
 * decides what gets stored.
 */
#include "archive/archive_builder.h"

#include <cstring>

void put16(Bytes &b, size_t at, uint16_t v)
{
    // Grows the vector only when the field reaches past its end, so the same call can append a
    // field or overwrite one inside an enlarged header.
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(Bytes &b, size_t at, uint32_t v)
{
    // Low half first, which keeps the whole value little-endian: 0x04034B50 becomes 50 4B 03 04.
    put16(b, at, static_cast<uint16_t>(v));
    put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

void put64(Bytes &b, size_t at, uint64_t v)
{
    put32(b, at, static_cast<uint32_t>(v));
    put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

static void append(Bytes &b, const std::string &s)
{
    b.insert(b.end(), s.begin(), s.end());
}

static void filler(Bytes &b, size_t n)
{
    // Bytes that look like headers of every kind, so a reader that reads the data fails.
    static const uint8_t pattern[] = {'P', 'K', 1, 2, 0x1A, 0xDC, 0xA7, 0xC4, 0xFD, 0};
    // The pattern restarts with each call, so 3 bytes are always 'P', 'K', 1.
    for (size_t i = 0; i < n; ++i)
        b.push_back(pattern[i % sizeof pattern]);
}

Bytes zip_stub(size_t n)
{
    static const uint8_t pattern[] = {'P', 'K', 1, 2, 'P', 'K', 5, 6, 'P', 'K', 6, 7, 0, 'P', 'K', 6, 6};
    Bytes b;
    // Only the first two bytes are those of a DOS program; from the third on the pattern continues
    // at its own index, so 8 bytes read M Z 1 2 P K 5 6. A size of 0 gives an empty stub.
    for (size_t i = 0; i < n; ++i)
        b.push_back(i == 0 ? 'M' : i == 1 ? 'Z' : pattern[i % sizeof pattern]);
    return b;
}

Bytes zip_archive(const std::vector<ZipMember> &members, const ZipOptions &options)
{
    Bytes b = zip_stub(options.stub);
    // Offsets are stored from the archive's start unless the stub is counted.
    const size_t base = options.stub_counted ? 0 : options.stub;
    std::vector<size_t> local_at;
    std::vector<ZipMember> stored = members;
    // Real data overrides the sizes the caller gave. A member without data keeps its claimed
    // sizes, gets filler of the packed length and has a CRC field of 0.
    for (ZipMember &m : stored)
        if (!m.data.empty()) {
            m.size = m.data.size();
            m.packed = static_cast<uint32_t>(m.data.size());
        }
    for (const ZipMember &m : stored) {
        // Remembered for the central directory, which points back at this local header.
        local_at.push_back(b.size());
        size_t at = b.size();
        b.resize(at + 30);
        put32(b, at, 0x04034B50);
        put16(b, at + 4, 10);
        // Bit 11 marks the name as UTF-8; the central entry repeats the flag.
        put16(b, at + 6, m.utf8 ? 0x0800 : 0);
        put16(b, at + 10, m.time);
        put16(b, at + 12, m.date);
        if (!m.data.empty())
            put32(b, at + 14, zip_crc32(m.data));
        put32(b, at + 18, m.packed);
        put32(b, at + 22, m.zip64_size ? 0xFFFFFFFF : static_cast<uint32_t>(m.size));
        put16(b, at + 26, static_cast<uint16_t>(m.name.size()));
        append(b, m.name);
        if (m.data.empty())
            filler(b, m.packed);
        else
            append(b, m.data);
    }
    size_t cd_at = b.size();
    for (size_t i = 0; i < stored.size(); ++i) {
        const ZipMember &m = stored[i];
        size_t at = b.size();
        b.resize(at + 46);
        put32(b, at, 0x02014B50);
        put16(b, at + 4, 20);
        put16(b, at + 6, 10);
        if (!m.data.empty())
            put32(b, at + 16, zip_crc32(m.data));
        put16(b, at + 8, m.utf8 ? 0x0800 : 0);
        put16(b, at + 12, m.time);
        put16(b, at + 14, m.date);
        put32(b, at + 20, m.packed);
        put32(b, at + 24, m.zip64_size ? 0xFFFFFFFF : static_cast<uint32_t>(m.size));
        put16(b, at + 28, static_cast<uint16_t>(m.name.size()));
        // The 12 bytes are the ZIP64 field written below: 2 for its id, 2 for its length, 8 for
        // the size. The caller's extra bytes follow it and are counted as well.
        put16(b, at + 30, static_cast<uint16_t>((m.zip64_size ? 12 : 0) + m.extra.size()));
        put16(b, at + 32, static_cast<uint16_t>(m.comment.size()));
        // With a stub of 100 bytes the first member gets offset 0, or 100 if the stub is counted.
        put32(b, at + 42, static_cast<uint32_t>(local_at[i] - base));
        append(b, m.name);
        if (m.zip64_size) {
            size_t x = b.size();
            // Holds the uncompressed size alone, as that is the one field of this entry set to
            // 0xFFFFFFFF.
            put16(b, x, 0x0001);
            put16(b, x + 2, 8);
            put64(b, x + 4, m.size);
        }
        append(b, m.extra);
        append(b, m.comment);
    }
    // Taken before any end record is appended, so it covers the central entries only.
    size_t cd_size = b.size() - cd_at;
    // A negative claim means the true count; anything else is stored as given, even if it
    // contradicts the entries.
    uint64_t count = options.claimed_members >= 0 ? static_cast<uint64_t>(options.claimed_members)
                                                  : members.size();
    // A given offset is stored unchanged, without taking off the stub.
    uint64_t offset = options.cd_offset >= 0 ? static_cast<uint64_t>(options.cd_offset) : cd_at - base;
    if (options.zip64_end) {
        size_t z = b.size();
        b.resize(z + 56);
        put32(b, z, 0x06064B50);
        // The record's size leaves out its signature and this field: 56 - 12 = 44.
        put64(b, z + 4, 44);
        put64(b, z + 24, count);
        put64(b, z + 32, count);
        put64(b, z + 40, cd_size);
        put64(b, z + 48, offset);
        size_t l = b.size();
        b.resize(l + 20);
        put32(b, l, 0x07064B50);
        // The locator points at the ZIP64 end record, measured from the same base as the other
        // offsets.
        put64(b, l + 8, z - base);
        put32(b, l + 16, 1);
    }
    size_t e = b.size();
    b.resize(e + 22);
    put32(b, e, 0x06054B50);
    // Saturates instead of wrapping: 65536 members give 0xFFFF, where a plain cast would give 0.
    uint16_t count16 = options.zip64_end || count > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(count);
    put16(b, e + 8, count16);
    put16(b, e + 10, count16);
    put32(b, e + 12, options.zip64_end ? 0xFFFFFFFF : static_cast<uint32_t>(cd_size));
    put32(b, e + 16, options.zip64_end ? 0xFFFFFFFF : static_cast<uint32_t>(offset));
    put16(b, e + 20, static_cast<uint16_t>(options.comment.size()));
    append(b, options.comment);
    return b;
}

uint32_t zip_crc32(const std::string &bytes)
{
    // Starts with all bits set and inverts at the end, so empty input gives 0. In the loop, 0 -
    // (crc & 1) is a mask of all ones or all zeros that applies the polynomial only when the bit
    // shifted out is 1.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

std::string zip_unicode_path(uint32_t crc, const std::string &utf8, uint8_t version)
{
    Bytes b;
    put16(b, 0, 0x7075);
    // Counts the version byte, the 4 CRC bytes and the name: 7 for a name of 2 bytes.
    put16(b, 2, static_cast<uint16_t>(5 + utf8.size()));
    // Lands at offset 4 because the two fields before it made the vector exactly 4 bytes long; the
    // CRC then follows at 5.
    b.push_back(version);
    put32(b, 5, crc);
    append(b, utf8);
    return std::string(b.begin(), b.end());
}

Bytes arc_archive(const std::vector<ArcMemberDef> &members, bool end)
{
    Bytes b;
    for (const ArcMemberDef &m : members) {
        // Method 1 is the old header without the original size, hence 4 bytes shorter.
        size_t header = m.method == 1 ? 25 : 29;
        size_t at = b.size();
        b.resize(at + header);
        b[at] = 0x1A;
        b[at + 1] = m.method;
        // A shorter name is followed by zeros; one of 13 bytes or more fills the field with no
        // NUL.
        std::memcpy(&b[at + 2], m.name.data(), m.name.size() < 13 ? m.name.size() : 13);
        put32(b, at + 15, m.packed);
        put16(b, at + 19, m.date);
        put16(b, at + 21, m.time);
        if (header == 29)
            put32(b, at + 25, m.size);
        filler(b, m.packed);
    }
    if (end) {
        b.push_back(0x1A);
        b.push_back(0);
    }
    return b;
}

// The directory text of an LZH extended header: levels split by 0xFF, one after the last.
static std::string lzh_dir(const std::string &dir)
{
    std::string out;
    for (char c : dir)
        out += c == '/' ? '\xff' : c;
    // Both "a/b" and "a/b/" end in a single 0xFF, and an empty directory stays empty.
    if (!out.empty() && out.back() != '\xff')
        out += '\xff';
    return out;
}

// Extended headers: type, data, next size (`width` bytes); `first_size` is the size of
// the first.
static Bytes lzh_ext_chain(const std::vector<std::pair<uint8_t, std::string>> &ext,
                           uint32_t *first_size, size_t width = 2)
{
    Bytes b;
    auto size_of = [width](const std::string &data) {
        return static_cast<uint32_t>(data.size() + 1 + width);
    };
    *first_size = ext.empty() ? 0 : size_of(ext[0].second);
    // Each header ends with the size of the one after it, and the last with 0. A size counts the
    // type byte, the data and the size field itself: 3 data bytes at width 2 make 6.
    for (size_t i = 0; i < ext.size(); ++i) {
        b.push_back(ext[i].first);
        append(b, ext[i].second);
        uint32_t next = i + 1 < ext.size() ? size_of(ext[i + 1].second) : 0;
        size_t at = b.size();
        if (width == 2)
            put16(b, at, static_cast<uint16_t>(next));
        else
            put32(b, at, next);
    }
    return b;
}

Bytes lzh_archive(const std::vector<LzhMember> &members, bool end)
{
    Bytes b;
    for (const LzhMember &m : members) {
        std::vector<std::pair<uint8_t, std::string>> ext = m.extra_ext;
        // The name goes first and the directory last, with the caller's own headers between them.
        // Level 0 writes none of these.
        if (m.level >= 2 || m.name_in_ext)
            ext.insert(ext.begin(), {0x01, m.name});
        if (!m.dir.empty())
            ext.push_back({0x02, lzh_dir(m.dir)});
        if (m.level == 0 || m.level == 1) {
            std::string base_name = m.name_in_ext ? "" : m.name;
            // Level 0 has no extended headers, so the directory becomes part of the name.
            if (m.level == 0 && !m.dir.empty())
                base_name = m.dir + "\\" + m.name;
            uint32_t first = 0;
            Bytes chain = m.level == 1 ? lzh_ext_chain(ext, &first) : Bytes{};
            // After the name come 2 CRC bytes, and in level 1 also the system byte and the 2-byte
            // size of the first extended header. "a.txt" in level 1 gives 22 + 5 + 5 = 32.
            size_t base = 22 + base_name.size() + (m.level == 0 ? 2 : 5);
            size_t at = b.size();
            b.resize(at + base);
            // The size leaves out its own byte and the checksum byte.
            b[at] = static_cast<uint8_t>(base - 2);
            std::memcpy(&b[at + 2], m.level == 0 ? "-lh5-" : "-lh1-", 5);
            // In level 1 the extended headers count as packed data, so the stored size spans them
            // and the data.
            put32(b, at + 7, static_cast<uint32_t>(m.packed + chain.size()));
            put32(b, at + 11, m.size);
            put16(b, at + 15, m.time);
            put16(b, at + 17, m.date);
            b[at + 19] = 0x20;
            b[at + 20] = static_cast<uint8_t>(m.level);
            b[at + 21] = static_cast<uint8_t>(base_name.size());
            std::memcpy(&b[at + 22], base_name.data(), base_name.size());
            if (m.level == 1) {
                b[at + base - 3] = 'U';
                put16(b, at + base - 2, static_cast<uint16_t>(first));
            }
            b.insert(b.end(), chain.begin(), chain.end());
        } else if (m.level == 3) {
            uint32_t first = 0;
            Bytes chain = lzh_ext_chain(ext, &first, 4);
            size_t at = b.size();
            b.resize(at + 32);
            // States the width of the size fields, matching the 4 passed to the chain.
            put16(b, at, 4);
            std::memcpy(&b[at + 2], "-lh5-", 5);
            put32(b, at + 7, m.packed);
            put32(b, at + 11, m.size);
            put32(b, at + 15, m.unix_time);
            b[at + 19] = 0x20;
            b[at + 20] = 3;
            b[at + 23] = 'U';
            put32(b, at + 24, static_cast<uint32_t>(32 + chain.size()));
            put32(b, at + 28, first);
            b.insert(b.end(), chain.begin(), chain.end());
        } else {
            uint32_t first = 0;
            Bytes chain = lzh_ext_chain(ext, &first);
            size_t total = 26 + chain.size();
            // Today's tools pad a header whose size has a low byte of 0.
            bool pad = (total & 0xFF) == 0;
            // A chain of 230 bytes makes 256, stored as 00 01, and a leading 0 is what ends an
            // archive. One pad byte makes it 257.
            if (pad)
                ++total;
            size_t at = b.size();
            b.resize(at + 26);
            put16(b, at, static_cast<uint16_t>(total));
            std::memcpy(&b[at + 2], "-lh5-", 5);
            put32(b, at + 7, m.packed);
            put32(b, at + 11, m.size);
            put32(b, at + 15, m.unix_time);
            b[at + 19] = 0x20;
            b[at + 20] = 2;
            b[at + 23] = 'U';
            put16(b, at + 24, static_cast<uint16_t>(first));
            b.insert(b.end(), chain.begin(), chain.end());
            if (pad)
                b.push_back(0);
        }
        filler(b, m.packed);
    }
    if (end)
        b.push_back(0);
    return b;
}

Bytes zoo_archive(const std::vector<ZooMember> &members)
{
    Bytes b(34, 0);
    std::memcpy(b.data(), "ZOO 2.10 Archive.\x1a", 18);
    put32(b, 20, 0xFDC4A7DC);
    put32(b, 24, 34);
    // The negated offset of the first entry: the two fields add up to 0.
    put32(b, 28, static_cast<uint32_t>(-34));
    b[32] = 2;
    // Each entry: 56 bytes, its variable part, then its data; the chain ends with an
    // entry whose next offset is 0.
    for (size_t i = 0; i <= members.size(); ++i) {
        size_t at = b.size();
        b.resize(at + 56);
        put32(b, at, 0xFDC4A7DC);
        // The loop runs once more than there are members; leaving here keeps the closing entry's
        // other fields 0 and avoids reading past the last member.
        if (i == members.size())
            break;
        const ZooMember &m = members[i];
        bool var = !m.long_name.empty() || !m.dir.empty();
        b[at + 4] = var ? 2 : 1;
        b[at + 5] = 2;
        put16(b, at + 14, m.date);
        put16(b, at + 16, m.time);
        put32(b, at + 20, m.size);
        // Must equal the length of the filler appended below.
        put32(b, at + 24, 3);
        b[at + 30] = m.deleted ? 1 : 0;
        // At most 12 bytes of the 13 before offset 51, so a NUL always follows the name.
        std::memcpy(&b[at + 38], m.name.data(), m.name.size() < 12 ? m.name.size() : 12);
        if (var) {
            // Each length counts the name's NUL; an absent name has length 0.
            size_t n = m.long_name.empty() ? 0 : m.long_name.size() + 1;
            size_t d = m.dir.empty() ? 0 : m.dir.size() + 1;
            // The 2 covers the length bytes themselves: an 8-letter long name and directory "sub"
            // give 2 + 9 + 4 = 15.
            put16(b, at + 51, static_cast<uint16_t>(2 + n + d));
            b.push_back(static_cast<uint8_t>(n));
            b.push_back(static_cast<uint8_t>(d));
            if (n) {
                append(b, m.long_name);
                b.push_back(0);
            }
            if (d) {
                append(b, m.dir);
                b.push_back(0);
            }
        }
        // Set only now, since the data starts after the variable part. For a first member without
        // one, the entry is at 34, its data at 90 and the next entry at 93.
        put32(b, at + 10, static_cast<uint32_t>(b.size()));
        filler(b, 3);
        put32(b, at + 6, static_cast<uint32_t>(b.size()));
    }
    return b;
}
