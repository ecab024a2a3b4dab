// The list layout: the size, date and time formats, row texts of both builds, the status
// line at 80 and 132 columns with and without a mouse, the bottom line, a full redraw on
// the headless screen, and the country data the formats follow.
#include "app/app.h"
#include "app/start.h"
#include "base/settings.h"
#include "commands/history.h"
#include "filelist/entry.h"
#include "filelist/filelist_state.h"
#include "filelist/layout.h"
#include "filelist/view.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/nls_hooks.h"
#include "platform/headless/screen.h"
#include "platform/nls.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "support/screen_golden.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The design's glyphs as the screen shows them.
const std::string DOT = "\u2219";
// The mark takes one column on the screen but two bytes in UTF-8, so the expected rows below are
// measured in columns and not in bytes.
const std::string CUT = "\u00BB";
// The attribute field of an entry with none of the four attributes set. A set one replaces the dot
// at its own place, in the order r, a, h, s.
const std::string DOTS = DOT + DOT + DOT + DOT;

// Gives a CountryInfo with just the fields the formats read. The date orders are 0 for
// month-day-year, 1 for day-month-year and 2 for year-month-day, as the FormatDate cases show.
CountryInfo country(int date_format, char date_sep, char time_sep, bool clock_24h,
                    char thousands = ',')
{
    // The zeroed start matters: each separator is an array of which one character is set below,
    // and the zero after it ends the string.
    CountryInfo c{};
    c.date_format = static_cast<uint16_t>(date_format);
    c.date_separator[0] = date_sep;
    c.time_separator[0] = time_sep;
    c.thousands_separator[0] = thousands;
    c.time_format = clock_24h ? CTRY_TIME_24H : 0;
    return c;
}

// A row of `width` blanks with UTF-8 texts placed at their columns (a double-width
// character takes two).
std::string row_of(int width, std::vector<std::pair<int, std::string>> parts)
{
    // One string per screen column instead of one character, since a cell can hold several bytes.
    // Parts are laid down in order and a later one overwrites an earlier one, which the mouse
    // arrows of the status line tests depend on.
    std::vector<std::string> cols(static_cast<size_t>(width), " ");
    for (const auto &[col, text] : parts) {
        int at = col;
        for (size_t i = 0; i < text.size() && at < width;) {
            uint32_t cp = 0;
            size_t n = utext_next(text.data() + i, text.size() - i, &cp);
            int w = utext_width(text.data() + i, n);
            // A combining mark has no column of its own and joins the cell before it: "e" and
            // U+0301 both end up in column 0, and the following "t" would go to column 1. The test
            // at > col keeps a mark that opens a text from joining the cell of another part.
            if (w == 0 && at > col) {
                cols[static_cast<size_t>(at - 1)] += text.substr(i, n);
            } else {
                cols[static_cast<size_t>(at)] = text.substr(i, n);
                // A double-width character fills its first cell, and the second becomes an empty
                // string. A blank left there would make the joined row one column too wide.
                if (w == 2 && at + 1 < width)
                    cols[static_cast<size_t>(at + 1)] = "";
                at += w;
            }
            i += n;
        }
    }
    std::string row;
    for (const auto &c : cols)
        row += c;
    return row;
}

// Returns what format_size wrote, up to the end pointer it gives back. The buffer is filled with
// '#' first, so a column that was skipped shows up in the comparison instead of passing as a blank
// or an early end.
std::string fmt_size(int in_k, int width, int64_t size)
{
    char buf[40];
    std::memset(buf, '#', sizeof buf);
    char *end = format_size(in_k, width, size, buf);
    return std::string(buf, end);
}

// Sets up the global state that the layout code reads: country, drive, screen, mouse, entry list
// and specifications. Each test starts from an 80 by 25 screen without a mouse, an empty directory
// listing with room for 100 entries and a name column of 13.
class LayoutTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        // The status line reads the history depth through the list view's operations.
        app_install_ops();
        // A fixed country keeps the expected texts independent of the locale of the machine: month
        // first, '-' in dates, ':' in times, a 12-hour clock and ',' between thousands.
        start_state.country = country(0, '-', ':', false);
        start_state.cur_drive = 2;
        start_state.long_names = 1;
        screen(25, 80);
        mouse.mouse_handle = MOUSE_NO_HANDLE;
        filelist_reset_state();
        // The capacity of 100 bounds the indexes that add() accepts. A test that needs higher ones
        // has to reset the list with a larger capacity first, as the test of the seven-digit
        // fields does.
        list_reset(100);
        entry_list.mode = LIST_MODE_DIRECTORY;
        spec_add(0, "*.*");
        list_layout(13);
    }
    // The tests write straight into these globals, so everything is put back here: a tagged-on
    // mouse handle, a history depth of 2 or a switched-off uppercase setting would otherwise
    // change the rows of the next test. The base class comes last, after the list and the state
    // built on its drive are gone.
    void TearDown() override
    {
        mouse.mouse_handle = MOUSE_NO_HANDLE;
        history_state.history_depth = 0;
        filelist_reset_state();
        start_state_clear();
        settings = Settings{};
        TempDriveTest::TearDown();
    }

    // Replaces the screen by an empty headless one and sets the sizes that the list code reads. A
    // test can call it again to change the width; entries already stored stay, but what was drawn
    // is gone.
    void screen(int rows, int cols)
    {
        vio_use_headless(rows, cols);
        scr = {};
        // Chosen before scr_init so that the screen starts with the built-in colours and not with
        // saved ones.
        color_state.color_defaults = COLOR_BUILTIN;
        scr_init();
        video.list_cols = static_cast<int16_t>(cols);
        video.list_rows_total = static_cast<int16_t>(rows);
        // The status line takes the top row and the bottom line the last one, so 25 rows leave 23
        // for entries, in screen rows 1 to 23.
        video.list_rows = static_cast<int16_t>(rows - 2);
    }

    // Stores an entry at `index` (names and commands are copied).
    FileEntry &add(int32_t index, const char *name, int64_t size, uint8_t attr = FILE_ARCHIVED,
                   const char *command = nullptr)
    {
        // The array grows as it is filled; a slot far out is made before it is looked at.
        EXPECT_EQ(list_reserve(index), 0) << index;
        // The zeroed record leaves spec_index at 0, so the entry belongs to the first
        // specification. The path tests use this: they replace specification 0 and the entry shows
        // the new directory.
        FileEntry e{};
        e.attr = attr;
        e.size = size;
        // Every entry gets the same date and time, which is why the expected rows below all carry
        // 12-31-99 or Dec 31, 1999 and 2:05p.
        e.date = fdate_pack(1999, 12, 31);
        e.time = ftime_pack(14, 5, 0);
        e.name = entry_copy_text(name);
        e.command = command ? entry_copy_text(command) : nullptr;
        e.mark = MARK_UNTAGGED;
        // Many tests store entry 1 again and again. The old name and command have to be given back
        // before the slot is overwritten, or they would leak.
        entry_release_texts(&entry_list.entries[index]);
        EXPECT_EQ(list_store(index, e), 0) << index;
        // The list's end moves up but not down: storing at a lower index later leaves last and
        // live as they are. Slots skipped on the way, such as 8 to 41 after adding 7 and 42, stay
        // without a name.
        if (index > entry_list.last)
            entry_list.last = entry_list.live = index;
        // The reference points into the array, which can move when a later add() makes it grow.
        // Use it at once or fetch the entry again by its index.
        return entry_list.entries[index];
    }

    // Reads the text kept for the row, not the screen. The two differ while the screen is marked
    // stale, or when a row was built without being drawn.
    std::string row_text(int16_t row) { return list_row_string(row); }
};

// ---- Formats ----

TEST(FormatSize, BytesKilobytesAndLargerUnits)
{
    // A size is shown in bytes while it fits, then in the first larger unit that does, cut and not
    // rounded. 100000000 needs 11 characters with its commas, so 10 columns show 100000000 / 1024
    // = 97656K. In six columns 102399K is one character too long and becomes 99M. Under 1000 bytes
    // the K form shows the size divided by 10 as hundredths: 109 gives .10K, and 1000 gives 1K.
    static const struct {
        int in_k, width;
        int64_t size;
        const char *expected;
    } cases[] = {
        {0, 10, 1234567, " 1,234,567"},
        {0, 10, 0, "         0"},
        {0, 10, 999, "       999"},
        {0, 10, 1000, "     1,000"},
        {0, 10, 99999999, "99,999,999"},
        {0, 10, 100000000, "    97656K"},           // 11 characters would reach the date
        {0, 10, 5497558138880LL, "  5242880M"},     // 5 TiB: too many digits for K
        {0, 10, -5, "         0"},
        {1, 6, 1234567, " 1205K"},
        {1, 6, 0, "  .00K"},
        {1, 6, 50, "  .05K"},
        {1, 6, 99, "  .09K"},
        {1, 6, 100, "  .10K"},
        {1, 6, 109, "  .10K"},
        {1, 6, 500, "  .50K"},
        {1, 6, 999, "  .99K"},
        {1, 6, 1000, "    1K"},
        {1, 6, 1023, "    1K"},
        {1, 6, 1024, "    1K"},
        {1, 6, 102399 * 1024LL, "   99M"},
        {1, 6, 99999 * 1024LL, "99999K"},
        {1, 6, 200000000, "  190M"},
        {1, 6, 5497558138880LL, " 5120G"},
        {1, 6, 1LL << 62, " 4096P"},
        {0, 11, 1234567890, "1205632K"},
    };
    for (const auto &c : cases) {
        std::string want = c.expected;
        // The 11-column case is written without its leading blanks, so they are added here.
        // 1,234,567,890 has 13 characters and does not fit, while 1205632K has eight and gets
        // three blanks in front.
        if (c.width == 11)
            want = std::string(11 - want.size(), ' ') + want;
        EXPECT_EQ(fmt_size(c.in_k, c.width, c.size), want)
            << "in_k " << c.in_k << " width " << c.width << " size " << c.size;
    }
}

TEST(FormatDate, NumericAndMonthNameFormsOfEachOrder)
{
    // In the numeric form the first number is padded with a blank and the others with a zero:
    // February 1, 2003 is " 2-01-03" month first and " 3/02/01" year first. With month names,
    // orders 1 and 2 both put the day first. An order outside 0 to 2 writes nothing, so the end
    // pointer equals the start of the buffer.
    static const struct {
        int kind, format;
        char sep;
        int year, month, day;
        const char *expected;
    } cases[] = {
        {0, 0, '-', 1999, 12, 31, "12-31-99"},
        {0, 0, '-', 2003, 2, 1, " 2-01-03"},
        {0, 1, '.', 2003, 2, 1, " 1.02.03"},
        {0, 2, '/', 2003, 2, 1, " 3/02/01"},
        {0, 0, '-', 2000, 1, 9, " 1-09-00"},
        {1, 0, '-', 1999, 12, 31, "Dec 31, 1999"},
        {1, 0, '-', 2003, 2, 1, "Feb  1, 2003"},
        {1, 1, '-', 2003, 2, 1, " 1 Feb, 2003"},
        {1, 2, '-', 2003, 2, 1, " 1 Feb, 2003"},
        {0, 3, '-', 2003, 2, 1, ""},
        {1, -1, '-', 2003, 2, 1, ""},
    };
    for (const auto &c : cases) {
        char buf[32];
        char *end = format_date(c.kind, c.format, c.sep, fdate_pack(c.year, c.month, c.day), buf);
        EXPECT_EQ(std::string(buf, end), c.expected)
            << "kind " << c.kind << " format " << c.format << " " << c.year << "-" << c.month
            << "-" << c.day;
    }
}

TEST(FormatDate, MonthOutsideTheCalendarStaysInItsColumns)
{
    char buf[32];
    // Packed by hand: the year counted from 1980 in the top seven bits, then four bits of month
    // and five of day. Four bits can hold 15, so a damaged directory entry can carry a month that
    // has no name.
    uint16_t bad = static_cast<uint16_t>((19 << 9) | (15 << 5) | 31); // month 15
    // Twelve columns are the length of "Dec 31, 1999" and eight that of "12-31-99". A shorter or
    // longer text would shift the time and the attributes after it.
    EXPECT_EQ(format_date(1, 0, '-', bad, buf) - buf, 12);
    EXPECT_EQ(format_date(0, 0, '-', bad, buf) - buf, 8);
}

TEST_F(LayoutTest, FormatTimeFollowsTheCountryClock)
{
    // Both clocks fill six columns: the 24-hour form ends in a blank where the 12-hour form has
    // its a or p. That keeps the attributes in place whatever the country. Hour 14 becomes 2 with
    // a p, and the hours 0 and 12 both show as 12.
    static const struct {
        bool clock_24h;
        char sep;
        int hour, minute;
        const char *expected;
    } cases[] = {
        {false, ':', 14, 5, " 2:05p"},
        // The hour after midnight is 12 a.m., the hour after noon 12 p.m.
        {false, ':', 0, 0, "12:00a"},
        {false, ':', 0, 15, "12:15a"},
        {false, ':', 11, 59, "11:59a"},
        {false, ':', 12, 0, "12:00p"},
        {false, ':', 12, 30, "12:30p"},
        {false, ':', 13, 0, " 1:00p"},
        {false, ':', 23, 59, "11:59p"},
        {true, ':', 0, 0, " 0:00 "},
        {true, ':', 12, 0, "12:00 "},
        {true, ':', 14, 5, "14:05 "},
        {true, '.', 0, 15, " 0.15 "},
    };
    for (const auto &c : cases) {
        // format_time takes no country argument and reads the global one, so it has to be set
        // before each call.
        start_state.country = country(0, '-', c.sep, c.clock_24h);
        char buf[16];
        char *end = format_time(ftime_pack(c.hour, c.minute, 0), buf);
        EXPECT_EQ(std::string(buf, end), c.expected)
            << c.hour << ":" << c.minute << (c.clock_24h ? " 24h" : " 12h");
    }
}

TEST_F(LayoutTest, WholeNumbersUseTheCountrySeparator)
{
    char buf[32];
    format_whole(2048, buf, sizeof buf);
    EXPECT_STREQ(buf, "2,048");
    start_state.country = country(1, '.', ':', true, '.');
    format_whole(1234567, buf, sizeof buf);
    EXPECT_STREQ(buf, "1.234.567");
    format_whole(999, buf, sizeof buf);
    EXPECT_STREQ(buf, "999");
    // The size counts the closing zero: a buffer of 4 holds three characters, and 1.234.567 is cut
    // to "1.2".
    format_whole(1234567, buf, 4);
    EXPECT_STREQ(buf, "1.2");
}

// ---- Rows ----

TEST_F(LayoutTest, LayoutColumnsOfBothBuilds)
{
    // The command field starts four columns after the name width and ends before column 49, where
    // the size begins. With a width of 20 that is 24 and 49 - 24 = 25 columns; the FAT build stays
    // at 13, which gives 17 and 32.
    list_layout(20);
    EXPECT_EQ(list_layout_state.list_name_width, FAT_BUILD ? 13 : 20);
    EXPECT_EQ(list_layout_state.list_field_start, FAT_BUILD ? 17 : 24);
    EXPECT_EQ(list_layout_state.cmd_width, FAT_BUILD ? 32 : 25);
    // Widths outside 13 to 30 are brought to the nearer limit: 45 becomes 30, and 2 below becomes
    // 13. The list view's own copy of the width has to agree with the layout's.
    list_layout(45);
    EXPECT_EQ(list_layout_state.list_name_width, FAT_BUILD ? 13 : 30);
    list_layout(2);
    EXPECT_EQ(list_layout_state.list_name_width, 13);
    EXPECT_EQ(list_view.name_width, 13);
}

TEST_F(LayoutTest, TwentyCharacterNameOnALongNameDrive)
{
    add(1, "twenty_character.txt", 1234567);
    list_layout(20);
    list_build_row(0, 1, &entry_list.entries[1]);
    // These fields take 31 columns: size 10, date 8, time 6 and attributes 4, with one blank
    // between neighbours. Starting at column 49 they end exactly at the right edge of an 80-column
    // row.
    std::string info = " 1,234,567 12-31-99  2:05p " + DOT + "a" + DOT + DOT;
    // The name is exactly 20 characters and fits the column whole. The FAT build splits it
    // instead: eight columns for the part before the dot, the last of them the cut mark, and the
    // extension from column 10.
    std::string want = FAT_BUILD ? row_of(80, {{0, "twenty_" + CUT}, {10, "txt"}, {49, info}})
                                 : row_of(80, {{0, "twenty_character.txt"}, {49, info}});
    EXPECT_EQ(row_text(1), want);
    EXPECT_EQ(list_layout_state.list_row_state[1], ROW_NORMAL);
}

TEST_F(LayoutTest, RowGoldens)
{
    // Expected rows as parts at their columns: name at 0, split extension at 10, command at 17,
    // size at 49 or <DIR> at 51. The lists hpfs and fat differ just for long names on a long-name
    // drive, where one build runs the name on through 16 columns and the other splits it. The wide
    // command covers the size and date and is cut after 62 characters, which leaves column 79
    // blank.
    static const struct {
        const char *what;
        const char *name;
        int64_t size;
        uint8_t attr;
        const char *command;
        int16_t mode;
        int16_t long_names;
        int16_t in_k;
        std::vector<std::pair<int, std::string>> hpfs, fat;
        uint8_t state;
    } cases[] = {
        {"8.3 split", "FILE.C", 10, FILE_NORMAL, nullptr, LIST_MODE_DIRECTORY, 0, 0,
         {{0, "FILE"}, {10, "C"}, {49, "        10 12-31-99  2:05p " + DOTS}},
         {{0, "FILE"}, {10, "C"}, {49, "        10 12-31-99  2:05p " + DOTS}}, ROW_NORMAL},
        {"no extension", "README", 0, FILE_NORMAL, nullptr, LIST_MODE_DIRECTORY, 0, 0,
         {{0, "README"}, {49, "         0 12-31-99  2:05p " + DOTS}},
         {{0, "README"}, {49, "         0 12-31-99  2:05p " + DOTS}}, ROW_NORMAL},
        {"directory", "SRC", 0, FILE_DIRECTORY, nullptr, LIST_MODE_DIRECTORY, 0, 0,
         {{0, "SRC"}, {51, "<DIR>"}}, {{0, "SRC"}, {51, "<DIR>"}}, ROW_NORMAL},
        {"read-only hidden", "SECRET.DAT", 2048, FILE_READONLY | FILE_HIDDEN, nullptr,
         LIST_MODE_DIRECTORY, 0, 0,
         {{0, "SECRET"}, {10, "DAT"}, {49, "     2,048 12-31-99  2:05p r" + DOT + "h" + DOT}},
         {{0, "SECRET"}, {10, "DAT"}, {49, "     2,048 12-31-99  2:05p r" + DOT + "h" + DOT}}, ROW_NORMAL},
        {"system archive", "IO.SYS", 1, FILE_SYSTEM | FILE_ARCHIVED, nullptr,
         LIST_MODE_DIRECTORY, 0, 0,
         {{0, "IO"}, {10, "SYS"}, {49, "         1 12-31-99  2:05p " + DOT + "a" + DOT + "s"}},
         {{0, "IO"}, {10, "SYS"}, {49, "         1 12-31-99  2:05p " + DOT + "a" + DOT + "s"}}, ROW_NORMAL},
        {"archive member", "SECRET.DAT", 2048, FILE_READONLY | FILE_HIDDEN, nullptr,
         LIST_MODE_ZIP, 0, 0,
         {{0, "SECRET"}, {10, "DAT"}, {49, "     2,048 12-31-99  2:05p " + DOTS}},
         {{0, "SECRET"}, {10, "DAT"}, {49, "     2,048 12-31-99  2:05p " + DOTS}}, ROW_NORMAL},
        {"command", "A.TXT", 5, FILE_NORMAL, "COPY / B:", LIST_MODE_DIRECTORY, 0, 0,
         {{0, "A"}, {10, "TXT"}, {17, "COPY / B:"}, {49, "         5 12-31-99  2:05p " + DOTS}},
         {{0, "A"}, {10, "TXT"}, {17, "COPY / B:"}, {49, "         5 12-31-99  2:05p " + DOTS}},
         ROW_NORMAL},
        {"wide command", "A.TXT", 5, FILE_NORMAL,
         "COPY / D:\\SOME\\LONG\\TARGET\\DIRECTORY\\WITH\\MORE\\THAN\\SIXTY\\CHARS",
         LIST_MODE_DIRECTORY, 0, 0,
         {{0, "A"}, {10, "TXT"}, {17, "COPY / D:\\SOME\\LONG\\TARGET\\DIRECTORY\\WITH\\MORE\\THAN\\SIXTY\\CHAR"}},
         {{0, "A"}, {10, "TXT"}, {17, "COPY / D:\\SOME\\LONG\\TARGET\\DIRECTORY\\WITH\\MORE\\THAN\\SIXTY\\CHAR"}},
         ROW_WIDE},
        {"K mode", "BIG.ISO", 1234567, FILE_NORMAL, nullptr, LIST_MODE_DIRECTORY, 0, 1,
         {{0, "BIG"}, {10, "ISO"}, {49, " 1205K Dec 31, 1999  2:05p " + DOTS}},
         {{0, "BIG"}, {10, "ISO"}, {49, " 1205K Dec 31, 1999  2:05p " + DOTS}}, ROW_NORMAL},
        {"dot dot", "..", 0, FILE_DIRECTORY, nullptr, LIST_MODE_DIRECTORY, 0, 0,
         {{0, ".."}, {51, "<DIR>"}}, {{0, ".."}, {51, "<DIR>"}}, ROW_NORMAL},
        // A name cut to its columns ends in the cut mark (U+00BB) in its last column.
        {"long name within 13", "abcdefghij.c", 3, FILE_NORMAL, nullptr, LIST_MODE_DIRECTORY,
         1, 0, {{0, "abcdefghij.c"}, {49, "         3 12-31-99  2:05p " + DOTS}},
         {{0, "abcdefg" + CUT}, {10, "c"}, {49, "         3 12-31-99  2:05p " + DOTS}}, ROW_NORMAL},
        {"short-name drive splits", "abcdefghij.c", 3, FILE_NORMAL, nullptr,
         LIST_MODE_DIRECTORY, 0, 0,
         {{0, "abcdefg" + CUT}, {10, "c"}, {49, "         3 12-31-99  2:05p " + DOTS}},
         {{0, "abcdefg" + CUT}, {10, "c"}, {49, "         3 12-31-99  2:05p " + DOTS}}, ROW_NORMAL},
        {"long extension cut", "notes.markdown", 3, FILE_NORMAL, nullptr,
         LIST_MODE_DIRECTORY, 0, 0,
         {{0, "notes"}, {10, "ma" + CUT}, {49, "         3 12-31-99  2:05p " + DOTS}},
         {{0, "notes"}, {10, "ma" + CUT}, {49, "         3 12-31-99  2:05p " + DOTS}}, ROW_NORMAL},
        {"exactly 8 + 3 is whole", "abcdefgh.txt", 3, FILE_NORMAL, nullptr,
         LIST_MODE_DIRECTORY, 0, 0,
         {{0, "abcdefgh"}, {10, "txt"}, {49, "         3 12-31-99  2:05p " + DOTS}},
         {{0, "abcdefgh"}, {10, "txt"}, {49, "         3 12-31-99  2:05p " + DOTS}}, ROW_NORMAL},
        {"long name beyond the area", "a_very_long_file_name.txt", 3, FILE_NORMAL, nullptr,
         LIST_MODE_DIRECTORY, 1, 0,
         {{0, "a_very_long_fil" + CUT}, {49, "         3 12-31-99  2:05p " + DOTS}},
         {{0, "a_very_" + CUT}, {10, "txt"}, {49, "         3 12-31-99  2:05p " + DOTS}}, ROW_NORMAL},
        {"no extension, cut", "makefile_backup", 3, FILE_NORMAL, nullptr,
         LIST_MODE_DIRECTORY, 0, 0,
         {{0, "makefil" + CUT}, {49, "         3 12-31-99  2:05p " + DOTS}},
         {{0, "makefil" + CUT}, {49, "         3 12-31-99  2:05p " + DOTS}}, ROW_NORMAL},
    };
    for (const auto &c : cases) {
        // The mode, the kind of drive and the K switch are globals too. They are set before the
        // layout and the row are made, since a row already built does not follow a later change.
        entry_list.mode = c.mode;
        start_state.long_names = c.long_names;
        list_layout_state.size_in_k = c.in_k;
        add(1, c.name, c.size, c.attr, c.command);
        list_layout(13);
        // The 0 is enough because just the built text is checked. Tests that go on to read the
        // screen pass 1.
        list_build_row(0, 1, &entry_list.entries[1]);
        EXPECT_EQ(row_text(1), row_of(80, FAT_BUILD ? c.fat : c.hpfs)) << c.what;
        EXPECT_EQ(list_layout_state.list_row_state[1], c.state) << c.what;
    }
}

// Names beyond ASCII: each row shows its own name in visible glyphs, counted in columns
// (a CJK character takes two), cut between characters with the cut mark last, and the
// size, date, time and attributes keep their columns at 80 and 132 columns.
TEST_F(LayoutTest, UnicodeNamesKeepTheColumnsOfTheRow)
{
    // The expected texts follow from the columns. Three CJK characters fill 6 of the 8 columns in
    // the split form; a fourth would need columns 6 and 7, but 7 belongs to the mark, so column 6
    // stays blank. With an "a" in front the three end at column 6 and the mark follows directly.
    static const struct {
        const char *name;
        // The name area (16 columns) on a long-name drive; the 8 + 3 split of the FAT build.
        std::vector<std::pair<int, std::string>> hpfs, fat;
    } cases[] = {
        {"M\u00FCller \u2013 R\u00E9sum\u00E9.txt",
         {{0, "M\u00FCller \u2013 R\u00E9sum\u00E9" + CUT}},
         {{0, "M\u00FCller " + CUT}, {10, "txt"}}},
        {"\u65E5\u672C\u8A9E\u30E1\u30E2.txt", {{0, "\u65E5\u672C\u8A9E\u30E1\u30E2.txt"}},
         // The fourth character would cross the mark's column: a blank takes its place.
         {{0, "\u65E5\u672C\u8A9E " + CUT}, {10, "txt"}}},
        {"\u4E2D\u6587\u7B14\u8BB0\u672C.txt", {{0, "\u4E2D\u6587\u7B14\u8BB0\u672C.txt"}},
         {{0, "\u4E2D\u6587\u7B14 " + CUT}, {10, "txt"}}},
        {"e\u0301.txt", {{0, "e\u0301"}, {10, "txt"}}, {{0, "e\u0301"}, {10, "txt"}}},
        {"\u03A9mega\U0001F600.txt", {{0, "\u03A9mega\U0001F600"}, {10, "txt"}},
         {{0, "\u03A9mega\U0001F600"}, {10, "txt"}}},
        {"\u25A0.txt", {{0, "\u25A0"}, {10, "txt"}}, {{0, "\u25A0"}, {10, "txt"}}},
        {"\u65E5.txt", {{0, "\u65E5"}, {10, "txt"}}, {{0, "\u65E5"}, {10, "txt"}}},
        // A bidirectional override, an ESC and invalid bytes show as visible glyphs.
        {"\u202Eevil.txt", {{0, "\uFFFDevil"}, {10, "txt"}}, {{0, "\uFFFDevil"}, {10, "txt"}}},
        {"a\x1b[31mred", {{0, "a\u2190[31mred"}}, {{0, "a\u2190[31mr" + CUT}}},
        {"bad\xff\xfe.txt", {{0, "bad\uFFFD\uFFFD"}, {10, "txt"}},
         {{0, "bad\uFFFD\uFFFD"}, {10, "txt"}}},
        {"a\\b", {{0, "a\\b"}}, {{0, "a\\b"}}},
        // Cuts of double-width names: after an even or an odd number of columns.
        {"\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6\u30AD\u30B9\u30C8.txt",
         {{0, "\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6 " + CUT}},
         {{0, "\u65E5\u672C\u8A9E " + CUT}, {10, "txt"}}},
        {"a\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6\u30AD\u30B9\u30C8.txt",
         {{0, "a\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6" + CUT}},
         {{0, "a\u65E5\u672C\u8A9E" + CUT}, {10, "txt"}}},
        {"notes.\u65E5\u672C\u8A9E", {{0, "notes.\u65E5\u672C\u8A9E"}},
         {{0, "notes"}, {10, "\u65E5" + CUT}}},
    };
    start_state.long_names = 1;
    for (int cols : {80, 132}) {
        // A new width needs a new screen and then a new layout, before any row is built.
        screen(25, cols);
        list_layout(13);
        // The fields at the right are placed from the right edge: column 49 on 80 columns and 101
        // on 132. Extra width goes to the middle of the row.
        int info = cols - 31;
        std::string info_text = " 1,234,567 12-31-99  2:05p " + DOT + "a" + DOT + DOT;
        for (const auto &c : cases) {
            add(1, c.name, 1234567);
            list_build_row(1, 1, &entry_list.entries[1]);
            // A copy, as the case table is used again for the other width and the fields added
            // next belong to one width only.
            auto parts = FAT_BUILD ? c.fat : c.hpfs;
            parts.push_back({info, info_text});
            EXPECT_EQ(row_text(1), row_of(cols, parts)) << c.name << " at " << cols;
            // The screen shows the same cells: the fields after the name are in place.
            EXPECT_EQ(headless_screen_text(1, info, 31), info_text) << c.name << " at " << cols;
            EXPECT_EQ(headless_screen_text(1, 0, 17), row_of(17, FAT_BUILD ? c.fat : c.hpfs)) << c.name;
            std::string shown = headless_screen_row(1);
            // An ESC that reached the terminal would start a control sequence, and the override
            // U+202E would turn round the text after it. Both must have become glyphs before the
            // row is drawn.
            EXPECT_EQ(shown.find('\x1b'), std::string::npos) << c.name;
            EXPECT_EQ(shown.find("\u202E"), std::string::npos) << c.name;
            EXPECT_TRUE(utext_valid(shown.data(), shown.size())) << c.name;
            // The total is the last guard for the columns: a character counted with the wrong
            // width would make the row longer or shorter than the screen.
            EXPECT_EQ(utext_width(shown), cols) << c.name;
            // The entry keeps the name it was given, byte for byte.
            EXPECT_EQ(std::string(entry_list.entries[1].name), c.name);
        }
    }
}

// A wide name column shows CJK names whole up to its columns and cuts them between
// characters; the command field after it starts in its own column.
TEST_F(LayoutTest, WideNameColumnCountsColumnsNotBytes)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "the FAT build's name column is always 8 + 3";
    start_state.long_names = 1;
    // A width of 30 gives the name 33 columns, with a blank before the command at 34. In the
    // second case 16 characters take 32 columns and the mark the last. In the third, "a" and 15
    // characters take 31; another would run into the mark's column, so a blank comes before the
    // mark.
    static const struct {
        const char *name;
        std::string shown;
    } cases[] = {
        {"\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6\u30AD\u30B9\u30C8.txt",
         "\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6\u30AD\u30B9\u30C8.txt"},
        {"\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6\u30AD\u30B9\u30C8\u30D5\u30A1\u30A4\u30EB\u540D\u524D.txt",
         "\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6\u30AD\u30B9\u30C8\u30D5\u30A1\u30A4\u30EB\u540D\u524D" + CUT},
        {"a\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6\u30AD\u30B9\u30C8\u30D5\u30A1\u30A4\u30EB\u540D\u524D.txt",
         "a\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6\u30AD\u30B9\u30C8\u30D5\u30A1\u30A4\u30EB\u540D " + CUT},
    };
    for (const auto &c : cases) {
        add(1, c.name, 1, FILE_ARCHIVED, "COPY \u65E5\u672C");
        list_layout(30);
        list_build_row(1, 1, &entry_list.entries[1]);
        EXPECT_EQ(row_text(1), row_of(80, {{0, c.shown}, {34, "COPY \u65E5\u672C"},
                                          {49, "         1 12-31-99  2:05p " + DOT + "a" + DOT + DOT}}))
            << c.name;
        // Nine columns for seven characters: five for "COPY " and two for each CJK character. The
        // length asked for is in columns, like the positions.
        EXPECT_EQ(headless_screen_text(1, 34, 9), "COPY \u65E5\u672C") << c.name;
    }
}

// A command wider than its field in columns makes the row wide even when its bytes alone
// would not tell, and it is cut between characters.
TEST_F(LayoutTest, CommandFieldCountsColumns)
{
    // A name column of 13 gives a command field of 32 columns, the limit that both halves of the
    // test are measured against.
    list_layout(13);
    std::string command = "ECHO ";
    for (int i = 0; i < 14; ++i)
        command += "\u65E5";  // 5 + 28 columns: one more than the field
    add(1, "A.TXT", 5, FILE_NORMAL, command.c_str());
    list_build_row(0, 1, &entry_list.entries[1]);
    EXPECT_EQ(list_layout_state.list_row_state[1], ROW_WIDE);
    // The opposite case: 5 letters and 15 accented ones of two bytes make 35 bytes but 20 columns.
    // Counting bytes against the field of 32 would wrongly make the row wide.
    add(1, "A.TXT", 5, FILE_NORMAL, "ECHO \u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9");
    list_build_row(0, 1, &entry_list.entries[1]);
    EXPECT_EQ(list_layout_state.list_row_state[1], ROW_NORMAL)
        << "20 columns in 35 bytes fit the field";
}

TEST_F(LayoutTest, FatBuildFoldsNamesWhenUppercaseIsOff)
{
    start_state.long_names = 0;
    settings.uppercase = 0;
    add(1, "README.TXT", 10);
    list_build_row(0, 1, &entry_list.entries[1]);
    EXPECT_EQ(row_text(1).substr(0, 13), FAT_BUILD ? "readme    txt" : "README    TXT");
    // The same entry is built again without being stored anew. Its capitals come back, so the
    // folding touched the text of the row and not the name in the list.
    settings.uppercase = -1;
    list_build_row(0, 1, &entry_list.entries[1]);
    EXPECT_EQ(row_text(1).substr(0, 13), "README    TXT");
}

TEST_F(LayoutTest, RemovedEntryLeavesTheRowBlankAndUndrawn)
{
    FileEntry &e = add(1, "GONE.TXT", 10);
    // The mark alone empties the row: the name and size are still in the entry, yet none of it may
    // appear in the text.
    e.mark = MARK_REMOVED;
    list_build_row(1, 1, &e);
    EXPECT_EQ(row_text(1), std::string(80, ' '));
    list_row_empty(0, 2);
    EXPECT_EQ(list_layout_state.list_row_state[2], ROW_EMPTY);
    // A row in the state ROW_EMPTY is refused by the drawing function, and the 0 it returns says
    // that nothing was drawn.
    EXPECT_EQ(list_draw_row(MARK_UNTAGGED, 2, 0), 0);
}

TEST_F(LayoutTest, DrawRowColoursAndStaleScreen)
{
    add(1, "A.TXT", 1);
    add(2, "B.TXT", 2).mark = MARK_TAGGED;
    // The cursor row is set before the rows are built, because the colour is chosen while drawing:
    // row 1 gets the reverse colour and the tagged row 2 the tag colour, each over the full width.
    list_view.row = 1;
    list_build_row(1, 1, &entry_list.entries[1]);
    list_build_row(1, 2, &entry_list.entries[2]);
    EXPECT_EQ(headless_screen_attr(1, 0), color_attr(CLR_REVERSE));
    EXPECT_EQ(headless_screen_attr(1, 79), color_attr(CLR_REVERSE));
    EXPECT_EQ(headless_screen_attr(2, 40), color_attr(CLR_TAG));
    EXPECT_EQ(headless_screen_row(2).substr(0, 5), "B    ");
    // While this flag is set, building a row updates its text but leaves the screen alone. The
    // third row therefore stays blank on the screen although its text already begins with C.
    list_layout_state.list_screen_stale = 1;
    add(3, "C.TXT", 3);
    list_build_row(1, 3, &entry_list.entries[3]);
    EXPECT_EQ(headless_screen_row(3), std::string(80, ' '));
    EXPECT_EQ(row_text(3).substr(0, 1), "C");
}

// The cursor bar must show on a tagged row whatever the table holds: the built-in colours
// of both columns, colours saved by earlier versions (Tag bright white) and odd choices.
TEST_F(LayoutTest, CursorStaysVisibleOnATaggedRow)
{
    // An attribute holds the background in its high four bits and the text colour in the low four.
    // The expected cursor is the tag colour with the two exchanged and the bright background bit
    // dropped: 0x0E gives 0xE0 and then 0x60. Where that fails, another value stands in: 0x08
    // would end as black on black and gives 0x70, while 0x70 would end as the plain 0x07 and gives
    // 0x78.
    static const struct {
        const char *what;
        uint8_t tag, reverse, plain, cursor;
    } cases[] = {
        {"colour defaults", 0x0E, 0x70, 0x07, 0x60},
        {"saved bright white tag", 0x0F, 0x70, 0x07, 0x70},
        {"tag on blue", 0x1E, 0x70, 0x17, 0x61},
        {"tag equal to reverse", 0x70, 0x70, 0x07, 0x78},
        {"tag exchanges to default", 0x70, 0x07, 0x07, 0x78},
        {"dark grey tag", 0x08, 0x70, 0x07, 0x70},
        {"tag equal to default", 0x07, 0x70, 0x07, 0x70},
        {"everything the same", 0x07, 0x07, 0x07, 0x70},
    };
    add(1, "A.TXT", 1).mark = MARK_TAGGED;
    add(2, "B.TXT", 2);
    for (const auto &c : cases) {
        color_state.color_table.slot[CLR_TAG] = c.tag;
        color_state.color_table.slot[CLR_REVERSE] = c.reverse;
        color_state.color_table.slot[CLR_DEFAULT] = c.plain;
        list_view.row = 1;
        list_build_row(1, 1, &entry_list.entries[1]);
        list_build_row(1, 2, &entry_list.entries[2]);
        EXPECT_EQ(headless_screen_attr(1, 0), c.cursor) << c.what;
        EXPECT_EQ(headless_screen_attr(1, 79), c.cursor) << c.what;
        EXPECT_EQ(headless_screen_attr(2, 0), c.plain) << c.what;
        // The second half moves the cursor to the untagged row. The tagged row must then return to
        // the pure tag colour, so the mixed cursor colour does not stay behind.
        list_view.row = 2;
        list_build_row(1, 1, &entry_list.entries[1]);
        list_build_row(1, 2, &entry_list.entries[2]);
        EXPECT_EQ(headless_screen_attr(1, 0), c.tag) << c.what;
        EXPECT_EQ(headless_screen_attr(2, 0), c.reverse) << c.what;
    }
}

// In both columns of the built-in table a tagged row differs from the others in a way a
// terminal's 16 colours show: in colour by its hue, and the cursor on it by its background.
TEST_F(LayoutTest, BuiltInTagColoursMarkTheRowPlainly)
{
    for (int column : {0, 1}) {
        color_load(column);
        uint8_t tag = color_attr(CLR_TAG), plain = color_attr(CLR_DEFAULT);
        // Worked out from the colours in force, so it has to be read after color_load has switched
        // the column.
        uint8_t cursor = list_cursor_tag_attr();
        EXPECT_NE(tag, plain) << column;
        // Masking with 0x07 drops the bright bit and leaves the hue. Column 0 is excused from this
        // check: there a tagged row just has to have some different attribute.
        if (column == 1) {
            EXPECT_NE(tag & 0x07, plain & 0x07) << "colour column: same hue as other rows";
        }
        // Shifting by four leaves the background, so a cursor that differed from the tag colour in
        // its letters alone would not pass.
        EXPECT_NE(cursor >> 4, tag >> 4) << column;
        EXPECT_NE(cursor, color_attr(CLR_DEFAULT)) << column;
    }
}

TEST_F(LayoutTest, RowsNeverWrapOnANarrowTerminal)
{
    screen(25, 70);
    // Set after screen(), which had made it 70. The row now has ten more columns than the
    // terminal, and they must be dropped instead of running on into the next line.
    video.list_cols = 80;
    add(1, "A.TXT", 1);
    list_build_row(1, 1, &entry_list.entries[1]);
    EXPECT_EQ(headless_screen_row(2), std::string(70, ' '));
}

// ---- Status line and bottom line ----

TEST_F(LayoutTest, StatusLineColumnsWithAndWithoutMouse)
{
    static const struct {
        int cols;
        bool mouse;
    } cases[] = {{80, false}, {80, true}, {132, false}, {132, true}};
    for (const auto &c : cases) {
        screen(25, c.cols);
        mouse.mouse_handle = c.mouse ? 1 : MOUSE_NO_HANDLE;
        add(1, "A.TXT", 1234567);
        // Brings the count to 42 with entries of size 0, so the total stays the 1,234,567 bytes of
        // the first one.
        for (int16_t i = 2; i <= 42; ++i)
            add(i, "B.TXT", 0);
        // 9796 K are 10,031,104 bytes, and 1,234,567 of them are 123 per mille, shown as 12.3%.
        start_state.free_bytes = 9796LL * 1024;
        // A total of 0 makes status_show_total add up the sizes of the entries itself; the last
        // check of the loop looks for the sum.
        list_layout_state.displayed_total = 0;
        list_view.top = 1;
        list_view.row = 7;
        status_show_depth(3);
        status_show_path(7);
        status_show_total();
        status_show_count(entry_list.last);
        int w = c.cols;
        // The directory field has 58 columns less than the screen, 22 of 80 or 74 of 132. "C:\"
        // fills three of them and blanks the rest, so a longer path shown before would be wiped.
        std::string dir = std::string("C:\\").append(static_cast<size_t>(w - 58 - 3), ' ');
        std::string total = " " + std::string("  1,234,567") + " (12.3%) FILE -  ";
        // The fields meet without gaps: the level takes columns 0 to 10, the directory follows at
        // 11, and the total of 29 columns starting at w - 47 ends where the index begins at w -
        // 18.
        std::vector<std::pair<int, std::string>> parts = {
            {0, "  LVL  3 \u2500 "}, {11, dir}, {w - 47, total}};
        // The index and the count have seven digits' room each.
        if (c.mouse) {
            // With a mouse the index and the count move one column to the left, which frees the
            // last column for the arrow. The index then covers the blank at the end of the total,
            // so these parts have to come after it.
            parts.push_back({w - 19, "      7 "});
            parts.push_back({w - 11, "OF   42   "});
            parts.push_back({0, "\u25B2"});
            parts.push_back({w - 1, "\u25B2"});
        } else {
            parts.push_back({w - 18, "      7 "});
            parts.push_back({w - 10, "OF   42   "});
        }
        std::string got = headless_screen_row(0);
        EXPECT_EQ(got, row_of(w, parts)) << c.cols << (c.mouse ? " with mouse" : " no mouse");
        EXPECT_EQ(headless_screen_text(0, c.mouse ? w - 11 : w - 10, 2), "OF");
        EXPECT_EQ(headless_screen_attr(0, 20), color_attr(CLR_TOP_STATUS));
        if (c.mouse) {
            EXPECT_EQ(headless_screen_attr(0, w - 1), color_attr(CLR_REVERSE));
        }
        EXPECT_EQ(list_layout_state.displayed_total, 1234567) << "recomputed from the entries";
    }
}

// Listings of up to 32,000 entries: the index and the count take five digits in their fields.
TEST_F(LayoutTest, StatusLineShowsSevenDigitIndexAndCount)
{
    // The index field ends in a blank; the count field keeps four columns for short counts
    // and takes the blanks after them for longer ones, up to the 80th column.
    static const struct {
        bool mouse;
        int32_t index, last;
        // The index is right-aligned in seven columns before its blank. After "OF " the count is
        // right-aligned in four columns while it has up to four digits: 42 leaves three blanks
        // behind it. Five digits leave two, and 1000000 fills all ten columns of the field.
        const char *index_field, *count_field;
    } cases[] = {
        {true, 7, 42, "      7 ", "OF   42   "},
        {true, 12345, 32000, "  12345 ", "OF 32000  "},
        {true, 999999, 1000000, " 999999 ", "OF 1000000"},
        {false, 1000000, 1000000, "1000000 ", "OF 1000000"},
        {false, 31999, 32000, "  31999 ", "OF 32000  "},
        {false, 9999, 10000, "   9999 ", "OF 10000  "},
    };
    // The fixture's list stops at 100 entries, while these cases store up to index 1,000,000.
    list_reset(ENTRIES_MAX);
    spec_add(0, "*.*");
    for (const auto &c : cases) {
        screen(25, 80);
        mouse.mouse_handle = c.mouse ? 1 : MOUSE_NO_HANDLE;
        add(c.index, "A.TXT", 1);
        add(c.last, "B.TXT", 1);
        status_show_total();
        status_show_path(c.index);
        // The count is passed from the case and not read from the list. After the third case the
        // list ends at 1,000,000, and the smaller cases that follow do not bring it down again.
        status_show_count(c.last);
        int index_col = c.mouse ? 80 - 19 : 80 - 18;
        EXPECT_EQ(headless_screen_text(0, index_col, 8), c.index_field) << c.index;
        EXPECT_EQ(headless_screen_text(0, index_col + 8, 10), c.count_field) << c.last;
        // The total before the fields keeps its "FILE -", and the mouse its arrow.
        EXPECT_EQ(headless_screen_text(0, 80 - 47 + 21, 6), "FILE -") << c.index;
        if (c.mouse) {
            EXPECT_EQ(headless_screen_text(0, 79, 1), "\u25b2") << c.index;
        }
    }
}

TEST_F(LayoutTest, PerMilleOfTheFreeSpace)
{
    // The share is the total times 1000 divided by the free space: 5 K of 1000 K are 5 per mille,
    // shown as .5%. Free space below 1 K, none or negative gives 0 instead of a division by zero.
    // From the double share of 2000 on the field shows 100+%, as the figure would not fit its
    // columns.
    static const struct {
        int64_t total, free_bytes, per_mille;
        const char *shown;
    } cases[] = {
        {1234567, 9796LL * 1024, 123, "(12.3%)"},
        {5 * 1024, 1000 * 1024, 5, "(  .5%)"},
        {1234567, 0, 0, "(  .0%)"},
        {1234567, 1023, 0, "(  .0%)"},
        {1234567, -1, 0, "(  .0%)"},
        {2048 * 1024, 1024 * 1024, 2000, "(100+%)"},
        {6LL << 40, 8LL << 40, 750, "(75.0%)"},   // beyond 32-bit products
    };
    for (const auto &c : cases) {
        EXPECT_EQ(status_per_mille(c.total, c.free_bytes), c.per_mille)
            << c.total << " of " << c.free_bytes;
        start_state.free_bytes = c.free_bytes;
        // A total other than 0 is shown as it stands, so no entries are needed to produce these
        // sums.
        list_layout_state.displayed_total = c.total;
        status_show_total();
        EXPECT_EQ(headless_screen_text(0, 80 - 47 + 13, 7), c.shown) << c.total;
    }
}

// The directory field keeps the end of a long path, the listed directory's own name.
TEST_F(LayoutTest, StatusLineCutsALongPathAtItsStart)
{
    // A path that is too long loses whole leading names. With 22 columns "...\INVOICES\2024\MARCH"
    // would need 23, so INVOICES goes as well and 14 are used. A single name that is still too
    // long is cut inside: "..." and its last 19 characters fill the field. At 132 columns the
    // field has 74 and the path fits.
    static const struct {
        int cols;
        const char *dirs;   // host directories under C:
        const char *shown;  // the field, trailing blanks cut
        const char *fat_shown;
    } cases[] = {
        {80, "SHORT", "C:\\SHORT", "C:\\SHORT"},
        {80, "PROJECTS/CLIENTS/ACME/INVOICES/2024/MARCH", "...\\2024\\MARCH", "...\\2024\\MARCH"},
        // One name longer than the field: its end stays (the FAT build shows its alias).
        {80, "A/VeryLongDirectoryNameThatFills", "...ectoryNameThatFills", "C:\\A\\VER~I88R"},
        {132, "PROJECTS/CLIENTS/ACME/INVOICES/2024/MARCH",
         "C:\\PROJECTS\\CLIENTS\\ACME\\INVOICES\\2024\\MARCH",
         "C:\\PROJECTS\\CLIENTS\\ACME\\INVOICES\\2024\\MARCH"},
    };
    for (const auto &c : cases) {
        screen(25, c.cols);
        make_dir(c.dirs);
        std::string dir = std::string("C:\\") + c.dirs;
        // The table holds the host's form of the path, which make_dir needs. The specification
        // takes the drive's form with backslashes.
        for (char &ch : dir)
            if (ch == '/')
                ch = '\\';
        // Cleared first so that the new directory becomes specification 0, the one that the entry
        // added below refers to.
        spec_clear();
        spec_add(0, (dir + "\\*.*").c_str());
        add(1, "A.TXT", 1);
        status_show_path(1);
        std::string field = headless_screen_text(0, 11, c.cols - 58);
        // On a field of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // text is erased and not left as it was.
        field.erase(field.find_last_not_of(' ') + 1);
        EXPECT_EQ(field, FAT_BUILD ? c.fat_shown : c.shown) << c.dirs << " at " << c.cols;
    }
}

// A path beyond ASCII is cut by columns and between characters, and the fields after it
// keep their columns.
TEST_F(LayoutTest, StatusLineCutsAUnicodePathByColumns)
{
    // In the second case "..." and the last two names take 3 + 11 + 7 = 21 columns and fit. In the
    // third, "..." leaves 19 columns: nine double-width characters and the x fill them exactly,
    // and a tenth would need two more.
    static const struct {
        const char *dir;
        const char *shown;  // the 22 columns of the field at 80 columns, trailing blanks cut
    } cases[] = {
        {"C:\\\u65E5\u672C\\M\u00FCller", "C:\\\u65E5\u672C\\M\u00FCller"},
        {"C:\\\u65E5\u672C\u8A9E\\\u4E2D\u6587\u7B14\u8BB0\u672C\\M\u00FCller",
         "...\\\u4E2D\u6587\u7B14\u8BB0\u672C\\M\u00FCller"},
        // Eleven double-width characters and a letter: nine of them fit after the "...".
        {"C:\\\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5x",
         "...\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5x"},
        // Invalid bytes and a control show as glyphs.
        {"C:\\bad\xff\\a\x1b[0m", "C:\\bad\uFFFD\\a\u2190[0m"},
    };
    for (const auto &c : cases) {
        screen(25, 80);
        spec_clear();
        list_reset(100);
        entry_list.mode = LIST_MODE_DIRECTORY;
        // The directory is given directly as text and is not made on the drive, which lets the
        // cases use bytes and controls that a real directory need not have.
        ASSERT_NE(spec_add_dir(c.dir), SPEC_NONE);
        add(1, "A.TXT", 1);
        status_show_path(1);
        std::string field = headless_screen_text(0, 11, 22);
        // Measured before the blanks are cut off: whatever was shortened, the field itself must
        // keep its 22 columns, or the index after it would move.
        EXPECT_EQ(utext_width(field), 22) << c.dir;
        field.erase(field.find_last_not_of(' ') + 1);
        EXPECT_EQ(field, c.shown) << c.dir;
        EXPECT_EQ(headless_screen_text(0, 80 - 18, 8), "      1 ") << c.dir;
    }
}

TEST_F(LayoutTest, ArchiveListingShowsTheArchiveName)
{
    // In this mode the directory field names the archive that is listed, without its path, instead
    // of the directory of the entry's specification.
    entry_list.mode = LIST_MODE_ZIP;
    list_layout_state.list_archive_file = "C:\\DOWNLOAD\\TOOLS.ZIP";
    add(1, "MAIN.C", 1);
    status_show_path(1);
    EXPECT_EQ(headless_screen_text(0, 11, 25), "TOOLS.ZIP" + std::string(16, ' '));
}

TEST_F(LayoutTest, BottomLineWithAndWithoutMouse)
{
    bottom_line_show("  1Help  2Run");
    EXPECT_EQ(headless_screen_row(24), row_of(80, {{0, "  1Help  2Run"}}));
    EXPECT_EQ(headless_screen_attr(24, 79), color_attr(CLR_BOTTOM_STATUS));
    // The handle alone decides whether the arrows are drawn. They overwrite the first and last
    // column, so the text of a bottom line should leave column 0 blank, as this one does.
    mouse.mouse_handle = 1;
    bottom_line_show("  1Help  2Run");
    EXPECT_EQ(headless_screen_row(24), row_of(80, {{0, "\u25BC 1Help  2Run"}, {79, "\u25BC"}}));
    EXPECT_EQ(headless_screen_attr(24, 0), color_attr(CLR_REVERSE));
}

TEST_F(LayoutTest, RedrawAllGolden)
{
    mouse.mouse_handle = 1;
    start_state.free_bytes = 1000LL * 1024 * 1024;
    static const struct {
        const char *name;
        int64_t size;
        uint8_t attr;
    } files[] = {
        {"SRC", 0, FILE_DIRECTORY},       {"AUTOEXEC.BAT", 412, FILE_ARCHIVED},
        {"CONFIG.SYS", 1234, FILE_READONLY}, {"MERVO.EXE", 1234567, FILE_ARCHIVED},
        {"README", 99, FILE_HIDDEN},
    };
    int16_t i = 1;
    for (const auto &f : files)
        add(i++, f.name, f.size, f.attr);
    entry_list.entries[3].mark = MARK_TAGGED;
    // Set to a value other than 0 so that the status line shows this figure and does not add up
    // the five sizes.
    list_layout_state.displayed_total = 1234;
    // Each of the 23 rows needs a state before the redraw: five get an entry and the rest are made
    // empty explicitly.
    for (int16_t row = 1; row <= video.list_rows; ++row) {
        if (row <= entry_list.last)
            list_build_row(0, row, &entry_list.entries[row]);
        else
            list_row_empty(0, row);
    }
    // Marks the screen as out of date, so nothing but list_redraw_all can have put the rows there.
    // It clears the mark when it is done.
    list_layout_state.list_screen_stale = 1;
    history_state.history_depth = 2;
    bottom_line_show(" 1Help  2Run   3View  4Edit");
    list_redraw_all();
    EXPECT_EQ(list_layout_state.list_screen_stale, 0);
    EXPECT_TRUE(screen_matches_golden("layout/redraw_80x25_mouse", true));
}

// ---- Country data ----

TEST(CountryFormats, LocaleFormatsGiveOrderSeparatorsAndClock)
{
    // The date gives the order of its parts and the separator between them, with %D and %F read as
    // their longer forms. Flags and modifiers, as in %-d or %OH, are passed over. A no-break space
    // counts as a blank and a typographic quote as an apostrophe, since a separator is one
    // character. Text that has no such form, a missing format or an empty one gives the defaults:
    // month first, '-', ':', ',' and the 12-hour clock.
    static const struct {
        const char *date_fmt, *time_fmt, *thousands;
        int order;
        char date_sep, time_sep, thousands_sep;
        bool clock_24h;
    } cases[] = {
        {"%m/%d/%y", "%r", ",", 0, '/', ':', ',', false},       // en_US
        {"%d.%m.%Y", "%T", ".", 1, '.', ':', '.', true},        // de_DE
        {"%Y-%m-%d", "%H:%M:%S", "\xE2\x80\xAF", 2, '-', ':', ' ', true}, // sv_SE
        {"%d/%m/%y", "%H.%M.%S", "\xC2\xA0", 1, '/', '.', ' ', true},
        {"%D", "%I:%M:%S %p", "", 0, '/', ':', ',', false},
        {"%F", "%R", "'", 2, '-', ':', '\'', true},
        {"%e %B %Y", "%k:%M", "\xE2\x80\x99", 1, ' ', ':', '\'', true},
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "%H\xE6\x99\x82%M", "\xE2\x80", 2, '-',
         ':', ',', true},                                        // separators without a glyph
        {"", "", nullptr, 0, '-', ':', ',', false},
        {nullptr, nullptr, nullptr, 0, '-', ':', ',', false},
        {"%", "%", "%", 0, '-', ':', '%', false},
        {"%-d.%-m.%Y", "%OH:%OM", ",.", 1, '.', ':', ',', true},
    };
    for (const auto &c : cases) {
        CountryInfo info{};
        nls_country_from_formats(c.date_fmt, c.time_fmt, c.thousands, &info);
        std::string what = std::string(c.date_fmt ? c.date_fmt : "(null)") + " | " +
                           (c.time_fmt ? c.time_fmt : "(null)");
        EXPECT_EQ(info.date_format, c.order) << what;
        EXPECT_EQ(info.date_separator[0], c.date_sep) << what;
        EXPECT_EQ(info.time_separator[0], c.time_sep) << what;
        EXPECT_EQ(info.thousands_separator[0], c.thousands_sep) << what;
        // The clock is one bit of the field, so it is masked out before it is compared.
        EXPECT_EQ((info.time_format & CTRY_TIME_24H) != 0, c.clock_24h) << what;
        EXPECT_EQ(info.date_separator[1], '\0') << what;
    }
}

TEST(CountryFormats, AnyBytesAreSurvived)
{
    std::string junk;
    // Starts at 1 because a zero byte would end the C string before the other values are reached.
    for (int i = 1; i < 256; ++i)
        junk += static_cast<char>(i);
    std::string percents(300, '%');
    // The two short texts end in the middle of a conversion, right after a modifier or with a lone
    // percent sign. A reader that takes the next character without looking for the end would run
    // past the string.
    for (const std::string &s : {junk, percents, std::string("%E"), std::string("%O%")}) {
        CountryInfo info{};
        nls_country_from_formats(s.c_str(), s.c_str(), s.c_str(), &info);
        // The order is unsigned, so the upper limit is the one check needed to keep it among the
        // three known orders.
        EXPECT_LE(info.date_format, 2);
    }
}

// Sets LC_ALL for one test and puts the old value back.
class LocaleEnv {
public:
    // LC_ALL overrides LANG and the other LC_ variables, so setting it is enough to choose the
    // locale. It belongs to the whole process: no other thread should read the environment
    // meanwhile.
    explicit LocaleEnv(const char *value)
    {
        const char *old = std::getenv("LC_ALL");
        had_ = old != nullptr;
        // The text is copied, as the pointer from getenv may no longer hold after setenv. The flag
        // keeps a variable that was unset apart from one that was set to nothing.
        if (old)
            old_ = old;
        setenv("LC_ALL", value, 1);
    }
    // Runs on leaving the block, also when a failed ASSERT returns from the test early, so the
    // tests after it see the old locale.
    ~LocaleEnv()
    {
        if (had_)
            setenv("LC_ALL", old_.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(CountryFormats, ReadFromTheEnvironmentsLocale)
{
    // Removes an answer injected earlier, which would be returned in place of the locale's own.
    headless_nls_clear();
    {
        // Each locale has its own block, so the old value is back before the next one is set and
        // the two objects do not overlap.
        LocaleEnv env("C");
        CountryInfo info{};
        ASSERT_EQ(nls_get_ctry_info(sizeof info, &info), 0);
        EXPECT_EQ(info.date_format, 0);
        EXPECT_EQ(info.date_separator[0], '/');
        EXPECT_EQ(info.time_separator[0], ':');
        // The C locale has no thousands separator, so this comma is the default that stands in for
        // an empty text.
        EXPECT_EQ(info.thousands_separator[0], ',');
        EXPECT_EQ(info.time_format & CTRY_TIME_24H, CTRY_TIME_24H);
    }
    {
        // An unknown locale is reported as an error and is not quietly answered with the formats
        // of the C locale.
        LocaleEnv env("xx_NOWHERE.UTF-8");
        CountryInfo info{};
        EXPECT_EQ(nls_get_ctry_info(sizeof info, &info), ERROR_NLS_NO_COUNTRY_OR_CODEPAGE);
    }
}

TEST(CountryFormats, InjectedAnswerAndFailure)
{
    CountryInfo want = country(1, '.', ':', true, '.');
    headless_nls_set(&want);
    CountryInfo got{};
    EXPECT_EQ(nls_get_ctry_info(sizeof got, &got), 0);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    // A null pointer injects a failure, which is different from headless_nls_clear: that one
    // removes the injection and lets the locale answer again.
    headless_nls_set(nullptr);
    // The filling shows that a failed call still empties the caller's buffer: without it, the zero
    // checked below could have been there before.
    std::memset(&got, 0x55, sizeof got);
    EXPECT_EQ(nls_get_ctry_info(sizeof got, &got), ERROR_NLS_NO_COUNTRY_OR_CODEPAGE);
    EXPECT_EQ(got.date_separator[0], '\0');
    headless_nls_clear();
    // A short buffer takes only its own bytes.
    alignas(CountryInfo) uint8_t small[4];
    // The four bytes are marked so that a write past the given size of 2 becomes visible. Bytes 2
    // and 3 must keep their 0x55, and the shortened answer still counts as success.
    std::memset(small, 0x55, sizeof small);
    EXPECT_EQ(nls_get_ctry_info(2, reinterpret_cast<CountryInfo *>(small)), 0);
    EXPECT_EQ(small[2], 0x55);
    EXPECT_EQ(small[3], 0x55);
}

} // namespace
