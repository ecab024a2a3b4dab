// MERVO.CNF: the byte layout against a golden image, checksum rejection, re-creation with
// defaults, and where the file is loaded from and saved to.
#include "app/config.h"
#include "screen/keymap.h"

#include "app/profile_fixture.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

// Reads the whole reference file as raw bytes. A file that cannot be opened gives an empty string
// and not an error, so a missing golden file shows up as a size or content mismatch in the test
// that asked for it.
static std::string golden(const char *name)
{
    std::ifstream in(std::string(MERVO_TEST_SOURCE_DIR) + "/tests/golden/config/" + name,
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Fixed input behind pattern.cnf and the checksum 0x37BC expected below, so a changed value here
// needs both of those renewed. The stamp is weekday 6, year 1980 + 44, month 6, day 15, 13:45:30
// and a zero byte.
static CnfData pattern_data()
{
    CnfData d;
    d.marker = 0xFFFF;
    const uint8_t stamp[8] = {6, 44, 6, 15, 13, 45, 30, 0};
    std::memcpy(d.stamp, stamp, 8);
    // Colour byte 1 is 7, which later tests look for as the sign that this image was loaded. From
    // byte 37 on the product wraps: 37 * 7 = 259 is stored as 3.
    for (size_t i = 0; i < CNF_COLOR_BYTES; ++i)
        d.colors[i] = static_cast<uint8_t>(i * 7);
    // Runs through the numbers 0 to 28. Loading accepts 27 but turns 28 into 0, so some keys, the
    // first at index 23 (115 % 29 = 28), come back unbound from cnf_load() though cnf_decode()
    // keeps them.
    for (size_t i = 0; i < CNF_KEY_COUNT; ++i)
        d.keys[i] = static_cast<uint16_t>((i * 5) % 29);
    return d;
}

static std::string image_of(const CnfData &d)
{
    uint8_t image[CNF_SIZE];
    cnf_encode(d, image);
    // The length is passed explicitly because the image holds zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<char *>(image), CNF_SIZE);
}

static std::string colors_in_memory()
{
    uint8_t c[CNF_COLOR_BYTES];
    cnf_binding.get_colors(c);
    return std::string(reinterpret_cast<char *>(c), CNF_COLOR_BYTES);
}

// Fills every colour byte with one value. Each test picks a value that the file on disk does not
// hold, so a later look at memory or at the saved image tells which of the two the colours came
// from.
static void set_colors_in_memory(uint8_t value)
{
    uint8_t c[CNF_COLOR_BYTES];
    std::memset(c, value, sizeof c);
    cnf_binding.set_colors(c);
}

using ConfigTest = ProfileTest;

TEST(CnfImage, EncodesTheGoldenLayout)
{
    std::string want = golden("pattern.cnf");
    // Stops the test here if the golden file is missing or cut short, before its bytes are
    // compared and decoded.
    ASSERT_EQ(want.size(), CNF_SIZE);
    EXPECT_EQ(image_of(pattern_data()), want);
    CnfData back{};
    ASSERT_TRUE(cnf_decode(reinterpret_cast<const uint8_t *>(want.data()), want.size(), back));
    // Encoding the decoded data again compares all fields at once, the checksum included.
    EXPECT_EQ(image_of(back), want);
}

TEST(CnfImage, ChecksumRejectsAnyChangedByteAndShortImages)
{
    std::string img = image_of(pattern_data());
    auto *bytes = reinterpret_cast<uint8_t *>(img.data());
    // Covers both ends of the checksum (0 and 3), the first marker byte (4), the last stamp byte
    // (13) and the last byte of the image (619), with some between. Flipping bit 0 moves either
    // the stored or the computed sum, so the two can no longer agree.
    static const size_t OFFSETS[] = {0, 3, 4, 13, 50, 99, 100, 619};
    for (size_t off : OFFSETS) {
        std::string bad = img;
        bad[off] = static_cast<char>(bad[off] ^ 0x01);
        CnfData d{};
        EXPECT_FALSE(cnf_decode(reinterpret_cast<const uint8_t *>(bad.data()), bad.size(), d))
            << "offset " << off;
    }
    CnfData d{};
    EXPECT_FALSE(cnf_decode(bytes, CNF_SIZE - 1, d));
    // A short image has no checksum of its own: the function answers 0 for it, which is why
    // cnf_decode() has to refuse the size separately.
    EXPECT_EQ(cnf_checksum(bytes, CNF_SIZE - 1), 0u);
    EXPECT_EQ(cnf_checksum(bytes, CNF_SIZE), 0x37BCu);
}

// The checksum as the test computes it: the bytes at offsets 4-619, each unsigned, stored
// little-endian at offset 0.
static void fix_checksum(std::string &img)
{
    // 32 bits are ample: 616 summed bytes of 255 make 157080.
    uint32_t sum = 0;
    // Starts behind the checksum field, so the sum does not depend on the value it replaces. The
    // cast matters where char is signed: 0xFF would otherwise count as -1.
    for (size_t i = CNF_OFF_MARKER; i < CNF_SIZE; ++i)
        sum += static_cast<uint8_t>(img[i]);
    // Lowest byte first: 0x37BC is stored as BC 37 00 00.
    for (int i = 0; i < 4; ++i)
        img[CNF_OFF_CHECKSUM + i] = static_cast<char>(sum >> (8 * i));
}

static bool decodes(const std::string &img, CnfData &d)
{
    return cnf_decode(reinterpret_cast<const uint8_t *>(img.data()), img.size(), d);
}

TEST(CnfImage, EveryBitOfEveryStoredByteCounts)
{
    const std::string img = image_of(pattern_data());
    // One flipped bit in a summed byte changes the sum by 1 to 128, and one in the first four
    // bytes changes the stored value, so no single flip can go unnoticed.
    for (size_t off = 0; off < CNF_SIZE; ++off)
        for (int bit = 0; bit < 8; ++bit) {
            std::string bad = img;
            bad[off] = static_cast<char>(bad[off] ^ (1 << bit));
            CnfData d{};
            ASSERT_FALSE(decodes(bad, d)) << "offset " << off << " bit " << bit;
            // With the checksum made right, the changed byte is read into its field.
            if (off < CNF_OFF_MARKER)
                continue;
            fix_checksum(bad);
            ASSERT_TRUE(decodes(bad, d)) << "offset " << off << " bit " << bit;
            // Equality here also shows that decoding neither checks nor corrects values: an odd
            // stamp or a key number above 27 passes through unchanged. Unbinding such keys is left
            // to cnf_load().
            ASSERT_EQ(image_of(d), bad) << "offset " << off << " bit " << bit;
        }
}

TEST(CnfImage, ChecksumAndSizeAtTheirLimits)
{
    // The largest sum there is: every summed byte 0xFF.
    std::string full(CNF_SIZE, '\xFF');
    // 616 * 255 = 157080 = 0x00026598, hence the bytes 98 65 02 00 expected next. The sum needs a
    // third byte, so a 16-bit total would fail here.
    fix_checksum(full);
    EXPECT_EQ(static_cast<uint8_t>(full[0]), 0x98);
    EXPECT_EQ(static_cast<uint8_t>(full[1]), 0x65);
    EXPECT_EQ(static_cast<uint8_t>(full[2]), 0x02);
    EXPECT_EQ(static_cast<uint8_t>(full[3]), 0x00);
    CnfData d{};
    EXPECT_TRUE(decodes(full, d));
    EXPECT_EQ(d.marker, 0xFFFF);
    EXPECT_EQ(d.keys[CNF_KEY_COUNT - 1], 0xFFFF);
    std::string zero(CNF_SIZE, '\0');
    // With all summed bytes 0 the right checksum is 0 as well, so a full-sized image of zeros is
    // valid.
    EXPECT_TRUE(decodes(zero, d));
    EXPECT_EQ(d.keys[0], 0);
    // A short image sums to 0, which a zero checksum must not match.
    zero.pop_back();
    EXPECT_FALSE(decodes(zero, d));
    // An image is 620 bytes: one byte less is refused, bytes behind it are not read.
    static const struct {
        size_t size;
        bool read;
    } sizes[] = {{CNF_SIZE - 1, false}, {CNF_SIZE, true}, {CNF_SIZE + 1, true}};
    for (const auto &c : sizes) {
        // The buffer holds 621 bytes in each case and only the size passed on differs, so the
        // answer depends on that argument and not on what lies in memory.
        std::string img = image_of(pattern_data()) + "z";
        CnfData out{};
        EXPECT_EQ(cnf_decode(reinterpret_cast<const uint8_t *>(img.data()), c.size, out), c.read)
            << c.size << " bytes";
    }
}

// A file of the name with a wrong checksum is the program's own, and replaced in its place,
// only when its stamp could be one the program wrote; a file of any size but 620 is not.
TEST_F(ConfigTest, DamagedFileIsTakenForOursOnlyWithAPlausibleStampAndItsSize)
{
    static const struct {
        const char *what;
        size_t at;      // stamp byte changed (8: none)
        uint8_t value;
        bool ours;
    } CASES[] = {
        {"weekday 6", 0, 6, true},       {"weekday 7", 0, 7, false},
        {"year byte 0", 1, 0, true},     {"year byte 255", 1, 255, true},
        {"month 1", 2, 1, true},         {"month 0", 2, 0, false},
        {"month 12", 2, 12, true},       {"month 13", 2, 13, false},
        {"day 1", 3, 1, true},           {"day 0", 3, 0, false},
        {"day 31", 3, 31, true},         {"day 32", 3, 32, false},
        {"hour 23", 4, 23, true},        {"hour 24", 4, 24, false},
        {"minute 59", 5, 59, true},      {"minute 60", 5, 60, false},
        {"second 59", 6, 59, true},      {"second 60", 6, 60, false},
        {"last byte 0", 7, 0, true},     {"last byte 1", 7, 1, false},
    };
    for (const auto &c : CASES) {
        std::string img = image_of(pattern_data());
        // Writes one stamp byte at the edge of its range or just past it; the other seven keep
        // their plausible values from the pattern.
        img[CNF_OFF_STAMP + c.at] = static_cast<char>(c.value);
        // Makes the checksum wrong in every case, also where the stamp value stays the same
        // (weekday 6). The low byte goes from BC to FC, 64 more, while the stamp changes move the
        // true sum by other amounts, such as -44 for year byte 0 and +211 for 255.
        img[CNF_OFF_CHECKSUM] = static_cast<char>(img[CNF_OFF_CHECKSUM] ^ 0x40);
        make_file("MERVO.CNF", img);
        // Removes what the previous case may have created, so that finding the file below says
        // something about this load alone.
        std::remove(host("home/config/mervo/MERVO.CNF").c_str());
        cnf_load();
        std::string now = read_file("MERVO.CNF");
        if (c.ours) {
            EXPECT_NE(now, img) << c.what << ": replaced in its place";
            EXPECT_EQ(now.size(), CNF_SIZE) << c.what;
            EXPECT_FALSE(exists("home/config/mervo/MERVO.CNF")) << c.what;
        } else {
            EXPECT_EQ(now, img) << c.what << ": left alone";
            EXPECT_TRUE(exists("home/config/mervo/MERVO.CNF")) << c.what;
        }
    }
    // Only a file of exactly 620 bytes is one; its stamp and checksum are good here.
    static const struct {
        const char *what;
        size_t size;
        bool loaded;
    } SIZES[] = {{"619 bytes", CNF_SIZE - 1, false},
                 {"620 bytes", CNF_SIZE, true},
                 {"621 bytes", CNF_SIZE + 1, false}};
    for (const auto &c : SIZES) {
        std::string img = image_of(pattern_data());
        // Cuts off the last byte or adds a zero one. The added zero leaves the byte sum as it was,
        // so the 621-byte file is refused for its length and not for its checksum.
        img.resize(c.size, '\0');
        make_file("MERVO.CNF", img);
        std::remove(host("home/config/mervo/MERVO.CNF").c_str());
        set_colors_in_memory(0x1E);
        cnf_load();
        EXPECT_EQ(read_file("MERVO.CNF"), img) << c.what << ": not rewritten";
        // A file that was not loaded stays where it is, and a new configuration is created in the
        // configuration directory instead.
        EXPECT_EQ(exists("home/config/mervo/MERVO.CNF"), !c.loaded) << c.what;
        EXPECT_EQ(static_cast<uint8_t>(colors_in_memory()[1]), c.loaded ? 7 : 0x1E) << c.what;
    }
}

TEST_F(ConfigTest, MissingFileIsCreatedWithDefaultsInConfigDirectory)
{
    // The colours to be written as defaults are those in memory at the time of the load, so 0x1F
    // must turn up in the new file.
    set_colors_in_memory(0x1F);
    cnf_load();
    EXPECT_FALSE(exists("MERVO.CNF"));
    std::string img = read_file("home/config/mervo/MERVO.CNF");
    ASSERT_EQ(img.size(), CNF_SIZE);
    DosDateTime now{};
    dos_get_date_time(&now);
    EXPECT_EQ(static_cast<uint8_t>(img[4]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(img[5]), 0xFF);
    // The stamp starts at offset 6, so offset 7 is its year byte, counted from 1980, and offset 8
    // its month. The time of day is not compared, as the clock is read again after the load.
    EXPECT_EQ(static_cast<uint8_t>(img[7]), now.year - 1980);
    EXPECT_EQ(static_cast<uint8_t>(img[8]), now.month);
    EXPECT_EQ(img[13], 0);
    EXPECT_EQ(img.substr(CNF_OFF_COLORS, CNF_COLOR_BYTES), std::string(CNF_COLOR_BYTES, '\x1F'));
    CnfData d{};
    EXPECT_TRUE(cnf_decode(reinterpret_cast<const uint8_t *>(img.data()), img.size(), d));
}

TEST_F(ConfigTest, LoadTakesColoursAndKeysAndUnbindsBadNumbers)
{
    CnfData d = pattern_data();
    // 27 is the highest function number taken. 28, just above it, and 0xFFFF must both become 0,
    // which means unbound, while the rest of the file is still used.
    d.keys[0] = 28;
    d.keys[1] = 27;
    d.keys[2] = 0xFFFF;
    make_file("MERVO.CNF", image_of(d));
    cnf_load();
    EXPECT_EQ(colors_in_memory(), std::string(reinterpret_cast<char *>(d.colors), CNF_COLOR_BYTES));
    uint16_t keys[CNF_KEY_COUNT];
    cnf_binding.get_keys(keys);
    EXPECT_EQ(keys[0], 0);
    EXPECT_EQ(keys[1], 27);
    EXPECT_EQ(keys[2], 0);
    EXPECT_EQ(keys[3], 15);
    // The stamp of the file is kept in cnf as well; a later save writes it back.
    EXPECT_EQ(cnf.cnf_stamp[1], 44);
}

TEST_F(ConfigTest, DamagedFileIsReplacedByDefaults)
{
    std::string img = image_of(pattern_data());
    // The checksum is left as it was and no longer fits. Stamp and size stay good, so the file
    // counts as the program's own and is replaced where it is.
    img[50] = static_cast<char>(img[50] + 1);
    make_file("MERVO.CNF", img);
    set_colors_in_memory(0x07);
    cnf_load();
    std::string now = read_file("MERVO.CNF");
    ASSERT_EQ(now.size(), CNF_SIZE);
    EXPECT_EQ(now.substr(CNF_OFF_COLORS, CNF_COLOR_BYTES), std::string(CNF_COLOR_BYTES, '\x07'));
    EXPECT_EQ(colors_in_memory(), std::string(CNF_COLOR_BYTES, '\x07'));
}

TEST_F(ConfigTest, ForeignFileOfTheNameIsLeftAloneAndTheConfigGoesToTheConfigDirectory)
{
    std::string img = image_of(pattern_data());
    std::string bad_sum = img;
    // The stored sum rises by 1, while month 13 in place of 6 raises the true sum by 7, so the two
    // still differ and the bad month decides.
    bad_sum[0] = static_cast<char>(bad_sum[0] + 1);
    bad_sum[CNF_OFF_STAMP + 2] = 13; // no month 13: nothing says the program wrote it
    static const struct {
        const char *what;
        const char *name;
        std::string content;
    } CASES[] = {
        {"notes", "mervo.cnf", "shopping list\nmilk\n"},
        {"an empty file", "MERVO.CNF", ""},
        {"the start of an image", "MERVO.CNF", img.substr(0, 300)},
        {"620 bytes of text", "Mervo.Cnf", std::string(CNF_SIZE, 'x')},
        {"wrong checksum and stamp", "MERVO.CNF", bad_sum},
        {"10 MB opening like an image", "mervo.cnf", img + std::string(10 << 20, 'z')},
    };
    for (const auto &c : CASES) {
        std::remove(host("home/config/mervo/MERVO.CNF").c_str());
        make_file(c.name, c.content);
        set_colors_in_memory(0x1E);
        cnf_load();
        // Compared inside EXPECT_TRUE, so a failure prints the case name and not the ten megabytes
        // of content.
        EXPECT_TRUE(read_file(c.name) == c.content) << c.what;
        EXPECT_EQ(read_file("home/config/mervo/MERVO.CNF").size(), CNF_SIZE) << c.what;
        // A new colour separates the explicit save from the file that the load has just created:
        // the save must go to the configuration directory too, and not back to the foreign file.
        set_colors_in_memory(0x2F);
        ASSERT_EQ(cnf_save(0), 0) << c.what;
        EXPECT_TRUE(read_file(c.name) == c.content) << c.what;
        EXPECT_EQ(read_file("home/config/mervo/MERVO.CNF").substr(CNF_OFF_COLORS, 2), "\x2F\x2F")
            << c.what;
        // The cases spell the name in different letter case, so a leftover would be a second file
        // beside the next one and could be found in its place.
        std::remove(host(c.name).c_str());
    }
    // A foreign file in the configuration directory itself is not replaced either.
    make_file("home/config/mervo/MERVO.CNF", "notes");
    // With a foreign file in the last place left, a save reports EEXIST, and the load after it
    // does not write either.
    EXPECT_EQ(cnf_save(0), EEXIST);
    cnf_load();
    EXPECT_EQ(read_file("home/config/mervo/MERVO.CNF"), "notes");
    EXPECT_FALSE(exists("MERVO.CNF"));
}

TEST_F(ConfigTest, SaveFollowsASymbolicLinkAndKeepsIt)
{
    static const struct {
        const char *link;   // where the link named MERVO.CNF is
        const char *target; // the file it points to
    } CASES[] = {
        {"MERVO.CNF", "real/my.cnf"},
        {"home/config/mervo/MERVO.CNF", "elsewhere/saved.cnf"},
    };
    for (const auto &c : CASES) {
        make_file(c.target, golden("pattern.cnf"));
        // The directory has to exist before the second case can put its link there.
        make_dir("home/config/mervo");
        ASSERT_EQ(symlink(host(c.target).c_str(), host(c.link).c_str()), 0) << c.link;
        cnf_load();
        EXPECT_EQ(static_cast<uint8_t>(colors_in_memory()[1]), 7) << c.link;
        set_colors_in_memory(0x5A);
        ASSERT_EQ(cnf_save(0), 0) << c.link;
        struct stat st{};
        // lstat() describes the link itself; stat() would follow it and could not tell a kept link
        // from a regular file that had replaced it.
        ASSERT_EQ(lstat(host(c.link).c_str(), &st), 0) << c.link;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link;
        EXPECT_EQ(read_file(c.target).substr(CNF_OFF_COLORS, 2), "\x5A\x5A") << c.link;
        // Removes only the link, not its target. Left in the root, it would be found in the second
        // case as well.
        std::remove(host(c.link).c_str());
    }
}

TEST_F(ConfigTest, SavingTwiceGivesIdenticalFiles)
{
    make_file("MERVO.CNF", golden("pattern.cnf"));
    cnf_load();
    ASSERT_EQ(cnf_save(0), 0);
    std::string first = read_file("MERVO.CNF");
    ASSERT_EQ(cnf_save(0), 0);
    // Holds because a save writes the loaded stamp back and does not take the current time.
    EXPECT_EQ(read_file("MERVO.CNF"), first);
    // Keys numbered 28 were unbound on load, so only those words differ from the golden file.
    std::string want = golden("pattern.cnf");
    CnfData d{};
    ASSERT_TRUE(cnf_decode(reinterpret_cast<const uint8_t *>(first.data()), first.size(), d));
    // Compares marker, stamp and colours. The first four bytes are left out, since the keys
    // unbound on load lower the checksum.
    EXPECT_EQ(first.substr(4, CNF_OFF_KEYS - 4), want.substr(4, CNF_OFF_KEYS - 4));
    for (size_t i = 0; i < CNF_KEY_COUNT; ++i)
        EXPECT_EQ(d.keys[i], (i * 5) % 29 == 28 ? 0u : (i * 5) % 29) << "key " << i;
    EXPECT_FALSE(exists("MERVO.CNF.new"));
}

TEST_F(ConfigTest, ResetKeysSavesTheDefaultMap)
{
    make_file("MERVO.CNF", golden("pattern.cnf"));
    cnf_load();
    // The argument 1 asks for the default key map to be restored before the image is written; the
    // other saves pass 0 and keep the map in memory.
    ASSERT_EQ(cnf_save(1), 0);
    std::string img = read_file("MERVO.CNF");
    // Each key code's slot holds its function number: Enter (13) is function 1, Esc (27)
    // function 10, Alt+F (-33) function 27; an unbound code holds 0.
    auto slot = [&](int code) {
        // Key codes start at -132, so adding 132 gives an index from 0, at two bytes a slot, low
        // byte first. Enter (13) is index 145, 290 bytes into the key table; Alt+F (-33) is index
        // 99, 198 bytes in.
        size_t at = CNF_OFF_KEYS + 2 * static_cast<size_t>(code + 132);
        return static_cast<uint8_t>(img[at]) | static_cast<uint8_t>(img[at + 1]) << 8;
    };
    EXPECT_EQ(slot(13), 1);
    EXPECT_EQ(slot(27), 10);
    EXPECT_EQ(slot(-33), 27);
    EXPECT_EQ(slot('a'), 0);
    uint16_t numbers[CNF_KEY_COUNT];
    // Checks the whole table against the map in memory, which shows that the reset reached both
    // the file and the running program.
    keymap_to_numbers(numbers);
    for (size_t i = 0; i < CNF_KEY_COUNT; ++i)
        ASSERT_EQ(slot(static_cast<int>(i) - 132), numbers[i]) << "code " << static_cast<int>(i) - 132;
}

TEST_F(ConfigTest, FileInAPathDirectoryIsLoadedAndSavedThere)
{
    set_path({"cfg"});
    make_file("cfg/MERVO.CNF", golden("pattern.cnf"));
    cnf_load();
    EXPECT_EQ(static_cast<uint8_t>(colors_in_memory()[1]), 7);
    set_colors_in_memory(0x4E);
    // The save goes back to the directory the file was loaded from, ahead of both the current
    // directory and the configuration directory.
    ASSERT_EQ(cnf_save(0), 0);
    EXPECT_FALSE(exists("MERVO.CNF"));
    EXPECT_FALSE(exists("home/config/mervo/MERVO.CNF"));
    EXPECT_EQ(read_file("cfg/MERVO.CNF").substr(CNF_OFF_COLORS, 2), "\x4E\x4E");
    EXPECT_EQ(cnf_find("MERVO.CNF"), "C:\\cfg\\MERVO.CNF");
}

TEST_F(ConfigTest, UntrustedFileIsPassedOver)
{
    std::string warned;
    // A lambda without captures cannot reach the local string, so it goes through this static
    // pointer. The pointer is set in a statement of its own because a static initialiser would run
    // only once, even if the test is repeated in one process.
    static std::string *sink;
    sink = &warned;
    cnf_binding.warn = [](const char *text) { *sink += text; };
    make_file("MERVO.CNF", golden("pattern.cnf"));
    trust_hook_deny(host("MERVO.CNF"));
    set_colors_in_memory(0x02);
    cnf_load();
    EXPECT_EQ(warned, "WARNING ERROR : MERVO.CNF <C:\\MERVO.CNF> not trusted, skipped!");
    EXPECT_EQ(colors_in_memory(), std::string(CNF_COLOR_BYTES, '\x02'));
    EXPECT_EQ(read_file("MERVO.CNF"), golden("pattern.cnf"));
    // The refused file is treated like a foreign one: it keeps its content, and the defaults go to
    // the configuration directory.
    EXPECT_EQ(read_file("home/config/mervo/MERVO.CNF").size(), CNF_SIZE);
}

TEST_F(ConfigTest, FreshFileMatchesTheGoldenDefaultImage)
{
    headless_clock_enable(0);
    // The date and time end up in the stamp and the key map in the key table, so both are set to
    // known values before the image can be compared byte for byte.
    headless_date_time_set(2024, 6, 15, 13, 45, 30);
    keymap_reset();
    cnf_load();
    std::string img = read_file("home/config/mervo/MERVO.CNF");
    EXPECT_EQ(img, golden("defaults.cnf"));
    // The header of a fresh file: FFFFh, then Saturday 2024-06-15 13:45:30.
    EXPECT_EQ(img.substr(4, 10), std::string("\xFF\xFF\x06\x2C\x06\x0F\x0D\x2D\x1E\x00", 10));
}

TEST_F(ConfigTest, NewFileGoesToAPrivateConfigDirectoryNeverTheListedOne)
{
    // This mask leaves group write permission on new files, so the strict modes checked below must
    // come from the program itself. It applies to the whole process and is put back right after
    // the load.
    mode_t old_mask = umask(002);
    set_path({"bin"});
    make_dir("data");
    ASSERT_EQ(dos_ch_dir("C:\\data"), NO_ERROR);
    cnf_load();
    umask(old_mask);
    EXPECT_FALSE(exists("data/MERVO.CNF"));
    EXPECT_FALSE(exists("bin/MERVO.CNF"));
    struct stat st{};
    ASSERT_EQ(stat(host("home/config/mervo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Written under a lax umask, the file must still be trusted at the next start.
    ASSERT_EQ(stat(host("home/config/mervo/MERVO.CNF").c_str(), &st), 0);
    // 022 are the write bits of group and others; neither may be set.
    EXPECT_EQ(st.st_mode & 022, 0u);
    EXPECT_TRUE(dos_file_trusted("C:\\home\\config\\mervo\\MERVO.CNF"));
}

TEST_F(ConfigTest, WithoutAConfigDirectoryNothingIsWritten)
{
    unsetenv("XDG_CONFIG_HOME");
    // Both variables have to go, so that neither can supply a configuration directory. The save
    // then reports an error, the load goes on without writing, and the current directory is not
    // used as a substitute.
    unsetenv("HOME");
    make_dir("data");
    ASSERT_EQ(dos_ch_dir("C:\\data"), NO_ERROR);
    EXPECT_NE(cnf_save(0), 0);
    cnf_load();
    EXPECT_FALSE(exists("data/MERVO.CNF"));
    EXPECT_FALSE(exists("MERVO.CNF"));
}

TEST_F(ConfigTest, FailedSaveKeepsTheOldFile)
{
    make_file("MERVO.CNF", golden("pattern.cnf"));
    cnf_load();
    set_colors_in_memory(0x4E);
    // The disk fills at once: the new image cannot be written.
    headless_write_fault_set(0, ENOSPC);
    // The error of the failed write is passed on to the caller. The image goes to MERVO.CNF.new
    // first and takes the real name only by a rename, so the old file is still complete.
    EXPECT_EQ(cnf_save(0), ENOSPC);
    headless_write_fault_clear();
    EXPECT_EQ(read_file("MERVO.CNF"), golden("pattern.cnf"));
    EXPECT_FALSE(exists("MERVO.CNF.new"));
    // The new file cannot be made: nothing changes, not even the keys a reset asked for.
    uint16_t before[CNF_KEY_COUNT], after[CNF_KEY_COUNT];
    cnf_binding.get_keys(before);
    // The fault is tied to the temporary name, so the save fails before anything is written.
    headless_errno_fault_set(HeadlessOp::OPEN, EACCES, "MERVO.CNF.new");
    EXPECT_EQ(cnf_save(1), EACCES);
    headless_errno_fault_clear();
    cnf_binding.get_keys(after);
    // The key reset must take effect only once the new file could be made; otherwise the program
    // would run with a map that its file does not hold.
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(read_file("MERVO.CNF"), golden("pattern.cnf"));
    // The rename fails: the old file stays too.
    headless_errno_fault_set(HeadlessOp::RENAME, EACCES);
    EXPECT_EQ(cnf_save(0), EACCES);
    headless_errno_fault_clear();
    EXPECT_EQ(read_file("MERVO.CNF"), golden("pattern.cnf"));
    EXPECT_FALSE(exists("MERVO.CNF.new"));
}

TEST_F(ConfigTest, SaveNeverWritesThroughALeftOverTemporaryName)
{
    make_file("MERVO.CNF", golden("pattern.cnf"));
    make_file("victim.txt", "keep me");
    // If the save simply opened this name for writing, it would follow the link and overwrite
    // victim.txt. It must succeed all the same, without using what the link points to.
    ASSERT_EQ(symlink(host("victim.txt").c_str(), host("MERVO.CNF.new").c_str()), 0);
    cnf_load();
    ASSERT_EQ(cnf_save(0), 0);
    EXPECT_EQ(read_file("victim.txt"), "keep me");
    EXPECT_EQ(read_file("MERVO.CNF").size(), CNF_SIZE);
}

TEST_F(ConfigTest, UntrustedFileWarningWaitsAtStartupAndUsesTheMessageLineLater)
{
    make_file("MERVO.CNF", golden("pattern.cnf"));
    trust_hook_deny(host("MERVO.CNF"));
    cnf_load();
    EXPECT_EQ(captured.console, "WARNING ERROR : MERVO.CNF <C:\\MERVO.CNF> not trusted, skipped!\a\n"
                                "Press any key to return to MERVO.\n");
    // The first load prints to the console and waits for one key, so the text can be read before
    // the screen is taken over.
    EXPECT_EQ(captured.keys_taken, 1);
    EXPECT_TRUE(captured.pauses.empty());
    // A later load (a dialog's reset) must not write on the full screen.
    captured = ProfileCapture{};
    cnf_load();
    EXPECT_TRUE(captured.console.empty());
    // The same warning now arrives as a single pause message, without the bell and the key prompt
    // that the console text carries.
    ASSERT_EQ(captured.pauses.size(), 1u);
    EXPECT_EQ(captured.pauses[0], "WARNING ERROR : MERVO.CNF <C:\\MERVO.CNF> not trusted, skipped!");
    EXPECT_EQ(captured.keys_taken, 0);
}

TEST_F(ConfigTest, ConfigDirectoryUnderNoDriveIsCreatedAndReadBack)
{
    std::string outside = outside_dir();
    // The directory lies outside every mapped drive, so no DOS path leads to it and the program
    // has to reach it by its host path. The variable is changed after the fixture's setup, yet the
    // save must already follow it.
    setenv("XDG_CONFIG_HOME", (outside + "/cfg").c_str(), 1);
    set_colors_in_memory(0x4E);
    ASSERT_EQ(cnf_save(0), 0);
    struct stat st{};
    ASSERT_EQ(stat((outside + "/cfg/mervo/MERVO.CNF").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(CNF_SIZE));
    EXPECT_FALSE(exists("home/config/mervo/MERVO.CNF"));
    // Overwrites the saved colour in memory, so that 0x4E can come back only from the file.
    set_colors_in_memory(0x02);
    cnf_load();
    EXPECT_EQ(colors_in_memory(), std::string(CNF_COLOR_BYTES, '\x4E'));
}
