// The Files menu's copy, erase and rename/move dialogs in the whole program on the
// headless screen: current or tagged files, flush mode on a failure, the confirmation box,
// the messages, and the list afterwards.
#include "fileops/fileops.h"

#include "commands/enter.h"
#include "commands/pfkeys.h"
#include "filelist/entry.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "filelist/view.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/kbd.h"
#include "screen/keyboard.h"
#include "screen/mainmenu.h"
#include "screen/message.h"
#include "support/entries.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class FopDialog : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        pass_bound = 50;
    }

    // One main-loop pass acting on -10, as after a dialog.
    void sync()
    {
        run_after(ListCode::SYNC);
    }

    // Keys arriving one after the other, after those queued before.
    void keys(const std::vector<int> &codes)
    {
        // The clock moves on while a dialog runs, so a later batch must not be stamped in the
        // past. Batches queued without a run between them keep their order: with clock and next_at
        // at 0, three keys arrive at 10, 20 and 30, and the next batch starts at 40.
        if (next_at < headless_clock_now())
            next_at = headless_clock_now();
        for (int c : codes)
            headless_key_code(c, next_at += 10);
    }
    uint64_t next_at = 0;
    void type(const std::string &text)
    {
        // Each character becomes one key code and the added Enter finishes the input field, so a
        // caller passes the bare text.
        std::vector<int> codes(text.begin(), text.end());
        codes.push_back(KEY_ENTER);
        keys(codes);
    }

    // The index of the listed entry named `name`, 0 when none is.
    // Puts the list cursor on an entry.
    void cursor_on(const char *name)
    {
        int16_t i = test_index_of(name);
        ASSERT_GT(i, 0) << name;
        list_view.top = 1;
        list_view.row = i;
    }
    void tag(const char *name)
    {
        int16_t i = test_index_of(name);
        ASSERT_GT(i, 0) << name;
        entry_list.entries[i].mark = MARK_TAGGED;
    }
    int tagged() const
    {
        int n = 0;
        for (int16_t i = 1; i <= entry_list.last; ++i)
            n += entry_list.entries[i].mark == MARK_TAGGED;
        return n;
    }
};

TEST_F(FopDialog, RowCommandsRunTheFileOperations)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "the FAT build lists the long names by their aliases";
    make_file("OLD.TXT", "o");
    make_file("TWO WORDS.TXT", "t");
    make_file("GONE.TXT", "g");
    make_dir("OUT");
    start();
    // Each run: rows and their commands, then what must hold.
    auto run_rows = [this](std::initializer_list<std::pair<const char *, const char *>> rows) {
        for (const auto &[name, command] : rows) {
            int16_t i = test_index_of(name);
            ASSERT_GT(i, 0) << name;
            list_set_command(&entry_list.entries[i], command);
        }
        list_main.typed_pending = 1;
        run_after(ListCode::RUN);
    };
    // REN of the row's own name renames the entry in place.
    int16_t old_index = test_index_of("OLD.TXT");
    run_rows({{"OLD.TXT", "ren OLD.TXT NEW.TXT"}});
    EXPECT_STREQ(entry_list.entries[old_index].name, "NEW.TXT");
    EXPECT_EQ(read_file("NEW.TXT"), "o");
    // The row's name in a command goes quoted, so a name with a blank is one file.
    run_rows({{"TWO WORDS.TXT", "copy / OUT"}, {"GONE.TXT", "del /"}});
    EXPECT_EQ(read_file("OUT/TWO WORDS.TXT"), "t");
    EXPECT_FALSE(exists("GONE.TXT"));
    EXPECT_EQ(test_index_of("GONE.TXT"), 0);
}

TEST_F(FopDialog, TheFilesMenuCopiesTheCurrentFile)
{
    make_file("ONE.TXT", "one");
    make_dir("OUT");
    start();
    cursor_on("ONE.TXT");
    // Files, four down to "  Copy File(s)  ", "  Current File  ", the target.
    keys({KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ENTER});
    type("OUT");
    MainMenuRefs refs = {};
    EXPECT_EQ(main_menu(1, refs), ListCode::SYNC);
    EXPECT_EQ(read_file("OUT/ONE.TXT"), "one");
}

TEST_F(FopDialog, TaggedFilesStopAtTheFirstFailureOnlyInFlushMode)
{
    enum Op { COPY, ERASE, MOVE };
    static const struct {
        Op op;
        int16_t flush;
        const char *message;
        bool done[5];
    } CASES[] = {
        {COPY, 1, "Copy C:\\F2.TXT OUT error (", {true, false, false, false, false}},
        {COPY, 0, "Copy C:\\F2.TXT OUT error (", {true, false, true, true, true}},
        {ERASE, 1, "Erase C:\\F2.TXT error (Device or resource busy)",
         {true, false, false, false, false}},
        {ERASE, 0, "Erase C:\\F2.TXT error (Device or resource busy)",
         {true, false, true, true, true}},
        {MOVE, 1, "Rename C:\\F2.TXT OUT error (Device or resource busy)",
         {true, false, false, false, false}},
        {MOVE, 0, "Rename C:\\F2.TXT OUT error (Device or resource busy)",
         {true, false, true, true, true}},
    };
    static const char *const FILES[] = {"F1.TXT", "F2.TXT", "F3.TXT", "F4.TXT", "F5.TXT"};
    make_dir("OUT");
    for (const char *f : FILES)
        make_file(f, f);
    start();
    for (const auto &c : CASES) {
        std::string what = std::string(c.op == COPY ? "copy" : c.op == ERASE ? "erase" : "move") +
                           (c.flush ? " flush" : " no flush");
        for (const char *f : FILES) {
            make_file(f, f);
            std::remove(host(std::string("OUT/") + f).c_str());
        }
        scan_listing(SCAN_RESET_SPEC);
        list_main_reset();
        for (const char *f : FILES)
            tag(f);
        pf.flush_mode = c.flush;
        headless_errno_fault_clear();
        headless_errno_fault_set(c.op == COPY    ? HeadlessOp::OPEN
                                 : c.op == ERASE ? HeadlessOp::REMOVE
                                                 : HeadlessOp::RENAME,
                                 EBUSY, "/F2.TXT");
        keys({KEY_DOWN, KEY_ENTER});
        if (c.op == ERASE)
            keys({KEY_ENTER});
        else
            type("OUT");
        int16_t r = c.op == COPY ? fop_copy_dialog() : c.op == ERASE ? fop_erase_dialog()
                                                                    : fop_move_dialog();
        headless_errno_fault_clear();
        EXPECT_EQ(r, -10) << what;
        EXPECT_EQ(msg_box_last_text().rfind(c.message, 0), 0u)
            << what << ": " << msg_box_last_text();
        EXPECT_EQ(tagged(), 0) << what;
        for (int i = 0; i < 5; ++i) {
            bool src = exists(FILES[i]);
            bool dst = exists(std::string("OUT/") + FILES[i]);
            switch (c.op) {
            case COPY: EXPECT_EQ(dst, c.done[i]) << what << " " << FILES[i]; break;
            case ERASE: EXPECT_EQ(src, !c.done[i]) << what << " " << FILES[i]; break;
            case MOVE:
                EXPECT_EQ(dst, c.done[i]) << what << " " << FILES[i];
                EXPECT_EQ(src, !c.done[i]) << what << " " << FILES[i];
                break;
            }
        }
        // The list follows: erased and moved files are gone from it after the next pass.
        sync();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(test_index_of(FILES[i]) != 0, c.op == COPY || !c.done[i])
                << what << " " << FILES[i];
        for (const char *f : FILES)
            std::remove(host(f).c_str());
    }
}

TEST_F(FopDialog, CtrlBreakEndsATaggedRunWhateverTheFlushMode)
{
    make_dir("OUT");
    for (const char *f : {"G1.TXT", "G2.TXT", "G3.TXT"})
        make_file(f, f);
    start();
    for (const char *f : {"G1.TXT", "G2.TXT", "G3.TXT"})
        tag(f);
    pf.flush_mode = 0;
    keys({KEY_DOWN, KEY_ENTER});
    type("OUT");
    kbd_set_break();
    unsigned before = headless_beeps();
    EXPECT_EQ(fop_copy_dialog(), -10);
    kbd_clear_break();
    EXPECT_EQ(headless_beeps() - before, 1u) << "one box, not one per file";
    EXPECT_EQ(msg_box_last_text(), "Copy C:\\G1.TXT OUT error (User Interrupted)");
    EXPECT_EQ(tagged(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(host("OUT")));
}

TEST_F(FopDialog, TheEraseBoxWantsYesOrNo)
{
    make_file("KEEP.TXT", "k");
    start();
    cursor_on("KEEP.TXT");
    // The box opens with an answer filled in, so Backspace clears it before another letter is
    // typed. Y or N ends the box without Enter, while x does not and has to be cleared again. Yes
    // comes last because it removes the file the other cases need.
    static const struct {
        const char *what;
        std::vector<int> keys;
        int16_t result;
        bool erased;
    } CASES[] = {
        {"Esc", {KEY_ESC}, 27, false},
        {"No", {KEY_BACKSPACE, 'n'}, 27, false},
        {"another letter, then No", {KEY_BACKSPACE, 'x', KEY_BACKSPACE, 'N'}, 27, false},
        {"Yes", {KEY_ENTER}, -10, true},
    };
    for (const auto &c : CASES) {
        cursor_on("KEEP.TXT");
        keys({KEY_ENTER});
        keys(c.keys);
        EXPECT_EQ(fop_erase_dialog(), c.result) << c.what;
        EXPECT_EQ(exists("KEEP.TXT"), !c.erased) << c.what;
    }
    // The erased file has left the list.
    EXPECT_EQ(entry_list.entries[1].mark, MARK_REMOVED);
}

TEST_F(FopDialog, FailuresOfTheCurrentFileAreShown)
{
    make_file("RO.TXT", "r");
    ASSERT_EQ(chmod(host("RO.TXT").c_str(), 0444), 0);
    make_file("TAKEN.TXT", "t");
    make_file("MOVE.TXT", "m");
    start();
    cursor_on("RO.TXT");
    keys({KEY_ENTER, KEY_ENTER});
    EXPECT_EQ(fop_erase_dialog(), -10);
    EXPECT_TRUE(exists("RO.TXT"));
    EXPECT_EQ(msg_box_last_text(), "Erase C:\\RO.TXT error (Permission denied)");
    // A move onto an existing file asks first; Skip leaves both files.
    cursor_on("MOVE.TXT");
    keys({KEY_ENTER});
    type("TAKEN.TXT");
    keys({'S'});
    msg_box_clear_last();
    EXPECT_EQ(fop_move_dialog(), -10);
    EXPECT_EQ(read_file("TAKEN.TXT"), "t");
    EXPECT_EQ(read_file("MOVE.TXT"), "m");
    EXPECT_EQ(msg_box_last_text(), "");
    cursor_on("MOVE.TXT");
    keys({KEY_ENTER});
    type("MOVE.TXT");
    EXPECT_EQ(fop_copy_dialog(), -10);
    EXPECT_EQ(msg_box_last_text(), "Illegal Argument");
}

// The copy and move dialogs ask before they replace a file: Replace replaces it, Skip
// leaves it, All replaces it and every later one of the run, Esc ends the run there.
TEST_F(FopDialog, TheDialogsAskBeforeTheyReplaceAFile)
{
    static const struct {
        bool move;
        std::vector<int> answers; // one per question asked, in list order
        const char *out[3];       // OUT's F1..F3 afterwards
        bool left[3];             // the source still there (moves)
    } CASES[] = {
        {false, {'R', 'S', 'r'}, {"F1", "old", "F3"}, {true, true, true}},
        {false, {'A'}, {"F1", "F2", "F3"}, {true, true, true}},
        {false, {'s', KEY_ESC}, {"old", "old", "old"}, {true, true, true}},
        {true, {'R', 'S', 'R'}, {"F1", "old", "F3"}, {false, true, false}},
        {true, {'a'}, {"F1", "F2", "F3"}, {false, false, false}},
        {true, {'R', KEY_ESC}, {"F1", "old", "old"}, {false, true, true}},
    };
    static const char *const FILES[] = {"F1", "F2", "F3"};
    make_dir("OUT");
    for (const char *f : FILES)
        make_file(f, f);
    start();
    int n = 0;
    for (const auto &c : CASES) {
        ++n;
        for (const char *f : FILES) {
            make_file(f, f);
            make_file(std::string("OUT/") + f, "old");
        }
        scan_listing(SCAN_RESET_SPEC);
        list_main_reset();
        for (const char *f : FILES)
            tag(f);
        keys({KEY_DOWN, KEY_ENTER});
        type("OUT");
        keys(c.answers);
        msg_box_clear_last();
        EXPECT_EQ(c.move ? fop_move_dialog() : fop_copy_dialog(), -10) << n;
        EXPECT_EQ(msg_box_last_text(), "") << n;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(read_file(std::string("OUT/") + FILES[i]), c.out[i]) << n << " " << i;
            EXPECT_EQ(exists(FILES[i]), c.left[i]) << n << " " << i;
        }
        EXPECT_EQ(tagged(), 0) << n;
    }
    // The current file, and a row command, which replaces without a question.
    make_file("F1", "F1");
    make_file("OUT/F1", "old");
    scan_listing(SCAN_RESET_SPEC);
    list_main_reset();
    cursor_on("F1");
    keys({KEY_ENTER});
    type("OUT");
    keys({KEY_ESC});
    EXPECT_EQ(fop_copy_dialog(), -10);
    EXPECT_EQ(read_file("OUT/F1"), "old");
    EXPECT_EQ(fop_copy_command("F1 OUT"), 0);
    EXPECT_EQ(read_file("OUT/F1"), "F1");

    // A replacing move that fails keeps the old target, and leaves nothing beside it.
    make_file("OUT/F1", "old");
    headless_errno_fault_set(HeadlessOp::RENAME, EBUSY, host("F1"));
    keys({KEY_ENTER});
    type("OUT");
    keys({'R'});
    EXPECT_EQ(fop_move_dialog(), -10);
    headless_errno_fault_clear();
    EXPECT_EQ(read_file("OUT/F1"), "old");
    EXPECT_EQ(read_file("F1"), "F1");
    EXPECT_EQ(msg_box_last_text(), "Rename C:\\F1 OUT error (Device or resource busy)");
    EXPECT_FALSE(exists("OUT/~MRV00.$$$"));
    // A move onto its own name replaces nothing.
    keys({KEY_ENTER});
    type("F1");
    EXPECT_EQ(fop_move_dialog(), -10);
    EXPECT_EQ(read_file("F1"), "F1");
}

TEST_F(FopDialog, TheCopyDialogCopiesADirectoryAsAWholeTree)
{
    make_file("PHOTOS/A.JPG", "a");
    make_file("PHOTOS/2026 Summer/beach.jpg", "beach");
    make_file("PHOTOS/RAW/B.RAW", "raw");
    make_dir("PHOTOS/RAW/EMPTY");
    make_file("FILE.TXT", "file");
    make_dir("OUT");
    make_dir("OUT2");
    start();
    msg_box_clear_last();
    // The current directory, then tagged with a file: the same tree each time.
    cursor_on("PHOTOS");
    keys({KEY_ENTER});
    type("OUT");
    EXPECT_EQ(fop_copy_dialog(), -10);
    tag("PHOTOS");
    tag("FILE.TXT");
    keys({KEY_DOWN, KEY_ENTER});
    type("OUT2");
    EXPECT_EQ(fop_copy_dialog(), -10);
    EXPECT_EQ(tagged(), 0);
    EXPECT_EQ(read_file("OUT2/FILE.TXT"), "file");
    for (const char *out : {"OUT", "OUT2"}) {
        std::string o = out;
        EXPECT_EQ(read_file(o + "/PHOTOS/A.JPG"), "a") << out;
        EXPECT_EQ(read_file(o + "/PHOTOS/2026 Summer/beach.jpg"), "beach") << out;
        EXPECT_EQ(read_file(o + "/PHOTOS/RAW/B.RAW"), "raw") << out;
        EXPECT_TRUE(std::filesystem::is_directory(host(o + "/PHOTOS/RAW/EMPTY"))) << out;
    }
    EXPECT_EQ(msg_box_last_text(), "");
    // The row command keeps its rule: a directory stands for its plain files.
    EXPECT_EQ(fop_copy_command("PHOTOS OUT"), 0);
    EXPECT_EQ(read_file("OUT/A.JPG"), "a");
    EXPECT_FALSE(exists("OUT/RAW"));

    // What stops a tree is said in one box.
    static const struct {
        const char *answer;
        bool brk;
        const char *message;
    } STOPS[] = {
        {"PHOTOS\\RAW", false,
         "Copy C:\\PHOTOS\\RAW\\PHOTOS error (the target lies inside the directory copied)"},
        {"OUT3", true, "Copy stopped by Ctrl+C: 0 of 3 files copied, 1 special file(s) passed by"},
        {"OUT4", false, "Copy C:\\PHOTOS: 3 of 3 files copied, 1 special file(s) passed by"},
    };
    // A pipe is passed by, never opened, and counted.
    ASSERT_EQ(mkfifo(host("PHOTOS/RAW/PIPE").c_str(), 0600), 0);
    for (const auto &c : STOPS) {
        cursor_on("PHOTOS");
        keys({KEY_ENTER});
        type(c.answer);
        if (c.brk)
            kbd_set_break();
        msg_box_clear_last();
        EXPECT_EQ(fop_copy_dialog(), -10) << c.answer;
        kbd_clear_break();
        EXPECT_EQ(msg_box_last_text(), c.message) << c.answer;
    }
    EXPECT_FALSE(exists("PHOTOS/RAW/PHOTOS"));
    EXPECT_FALSE(exists("OUT3/A.JPG"));
    EXPECT_EQ(read_file("OUT4/RAW/B.RAW"), "raw");
    EXPECT_FALSE(exists("OUT4/RAW/PIPE"));
}

TEST_F(FopDialog, TheMoveDialogMovesATreeAcrossFileSystems)
{
    make_file("TREE/A.TXT", "a");
    make_file("TREE/SUB/B.TXT", "b");
    make_dir("DEST");
    start();
    // The rename is refused as crossing devices, as between two mounted file systems.
    headless_errno_fault_set(HeadlessOp::RENAME, EXDEV, host("TREE"));
    // First a directory that cannot be made: the source stays and the box says why.
    headless_errno_fault_set(HeadlessOp::MKDIR, EACCES, "/DEST/TREE/SUB");
    cursor_on("TREE");
    keys({KEY_ENTER});
    type("DEST");
    msg_box_clear_last();
    EXPECT_EQ(fop_move_dialog(), -10);
    EXPECT_EQ(msg_box_last_text(),
              "Move C:\\TREE error (C:\\DEST\\TREE\\SUB: Access denied; C:\\TREE is kept)");
    EXPECT_EQ(read_file("TREE/SUB/B.TXT"), "b");
    headless_errno_fault_clear();
    std::filesystem::remove_all(host("DEST/TREE"));
    headless_errno_fault_set(HeadlessOp::RENAME, EXDEV, host("TREE"));
    cursor_on("TREE");
    keys({KEY_ENTER});
    type("DEST");
    msg_box_clear_last();
    EXPECT_EQ(fop_move_dialog(), -10);
    headless_errno_fault_clear();
    EXPECT_EQ(msg_box_last_text(), "");
    EXPECT_FALSE(exists("TREE"));
    EXPECT_EQ(read_file("DEST/TREE/SUB/B.TXT"), "b");
    EXPECT_EQ(test_index_of("TREE"), 0);
}

// F8 (defined here as ERASE /V) leaves the cursor on the entry that followed the erased one,
// on the same row of an unmoved view; after the last entry, on the new last one.
TEST_F(FopDialog, AfterAnEraseTheCursorStaysOnTheNextEntry)
{
    static const struct {
        const char *erase;
        int16_t top, row;  // the view before
        const char *then;
        int16_t then_top, then_row;
    } CASES[] = {
        {"F100", 1, 1, "F101", 1, 1},
        {"F110", 1, 11, "F111", 1, 11},
        {"F140", 36, 6, "F141", 36, 6},
        {"F155", 50, 7, "F156", 50, 7},
        {"F159", 55, 6, "F158", 55, 5},
    };
    for (int i = 0; i < 60; ++i)
        make_file("F" + std::to_string(100 + i), "x");
    start();
    ASSERT_EQ(pf_define(0, "8 (DEL) ERASE /V"), 0);
    for (const auto &c : CASES) {
        for (int i = 0; i < 60; ++i)
            make_file("F" + std::to_string(100 + i), "x");
        scan_listing(SCAN_RESET_SPEC);
        list_main_reset();
        list_view.top = list_view.fill = c.top;
        list_view.row = c.row;
        run_after(ListCode::REDRAW);
        ASSERT_STREQ(current_name(), c.erase);
        keys({KEY_F1 - 7, 'y'});
        run();
        EXPECT_FALSE(exists(c.erase)) << c.erase;
        EXPECT_STREQ(current_name(), c.then) << c.erase;
        EXPECT_EQ(list_view.top, c.then_top) << c.erase;
        EXPECT_EQ(list_view.row, c.then_row) << c.erase;
    }
}

TEST_F(FopDialog, RenamingTheCurrentFileShowsItUnderTheNewName)
{
    make_file("OLD.TXT", "o");
    start();
    cursor_on("OLD.TXT");
    keys({KEY_ENTER});
    type("NEW.TXT");
    EXPECT_EQ(fop_move_dialog(), -10);
    sync();
    EXPECT_TRUE(exists("NEW.TXT"));
    EXPECT_EQ(test_index_of("OLD.TXT"), 0);
    EXPECT_GT(test_index_of("NEW.TXT"), 0);
    EXPECT_EQ(entry_list.live, entry_list.last);
}

TEST_F(FopDialog, MovingTaggedFilesWantsADirectory)
{
    make_file("A.TXT", "a");
    make_file("B.TXT", "b");
    make_dir("DEST");
    make_dir("SUB");
    start();
    // One file and one directory are tagged. The directory must stay where it is, yet lose its tag
    // like the file.
    tag("A.TXT");
    tag("SUB");
    keys({KEY_DOWN, KEY_ENTER});
    // A target that is no directory does not end the dialog; it asks again, and DEST is the second
    // answer.
    type("NODIR");
    next_at += 4000; // the refusal's box takes the keys typed while it is up
    type("DEST");
    EXPECT_EQ(fop_move_dialog(), -10);
    EXPECT_EQ(read_file("DEST/A.TXT"), "a");
    EXPECT_TRUE(exists("SUB"));
    EXPECT_TRUE(exists("B.TXT"));
    EXPECT_EQ(tagged(), 0);
    // The refusal came before the move.
    EXPECT_EQ(msg_box_last_text(), "Not a valid directory!");
}

TEST_F(FopDialog, NothingTaggedAndArchiveListingsAreRefused)
{
    make_file("A.TXT", "a");
    start();
    for (auto dialog : {fop_copy_dialog, fop_erase_dialog, fop_move_dialog}) {
        // Cleared so that the message of the dialog before cannot satisfy this one's check.
        msg_box_clear_last();
        keys({KEY_DOWN, KEY_ENTER});
        if (dialog == fop_erase_dialog)
            keys({KEY_ENTER});
        else
            type("C:\\");
        EXPECT_EQ(dialog(), -10);
        EXPECT_EQ(msg_box_last_text(), "No Files Tagged!");
        // Keys the dialog left unread would answer the next one, so they are drained before Esc is
        // queued.
        while (headless_input_pending())
            keyboard_get();
        keys({KEY_ESC});
        EXPECT_EQ(dialog(), 27);
    }
    entry_list.mode = LIST_MODE_ZIP;
    for (auto dialog : {fop_copy_dialog, fop_erase_dialog, fop_move_dialog}) {
        msg_box_clear_last();
        // No keys are queued here: the refusal comes before the dialog asks anything, and returns
        // 0 instead of -10 or 27.
        EXPECT_EQ(dialog(), 0);
        EXPECT_EQ(msg_box_last_text(), "Not valid for archive files!");
    }
    entry_list.mode = LIST_MODE_DIRECTORY;
}

TEST_F(FopDialog, ACopyIntoTheListedDirectoryIsListed)
{
    make_file("SRC.TXT", "s");
    start();
    int16_t before = entry_list.last;
    cursor_on("SRC.TXT");
    keys({KEY_ENTER});
    type("DUP.TXT");
    EXPECT_EQ(fop_copy_dialog(), -10);
    EXPECT_EQ(entry_list.last, before + 1);
    EXPECT_GT(test_index_of("DUP.TXT"), 0);
}

}  // namespace

namespace {

class FopNamesDialog : public FopDialog {
protected:
    void cursor_on_host(const std::string &name)
    {
        int16_t i = test_index_of(name, NameMatch::HOST);
        ASSERT_GT(i, 0) << name;
        list_view.top = 1;
        list_view.row = i;
    }
};

const std::string LONG_NAME = std::string(251, 'L') + ".txt";

// The dialogs copy and move the current file under its exact host name, in both builds.
TEST_F(FopNamesDialog, CopyAndMoveKeepTheExactName)
{
    static const char *const NAMES[] = {
        "M\xC3\xBCller \xE2\x80\x93 R\xC3\xA9sum\xC3\xA9.txt",
        "\xCE\xA9mega\xF0\x9F\x98\x80.txt",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\xA1\xE3\x83\xA2.txt",
    };
    for (const char *n : NAMES)
        make_file(n, n);
    make_dir("E");
    make_dir("F");
    start();
    for (const char *n : NAMES) {
        cursor_on_host(n);
        keys({KEY_ENTER});
        type("E");
        EXPECT_EQ(fop_copy_dialog(), -10) << n;
        EXPECT_EQ(read_file(std::string("E/") + n), n) << n;
        sync();
        cursor_on_host(n);
        keys({KEY_ENTER});
        type("F");
        EXPECT_EQ(fop_move_dialog(), -10) << n;
        EXPECT_EQ(read_file(std::string("F/") + n), n) << n;
        EXPECT_FALSE(exists(n)) << n;
        sync();
    }
}

// A current file that no internal path can name is not acted on: the box says why and the
// file stays (the HPFS build, which lists the exact names).
TEST_F(FopNamesDialog, AFileNoPathCanNameIsRefusedWithTheReason)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "the FAT build reaches these files by their 8.3 names";
    make_file("a\\b", "x");
    make_file(LONG_NAME, "x");
    make_dir("a");
    make_file("a/b", "other file");
    make_dir("E");
    start();
    static const struct {
        const char *what;
        int16_t (*dialog)();
        bool asks_where;
    } OPS[] = {
        {"Erase", fop_erase_dialog, false},
        {"Copy", fop_copy_dialog, true},
        {"Rename", fop_move_dialog, true},
    };
    for (const auto &op : OPS) {
        for (const std::string &name : {std::string("a\\b"), LONG_NAME}) {
            cursor_on_host(name);
            keys({KEY_ENTER});
            if (op.asks_where)
                type("E");
            else
                keys({KEY_ENTER});
            EXPECT_EQ(op.dialog(), -10) << op.what;
            std::string reason = name == LONG_NAME ? "File name too long"
                                                   : dos_error_text(ERROR_INVALID_NAME);
            EXPECT_EQ(msg_box_last_text().rfind(std::string(op.what) + " ", 0), 0u)
                << msg_box_last_text();
            EXPECT_NE(msg_box_last_text().find("error (" + reason + ")"), std::string::npos)
                << op.what << ": " << msg_box_last_text();
            EXPECT_TRUE(exists(name)) << op.what;
            EXPECT_GT(test_index_of(name, NameMatch::HOST), 0) << op.what << ": the entry left the list";
        }
    }
    // The file the backslash name would spell was never touched.
    EXPECT_EQ(read_file("a/b"), "other file");
    EXPECT_TRUE(std::filesystem::is_empty(host("E")));
}

} // namespace
