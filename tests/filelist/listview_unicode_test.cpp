// The list view of a directory whose names go beyond ASCII: every row shows its own name
// in visible glyphs with the columns after it in place, the cursor rests on entries that
// are exactly their host names, and a refresh keeps each entry its own file.
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/headless/screen.h"
#include "platform/utext.h"
#include "screen/keyboard.h"
#include "support/app_fixture.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// In: the file's name on the host; want: what its row shows in the name column of a
// long-name drive.
using NameCase = Case<const char *, const char *>;

const NameCase NAMES[] = {
    {"M\u00FCller \u2013 R\u00E9sum\u00E9.txt", "M\u00FCller \u2013 R\u00E9sum\u00E9.txt"},
    {"\u65E5\u672C\u8A9E\u30E1\u30E2.txt", "\u65E5\u672C\u8A9E\u30E1\u30E2.txt"},
    {"\u4E2D\u6587\u7B14\u8BB0\u672C.txt", "\u4E2D\u6587\u7B14\u8BB0\u672C.txt"},
    {"e\u0301.txt", "e\u0301.txt"},
    {"\u03A9mega\U0001F600.txt", "\u03A9mega\U0001F600.txt"},
    {"\u25A0.txt", "\u25A0.txt"},
    {"\u65E5.txt", "\u65E5.txt"},
    {"\u202Eevil.txt", "\uFFFDevil.txt"},
    {"a\x1b[31mred", "a\u2190[31mred"},
    {"bad\xff\xfe.txt", "bad\uFFFD\uFFFD.txt"},
    {"a\\b", "a\\b"},
};

class ListUnicodeTest : public AppTest {
protected:
    // Makes the files, each with a size of its own (10 bytes times its place, plus one).
    void make_names()
    {
        int i = 0;
        for (const NameCase &c : NAMES)
            make_file(c.in, std::string(static_cast<size_t>(++i * 10 + 1), 'x'));
    }

    // True when the directory search hands the program the host's own bytes of a name
    // beyond ASCII; a platform that still turns them into code page 437 cannot list these
    // names apart.
    bool search_gives_host_bytes()
    {
        const char *probe = "\u65E5\xff.probe";
        make_file(probe);
        HDir hdir = HDIR_CREATE;
        FileFindBuf buf{};
        bool same = scan_find_first("C:\\*.probe", &hdir, 0x37, &buf) == 0 &&
                    std::string(buf.achName) == probe;
        EXPECT_EQ(dos_find_close(hdir), 0);
        std::remove(host(probe).c_str());
        return same;
    }

    void SetUp() override
    {
        AppTest::SetUp();
        if (!FAT_BUILD && !search_gives_host_bytes())
            GTEST_SKIP() << "the directory search does not give the host's bytes of a name";
    }

    // The case of a host name, or null.
    static const NameCase *case_of(const char *name)
    {
        for (const NameCase &c : NAMES)
            if (name && std::string(name) == c.in)
                return &c;
        return nullptr;
    }
};

TEST_F(ListUnicodeTest, EveryRowShowsItsOwnNameAndKeepsTheColumnsAfterIt)
{
    make_names();
    launch();
    run();
    constexpr int COUNT = sizeof NAMES / sizeof NAMES[0];
    ASSERT_EQ(entry_list.last, COUNT) << headless_screen_dump();
    std::set<std::string> seen;
    for (int r = 1; r <= COUNT; ++r) {
        const FileEntry &e = entry_list.entries[list_view.top + r - 1];
        std::string shown = headless_screen_row(r);
        SCOPED_TRACE(shown);
        // Nothing of a name reaches the screen as a control or an override.
        EXPECT_TRUE(utext_valid(shown.data(), shown.size()));
        EXPECT_EQ(shown.find('\x1b'), std::string::npos);
        EXPECT_EQ(shown.find("\u202E"), std::string::npos);
        EXPECT_EQ(utext_width(shown), 80);
        // The size, date, time and attributes stand in their columns whatever the name.
        char size[16];
        std::snprintf(size, sizeof size, "%10lld", static_cast<long long>(e.size));
        EXPECT_EQ(headless_screen_text(r, 49, 11), std::string(size) + " ");
        EXPECT_EQ(headless_screen_text(r, 62, 1), headless_screen_text(r, 65, 1));
        EXPECT_EQ(headless_screen_text(r, 71, 1), ":");
        EXPECT_EQ(headless_screen_text(r, 77, 1), "a");
        if (FAT_BUILD)
            continue;  // the FAT build lists the platform's 8.3 names
        const NameCase *c = case_of(e.name);
        ASSERT_NE(c, nullptr) << "an entry that is no host name";
        seen.insert(c->in);
        int cols = list_layout_state.list_name_width + 3;
        std::string area = headless_screen_text(r, 0, cols);
        EXPECT_EQ(area.substr(0, std::string(c->want).size()), c->want);
        EXPECT_EQ(utext_width(area), cols);
    }
    if (!FAT_BUILD) {
        EXPECT_EQ(seen.size(), static_cast<size_t>(COUNT)) << "each name on a row of its own";
    }
}

TEST_F(ListUnicodeTest, TheCursorEntryIsExactlyItsHostName)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "the FAT build's entries are the platform's 8.3 names";
    make_names();
    launch();
    run();
    constexpr int COUNT = sizeof NAMES / sizeof NAMES[0];
    std::set<std::string> visited;
    for (int i = 0; i < COUNT; ++i) {
        const NameCase *c = case_of(current_name());
        ASSERT_NE(c, nullptr) << (current_name() ? current_name() : "(none)");
        visited.insert(c->in);
        key(KEY_DOWN);
    }
    EXPECT_EQ(visited.size(), static_cast<size_t>(COUNT));
}

// A refresh finds each entry's own file: the same bytes before a name that differs only in
// case, and a name that a path cannot spell stays as it is.
TEST_F(ListUnicodeTest, ARefreshKeepsEachEntryItsOwnFile)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "the FAT build's entries are the platform's 8.3 names";
    make_names();
    make_file("\u00C4rger.txt", "1");
    make_file("\u00E4rger.txt", "22");
    make_file("case.txt", "333");
    make_file("CASE.TXT", "4444");
    launch();
    run();
    for (int16_t i = 1; i <= entry_list.last; ++i) {
        FileEntry &e = entry_list.entries[i];
        std::string before = e.name;
        int64_t size = e.size;
        int r = list_refresh_entry(0, i, &e);
        EXPECT_EQ(r, before == "a\\b" ? -1 : 1) << before;
        ASSERT_NE(e.name, nullptr) << before;
        EXPECT_EQ(std::string(e.name), before);
        EXPECT_EQ(e.size, size) << before;
        EXPECT_NE(e.mark, MARK_REMOVED) << before;
    }
}

} // namespace
