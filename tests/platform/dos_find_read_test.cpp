// How a directory search reads its directory: the same list through every way of reading
// it (one thread or several, names kept from an earlier read or read afresh), a change of
// the directory since a kept read, file systems without extended attributes, and the
// progress of long searches and the searches they stop.
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/posix/dos_dirnames.h"
#include "support/temp_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace {

using DosFindRead = TempDriveTest;

// Every name a search of `spec` hands out, one at a time, in order (at most `bound`).
std::vector<std::string> list_all(const char *spec, size_t bound = 100000)
{
    std::vector<std::string> names;
    HDir h = HDIR_CREATE;
    FileFindBuf buf;
    uint16_t count = 1;
    uint16_t rc = MERVO_FAT ? dos_find_first(spec, &h, 0x16, &buf, &count)
                            : dos_find_first2(spec, &h, 0x16, &buf, &count, 1);
    while (rc == 0 && count == 1 && names.size() < bound) {
        names.emplace_back(buf.achName, buf.cchName);
        rc = dos_find_next(h, &buf, &count);
    }
    if (!names.empty()) {
        EXPECT_EQ(dos_find_close(h), 0);
    }
    return names;
}

// Makes `n` empty files named f00000 ... in the host directory `dir`.
void make_files(const std::string &dir, int n)
{
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%05d", i);
        int fd = ::open((dir + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

// What the progress callback was told, and when it stops the search.
enum class StopWhen { NEVER, NAMES, STATUSES };
struct ProgressLog {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    StopWhen stop = StopWhen::NEVER;
    int status_calls = 0;
} progress_log;

// Stops at the first call while names are read, or at the second while statuses are.
bool log_progress(uint32_t done, uint32_t total)
{
    progress_log.calls.emplace_back(done, total);
    if (total == 0)
        return progress_log.stop != StopWhen::NAMES;
    return progress_log.stop != StopWhen::STATUSES || ++progress_log.status_calls < 2;
}

// One listed entry as a search hands it out.
struct Listed {
    std::string name;
    uint16_t attr;
    int64_t size;
    uint16_t date, time;
    bool operator==(const Listed &) const = default;
};

// Lists `spec` with every attribute asked for, one entry by the first call and `per_call`
// by each later one; `between` runs after the first call (to change the directory while
// the search is open).
template <typename Between>
std::vector<Listed> list_entries(const char *spec, uint16_t per_call, Between between)
{
    std::vector<Listed> out;
    HDir h = HDIR_CREATE;
    std::vector<FileFindBuf> buf(per_call);
    uint16_t count = 1;
    uint16_t rc = MERVO_FAT ? dos_find_first(spec, &h, 0x37, buf.data(), &count)
                            : dos_find_first2(spec, &h, 0x37, buf.data(), &count, 1);
    if (rc != 0)
        return out;
    between();
    for (int calls = 0; rc == 0 && calls < 5000; ++calls) {
        for (uint16_t i = 0; i < count; ++i)
            out.push_back({std::string(buf[i].achName, buf[i].cchName), buf[i].attrFile,
                           buf[i].cbFile, buf[i].fdateLastWrite, buf[i].ftimeLastWrite});
        count = per_call;
        rc = dos_find_next(h, buf.data(), &count);
    }
    EXPECT_EQ(dos_find_close(h), 0);
    return out;
}

std::vector<Listed> list_entries(const char *spec, uint16_t per_call)
{
    return list_entries(spec, per_call, [] {});
}

std::string describe(const std::vector<Listed> &v)
{
    std::string s;
    for (const Listed &e : v)
        s += e.name + "/" + std::to_string(e.attr) + "/" + std::to_string(e.size) + " ";
    return s;
}

} // namespace

// Directories of every kind list the same, entry for entry, through each way of reading
// them: the statuses read in one thread or in several, the names kept or read afresh, one
// entry a call or many.
TEST_F(DosFindRead, EveryWayOfReadingGivesTheSameList)
{
    make_dir("empty");
    make_dir("small");
    for (const char *n : {"b.txt", "A.TXT", "c", "Dee.Dat", ".hidden", "\xC3\xA9t\xC3\xA9.txt"})
        make_file(std::string("small/") + n, "xyz");
    make_dir("small/sub");
    ASSERT_EQ(::symlink("b.txt", host("small/link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", host("small/broken").c_str()), 0);
    // Stored attributes on some entries, none on others.
    ASSERT_EQ(dos_set_file_mode("C:\\SMALL\\C", FILE_HIDDEN | FILE_SYSTEM), 0);
    ASSERT_EQ(dos_set_file_mode("C:\\SMALL\\SUB", FILE_DIRECTORY | FILE_HIDDEN), 0);
    ASSERT_EQ(dos_set_file_mode("C:\\SMALL\\A.TXT", FILE_READONLY), 0);
    make_dir("many");
    make_files(host("many"), 1025);
    for (int i = 0; i < 1025; i += 97) {
        char path[64];
        std::snprintf(path, sizeof path, "C:\\MANY\\F%05d", i);
        ASSERT_EQ(dos_set_file_mode(path, i % 2 ? FILE_HIDDEN : 0), 0);
    }
    // Large enough that the windows after the first end in a short tail, which is read
    // with the window before it.
    make_dir("large");
    make_files(host("large"), 2500);
    for (int i = 3; i < 2500; i += 211) {
        char path[64];
        std::snprintf(path, sizeof path, "C:\\LARGE\\F%05d", i);
        ASSERT_EQ(dos_set_file_mode(path, FILE_HIDDEN | FILE_SYSTEM), 0);
    }
    make_dir("vanish");
    make_files(host("vanish"), 600);

    // Names removed after the first call are gone from what the rest hands out.
    auto remove_some = [this] {
        for (int i = 1; i < 600; i += 50) {
            char name[32];
            std::snprintf(name, sizeof name, "vanish/f%05d", i);
            ::unlink(host(name).c_str());
        }
    };
    static const struct {
        const char *dir, *pattern;
        bool vanish;
        size_t at_least;  // entries listed
    } DIRS[] = {
        {"C:\\EMPTY\\", "*", false, 2},    {"C:\\SMALL\\", "*", false, 11},
        {"C:\\SMALL\\", "*.TXT", false, 3}, {"C:\\MANY\\", "*", false, 1027},
        {"C:\\", "*", false, 4},            {"C:\\VANISH\\", "*", true, 590},
        {"C:\\LARGE\\", "*", false, 2502},
    };
    static const struct {
        const char *how;
        int threads;
        int changes_show;
        uint16_t per_call;
    } WAYS[] = {
        {"one thread, fresh", 1, 0, 1},   {"four threads, fresh", 4, 0, 1},
        {"one thread, kept", 1, 1, 1},    {"four threads, kept", 4, 1, 1},
        {"two threads, kept, many a call", 2, 1, 64}, {"eight threads, fresh", 8, 0, 1},
    };
    for (const auto &d : DIRS) {
        const std::string spec = std::string(d.dir) + d.pattern;
        std::vector<Listed> first;
        for (const auto &w : WAYS) {
            headless_find_threads_set(w.threads);
            headless_dir_changes_show_set(w.changes_show);
            if (d.vanish) {
                make_files(host("vanish"), 600); // back as they were
            }
            // A kept read is made by a look-up in the directory first.
            uint16_t attr = 0;
            EXPECT_NE(dos_q_file_mode((std::string(d.dir) + "NO.SUCH").c_str(), &attr), 0);
            std::vector<Listed> got = d.vanish
                                          ? list_entries(spec.c_str(), w.per_call, remove_some)
                                          : list_entries(spec.c_str(), w.per_call);
            EXPECT_GE(got.size(), d.at_least) << spec << " " << w.how;
            if (first.empty()) {
                first = got;
            } else {
                EXPECT_EQ(describe(got), describe(first)) << spec << " " << w.how;
            }
        }
        // Each entry shows the attributes and size that asking for it alone gives.
        for (const Listed &e : first) {
            if (e.name == "." || e.name == "..")
                continue;
            const std::string path = d.dir + e.name;
            uint16_t attr = 0;
            EXPECT_EQ(dos_q_file_mode(path.c_str(), &attr), 0) << path;
            EXPECT_EQ(attr, e.attr) << path;
        }
    }
}

// A directory changed since its names were kept is read afresh: a name added, removed or
// renamed (to one as long), however soon after the read.
TEST_F(DosFindRead, AChangedDirectoryIsReadAfresh)
{
    // The names below are kept as if every change showed at once; before Linux 6.13 a change
    // within one clock tick may keep the directory's times, which the platform itself allows
    // for by trusting no kept read there that is not two seconds old.
    struct utsname u;
    int major = 0, minor = 0;
    if (uname(&u) == 0)
        std::sscanf(u.release, "%d.%d", &major, &minor);
    if (major < 6 || (major == 6 && minor < 13))
        GTEST_SKIP() << "kernel " << u.release << " may give two changes within one tick one time";
    make_dir("d");
    make_files(host("d"), 40);
    auto names = [] {
        std::vector<std::string> v;
        for (const Listed &e : list_entries("C:\\D\\*", 8))
            v.push_back(e.name);
        return v;
    };
    auto has = [](const std::vector<std::string> &v, const char *n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    };
    static const struct {
        const char *what;
        const char *rename_from, *rename_to, *add, *remove;
    } CASES[] = {
        {"a name added", nullptr, nullptr, "new", nullptr},
        {"a name removed", nullptr, nullptr, nullptr, "f00003"},
        {"a name renamed", "f00005", "g00005", nullptr, nullptr},
        {"added and removed", nullptr, nullptr, "h00007", "f00007"},
    };
    for (const auto &c : CASES) {
        // Unchanged, the kept names are taken: no read of the directory.
        headless_dir_changes_show_set(1);
        std::vector<std::string> before = names();
        uint64_t reads = dos_dir_fresh_reads();
        EXPECT_EQ(names(), before) << c.what;
        EXPECT_EQ(dos_dir_fresh_reads(), reads) << c.what;
        // Changed within the same moment: the platform's own judgement of the file system.
        headless_dir_changes_show_set(-1);
        if (c.add)
            make_file(std::string("d/") + c.add);
        if (c.remove) {
            ASSERT_EQ(::unlink(host(std::string("d/") + c.remove).c_str()), 0);
        }
        if (c.rename_from) {
            ASSERT_EQ(::rename(host(std::string("d/") + c.rename_from).c_str(),
                               host(std::string("d/") + c.rename_to).c_str()),
                      0);
        }
        std::vector<std::string> after = names();
        EXPECT_GT(dos_dir_fresh_reads(), reads) << c.what;
        auto shown = [](const char *n) {
            std::string s = n;
            if (MERVO_FAT)
                for (char &ch : s)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return s;
        };
        if (c.add) {
            EXPECT_TRUE(has(after, shown(c.add).c_str())) << c.what;
        }
        if (c.remove) {
            EXPECT_FALSE(has(after, shown(c.remove).c_str())) << c.what;
        }
        if (c.rename_from) {
            EXPECT_FALSE(has(after, shown(c.rename_from).c_str())) << c.what;
            EXPECT_TRUE(has(after, shown(c.rename_to).c_str())) << c.what;
        }
    }
}

// Where the file system keeps no extended attributes, the first read that says so ends
// the attribute reads of the search: the list shows the attributes a file without a stored
// one has.
TEST_F(DosFindRead, NoAttributeReadsAfterTheFileSystemSaysItHasNone)
{
    make_dir("x");
    make_files(host("x"), 700);
    ASSERT_EQ(dos_set_file_mode("C:\\X\\F00010", FILE_HIDDEN), 0);
    static const struct {
        int threads;
        int fault;
    } CASES[] = {{1, 0}, {1, ENOTSUP}, {4, EOPNOTSUPP}, {4, 0}};
    for (const auto &c : CASES) {
        headless_reset();
        headless_find_threads_set(c.threads);
        if (c.fault)
            headless_errno_fault_set(HeadlessOp::GETXATTR, c.fault);
        std::vector<Listed> got = list_entries("C:\\X\\*", 1);
        ASSERT_EQ(got.size(), 702u);
        const Listed &f10 = got[2 + 10];
        EXPECT_EQ(f10.attr, c.fault ? FILE_ARCHIVED : FILE_HIDDEN)
            << c.threads << " " << c.fault;
        uint64_t asks = headless_errno_fault_asks(HeadlessOp::GETXATTR);
        if (c.fault) {
            EXPECT_LE(asks, static_cast<uint64_t>(c.threads)) << c.threads;
        } else {
            EXPECT_EQ(asks, 700u) << c.threads;
        }
    }
}

TEST_F(DosFindRead, LongSearchesReportProgressAndAStopHandsOutWhatWasRead)
{
    make_dir("big");
    make_files(host("big"), 3000);
    const std::vector<std::string> all = list_all("C:\\BIG\\*");
    ASSERT_EQ(all.size(), 3002u); // with "." and ".."
    EXPECT_EQ(dos_find_was_stopped(), 0);

    // Each search reads the directory afresh, so that its names are read each time.
    headless_dir_changes_show_set(0);
    static const struct {
        const char *what;
        uint64_t ms_per_read;  // the fake clock's step at each read
        StopWhen stop;
        bool calls;            // the callback is called at all
        bool whole;            // the whole list is handed out
    } CASES[] = {
        {"a quick search is not reported", 0, StopWhen::STATUSES, false, true},
        {"a slow search that goes on", 300, StopWhen::NEVER, true, true},
        {"stopped while statuses are read", 300, StopWhen::STATUSES, true, false},
        // The FAT build reads every name first (8.3 names are chosen among all of them),
        // so there the stop can come only between the status reads.
        {"stopped while names are read", 300, StopWhen::NAMES, true, MERVO_FAT != 0},
    };
    for (const auto &c : CASES) {
        headless_clock_enable(1000);
        headless_clock_step(c.ms_per_read);
        progress_log = {};
        progress_log.stop = c.stop;
        dos_find_set_progress(log_progress);
        const std::vector<std::string> got = list_all("C:\\BIG\\*");
        dos_find_set_progress(nullptr);
        headless_clock_disable();
        EXPECT_EQ(!progress_log.calls.empty(), c.calls) << c.what;
        EXPECT_EQ(got == all, c.whole) << c.what;
        EXPECT_EQ(dos_find_was_stopped(), c.whole ? 0 : 1) << c.what;
        // What a stopped search hands out is in order, and each entry is in the whole list.
        EXPECT_TRUE(std::is_sorted(got.begin() + 2, got.end())) << c.what;
        EXPECT_TRUE(std::includes(all.begin() + 2, all.end(), got.begin() + 2, got.end()))
            << c.what;
        if (c.stop == StopWhen::STATUSES && !c.whole) {
            // Stopped while statuses were read: a start of the whole list, statuses done.
            EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin())) << c.what;
            EXPECT_GT(got.size(), 0u) << c.what;
        }
        if (c.stop == StopWhen::NAMES) {
            EXPECT_GT(got.size(), 0u) << c.what;
        }
        // The counts only grow, and a total is given once names are read.
        for (size_t i = 1; i < progress_log.calls.size(); ++i) {
            EXPECT_TRUE(progress_log.calls[i].second == 0 ||
                        progress_log.calls[i].first >= progress_log.calls[i - 1].first ||
                        progress_log.calls[i - 1].second == 0)
                << c.what;
            EXPECT_LE(progress_log.calls[i].first,
                      std::max<uint32_t>(progress_log.calls[i].second, 3002))
                << c.what;
        }
    }
}
