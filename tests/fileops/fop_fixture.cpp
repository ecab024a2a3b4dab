// The file-operation test fixture.
#include "fileops/fop_fixture.h"

#include "app/app.h"
#include "base/settings.h"
#include "base/start.h"
#include "commands/pfkeys.h"
#include "filelist/entry.h"
#include "fileops/fileops.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/kbd.h"
#include "platform/mou.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;


void FopTest::SetUp()
{
    TempDriveTest::SetUp();
    headless_clock_enable(100000);
    headless_input_enable();
    kbd_clear_break();
    vio_use_headless(25, 80);
    scr_init();
    app_install_ops();
    // Cleared after app_install_ops, so whatever that call puts in this slot doesn't stay during a
    // test.
    fop_ops.shell = nullptr;
    std::strcpy(start_state.listed_dir, "C:\\");
    msg_box_clear_last();
}

void FopTest::TearDown()
{
    fop_ops.shell = nullptr;
    kbd_clear_break();
    list_free();
    headless_input_disable();
    // MNT_DETACH takes a mount out of the tree at once, even while something on it is still open.
    // The result is ignored, so one failed unmount doesn't keep the others from being tried.
    for (const auto &m : mounts)
        umount2(m.c_str(), MNT_DETACH);
    mounts.clear();
    headless_beep_hook_set(nullptr);
    TempDriveTest::TearDown();
}

void FopTest::keys(const std::vector<int> &codes)
{
    // next_at carries over between calls, so keys queued by several calls keep their order; it is
    // only raised when the clock has passed it. With the clock at 100000 and next_at at 0, two
    // codes arrive at 100010 and 100020.
    if (next_at < headless_clock_now())
        next_at = headless_clock_now();
    for (int c : codes) {
        next_at += 10;
        headless_key_code(c, next_at);
    }
}

void FopTest::type(const std::string &text)
{
    std::vector<int> codes;
    // Read as unsigned, a byte above 127 stays a positive code; negative codes stand for special
    // keys such as Alt combinations.
    for (unsigned char c : text)
        codes.push_back(c);
    keys(codes);
}

unsigned FopTest::beeps() const
{
    return headless_beeps();
}

std::vector<std::string> FopTest::names(const std::string &rel) const
{
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code passed, a directory that can't be opened gives an empty list instead of
    // an exception, so temporary_left also returns false for it.
    for (const auto &e : fs::directory_iterator(host(rel), ec))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

bool FopTest::temporary_left(const std::string &rel) const
{
    for (const auto &n : names(rel))
        if (n.rfind(".mervo-copy-", 0) == 0)
            return true;
    return false;
}

std::string FopTest::screen()
{
    return headless_screen_dump();
}

bool FopTest::mount_tmpfs(const std::string &rel, size_t bytes, std::string *why)
{
    make_dir(rel);
    std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", host(rel).c_str(), "tmpfs", 0, opts.c_str()) != 0) {
        *why = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
        return false;
    }
    // Recorded only once mounted, so TearDown never tries to unmount a refused one.
    mounts.push_back(host(rel));
    return true;
}

bool FopTest::mount_vfat(const std::string &rel, size_t bytes, std::string *why)
{
    // Numbered by the mounts so far, so images in use at the same time have different names. The
    // image lies in C:'s root, where names() lists it too.
    std::string image = host(".vfat-" + std::to_string(mounts.size()) + ".img");
    {
        // The inner block closes the stream, so the image has its full length before mkfs.vfat
        // reads it. Writing one byte at bytes - 1 sets that length, so bytes must be at least 1.
        std::ofstream out(image, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(bytes) - 1);
        out.put('\0');
    }
    std::string cmd = "PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.vfat '" + image + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        *why = "mkfs.vfat is not installed";
        return false;
    }
    make_dir(rel);
    cmd = "mount -o loop '" + image + "' '" + host(rel) + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        *why = "mounting a vfat image was refused";
        return false;
    }
    mounts.push_back(host(rel));
    return true;
}

void FopTest::copy_under_each_fault(HeadlessOp refused_op, const char *refused_what,
                                    const std::function<void(const char *what)> &check)
{
    enum Fault { DISK_FULL, READ_ERROR, BREAK, REFUSED };
    const struct {
        const char *what;
        Fault fault;
        int16_t hpfs, fat;
    } cases[] = {
        {"disk full, aborted", DISK_FULL, ERROR_DISK_FULL, -7},
        {"read error", READ_ERROR, ERROR_GEN_FAILURE, -6},
        {"Ctrl+Break", BREAK, -5, -5},
        {refused_what, REFUSED, ERROR_ACCESS_DENIED, -4},
    };
    // Faults are cleared at the start of each round, so check runs with its case's fault still
    // set.
    for (const auto &c : cases) {
        headless_write_fault_clear();
        headless_errno_fault_clear();
        kbd_clear_break();
        switch (c.fault) {
        // The answer is queued beforehand because the copy command returns only after its prompt
        // has been answered.
        case DISK_FULL: headless_write_fault_set(100000, ENOSPC); keys({'a'}); break;
        case READ_ERROR: headless_errno_fault_set(HeadlessOp::READ, EIO, "big.bin"); break;
        case BREAK: kbd_set_break(); break;
        case REFUSED: headless_errno_fault_set(refused_op, EACCES, "/out/"); break;
        }
        EXPECT_EQ(fop_copy_command("big.bin out"), FAT_BUILD ? c.fat : c.hpfs) << c.what;
        check(c.what);
    }
    kbd_clear_break();
    headless_reset();
    headless_clock_enable(200000);
}

std::string FopTest::byte_pattern(size_t n, int mul, int add)
{
    std::string s(n, '\0');
    // The cast keeps the low byte: with mul 7 and add 3, index 40 gives 283, stored as 27.
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * static_cast<size_t>(mul) + static_cast<size_t>(add));
    return s;
}
