// A file that replaces another reaches the disk before it takes the old file's name, and a
// flush that fails keeps the old file and leaves nothing of the new one.
#include "platform/cache.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/trust.h"
#include "support/temp_drive.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

using DosFlush = TempDriveTest;

// Names in a host directory, hidden ones included, to show that no temporary file was left.
static std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    while (struct dirent *e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    if (d)
        closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The ways a finished file replaces an existing one.
enum class Replace { DOS_COPY, CRT_TEMP, HOST_REPLACE, REPLACE_FILE };

struct ReplaceCase {
    const char *what;
    Replace how;
};

static const ReplaceCase REPLACES[] = {
    {"dos_copy over an existing file", Replace::DOS_COPY},
    {"the run-time copy's temporary file", Replace::CRT_TEMP},
    {"a cache file written whole", Replace::HOST_REPLACE},
    {"a finished file renamed over another", Replace::REPLACE_FILE},
};

static const std::string OLD_DATA = "the old target";
static const std::string NEW_DATA = "the new contents, longer than the old";

class DosFlushCase : public TempDriveTest {
protected:
    // Replaces out/t with NEW_DATA the way `how` does; 0 or the failure the way reports it
    // (an OS/2 code for dos_copy, an errno value for the others).
    int replace(Replace how)
    {
        switch (how) {
        case Replace::DOS_COPY:
            return dos_copy("C:\\src", "C:\\out\\t", 1);
        case Replace::CRT_TEMP: {
            int in = crt_open("C:\\src", CRT_READ);
            if (in < 0)
                return crt_errno();
            int out = crt_create_temp("C:\\out\\t", in);
            if (out < 0) {
                EXPECT_EQ(crt_close(in), 0);
                return crt_errno();
            }
            bool wrote = crt_write(out, NEW_DATA.data(), NEW_DATA.size()) ==
                         static_cast<long>(NEW_DATA.size());
            EXPECT_EQ(crt_close(in), 0);
            if (!wrote) {
                crt_discard_temp(out);
                return EIO;
            }
            return crt_commit_temp(out) == 0 ? 0 : crt_errno();
        }
        case Replace::HOST_REPLACE:
            return dos_host_replace_file(host("out/t").c_str(), NEW_DATA);
        case Replace::REPLACE_FILE:
            return dos_replace_file("C:\\src", "C:\\out\\t");
        }
        return -1;
    }
};

TEST_F(DosFlushCase, AReplacementIsFlushedBeforeTheTargetNameChanges)
{
    for (const auto &c : REPLACES) {
        SCOPED_TRACE(c.what);
        make_file("src", NEW_DATA);
        make_dir("out");
        make_file("out/t", OLD_DATA);
        int flushes = 0;
        std::string target_at_flush;
        long long size_at_flush = -1;
        std::string flushed_for;
        headless_fsync_hook_set([&](int fd, const std::string &target) {
            flushes++;
            flushed_for = target;
            target_at_flush = read_file("out/t");
            struct stat st;
            if (fstat(fd, &st) == 0)
                size_at_flush = st.st_size;
            return 0;
        });
        ASSERT_EQ(replace(c.how), 0);
        headless_fsync_hook_set(nullptr);
        EXPECT_EQ(flushes, 1);
        EXPECT_EQ(flushed_for, host("out/t"));
        // At the flush the target still held the old data and the new file all of its own.
        EXPECT_EQ(target_at_flush, OLD_DATA);
        EXPECT_EQ(size_at_flush, static_cast<long long>(NEW_DATA.size()));
        EXPECT_EQ(read_file("out/t"), NEW_DATA);
        EXPECT_EQ(names_in(host("out")), std::vector<std::string>{"t"});
    }
}

TEST_F(DosFlushCase, AFailingFlushKeepsTheOldTargetAndLeavesNoTemporaryFile)
{
    static const int ERRORS[] = {EIO, ENOSPC};
    for (const auto &c : REPLACES) {
        for (int err : ERRORS) {
            SCOPED_TRACE(std::string(c.what) + ", errno " + std::to_string(err));
            make_file("src", NEW_DATA);
            make_dir("out");
            make_file("out/t", OLD_DATA);
            headless_fsync_hook_set([&](int, const std::string &) { return err; });
            int rc = replace(c.how);
            headless_fsync_hook_set(nullptr);
            // The caller hears of the failure in its own terms.
            int want = c.how == Replace::DOS_COPY
                           ? (err == ENOSPC ? ERROR_DISK_FULL : dos_error_from_errno(err))
                           : err;
            EXPECT_EQ(rc, want);
            EXPECT_EQ(read_file("out/t"), OLD_DATA);
            EXPECT_EQ(names_in(host("out")), std::vector<std::string>{"t"});
        }
    }
}

// A file written under a new name replaces nothing; it needs no flush to keep an old file.
TEST_F(DosFlush, ANewTargetIsWrittenEvenWhereFlushesFail)
{
    make_file("src", NEW_DATA);
    make_dir("out");
    headless_fsync_hook_set([](int, const std::string &) { return EIO; });
    EXPECT_EQ(dos_copy("C:\\src", "C:\\out\\a", 1), NO_ERROR);
    int in = crt_open("C:\\src", CRT_READ);
    ASSERT_GE(in, 0);
    int out = crt_create_temp("C:\\out\\b", in);
    ASSERT_GE(out, 0);
    EXPECT_EQ(crt_write(out, NEW_DATA.data(), NEW_DATA.size()),
              static_cast<long>(NEW_DATA.size()));
    EXPECT_EQ(crt_close(in), 0);
    EXPECT_EQ(crt_commit_temp(out), 0);
    headless_fsync_hook_set(nullptr);
    EXPECT_EQ(read_file("out/a"), NEW_DATA);
    EXPECT_EQ(read_file("out/b"), NEW_DATA);
    EXPECT_EQ(names_in(host("out")), (std::vector<std::string>{"a", "b"}));
}
