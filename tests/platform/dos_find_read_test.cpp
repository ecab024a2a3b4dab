// How a directory search reads its directory: the progress of long searches and the
// searches they stop.
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "support/temp_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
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
    if (!names.empty())
        dos_find_close(h);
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
struct ProgressLog {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    int stop_at = -1;          // the call (from 0) that answers false
    bool stop_in_names = false; // stop at the first call made while names are read
} progress_log;

bool log_progress(uint32_t done, uint32_t total)
{
    progress_log.calls.emplace_back(done, total);
    if (progress_log.stop_in_names && total == 0)
        return false;
    return static_cast<int>(progress_log.calls.size()) - 1 != progress_log.stop_at;
}

} // namespace

TEST_F(DosFindRead, LongSearchesReportProgressAndAStopHandsOutWhatWasRead)
{
    make_dir("big");
    make_files(host("big"), 3000);
    const std::vector<std::string> all = list_all("C:\\BIG\\*");
    ASSERT_EQ(all.size(), 3002u); // with "." and ".."
    EXPECT_EQ(dos_find_was_stopped(), 0);

    static const struct {
        const char *what;
        uint64_t ms_per_read;  // the fake clock's step at each read
        int stop_at;
        bool stop_in_names;
        bool calls;            // the callback is called at all
        bool whole;            // the whole list is handed out
    } CASES[] = {
        {"a quick search is not reported", 0, 0, false, false, true},
        {"a slow search that goes on", 100, -1, false, true, true},
        {"stopped while statuses are read", 100, 1, false, true, false},
        {"stopped while names are read", 300, -1, true, true, false},
    };
    for (const auto &c : CASES) {
        headless_clock_enable(1000);
        headless_clock_step(c.ms_per_read);
        progress_log = {};
        progress_log.stop_at = c.stop_at;
        progress_log.stop_in_names = c.stop_in_names;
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
        if (c.stop_at >= 0) {
            // Stopped while statuses were read: a start of the whole list, statuses done.
            EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin())) << c.what;
            EXPECT_GT(got.size(), 0u) << c.what;
        }
        if (c.stop_in_names) {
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
