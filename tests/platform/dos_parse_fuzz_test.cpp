// The parsers of outside input in the DOSCALLS layer: the MERVO_DRIVES value, lines of
// /proc/self/mountinfo and the stored attribute value. Known cases first, then
// deterministic pseudo-random inputs, each in a buffer of exactly its size so that the
// sanitizers catch any read past it.
#include "platform/dos_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// xorshift32: the same inputs on every run.
struct Rand {
    // The seed must not be zero: xorshift turns zero into zero, and text() would then return only
    // empty strings.
    uint32_t x = 0x2545F491;
    uint32_t next()
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
    // A string of up to `max` bytes, mostly from `alphabet`, sometimes any byte.
    std::string text(const char *alphabet, size_t max)
    {
        // The length runs from 0 to max inclusive, so empty input turns up as well. The alphabet
        // must hold at least one character, because its length is a divisor below.
        size_t len = next() % (max + 1);
        size_t n = std::strlen(alphabet);
        std::string s;
        for (size_t i = 0; i < len; i++) {
            uint32_t r = next();
            // One draw does two jobs: its remainder by 5 picks the branch and its bits from 8 up
            // pick the byte. With the alphabet "ab.*?", 0x0A05 is divisible by 5 and gives the raw
            // byte 0x0A, while 0x0301 is not and gives index 3, '*'.
            s += (r % 5 == 0) ? static_cast<char>(r >> 8) : alphabet[(r >> 8) % n];
        }
        return s;
    }
};

bool parse_stored_exact(const std::string &value, uint16_t *bits, int64_t *sec, long *nsec)
{
    // The string's own buffer has a NUL after the data, which would hide a read one past the end;
    // this copy has none. An empty value still gets one byte, but the size passed on stays 0.
    std::unique_ptr<char[]> exact(new char[value.size() ? value.size() : 1]);
    std::memcpy(exact.get(), value.data(), value.size());
    return dos_parse_stored_attr(exact.get(), value.size(), bits, sec, nsec);
}

} // namespace

TEST(DosParsers, MountInfoLinesGiveMountPointTypeAndSource)
{
    // The number of fields before the lone "-" varies, so type and source are found from that
    // separator. A three-digit octal escape is decoded (\040 becomes a blank); one with two
    // digits, or one above a byte's range such as \777, stays as written.
    static const struct {
        const char *line;
        bool ok;
        const char *point, *type, *source;
    } CASES[] = {
        {"22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw", true, "/", "ext4", "/dev/sda1"},
        {"30 22 0:5 / /proc rw - proc proc rw", true, "/proc", "proc", "proc"},
        {"40 22 0:9 / /mnt/my\\040disk rw a:1 b:2 - vfat /dev/sdb1 rw", true, "/mnt/my disk",
         "vfat", "/dev/sdb1"},
        {"41 22 0:9 / /mnt/x\\04 rw - tmpfs none rw", true, "/mnt/x\\04", "tmpfs", "none"},
        {"41 22 0:9 / /mnt/x\\777 rw - tmpfs none rw", true, "/mnt/x\\777", "tmpfs", "none"},
        {"30 22 0:5 / /proc rw - proc", false, "", "", ""},  // no source
        {"30 22 0:5 / /proc rw proc proc rw", false, "", "", ""}, // no separator
        {"30 22 0:5 /", false, "", "", ""},
        {"", false, "", "", ""},
        {"- - - - - - -", false, "", "", ""},
    };
    for (const auto &c : CASES) {
        DosMount m;
        EXPECT_EQ(dos_parse_mount_line(c.line, &m), c.ok) << c.line;
        // Expectations do not stop the test, so the fields are compared only after a parse that
        // succeeded. This call refills the same m, so a parser that appended to old contents would
        // fail here.
        if (c.ok && dos_parse_mount_line(c.line, &m)) {
            EXPECT_EQ(m.point, c.point) << c.line;
            EXPECT_EQ(m.type, c.type) << c.line;
            EXPECT_EQ(m.source, c.source) << c.line;
        }
    }
}

TEST(DosParsers, StoredAttributeValuesMustBeExact)
{
    static const struct {
        const char *value;
        // An explicit size lets a row carry NUL bytes, where strlen would stop. NULs are accepted
        // only at the end: "2 5 7" plus two of them is 7 bytes and passes.
        size_t size; // 0: strlen
        bool ok;
        uint16_t bits;
        int64_t sec;
        long nsec;
    } CASES[] = {
        {"34 1600000000 123456789", 0, true, 34, 1600000000, 123456789},
        {"0 -86400 0", 0, true, 0, -86400, 0},
        {"2 5 7\0\0", 7, true, 2, 5, 7},                        // trailing NULs
        {"2 5 7 ", 0, false, 0, 0, 0},                          // trailing blank
        {"2  5 7", 0, false, 0, 0, 0},
        {"65536 5 7", 0, false, 0, 0, 0},                       // bits out of range
        {"2 99999999999999999999 7", 0, false, 0, 0, 0},        // seconds overflow
        {"2 5 1000000000", 0, false, 0, 0, 0},                  // ten digits of nanoseconds
        {"2 -5", 0, false, 0, 0, 0},
        {"-2 5 7", 0, false, 0, 0, 0},
        {"+2 5 7", 0, false, 0, 0, 0},
        {"2 5 7x", 0, false, 0, 0, 0},
        {"2 5\0 7", 5, false, 0, 0, 0},
        {"", 0, false, 0, 0, 0},
        {"\xFF\x01zz", 0, false, 0, 0, 0},
    };
    for (const auto &c : CASES) {
        std::string v(c.value, c.size ? c.size : std::strlen(c.value));
        // No accepted row expects these values, so a parser that returns true without storing a
        // result is caught.
        uint16_t bits = 0xFFFF;
        int64_t sec = -1;
        long nsec = -1;
        EXPECT_EQ(parse_stored_exact(v, &bits, &sec, &nsec), c.ok) << '"' << v << '"';
        if (c.ok) {
            EXPECT_EQ(bits, c.bits) << v;
            EXPECT_EQ(sec, c.sec) << v;
            EXPECT_EQ(nsec, c.nsec) << v;
        }
    }
}

TEST(DosParsers, DriveMapEntriesWithLabelsAndMalformedOnes)
{
    static const struct {
        const char *map;
        // 1 as soon as one entry is refused, whether or not another was kept. Empty entries
        // between semicolons are not refused, and a root need not exist.
        int rc;
        // Index from A = 0, so C is 2; -1 where no drive may be mapped.
        int drive;
        const char *root, *label;
    } CASES[] = {
        {"C=/", 0, 2, "/", ""},
        {"d=/:DATA", 0, 3, "/", "DATA"},
        {"E=/nonexistent-mervo-dir/sub/:X", 0, 4, "/nonexistent-mervo-dir/sub", "X"},
        {"C=/;;;", 0, 2, "/", ""},
        {"C=relative;D=/", 1, 3, "/", ""},
        {"1=/;C=/", 1, 2, "/", ""},
        {"C/;D=/", 1, 3, "/", ""},
        {"C=", 1, -1, "", ""},
        {"C=:LBL", 1, -1, "", ""},
    };
    for (const auto &c : CASES) {
        DosDrive drives[26];
        EXPECT_EQ(dos_parse_drive_map(c.map, drives), c.rc) << c.map;
        int mapped = 0;
        // Counting all 26 shows that a refused entry left nothing behind: "C=relative;D=/" must
        // map D alone.
        for (const auto &d : drives)
            mapped += d.mapped;
        if (c.drive < 0) {
            EXPECT_EQ(mapped, 0) << c.map;
            continue;
        }
        EXPECT_EQ(mapped, 1) << c.map;
        EXPECT_TRUE(drives[c.drive].mapped) << c.map;
        EXPECT_EQ(drives[c.drive].root, c.root) << c.map;
        EXPECT_EQ(drives[c.drive].label, c.label) << c.map;
    }
}

TEST(DosParsersFuzz, RandomInputsAreParsedOrRefusedSafely)
{
    // One generator feeds every parser in turn, so adding or removing a draw changes all later
    // inputs.
    Rand r;
    for (int i = 0; i < 4000; i++) {
        std::string line = r.text("0123456789 :/-\\abcdefrw,shared", 120);
        DosMount m;
        if (dos_parse_mount_line(line, &m)) {
            EXPECT_FALSE(m.point.empty()) << line;
        }

        std::string value = r.text("0123456789 -\0", 30);
        // Left unset on purpose to be read only after a successful parse.
        uint16_t bits;
        int64_t sec;
        long nsec;
        if (parse_stored_exact(value, &bits, &sec, &nsec)) {
            EXPECT_LT(nsec, 1000000000L) << value;
        }

        std::string map = r.text("CDcz=/:;.tmp\\ LBL", 40);
        DosDrive drives[26];
        int rc = dos_parse_drive_map(map, drives);
        EXPECT_TRUE(rc == 0 || rc == 1) << map;
        for (const auto &d : drives) {
            if (d.mapped) {
                ASSERT_FALSE(d.root.empty()) << map;
                EXPECT_EQ(d.root[0], '/') << map;
                EXPECT_EQ(d.cur_host, d.root) << map;
            }
        }

        // Few letters and many wildcards make partial matches frequent. A random NUL ends the name
        // or pattern early, since both are passed as C strings.
        std::string name = r.text("ab.*?", 24), pattern = r.text("ab.*?", 12);
        static_cast<void>(dos_match_pattern(name.c_str(), pattern.c_str())); // must only not crash
    }
}
