// The tree log: written to the cache directory and read back in the same run, ignored when
// it has another stamp or is damaged or truncated (its reader fuzzed), skipped silently when
// the cache directory cannot be written, and never written into the drive.
#include "tree/tree_fixture.h"

#include "filelist/listview.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace {

std::string slurp(const std::string &path)
{
    // A missing file gives an empty string, which then fails the comparison in the calling test.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spill(const std::string &path, const std::string &data)
{
    // The unnamed stream is destroyed at the end of the statement, so the data is flushed and the
    // file closed before the caller reads it back.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// A record of the log: level, L and the path with its NUL.
std::string record(int level, const std::string &path, int len = -1)
{
    std::string r;
    // A `len` of -1 stores the true length, NUL included; any other value is stored as given while
    // the path and NUL still follow in full, which is how the damaged cases lie about it. Both
    // numbers go low byte first: record(1, "\\DOS") is 01 00 05 00, the four characters and a NUL,
    // 9 bytes in all.
    uint16_t l = static_cast<uint16_t>(len < 0 ? path.size() + 1 : len);
    r += static_cast<char>(level & 0xFF);
    r += static_cast<char>((level >> 8) & 0xFF);
    r += static_cast<char>(l & 0xFF);
    r += static_cast<char>(l >> 8);
    r += path;
    r += '\0';
    return r;
}

// Must equal the `start_stamp` that the fixture's SetUp fills with 1 to 8, because the same logs
// are also read through tree_log_read.
const std::string STAMP = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

// Runs the parser on bytes in memory and formats its records as nodes() formats the tree, so both
// can be compared with one expected list.
std::vector<std::string> parsed(const std::string &log, int *rc)
{
    std::vector<TreeLogRecord> out;
    *rc = tree_log_parse(reinterpret_cast<const uint8_t *>(log.data()), log.size(),
                         reinterpret_cast<const uint8_t *>(STAMP.data()), out);
    std::vector<std::string> lines;
    for (const auto &r : out)
        lines.push_back(std::to_string(r.level) + " " + r.path);
    return lines;
}

TEST_F(TreeTest, LogIsWrittenToTheCacheAndReadBackInTheSameRun)
{
    make_dir("DOS/UTIL");
    make_dir("OS2");
    ASSERT_EQ(tree_read_disk("\\"), 0);
    // Kept as the reference: the tree is freed below, so an equal list afterwards can come only
    // from the log.
    std::vector<std::string> scanned = nodes();
    ASSERT_EQ(tree_log_write(), 0);
    struct stat st;
    ASSERT_EQ(stat(log_file().c_str(), &st), 0) << log_file();
    // The mask drops the file type bits. The log must be readable and writable by its owner alone,
    // and its directory open to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(stat((cache + "/mervo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing was written into the drive.
    for (const auto &e : std::filesystem::recursive_directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find("MERVO"), std::string::npos) << e.path();
    tree_free();
    // The flag goes both ways: 1 lets the log be used and stays 1 when it was loaded, while a
    // rejected log sets it to 0.
    int16_t flag = 1;
    ASSERT_NE(tree_log_read(&flag), nullptr);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(nodes(), scanned);
}

TEST_F(TreeTest, LogLayoutIsStampThenLevelLengthAndPath)
{
    make_dir("DOS");
    ASSERT_EQ(tree_read_disk("\\"), 0);
    ASSERT_EQ(tree_log_write(), 0);
    // substr(2) cuts the level and blank from "1 \DOS", so the expected path has the spelling the
    // tree holds.
    std::string want = STAMP + record(0, "\\") + record(1, nodes()[1].substr(2));
    EXPECT_EQ(slurp(log_file()), want);
}

TEST_F(TreeTest, LogOfAnotherRunIsIgnoredAndOverwritten)
{
    make_dir("A");
    ASSERT_EQ(tree_read_disk("\\"), 0);
    ASSERT_EQ(tree_log_write(), 0);
    tree_free();
    start_state.start_stamp[6] ^= 1; // a later program start
    int16_t flag = 1;
    EXPECT_EQ(tree_log_read(&flag), nullptr);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(tree_read_disk("\\"), 0);
    ASSERT_EQ(tree_log_write(), 0);
    EXPECT_EQ(slurp(log_file()).substr(0, 8),
              std::string(reinterpret_cast<const char *>(start_state.start_stamp), 8));
}

TEST_F(TreeTest, LogIsNotReadWhenTheFlagForbidsItNorOnDrivesAAndB)
{
    ASSERT_EQ(tree_read_disk("\\"), 0);
    ASSERT_EQ(tree_log_write(), 0);
    tree_free();
    // The log on disk is good at this point, so the null result is due to the flag alone.
    int16_t flag = 0;
    EXPECT_EQ(tree_log_read(&flag), nullptr);
    EXPECT_EQ(flag, 0);
    // Drive C:'s log made this directory; with it gone, the check in the loop shows that writing
    // for A: or B: creates nothing.
    std::filesystem::remove_all(cache);
    for (int16_t drive : {0, 1}) {
        SCOPED_TRACE(drive);
        start_state.cur_drive = drive;
        ASSERT_EQ(tree_read_disk("\\"), 0);
        // Having no log for these drives counts as success, unlike the negative result when the
        // cache cannot be written.
        EXPECT_EQ(tree_log_write(), 0);
        EXPECT_FALSE(std::filesystem::exists(cache)) << "no log for drive " << drive;
        flag = 1;
        EXPECT_EQ(tree_log_read(&flag), nullptr);
        EXPECT_EQ(flag, 1) << "the flag is left as it was";
    }
}

TEST_F(TreeTest, LogIsSkippedSilentlyWhenTheCacheCannotBeWritten)
{
    make_dir("A");
    // A file where the cache directory's parent should be: not even root can make it.
    spill(cache, "not a directory");
    std::string blocked = cache + "/below";
    setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
    ASSERT_EQ(tree_read_disk("\\"), 0);
    // The negative result is the one sign of the failure: no message box appears and the scanned
    // tree is kept.
    EXPECT_LT(tree_log_write(), 0);
    EXPECT_EQ(msg_box_last_text(), "");
    EXPECT_EQ(nodes().size(), 2u) << "the tree stays in memory";
    // A refused rename leaves no temporary file behind.
    setenv("XDG_CACHE_HOME", (cache + ".2").c_str(), 1);
    // This second directory can be written, so the log gets as far as the rename before it is
    // refused. The fault is cleared before the checks that follow.
    headless_errno_fault_set(SeamOp::RENAME, EACCES);
    EXPECT_LT(tree_log_write(), 0);
    headless_errno_fault_clear();
    // is_empty throws when the directory is missing, so this also shows that the writer had
    // created it.
    EXPECT_TRUE(std::filesystem::is_empty(cache + ".2/mervo"));
    // TearDown removes `cache` but not this sibling, so the test removes it itself.
    std::filesystem::remove_all(cache + ".2");
}

// One log and what the parser must make of it; `nodes` is compared only when `rc` is TREE_LOG_OK.
struct ParseCase {
    const char *what;
    std::string log;
    int rc;
    std::vector<std::string> nodes;
};

// Most damaged logs start with a good stamp and root, so the fault lies after a record that was
// already accepted. The stale stamp has 8 where the seventh byte should be 7. The path cut short
// keeps 7 of its record's 9 bytes: the head, which promises 5, and "\DO". The overlong path stores
// 1 + 300 + 1 = 302. The path without its NUL stores 4, which covers "\DOS" and stops just before
// the NUL.
const ParseCase PARSE_CASES[] = {
    {"a root alone", STAMP + record(0, "\\"), TREE_LOG_OK, {"0 \\"}},
    {"a small tree", STAMP + record(0, "\\") + record(1, "\\DOS") + record(2, "\\DOS\\UTIL") +
                         record(1, "\\OS2"),
     TREE_LOG_OK, {"0 \\", "1 \\DOS", "2 \\DOS\\UTIL", "1 \\OS2"}},
    {"another stamp", std::string("\x01\x02\x03\x04\x05\x06\x08\x08", 8) + record(0, "\\"),
     TREE_LOG_STALE, {}},
    {"the stamp cut short", STAMP.substr(0, 5), TREE_LOG_DAMAGED, {}},
    {"a stamp and nothing else", STAMP, TREE_LOG_DAMAGED, {}},
    {"a record head cut short", STAMP + record(0, "\\") + std::string("\x01\x00\x05", 3),
     TREE_LOG_DAMAGED, {}},
    {"a path cut short", STAMP + record(0, "\\") + record(1, "\\DOS").substr(0, 7),
     TREE_LOG_DAMAGED, {}},
    {"a length of 0", STAMP + record(0, "\\") + record(1, "", 0), TREE_LOG_DAMAGED, {}},
    {"a length over 256", STAMP + record(0, "\\") + record(1, std::string(1, '\\').append(300, 'A')),
     TREE_LOG_DAMAGED, {}},
    {"a path without its NUL", STAMP + record(0, "\\") + record(1, "\\DOS", 4) + "X",
     TREE_LOG_DAMAGED, {}},
    {"a NUL inside a path", STAMP + record(0, "\\") + record(1, std::string("\\D\0S", 4)),
     TREE_LOG_DAMAGED, {}},
    {"a first record that is no root", STAMP + record(1, "\\DOS"), TREE_LOG_DAMAGED, {}},
    {"a second root", STAMP + record(0, "\\") + record(0, "\\"), TREE_LOG_DAMAGED, {}},
    {"a level that jumps by two", STAMP + record(0, "\\") + record(2, "\\A\\B"),
     TREE_LOG_DAMAGED, {}},
    {"a negative level", STAMP + record(0, "\\") + record(-1, "\\A"), TREE_LOG_DAMAGED, {}},
    {"a path outside its parent", STAMP + record(0, "\\") + record(1, "\\A") +
                                      record(2, "\\B\\C"),
     TREE_LOG_DAMAGED, {}},
    {"a path two names below its parent", STAMP + record(0, "\\") + record(1, "\\A\\B"),
     TREE_LOG_DAMAGED, {}},
    {"a path equal to its parent's", STAMP + record(0, "\\") + record(1, "\\A") +
                                         record(2, "\\A\\"),
     TREE_LOG_DAMAGED, {}},
};

TEST_F(TreeTest, LogReaderLoadsOnlyAWholeTreeOfThisRun)
{
    for (const ParseCase &c : PARSE_CASES) {
        SCOPED_TRACE(c.what);
        int rc = -1;
        std::vector<std::string> got = parsed(c.log, &rc);
        EXPECT_EQ(rc, c.rc);
        // A rejected log must give no records at all, not even the good ones that came before the
        // damage.
        EXPECT_EQ(got, rc == TREE_LOG_OK ? c.nodes : std::vector<std::string>{});
        // The same bytes as the drive's log file: only a good one replaces the tree.
        tree_free();
        // spill does not create directories, and no log has been written in this test that would
        // have made them.
        std::filesystem::create_directories(cache + "/mervo");
        spill(log_file(), c.log);
        int16_t flag = 1;
        tree_log_read(&flag);
        EXPECT_EQ(flag, c.rc == TREE_LOG_OK ? 1 : 0);
        // The tree was freed above, so after a bad log it must still be empty, without part of the
        // log in it.
        EXPECT_EQ(nodes(), c.rc == TREE_LOG_OK ? c.nodes : std::vector<std::string>{});
    }
}

// Each length, level and stamp byte of the log at its limit, below it and past it.
TEST_F(TreeTest, LogReaderTakesEachFieldExactlyToItsLimit)
{
    const std::string root = STAMP + record(0, "\\");
    const std::string name254 = "\\" + std::string(254, 'N');
    // A chain of directories one below the other, `depth` levels deep.
    auto chain = [&](int depth) {
        std::string log = root, path;
        for (int level = 1; level <= depth; ++level) {
            path += "\\D";
            log += record(level, path);
        }
        return log;
    };
    std::vector<ParseCase> cases = {
        {"a stamp one byte short", STAMP.substr(0, 7), TREE_LOG_DAMAGED, {}},
        {"a path of 255 bytes (L 256)", root + record(1, name254), TREE_LOG_OK,
         {"0 \\", "1 " + name254}},
        {"a path of 256 bytes (L 257)", root + record(1, name254 + "N"), TREE_LOG_DAMAGED, {}},
        {"a root of L 1", STAMP + record(0, "", 1), TREE_LOG_DAMAGED, {}},
        {"a length one past the path's NUL", root + record(1, "\\A", 4) + record(1, "\\B"),
         TREE_LOG_DAMAGED, {}},
        {"a length one short of the path's NUL", root + record(1, "\\AB", 3) + record(1, "\\B"),
         TREE_LOG_DAMAGED, {}},
        {"a length one past the log's end", root + record(1, "\\A", 4), TREE_LOG_DAMAGED, {}},
        // Three path bytes without a NUL, and a whole record behind them.
        {"a length that leaves out the NUL", root + std::string("\x01\x00\x03\x00\\AB", 7) +
                                                 record(1, "\\C"),
         TREE_LOG_DAMAGED, {}},
        {"a record head and no path", root + std::string("\x01\x00\x03\x00", 4),
         TREE_LOG_DAMAGED, {}},
        {"a level one deeper than the last", chain(2), TREE_LOG_OK, {"0 \\", "1 \\D", "2 \\D\\D"}},
        {"a level with its high byte set", root + record(0x101, "\\A"), TREE_LOG_DAMAGED, {}},
        {"a level of 0x8001", root + record(-0x7FFF, "\\A"), TREE_LOG_DAMAGED, {}},
    };
    // The log ends one byte in front of a path's NUL that the buffer still holds.
    {
        std::string log = root + record(1, "\\A");
        std::vector<TreeLogRecord> out;
        EXPECT_EQ(tree_log_parse(reinterpret_cast<const uint8_t *>(log.data()), log.size() - 1,
                                 reinterpret_cast<const uint8_t *>(STAMP.data()), out),
                  TREE_LOG_DAMAGED);
        EXPECT_TRUE(out.empty());
    }
    // The deepest tree a path holds: 127 levels of "\D" make a path of 254 bytes.
    {
        int rc = -1;
        EXPECT_EQ(parsed(chain(127), &rc).size(), 128u);
        EXPECT_EQ(rc, TREE_LOG_OK);
    }
    // Every byte of the stamp counts, each bit of it.
    for (size_t i = 0; i < TREE_LOG_STAMP; ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::string log = root;
            log[i] = static_cast<char>(log[i] ^ (1 << bit));
            int rc = -1;
            EXPECT_TRUE(parsed(log, &rc).empty()) << "stamp byte " << i << " bit " << bit;
            EXPECT_EQ(rc, TREE_LOG_STALE) << "stamp byte " << i << " bit " << bit;
        }
    for (const ParseCase &c : cases) {
        int rc = -1;
        std::vector<std::string> got = parsed(c.log, &rc);
        EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_EQ(got, c.nodes) << c.what;
        // Read from the drive's log file, a path of 255 bytes goes into the tree whole.
        tree_free();
        std::filesystem::create_directories(cache + "/mervo");
        spill(log_file(), c.log);
        int16_t flag = 1;
        tree_log_read(&flag);
        EXPECT_EQ(flag, c.rc == TREE_LOG_OK ? 1 : 0) << c.what;
        EXPECT_EQ(nodes(), c.rc == TREE_LOG_OK ? c.nodes : std::vector<std::string>{}) << c.what;
    }
}

// Whatever the bytes, the reader returns and anything it accepts is a tree.
TEST_F(TreeTest, LogReaderSurvivesAnyBytes)
{
    std::string good = STAMP + record(0, "\\") + record(1, "\\DOS") + record(2, "\\DOS\\UTIL") +
                       record(3, "\\DOS\\UTIL\\X") + record(1, "\\OS2");
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 rng(17);
    for (int round = 0; round < 20000; ++round) {
        std::string log = good;
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size. Inserting there appends and resizing there changes
            // nothing, but overwriting or erasing needs an existing byte, hence the two guards.
            size_t at = rng() % (log.size() + 1);
            switch (rng() % 4) {
            case 0:
                if (at < log.size())
                    log[at] = static_cast<char>(rng());
                break;
            case 1:
                log.resize(at);
                break;
            case 2:
                log.insert(at, 1, static_cast<char>(rng()));
                break;
            default:
                // Takes out 1 to 6 bytes; erase stops at the end of the string when fewer are
                // left.
                if (at < log.size())
                    log.erase(at, 1 + rng() % 6);
                break;
            }
        }
        // Every fifth round drops the edited log for a valid stamp and 0 to 63 random bytes, so
        // that noise gets past the stamp check and reaches the record parsing.
        if (round % 5 == 0) {
            log = STAMP;
            for (size_t n = rng() % 64; n; --n)
                log += static_cast<char>(rng());
        }
        // A buffer of exactly the log's size, so the sanitizers catch a read past its end.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[log.size() ? log.size() : 1]);
        // An edit can leave the log empty, in which case one byte is allocated but none is copied
        // and the parser is given size 0.
        std::memcpy(exact.get(), log.data(), log.size());
        std::vector<TreeLogRecord> out;
        int rc = tree_log_parse(exact.get(), log.size(),
                                reinterpret_cast<const uint8_t *>(STAMP.data()), out);
        ASSERT_TRUE(rc == TREE_LOG_OK || rc == TREE_LOG_STALE || rc == TREE_LOG_DAMAGED);
        if (rc != TREE_LOG_OK) {
            // Callers may rely on an empty result after any rejection, so records parsed before
            // the damage must not remain.
            ASSERT_TRUE(out.empty());
            continue;
        }
        ASSERT_FALSE(out.empty());
        ASSERT_EQ(out[0].level, 0);
        ASSERT_EQ(out[0].path, "\\");
        for (size_t i = 1; i < out.size(); ++i) {
            ASSERT_GE(out[i].level, 1);
            // A record may go one level deeper than the one before it or return to any level down
            // to 1: after level 3, levels 1 to 4 are valid and 5 is not.
            ASSERT_LE(out[i].level, out[i - 1].level + 1);
            // The stored length may be at most 256 with the NUL, which leaves 255 characters for
            // the path.
            ASSERT_LE(out[i].path.size(), 255u);
            ASSERT_EQ(out[i].path.find('\0'), std::string::npos);
        }
    }
}

// With TREE ON, C:'s tree is built at the next pass of the main loop, and a later build in
// the same run comes from the log without a scan.
TEST_F(TreeTest, AutomaticBuildLogsTheTreeAndLoadsItFromTheLogNextTime)
{
    make_dir("A");
    start_state.tree_flag = 1;
    ASSERT_NE(list_ops.load_tree, nullptr);
    list_ops.load_tree();
    EXPECT_EQ(nodes().size(), 2u);
    ASSERT_TRUE(std::filesystem::exists(log_file()));
    // The drive changed and came back: the tree is dropped, and the log stands in for it.
    tree_free();
    make_dir("B");
    list_ops.load_tree();
    EXPECT_EQ(nodes().size(), 2u) << "the tree came from the log, not from a scan";
}

}  // namespace
