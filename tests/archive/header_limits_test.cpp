// Damaged headers built on purpose: for each length and offset a reader takes from an
// archive, a real archive patched so that the field lies exactly at its limit, and one past
// it. Each row names the check it pins and gives the member list (or the refusal) that must
// result. A check that is removed or off by one reads wrong bytes that still lie inside the
// archive, so only the exact member list shows it.
#include "archive/archive_builder.h"
#include "archive/reader.h"
#include "platform/build.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads the top level of an exact-size copy of the archive, straight from the buffer and
// through the windows a file is read with; the two must agree. Returns "rc:" and the
// members as NAME, NAME/ (directory), with "=size" when `sizes` is set.
std::string listing(int kind, const Bytes &archive, bool sizes = false)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[archive.size() ? archive.size() : 1]);
    if (!archive.empty())
        std::memcpy(exact.get(), archive.data(), archive.size());
    std::string texts[2];
    for (int as_file = 0; as_file < 2; ++as_file) {
        std::vector<ArcMember> out;
        arc.arc_buffer_as_file = as_file != 0;
        int r = arc_read_buffer(kind, exact.get(), archive.size(), "\\*.*", out);
        arc.arc_buffer_as_file = false;
        texts[as_file] = std::to_string(r) + ":";
        for (const ArcMember &m : out) {
            texts[as_file] += " " + m.name + ((m.attr & 0x10) ? "/" : "");
            if (sizes)
                texts[as_file] += "=" + std::to_string(m.size);
        }
    }
    EXPECT_EQ(texts[0], texts[1]) << "read from the buffer and read as a file";
    return texts[0];
}

uint16_t get16(const Bytes &b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t get32(const Bytes &b, size_t at)
{
    return get16(b, at) | (static_cast<uint32_t>(get16(b, at + 2)) << 16);
}

struct LimitCase {
    std::string check;
    int kind;
    Bytes archive;
    std::string expected;
};

void run_cases(const std::vector<LimitCase> &cases, bool sizes = false)
{
    for (const LimitCase &c : cases)
        EXPECT_EQ(listing(c.kind, c.archive, sizes), c.expected) << c.check;
}

// ---- ZIP ----

std::vector<ZipMember> zip_names(std::initializer_list<const char *> names)
{
    std::vector<ZipMember> out;
    for (const char *n : names)
        out.push_back({.name = n});
    return out;
}

// Where the end record of a ZIP with an archive comment of `comment` bytes starts.
size_t zip_eocd(const Bytes &b, size_t comment = 0)
{
    return b.size() - 22 - comment;
}

// The offsets of the central-directory records of a ZIP without a stub, ZIP64 records or
// an archive comment.
std::vector<size_t> zip_records(const Bytes &b)
{
    std::vector<size_t> out;
    size_t at = get32(b, zip_eocd(b) + 16);
    while (at + 46 <= b.size() && get32(b, at) == 0x02014B50) {
        out.push_back(at);
        at += 46 + get16(b, at + 28) + get16(b, at + 30) + get16(b, at + 32);
    }
    return out;
}

// A ZIP of `members` whose last central record is patched: the 16-bit field at `field`
// of that record gets `delta` added.
Bytes zip_last_record_grown(size_t field, int delta, const std::vector<ZipMember> &members)
{
    Bytes b = zip_archive(members);
    size_t last = zip_records(b).back();
    put16(b, last + field, static_cast<uint16_t>(get16(b, last + field) + delta));
    return b;
}

// An end record inside a comment: 22 bytes whose directory offset lies far outside the
// file, so that a reader that takes it fails, with `comment_len` as its comment length.
std::string false_end_record(uint16_t comment_len)
{
    Bytes r;
    put32(r, 0, 0x06054B50);
    put16(r, 8, 1);
    put16(r, 10, 1);
    put32(r, 12, 46);
    put32(r, 16, 0x7FFFFF00);
    put16(r, 20, comment_len);
    return std::string(r.begin(), r.end());
}

// The two-member ZIP64 archive of the tests with an archive comment of `comment` bytes.
Bytes zip64_with_comment(size_t comment)
{
    std::vector<ZipMember> m = {{.name = "BIG.ISO", .size = 5ull << 30, .zip64_size = true},
                                {.name = "SMALL.TXT", .size = 3}};
    return zip_archive(m, {.comment = std::string(comment, 'c'), .zip64_end = true});
}

// Where the ZIP64 end record of a ZIP64 archive without a comment starts.
size_t zip64_record(const Bytes &b)
{
    return zip_eocd(b) - 20 - 56;
}

TEST(ArchiveHeaderLimits, ZipEndRecordAndDirectoryOffsets)
{
    const std::vector<ZipMember> abc = zip_names({"A", "B", "C"});
    std::vector<LimitCase> cases;

    // The file must hold an end record: 22 bytes do, 21 do not.
    cases.push_back({"end record of exactly 22 bytes", ARC_KIND_ZIP, zip_archive({}), "-19:"});
    Bytes short_end = zip_archive({});
    short_end.pop_back();
    cases.push_back({"end record one byte short", ARC_KIND_ZIP, short_end, "-20:"});
    cases.push_back({"end record two bytes short", ARC_KIND_ZIP,
                     Bytes(short_end.begin(), short_end.end() - 1), "-20:"});
    cases.push_back({"an empty file", ARC_KIND_ZIP, Bytes{}, "-20:"});

    // The search reaches back over the longest comment exactly.
    cases.push_back({"comment of 65535 bytes", ARC_KIND_ZIP,
                     zip_archive(abc, {.comment = std::string(65535, 'c')}), "0: A B C"});

    // A record whose comment ends with the file is taken; a false one nearer the end whose
    // comment length is one past the file's end is not.
    cases.push_back({"false end record whose comment would end one past the file", ARC_KIND_ZIP,
                     zip_archive(abc, {.comment = "xyz" + false_end_record(1)}), "0: A B C"});
    cases.push_back({"false end record whose comment ends with the file", ARC_KIND_ZIP,
                     zip_archive(abc, {.comment = "xyz" + false_end_record(0)}), "-20:"});
    cases.push_back({"false end record in the middle of the comment", ARC_KIND_ZIP,
                     zip_archive(abc, {.comment = false_end_record(0) + "xyz"}), "0: A B C"});
    // Without a record that ends with the file, the last one is taken.
    Bytes appended = zip_archive(abc);
    appended.push_back('!');
    cases.push_back({"a byte appended behind the end record", ARC_KIND_ZIP, appended, "0: A B C"});

    // The directory may start right at the end records (no member) but not one behind.
    Bytes at_end = zip_archive({{.name = "A"}});
    size_t e = zip_eocd(at_end);
    put32(at_end, e + 12, 0);
    put32(at_end, e + 16, static_cast<uint32_t>(e));
    cases.push_back({"directory offset at the end record", ARC_KIND_ZIP, at_end, "-19:"});
    Bytes past_end = at_end;
    put32(past_end, e + 16, static_cast<uint32_t>(e + 1));
    cases.push_back({"directory offset one behind the end record", ARC_KIND_ZIP, past_end, "-20:"});

    // The offset is moved by a stub's length only when a whole header fits in the stored
    // size: the last bytes before the end record start like a header in both rows.
    for (size_t size : {45, 46}) {
        std::string extra = std::string("PK\x01\x02", 4) + std::string(size - 4, '\0');
        Bytes b = zip_archive({{.name = "A", .extra = extra}});
        put32(b, zip_eocd(b) + 12, static_cast<uint32_t>(size));
        cases.push_back({size == 45 ? "directory size one short of a header is not moved"
                                    : "directory size of one header is moved to that header",
                         ARC_KIND_ZIP, b, size == 45 ? "0: A" : "-19:"});
    }
    run_cases(cases);
}

TEST(ArchiveHeaderLimits, Zip64EndRecords)
{
    std::vector<LimitCase> cases;
    // The locator lies in front of the end record, inside the searched tail or in front of
    // it when the comment is long.
    cases.push_back({"locator at the start of the searched tail", ARC_KIND_ZIP,
                     zip64_with_comment(65515), "0: BIG.ISO=5368709120 SMALL.TXT=3"});
    cases.push_back({"locator one byte in front of the searched tail", ARC_KIND_ZIP,
                     zip64_with_comment(65516), "0: BIG.ISO=5368709120 SMALL.TXT=3"});
    cases.push_back({"locator in front of the tail behind the longest comment", ARC_KIND_ZIP,
                     zip64_with_comment(65535), "0: BIG.ISO=5368709120 SMALL.TXT=3"});

    // A pointer behind the locator is not followed: a record planted in the comment is
    // passed over for the one right in front of the locator.
    {
        std::string planted(56, '\0');
        Bytes r;
        put32(r, 0, 0x06064B50);
        put64(r, 40, 46);
        put64(r, 48, 0x7FFFFFFF00ull);
        std::memcpy(planted.data(), r.data(), r.size());
        std::vector<ZipMember> m = zip_names({"A", "B"});
        Bytes b = zip_archive(m, {.comment = planted, .zip64_end = true});
        size_t locator = zip_eocd(b, 56) - 20;
        put64(b, locator + 8, zip_eocd(b, 56) + 22);
        cases.push_back({"ZIP64 pointer behind the locator", ARC_KIND_ZIP, b, "0: A=10 B=10"});
        Bytes at_locator = b;
        put64(at_locator, locator + 8, locator);
        cases.push_back({"ZIP64 pointer at the locator", ARC_KIND_ZIP, at_locator, "0: A=10 B=10"});
    }

    // The record right in front of the locator, at the file's very start.
    Bytes empty64 = zip_archive({}, {.zip64_end = true});
    put64(empty64, 56 + 8, 0x7FFFFFFF);
    cases.push_back({"ZIP64 record at the file's start found in front of the locator",
                     ARC_KIND_ZIP, empty64, "-19:"});
    Bytes no_record = empty64;
    no_record[0] = 'X';
    cases.push_back({"locator without a ZIP64 record and a saturated offset", ARC_KIND_ZIP,
                     no_record, "-20:"});

    // 64-bit directory fields that wrap around when added.
    Bytes b = zip_archive(zip_names({"A", "B"}), {.zip64_end = true});
    size_t z = zip64_record(b);
    Bytes wrapped_offset = b;
    put64(wrapped_offset, z + 48, ~0ull);
    cases.push_back({"ZIP64 directory offset that wraps past the end", ARC_KIND_ZIP,
                     wrapped_offset, "-20:"});
    // A size that wraps would move the offset into the ZIP64 record itself, where a header
    // signature is planted in its disk numbers.
    Bytes wrapped_size = b;
    put64(wrapped_size, z + 40, 0ull - 16);
    put32(wrapped_size, z + 16, 0x02014B50);
    cases.push_back({"ZIP64 directory size that wraps past the start", ARC_KIND_ZIP,
                     wrapped_size, "0: A=10 B=10"});
    run_cases(cases, true);
}

TEST(ArchiveHeaderLimits, ZipCentralRecords)
{
    const std::vector<ZipMember> abc = zip_names({"A", "B", "C"});
    std::vector<LimitCase> cases;
    // The last record ends exactly where the end records begin; one byte more of its name,
    // extra field or comment runs into them, and the list ends in front of it.
    cases.push_back({"last record ending at the end records", ARC_KIND_ZIP, zip_archive(abc),
                     "0: A B C"});
    cases.push_back({"name length one past the directory", ARC_KIND_ZIP,
                     zip_last_record_grown(28, 1, abc), "0: A B"});
    cases.push_back({"extra field length one past the directory", ARC_KIND_ZIP,
                     zip_last_record_grown(30, 1, abc), "0: A B"});
    cases.push_back({"comment length one past the directory", ARC_KIND_ZIP,
                     zip_last_record_grown(32, 1, abc), "0: A B"});
    // Each length moves the walk on to the next record.
    cases.push_back({"records with extra fields and comments", ARC_KIND_ZIP,
                     zip_archive({{.name = "A", .extra = std::string("UT\x01\x00\x07", 5),
                                   .comment = "first"},
                                  {.name = "B", .comment = "x"},
                                  {.name = "C", .extra = std::string("UT\x00\x00", 4)}}),
                     "0: A B C"});
    cases.push_back({"a comment length one short", ARC_KIND_ZIP,
                     [] {
                         Bytes b = zip_archive({{.name = "A", .comment = "first"},
                                                {.name = "B"}});
                         put16(b, zip_records(b)[0] + 32, 4);
                         return b;
                     }(),
                     "0: A"});
    cases.push_back({"a name length of 0 names nothing", ARC_KIND_ZIP,
                     zip_last_record_grown(28, -1, abc), "0: A B"});
    run_cases(cases);
}

// A directory longer than the tail and one read-ahead window together. The first name's
// length moves the records against the end of the first window, the comment's length moves
// them against the start of the tail: over one record's length of both, a record header or
// name straddles each boundary at each of its bytes. Every member is listed, read from the
// buffer or as a file.
TEST(ArchiveHeaderLimits, ZipDirectoryAcrossTheWindowsAndTheTail)
{
    const size_t record = 46 + 10;
    for (size_t shift = 0; shift <= record; ++shift) {
        std::vector<ZipMember> members = {{.name = std::string(shift + 1, 'F'), .packed = 0}};
        for (int i = 1; i < 3000; ++i) {
            // The last letter differs from the one before, so that a byte left over from
            // the previous name shows.
            char name[16];
            std::snprintf(name, sizeof name, "M%05d.TX%c", i, 'A' + i % 26);
            members.push_back({.name = name, .packed = 0});
        }
        Bytes b = zip_archive(members, {.comment = std::string(shift, 'c')});
        ASSERT_GT(b.size() - get32(b, zip_eocd(b, shift) + 16), 65536u + 65557u + record);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size()]);
        std::memcpy(exact.get(), b.data(), b.size());
        for (bool as_file : {false, true}) {
            std::vector<ArcMember> out;
            arc.arc_buffer_as_file = as_file;
            int r = arc_read_buffer(ARC_KIND_ZIP, exact.get(), b.size(), "\\*.*", out);
            arc.arc_buffer_as_file = false;
            std::string what = "shift " + std::to_string(shift) + (as_file ? " as a file" : "");
            EXPECT_EQ(r, 0) << what;
            ASSERT_EQ(out.size(), members.size()) << what;
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i].name, members[i].name) << what;
        }
    }
}

// Every byte of every ZIP signature counts.
TEST(ArchiveHeaderLimits, ZipSignaturesByteByByte)
{
    const Bytes plain = zip_archive(zip_names({"A", "B"}));
    const Bytes z64 = zip_archive(zip_names({"A", "B"}), {.zip64_end = true});
    const size_t second = zip_records(plain)[1];
    static const struct {
        const char *what;
        bool zip64;
        size_t at;  // where the signature starts (SIZE_MAX: the end record)
        const char *expected;
    } sigs[] = {
        {"end record", false, SIZE_MAX, "-20:"},
        {"second directory header", false, 0, "0: A"},
        {"ZIP64 locator", true, 1, "-20:"},
        {"ZIP64 end record", true, 2, "-20:"},
    };
    for (const auto &sig : sigs)
        for (size_t i = 0; i < 4; ++i) {
            Bytes b = sig.zip64 ? z64 : plain;
            size_t at = sig.at == SIZE_MAX ? zip_eocd(b)
                        : sig.at == 0      ? second
                        : sig.at == 1      ? zip_eocd(b) - 20
                                           : zip64_record(b);
            b[at + i] ^= 0x10;
            EXPECT_EQ(listing(ARC_KIND_ZIP, b), sig.expected) << sig.what << " byte " << i;
        }
}

TEST(ArchiveHeaderLimits, ZipExtraFields)
{
    const std::string unknown = "??.txt";
    const std::string japanese = "\u65e5\u672c.txt";
    const std::string field = zip_unicode_path(zip_crc32(unknown), japanese);
    // A field whose size is one byte more than the extra field holds.
    std::string one_past = field;
    one_past[2] = static_cast<char>(one_past[2] + 1);
    // A 64-bit size field of `n` bytes: the size, then filler.
    auto zip64_field = [](size_t n) {
        Bytes f;
        put16(f, 0, 0x0001);
        put16(f, 2, static_cast<uint16_t>(n));
        put64(f, 4, 5ull << 30);
        f.resize(4 + n, 0x11);
        return std::string(f.begin(), f.end());
    };
    const std::string stamp = std::string("UT\x05\x00\x01\x02\x03\x04\x05", 9);
    std::vector<LimitCase> cases = {
        {"Unicode Path field filling the extra field", ARC_KIND_ZIP,
         zip_archive({{.name = unknown, .extra = field}}), "0: " + japanese + "=10"},
        // A longer name in front leaves valid UTF-8 behind the extra field.
        {"Unicode Path field one byte past the extra field", ARC_KIND_ZIP,
         zip_archive({{.name = std::string(80, 'A')}, {.name = unknown, .extra = one_past}}),
         "0: " + std::string(80, 'A') + "=10 " + unknown + "=10"},
        {"ZIP64 size field of 8 bytes", ARC_KIND_ZIP,
         zip_archive({{.name = "BIG", .size = 0xFFFFFFFF, .extra = zip64_field(8) + stamp}}),
         "0: BIG=5368709120"},
        {"ZIP64 size field of 7 bytes", ARC_KIND_ZIP,
         zip_archive({{.name = "BIG", .size = 0xFFFFFFFF, .extra = zip64_field(7) + stamp}}),
         "0: BIG=4294967295"},
        {"ZIP64 size field behind another subfield", ARC_KIND_ZIP,
         zip_archive({{.name = "BIG", .size = 0xFFFFFFFF, .extra = stamp + zip64_field(8)}}),
         "0: BIG=5368709120"},
        {"ZIP64 size field one byte past the extra field", ARC_KIND_ZIP,
         [&] {
             std::string f = zip64_field(8);
             f[2] = 9;
             return zip_archive({{.name = "BIG", .size = 0xFFFFFFFF, .extra = f}});
         }(),
         "0: BIG=4294967295"},
        {"Unicode Path field of another version", ARC_KIND_ZIP,
         zip_archive({{.name = unknown, .extra = zip_unicode_path(zip_crc32(unknown), japanese, 0)}}),
         "0: " + unknown + "=10"},
        {"a size below the saturated value is taken as stored", ARC_KIND_ZIP,
         zip_archive({{.name = "BIG", .size = 0xFFFFFFFE, .extra = zip64_field(8)}}),
         "0: BIG=4294967294"},
    };
    // Each byte of the stored name's CRC-32 counts.
    for (size_t i = 0; i < 4; ++i) {
        std::string stale = field;
        stale[4 + 1 + i] = static_cast<char>(stale[4 + 1 + i] ^ 0x04);
        cases.push_back({"Unicode Path CRC byte " + std::to_string(i), ARC_KIND_ZIP,
                         zip_archive({{.name = unknown, .extra = stale}}), "0: " + unknown + "=10"});
    }
    run_cases(cases, true);
}

// ---- ARC ----

TEST(ArchiveHeaderLimits, ArcHeaders)
{
    const std::vector<ArcMemberDef> three = {{.name = "ONE"}, {.name = "TWO"}, {.name = "THREE"}};
    std::vector<LimitCase> cases;
    // The name field holds 13 bytes; a name that fills it has no NUL.
    cases.push_back({"name filling its 13 bytes", ARC_KIND_ARC,
                     arc_archive({{.name = "ABCDEFGHIJKLM", .packed = 0x41}}), "0: ABCDEFGHIJKLM"});
    // The last header ends with the file; one byte less and it is no header.
    Bytes whole = arc_archive(three, false);
    cases.push_back({"last member ending with the file", ARC_KIND_ARC, whole, "0: ONE TWO THREE"});
    Bytes cut_data = whole;
    cut_data.pop_back();
    cases.push_back({"last member's data one byte short", ARC_KIND_ARC, cut_data,
                     "0: ONE TWO THREE"});
    Bytes cut_header(whole.begin(), whole.begin() + 2 * 35 + 28);
    cases.push_back({"last header one byte short", ARC_KIND_ARC, cut_header, "0: ONE TWO"});
    Bytes old = arc_archive({{.name = "ONE"}, {.name = "OLD", .packed = 0, .method = 1}}, false);
    cases.push_back({"old header of 25 bytes ending with the file", ARC_KIND_ARC, old,
                     "0: ONE OLD"});
    Bytes old_cut(old.begin(), old.end() - 1);
    cases.push_back({"old header one byte short", ARC_KIND_ARC, old_cut, "0: ONE"});
    // A compressed size one too large or too small misses the next header.
    for (int delta : {1, -1}) {
        Bytes b = arc_archive(three);
        put32(b, 35 + 15, get32(b, 35 + 15) + static_cast<uint32_t>(delta));
        cases.push_back({delta > 0 ? "compressed size one too large" : "compressed size one short",
                         ARC_KIND_ARC, b, "0: ONE TWO"});
    }
    // The end header ends the list even with a header behind it.
    Bytes behind_end = arc_archive({{.name = "ONE"}});
    Bytes more = arc_archive({{.name = "LATE"}});
    behind_end.insert(behind_end.end(), more.begin(), more.end());
    cases.push_back({"a header behind the end header", ARC_KIND_ARC, behind_end, "0: ONE"});
    run_cases(cases);
}

// ---- LZH ----

// The offset of the second member of an LZH archive whose first is "GOOD" at `level`.
size_t lzh_second(int level)
{
    switch (level) {
    case 0: return 22 + 4 + 2 + 5;
    case 1: return 22 + 4 + 5 + 5;
    case 2: return 26 + (1 + 4 + 2) + 5;
    default: return 32 + (1 + 4 + 4) + 5;
    }
}

Bytes lzh_two(int level, LzhMember second, bool end = true)
{
    second.level = level;
    return lzh_archive({{.name = "GOOD", .level = level}, second}, end);
}

TEST(ArchiveHeaderLimits, LzhBaseHeaders)
{
    std::vector<LimitCase> cases;
    for (int level : {0, 1}) {
        std::string l = "level " + std::to_string(level) + " ";
        size_t s = lzh_second(level);
        Bytes good = lzh_two(level, {.name = "XY"});
        cases.push_back({(l + "name filling its header"), ARC_KIND_LZH, good,
                         "0: GOOD XY"});
        Bytes longer = good;
        longer[s + 21] = 3;
        cases.push_back({(l + "name length one past its header"), ARC_KIND_LZH, longer,
                         "0: GOOD"});
        Bytes shorter_header = good;
        shorter_header[s] = static_cast<uint8_t>(shorter_header[s] - 1);
        cases.push_back({(l + "header size one short of its name"), ARC_KIND_LZH,
                         shorter_header, "0: GOOD"});
        Bytes cut(good.begin(), good.begin() + static_cast<long>(s + good[s] + 1));
        cases.push_back({(l + "header one byte short of the file's end"), ARC_KIND_LZH,
                         cut, "0: GOOD"});
        Bytes unknown_level = good;
        unknown_level[s + 20] = 4;
        cases.push_back({(l + "followed by a header of level 4"), ARC_KIND_LZH,
                         unknown_level, "0: GOOD"});
    }
    // Level 1: the extended headers count in the packed size, which may hold them exactly.
    Bytes exact = lzh_two(1, {.name = "X", .dir = "D", .packed = 0}, false);
    cases.push_back({"level 1 extended headers filling the packed size", ARC_KIND_LZH, exact,
                     "0: GOOD D/"});
    Bytes packed_short = exact;
    size_t s1 = lzh_second(1);
    put32(packed_short, s1 + 7, get32(packed_short, s1 + 7) - 1);
    cases.push_back({"level 1 packed size one short of the extended headers", ARC_KIND_LZH,
                     packed_short, "0: GOOD"});
    // The extended headers of level 1 may end with the file, not one byte past it.
    Bytes ext_past = exact;
    size_t first = s1 + 22 + 1 + 3;
    put16(ext_past, first, static_cast<uint16_t>(get16(ext_past, first) + 1));
    cases.push_back({"level 1 extended header one byte past the file", ARC_KIND_LZH, ext_past,
                     "0: GOOD"});
    // A header of size 0 ends the list.
    cases.push_back({"a zero header size ends the list", ARC_KIND_LZH,
                     lzh_archive({{.name = "GOOD"}}), "0: GOOD"});
    for (const LimitCase &c : cases)
        EXPECT_EQ(listing(c.kind, c.archive), c.expected) << c.check;
}

TEST(ArchiveHeaderLimits, LzhLevel2And3Headers)
{
    std::vector<LimitCase> cases;
    for (int level : {2, 3}) {
        std::string l = "level " + std::to_string(level) + " ";
        size_t s = lzh_second(level);
        size_t width = level == 2 ? 2 : 4;
        size_t fixed = level == 2 ? 26 : 32;
        size_t total_at = level == 2 ? 0 : 24;
        size_t first_at = level == 2 ? 24 : 28;
        auto put_size = [width](Bytes &b, size_t at, uint32_t v) {
            if (width == 2)
                put16(b, at, static_cast<uint16_t>(v));
            else
                put32(b, at, v);
        };
        auto get_size = [width](const Bytes &b, size_t at) {
            return width == 2 ? get16(b, at) : get32(b, at);
        };
        // The header may end with the file (no data, no end byte), not one byte past it.
        Bytes at_end = lzh_two(level, {.name = "X", .packed = 0}, false);
        cases.push_back({(l + "header ending with the file"), ARC_KIND_LZH, at_end,
                         "0: GOOD X"});
        Bytes past_end = at_end;
        put_size(past_end, s + total_at, get_size(past_end, s + total_at) + 1);
        cases.push_back({(l + "header size one past the file"), ARC_KIND_LZH, past_end,
                         "0: GOOD"});
        // A header of its fixed part only names nothing and is passed over; one byte less
        // is no header.
        Bytes three = lzh_archive({{.name = "GOOD", .level = level},
                                   {.name = "X", .level = level},
                                   {.name = "Z", .level = level}});
        Bytes bare = three;
        size_t chain = get_size(bare, s + total_at) - fixed;
        put_size(bare, s + total_at, static_cast<uint32_t>(fixed));
        put_size(bare, s + first_at, 0);
        put32(bare, s + 7, get32(bare, s + 7) + static_cast<uint32_t>(chain));
        cases.push_back({(l + "header of its fixed part only"), ARC_KIND_LZH, bare,
                         "0: GOOD Z"});
        // With the data one byte longer, the member behind would be in step.
        Bytes below = bare;
        put_size(below, s + total_at, static_cast<uint32_t>(fixed - 1));
        put32(below, s + 7, get32(below, s + 7) + 1);
        cases.push_back({(l + "header one byte short of its fixed part"), ARC_KIND_LZH,
                         below, "0: GOOD"});
        // The extended headers end with the header, not one byte past it. The data byte
        // behind it is 0, so that the name header grown by it would still end the chain.
        Bytes ext_past = three;
        put_size(ext_past, s + first_at, get_size(ext_past, s + first_at) + 1);
        ext_past[s + get_size(ext_past, s + total_at)] = 0;
        cases.push_back({(l + "extended header one byte past the header"), ARC_KIND_LZH,
                         ext_past, "0: GOOD"});
        // An extended header holds at least its type and the next size. The type is 0, so
        // that a header one byte shorter would read as ending the chain.
        Bytes empty_ext = lzh_two(level, {.name = "X", .extra_ext = {{0x00, ""}}});
        cases.push_back({(l + "extended header of its type and next size only"),
                         ARC_KIND_LZH, empty_ext, "0: GOOD X"});
        Bytes tiny = empty_ext;
        put_size(tiny, s + fixed + 1 + 1, static_cast<uint32_t>(width));
        cases.push_back({(l + "extended header one byte short of its next size"),
                         ARC_KIND_LZH, tiny, "0: GOOD"});
        // An extended header is read in front only when it is long: the next one is still
        // found behind it.
        for (size_t size : {4096, 4097}) {
            Bytes big = lzh_two(level, {.name = "X", .dir = "D",
                                        .extra_ext = {{0x3F, std::string(size - 1 - width, 'c')}}});
            cases.push_back({(l + "directory behind an extended header of " +
                              std::to_string(size) + " bytes"),
                             ARC_KIND_LZH, big, "0: GOOD D/"});
        }
    }
    // Level 3 takes its size fields 4 bytes wide; any other width is no header.
    Bytes word = lzh_two(3, {.name = "X"});
    word[lzh_second(3)] = 5;
    cases.push_back({"level 3 with another size width", ARC_KIND_LZH, word, "0: GOOD"});
    Bytes level4 = lzh_two(3, {.name = "X"});
    level4[lzh_second(3) + 20] = 4;
    cases.push_back({"a level 3 header that says level 4", ARC_KIND_LZH, level4, "0: GOOD"});
    for (const LimitCase &c : cases)
        EXPECT_EQ(listing(c.kind, c.archive), c.expected) << c.check;
}

// ---- ZOO ----

// Offsets of a ZOO archive of two members without variable parts.
constexpr size_t ZOO_FIRST = 34;
constexpr size_t ZOO_SECOND = 34 + 56 + 3;

TEST(ArchiveHeaderLimits, ZooHeaderAndEntries)
{
    const Bytes two = zoo_archive({{.name = "A"}, {.name = "B"}});
    std::vector<LimitCase> cases;
    // The archive header is 28 bytes, its tag each of its four bytes.
    cases.push_back({"archive header of 28 bytes", ARC_KIND_ZOO, Bytes(two.begin(), two.begin() + 28),
                     "-19:"});
    cases.push_back({"archive header one byte short", ARC_KIND_ZOO,
                     Bytes(two.begin(), two.begin() + 27), "-20:"});
    for (size_t i = 0; i < 4; ++i) {
        Bytes b = two;
        b[20 + i] ^= 0x01;
        cases.push_back({("archive tag byte " + std::to_string(i)), ARC_KIND_ZOO, b, "-20:"});
        Bytes e = two;
        e[ZOO_SECOND + i] ^= 0x80;
        cases.push_back({("entry tag byte " + std::to_string(i)), ARC_KIND_ZOO, e, "0: A"});
    }
    // The first entry may not lie behind the file's end.
    Bytes first_out = two;
    put32(first_out, 24, static_cast<uint32_t>(two.size() - 55));
    cases.push_back({"first entry one byte past the file", ARC_KIND_ZOO, first_out, "-19:"});
    // The next entry may start right behind this one's 56 bytes, not inside them.
    Bytes packed = two;
    packed.erase(packed.begin() + ZOO_FIRST + 56, packed.begin() + ZOO_FIRST + 59);
    put32(packed, ZOO_FIRST + 6, ZOO_FIRST + 56);
    put32(packed, ZOO_FIRST + 56 + 6, get32(packed, ZOO_FIRST + 56 + 6) - 3);
    cases.push_back({"next entry right behind the entry", ARC_KIND_ZOO, packed, "0: A B"});
    Bytes inside = packed;
    put32(inside, ZOO_FIRST + 6, ZOO_FIRST + 55);
    cases.push_back({"next entry one byte inside the entry", ARC_KIND_ZOO, inside, "0: A"});
    // The short name fills its field up to 13 bytes.
    Bytes full_name = zoo_archive({{.name = "ABCDEFGH.TXT"}});
    full_name[ZOO_FIRST + 38 + 12] = 'X';
    // An entry without a variable part leaves the byte behind the name unused.
    full_name[ZOO_FIRST + 51] = 'Y';
    cases.push_back({"short name filling its 13 bytes", ARC_KIND_ZOO, full_name,
                     "0: ABCDEFGH.TXTX"});
    run_cases(cases);
}

TEST(ArchiveHeaderLimits, ZooVariableParts)
{
    // The long name (11 bytes with its NUL) and the directory (2) behind the two lengths.
    const Bytes b = zoo_archive({{.name = "A.TXT", .long_name = "long a.txt", .dir = "d"}});
    const size_t var_len = ZOO_FIRST + 51;
    ASSERT_EQ(get16(b, var_len), 15u);
    const std::string long_or_short = FAT_BUILD ? "0: A.TXT" : "0: long a.txt";
    static const struct {
        const char *check;
        uint16_t len;
    } lengths[] = {
        {"variable part holding both names", 15},
        {"directory one byte past the variable part", 14},
        {"variable part ending behind the long name", 13},
        {"long name one byte past the variable part", 12},
        {"variable part of the two lengths only", 2},
        {"variable part shorter than the two lengths", 1},
    };
    const std::string expected[] = {"0: d/", long_or_short, long_or_short, "0: A.TXT", "0: A.TXT",
                                    "0: A.TXT"};
    for (size_t i = 0; i < std::size(lengths); ++i) {
        Bytes p = b;
        put16(p, var_len, lengths[i].len);
        EXPECT_EQ(listing(ARC_KIND_ZOO, p), expected[i]) << lengths[i].check;
    }
}

// ---- Names at the entry's limit ----

TEST(ArchiveHeaderLimits, NamesOf255BytesAreKeptAndLongerOnesCut)
{
    static const struct {
        size_t length;
        size_t kept;
    } cases[] = {{254, 254}, {255, 255}, {256, 255}, {300, 255}};
    for (const auto &c : cases) {
        std::string name(c.length, 'n');
        std::vector<std::pair<int, Bytes>> archives = {
            {ARC_KIND_ZIP, zip_archive({{.name = name}})},
            {ARC_KIND_LZH, lzh_archive({{.name = name, .level = 2}})},
            {ARC_KIND_LZH, lzh_archive({{.name = name, .level = 3}})},
        };
        archives.push_back(
            {ARC_KIND_LZH, lzh_archive({{.name = name, .level = 1, .name_in_ext = true}})});
        if (!FAT_BUILD && c.length < 255)
            archives.push_back({ARC_KIND_ZOO, zoo_archive({{.name = "N", .long_name = name}})});
        for (const auto &[kind, archive] : archives)
            EXPECT_EQ(listing(kind, archive), "0: " + std::string(c.kept, 'n'))
                << "kind " << kind << ", a name of " << c.length << " bytes";
    }
}

} // namespace
