// The disk-full prompt: its box and keys, and copies that fill the disk through the write
// fault of the headless back end and on a real, small tmpfs, with Abort, Retry after space
// was freed, and the shell choice.
#include "fileops/fileops.h"

#include "base/start.h"
#include "fileops/fop_fixture.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using DiskFull = FopTest;

// The shell of the D choice: runs what the test gives it and keeps the screen it saw.
std::function<void()> in_shell;
std::string shell_saw;
int shell_runs = 0;
int test_shell()
{
    ++shell_runs;
    // The dump is taken before in_shell runs, so it holds the screen as the prompt left it, not
    // what the test's action did to it.
    shell_saw = headless_screen_dump();
    if (in_shell)
        in_shell();
    return 0;
}

std::string version_line()
{
    // The expected title follows the version the DOS layer reports. The minor part is padded to
    // two digits: 3 and 5 would give "<<< DOS 3.05 ERROR >>>".
    uint16_t major = 0, minor = 0;
    EXPECT_EQ(dos_get_version(&major, &minor), 0);
    char text[64];
    std::snprintf(text, sizeof text, "<<< DOS %d.%02d ERROR >>>", major, minor);
    return text;
}

TEST_F(DiskFull, TheBoxNamesTheDriveAndItsFreeSpace)
{
    add_drive('D');
    HeadlessFsAnswer d;
    // The box shows the product of the three: 3 units * 8 sectors * 512 bytes = 12288 bytes.
    d.free_units = 3;
    d.sectors_per_unit = 8;
    d.bytes_per_sector = 512;
    headless_fs_inject('D', d);
    HeadlessFsAnswer c;
    // With no free count to be had from the drive, the box is expected to show -1 and still take
    // its keys.
    c.not_ready = true;
    headless_fs_inject('C', c);
    static const struct {
        const char *target;
        const char *drive_line;
        const char *free_line;
    } CASES[] = {
        {"d:\\out\\x.bin", "Disk (D:) out of space", "(12288 bytes left free)"},
        {"D:\\x.bin", "Disk (D:) out of space", "(12288 bytes left free)"},
        {"x.bin", "Disk (D:) out of space", "(12288 bytes left free)"},
        {"C:\\x.bin", "Disk (C:) out of space", "(-1 bytes left free)"},
    };
    // A target without a drive letter takes the listed directory's drive.
    std::strcpy(start_state.listed_dir, "D:\\");
    fop_ops.shell = test_shell;
    for (const auto &c : CASES) {
        // Emptied for each case, or a prompt that never started the shell would pass on the dump
        // of the case before.
        shell_saw.clear();
        keys({'d', 'a'});
        EXPECT_EQ(disk_full_prompt(c.target), DISK_FULL_ABORT) << c.target;
        for (const std::string &line : {version_line(), std::string(c.drive_line),
                                        std::string(c.free_line),
                                        std::string("A(bort)   R(etry)   D(os)")})
            EXPECT_NE(shell_saw.find(line), std::string::npos) << c.target << ": " << line
                                                               << "\n" << shell_saw;
        // The box is gone afterwards.
        EXPECT_EQ(screen().find("out of space"), std::string::npos) << screen();
    }
}

TEST_F(DiskFull, OnlyAbortRetryAndDosAnswerAndOtherKeysBeep)
{
    // One beep comes from the box and one from each refused key: Esc, Enter, x and F1 make 5 in
    // all. Without a shell D is refused too, so d and D make 3. When the keys run out, the prompt
    // answers Abort.
    static const struct {
        const char *what;
        std::vector<int> keys;
        bool shell;
        int result;
        unsigned beeps;   // the box's own beep included
        int shell_runs;
    } CASES[] = {
        {"retry", {'r'}, false, DISK_FULL_RETRY, 1, 0},
        {"abort", {'A'}, false, DISK_FULL_ABORT, 1, 0},
        {"other keys", {KEY_ESC, KEY_ENTER, 'x', KEY_F1, 'R'}, false, DISK_FULL_RETRY, 5, 0},
        {"dos without a shell", {'d', 'D', 'a'}, false, DISK_FULL_ABORT, 3, 0},
        {"dos with a shell", {'d', 'd', 'r'}, true, DISK_FULL_RETRY, 1, 2},
        {"input ends", {'x'}, false, DISK_FULL_ABORT, 2, 0},
    };
    for (const auto &c : CASES) {
        shell_runs = 0;
        in_shell = nullptr;
        fop_ops.shell = c.shell ? test_shell : nullptr;
        keys(c.keys);
        unsigned before = beeps();
        EXPECT_EQ(disk_full_prompt("C:\\x"), c.result) << c.what;
        EXPECT_EQ(beeps() - before, c.beeps) << c.what;
        EXPECT_EQ(shell_runs, c.shell_runs) << c.what;
        EXPECT_EQ(headless_input_pending(), 0u) << c.what;
    }
}

// A file of `n` bytes whose content tells every position apart.
std::string pattern(size_t n, int seed)
{
    std::string s(n, '\0');
    // 31 is odd, so the low byte takes all 256 values before it repeats. The seed shifts the whole
    // run: seeds 5 and 9 differ at each position.
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 31 + seed);
    return s;
}

TEST_F(DiskFull, AWriteFaultPromptsAndRetryCopiesTheWholeFileAgain)
{
    const int16_t full = FAT_BUILD ? -7 : ERROR_DISK_FULL;
    // The fault stays until the shell clears it, so an earlier Retry prompts again: in the last
    // case the first r fails, d clears the fault and the second r copies the file.
    static const struct {
        const char *what;
        std::vector<int> keys;
        bool free_in_shell;
        bool done;
        int shell_runs;
    } CASES[] = {
        {"abort", {'a'}, false, false, 0},
        {"retry, still full, abort", {'r', 'a'}, false, false, 0},
        {"space freed in the shell, retry", {'d', 'r'}, true, true, 1},
        {"retry after the shell freed space", {'r', 'd', 'r'}, true, true, 1},
    };
    std::string data = pattern(200000, 5);
    std::string old = pattern(777, 9);
    make_file("src.bin", data);
    make_dir("out");
    fop_ops.shell = test_shell;
    for (const auto &c : CASES) {
        // Written anew for each case, since a copy that succeeds replaces it.
        make_file("out/src.bin", old);
        // The limit lies inside the 200000 bytes of the source, so the copy fails partway and not
        // at its first byte.
        headless_write_fault_set(150000, ENOSPC);
        shell_runs = 0;
        in_shell = c.free_in_shell ? std::function<void()>(headless_write_fault_clear) : nullptr;
        keys(c.keys);
        EXPECT_EQ(fop_copy_command("src.bin out"), c.done ? 0 : full) << c.what;
        // After Abort the old 777 bytes must be whole, so the target may not be touched before the
        // copy is complete. Comparing inside EXPECT_TRUE keeps the long contents out of a failure
        // message.
        EXPECT_TRUE(read_file("out/src.bin") == (c.done ? data : old)) << c.what;
        EXPECT_FALSE(temporary_left("out")) << c.what;
        EXPECT_EQ(shell_runs, c.shell_runs) << c.what;
        EXPECT_EQ(headless_input_pending(), 0u) << c.what;
    }
    // The fault is shared by the whole process; left set, it would reach the copies of later
    // tests.
    headless_write_fault_clear();
}

TEST_F(DiskFull, ARealFullFileSystemPromptsAndRetrySucceedsOnceSpaceWasFreed)
{
    std::string why;
    if (!mount_tmpfs("small", 1 << 20, &why))
        GTEST_SKIP() << why;
    std::string data = pattern(600 << 10, 3);
    std::string old = pattern(4096, 4);
    make_file("src.bin", data);
    // Of the 1024 KiB, 700 go to the filler and 4 to the old target, which leaves less than the
    // 600 KiB the copy needs. Without the filler the new file fits even beside the old one.
    make_file("small/filler", std::string(700 << 10, 'f'));
    make_file("small/src.bin", old);
    const int16_t full = FAT_BUILD ? -7 : ERROR_DISK_FULL;

    // Abort: the old target is still there, byte for byte, and no temporary file.
    keys({'a'});
    EXPECT_EQ(fop_copy_command("src.bin small"), full);
    EXPECT_TRUE(read_file("small/src.bin") == old);
    EXPECT_FALSE(temporary_left("small"));

    // The shell frees space; Retry copies the whole file.
    fop_ops.shell = test_shell;
    in_shell = [this] { std::remove(host("small/filler").c_str()); };
    shell_runs = 0;
    // The first r meets the filler still in place and prompts again; d removes it, and the second
    // r succeeds.
    keys({'r', 'd', 'r'});
    EXPECT_EQ(fop_copy_command("src.bin small"), 0);
    EXPECT_EQ(shell_runs, 1);
    EXPECT_TRUE(read_file("small/src.bin") == data);
    EXPECT_FALSE(temporary_left("small"));
    EXPECT_EQ(headless_input_pending(), 0u);
}

}  // namespace
