// Disk information with injected file-system answers: free bytes and the file-system type
// of a drive, and the space utilization window's text for labelled, unlabelled, large and
// unready drives.
#include "app/start.h"
#include "base/disk.h"
#include "diskinfo/space.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/mainmenu.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "support/screen_golden.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Feeds invented file-system answers for drive C to the disk information code and checks what it
// returns and writes. Tests set up a HeadlessFsAnswer, often through fat_drive with its 4 * 512 =
// 2,048-byte units, and inject it before the call that queries the drive. Text is then read back
// from the headless screen, either through window_text with its fixed frame or from a window
// placed by disk_info_define. FAT_BUILD selects the expected values where the two builds differ.
HeadlessFsAnswer fat_drive(uint64_t total_units, uint64_t free_units, const char *label)
{
    HeadlessFsAnswer a;
    a.total_units = total_units;
    a.free_units = free_units;
    a.sectors_per_unit = 4;
    a.bytes_per_sector = 512;
    a.fs_type = "vfat";
    a.label = label;
    return a;
}

// The fixture gives each test a fresh 25 by 80 headless screen, with drive C current and a comma
// as thousands separator. Injected answers and queued input are global, so TearDown drops them
// before the base class cleans up.
class SpaceTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        start_state.cur_drive = 2;
        // Two bytes are copied: the comma and its terminating zero.
        std::memcpy(start_state.country.thousands_separator, ",", 2);
        vio_use_headless(25, 80);
        // Screen state left by an earlier test is wiped before scr_init sets it up again for the
        // headless screen. Tests that change the screen size repeat these same steps.
        scr = {};
        color_state.color_defaults = COLOR_BUILTIN;
        scr_init();
    }
    void TearDown() override
    {
        headless_fs_clear('C');
        headless_input_disable();
        start_state_clear();
        TempDriveTest::TearDown();
    }

    // The window as disk_info_window opens it, with the text written for drive C:.
    std::string window_text()
    {
        Window w{};
        // The border takes rows 1 and 13 and columns 29 and 76, which leaves rows 2 to 12 and 46
        // columns from column 30 for text. The reading loop below uses exactly these numbers, so
        // the two must change together.
        win_define(1, 13, 29, 76, 0, 0, BORDER_SINGLE, w);
        w.color = w.border_color = CLR_WINDOWS;
        EXPECT_EQ(win_open(w), 1);
        disk_info_write(2, w);
        std::string text;
        for (int row = 2; row <= 12; ++row) {
            std::string line = headless_screen_text(row, 30, 46);
            // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
            // row is erased and an empty line remains.
            line.erase(line.find_last_not_of(' ') + 1);
            text += line + "\n";
        }
        return text;
    }
};

TEST_F(SpaceTest, FreeBytesAreSixtyFourBit)
{
    // The total of 2^32 units no longer fits 32 bits, and the free count of 3 * 2^30 is too large
    // for a signed 32-bit value. With 4,096-byte units the free space is 13,194,139,533,312 bytes.
    HeadlessFsAnswer a = fat_drive(1ULL << 32, 3ULL << 30, "");
    a.sectors_per_unit = 8;
    headless_fs_inject('C', a);
    EXPECT_EQ(disk_free_bytes(2), (3LL << 30) * 8 * 512);
    // Drives count from 0 here, so 2 is C and 25 is Z, for which nothing was injected. The answer
    // is -1 because 0 would mean a full drive.
    EXPECT_EQ(disk_free_bytes(25), -1) << "an unmapped drive";
    a.not_ready = true;
    headless_fs_inject('C', a);
    EXPECT_EQ(disk_free_bytes(2), -1);
}

TEST_F(SpaceTest, FileSystemNameAndLongNames)
{
    // Host names come back in upper case, except that vfat and msdos both read FAT. Only the
    // result tells those two apart: 1 for vfat, 0 for msdos.
    static const struct {
        const char *host_type;
        int16_t hpfs_result;
        const char *hpfs_name;
    } cases[] = {
        {"ext4", 1, "EXT4"}, {"btrfs", 1, "BTRFS"}, {"vfat", 1, "FAT"}, {"msdos", 0, "FAT"},
    };
    for (const auto &c : cases) {
        HeadlessFsAnswer a;
        a.fs_type = c.host_type;
        headless_fs_inject('C', a);
        // The marker text shows whether the buffer was written at all: the FAT build must return 0
        // and leave it alone.
        char name[DISK_FS_NAME_SIZE] = "untouched";
        // This call counts drives from 1, so 3 is C, where disk_free_bytes takes 2.
        int16_t result = disk_fs_name(3, name);
        EXPECT_EQ(result, FAT_BUILD ? 0 : c.hpfs_result) << c.host_type;
        EXPECT_STREQ(name, FAT_BUILD ? "untouched" : c.hpfs_name) << c.host_type;
    }
    HeadlessFsAnswer gone;
    gone.not_ready = true;
    headless_fs_inject('C', gone);
    char name[DISK_FS_NAME_SIZE] = "untouched";
    EXPECT_EQ(disk_fs_name(3, name), 0);
    // Outside the FAT build a drive that is not ready empties the name instead of leaving the
    // caller's old text in it.
    EXPECT_STREQ(name, FAT_BUILD ? "untouched" : "");
}

TEST_F(SpaceTest, FatDriveWithoutLabel)
{
    headless_fs_inject('C', fat_drive(1000, 250, ""));
    // With 2,048-byte units, 1000 units make 2,048,000 bytes and 250 free ones 512,000; the
    // allocated figure is the difference, 1,536,000. The eleven lines match the eleven rows
    // window_text reads, the last one blank.
    EXPECT_EQ(window_text(),
              "The type of file system for the disk is FAT.\n"
              " Volume in drive C has no label.\n"
              "\n"
              "  2,048,000  bytes total disk space.\n"
              "  1,536,000  bytes allocated in user files.\n"
              "    512,000  bytes available on disk.\n"
              "\n"
              "      2,048  bytes in each allocation unit.\n"
              "      1,000  total allocation units.\n"
              "        250  available allocation units.\n"
              "\n");
}

TEST_F(SpaceTest, TwelveCharacterLabelIsShownWhole)
{
    headless_fs_inject('C', fat_drive(1000, 250, "ABCDEFGHIJKL"));
    std::string text = window_text();
    // The full stop right after the L proves that the twelfth character was not cut off.
    EXPECT_NE(text.find("\n The volume label in drive C is ABCDEFGHIJKL.\n"), std::string::npos)
        << text;
}

TEST_F(SpaceTest, LargeDiskFiguresAreWrittenWholeInOneColumn)
{
    HeadlessFsAnswer a = fat_drive(1ULL << 31, 1ULL << 30, "DATA");
    a.sectors_per_unit = 8;   // 4 KiB units: 8 TiB in all
    a.fs_type = "ext4";
    headless_fs_inject('C', a);
    Window w{};
    // The frame in window_text is too narrow here: a 17-character figure, two spaces and "bytes
    // allocated in user files." need 49 columns, and it has 46.
    disk_info_define(2, w);
    ASSERT_EQ(win_open(w), 1);
    disk_info_write(2, w);
    std::string text = headless_screen_dump();
    EXPECT_NE(text.find("8,796,093,022,208  bytes total disk space."), std::string::npos) << text;
    EXPECT_NE(text.find("4,398,046,511,104  bytes available on disk."), std::string::npos) << text;
    // Twelve spaces and the five characters of 4,096 make 17, the width of the 8 TiB figure, so
    // small figures are padded to the same column.
    EXPECT_NE(text.find("            4,096  bytes in each allocation unit."), std::string::npos) << text;
    EXPECT_NE(text.find(FAT_BUILD ? "disk is FAT." : "disk is EXT4."), std::string::npos) << text;
}

// The figures of every line end in one column, however large, and the window stays on the
// screen beside the main menu's frame.
TEST_F(SpaceTest, FiguresShareOneColumnAndTheWindowKeepsTheMenuFrame)
{
    // At 80 columns the cases sit on both sides of a limit. The 64 TiB line is 50 columns wide and
    // must still fit beside the menu; the 800 TiB and FUSE.SSHFS lines are 51 and are excused from
    // that check, though they must still stay on the screen and unwrapped.
    static const struct {
        const char *what;
        int cols;
        uint64_t total_units, free_units;
        uint32_t sectors_per_unit;
        const char *fs_type;
        const char *line;   // the widest line, which must stand whole on one row
        bool beside_menu;   // false where that line is longer than the room beside the menu
    } cases[] = {
        {"small FAT disk", 80, 1000, 250, 4, "vfat", "  1,536,000  bytes allocated in user files.", true},
        {"8 TiB disk", 80, 1ULL << 31, 1ULL << 30, 8, "ext4",
         "4,398,046,511,104  bytes allocated in user files.", true},
        {"120 GB disk", 80, 30000000, 1000000, 8, "ext4",
         "118,784,000,000  bytes allocated in user files.", true},
        {"64 TiB disk", 80, 1ULL << 34, 1ULL << 30, 8, "ext4",
         "65,970,697,666,560  bytes allocated in user files.", true},
        // 15 digits: the largest figure the column is made for.
        {"800 TiB disk", 132, 200ULL << 30, 1ULL << 30, 8, "xfs",
         "875,211,255,709,696  bytes allocated in user files.", true},
        {"800 TiB disk, 80 columns", 80, 200ULL << 30, 1ULL << 30, 8, "xfs",
         "875,211,255,709,696  bytes allocated in user files.", false},
        {"btrfs", 80, 1000, 250, 4, "btrfs",
         FAT_BUILD ? "The type of file system for the disk is FAT."
                   : "The type of file system for the disk is BTRFS.", true},
        {"long type name", 80, 1000, 250, 4, "fuse.sshfs",
         FAT_BUILD ? "The type of file system for the disk is FAT."
                   : "The type of file system for the disk is FUSE.SSHFS.", FAT_BUILD},
    };
    for (const auto &c : cases) {
        vio_use_headless(25, c.cols);
        scr = {};
        scr_init();
        HeadlessFsAnswer a = fat_drive(c.total_units, c.free_units, "");
        a.sectors_per_unit = c.sectors_per_unit;
        a.fs_type = c.fs_type;
        headless_fs_inject('C', a);
        Window w{};
        disk_info_define(2, w);
        EXPECT_GE(w.left, 0) << c.what;
        EXPECT_LE(w.right, c.cols - 1) << c.what;
        if (c.beside_menu) {
            EXPECT_GT(w.left, main_menu_frame_right()) << c.what;
        }
        ASSERT_EQ(win_open(w), 1) << c.what;
        disk_info_write(2, w);
        std::string screen = headless_screen_dump();
        EXPECT_NE(screen.find(c.line), std::string::npos) << c.what << "\n" << screen;
        // Text starts on row 2, so the tenth line belongs on row 11. A wrap in an earlier line
        // would move it down.
        EXPECT_NE(headless_screen_row(11).find("available allocation units."), std::string::npos)
            << c.what << ": no line was pushed down by a wrap\n" << screen;
        // Every figure ends two columns before its text.
        size_t end = std::string::npos;
        // These rows hold the six figures; rows 4 and 8 are the blank lines between the groups.
        for (int r : {5, 6, 7, 9, 10, 11}) {
            std::string row = headless_screen_row(r);
            // The search for two spaces starts at the first digit, so the padding before the
            // figure is passed over. Commas are the only separators inside a figure, so the match
            // is its end.
            size_t text = row.find("  ", row.find_first_of("0123456789"));
            if (end == std::string::npos)
                end = text;
            EXPECT_EQ(text, end) << c.what << ", row " << r << "\n" << screen;
        }
        win_close(w);
    }
}

TEST_F(SpaceTest, TwelveRowScreenStartsTheWindowAtTheTop)
{
    vio_use_headless(12, 80);
    scr = {};
    scr_init();
    headless_fs_inject('C', fat_drive(1000, 250, ""));
    Window w{};
    disk_info_define(2, w);
    // With the top border on row 0, the ten lines of text take rows 1 to 10, one higher than on a
    // 25-row screen, and row 11 is left for the bottom border.
    EXPECT_EQ(w.top, 0);
    ASSERT_EQ(win_open(w), 1);
    disk_info_write(2, w);
    EXPECT_NE(headless_screen_row(1).find("The type of file system"), std::string::npos);
    EXPECT_NE(headless_screen_row(10).find("250  available allocation units."), std::string::npos)
        << headless_screen_dump();
}

TEST_F(SpaceTest, DriveNotReadyShowsNoFigures)
{
    // Figures and a label are filled in on purpose: none of them may reach the window once the
    // drive is marked not ready.
    HeadlessFsAnswer a = fat_drive(1000, 250, "OLD");
    a.not_ready = true;
    headless_fs_inject('C', a);
    std::string text = window_text();
    EXPECT_NE(text.find(" Drive C: is not ready."), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("0123456789"), std::string::npos) << text;
    EXPECT_EQ(text.find("label"), std::string::npos) << text;
}

TEST_F(SpaceTest, WindowGolden)
{
    headless_fs_inject('C', fat_drive(1000, 250, "MERVO DISK"));
    Window w{};
    disk_info_define(2, w);
    ASSERT_EQ(win_open(w), 1);
    disk_info_write(2, w);
    EXPECT_TRUE(screen_matches_golden("space/fat_labelled", true));
}

TEST_F(SpaceTest, WindowWaitsForAKeyAndLeavesItForTheMenu)
{
    headless_fs_inject('C', fat_drive(1000, 250, ""));
    headless_input_enable();
    // The key is queued before the call, since disk_info_window waits for one and nothing else
    // would supply it.
    headless_key_code(27);
    std::string before = headless_screen_dump(true);
    EXPECT_EQ(disk_info_window(), 27);
    EXPECT_EQ(headless_screen_dump(true), before) << "the screen under the window returns";
    // Peeking still finds 27, so the window returned the key's code without taking it from the
    // queue.
    EXPECT_EQ(keyboard_peek(), 27) << "the key goes on to the menu";
}

} // namespace

namespace {

// A volume label of UTF-8 characters shows whole characters only: a label the file system
// query cuts at its twelfth byte loses the part of a character left at the end.
TEST_F(SpaceTest, UnicodeLabelsShowWholeCharacters)
{
    // The first label is written as two literals because B and E are hex digits and would
    // otherwise join the \x9C escape. The second fills exactly 12 bytes, 2 + 4 + 6, and must lose
    // nothing. The last has only 11 bytes, so its broken ending has to be dropped even though the
    // label is within the limit.
    static const struct {
        const char *label;
        const char *shown;
    } CASES[] = {
        {"\xC3\x9C" "BERSICHT", "\xC3\x9C" "BERSICHT"},
        {"\xCE\xA9mega\xE6\x97\xA5\xE6\x9C\xAC", "\xCE\xA9mega\xE6\x97\xA5\xE6\x9C\xAC"},
        // 2 + 9 bytes, and the first byte of the next character as the twelfth.
        {"\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\xA1", "\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        // Stored cut already: eight letters and three of the four bytes of an emoji.
        {"ABCDEFGH\xF0\x9F\x98", "ABCDEFGH"},
    };
    for (const auto &c : CASES) {
        headless_fs_inject('C', fat_drive(1000, 250, c.label));
        std::string text = window_text();
        std::string want = std::string("\n The volume label in drive C is ") + c.shown + ".\n";
        EXPECT_NE(text.find(want), std::string::npos) << c.label << "\n" << text;
    }
}

} // namespace
