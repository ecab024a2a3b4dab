// The archive listing in the whole program on the headless back end: levels entered and
// left, the progress box and Esc in it, the *ENTRIES limit, failed scans, the EXP command,
// the default sort, the archive modes' function-key sets and Enter rules, and names shown
// safely.
#include "archive/archive.h"
#include "archive/archive_builder.h"
#include "archive/reader.h"
#include "base/path.h"
#include "base/settings.h"
#include "commands/enter.h"
#include "commands/pfkeys.h"
#include "filelist/entry.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "platform/build.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/mou.h"
#include "screen/message.h"
#include "screen/progress.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The helpers read and set the global entry_list and list_view that the program itself works on,
// so each describes whatever listing is current at the moment of the call. A test that needs the
// old list for a comparison has to copy names() before the next scan.
class ArchiveListTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
    }

    // The bytes go through a string built from a range, so zero bytes inside an archive are kept.
    // Tests call this again with the same name to replace the archive between two listings.
    void put_archive(const std::string &name, const Bytes &bytes)
    {
        make_file(name, std::string(bytes.begin(), bytes.end()));
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        // Entries count from 1 and last is the index of the final one, so an empty list gives an
        // empty vector. A null name becomes "-", because a std::string must not be built from a
        // null pointer.
        for (int16_t i = 1; i <= entry_list.last; ++i)
            out.push_back(entry_list.entries[i].name ? entry_list.entries[i].name : "-");
        return out;
    }

    // The result points into entry_list.entries, so it describes the row only as long as that
    // listing stands; look the name up again after a new scan. The comparison is exact, including
    // case, and the first match wins.
    FileEntry *entry_named(const char *name)
    {
        for (int16_t i = 1; i <= entry_list.last; ++i)
            if (entry_list.entries[i].name && !std::strcmp(entry_list.entries[i].name, name))
                return &entry_list.entries[i];
        return nullptr;
    }

    // Lists the disk file `name` with the command of `kind` (0 EXP).
    int list(int kind, const char *name, const char *request = "/EXP")
    {
        FileEntry *e = entry_named(name);
        // A row that is not in the current list gives -99, so the caller's check on the result
        // fails instead of a null entry being passed on.
        int r = e ? arc_command(kind, e, request) : -99;
        // The command runner has the list redrawn from the top after a listing.
        if (r == 0)
            list_main_reset();
        return r;
    }

    void cursor_to(const char *name)
    {
        FileEntry *e = entry_named(name);
        ASSERT_NE(e, nullptr) << name;
        // With top at 1 the row number equals the entry's index, since the entry under the cursor
        // is top + row - 1. This suits entries near the start of the list; it does not scroll to
        // one further down.
        list_view.top = 1;
        list_view.row = static_cast<int16_t>(e - entry_list.entries);
    }

    // Names count from 0, so members(3, "D/") gives D/F0000.TXT to D/F0002.TXT. In a listing entry
    // i is therefore F(i-1): entry 500 is F0499.TXT.
    static std::vector<ZipMember> members(int n, const char *dir = "")
    {
        std::vector<ZipMember> out;
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%sF%04d.TXT", dir, i);
            out.push_back({.name = name});
        }
        return out;
    }
};

// The directories A and A/B have no members of their own and exist only as parts of the other
// names, so the listing has to derive them. The top shows A and C.TXT, A shows B and Y.TXT, and
// A/B shows X.TXT and Z.TXT.
const Bytes &tree_zip()
{
    static const Bytes zip = zip_archive({{.name = "A/B/X.TXT"}, {.name = "A/Y.TXT"},
                                          {.name = "C.TXT"}, {.name = "A/B/Z.TXT"}});
    return zip;
}

TEST_F(ArchiveListTest, LevelsAreEnteredAndLeftOneAtATime)
{
    put_archive("TEST.ZIP", tree_zip());
    start();
    ASSERT_EQ(list(ARC_KIND_ZIP, "TEST.ZIP"), 0);
    EXPECT_EQ(entry_list.mode, LIST_MODE_ZIP);
    EXPECT_TRUE(list_in_archive());
    EXPECT_EQ(entry_store.spec_head->kind, LIST_MODE_ZIP);
    EXPECT_STREQ(name_of(arc.arc_file), "TEST.ZIP");
    // The archive is remembered by a path with its drive, not by the bare name of the row it was
    // listed from.
    EXPECT_EQ(arc.arc_file[1], ':');
    // The steps build on each other, so their order matters. "/exp=NAME" goes one level down from
    // the current one, "/exp=" goes one level up and stays put at the top, and a request without
    // "=" goes straight to the top, as "/ZIP" does from \A.
    static const struct {
        const char *request;
        const char *path;
        std::vector<std::string> names;
    } steps[] = {
        {"", "\\*.*", {"A", "C.TXT"}},
        {"/exp=A", "\\A\\*.*", {"B", "Y.TXT"}},
        {"/exp=B", "\\A\\B\\*.*", {"X.TXT", "Z.TXT"}},
        {"/exp=", "\\A\\*.*", {"B", "Y.TXT"}},
        {"/exp=", "\\*.*", {"A", "C.TXT"}},
        {"/exp=", "\\*.*", {"A", "C.TXT"}},
        {"/exp=A", "\\A\\*.*", {"B", "Y.TXT"}},
        {"/ZIP", "\\*.*", {"A", "C.TXT"}},
    };
    for (const auto &s : steps) {
        char archive[256];
        // The path is copied out first, so that arc_list is not handed a pointer into the same arc
        // state that it keeps up to date.
        std::strcpy(archive, arc.arc_file);
        EXPECT_EQ(arc_list(ARC_KIND_ZIP, archive, s.request), 0) << s.request;
        EXPECT_STREQ(arc.arc_path, s.path) << s.request;
        EXPECT_EQ(names(), s.names) << s.request;
        EXPECT_EQ(entry_list.entries[1].mark, MARK_UNTAGGED);
    }
    // The last step ends at the top level, where row 1 is the derived directory A (0x10, the DOS
    // directory attribute) and row 2 is the file C.TXT (0x20, the archive attribute).
    EXPECT_EQ(entry_list.entries[1].attr, 0x10);
    EXPECT_EQ(entry_list.entries[2].attr, 0x20);
}

TEST_F(ArchiveListTest, EnterAndEscWalkTheLevelsAndEscAtTheTopReturnsToTheArchiveRow)
{
    // Thirty files beside the archive make the directory longer than the 25-line screen, so
    // finding the archive's row again at the end depends on top as well as on row.
    for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%d.DAT", 100 + i);
        make_file(name, "x");
    }
    put_archive("TEST.ZIP", tree_zip());
    start();
    // Kind 0 leaves it to the EXP command to find out the kind, here ZIP.
    ASSERT_EQ(list(0, "TEST.ZIP"), 0);
    run();
    EXPECT_NE(headless_screen_row(0).find("TEST.ZIP"), std::string::npos) << headless_screen_row(0);
    cursor_to("A");
    // Keys are queued first and handled by the run() that follows, so each key needs its own run()
    // before the state it leads to can be checked.
    headless_key_code(13);
    run();
    EXPECT_STREQ(arc.arc_path, "\\A\\*.*");
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "Y.TXT"}));
    // The cursor starts on the first row of the level just entered. That row is B, which is why
    // the next Enter needs no cursor_to.
    EXPECT_EQ(list_view.row, 1);
    headless_key_code(13);  // Enter on B
    run();
    EXPECT_STREQ(arc.arc_path, "\\A\\B\\*.*");
    headless_key_code(27);
    run();
    EXPECT_STREQ(arc.arc_path, "\\A\\*.*");
    headless_key_code(27);
    run();
    EXPECT_STREQ(arc.arc_path, "\\*.*");
    EXPECT_EQ(entry_list.mode, LIST_MODE_ZIP);
    // The two Esc keys before this one went from \A\B to \A and to the top; this third one finds
    // no level above and leaves the archive.
    headless_key_code(27);
    run();
    EXPECT_EQ(entry_list.mode, LIST_MODE_DIRECTORY);
    EXPECT_FALSE(list_in_archive());
    // An empty arc_file is the sign that no archive is listed, so leaving has to clear it along
    // with the mode.
    EXPECT_EQ(arc.arc_file[0], '\0');
    ASSERT_GT(entry_list.last, 30);
    // The entry under the cursor is top + row - 1: with top 10 and row 5 it is entry 14.
    EXPECT_STREQ(entry_list.entries[list_view.top + list_view.row - 1].name, "TEST.ZIP");
    EXPECT_EQ(headless_screen_row(0).find("TEST.ZIP"), std::string::npos) << headless_screen_row(0);
}

// Members named with ".." or a root show as marked levels: Enter leads deeper into the
// archive, Esc back up level by level, and out of the archive only from its top.
TEST_F(ArchiveListTest, MarkedDotLevelsLeadOnlyDeeperIntoTheArchive)
{
    make_file("OTHER.DAT", "x");
    // The first name has two ".." parts and so needs two Enters to reach x, each one a further
    // level "<..>" and not a step up. The leading "/" of the second name becomes a level of its
    // own, with etc below it.
    put_archive("EVIL.ZIP", zip_archive({{.name = "../../x"}, {.name = "/etc/y"}, {.name = "z"}}));
    start();
    ASSERT_EQ(list(0, "EVIL.ZIP"), 0);
    run();
    EXPECT_EQ(names(), (std::vector<std::string>{"<..>", "</>", "z"}));
    // The FAT build shows "<..>" split as an 8.3 name at its last dot.
    std::string screen = headless_screen_dump();
    EXPECT_NE(screen.find(FAT_BUILD ? "<.        >" : "<..>"), std::string::npos) << screen;
    EXPECT_NE(screen.find("</>"), std::string::npos) << screen;
    static const struct {
        int key;  // 13 Enter, 27 Esc
        const char *at;  // the row the cursor is put on before the key, or null
        const char *path;
        std::vector<std::string> names;
    } steps[] = {
        {13, "<..>", "\\<..>\\*.*", {"<..>"}},
        {13, "<..>", "\\<..>\\<..>\\*.*", {"x"}},
        {27, nullptr, "\\<..>\\*.*", {"<..>"}},
        {27, nullptr, "\\*.*", {"<..>", "</>", "z"}},
        {13, "</>", "\\</>\\*.*", {"etc"}},
        {13, "etc", "\\</>\\etc\\*.*", {"y"}},
        {27, nullptr, "\\</>\\*.*", {"etc"}},
        {27, nullptr, "\\*.*", {"<..>", "</>", "z"}},
    };
    for (const auto &s : steps) {
        // Esc steps leave the cursor where it is, since going up does not depend on the row.
        if (s.at)
            cursor_to(s.at);
        headless_key_code(s.key);
        run();
        // The mode is checked after each step, also after the Esc keys that end at the top,
        // because one level too many would show up as the directory listing.
        EXPECT_EQ(entry_list.mode, LIST_MODE_ZIP) << s.path;
        EXPECT_STREQ(arc.arc_path, s.path);
        EXPECT_EQ(names(), s.names) << s.path;
    }
    // A level typed with an unmarked ".." names nothing: the list stays.
    char archive[256];
    std::strcpy(archive, arc.arc_file);
    EXPECT_EQ(arc_list(ARC_KIND_ZIP, archive, "/exp=.."), -19);
    EXPECT_STREQ(arc.arc_path, "\\*.*");
    // The refused request left the archive at its top level, so a single Esc is now enough to get
    // out of it.
    headless_key_code(27);
    run();
    EXPECT_EQ(entry_list.mode, LIST_MODE_DIRECTORY);
    EXPECT_NE(entry_named("OTHER.DAT"), nullptr);
    EXPECT_STREQ(entry_list.entries[list_view.top + list_view.row - 1].name, "EVIL.ZIP");
}

TEST_F(ArchiveListTest, ProgressBoxOnlyFromTheFortyEighthFile)
{
    // 47 and 48 stand on both sides of the limit; 100 checks that the box still counts as shown
    // when the scan goes on well past it.
    static const struct {
        int members;
        bool shown;
    } cases[] = {{47, false}, {48, true}, {100, true}};
    start();
    for (const auto &c : cases) {
        char name_text[16];
        std::snprintf(name_text, sizeof name_text, "N%d.ZIP", c.members);
        std::string name = name_text;
        put_archive(name, zip_archive(members(c.members)));
        char path[256];
        std::snprintf(path, sizeof path, "C:\\%s", name.c_str());
        ASSERT_EQ(arc_list(ARC_KIND_ZIP, path, ""), 0);
        // The field shown still tells after the scan that the box was used, while drawn tells
        // whether it is on the screen now. After a long scan shown is therefore true and drawn
        // false.
        EXPECT_EQ(progress_state.shown, c.shown) << c.members << " members";
        // The members are counted even when the box never appears, so the sum holds for 47 as
        // well. The 0u makes the expected value unsigned like the counters.
        EXPECT_EQ(progress_state.files + progress_state.directories, 0u + c.members);
        EXPECT_FALSE(progress_state.drawn) << "the box is closed after the scan";
        EXPECT_EQ(entry_list.last, c.members);
    }
}

TEST_F(ArchiveListTest, EscInTheProgressBoxEndsTheScanWithTheMembersRead)
{
    put_archive("BIG.ZIP", zip_archive(members(100)));
    start();
    // The Esc is queued before the scan starts, but it is not looked at until the box comes up
    // with the 48th file. By then 47 members are stored, and the scan returns 0 with those.
    headless_key_code(27);
    ASSERT_EQ(arc_list(ARC_KIND_ZIP, "C:\\BIG.ZIP", ""), 0);
    EXPECT_EQ(entry_list.last, 47);
    EXPECT_EQ(headless_input_pending(), 0u) << "the Esc was taken";

    // Esc before the first member was stored fails the scan: a directory is counted first.
    put_archive("DIRS.ZIP", zip_archive(members(3, "D/")));
    // These are the 47 names kept from BIG.ZIP. The failed scan below must leave them in the list.
    std::vector<std::string> before = names();
    headless_key_code(27);
    // Three members are far fewer than 48, yet the Esc is taken, because D is counted as a
    // directory before D/F0000.TXT is stored. With nothing to show, the scan is an error and not a
    // short list.
    EXPECT_EQ(arc_list(ARC_KIND_ZIP, "C:\\DIRS.ZIP", ""), ERR_BAD_ARCHIVE);
    EXPECT_EQ(names(), before);
}

TEST_F(ArchiveListTest, MoreMembersThanEntriesShowsTheLimitAndKeepsTheFirst)
{
    put_archive("MANY.ZIP", zip_archive(members(510)));
    start();
    settings.entries = 500;
    // The last message is cleared right before the scan, so the text read afterwards can only come
    // from this listing.
    msg_box_clear_last();
    // Reaching the limit is no failure: the call returns 0 and the first 500 of the 510 members
    // are listed.
    ASSERT_EQ(arc_list(ARC_KIND_ZIP, "C:\\MANY.ZIP", ""), 0);
    EXPECT_EQ(msg_box_last_text(), "Directory entries exceed *ENTRIES limit of 500");
    EXPECT_EQ(entry_list.last, 500);
    EXPECT_STREQ(entry_list.entries[500].name, "F0499.TXT");
    // The scan stops before the end of the directory here, and the reader has to be closed on this
    // early way out too.
    EXPECT_FALSE(arc.arc_readers[ARC_KIND_ZIP].open) << "the archive is closed";
}

// The list holds exactly *ENTRIES members: the limit is shown only for one more.
TEST_F(ArchiveListTest, MembersAtTheEntriesLimitAreListedWithoutTheMessage)
{
    start();
    settings.entries = 500;
    static const struct {
        int members;
        bool message;
    } cases[] = {{499, false}, {500, false}, {501, true}};
    for (const auto &c : cases) {
        // The same name is written anew in each round, so each listing has to read the file again
        // to get the right count.
        put_archive("MANY.ZIP", zip_archive(members(c.members)));
        msg_box_clear_last();
        ASSERT_EQ(arc_list(ARC_KIND_ZIP, "C:\\MANY.ZIP", ""), 0) << c.members;
        EXPECT_EQ(msg_box_last_text(),
                  c.message ? "Directory entries exceed *ENTRIES limit of 500" : "")
            << c.members;
        // 499 and 500 members are listed in full, while 501 is cut to 500.
        EXPECT_EQ(entry_list.last, std::min(c.members, 500)) << c.members;
        EXPECT_FALSE(arc.arc_readers[ARC_KIND_ZIP].open) << c.members;
    }
}

// A level's pattern is at most 255 bytes: "\\", the directory names and "\\*.*". A level
// whose pattern would be longer is not entered, and the list stays as it was.
TEST_F(ArchiveListTest, LevelsAreEnteredWhileTheirPatternFitsIn255Bytes)
{
    // The pattern is "\" + top + "\*.*", so 250 gives 1 + 250 + 4 = 255 bytes and fits, and 251
    // gives 256 and is refused. With a second level it is 1 + 100 + 1 + 149 + 4 = 255, and 150
    // makes it 256.
    static const struct {
        size_t top;     // the length of the top directory's name
        size_t below;   // the length of the directory below it (0: none entered)
        int rc;
    } cases[] = {
        {250, 0, 0}, {251, 0, ERR_BAD_ARCHIVE},
        {100, 149, 0}, {100, 150, ERR_BAD_ARCHIVE},
    };
    start();
    for (const auto &c : cases) {
        std::string top(c.top, 'T');
        // With below 0 the archive still gets a one-letter directory B under the top one, so the
        // level entered has a known row to show.
        std::string below(c.below ? c.below : 1, 'B');
        put_archive("DEEP.ZIP", zip_archive({{.name = top + "/" + below + "/x"}}));
        ASSERT_EQ(arc_list(ARC_KIND_ZIP, "C:\\DEEP.ZIP", ""), 0);
        std::string what = std::to_string(c.top) + "+" + std::to_string(c.below);
        std::string request = "/exp=" + top;
        std::string level = "\\" + top + "\\*.*";
        // For the two-level cases the top directory is entered first and has to succeed; the
        // request under test is then the one for the directory below it.
        if (c.below) {
            ASSERT_EQ(arc_list(ARC_KIND_ZIP, "C:\\DEEP.ZIP", request.c_str()), 0) << what;
            request = "/exp=" + below;
            level = "\\" + top + "\\" + below + "\\*.*";
        }
        // The state is taken after the preparing steps and right before the request under test,
        // since that is what a refusal has to leave in place.
        std::vector<std::string> before = names();
        std::string path_before = arc.arc_path;
        EXPECT_EQ(arc_list(ARC_KIND_ZIP, "C:\\DEEP.ZIP", request.c_str()), c.rc) << what;
        if (c.rc == 0) {
            EXPECT_EQ(std::string(arc.arc_path), level) << what;
            EXPECT_EQ(level.size(), 255u) << what;
            // A one-level case ends in the top directory and shows B; a two-level case ends one
            // deeper and shows the file x.
            EXPECT_EQ(names(), std::vector<std::string>{c.below ? "x" : below}) << what;
        } else {
            EXPECT_EQ(std::string(arc.arc_path), path_before) << what;
            EXPECT_EQ(names(), before) << what;
        }
    }
}

TEST_F(ArchiveListTest, FailedScanLeavesTheListAsItWas)
{
    make_file("BAD.ZIP", "this is no archive at all, just some text");
    make_file("EMPTY.ARC", "");
    put_archive("GOOD.ZIP", tree_zip());
    start();
    std::vector<std::string> dir = names();
    // The same text file gives different errors by kind: the ZIP and ZOO readers call it corrupt,
    // the ARC reader a bad archive. An empty file is a bad archive as LZH, and GONE.ZIP is never
    // created.
    static const struct {
        int kind;
        const char *name;
        int rc;
    } cases[] = {
        {ARC_KIND_ZIP, "BAD.ZIP", ERR_CORRUPT_ARCHIVE},
        {ARC_KIND_ZOO, "BAD.ZIP", ERR_CORRUPT_ARCHIVE},
        {ARC_KIND_ARC, "BAD.ZIP", ERR_BAD_ARCHIVE},
        {ARC_KIND_LZH, "EMPTY.ARC", ERR_BAD_ARCHIVE},
        {ARC_KIND_ZIP, "GONE.ZIP", ERR_SOURCE_NOT_FOUND},
    };
    for (const auto &c : cases) {
        char path[256];
        std::snprintf(path, sizeof path, "C:\\%s", c.name);
        EXPECT_EQ(arc_list(c.kind, path, ""), c.rc) << c.name << " as kind " << c.kind;
        EXPECT_EQ(names(), dir) << c.name;
        EXPECT_EQ(entry_list.mode, LIST_MODE_DIRECTORY);
        // The archive path stays empty as well, so a failed scan does not leave the program half
        // inside an archive.
        EXPECT_EQ(arc.arc_file[0], '\0');
    }

    // Refusals of the file system: an archive that cannot be opened or read.
    static const struct {
        HeadlessOp op;
        int rc;
    } faults[] = {{HeadlessOp::OPEN, ERR_SOURCE_NOT_FOUND}, {HeadlessOp::READ,
        ERR_CORRUPT_ARCHIVE}};
    for (const auto &f : faults) {
        // The fault is tied to GOOD.ZIP, a valid archive, so the error can only come from the
        // refusal. A refused open reports the same code as a missing file, and a refused read the
        // same as a damaged one.
        headless_errno_fault_set(f.op, EACCES, "GOOD.ZIP");
        EXPECT_EQ(arc_list(ARC_KIND_ZIP, "C:\\GOOD.ZIP", ""), f.rc);
        // The fault has to be cleared before the listings further down, which need GOOD.ZIP to be
        // readable.
        headless_errno_fault_clear();
        EXPECT_EQ(names(), dir);
        EXPECT_EQ(entry_list.mode, LIST_MODE_DIRECTORY);
    }

    // Inside an archive: a level that cannot be read leaves the level listed.
    ASSERT_EQ(list(ARC_KIND_ZIP, "GOOD.ZIP"), 0);
    char archive[256];
    std::strcpy(archive, arc.arc_file);
    ASSERT_EQ(arc_list(ARC_KIND_ZIP, archive, "/exp=A"), 0);
    std::vector<std::string> level = names();
    EXPECT_EQ(arc_list(ARC_KIND_ZIP, archive, "/exp=NOSUCH"), ERR_BAD_ARCHIVE);
    EXPECT_STREQ(arc.arc_path, "\\A\\*.*");
    EXPECT_EQ(names(), level);
    // The file is replaced while its level A is listed. Going up reads the archive again, so
    // "/exp=" fails, and both the path and the names of level A have to survive that.
    make_file("GOOD.ZIP", "gone");
    EXPECT_EQ(arc_list(ARC_KIND_ZIP, archive, "/exp="), ERR_CORRUPT_ARCHIVE);
    EXPECT_STREQ(arc.arc_path, "\\A\\*.*");
    EXPECT_EQ(names(), level);
}

TEST_F(ArchiveListTest, NameThatIsNoRegularFileIsNotOpened)
{
    make_dir("FOLDER.ZIP");
    // A pipe under an archive's name: opening it must not wait for a writer.
    ASSERT_EQ(mkfifo(host("PIPE.ZIP").c_str(), 0600), 0);
    start();
    std::vector<std::string> dir = names();
    static const char *const paths[] = {"C:\\FOLDER.ZIP", "C:\\PIPE.ZIP"};
    for (const char *path : paths) {
        // The loop treats the kind constants as consecutive numbers from ARC to ZOO. Each kind is
        // tried because the refusal must not depend on which reader is asked.
        for (int kind = ARC_KIND_ARC; kind <= ARC_KIND_ZOO; ++kind)
            EXPECT_EQ(arc_list(kind, path, ""), ERR_SOURCE_NOT_FOUND) << path << " kind " << kind;
        EXPECT_EQ(names(), dir);
    }
}

TEST_F(ArchiveListTest, ExpTakesTheKindFromTheExtensionOrTheContents)
{
    Bytes zip = zip_archive({{.name = "INSIDE.TXT"}});
    put_archive("DATA.ZIPX", zip);
    put_archive("DATA.JAR", zip);
    put_archive("OLD.LZH", lzh_archive({{.name = "INSIDE.TXT", .level = 1}}));
    put_archive("OLD.ARC", arc_archive({{.name = "INSIDE.TXT"}}));
    put_archive("OLD.ZOO", zoo_archive({{.name = "INSIDE.TXT"}}));
    put_archive("PLAIN.LHA", lzh_archive({{.name = "INSIDE.TXT", .level = 2}}));
    // A self-extractor: its program in front, the archive behind it.
    put_archive("SETUP.EXE", zip_archive({{.name = "INSIDE.TXT"}}, {.stub = 89}));
    // It starts with the "MZ" of a DOS program but has no archive behind it, so it is the
    // counterpart of SETUP.EXE: being a program must not be enough to list it.
    make_file("PROGRAM.EXE", "MZ" + std::string(200, 'x'));
    make_file("DATA.TXT", "plain text");
    make_file("NOEXT", "plain");
    start();
    // The failing rows expect mode 0, the mode of the directory listing that was set up before the
    // command and has to remain.
    static const struct {
        const char *name;
        int rc;
        int mode;
    } cases[] = {
        {"DATA.ZIPX", 0, LIST_MODE_ZIP}, {"DATA.JAR", 0, LIST_MODE_ZIP},
        {"OLD.LZH", 0, LIST_MODE_LZH},   {"OLD.ARC", 0, LIST_MODE_ARC},
        {"OLD.ZOO", 0, LIST_MODE_ZOO},   {"PLAIN.LHA", 0, LIST_MODE_LZH},
        {"DATA.TXT", ERR_CORRUPT_ARCHIVE, 0},  {"NOEXT", ERR_CORRUPT_ARCHIVE, 0},
        {"SETUP.EXE", 0, LIST_MODE_ZIP}, {"PROGRAM.EXE", ERR_CORRUPT_ARCHIVE, 0},
    };
    for (const auto &c : cases) {
        // The FAT build lists DATA.ZIPX by its 8.3 alias, whose extension is ZIP anyway.
        if (FAT_BUILD && !std::strcmp(c.name, "DATA.ZIPX"))
            continue;
        // A successful case leaves the list inside an archive, where the next disk file has no
        // row. The directory is therefore scanned again before each command.
        spec_clear();
        scan_listing(SCAN_RESET_SPEC);
        EXPECT_EQ(list(0, c.name), c.rc) << c.name;
        EXPECT_EQ(entry_list.mode, c.mode) << c.name;
        if (c.rc == 0) {
            EXPECT_EQ(names(), std::vector<std::string>{"INSIDE.TXT"}) << c.name;
        }
    }
    // The extension is compared without regard to case, has to match in full, and is the last one
    // of the name: "x.Zo" is too short, and "x.zoo.txt" ends in txt. Kind 0 means none was
    // recognised.
    EXPECT_EQ(arc_kind_of_name("x.zip"), ARC_KIND_ZIP);
    EXPECT_EQ(arc_kind_of_name("x.Zo"), 0);
    EXPECT_EQ(arc_kind_of_name("x.zoo.txt"), 0);

    // A member of a listed archive is no disk file to list.
    ASSERT_EQ(list(0, "DATA.JAR"), 0);
    // INSIDE.TXT does have a row here, so this error comes from the command itself and not from
    // the helper, which would give -99.
    EXPECT_EQ(list(0, "INSIDE.TXT"), ERR_SOURCE_NOT_FOUND);
}

TEST_F(ArchiveListTest, EachListingIsSortedByTheDefaultKey)
{
    // The names are stored out of order, so an unsorted listing can be told from a sorted one. M/X
    // adds a directory M, which is sorted by name among the files and not put in front of them.
    put_archive("S.ZIP", zip_archive({{.name = "Z.TXT", .size = 1}, {.name = "A.TXT", .size = 3},
                                      {.name = "M/X"}, {.name = "M.TXT", .size = 2}}));
    start();
    // The first character is the sort key and a "-" after it turns the order round. A zero key
    // leaves the archive's own order, with M at the place of its first member.
    static const struct {
        char key[2];
        std::vector<std::string> names;
    } cases[] = {
        {{0, 0}, {"Z.TXT", "A.TXT", "M", "M.TXT"}},
        {{'N', 0}, {"A.TXT", "M", "M.TXT", "Z.TXT"}},
        {{'N', '-'}, {"Z.TXT", "M.TXT", "M", "A.TXT"}},
    };
    for (const auto &c : cases) {
        // The key is set before the listing because it is applied when the list is built; the list
        // from the round before is not sorted again.
        settings.sort_key[0] = c.key[0];
        settings.sort_key[1] = c.key[1];
        ASSERT_EQ(arc_list(ARC_KIND_ZIP, "C:\\S.ZIP", ""), 0);
        // A zero key is printed as '0', since a NUL character would otherwise end up in the
        // failure message.
        EXPECT_EQ(names(), c.names) << "key " << (c.key[0] ? c.key[0] : '0');
    }
}

TEST_F(ArchiveListTest, ArchiveModesUseTheirOwnKeysAndEnterRules)
{
    put_archive("T.ZIP", zip_archive({{.name = "README.TXT"}, {.name = "LIB.DLL"}}));
    start();
    // F4 gets a different label in each mode, XT and DIR, so the bottom line of the screen tells
    // which set of keys is in use.
    ASSERT_EQ(pf_define(LIST_MODE_ZIP, "4 (XT) EXTRACT $A"), 0);
    ASSERT_EQ(pf_define(LIST_MODE_DIRECTORY, "4 (DIR) DIRCMD"), 0);
    // Both modes have a rule for the same pattern, so the command found for README.TXT shows which
    // mode's rules were searched.
    pf.execute_rules[LIST_MODE_ZIP] = {{"*.TXT", "/F4"}};
    pf.execute_rules[LIST_MODE_DIRECTORY] = {{"*.TXT", "DIRECTORY RULE"}};
    run();
    EXPECT_NE(headless_screen_row(24).find("DIR"), std::string::npos) << headless_screen_row(24);
    ASSERT_EQ(list(ARC_KIND_ZIP, "T.ZIP"), 0);
    run();
    std::string labels = headless_screen_row(24);
    EXPECT_NE(labels.find("XT"), std::string::npos) << labels;
    EXPECT_EQ(labels.find("DIR"), std::string::npos) << labels;

    const ExecuteRule *rule = cmd_enter_rule(entry_named("README.TXT"));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->command.substr(0, 3), "/F4");
    EXPECT_EQ(cmd_enter_rule(entry_named("LIB.DLL")), nullptr) << "no rule of the ZIP set matches";
    // The rules lie in the global pf and not in the fixture, so the test empties both sets that it
    // filled.
    pf.execute_rules[LIST_MODE_ZIP].clear();
    pf.execute_rules[LIST_MODE_DIRECTORY].clear();
}

TEST_F(ArchiveListTest, MemberNamesAreShownWithoutControlSequencesAndLargeSizesInUnits)
{
    put_archive("T.ZIP", zip_archive({{.name = "A\x1b[2JB.TXT"},
                                      {.name = "BIG.ISO", .size = 5ull << 30, .zip64_size = true}}));
    start();
    ASSERT_EQ(list(ARC_KIND_ZIP, "T.ZIP"), 0);
    run();
    std::string dump = headless_screen_dump();
    // A raw escape character followed by "[2J" would clear an ANSI terminal. The name is shown
    // with the left arrow U+2190 in its place, and the rest stays readable.
    EXPECT_EQ(dump.find('\x1b'), std::string::npos);
    EXPECT_NE(dump.find("A\u2190[2JB"), std::string::npos) << dump;
    std::string big;
    // Rows 1 to 23 are searched, which leaves out the status line at 0 and the function-key line
    // at 24. The rfind from position 0 tests whether the row begins with the name.
    for (int r = 1; r < 24; ++r)
        if (headless_screen_row(r).rfind("BIG ", 0) == 0)
            big = headless_screen_row(r);
    ASSERT_FALSE(big.empty()) << dump;
    // 1,073,741,824 is what is left of 5 * 2^30 when it is cut to 32 bits, so this number would
    // mean that the upper half of the size was lost. The full 5,368,709,120 bytes divided by 1024
    // give the 5242880K expected next.
    EXPECT_EQ(big.find("1,073,741,824"), std::string::npos) << big;
    EXPECT_NE(big.find("5242880K"), std::string::npos) << big;
}

} // namespace

namespace {

// The ZIP reader reads the file's tail once and the part of the central directory in front
// of it once: no member data, no local header, no byte twice.
TEST_F(ArchiveListTest, ZipReaderReadsOnlyTheTailAndTheCentralDirectory)
{
    // Each central directory record takes at least 46 bytes plus the 26 of the name. 200 members
    // need about 14 KB, well inside the tail, while 3000 need more than 216,000 bytes and reach
    // far in front of it.
    static const struct {
        const char *what;
        int members;
        uint32_t packed;
    } cases[] = {
        {"a file shorter than the tail", 20, 10},
        {"a directory inside the tail", 200, 2000},
        {"a directory longer than the tail", 3000, 100},
    };
    start();
    settings.entries = 2500;
    for (const auto &c : cases) {
        std::vector<ZipMember> m;
        for (int i = 0; i < c.members; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, "directory/member-%05d.txt", i);
            m.push_back({.name = name, .packed = c.packed});
        }
        Bytes zip = zip_archive(m);
        put_archive("R.ZIP", zip);
        int64_t size = static_cast<int64_t>(zip.size());
        // 65557 is the 22 bytes of the end record plus the longest comment of 65535 bytes, so the
        // end record must lie within this tail. A shorter file is read whole.
        int64_t tail = std::min<int64_t>(size, 65557);
        // The archive has no comment, so the end record is its last 22 bytes, and the offset of
        // the central directory stands at byte 16 of it.
        int64_t cd = le_u32(zip.data() + zip.size() - 22 + 16);
        // size - tail is where the tail begins. Only the directory bytes before that point need a
        // second read; if the directory starts inside the tail the difference is negative and
        // counts as 0.
        int64_t expected = tail + std::max<int64_t>(0, (size - tail) - cd);
        ASSERT_EQ(arc_list(ARC_KIND_ZIP, "C:\\R.ZIP", ""), 0) << c.what;
        EXPECT_EQ(static_cast<int64_t>(arc_reader_bytes(ARC_KIND_ZIP)), expected)
            << c.what << ": file of " << size << " bytes, directory at " << cd;
        // The members share one directory, so the list has a single row however many there are,
        // even for 3000 members with *ENTRIES at 2500.
        EXPECT_EQ(names(), std::vector<std::string>{"directory"}) << c.what;
    }
}

} // namespace

namespace {

// Button 2 on the status line leaves a level as Esc does, in an archive that lies in a
// drive's root too (where Esc of a directory listing would offer to end the program).
TEST_F(ArchiveListTest, StatusLineClickLeavesArchiveLevelsInARoot)
{
    put_archive("TEST.ZIP", tree_zip());
    headless_set_mouse_present(true);
    start();
    ASSERT_EQ(list(ARC_KIND_ZIP, "TEST.ZIP"), 0);
    char archive[256];
    std::strcpy(archive, arc.arc_file);
    ASSERT_EQ(arc_list(ARC_KIND_ZIP, archive, "/exp=A"), 0);
    // arc_list is called directly here, without the list() helper that does this reset after a
    // successful listing, so the test has to do it before the screen is drawn.
    list_main_reset();
    run();
    // The first click goes from \A to the top level; the second leaves the archive, which the
    // empty string stands for.
    static const char *const after[] = {"\\*.*", ""};
    for (const char *path : after) {
        headless_mouse(MOUSE_BN2_DOWN, 0, 40);
        // The event without a button is the release. It has to come before the next press for that
        // to count as a new click.
        headless_mouse(0, 0, 40);
        run();
        if (path[0]) {
            EXPECT_STREQ(arc.arc_path, path);
            EXPECT_EQ(entry_list.mode, LIST_MODE_ZIP);
        } else {
            EXPECT_EQ(entry_list.mode, LIST_MODE_DIRECTORY);
            EXPECT_STREQ(entry_list.entries[list_view.top + list_view.row - 1].name, "TEST.ZIP");
        }
    }
}

} // namespace

namespace {

// The commands typed into an archive's row and run with Enter: EXP by the extension, a
// kind's own command with a level to open at once, and an error written back into the row.
TEST_F(ArchiveListTest, CommandsTypedIntoTheRowListTheArchive)
{
    put_archive("TEST.ZIP", tree_zip());
    make_file("NOTES.TXT", "plain");
    start();
    // A kind's own command takes a level at once, so "/ZIP=A" starts in \A without showing the
    // top. NOTES.TXT has no archive extension and no archive contents, so its command fails and
    // the directory stays listed.
    static const struct {
        const char *row;
        const char *text;
        int mode;
        const char *path;
        std::vector<std::string> names;
    } cases[] = {
        {"TEST.ZIP", "/EXP", LIST_MODE_ZIP, "\\*.*", {"A", "C.TXT"}},
        {"TEST.ZIP", "/ZIP=A", LIST_MODE_ZIP, "\\A\\*.*", {"B", "Y.TXT"}},
        {"NOTES.TXT", "/EXP", LIST_MODE_DIRECTORY, "", {}},
    };
    for (const auto &c : cases) {
        // The case before may have ended inside an archive, so the directory is listed and drawn
        // again before the cursor is put on the row.
        spec_clear();
        scan_listing(SCAN_RESET_SPEC);
        list_main_reset();
        run();
        cursor_to(c.row);
        // The text is queued one key at a time as a user would type it, and the Enter after it
        // runs the command in the row.
        for (const char *p = c.text; *p; ++p)
            headless_key_code(*p);
        headless_key_code(13);
        run();
        EXPECT_EQ(entry_list.mode, c.mode) << c.text << " on " << c.row;
        if (c.mode != LIST_MODE_DIRECTORY) {
            EXPECT_STREQ(arc.arc_path, c.path) << c.text;
            EXPECT_EQ(names(), c.names) << c.text;
            EXPECT_NE(headless_screen_row(0).find("TEST.ZIP"), std::string::npos) << c.text;
        } else {
            // The entry is looked up after the run, as the text to check is what the command left
            // in the row: the error has replaced the "/EXP" typed there.
            FileEntry *e = entry_named(c.row);
            ASSERT_NE(e, nullptr);
            ASSERT_NE(e->command, nullptr);
            EXPECT_STREQ(e->command, "*rc=-20 Corrupted Archive");
        }
    }
}

} // namespace

namespace {

// The status line of an archive listing totals the sizes of all the members it shows.
TEST_F(ArchiveListTest, StatusLineTotalsTheSizesOfAllMembersShown)
{
    put_archive("SIZES.ZIP", zip_archive({{.name = "ONE.TXT", .size = 1000},
                                          {.name = "TWO.TXT", .size = 20000},
                                          {.name = "THREE.TXT", .size = 300}}));
    start();
    ASSERT_EQ(list(ARC_KIND_ZIP, "SIZES.ZIP"), 0);
    run();
    // 1000 + 20000 + 300 = 21300. The number is checked in the layout's state and again on the
    // screen, where it has a thousands separator.
    EXPECT_EQ(list_layout_state.displayed_total, 21300);
    EXPECT_NE(headless_screen_row(0).find("21,300"), std::string::npos) << headless_screen_row(0);
}

} // namespace
