// Questions whose input ends before they are answered, in the whole program on the
// headless back end: each question the program asks gets a script that stops half-way,
// and the files (names, contents, attributes, times) must be as they were, the screen must
// tell the interruption where the question has a row or message to tell it on, and the
// program must not keep waiting for the answer that can never come.
#include "commands/enter.h"
#include "commands/pfkeys.h"
#include "filelist/entry.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "fileops/fileops.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/keyboard.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "tree/tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Waits allowed after the script has run out: a question that ended with its input needs
// a few, one that keeps asking would need them without end.
constexpr size_t SPENT_WAITS = 200;

constexpr int KEY_ALT_Z = -44;

// The disk-full prompt rings the bell as it opens.
int bells = 0;
void count_bell(uint16_t, uint16_t) { ++bells; }

class HalfAnswer : public AppTest {
protected:
    bool home_on_own_drive() const override { return true; }
    void SetUp() override
    {
        AppTest::SetUp();
        pass_bound = 60;
        pass_must_end = true;
        pf.flush_mode = 1;
        fop.announce_files = 0;
        fop.confirm_files = 0;
    }
    void TearDown() override
    {
        headless_write_fault_clear();
        headless_errno_fault_clear();
        headless_beep_hook_set(nullptr);
        AppTest::TearDown();
    }

    // Everything below a host directory: each path with its kind, size, contents, mode,
    // modification time and DOS attributes, one line each.
    static std::string snapshot(const std::string &top, const std::string &drive)
    {
        std::map<std::string, std::string> lines;
        namespace fs = std::filesystem;
        for (const auto &p : fs::recursive_directory_iterator(top)) {
            struct stat st{};
            if (lstat(p.path().c_str(), &st) != 0)
                continue;
            std::string rel = fs::relative(p.path(), top).string();
            // The tree's log is the program's own cache, written whenever it reads a tree.
            if (rel.rfind(".cache", 0) == 0)
                continue;
            std::ostringstream line;
            line << (S_ISDIR(st.st_mode) ? "d " : "f ") << std::oct << (st.st_mode & 07777)
                 << std::dec << " " << st.st_size << " " << st.st_mtim.tv_sec << "."
                 << st.st_mtim.tv_nsec;
            std::string dos = drive + rel;
            for (char &c : dos)
                if (c == '/')
                    c = '\\';
            uint16_t attr = 0;
            if (dos_q_file_mode(dos.c_str(), &attr) == 0)
                line << " a" << attr;
            if (S_ISREG(st.st_mode)) {
                std::ifstream in(p.path(), std::ios::binary);
                std::string bytes(std::istreambuf_iterator<char>(in), {});
                // Short contents as they are, long ones by a hash, so a failure stays readable.
                if (bytes.size() <= 64)
                    line << " " << bytes;
                else
                    line << " #" << std::hash<std::string>{}(bytes);
            }
            lines[rel] = line.str();
        }
        std::string all;
        for (const auto &[rel, line] : lines)
            all += rel + ": " + line + "\n";
        return all;
    }
    std::string disks() const { return snapshot(root, "C:\\") + "--\n" + snapshot(home, "D:\\"); }

    // The files of every case, made afresh so that a fault in one case does not hide
    // another's.
    void populate()
    {
        for (const auto &p : std::filesystem::directory_iterator(root))
            std::filesystem::remove_all(p.path());
        make_file("A.TXT", "a");
        make_file("B.TXT", "b");
        make_dir("FULL");
        make_file("FULL/X.TXT", "x");
        make_dir("EMPTY");
        make_dir("OUT");
        make_file("OUT/A.TXT", "old");
        make_file("OUT/B.TXT", "old b");
        make_file("BIG.BIN", std::string(300000, 'z'));
    }

public:
    // For the cases' scripts.
    using AppTest::run;
    using AppTest::run_after;
    // Keys arriving one after the other, 10 ms apart, so that none is typed ahead of the
    // question that reads it (questions drop keys typed ahead).
    void keys(std::initializer_list<int> codes)
    {
        if (next_at < headless_clock_now())
            next_at = headless_clock_now();
        for (int c : codes)
            headless_key_code(c, next_at += 10);
    }
    void text(const std::string &s)
    {
        for (char c : s)
            keys({static_cast<unsigned char>(c)});
    }
    uint64_t next_at = 0;

    // Runs the command typed into the row of `name`; returns the row's command after.
    std::string run_row(const char *name, const char *command)
    {
        int16_t i = test_index_of(name, NameMatch::CASE_BLIND);
        EXPECT_GT(i, 0) << name;
        if (i <= 0)
            return "";
        list_set_command(&entry_list.entries[i], command);
        list_main.typed_pending = 1;
        run_after(ListCode::RUN);
        i = test_index_of(name, NameMatch::CASE_BLIND);
        const char *c = i > 0 ? entry_list.entries[i].command : nullptr;
        return c ? c : "";
    }
};

// What a case asks and what must show once its input has ended.
struct Question {
    const char *name;
    // The entry the cursor is put on first; nullptr: the first entry.
    const char *on;
    // Whether A.TXT and B.TXT are tagged first.
    bool tagged;
    // Queues the keys that bring the question up (and maybe half an answer) and runs the
    // program on them; returns the text that must tell the interruption (the row's command
    // or the screen), empty where the question has no place to tell it.
    std::function<std::string(HalfAnswer &)> ask;
    // Text that `ask`'s result must hold; nullptr: the question is only closed.
    const char *told;
};

TEST_F(HalfAnswer, AQuestionWhoseInputEndsChangesNothing)
{
    populate();
    static const Question CASES[] = {
        {"the per-file question of an erase with /V", nullptr, false,
         [](HalfAnswer &t) { return t.run_row("A.TXT", "del / /V"); }, "User Interrupted"},
        {"erasing a directory's files", nullptr, false,
         [](HalfAnswer &t) { return t.run_row("FULL", "del /"); }, "User Interrupted"},
        {"removing an empty directory", nullptr, false,
         [](HalfAnswer &t) { return t.run_row("EMPTY", "del /"); }, "User Interrupted"},
        {"the disk-full prompt", nullptr, false,
         [](HalfAnswer &t) {
             headless_write_fault_set(100000, ENOSPC);
             bells = 0;
             headless_beep_hook_set(count_bell);
             std::string r = t.run_row("BIG.BIN", "copy / OUT");
             headless_beep_hook_set(nullptr);
             headless_write_fault_clear();
             return bells == 1 ? r : "bells " + std::to_string(bells) + ": " + r;
         },
         FAT_BUILD ? "Target WRITE Error" : "rc=112"},
        {"the copy dialog's choice of current or tagged files", "A.TXT", false,
         [](HalfAnswer &t) {
             // The list then reads its directory again, as after any dialog.
             static_cast<void>(fop_copy_dialog());
             t.run_after(ListCode::SYNC);
             return headless_screen_dump();
         },
         nullptr},
        {"replacing a file from the copy dialog", "A.TXT", false,
         [](HalfAnswer &t) {
             t.keys({KEY_ENTER});
             t.text("OUT\r");
             // The list then reads its directory again, as after any dialog.
             static_cast<void>(fop_copy_dialog());
             t.run_after(ListCode::SYNC);
             return headless_screen_dump();
         },
         nullptr},
        {"the copy dialog's target half typed", "A.TXT", false,
         [](HalfAnswer &t) {
             t.keys({KEY_ENTER});
             t.text("EMPTY");
             // The list then reads its directory again, as after any dialog.
             static_cast<void>(fop_copy_dialog());
             t.run_after(ListCode::SYNC);
             return headless_screen_dump();
         },
         nullptr},
        {"the move dialog's target half typed", "B.TXT", false,
         [](HalfAnswer &t) {
             t.keys({KEY_ENTER});
             t.text("EMPTY");
             // The list then reads its directory again, as after any dialog.
             static_cast<void>(fop_move_dialog());
             t.run_after(ListCode::SYNC);
             return headless_screen_dump();
         },
         nullptr},
        {"replacing a file from the move dialog", "B.TXT", false,
         [](HalfAnswer &t) {
             t.keys({KEY_ENTER});
             t.text("OUT\r");
             // The list then reads its directory again, as after any dialog.
             static_cast<void>(fop_move_dialog());
             t.run_after(ListCode::SYNC);
             return headless_screen_dump();
         },
         nullptr},
        {"erasing a directory's files from the erase dialog", "FULL", false,
         [](HalfAnswer &t) {
             // The current entry, and Yes in the box: the directory's question follows.
             t.keys({KEY_ENTER, KEY_ENTER});
             // The list then reads its directory again, as after any dialog.
             static_cast<void>(fop_erase_dialog());
             t.run_after(ListCode::SYNC);
             return headless_screen_dump();
         },
         nullptr},
        {"the erase dialog's confirmation", "B.TXT", false,
         [](HalfAnswer &t) {
             t.keys({KEY_ENTER});
             // The list then reads its directory again, as after any dialog.
             static_cast<void>(fop_erase_dialog());
             t.run_after(ListCode::SYNC);
             return headless_screen_dump();
         },
         nullptr},
        {"the erase dialog's confirmation for tagged files", nullptr, true,
         [](HalfAnswer &t) {
             t.keys({KEY_DOWN, KEY_ENTER});
             // The list then reads its directory again, as after any dialog.
             static_cast<void>(fop_erase_dialog());
             t.run_after(ListCode::SYNC);
             return headless_screen_dump();
         },
         nullptr},
        {"the copy dialog for tagged files half typed", nullptr, true,
         [](HalfAnswer &t) {
             t.keys({KEY_DOWN, KEY_ENTER});
             t.text("EMPTY");
             // The list then reads its directory again, as after any dialog.
             static_cast<void>(fop_copy_dialog());
             t.run_after(ListCode::SYNC);
             return headless_screen_dump();
         },
         nullptr},
        {"the attribute dialog with a bit changed", "A.TXT", false,
         [](HalfAnswer &t) {
             t.keys({KEY_ALT_A, 'R'});
             t.run();
             return headless_screen_dump();
         },
         nullptr},
        {"the colour dialog with a colour changed", nullptr, false,
         [](HalfAnswer &t) {
             t.keys({KEY_ALT_C, KEY_RIGHT, KEY_DOWN});
             t.run();
             return headless_screen_dump();
         },
         nullptr},
        {"the key dialog with a key chosen", nullptr, false,
         [](HalfAnswer &t) {
             t.keys({KEY_ALT_K, KEY_DOWN, KEY_ENTER});
             t.run();
             return headless_screen_dump();
         },
         nullptr},
        {"the colour dialog's save question", nullptr, false,
         [](HalfAnswer &t) {
             t.keys({KEY_ALT_C, KEY_DOWN, '4', 'E', KEY_ESC});
             t.run();
             return headless_screen_dump();
         },
         nullptr},
        {"the key dialog's save question", nullptr, false,
         [](HalfAnswer &t) {
             t.keys({KEY_ALT_K, KEY_RIGHT, KEY_ENTER, KEY_ALT_Z, KEY_ESC, KEY_ESC});
             t.run();
             return headless_screen_dump();
         },
         nullptr},
        {"a row's command half typed", "A.TXT", false,
         [](HalfAnswer &t) {
             t.text("del /");
             t.run();
             return headless_screen_dump();
         },
         "del /"},
        {"the tree's new directory half named", nullptr, false,
         [](HalfAnswer &t) {
             t.keys({'M'});
             t.text("NEWDIR");
             static_cast<void>(tree_window(0)); // the screen tells
             t.run_after(ListCode::SYNC);
             return headless_screen_dump();
         },
         nullptr},
    };
    start();
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.name);
        populate();
        run_after(ListCode::SYNC);
        list_view.top = 1;
        list_view.row = c.on ? test_index_of(c.on, NameMatch::CASE_BLIND) : 1;
        for (const char *name : {"A.TXT", "B.TXT"})
            entry_list.entries[test_index_of(name, NameMatch::CASE_BLIND)].mark = c.tagged ? MARK_TAGGED : MARK_UNTAGGED;
        run_after(ListCode::REDRAW);
        std::string before = disks();
        std::string screen_before = headless_screen_dump();
        headless_set_spent_wait_limit(SPENT_WAITS);
        std::string told;
        try {
            told = c.ask(*this);
        } catch (const HeadlessScriptSpent &e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(headless_input_pending(), 0u);
        EXPECT_EQ(disks(), before);
        if (c.told)
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
        else
            EXPECT_EQ(told, screen_before) << "the question stayed on the screen";
        // The next case starts from a list without commands or tags.
        for (int16_t i = 1; i <= entry_list.last; ++i) {
            list_set_command(&entry_list.entries[i], "");
            entry_list.entries[i].mark = MARK_UNTAGGED;
        }
        run_after(ListCode::REDRAW);
    }
}

} // namespace
