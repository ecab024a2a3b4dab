// The directory scan over small fixtures: attribute masks, the *ENTRIES limit, whole-disk
// mode, several specifications, refreshes after file operations, inserted directories,
// compaction and the drive and directory sync.
#include "filelist/scan_fixture.h"

#include "filelist/listview.h"
#include "filelist/sort.h"
#include "filelist/view.h"
#include "platform/build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Most tests here build a handful of files on a temporary drive, list them through list_dir or
// scan_listing, and compare the globals entry_list, scan_state, list_view and start_state with
// what the directory should give. Entries are numbered from 1 and specifications from 0. A listing
// that asks for no sort promises no order, so names are compared through this helper or against a
// snapshot taken first. The FAT build is expected to give upper-case names. Later steps in a test
// build on the state left by earlier ones, so their order matters.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(ScanTest, DefaultMaskLeavesOutHiddenAndSystemFilesAndDotDirectories)
{
    make_file("plain.txt", "12345");
    make_file(".hidden", "x");
    make_dir("sub");
    std::filesystem::create_symlink("missing-target", host("broken"));  // a system file
    list_dir();
    EXPECT_EQ(sorted(names()), (std::vector<std::string>{FAT_BUILD ? "PLAIN.TXT" : "plain.txt",
                                                         FAT_BUILD ? "SUB" : "sub"}));
    EXPECT_EQ(entry_list.live, 2);
    // Only the five bytes of plain.txt count; the directory adds nothing.
    EXPECT_EQ(scan_state.total_bytes, 5);
    EXPECT_EQ(entry_list.mode, LIST_MODE_DIRECTORY);

    // The wider mask lets in .hidden and the broken link beside plain.txt and sub. Those four made
    // entries account for the whole count, so no dot directory is among them.
    settings.dir_attr = 0x37;
    list_dir();
    EXPECT_EQ(entry_list.last, 4) << ::testing::PrintToString(names());
}

// What the message line was told, through the list's operation as the program installs it.
std::string line_told;
// A std::string must not be assigned a null pointer, so null is kept as the empty text.
void tell_line(const char *text) { line_told = text ? text : ""; }

TEST_F(ScanTest, TheEntriesLimitCutsTheListingAndTheMessageLineTellsTheTrueCount)
{
    // The cases run in order on the same drive, each starting from the files the one before left.
    // The limit applies to all specifications together: 499 files and 2 in the other directory
    // make 501 found and 500 shown.
    static const struct {
        int files;        // in the listed directory
        int other_files;  // in a second specification's directory
        int32_t last;
        const char *message;
    } cases[] = {
        {499, 0, 499, ""},
        {500, 0, 500, ""},
        {501, 0, 500, "Showing 500 of 501 entries: raise *ENTRIES in MERVO.PRO"},
        {499, 2, 500, "Showing 500 of 501 entries: raise *ENTRIES in MERVO.PRO"},
        // The names past the limit are counted to the end, in every specification.
        {600, 2, 500, "Showing 500 of 602 entries: raise *ENTRIES in MERVO.PRO"},
    };
    // The hook goes in after SetUp has run app_install_ops, so that call cannot replace it.
    list_ops.line_message = tell_line;
    settings.entries = 500;
    int made = 0, other_made = 0;
    for (const auto &c : cases) {
        // The counter lives across the cases, so only the missing files are made: going from 499
        // to 500 creates just f499.dat.
        for (; made < c.files; ++made) {
            char name[32];
            std::snprintf(name, sizeof name, "f%03d.dat", made);
            make_file(name);
        }
        for (; other_made < c.other_files; ++other_made)
            make_file("other/x" + std::to_string(other_made) + ".dat");
        // Files made for an earlier case are taken away when a case has fewer.
        for (int gone = c.files; gone < made; ++gone) {
            // Going from 501 files to 499 removes f499.dat and f500.dat. The files in the other
            // directory stay, which does no harm because only cases that use them name that
            // directory.
            char name[32];
            std::snprintf(name, sizeof name, "f%03d.dat", gone);
            std::filesystem::remove(host(name));
        }
        // The counter must drop along with the files. Left at 501, the case of 600 would start at
        // f501.dat and leave f499.dat and f500.dat missing, so 600 would be found instead of 602.
        made = std::min(made, c.files);
        // Text left from the previous case would otherwise be mistaken for this listing's message.
        line_told.clear();
        msg_box_clear_last();
        list_dir(c.other_files ? std::vector<std::string>{"*.DAT", "C:\\other\\*.*"}
                               : std::vector<std::string>{"*.DAT"});
        EXPECT_EQ(entry_list.last, c.last) << c.files << "+" << c.other_files;
        EXPECT_EQ(entry_list.live, c.last) << c.files << "+" << c.other_files;
        // The flag is expected exactly where the case has a message.
        EXPECT_EQ(scan_state.limit_reached, c.message[0] ? 1 : 0) << c.files;
        EXPECT_EQ(line_told, c.message) << c.files << "+" << c.other_files;
        EXPECT_EQ(scan_state.message, c.message) << c.files;
        // Nothing waits: no message box stands in front of the list.
        EXPECT_EQ(msg_box_last_text(), "") << c.files;
    }
    // list_ops is global, so the hook is taken out again before other tests run.
    list_ops.line_message = nullptr;
}

TEST(ScanLimitText, SaysHowManyAndHowToShowMore)
{
    // Below ENTRIES_MAX the text advises raising the setting; at ENTRIES_MAX that cannot help, so
    // it says the listing is at its most. Counts from a thousand up carry separators.
    static const struct {
        int32_t entries, shown, found;
        const char *text;
    } cases[] = {
        {32000, 32000, 100000, "Showing 32,000 of 100,000 entries: raise *ENTRIES in MERVO.PRO"},
        {500, 500, 501, "Showing 500 of 501 entries: raise *ENTRIES in MERVO.PRO"},
        {ENTRIES_MAX, 1000000, 1234567, "Showing 1,000,000 of 1,234,567 entries: the most a listing holds"},
    };
    // This test has no fixture to reset the settings, so it saves and restores them itself.
    Settings saved = settings;
    for (const auto &c : cases) {
        settings.entries = c.entries;
        EXPECT_EQ(scan_limit_text(c.shown, c.found), c.text) << c.entries;
    }
    settings = saved;
}

TEST_F(ScanTest, TheListGrowsWithTheDirectoryAndStartsSmallAgain)
{
    for (int i = 0; i < 3000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.dat", i);
        make_file(name);
    }
    msg_box_clear_last();
    list_dir();
    EXPECT_EQ(entry_list.last, 3000);
    // The capacity is only the ceiling on entries; list_room, checked next, tells how many the
    // array has room for now.
    EXPECT_EQ(entry_list.capacity, ENTRIES_MAX);
    EXPECT_EQ(msg_box_last_text(), "");
    // The array holds what was listed and some room, not the whole capacity.
    EXPECT_GE(list_room(), 3000);
    EXPECT_LT(list_room(), 6000);
    // A small listing after it gives the memory back.
    list_dir({"f0001.dat"});
    EXPECT_EQ(entry_list.last, 1);
    EXPECT_LT(list_room(), 1000);
}

TEST_F(ScanTest, ADirectoryMadeByACommandJoinsTheListWithoutMovingIt)
{
    make_file("a.txt");
    list_dir();
    // If the insertion moved the array, this address would change and pointers held by a running
    // command would dangle.
    const FileEntry *before = entry_list.entries;
    make_dir("newdir");
    list_insert_dir(0, 0, "C:\\newdir");
    EXPECT_EQ(entry_list.last, 2);
    // A command run holds pointers into the array while it makes directories.
    EXPECT_EQ(entry_list.entries, before);
}

TEST_F(ScanTest, SeveralSpecificationsListTogetherWithTheirIndex)
{
    make_file("a.txt");
    make_file("b.doc");
    make_file("sub/c.txt");
    // The last specification matches nothing, and the listing must still deliver the other two.
    list_dir({"*.TXT", "C:\\sub\\*.TXT", "*.NONE"});
    ASSERT_EQ(entry_list.last, 2);
    EXPECT_EQ(entry_list.entries[1].spec_index, 0);
    EXPECT_EQ(entry_list.entries[2].spec_index, 1);
    // The path is built from the directory of the entry's own specification, so a wrong spec_index
    // would put c.txt in the root.
    EXPECT_STREQ(entry_path(&entry_list.entries[2], entry_list.entries[2].name),
                 FAT_BUILD ? "C:\\SUB\\C.TXT" : "C:\\sub\\c.txt");
}

TEST_F(ScanTest, LongestNameWidensTheNameColumnInTheHpfsBuildOnly)
{
    make_file("a-rather-long-file-name.text");
    make_file("x");
    list_dir();
    // The long name has 28 characters and sets the width exactly; the 40-character name further
    // down is held to 30.
    EXPECT_EQ(list_view.name_width, FAT_BUILD ? 13 : 28);
    make_file(std::string(40, 'n'));
    list_dir();
    EXPECT_EQ(list_view.name_width, FAT_BUILD ? 13 : 30);
}

TEST_F(ScanTest, WholeDiskModeListsFilesOfEveryDirectoryWithoutDirectories)
{
    make_file("root.txt");
    make_file("a/one.txt");
    make_file("a/deep/two.txt");
    make_file("b/three.txt");
    make_file(".hid/secret.txt");
    // The flag is set first, then app_whole_disk_specs prepares the specifications. list_dir would
    // clear them, so scan_listing is called directly.
    start_state.whole_disk = 1;
    ASSERT_EQ(app_whole_disk_specs(), 0);
    EXPECT_EQ(start_state.tree_flag, -1);
    scan_listing(0);
    // The directories a, a/deep and b are not entries themselves, and secret.txt is left out
    // because its directory is hidden.
    std::vector<std::string> want = {"one.txt", "root.txt", "three.txt", "two.txt"};
    if (FAT_BUILD)
        want = {"ONE.TXT", "ROOT.TXT", "THREE.TXT", "TWO.TXT"};
    EXPECT_EQ(sorted(names()), want);
}

TEST_F(ScanTest, RefreshUpdatesAChangedFileAndRemovesAVanishedOne)
{
    make_file("keep.txt", "1");
    make_file("gone.txt", "123");
    list_dir();
    ASSERT_EQ(entry_list.live, 2);
    EXPECT_EQ(scan_state.total_bytes, 4);
    std::string keep = FAT_BUILD ? "KEEP.TXT" : "keep.txt";
    std::string gone = FAT_BUILD ? "GONE.TXT" : "gone.txt";

    make_file("keep.txt", "1234567");
    FileEntry *k = test_entry(keep);
    // The tag is set so the refresh can be seen to clear it.
    k->mark = MARK_TAGGED;
    EXPECT_EQ(list_refresh_entry(1, test_index_of(keep), k), 1);
    EXPECT_EQ(k->size, 7);
    EXPECT_EQ(k->mark, MARK_UNTAGGED);
    // The old size is taken off before the new one is added: 4 - 1 + 7 = 10.
    EXPECT_EQ(scan_state.total_bytes, 10);

    std::filesystem::remove(host("gone.txt"));
    int32_t gi = test_index_of(gone);
    FileEntry *g = test_entry(gone);
    // The entry is given a command text as well as its name, to show that removal clears both.
    g->command = entry_copy_text("ERASE /");
    EXPECT_EQ(list_refresh_entry(1, gi, g), 0);
    EXPECT_EQ(g->mark, MARK_REMOVED);
    EXPECT_EQ(g->name, nullptr);
    EXPECT_EQ(g->command, nullptr);
    EXPECT_EQ(entry_list.live, 1);
    EXPECT_EQ(entry_list.last, 2);  // the count keeps its value until the list is compacted
    EXPECT_EQ(scan_state.total_bytes, 7);
    // A second refresh of the removed slot counts nothing twice.
    EXPECT_EQ(list_refresh_entry(1, gi, g), 0);
    EXPECT_EQ(entry_list.live, 1);
    EXPECT_EQ(scan_state.total_bytes, 7);
}

TEST_F(ScanTest, RefreshDoesNothingOutsideAFreshDirectoryListing)
{
    make_file("a.txt");
    list_dir();
    FileEntry *e = &entry_list.entries[1];
    // Either condition alone must make the refresh refuse with -1: a changed directory, or a list
    // that is not a directory listing. Once both are put back, the same call returns 0 for the
    // deleted file, so the refusals came from those states.
    scan_state.dir_changed = 1;
    EXPECT_EQ(list_refresh_entry(1, 1, e), -1);
    scan_state.dir_changed = 0;
    entry_list.mode = LIST_MODE_ZIP;
    EXPECT_EQ(list_refresh_entry(1, 1, e), -1);
    entry_list.mode = LIST_MODE_DIRECTORY;
    std::filesystem::remove(host("a.txt"));
    EXPECT_EQ(list_refresh_entry(1, 1, e), 0);
}

TEST_F(ScanTest, RefreshMatchesTheNameNotItsWildcards)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "8.3 names carry no wildcards";
    make_file("a?c");
    make_file("abc");
    list_dir();
    std::filesystem::remove(host("a?c"));
    // The deleted file is still found here, because the list keeps its entry until a refresh looks
    // at the disk.
    int32_t i = test_index_of("a?c");
    ASSERT_GT(i, 0);
    // "a?c" as a search pattern still finds "abc"; the vanished file must not take it.
    EXPECT_EQ(list_refresh_entry(0, i, &entry_list.entries[i]), 0);
    EXPECT_EQ(entry_list.entries[i].mark, MARK_REMOVED);
}

TEST_F(ScanTest, InsertDirAddsOnlyForTheListedDirectory)
{
    make_file("a.txt");
    make_dir("sub");
    list_dir();
    ASSERT_EQ(entry_list.last, 2);
    make_dir("newdir");
    make_dir("sub/inner");
    // The parent of this directory is C:\sub, not the listed root, so the list must not change.
    list_insert_dir(0, 0, "C:\\sub\\inner");
    EXPECT_EQ(entry_list.last, 2);
    list_insert_dir(0, 0, "C:\\newdir");
    ASSERT_EQ(entry_list.last, 3);
    EXPECT_EQ(entry_list.live, 3);
    EXPECT_STREQ(entry_list.entries[3].name, FAT_BUILD ? "NEWDIR" : "newdir");
    EXPECT_TRUE(entry_list.entries[3].attr & 0x10);
    EXPECT_EQ(list_view.fill, 2);
    // Already listed, or missing: nothing is added.
    list_insert_dir(0, 0, "C:\\newdir");
    list_insert_dir(0, 0, "C:\\nothere");
    EXPECT_EQ(entry_list.last, 3);
}

TEST_F(ScanTest, KeepMarkedCompactsAndUntags)
{
    for (const char *n : {"a", "b", "c", "d", "e"})
        make_file(n, "xx");
    list_dir();
    ASSERT_EQ(entry_list.last, 5);
    // The search may return the files in any order, so the expected survivors are taken from this
    // snapshot by position.
    std::vector<std::string> before = names();
    entry_list.entries[2].mark = MARK_TAGGED;
    entry_list.entries[4].mark = MARK_TAGGED;
    entry_release_texts(&entry_list.entries[5]);
    entry_list.entries[5].mark = MARK_REMOVED;
    // Slots 1 and 3 are untagged and slot 5 is removed, so old entries 2 and 4 move down to slots
    // 1 and 2. Their two bytes each leave a total of 4.
    EXPECT_EQ(list_keep_marked(MARK_TAGGED), ListCode::TOP);
    EXPECT_EQ(names(), (std::vector<std::string>{before[1], before[3]}));
    EXPECT_EQ(entry_list.live, 2);
    EXPECT_EQ(entry_list.entries[1].mark, MARK_UNTAGGED);
    EXPECT_EQ(entry_list.entries[2].mark, MARK_UNTAGGED);
    EXPECT_EQ(scan_state.total_bytes, 4);
    EXPECT_EQ(entry_list.entries[3].name, nullptr);

    // The first call cleared the tags of the entries it kept, so this one finds nothing tagged and
    // empties the list. Seeking in the empty list must still give an entry, one with a null name.
    EXPECT_EQ(list_keep_marked(MARK_TAGGED), ListCode::TOP);
    EXPECT_EQ(entry_list.last, 0);
    ASSERT_NE(list_seek(0, 1), nullptr);
    EXPECT_EQ(list_seek(0, 1)->name, nullptr);
}

TEST_F(ScanTest, DefaultSortOrdersEveryListingThatAsksForIt)
{
    // SORT "D-": every directory listing comes up oldest first.
    const char *files[] = {"middle.txt", "newest.txt", "oldest.txt"};
    // Each age belongs to the file at the same index. The files are created in an order that is
    // not the sorted one.
    const int ages_days[] = {20, 1, 400};
    for (int i = 0; i < 3; ++i) {
        make_file(files[i]);
        std::filesystem::last_write_time(host(files[i]), std::filesystem::file_time_type::clock::now() -
                                                             std::chrono::hours(24 * ages_days[i]));
    }
    settings.sort_key[0] = 'd';
    settings.sort_key[1] = '-';
    spec_clear();
    spec_add(1, "*.*");
    // list_dir passes no flags and so would not ask for the default sort.
    scan_listing(SCAN_SORT);
    std::vector<std::string> want = {"oldest.txt", "middle.txt", "newest.txt"};
    if (FAT_BUILD)
        want = {"OLDEST.TXT", "MIDDLE.TXT", "NEWEST.TXT"};
    EXPECT_EQ(names(), want);
    // Re-reading with the reset to "*.*" sorts as well.
    scan_listing(SCAN_SORT | SCAN_RESET_SPEC);
    EXPECT_EQ(names(), want);
}

TEST_F(ScanTest, PathSortComparesTheSpecificationDirectories)
{
    make_file("b/x.txt");
    make_file("a/y.txt");
    // Directory b is given first and x.txt sorts before y.txt, so neither the specification order
    // nor the file names would put y.txt first. Only comparing C:\a with C:\b does.
    list_dir({"C:\\b\\*.TXT", "C:\\a\\*.TXT"});
    ASSERT_EQ(entry_list.last, 2);
    ASSERT_EQ(sort_list('P', 0), 0);
    std::vector<std::string> want = {"y.txt", "x.txt"};
    if (FAT_BUILD)
        want = {"Y.TXT", "X.TXT"};
    EXPECT_EQ(names(), want);
    ASSERT_EQ(sort_list('P', '-'), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{want[1], want[0]}));
}

TEST_F(ScanTest, SyncDirFollowsAnotherDriveAndItsDirectory)
{
    std::string d = add_drive('D');
    std::filesystem::create_directories(d + "/work");
    list_dir();
    // Nothing has moved since the listing, so the sync reports no change.
    EXPECT_EQ(scan_sync_dir(0), 0);
    // dos_select_disk counts drives from 1, so D is 4, while start_state.cur_drive counts from 0
    // and holds 3 for the same drive.
    ASSERT_EQ(dos_select_disk(4), 0);
    ASSERT_EQ(dos_ch_dir("D:\\work"), 0);
    // A value other than the expected 1 is set first, so the check below proves that the sync
    // wrote the flag.
    start_state.tree_flag = -1;
    EXPECT_NE(scan_sync_dir(0), 0);
    EXPECT_EQ(start_state.cur_drive, 3);
    EXPECT_STREQ(start_state.listed_dir, FAT_BUILD ? "D:\\WORK" : "D:\\work");
    EXPECT_EQ(start_state.tree_flag, 1);
    EXPECT_GE(start_state.free_bytes, 0);
    // The first sync recorded the new drive and directory, so a second one finds nothing to do.
    EXPECT_EQ(scan_sync_dir(0), 0);
}

} // namespace
