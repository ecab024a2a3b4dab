// Tagged files copied from the Files menu onto a target that fills up part way: the
// disk-full prompt comes, Abort ends the run with every target either as it was or a whole
// copy, and Retry after space was freed in the shell copies them all. A run of tagged files
// ends as separate copies of each would, however it is cut short.
#include "commands/pfkeys.h"
#include "faults/stepping_seams.h"
#include "filelist/entry.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "fileops/fileops.h"
#include "platform/build.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/kbd.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "support/entries.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
            if (static_cast<int>(list_main_pass()) == APP_SCRIPT_DONE)
                break;
        fop_ops.shell = test_shell;
        pf.flush_mode = 1;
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
            int16_t i = test_index_of(f);
            ASSERT_GT(i, 0) << f;
            entry_list.entries[i].mark = MARK_TAGGED;
        }
        shell_saw.clear();
        in_shell = c.retry ? make_room : nullptr;
        // Tagged files, the target, then D (the shell) and the answer at the prompt.
        keys({KEY_DOWN, KEY_ENTER});
        for (char ch : dir)
            keys({ch});
        // All at the first target that exists: the dialog replaces the old files.
        keys({KEY_ENTER, 'a', 'd', c.retry ? 'r' : 'a'});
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

// The files of a directory (every name, temporaries too), each with what it holds: "new"
// (the source of that name), "old" (the target there before), or its size.
std::string contents(const std::string &dir, size_t size, const std::string &old_h3)
{
    std::map<std::string, std::string> found;
    for (const auto &e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string data(std::istreambuf_iterator<char>(in), {});
        std::string name = e.path().filename().string();
        std::string what = std::to_string(data.size()) + " bytes";
        if (data == old_h3)
            what = "old";
        else if (name.size() == 6 && name[0] == 'H' && data == pattern(size, name[1] - '1'))
            what = "new";
        found[name] = what;
    }
    std::string out;
    for (const auto &[name, what] : found)
        out += name + " " + what + "; ";
    return out;
}

// The tagged files go as one run (one reading of each directory, one buffer, one test of
// the target); what it leaves is what separate copies of each file, one request each,
// leave: the same files copied, the same box, an existing target whole, no temporary.
TEST_F(FaultTaggedCopy, ARunOfTaggedFilesEndsAsSeparateCopiesWould)
{
    enum Fault { REFUSED, DISK_FULL, BREAK };
    static const struct {
        const char *what;
        Fault fault;
        int16_t flush;
        size_t copied;  // files of the five that arrive whole
    } CASES[] = {
        {"the second refused, flush off", REFUSED, 0, 4},
        {"the second refused, flush on", REFUSED, 1, 1},
        {"disk full on the third, Abort", DISK_FULL, 1, 2},
        {"Ctrl+Break on the third", BREAK, 0, 2},
    };
    static const char *const FILES[] = {"H1.DAT", "H2.DAT", "H3.DAT", "H4.DAT", "H5.DAT"};
    const size_t size = 6000;
    const std::string old_h3 = pattern(700, 9);
    start();
    make_dir("OUT");
    for (size_t i = 0; i < 5; ++i)
        make_file(FILES[i], pattern(size, static_cast<int>(i)));
    scan_listing(SCAN_RESET_SPEC);
    PlatformSeams *saved = platform_seams;
    SteppingSeams seams(saved);
    const int os2 = FAT_BUILD ? 0 : 1;
    for (const auto &c : CASES) {
        bool broke = false;
        // Each way of copying starts alike: OUT holding an old H3.DAT, the fault set anew, the
        // keys queued. The stepping seams go on last: each hook reinstalls the headless ones.
        auto arm = [&](const std::vector<int> &answers) {
            fs::remove_all(host("OUT"));
            make_dir("OUT");
            make_file("OUT/H3.DAT", old_h3);
            headless_errno_fault_clear();
            headless_write_fault_clear();
            kbd_clear_break();
            broke = false;
            pf.flush_mode = c.flush;
            fop.announce_files = 1;
            msg_box_clear_last();
            if (c.fault == REFUSED)
                headless_errno_fault_set(HeadlessOp::OPEN, EBUSY, "/H2.DAT");
            if (c.fault == DISK_FULL)
                headless_write_fault_set(2 * size + size / 2, ENOSPC);
            seams.on_check = [&](SeamOp op, const std::string &path) {
                if (c.fault == BREAK && !broke && op == SeamOp::OPEN &&
                    path.find("/H3.DAT") != std::string::npos) {
                    broke = true;
                    kbd_set_break();
                }
            };
            keys(answers);
            platform_seams = &seams;
        };

        // Separate copies: one request per file, stopped as a tagged run stops.
        std::vector<int> abort;
        if (c.fault == DISK_FULL)
            abort = {'a'};
        arm(abort);
        std::string separate_box;
        for (const char *f : FILES) {
            std::string request = std::string("C:\\") + f + " OUT";
            int16_t r = fop_copy_command(request.c_str());
            if (r != 0) {
                separate_box = "Copy " + request + " error (" + fop_error_text(r, os2) + ")";
                if (pf.flush_mode || r == -5)
                    break;
            }
        }
        EXPECT_EQ(headless_input_pending(), 0u) << c.what << ": separate copies";
        std::string separate = contents(host("OUT"), size, old_h3);

        // The same files tagged and copied through the Files menu.
        // Tagged files, the target, and Abort at the disk-full prompt.
        std::vector<int> dialog = {KEY_DOWN, KEY_ENTER, 'O', 'U', 'T', KEY_ENTER};
        // Replace at the old H3.DAT, which the dialog asks about when the run gets there:
        // after the box of the refused H2.DAT (3 seconds) when the run goes on past it.
        if (c.fault != REFUSED)
            dialog.push_back('r');
        dialog.insert(dialog.end(), abort.begin(), abort.end());
        arm(dialog);
        if (c.fault == REFUSED && !c.flush) {
            next_at += 3500;
            keys({'r'});
        }
        scan_listing(SCAN_RESET_SPEC);
        list_main_reset();
        for (const char *f : FILES) {
            int16_t i = test_index_of(f);
            ASSERT_GT(i, 0) << f;
            entry_list.entries[i].mark = MARK_TAGGED;
        }
        EXPECT_EQ(fop_copy_dialog(), -10) << c.what;
        EXPECT_EQ(headless_input_pending(), 0u) << c.what;
        std::string run_box = msg_box_last_text();
        std::string run = contents(host("OUT"), size, old_h3);
        kbd_clear_break();

        EXPECT_EQ(run_box, separate_box) << c.what;
        EXPECT_EQ(run, separate) << c.what;
        size_t whole = 0;
        for (size_t at = run.find(" new;"); at != std::string::npos; at = run.find(" new;", at + 1))
            ++whole;
        EXPECT_EQ(whole, c.copied) << c.what << ": " << run;
        if (c.fault != REFUSED || c.flush) {
            EXPECT_NE(run.find("H3.DAT old;"), std::string::npos)
                << c.what << ": the old target was lost: " << run;
        }
        EXPECT_EQ(run.find(".mervo-copy-"), std::string::npos) << c.what << ": " << run;
        for (int16_t i = 1; i <= entry_list.last; ++i)
            EXPECT_NE(entry_list.entries[i].mark, MARK_TAGGED) << c.what;
    }
    seams.on_check = nullptr;
    platform_seams = saved;
    headless_errno_fault_clear();
    headless_write_fault_clear();
    kbd_clear_break();
}

}  // namespace
