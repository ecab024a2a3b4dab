// Copies and configuration saves under faults: a target file system that fills (one large
// file, many files), the process killed in the middle of a copy and of a save, a source
// that vanishes, shrinks or grows while it is copied, and refused sources and targets.
#include "app/config.h"
#include "faults/stepping_seams.h"
#include "fileops/fileops.h"
#include "fileops/fop_fixture.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/seams.h"
#include "screen/message.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file of `n` bytes whose content tells every position apart.
std::string pattern(size_t n, int seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 31 + seed + i / 251);
    return s;
}

const int16_t DISK_FULL_RESULT = FAT_BUILD ? -7 : static_cast<int16_t>(ERROR_DISK_FULL);

class FaultCopy : public FopTest {
protected:
    void SetUp() override
    {
        FopTest::SetUp();
        saved_seams = platform_seams;
        stepping = std::make_unique<SteppingSeams>(saved_seams);
        platform_seams = stepping.get();
        fop_ops.shell = &FaultCopy::shell;
        in_shell = nullptr;
        shell_saw.clear();
    }

    void TearDown() override
    {
        platform_seams = saved_seams;
        headless_write_fault_clear();
        headless_errno_fault_clear();
        in_shell = nullptr;
        FopTest::TearDown();
    }

    // The shell of the disk-full prompt's D choice: keeps the screen it was started from
    // (the prompt) and runs what the test gives it.
    static int shell()
    {
        shell_saw += headless_screen_dump();
        if (in_shell)
            in_shell();
        return 0;
    }

    // A directory `rel` on which writes fail as on a full disk once about `room` more bytes
    // were written: a real small tmpfs where mounting is allowed (the room taken up by a
    // file "filler" in it), else the write fault of the headless back end. `make_room`
    // then frees the space.
    void full_target(const std::string &rel, size_t room)
    {
        std::string why;
        const size_t size = 4 << 20;
        if (mount_tmpfs(rel, size, &why)) {
            real_disk = true;
            make_file(rel + "/filler", std::string(size - room, 'f'));
            make_room = [this, rel] { fs::remove(host(rel + "/filler")); };
            return;
        }
        std::printf("note: %s; the write fault of the headless back end stands in\n",
                    why.c_str());
        real_disk = false;
        make_dir(rel);
        headless_write_fault_set(room, ENOSPC);
        make_room = [] { headless_write_fault_clear(); };
    }

    // Every file in `rel` is either the old content it had, or the whole new one; none is
    // a part of either, and no temporary file is left. Returns the number of new files.
    size_t expect_whole(const std::string &rel, const std::vector<std::string> &files,
                        const std::vector<std::string> &olds,
                        const std::vector<std::string> &news, const char *what)
    {
        size_t fresh = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            std::string got = read_file(rel + "/" + files[i]);
            bool is_old = got == olds[i], is_new = got == news[i];
            EXPECT_TRUE(is_old || is_new)
                << what << ": " << files[i] << " holds " << got.size() << " bytes, neither "
                << olds[i].size() << " old nor " << news[i].size() << " new";
            fresh += is_new && !is_old;
        }
        EXPECT_FALSE(temporary_left(rel)) << what;
        return fresh;
    }

    PlatformSeams *saved_seams = nullptr;
    std::unique_ptr<SteppingSeams> stepping;
    bool real_disk = false;
    std::function<void()> make_room;

    static std::function<void()> in_shell;
    static std::string shell_saw;
};

std::function<void()> FaultCopy::in_shell;
std::string FaultCopy::shell_saw;

// ---- The target file system fills ----

TEST_F(FaultCopy, AFillingTargetPromptsAbortKeepsItAndRetryAfterFreeingCompletes)
{
    static const struct {
        const char *what;
        size_t files;      // source files in SRC
        size_t size;       // bytes each
        size_t room;       // bytes the target can still take
        bool retry;        // free space in the shell and retry, else abort
    } CASES[] = {
        {"one large file, abort", 1, 3 << 20, 1 << 20, false},
        {"one large file, retry", 1, 3 << 20, 1 << 20, true},
        {"many files, abort", 40, 64 << 10, 1 << 20, false},
        {"many files, retry", 40, 64 << 10, 1 << 20, true},
    };
    int n = 0;
    for (const auto &c : CASES) {
        char src_name[16], dst_name[16];
        std::snprintf(src_name, sizeof src_name, "SRC%d", n);
        std::snprintf(dst_name, sizeof dst_name, "DST%d", n);
        const std::string src = src_name, dst = dst_name;
        ++n;
        std::vector<std::string> files, olds, news;
        full_target(dst, c.room);
        for (size_t i = 0; i < c.files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "F%02zu.BIN", i);
            files.push_back(name);
            news.push_back(pattern(c.size, static_cast<int>(i)));
            // Every other target exists already, with old content of its own.
            olds.push_back(i % 2 ? pattern(1000 + i, 100 + static_cast<int>(i)) : "");
            make_file(src + "/" + name, news.back());
            if (!olds.back().empty())
                make_file(dst + "/" + name, olds.back());
        }
        shell_saw.clear();
        in_shell = c.retry ? make_room : nullptr;
        keys(c.retry ? std::vector<int>{'d', 'r'} : std::vector<int>{'d', 'a'});
        std::string request = (c.files == 1 ? src + "/" + files[0] : src) + " " + dst;
        int16_t r = fop_copy_command(request.c_str());

        EXPECT_NE(shell_saw.find("out of space"), std::string::npos)
            << c.what << ": no disk-full prompt\n" << shell_saw;
        EXPECT_EQ(headless_input_pending(), 0u) << c.what;
        EXPECT_EQ(r, c.retry ? 0 : DISK_FULL_RESULT) << c.what;
        size_t fresh = expect_whole(dst, files, olds, news, c.what);
        if (c.retry) {
            EXPECT_EQ(fresh, c.files) << c.what;
        } else {
            EXPECT_LT(fresh, c.files) << c.what;
        }
        if (!real_disk)
            headless_write_fault_clear();
    }
}

TEST_F(FaultCopy, ATargetOutOfFileSlotsPromptsLikeAFullDisk)
{
    static const struct {
        const char *what;
        bool retry;
    } CASES[] = {
        {"abort", false},
        {"a file removed in the shell, retry", true},
    };
    const std::string data = pattern(100000, 41);
    make_file("src.bin", data);
    for (const auto &c : CASES) {
        // A file system with room for data but no room for one more file: the copy's
        // temporary file cannot be made.
        const std::string rel = c.retry ? "slots1" : "slots0";
        make_dir(rel);
        if (mount("tmpfs", host(rel).c_str(), "tmpfs", 0, "size=4m,nr_inodes=8,mode=0755") != 0)
            GTEST_SKIP() << "mounting a tmpfs was refused: " << std::strerror(errno);
        mounts.push_back(host(rel));
        make_file(rel + "/src.bin", "old");
        int fillers = 0;
        for (; fillers < 64; ++fillers) {
            char filler[16];
            std::snprintf(filler, sizeof filler, "/f%d", fillers);
            FILE *f = std::fopen(host(rel + filler).c_str(), "w");
            if (!f)
                break;
            std::fclose(f);
        }
        ASSERT_LT(fillers, 64) << c.what << ": the file system never ran out of file slots";
        shell_saw.clear();
        in_shell = c.retry ? std::function<void()>([this, rel] { fs::remove(host(rel + "/f0")); })
                           : nullptr;
        keys({'d', c.retry ? 'r' : 'a'});
        std::string request = "src.bin " + rel;
        int16_t r = fop_copy_command(request.c_str());
        EXPECT_NE(shell_saw.find("out of space"), std::string::npos)
            << c.what << ": no disk-full prompt (result " << r << ")";
        EXPECT_EQ(headless_input_pending(), 0u) << c.what;
        EXPECT_EQ(r, c.retry ? 0 : DISK_FULL_RESULT) << c.what;
        EXPECT_TRUE(read_file(rel + "/src.bin") == (c.retry ? data : std::string("old")))
            << c.what;
        EXPECT_FALSE(temporary_left(rel)) << c.what;
    }
}

// ---- Killed in the middle ----

// Runs `work` in a child process with `stop_when` checked at each read and write check;
// once it holds, the child tells the parent, which kills it with SIGKILL. True when the
// child was killed there (false, with a failure, when it finished or never reported).
bool kill_in_the_middle(SteppingSeams &seams,
                        std::function<bool(SeamOp, const std::string &)> stop_when,
                        std::function<void()> work, const char *what)
{
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) {
        ADD_FAILURE() << what << ": pipe: " << std::strerror(errno);
        return false;
    }
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << what << ": fork: " << std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        close(ready[0]);
        close(hold[1]);
        seams.on_check = [&](SeamOp op, const std::string &path) {
            if (!stop_when(op, path))
                return;
            char c = 'p';
            // A parent that has gone reads nothing: the child ends either way.
            static_cast<void>(!write(ready[1], &c, 1));
            // Waits to be killed; ends by itself if the parent is gone.
            static_cast<void>(!read(hold[0], &c, 1)); // Ends when the parent goes.
            _exit(3);
        };
        work();
        char c = 'd';
        static_cast<void>(!write(ready[1], &c, 1)); // The parent waits for it or is gone.
        _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    pollfd p = {ready[0], POLLIN, 0};
    char c = 0;
    bool paused = poll(&p, 1, 30000) == 1 && read(ready[0], &c, 1) == 1 && c == 'p';
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(ready[0]);
    close(hold[1]);
    EXPECT_TRUE(paused) << what << ": the child " << (c == 'd' ? "finished" : "never paused");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << what;
    return paused;
}

TEST_F(FaultCopy, AKilledCopyLeavesTheOldTargetWhole)
{
    enum class At { DATA, RENAME };
    static const struct {
        const char *what;
        bool old_target;
        At at;
    } CASES[] = {
        {"over an existing target, part of the data written", true, At::DATA},
        {"to a new target, part of the data written", false, At::DATA},
        {"over an existing target, all written, before the rename", true, At::RENAME},
        {"to a new target, all written, before the rename", false, At::RENAME},
    };
    // Large enough for several steps of either build's copy.
    const std::string data = pattern(40 << 20, 7);
    make_file("big.bin", data);
    for (const auto &c : CASES) {
        fs::remove_all(host("out"));
        make_dir("out");
        const std::string old = pattern(5000, 11);
        if (c.old_target)
            make_file("out/big.bin", old);
        const std::string out = host("out");
        stepping->written = 0;
        // The file is put in place under a temporary name or, when new, linked in by name.
        auto stop = [&](SeamOp op, const std::string &path) {
            uint64_t n = stepping->written;
            if (c.at == At::RENAME)
                return op == SeamOp::RENAME && (path.find(".mervo-copy-") != std::string::npos ||
                                                path == out + "/big.bin");
            return op == SeamOp::WRITE && path.find("big.bin") != std::string::npos && n > 0 &&
                   n < data.size();
        };
        ASSERT_TRUE(kill_in_the_middle(*stepping, stop, [] {
            // The child is killed in the middle: no result ever comes.
            static_cast<void>(fop_copy_command("big.bin out"));
        },
                                       c.what));
        if (c.old_target) {
            EXPECT_TRUE(read_file("out/big.bin") == old) << c.what << ": the old target changed";
        } else {
            EXPECT_FALSE(exists("out/big.bin")) << c.what << ": a partial target appeared";
        }
        // The only other thing left is the hidden temporary file, never under the target's
        // name; the next copy completes beside it.
        for (const auto &name : names("out"))
            EXPECT_TRUE(name == "big.bin" || name.rfind(".mervo-copy-", 0) == 0)
                << c.what << ": " << name;
        EXPECT_EQ(fop_copy_command("big.bin out"), 0) << c.what;
        EXPECT_TRUE(read_file("out/big.bin") == data) << c.what;
    }
}

TEST_F(FaultCopy, AKilledConfigurationSaveLeavesTheOldFileWhole)
{
    static const struct {
        const char *what;
        SeamOp at;  // killed at this step on the fresh file
        const char *path_part;
    } CASES[] = {
        {"while the new image is written", SeamOp::WRITE, "MERVO.CNF.new"},
        {"once the new image is written, before the rename", SeamOp::RENAME, "MERVO.CNF"},
    };
    CnfData d{};
    for (size_t i = 0; i < CNF_COLOR_BYTES; ++i)
        d.colors[i] = static_cast<uint8_t>(0x17 + i);
    uint8_t image[CNF_SIZE];
    cnf_encode(d, image);
    const std::string old(reinterpret_cast<const char *>(image), CNF_SIZE);
    for (const auto &c : CASES) {
        make_file("MERVO.CNF", old);
        auto stop = [&](SeamOp op, const std::string &path) {
            return op == c.at && path.find(c.path_part) != std::string::npos;
        };
        ASSERT_TRUE(kill_in_the_middle(*stepping, stop, [] { static_cast<void>(cnf_save(1)); /* killed midway */ }, c.what));
        EXPECT_TRUE(read_file("MERVO.CNF") == old) << c.what << ": MERVO.CNF changed";
        if (c.at == SeamOp::RENAME) {
            EXPECT_EQ(read_file("MERVO.CNF.new").size(), CNF_SIZE) << c.what;
        }
        // A later save goes through the file left behind.
        EXPECT_EQ(cnf_save(0), 0) << c.what;
        EXPECT_EQ(read_file("MERVO.CNF").size(), CNF_SIZE) << c.what;
        EXPECT_FALSE(exists("MERVO.CNF.new")) << c.what;
    }
}

// ---- The source changes while it is copied ----

TEST_F(FaultCopy, ASourceThatChangesWhileItIsCopiedGivesAWholeCopyOrAnError)
{
    enum class Change { VANISH, REPLACE, SHRINK, GROW, VANISH_BEFORE_OPEN };
    static const struct {
        const char *what;
        Change change;
    } CASES[] = {
        {"removed while it is read", Change::VANISH},
        {"replaced by another file while it is read", Change::REPLACE},
        {"cut short (behind the part copied) while it is read", Change::SHRINK},
        {"grown while it is read", Change::GROW},
        {"removed before it is opened", Change::VANISH_BEFORE_OPEN},
    };
    // Several steps of either build's copy, so that the change falls between two of them.
    const size_t size = FAT_BUILD ? 1 << 20 : 40 << 20;
    const std::string data = pattern(size, 21);
    const std::string tail = pattern(300000, 22);
    const std::string old = pattern(3000, 23);
    const std::string out = host("out");
    for (const auto &c : CASES) {
        fs::remove_all(host("out"));
        make_dir("out");
        make_file("out/src.bin", old);
        make_file("src.bin", data);
        const std::string src = host("src.bin");
        std::string now = data;  // what the source holds once it was changed
        long copied_then = -1;
        bool changed = false;
        stepping->written = 0;
        stepping->on_check = [&](SeamOp op, const std::string &path) {
            if (changed || path != src)
                return;
            if (c.change == Change::VANISH_BEFORE_OPEN) {
                if (op != SeamOp::OPEN)
                    return;
                changed = true;
                fs::remove(src);
                return;
            }
            long n = static_cast<long>(stepping->written);
            if (op != SeamOp::READ || n <= 0)
                return;
            changed = true;
            copied_then = n;
            switch (c.change) {
            case Change::VANISH:
                fs::remove(src);
                break;
            case Change::REPLACE:
                fs::remove(src);
                make_file("src.bin", tail);
                now = tail;
                break;
            case Change::SHRINK:
                now = data.substr(0, (static_cast<size_t>(n) + size) / 2);
                fs::resize_file(src, now.size());
                break;
            case Change::GROW:
                now = data + tail;
                // Appends in place: the open file itself grows.
                {
                    FILE *f = std::fopen(src.c_str(), "ab");
                    ASSERT_NE(f, nullptr);
                    std::fwrite(tail.data(), 1, tail.size(), f);
                    std::fclose(f);
                }
                break;
            case Change::VANISH_BEFORE_OPEN:
                break;
            }
        };
        int16_t r = fop_copy_command("src.bin out");
        stepping->on_check = nullptr;
        EXPECT_TRUE(changed) << c.what << ": the change never came";
        EXPECT_FALSE(temporary_left("out")) << c.what;
        std::string got = read_file("out/src.bin");
        switch (c.change) {
        case Change::VANISH:
        case Change::REPLACE:
            // The file that was opened is copied whole, whatever took its name.
            EXPECT_EQ(r, 0) << c.what;
            EXPECT_TRUE(got == data) << c.what << ": " << got.size() << " bytes";
            break;
        case Change::SHRINK:
        case Change::GROW:
            // The copy is the source as it stands at its end, and holds no more room on
            // the disk than its data needs (room taken for it in advance is given back).
            EXPECT_EQ(r, 0) << c.what;
            EXPECT_TRUE(got == now) << c.what << ": " << got.size() << " bytes of "
                                    << now.size() << ", changed after " << copied_then;
            {
                struct stat st;
                ASSERT_EQ(::stat(host("out/src.bin").c_str(), &st), 0) << c.what;
                EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, now.size() + (64 << 10))
                    << c.what;
            }
            break;
        case Change::VANISH_BEFORE_OPEN:
            EXPECT_NE(r, 0) << c.what;
            EXPECT_TRUE(got == old) << c.what << ": the old target changed";
            break;
        }
    }
}

// ---- Refused sources and targets ----

TEST_F(FaultCopy, ARefusedSourceOrTargetIsReportedAndChangesNothing)
{
    enum class Refuse { SOURCE_OPEN, SOURCE_READ, TARGET_DIR, TARGET_FILE_READ_ONLY };
    static const struct {
        const char *what;
        Refuse refuse;
        int16_t fat_result, hpfs_result;
    } CASES[] = {
        {"source cannot be opened", Refuse::SOURCE_OPEN, -3, ERROR_ACCESS_DENIED},
        {"source cannot be read", Refuse::SOURCE_READ, -6, ERROR_ACCESS_DENIED},
        {"target directory refuses new files", Refuse::TARGET_DIR, -4, ERROR_ACCESS_DENIED},
        {"target file is read-only", Refuse::TARGET_FILE_READ_ONLY, -4, ERROR_ACCESS_DENIED},
    };
    const bool as_root = geteuid() == 0;
    if (as_root)
        std::printf("note: running as root, file modes deny nothing; the errno faults of the "
                    "headless back end refuse instead (a read-only file still refuses)\n");
    const std::string data = pattern(200000, 31);
    const std::string old = pattern(4000, 32);
    for (const auto &c : CASES) {
        fs::remove_all(host("out"));
        make_dir("out");
        make_file("out/src.bin", old);
        make_file("src.bin", data);
        headless_errno_fault_clear();
        switch (c.refuse) {
        case Refuse::SOURCE_OPEN:
            if (as_root)
                headless_errno_fault_set(SeamOp::OPEN, EACCES, "/src.bin");
            else
                fs::permissions(host("src.bin"), fs::perms::none);
            break;
        case Refuse::SOURCE_READ:
            // No file mode lets a file open and then refuses its reads: the fault hook.
            headless_errno_fault_set(SeamOp::READ, EACCES, host("src.bin"));
            break;
        case Refuse::TARGET_DIR:
            if (as_root)
                headless_errno_fault_set(SeamOp::OPEN, EACCES, "/out/");
            else
                fs::permissions(host("out"), fs::perms::owner_read | fs::perms::owner_exec);
            break;
        case Refuse::TARGET_FILE_READ_ONLY:
            fs::permissions(host("out/src.bin"), fs::perms::owner_read | fs::perms::group_read);
            break;
        }
        msg_box_clear_last();
        int16_t r = fop_copy_command("src.bin out");
        headless_errno_fault_clear();
        fs::permissions(host("src.bin"), fs::perms::owner_all);
        fs::permissions(host("out"), fs::perms::owner_all);
        fs::permissions(host("out/src.bin"), fs::perms::owner_all);
        EXPECT_EQ(r, FAT_BUILD ? c.fat_result : c.hpfs_result) << c.what;
        EXPECT_STRNE(fop_error_text(r, FAT_BUILD ? 0 : 1), "") << c.what;
        EXPECT_TRUE(read_file("out/src.bin") == old) << c.what << ": the target changed";
        EXPECT_TRUE(read_file("src.bin") == data) << c.what << ": the source changed";
        EXPECT_FALSE(temporary_left("out")) << c.what;
        EXPECT_EQ(names("out"), std::vector<std::string>{"src.bin"}) << c.what;
    }
}

// Runs `work` in a child process and waits at most `bound_ms` for it. True when it ended
// in time, with its result in *result; a child still running then is killed.
bool run_bounded(std::function<int16_t()> work, int bound_ms, int16_t *result)
{
    int done[2];
    if (pipe(done) != 0)
        return false;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(done[0]);
        int16_t r = work();
        static_cast<void>(!write(done[1], &r, sizeof r)); // A short write reads as a failure.
        _exit(0);
    }
    close(done[1]);
    pollfd p = {done[0], POLLIN, 0};
    bool ended = poll(&p, 1, bound_ms) == 1 && read(done[0], result, sizeof *result) ==
                                                   static_cast<ssize_t>(sizeof *result);
    if (!ended)
        kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(done[0]);
    return ended;
}

TEST_F(FaultCopy, ASourceThatIsNoPlainFileIsRefusedAtOnce)
{
    static const struct {
        const char *what;
        const char *request;
    } CASES[] = {
        {"a named pipe without a writer", "pipe out"},
        {"a named pipe over an existing target", "pipe out/old"},
    };
    make_dir("out");
    make_file("out/old", "old content");
    ASSERT_EQ(mkfifo(host("pipe").c_str(), 0600), 0) << std::strerror(errno);
    for (const auto &c : CASES) {
        int16_t r = 0;
        // Opening a pipe for reading waits for a writer that never comes.
        ASSERT_TRUE(run_bounded([&] { return fop_copy_command(c.request); }, 20000, &r))
            << c.what << ": the copy waits on the pipe";
        EXPECT_NE(r, 0) << c.what;
        EXPECT_EQ(read_file("out/old"), "old content") << c.what;
        EXPECT_EQ(names("out"), std::vector<std::string>{"old"}) << c.what;
    }
}

}  // namespace
