// The four archive readers on archives written in the test: the members of each level,
// folding of deeper members into directories, the formats' variants (ZIP comments and
// ZIP64, LZH levels and extended headers, ZOO deleted members and long names), and damaged
// archives that must end the list or fail without reading outside the archive.
#include "archive/archive_builder.h"
#include "archive/reader.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/utext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a reader over an exact-size copy of the archive, so that the sanitizers catch a read
// past its end. Returns "rc:" and the members as NAME, NAME/ (directory) ...
std::string listing(int kind, const Bytes &archive, const char *pattern = "\\*.*",
                    std::vector<ArcMember> *members = nullptr)
{
    // An empty archive still gets one byte, so the reader is handed a real address together with a
    // length of 0.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[archive.size() ? archive.size() : 1]);
    // An empty vector may return a null data pointer, which memcpy must not be given even for a
    // count of 0.
    if (!archive.empty())
        std::memcpy(exact.get(), archive.data(), archive.size());
    // The reader starts from an empty list, so whatever is in it afterwards comes from this one
    // scan, also when the result code is an error.
    std::vector<ArcMember> out;
    int r = arc_read_buffer(kind, exact.get(), archive.size(), pattern, out);
    std::string text = std::to_string(r) + ":";
    for (const ArcMember &m : out)
        text += " " + m.name + ((m.attr & 0x10) ? "/" : "");
    // The caller's list is replaced, not added to, so a test can pass the same vector to several
    // calls and index it from 0 each time.
    if (members)
        *members = out;
    // With no members nothing follows the colon, so a failure reads "-19:" with no blank at the
    // end, while a successful scan reads like "0: DIR/ C.TXT".
    return text;
}

// One row of the level test. The pattern does two jobs: the part up to its last backslash picks
// the level, and the rest filters the names found there. The expected text is in the form
// listing() returns, with members in the order in which they first turn up in the archive.
struct LevelCase {
    const char *what;
    int kind;
    // Held by value, because the builders return temporaries that would be gone once the table is
    // set up.
    Bytes archive;
    const char *pattern;
    const char *expected;
};

// Sets nothing but the name; the other fields keep the defaults of ZipMember. This suits tests
// that look only at names and order.
std::vector<ZipMember> zip_names(std::initializer_list<const char *> names)
{
    std::vector<ZipMember> out;
    for (const char *n : names)
        out.push_back({.name = n});
    return out;
}

TEST(ArchiveReader, ListsTheMembersOfEachLevelAndFoldsDeeperOnes)
{
    static const std::vector<LevelCase> cases = {
        {"zip top", ARC_KIND_ZIP, zip_archive(zip_names({"DIR/A.TXT", "DIR/B.TXT", "C.TXT"})),
         "\\*.*", "0: DIR/ C.TXT"},
        {"zip one level down", ARC_KIND_ZIP,
         zip_archive(zip_names({"DIR/A.TXT", "DIR/B.TXT", "C.TXT"})), "\\DIR\\*.*",
         "0: A.TXT B.TXT"},
        {"directories fold without regard to case", ARC_KIND_ZIP,
         zip_archive(zip_names({"Dir/X", "DIR/Y", "dir/sub/Z"})), "\\*.*", "0: Dir/"},
        {"a level is entered without regard to case", ARC_KIND_ZIP,
         zip_archive(zip_names({"Dir/X", "DIR/Y", "dir/sub/Z"})), "\\DIR\\*.*", "0: X Y sub/"},
        {"non-ASCII directories fold without regard to case", ARC_KIND_ZIP,
         zip_archive(zip_names({"\u00c4RGER/x", "\u00e4rger/y", "\u0391\u0392\u0393/x",
                                "\u03b1\u03b2\u03b3/y"})),
         "\\*.*", "0: \u00c4RGER/ \u0391\u0392\u0393/"},
        {"a code page 437 directory folds with its UTF-8 spelling", ARC_KIND_ZIP,
         zip_archive(zip_names({"\x8eRGER/x", "\u00e4rger/y"})), "\\*.*", "0: \u00c4RGER/"},
        {"a non-ASCII level is entered without regard to case", ARC_KIND_ZIP,
         zip_archive(zip_names({"\u00c4RGER/x", "\u00e4rger/y", "\u00e4rger2/z"})),
         "\\\u00e4rger\\*.*", "0: x y"},
        {"a level is entered where case changes a character's length", ARC_KIND_ZIP,
         zip_archive(zip_names({"\u017fub/x", "sub/y"})), "\\SUB\\*.*", "0: x y"},
        {"the directory's own record names nothing", ARC_KIND_ZIP,
         zip_archive(zip_names({"DIR/", "DIR/A.TXT"})), "\\DIR\\*.*", "0: A.TXT"},
        {"a directory record alone folds", ARC_KIND_ZIP, zip_archive(zip_names({"EMPTY/"})),
         "\\*.*", "0: EMPTY/"},
        {"dotted directories and names with several dots", ARC_KIND_ZIP,
         zip_archive(zip_names({"pkg-1.0/README", "pkg-1.0/src/a.c", "x.tar.gz", "NODOT"})),
         "\\*.*", "0: pkg-1.0/ x.tar.gz NODOT"},
        {"inside a dotted directory", ARC_KIND_ZIP,
         zip_archive(zip_names({"pkg-1.0/README", "pkg-1.0/src/a.c", "pkg-1.01/other"})),
         "\\pkg-1.0\\*.*", "0: README src/"},
        {"a level with no member", ARC_KIND_ZIP, zip_archive(zip_names({"A.TXT"})),
         "\\NONE\\*.*", "-19:"},
        {"doubled separators count once, a leading one is the marked root", ARC_KIND_ZIP,
         zip_archive(zip_names({"/abs//x.txt", "a\\b.txt"})), "\\*.*", "0: </>/ a/"},
        {"a '[' without ']' in the last part counts as a match", ARC_KIND_ZIP,
         zip_archive(zip_names({"A.TXT", "B.TXT"})), "\\[AB", "0: A.TXT B.TXT"},
        {"a set in the last part", ARC_KIND_ZIP, zip_archive(zip_names({"A.TXT", "B.TXT", "C.TXT"})),
         "\\[AC].TXT", "0: A.TXT C.TXT"},
        {"a directory named with a bracket is entered literally", ARC_KIND_ZIP,
         zip_archive(zip_names({"[AB/X", "Y"})), "\\[AB\\*.*", "0: X"},
        {"arc", ARC_KIND_ARC,
         arc_archive({{.name = "ONE.TXT"}, {.name = "TWO.DAT"}, {.name = "THREE"}}), "\\*.*",
         "0: ONE.TXT TWO.DAT THREE"},
        {"arc filtered", ARC_KIND_ARC, arc_archive({{.name = "ONE.TXT"}, {.name = "TWO.DAT"}}),
         "\\*.DAT", "0: TWO.DAT"},
        {"arc without the end header", ARC_KIND_ARC,
         arc_archive({{.name = "ONE.TXT"}, {.name = "TWO.DAT"}}, false), "\\*.*",
         "0: ONE.TXT TWO.DAT"},
        {"arc of the oldest stored method", ARC_KIND_ARC,
         arc_archive({{.name = "OLD.TXT", .packed = 9, .method = 1}, {.name = "NEW.TXT"}}),
         "\\*.*", "0: OLD.TXT NEW.TXT"},
        {"lzh level 0", ARC_KIND_LZH,
         lzh_archive({{.name = "A.TXT"}, {.name = "B.TXT"}}), "\\*.*", "0: A.TXT B.TXT"},
        {"lzh level 1 with a directory header", ARC_KIND_LZH,
         lzh_archive({{.name = "MAIN.C", .dir = "SRC", .level = 1}, {.name = "READ.ME", .level = 1}}),
         "\\*.*", "0: SRC/ READ.ME"},
        {"lzh level 1 inside the directory", ARC_KIND_LZH,
         lzh_archive({{.name = "MAIN.C", .dir = "SRC", .level = 1}, {.name = "READ.ME", .level = 1}}),
         "\\SRC\\*.*", "0: MAIN.C"},
        {"lzh level 1 whose first extended header is no directory", ARC_KIND_LZH,
         lzh_archive({{.name = "A.TXT", .level = 1, .extra_ext = {{0x54, "TIME"}}}}), "\\*.*",
         "0: A.TXT"},
        {"lzh level 1 directory behind another extended header", ARC_KIND_LZH,
         lzh_archive({{.name = "A.TXT", .dir = "D1/D2", .level = 1, .extra_ext = {{0x54, "TIME"}}}}),
         "\\D1\\*.*", "0: D2/"},
        {"lzh level 1 name in an extended header", ARC_KIND_LZH,
         lzh_archive({{.name = "LONGER-NAME.TXT", .level = 1, .name_in_ext = true}}), "\\*.*",
         "0: LONGER-NAME.TXT"},
        {"lzh level 2", ARC_KIND_LZH,
         lzh_archive({{.name = "x.c", .dir = "src/lib", .level = 2}, {.name = "top.txt", .level = 2}}),
         "\\*.*", "0: src/ top.txt"},
        {"lzh level 2 two levels down", ARC_KIND_LZH,
         lzh_archive({{.name = "x.c", .dir = "src/lib", .level = 2}, {.name = "top.txt", .level = 2}}),
         "\\src\\lib\\*.*", "0: x.c"},
        {"lzh mixed levels", ARC_KIND_LZH,
         lzh_archive({{.name = "A", .level = 0}, {.name = "B", .level = 1}, {.name = "C", .level = 2},
                      {.name = "D", .level = 3}}),
         "\\*.*", "0: A B C D"},
        {"lzh level 3", ARC_KIND_LZH,
         lzh_archive({{.name = "x.c", .dir = "src/lib", .level = 3}, {.name = "top.txt", .level = 3}}),
         "\\*.*", "0: src/ top.txt"},
        {"lzh level 3 two levels down", ARC_KIND_LZH,
         lzh_archive({{.name = "x.c", .dir = "src/lib", .level = 3}, {.name = "top.txt", .level = 3}}),
         "\\src\\lib\\*.*", "0: x.c"},
        {"lzh level 3 with an extended header longer than a 2-byte size holds", ARC_KIND_LZH,
         lzh_archive({{.name = "big.txt", .level = 3, .extra_ext = {{0x3F, std::string(70000, 'c')}}},
                      {.name = "next.txt", .level = 3}}),
         "\\*.*", "0: big.txt next.txt"},
        {"zoo", ARC_KIND_ZOO, zoo_archive({{.name = "A.TXT"}, {.name = "B.TXT"}}), "\\*.*",
         "0: A.TXT B.TXT"},
        {"zoo without deleted members", ARC_KIND_ZOO,
         zoo_archive({{.name = "OLD.TXT", .deleted = true}, {.name = "NEW.TXT"},
                      {.name = "GONE.TXT", .deleted = true}}),
         "\\*.*", "0: NEW.TXT"},
        {"zoo members stored with a directory fold into it", ARC_KIND_ZOO,
         zoo_archive({{.name = "A.C", .dir = "src"}, {.name = "B.C", .dir = "src/lib"},
                      {.name = "TOP.TXT"}, {.name = "C.C", .dir = "SRC"}}),
         "\\*.*", "0: src/ TOP.TXT"},
        {"zoo inside a directory", ARC_KIND_ZOO,
         zoo_archive({{.name = "A.C", .dir = "src"}, {.name = "B.C", .dir = "src/lib"},
                      {.name = "TOP.TXT"}, {.name = "C.C", .dir = "SRC"}}),
         "\\src\\*.*", "0: A.C lib/ C.C"},
        {"zoo two levels down", ARC_KIND_ZOO,
         zoo_archive({{.name = "A.C", .dir = "src"}, {.name = "B.C", .dir = "src/lib"}}),
         "\\src\\lib\\*.*", "0: B.C"},
        {"zoo of deleted members only", ARC_KIND_ZOO,
         zoo_archive({{.name = "OLD.TXT", .deleted = true}}), "\\*.*", "-19:"},
    };
    for (const LevelCase &c : cases)
        EXPECT_EQ(listing(c.kind, c.archive, c.pattern), c.expected)
            << c.what << " with " << c.pattern;
}

TEST(ArchiveReader, TakesTheFieldsOfEachFormat)
{
    std::vector<ArcMember> m;
    listing(ARC_KIND_ZIP,
            zip_archive({{.name = "F", .size = 1234, .date = 0x5B3C, .time = 0x7A5D}}), "\\*.*", &m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].size, 1234);
    EXPECT_EQ(m[0].date, 0x5B3C);
    EXPECT_EQ(m[0].time, 0x7A5D);
    EXPECT_EQ(m[0].attr, 0x20);

    listing(ARC_KIND_ARC, arc_archive({{.name = "F", .size = 77, .date = 0x1111, .time = 0x2222}}),
            "\\*.*", &m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].size, 77);
    EXPECT_EQ(m[0].date, 0x1111);
    EXPECT_EQ(m[0].time, 0x2222);
    EXPECT_EQ(m[0].attr, 0);

    listing(ARC_KIND_LZH, lzh_archive({{.name = "F", .size = 99, .date = 0x3333, .time = 0x4444,
                                        .level = 1}}), "\\*.*", &m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].size, 99);
    EXPECT_EQ(m[0].date, 0x3333);
    EXPECT_EQ(m[0].time, 0x4444);
    EXPECT_EQ(m[0].attr, 0x20);

    // Levels 2 and 3 keep seconds since 1970, shown in local time like a disk file's time.
    for (int level : {2, 3}) {
        listing(ARC_KIND_LZH,
                lzh_archive({{.name = "F", .size = 5, .unix_time = 1500000000, .level = level}}),
                "\\*.*", &m);
        ASSERT_EQ(m.size(), 1u) << "level " << level;
        uint16_t date = 0, time = 0;
        dos_pack_unix_time(1500000000, &date, &time);
        EXPECT_EQ(m[0].date, date) << "level " << level;
        EXPECT_EQ(m[0].time, time) << "level " << level;
        EXPECT_EQ(m[0].size, 5) << "level " << level;
        EXPECT_EQ(fdate_year(m[0].date), 2017) << "level " << level;
    }

    listing(ARC_KIND_ZOO, zoo_archive({{.name = "F", .size = 55, .date = 0x5555, .time = 0x6666}}),
            "\\*.*", &m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].size, 55);
    EXPECT_EQ(m[0].date, 0x5555);
    EXPECT_EQ(m[0].time, 0x6666);
    EXPECT_EQ(m[0].attr, 0);

    // A folded directory has no size; its date is that of the member that made it.
    listing(ARC_KIND_ZIP, zip_archive({{.name = "D/F", .size = 9, .date = 0x4321}}), "\\*.*", &m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].attr, 0x10);
    EXPECT_EQ(m[0].size, 0);
    EXPECT_EQ(m[0].date, 0x4321);
}

TEST(ArchiveReader, ZipEndRecordIsFoundBehindAnyComment)
{
    // 65535 is the longest comment that the 16-bit length field of the end record can state, so
    // the real record can lie that far before the end of the file.
    static const size_t lengths[] = {0, 1, 2000, 2027, 3000, 40000, 65535};
    for (size_t n : lengths) {
        // A comment that holds a false end signature must not mislead the search either.
        std::string comment(n, 'c');
        // Only longer comments have room for the false signature at offset 10 with bytes enough
        // behind it to look like a whole record. A search backwards from the end of the file meets
        // it before the real one. Read as a record, its comment length would be two 'c' bytes,
        // 0x6363 or 25443, which fits the bytes left in none of the lengths tested.
        if (n > 30)
            comment.replace(10, 4, "PK\x05\x06");
        ZipOptions o{.comment = comment};
        EXPECT_EQ(listing(ARC_KIND_ZIP, zip_archive(zip_names({"A.TXT", "B/C"}), o)), "0: A.TXT B/")
            << "comment of " << n << " bytes";
    }
}

TEST(ArchiveReader, ZipWithoutEndRecordIsCorrupted)
{
    Bytes good = zip_archive(zip_names({"A.TXT"}));
    static const struct {
        const char *what;
        // Number of leading bytes kept. 21 is one less than the 22 bytes of an end record without
        // comment. The last row's 0 is not used as a length, since its bytes are assigned
        // separately below.
        size_t keep;
    } cases[] = {{"empty file", 0}, {"shorter than the record", 21}, {"end record cut", 0}};
    for (const auto &c : cases) {
        Bytes b(good.begin(), good.begin() + static_cast<long>(c.keep ? c.keep : 0));
        // Cutting 3 bytes leaves the end signature in place but only 19 of the record's 22 bytes,
        // so finding the signature alone must not be enough.
        if (!std::strcmp(c.what, "end record cut"))
            b.assign(good.begin(), good.end() - 3);
        EXPECT_EQ(listing(ARC_KIND_ZIP, b), "-20:") << c.what;
    }
    // Long enough to hold an end record, so here it is the missing signature and not the size that
    // must give -20.
    Bytes text(100, 'x');
    EXPECT_EQ(listing(ARC_KIND_ZIP, text), "-20:");
}

TEST(ArchiveReader, ReadsZip64Records)
{
    std::vector<ArcMember> m;
    // 5 << 30 is 5368709120, more than the 4294967295 that a 32-bit size field can hold, so the
    // right size can come only from the 64-bit field. The small member behind it checks that
    // ordinary sizes still work in the same archive.
    std::vector<ZipMember> members = {{.name = "BIG.ISO", .size = 5ull << 30, .zip64_size = true},
                                      {.name = "SMALL.TXT", .size = 3}};
    EXPECT_EQ(listing(ARC_KIND_ZIP, zip_archive(members, {.zip64_end = true}), "\\*.*", &m),
              "0: BIG.ISO SMALL.TXT");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].size, int64_t{5} << 30);
    EXPECT_EQ(m[1].size, 3);
    // A 64-bit size in an archive without the ZIP64 end records.
    EXPECT_EQ(listing(ARC_KIND_ZIP, zip_archive({members[0]}), "\\*.*", &m), "0: BIG.ISO");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].size, int64_t{5} << 30);
}

TEST(ArchiveReader, ZipBehindAStubIsListed)
{
    std::vector<ZipMember> members = zip_names({"SETUP.INI", "DATA/A.BIN", "DATA/B.BIN"});
    std::vector<ZipMember> big = {{.name = "BIG.ISO", .size = 5ull << 30, .zip64_size = true},
                                  {.name = "DATA/SMALL.TXT", .size = 3}};
    static const size_t stubs[] = {1, 3, 89, 65536};
    for (size_t stub : stubs) {
        // Offsets counted from the archive's start (a stub put in front) or from the file's
        // (a self-extractor whose offsets were adjusted).
        for (bool counted : {false, true}) {
            ZipOptions o{.stub = stub, .stub_counted = counted};
            std::string what = std::to_string(stub) + "-byte stub" + (counted ? " counted" : "");
            EXPECT_EQ(listing(ARC_KIND_ZIP, zip_archive(members, o)), "0: SETUP.INI DATA/") << what;
            EXPECT_EQ(listing(ARC_KIND_ZIP, zip_archive(members, o), "\\DATA\\*.*"),
                      "0: A.BIN B.BIN") << what;
            o.comment = std::string(300, 'c');
            EXPECT_EQ(listing(ARC_KIND_ZIP, zip_archive(members, o)), "0: SETUP.INI DATA/")
                << what << " and a comment";
            ZipOptions z64{.zip64_end = true, .stub = stub, .stub_counted = counted};
            std::vector<ArcMember> m;
            EXPECT_EQ(listing(ARC_KIND_ZIP, zip_archive(big, z64), "\\*.*", &m),
                      "0: BIG.ISO DATA/") << what << " ZIP64";
            ASSERT_EQ(m.size(), 2u) << what;
            EXPECT_EQ(m[0].size, int64_t{5} << 30) << what;
        }
    }
    // An empty archive behind a stub has no member, and is no damaged one.
    EXPECT_EQ(listing(ARC_KIND_ZIP, zip_archive({}, {.stub = 89})), "-19:");
}

// A stored name and the UTF-8 text it lists as.
struct NameCase {
    const char *what;
    int kind;
    Bytes archive;
    std::string expected;  // the listing, as listing() writes it
};

// A ZIP of one member: its stored name, bit 11 or not, and its central-directory extra field.
Bytes zip_one(const std::string &name, bool utf8, const std::string &extra = {})
{
    return zip_archive({{.name = name, .utf8 = utf8, .extra = extra}});
}

TEST(ArchiveReader, ZipCrcOfTheTestsIsTheStandardOne)
{
    EXPECT_EQ(zip_crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(zip_crc32(""), 0u);
}

TEST(ArchiveReader, MemberNamesBecomeUtf8Text)
{
    const std::string cp437 = "M\x81ller.txt";  // u diaeresis in code page 437
    const std::string unknown = "??.txt";       // what a tool stores for unmapped characters
    const std::string japanese = "\u65e5\u672c.txt";
    const std::string muller = "M\u00fcller.txt";
    // A field with the right CRC, and the same field whose size runs past the extra field.
    const std::string good = zip_unicode_path(zip_crc32(unknown), japanese);
    const std::string truncated = good.substr(0, 2) + std::string("\x40\x00", 2) + good.substr(4);
    // Another subfield (a time stamp) in front of the Unicode Path field.
    const std::string stamp = std::string("UT\x05\x00\x01\x00\x00\x00\x00", 9);
    const std::vector<NameCase> cases = {
        {"zip bit 11 Latin", ARC_KIND_ZIP,
         zip_one("M\u00fcller \u2013 R\u00e9sum\u00e9.txt", true),
         "0: M\u00fcller \u2013 R\u00e9sum\u00e9.txt"},
        {"zip bit 11 Japanese", ARC_KIND_ZIP, zip_one(japanese, true), "0: " + japanese},
        {"zip bit 11 emoji", ARC_KIND_ZIP, zip_one("\U0001F600.txt", true), "0: \U0001F600.txt"},
        {"zip bit 11 keeps bytes that are not UTF-8 as stored", ARC_KIND_ZIP, zip_one(cp437, true),
         "0: " + cp437},
        {"zip bit 11 wins over a Unicode Path field", ARC_KIND_ZIP,
         zip_one(unknown, true, good), "0: " + unknown},
        {"zip code page 437 name", ARC_KIND_ZIP, zip_one(cp437, false), "0: " + muller},
        {"zip code page 437 box and Greek glyphs", ARC_KIND_ZIP, zip_one("\xc9\xcd\xe0\xe1", false),
         "0: \u2554\u2550\u03b1\u00df"},
        {"zip valid UTF-8 without bit 11", ARC_KIND_ZIP, zip_one(muller, false), "0: " + muller},
        {"zip Unicode Path field of the stored name", ARC_KIND_ZIP,
         zip_one(cp437, false, zip_unicode_path(zip_crc32(cp437), muller)), "0: " + muller},
        {"zip Unicode Path field in place of an unknown name", ARC_KIND_ZIP,
         zip_one(unknown, false, good), "0: " + japanese},
        {"zip Unicode Path field behind another subfield", ARC_KIND_ZIP,
         zip_one(unknown, false, stamp + good), "0: " + japanese},
        {"zip Unicode Path field with a wrong CRC", ARC_KIND_ZIP,
         zip_one(unknown, false, zip_unicode_path(zip_crc32(unknown) ^ 1, japanese)),
         "0: " + unknown},
        {"zip Unicode Path field with a wrong CRC falls back to code page 437", ARC_KIND_ZIP,
         zip_one(cp437, false, zip_unicode_path(zip_crc32(cp437) + 1, "Mueller.txt")),
         "0: " + muller},
        {"zip Unicode Path field of another version", ARC_KIND_ZIP,
         zip_one(unknown, false, zip_unicode_path(zip_crc32(unknown), japanese, 2)),
         "0: " + unknown},
        {"zip Unicode Path field holding no UTF-8", ARC_KIND_ZIP,
         zip_one(unknown, false, zip_unicode_path(zip_crc32(unknown), cp437)), "0: " + unknown},
        {"zip Unicode Path field without a name", ARC_KIND_ZIP,
         zip_one(unknown, false, zip_unicode_path(zip_crc32(unknown), "")), "0: " + unknown},
        // A longer member in front leaves valid UTF-8 where a read past the field would go.
        {"zip Unicode Path field running past the extra field", ARC_KIND_ZIP,
         zip_archive({{.name = std::string(80, 'A')},
                      {.name = unknown, .extra = truncated}}),
         "0: " + std::string(80, 'A') + " " + unknown},
        {"zip Unicode Path field shorter than its fixed part", ARC_KIND_ZIP,
         zip_one(unknown, false, good.substr(0, 2) + std::string("\x03\x00\x01\x00\x00", 5)),
         "0: " + unknown},
        {"zip extra field shorter than a subfield header", ARC_KIND_ZIP,
         zip_one(unknown, false, std::string("\x75\x70\x09", 3)), "0: " + unknown},
        {"zip Unicode Path field may hold a directory", ARC_KIND_ZIP,
         zip_one("D/" + unknown, false,
                 zip_unicode_path(zip_crc32("D/" + unknown), "\u00c4/" + japanese)),
         "0: \u00c4/"},
        {"lzh level 0 UTF-8", ARC_KIND_LZH, lzh_archive({{.name = muller}}), "0: " + muller},
        {"lzh level 0 code page 437", ARC_KIND_LZH, lzh_archive({{.name = cp437}}),
         "0: " + muller},
        {"lzh level 1 UTF-8 directory", ARC_KIND_LZH,
         lzh_archive({{.name = "a.txt", .dir = "\u65e5\u672c", .level = 1}}), "0: \u65e5\u672c/"},
        {"lzh level 2 code page 437 levels keep their 0xFF separators", ARC_KIND_LZH,
         lzh_archive({{.name = cp437, .dir = "R\x82sum\x82/D\x81", .level = 2}}),
         "0: R\u00e9sum\u00e9/"},
        {"arc UTF-8", ARC_KIND_ARC, arc_archive({{.name = "\u65e5\u672c.TXT"}}),
         "0: \u65e5\u672c.TXT"},
        {"arc code page 437", ARC_KIND_ARC, arc_archive({{.name = "M\x9aLLER.TXT"}}),
         "0: M\u00dcLLER.TXT"},
        {"zoo UTF-8", ARC_KIND_ZOO, zoo_archive({{.name = "\u00c4RGER.TXT"}}),
         "0: \u00c4RGER.TXT"},
        {"zoo code page 437", ARC_KIND_ZOO, zoo_archive({{.name = "\x8eRGER.TXT"}}),
         "0: \u00c4RGER.TXT"},
        {"zoo code page 437 long name", ARC_KIND_ZOO,
         zoo_archive({{.name = "MLLER.TXT", .long_name = cp437}}),
         FAT_BUILD ? "0: MLLER.TXT" : "0: " + muller},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(listing(c.kind, c.archive), c.expected) << c.what;
}

// Names that would lead out of the archive's levels: their "." and ".." parts and their
// root are listed as marked levels that lead only deeper into the archive.
TEST(ArchiveReader, DotPartsAndRootsAreMarkedLevelsInsideTheArchive)
{
    const Bytes zip = zip_archive(zip_names({"../x", "./y", "a/../b", "/abs/z", "..", "\\win\\w",
                                             "../../deep", "c/./d", "...", ".hidden"}));
    const Bytes lzh = lzh_archive({{.name = "x", .dir = "..", .level = 2},
                                   {.name = "y", .dir = "../..", .level = 3},
                                   {.name = "../z", .level = 0}});
    const Bytes zoo = zoo_archive({{.name = "X", .dir = "../up"}, {.name = "Y", .dir = "/abs"}});
    const Bytes arc = arc_archive({{.name = "..\\X"}, {.name = "."}});
    const std::vector<LevelCase> cases = {
        {"zip top", ARC_KIND_ZIP, zip, "\\*.*", "0: <..>/ <.>/ a/ </>/ <..> c/ ... .hidden"},
        {"zip inside ..", ARC_KIND_ZIP, zip, "\\<..>\\*.*", "0: x <..>/"},
        {"zip two .. down", ARC_KIND_ZIP, zip, "\\<..>\\<..>\\*.*", "0: deep"},
        {"zip inside .", ARC_KIND_ZIP, zip, "\\<.>\\*.*", "0: y"},
        {"zip .. in the middle", ARC_KIND_ZIP, zip, "\\a\\<..>\\*.*", "0: b"},
        {"zip . in the middle", ARC_KIND_ZIP, zip, "\\c\\<.>\\*.*", "0: d"},
        {"zip root", ARC_KIND_ZIP, zip, "\\</>\\*.*", "0: abs/ win/"},
        {"zip unmarked .. selects nothing", ARC_KIND_ZIP, zip, "\\..\\*.*", "-19:"},
        {"zip unmarked . selects nothing", ARC_KIND_ZIP, zip, "\\.\\*.*", "-19:"},
        {"lzh top", ARC_KIND_LZH, lzh, "\\*.*", "0: <..>/"},
        {"lzh inside ..", ARC_KIND_LZH, lzh, "\\<..>\\*.*", "0: x <..>/ z"},
        {"zoo top", ARC_KIND_ZOO, zoo, "\\*.*", "0: <..>/ </>/"},
        {"zoo root", ARC_KIND_ZOO, zoo, "\\</>\\*.*", "0: abs/"},
        {"arc", ARC_KIND_ARC, arc, "\\*.*", "0: <..>/ <.>"},
    };
    for (const LevelCase &c : cases)
        EXPECT_EQ(listing(c.kind, c.archive, c.pattern), c.expected)
            << c.what << " with " << c.pattern;
}

TEST(ArchiveReader, CodePage437LevelsAreEnteredByTheirUtf8Names)
{
    Bytes lzh = lzh_archive({{.name = "M\x81ller.txt", .dir = "R\x82sum\x82/D\x81", .level = 2}});
    EXPECT_EQ(listing(ARC_KIND_LZH, lzh, "\\R\u00e9sum\u00e9\\*.*"), "0: D\u00fc/");
    EXPECT_EQ(listing(ARC_KIND_LZH, lzh, "\\R\u00c9SUM\u00c9\\D\u00dc\\*.*"), "0: M\u00fcller.txt");
}

TEST(ArchiveReader, LongNamesAreCutBetweenCharacters)
{
    // 254 ASCII bytes and a two-byte character: the character does not fit in 255 bytes.
    std::string name(254, 'a');
    name += "\u00e9\u00e9";
    std::vector<ArcMember> m;
    listing(ARC_KIND_ZIP, zip_one(name, true), "\\*.*", &m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].name, std::string(254, 'a'));
    // A code page 437 name grows as it converts and is cut the same way.
    listing(ARC_KIND_ZIP, zip_one(std::string(200, '\x81'), false), "\\*.*", &m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].name.size(), 254u);
    EXPECT_TRUE(utext_valid(m[0].name.data(), m[0].name.size()));
}

TEST(ArchiveReader, ZooLongNamesInTheHpfsBuildOnly)
{
    std::vector<ArcMember> m;
    listing(ARC_KIND_ZOO, zoo_archive({{.name = "LONGFI~1.TXT", .long_name = "long file name.txt"},
                                       {.name = "SHORT.TXT"}}), "\\*.*", &m);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].name, FAT_BUILD ? "LONGFI~1.TXT" : "long file name.txt");
    EXPECT_EQ(m[1].name, "SHORT.TXT");
    // Both builds fold a member into its directory, by either name.
    listing(ARC_KIND_ZOO, zoo_archive({{.name = "LONGFI~1.TXT", .long_name = "long file name.txt",
                                        .dir = "docs/old"}}), "\\docs\\old\\*.*", &m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].name, FAT_BUILD ? "LONGFI~1.TXT" : "long file name.txt");
}

// The result tells where the damage lies: a ZOO archive header that is not valid gives -20, while
// a first entry that cannot be read gives -19, the same as an archive without members.
TEST(ArchiveReader, BadFirstHeadersFailAsTheirKindSays)
{
    Bytes arc = arc_archive({{.name = "A.TXT"}});
    Bytes no_marker = arc;
    no_marker[0] = 0x1B;
    Bytes zoo = zoo_archive({{.name = "A.TXT"}});
    Bytes bad_tag = zoo;
    // XOR with 0xFF changes the byte whatever it was. The ZOO archive header takes 34 bytes and
    // offset 21 lies in its tag; offset 34, changed below, is the first byte of the first entry.
    bad_tag[21] ^= 0xFF;
    Bytes bad_entry = zoo;
    bad_entry[34] ^= 0xFF;
    static const struct {
        const char *what;
        int kind;
        // A null pointer stands for the two-byte archive end_only.
        const Bytes *archive;
        const char *expected;
    } cases[] = {
        {"arc without the 0x1A marker", ARC_KIND_ARC, &no_marker, "-19:"},
        {"arc of the end header only", ARC_KIND_ARC, nullptr, "-19:"},
        {"zoo with a wrong archive tag", ARC_KIND_ZOO, &bad_tag, "-20:"},
        {"zoo whose first entry has a wrong tag", ARC_KIND_ZOO, &bad_entry, "-19:"},
    };
    // The 0x1A marker followed by method 0 is ARC's end header, so the list ends before any
    // member.
    Bytes end_only = {0x1A, 0};
    for (const auto &c : cases)
        EXPECT_EQ(listing(c.kind, c.archive ? *c.archive : end_only), c.expected) << c.what;
}

// Damaged and hostile archives: each ends the list with what was found before the damage.
TEST(ArchiveReader, DamageEndsTheListWithTheMembersFoundBefore)
{
    std::vector<ZipMember> three = zip_names({"A", "B", "C"});

    // A central directory that claims far more members than it holds.
    Bytes claims = zip_archive(three, {.claimed_members = 60000});
    // A name length that runs past the central directory into the end record.
    Bytes long_name = zip_archive(three);
    size_t cd = long_name.size() - 22 - 3 * (46 + 1);
    put16(long_name, cd + 2 * 47 + 28, 4000);
    // A central-directory offset beyond the file.
    Bytes far_offset = zip_archive(three, {.cd_offset = 1 << 30});
    // An offset into the middle of a local header: the directory still ends at the end
    // record, so the offset is corrected as for an archive behind a stub.
    Bytes mid_offset = zip_archive(three, {.cd_offset = 3});
    // The same with a directory size that leads nowhere either.
    Bytes mid_offset_size = mid_offset;
    put32(mid_offset_size, mid_offset_size.size() - 22 + 12, 50);

    // An LZH member whose name length runs past its header, after one good member.
    Bytes lzh = lzh_archive({{.name = "GOOD"}, {.name = "BAD"}});
    size_t second = 22 + 4 + 2 + 5;
    lzh[second + 21] = 200;
    // A level-1 extended header whose size runs past the file.
    Bytes lzh_ext = lzh_archive({{.name = "GOOD", .level = 1}, {.name = "X", .dir = "D", .level = 1}});
    size_t second1 = 22 + 4 + 5 + 5;
    put16(lzh_ext, second1 + 22 + 1 + 3, 0xFFF0);
    // A level-1 extended chain longer than the packed size that should hold it.
    Bytes lzh_packed = lzh_archive({{.name = "GOOD", .level = 1}, {.name = "X", .dir = "D", .level = 1}});
    put32(lzh_packed, second1 + 7, 1);
    // Level 3: a member in front of each damage, which must still be listed.
    auto lzh3 = [] { return lzh_archive({{.name = "GOOD", .level = 3}, {.name = "X", .dir = "D", .level = 3}}); };
    size_t second3 = 32 + (1 + 4 + 4) + 5;
    Bytes lzh3_total = lzh3();  // a total header size past the file
    put32(lzh3_total, second3 + 24, 0xFFFFFFF0);
    Bytes lzh3_short = lzh3();  // a total shorter than the fixed part
    put32(lzh3_short, second3 + 24, 31);
    Bytes lzh3_word = lzh3();   // size fields of another width
    put16(lzh3_word, second3, 2);
    Bytes lzh3_ext = lzh3();    // the first extended header runs past the header
    put32(lzh3_ext, second3 + 28, 0x7FFFFFFF);
    Bytes lzh3_tiny = lzh3();   // an extended header too short for its type and next size
    put32(lzh3_tiny, second3 + 28, 4);
    Bytes lzh3_next = lzh3();   // the next size inside the chain runs past the header
    put32(lzh3_next, second3 + 32 + 1 + 1, 0xFFFFFFFF);
    // An ARC member whose compressed size points past the end.
    Bytes arc = arc_archive({{.name = "ONE"}, {.name = "TWO"}, {.name = "THREE"}});
    put32(arc, 29 + 6 + 15, 0x7FFFFFFF);

    // A ZOO chain that points back to its first entry.
    Bytes zoo = zoo_archive({{.name = "A"}, {.name = "B"}, {.name = "C"}});
    size_t second_zoo = 34 + 56 + 3;
    put32(zoo, second_zoo + 6, 34);
    // A ZOO chain into the middle of nowhere.
    Bytes zoo_far = zoo_archive({{.name = "A"}, {.name = "B"}});
    put32(zoo_far, 34 + 6, 0xFFFFFF00);
    // A ZOO directory longer than the variable part that should hold it: listed flat.
    Bytes zoo_dir = zoo_archive({{.name = "A", .dir = "D"}});
    put16(zoo_dir, 34 + 51, 3);
    // A ZOO entry pointing to itself.
    Bytes zoo_self = zoo_archive({{.name = "A"}, {.name = "B"}});
    put32(zoo_self, 34 + 6, 34);

    static const struct {
        const char *what;
        int kind;
        const Bytes *archive;
        const char *expected;
    } cases[] = {
        {"zip claiming 60000 members", ARC_KIND_ZIP, &claims, "0: A B C"},
        {"zip name past the directory", ARC_KIND_ZIP, &long_name, "0: A B"},
        {"zip directory offset outside the file", ARC_KIND_ZIP, &far_offset, "-20:"},
        {"zip directory offset into member data", ARC_KIND_ZIP, &mid_offset, "0: A B C"},
        {"zip directory offset and size into member data", ARC_KIND_ZIP, &mid_offset_size, "-19:"},
        {"lzh name past the header", ARC_KIND_LZH, &lzh, "0: GOOD"},
        {"lzh extended header past the file", ARC_KIND_LZH, &lzh_ext, "0: GOOD"},
        {"lzh extended headers larger than the packed size", ARC_KIND_LZH, &lzh_packed, "0: GOOD"},
        {"lzh level 3 total past the file", ARC_KIND_LZH, &lzh3_total, "0: GOOD"},
        {"lzh level 3 total shorter than its fixed part", ARC_KIND_LZH, &lzh3_short, "0: GOOD"},
        {"lzh level 3 with 2-byte size fields", ARC_KIND_LZH, &lzh3_word, "0: GOOD"},
        {"lzh level 3 extended header past the header", ARC_KIND_LZH, &lzh3_ext, "0: GOOD"},
        {"lzh level 3 extended header of 4 bytes", ARC_KIND_LZH, &lzh3_tiny, "0: GOOD"},
        {"lzh level 3 next size past the header", ARC_KIND_LZH, &lzh3_next, "0: GOOD"},
        {"arc size past the end", ARC_KIND_ARC, &arc, "0: ONE TWO"},
        {"zoo loop", ARC_KIND_ZOO, &zoo, "0: A B"},
        {"zoo next entry outside the file", ARC_KIND_ZOO, &zoo_far, "0: A"},
        {"zoo entry pointing to itself", ARC_KIND_ZOO, &zoo_self, "0: A"},
        {"zoo directory past the variable part", ARC_KIND_ZOO, &zoo_dir, "0: A"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(listing(c.kind, *c.archive), c.expected) << c.what;
}

TEST(ArchiveReader, EveryTruncationEndsTheList)
{
    const std::vector<std::pair<int, Bytes>> archives = {
        {ARC_KIND_ZIP, zip_archive(zip_names({"D/A", "B", "C"}))},
        {ARC_KIND_ARC, arc_archive({{.name = "A"}, {.name = "B"}})},
        {ARC_KIND_LZH, lzh_archive({{.name = "A", .level = 0}, {.name = "B", .dir = "D", .level = 1},
                                    {.name = "C", .dir = "E", .level = 2}})},
        {ARC_KIND_LZH, lzh_archive({{.name = "A", .level = 3}, {.name = "C", .dir = "E", .level = 3}})},
        {ARC_KIND_ZOO, zoo_archive({{.name = "A", .long_name = "long a"}, {.name = "B"},
                                    {.name = "C", .dir = "E"}})},
    };
    for (const auto &[kind, archive] : archives) {
        for (size_t n = 0; n < archive.size(); ++n) {
            Bytes cut(archive.begin(), archive.begin() + static_cast<long>(n));
            std::vector<ArcMember> m;
            std::string text = listing(kind, cut, "\\*.*", &m);
            // Nothing is made up: every member listed is one of the archive's.
            for (const ArcMember &x : m)
                EXPECT_TRUE(x.name == "A" || x.name == "B" || x.name == "C" || x.name == "D" ||
                            x.name == "E" || x.name == "long a")
                    << "kind " << kind << " cut at " << n << ": " << text;
        }
    }
}

} // namespace

namespace {

// Nothing of one scan carries over to the next: the same archive lists the same twice,
// whatever kind read before it.
TEST(ArchiveReader, EachScanStartsAfresh)
{
    // All three archives give the same directory "A." by different routes: a backslash in an ARC
    // name, a slash in a ZIP name and an LZH directory header. A directory remembered from an
    // earlier scan would then count as already listed and be missing from the next result.
    static const struct {
        const char *what;
        int kind;
        Bytes archive;
        const char *expected;
    } cases[] = {
        {"arc name holding a backslash", ARC_KIND_ARC, arc_archive({{.name = "A.\\XT"}}), "0: A./"},
        {"zip directory", ARC_KIND_ZIP, zip_archive({{.name = "A./XT"}}), "0: A./"},
        {"lzh directory", ARC_KIND_LZH, lzh_archive({{.name = "XT", .dir = "A.", .level = 2}}), "0: A./"},
    };
    // All nine ordered pairs are run, including each archive after itself.
    for (const auto &c : cases)
        for (const auto &d : cases) {
            // The result is dropped; this scan only leaves behind whatever state there might be
            // for the next one to stumble on.
            listing(c.kind, c.archive);
            EXPECT_EQ(listing(d.kind, d.archive), d.expected) << d.what << " after " << c.what;
            EXPECT_EQ(listing(d.kind, d.archive), d.expected) << d.what << " twice";
        }
}

} // namespace
