// Tagged files copied from the Files menu onto a target that fills up part way: the
// disk-full prompt comes, Abort ends the run with every target either as it was or a whole
// copy, and Retry after space was freed in the shell copies them all.
#include "base/build.h"
#include "commands/pfkeys.h"
#include "filelist/entry.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "fileops/fileops.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::function<void()> in_shell;
std::string shell_saw;
int test_shell()
{
    shell_saw += headless_screen_dump();
    if (in_shell)
        in_shell();
    return 0;
}

class FaultTaggedCopy : public AppTest {
protected:
    void TearDown() override
    {
        headless_write_fault_clear();
        in_shell = nullptr;
        for (const auto &m : mounts)
            umount2(m.c_str(), MNT_DETACH);
        AppTest::TearDown();
    }

    void start()
    {
        headless_key_code(' ');
        ASSERT_EQ(init({}), 0);
        list_main_reset();
        for (int i = 0; i < 50; ++i)
            if (list_main_pass() == APP_SCRIPT_DONE)
                break;
        fop_ops.shell = test_shell;
        flush_mode = 1;
    }

    void keys(const std::vector<int> &codes)
    {
        if (next_at < headless_clock_now())
            next_at = headless_clock_now();
        for (int c : codes)
            headless_key_code(c, next_at += 10);
    }

    // A target directory that is full once about `room` more bytes were written: a real
    // tmpfs where mounting is allowed, else the headless write fault (with a note).
    std::function<void()> full_target(const std::string &rel, size_t room)
    {
        make_dir(rel);
        const size_t size = 4 << 20;
        char opts[48];
        std::snprintf(opts, sizeof opts, "size=%zu,mode=0755", size);
        if (mount("tmpfs", host(rel).c_str(), "tmpfs", 0, opts) == 0) {
            mounts.push_back(host(rel));
            make_file(rel + "/.filler", std::string(size - room, 'f'));
            return [this, rel] { fs::remove(host(rel + "/.filler")); };
        }
        std::printf("note: mounting a tmpfs was refused (%s); the write fault of the headless "
                    "back end stands in\n", std::strerror(errno));
        headless_write_fault_set(room, ENOSPC);
        return [] { headless_write_fault_clear(); };
    }

    int16_t index_of(const std::string &name)
    {
        for (int16_t i = 1; i <= entry_list.last; ++i)
            if (entry_list.entries[i].name && name == entry_list.entries[i].name)
                return i;
        return 0;
    }

    uint64_t next_at = 0;
    std::vector<std::string> mounts;
};

std::string pattern(size_t n, int seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 29 + seed + i / 241);
    return s;
}

TEST_F(FaultTaggedCopy, ATargetThatFillsStopsTheRunOrCompletesAfterRetry)
{
    static const struct {
        const char *what;
        bool retry;
    } CASES[] = {
        {"abort", false},
        {"space freed in the shell, retry", true},
    };
    const size_t count = 24, size = 96 << 10;
    start();
    int n = 0;
    for (const auto &c : CASES) {
        char dir_name[16];
        std::snprintf(dir_name, sizeof dir_name, "T%d", n++);
        const std::string dir = dir_name;
        std::function<void()> make_room = full_target(dir, 1 << 20);
        std::vector<std::string> files, olds, news;
        for (size_t i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "G%zu%02zu.DAT", static_cast<size_t>(n), i);
            files.push_back(name);
            news.push_back(pattern(size, static_cast<int>(i)));
            olds.push_back(i % 3 == 0 ? pattern(700 + i, 50) : "");
            make_file(name, news.back());
            if (!olds.back().empty())
                make_file(dir + "/" + name, olds.back());
        }
        scan_listing(SCAN_RESET_SPEC);
        list_main_reset();
        for (const auto &f : files) {
            int16_t i = index_of(f);
            ASSERT_GT(i, 0) << f;
            entry_list.entries[i].mark = MARK_TAGGED;
        }
        shell_saw.clear();
        in_shell = c.retry ? make_room : nullptr;
        // Tagged files, the target, then D (the shell) and the answer at the prompt.
        keys({KEY_DOWN, KEY_ENTER});
        for (char ch : dir)
            keys({ch});
        keys({KEY_ENTER, 'd', c.retry ? 'r' : 'a'});
        msg_box_clear_last();
        EXPECT_EQ(fop_copy_dialog(), -10) << c.what;
        EXPECT_EQ(headless_input_pending(), 0u) << c.what;
        EXPECT_NE(shell_saw.find("out of space"), std::string::npos)
            << c.what << ": no disk-full prompt\n" << shell_saw;
        if (c.retry) {
            EXPECT_EQ(msg_box_last_text(), "") << c.what;
        } else {
            EXPECT_NE(msg_box_last_text().find(" error ("), std::string::npos)
                << c.what << ": " << msg_box_last_text();
        }
        size_t fresh = 0;
        for (size_t i = 0; i < count; ++i) {
            std::string got = fs::exists(host(dir + "/" + files[i]))
                                  ? read_file(dir + "/" + files[i]) : "";
            EXPECT_TRUE(got == olds[i] || got == news[i])
                << c.what << ": " << files[i] << " holds " << got.size() << " bytes";
            fresh += got == news[i];
        }
        if (c.retry) {
            EXPECT_EQ(fresh, count) << c.what;
        } else {
            EXPECT_GT(fresh, 0u) << c.what;
            EXPECT_LT(fresh, count) << c.what;
        }
        for (const auto &e : fs::directory_iterator(host(dir)))
            EXPECT_NE(e.path().filename().string().rfind(".mervo-copy-", 0), 0u)
                << c.what << ": " << e.path();
        headless_write_fault_clear();
        for (const auto &f : files)
            fs::remove(host(f));
    }
}

}  // namespace
