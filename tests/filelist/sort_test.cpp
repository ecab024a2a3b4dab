// Sorting the entry list by every key in both orders, with removed entries sinking.
#include "filelist/sort.h"

#include "base/settings.h"
#include "filelist/entry.h"
#include "filelist/filelist_state.h"
#include "filelist/scan.h"
#include "platform/dos.h"
#include "support/cases.h"
#include "support/reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
    const char *name;
    uint8_t attr;
    int64_t size;
    uint16_t date;
    uint16_t time;
};

class SortTest : public ::testing::Test {
protected:
    void SetUp() override { test_reset_all(); }
    void TearDown() override
    {
        filelist_reset_state();
        settings = Settings{};
    }

    void fill(const std::vector<Item> &items)
    {
        list_reset(500);
        int16_t i = 1;
        for (const Item &it : items) {
            FileEntry e{};
            e.name = entry_copy_text(it.name);
            e.attr = it.attr;
            e.size = it.size;
            e.date = it.date;
            e.time = it.time;
            e.mark = MARK_UNTAGGED;
            ASSERT_EQ(list_store(i++, e), 0);
        }
        entry_list.last = entry_list.live = static_cast<int16_t>(items.size());
    }

    std::string order() const
    {
        std::string s;
        for (int16_t i = 1; i <= entry_list.last; ++i) {
            if (!s.empty())
                s += ' ';
            const FileEntry &e = entry_list.entries[i];
            s += e.mark == MARK_REMOVED ? "-" : e.name;
        }
        return s;
    }
};

const uint16_t D1 = fdate_pack(1992, 2, 25);
const uint16_t D2 = fdate_pack(2001, 6, 1);

static const std::vector<Item> FILES = {
    {"FOO", 0x20, 10, D1, ftime_pack(10, 0, 0)},
    {"bar.txt", 0x20, 3000000000LL, D2, ftime_pack(9, 0, 0)},
    {"Baz.c", 0x01, 7, D1, ftime_pack(12, 30, 4)},
    {"docs", 0x10, 0, D1, ftime_pack(12, 30, 2)},
    {"a.txt", 0x21, 5, D2, ftime_pack(9, 0, 2)},
};

struct SortCase {
    char key;
    char order;
    const char *expected;
};

static const SortCase SORT_CASES[] = {
    {'N', 0, "a.txt bar.txt Baz.c docs FOO"},
    {'N', '-', "FOO docs Baz.c bar.txt a.txt"},
    // Sizes largest first; a size over 2 GiB is no negative number.
    {'S', 0, "bar.txt FOO Baz.c a.txt docs"},
    {'B', '-', "docs a.txt Baz.c FOO bar.txt"},
    // Directories first, then names without extension, then by extension.
    {'E', 0, "docs FOO Baz.c a.txt bar.txt"},
    {'T', '-', "bar.txt a.txt Baz.c FOO docs"},
    // Newest first, the time deciding on the same date down to the two-second unit.
    {'D', 0, "a.txt bar.txt Baz.c docs FOO"},
    {'D', '-', "FOO docs Baz.c bar.txt a.txt"},
    // Highest attribute key first: archive + read-only, archive, directory, read-only.
    {'A', 0, "a.txt bar.txt FOO docs Baz.c"},
    {'A', '-', "Baz.c docs FOO bar.txt a.txt"},
};

TEST_F(SortTest, EveryKeyInBothOrders)
{
    for (const SortCase &c : SORT_CASES) {
        fill(FILES);
        EXPECT_EQ(sort_list(c.key, c.order), 0) << c.key << c.order;
        EXPECT_EQ(order(), c.expected) << "key " << c.key << " order '" << (c.order ? c.order : ' ') << "'";
        EXPECT_EQ(sort_state.sort_reversed, c.order == '-' ? 1 : 0);
    }
}

TEST_F(SortTest, NamesIgnoreCase)
{
    fill({{"FOO", 0, 0, 0, 0}, {"bar", 0, 0, 0, 0}, {"Baz", 0, 0, 0, 0}});
    ASSERT_EQ(sort_list('N', 0), 0);
    EXPECT_EQ(order(), "bar Baz FOO");
    ASSERT_EQ(sort_list('N', '-'), 0);
    EXPECT_EQ(order(), "FOO Baz bar");
}

// Beyond ASCII the names sort by their upper case in code point order: "ärger" and
// "Ärger" are neighbours, after the ASCII letters; the extension key takes the first
// characters of a UTF-8 extension.
TEST_F(SortTest, UnicodeNamesSortByTheirUpperCase)
{
    static const struct {
        char key;
        std::vector<Item> items;
        const char *expected;
    } cases[] = {
        {'N',
         {{"\u00C4rger", 0, 0, 0, 0}, {"zebra", 0, 0, 0, 0}, {"\u00E4rger.b", 0, 0, 0, 0},
          {"apple", 0, 0, 0, 0}, {"\u00C4rgern", 0, 0, 0, 0}, {"Apfel", 0, 0, 0, 0}},
         "Apfel apple zebra \u00C4rger \u00E4rger.b \u00C4rgern"},
        {'N',
         {{"\u65E5.txt", 0, 0, 0, 0}, {"\u25A0.txt", 0, 0, 0, 0}, {"\u03C9mega", 0, 0, 0, 0},
          {"\u03A9MEGA2", 0, 0, 0, 0}, {"bad\xff", 0, 0, 0, 0}, {"bad", 0, 0, 0, 0},
          {"\xff", 0, 0, 0, 0}},
         // An invalid byte compares as itself: above every lead byte of UTF-8.
         "bad bad\xff \u03C9mega \u03A9MEGA2 \u25A0.txt \u65E5.txt \xff"},
        {'E',
         {{"b.\u00E9t\u00E9", 0, 0, 0, 0}, {"a.\u00C9T\u00C9", 0, 0, 0, 0}, {"c.txt", 0, 0, 0, 0},
          {"d.\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6\u30AD\u30B9", 0, 0, 0, 0}},
         "c.txt a.\u00C9T\u00C9 b.\u00E9t\u00E9 d.\u65E5\u672C\u8A9E\u30E1\u30E2\u5E33\u30C6\u30AD\u30B9"},
    };
    for (const auto &c : cases) {
        fill(c.items);
        ASSERT_EQ(sort_list(c.key, 0), 0);
        EXPECT_EQ(order(), c.expected) << c.key;
    }
}

TEST_F(SortTest, UnknownKeyLeavesTheOrder)
{
    fill(FILES);
    std::string before = order();
    EXPECT_EQ(sort_list('X', 0), -23);
    EXPECT_EQ(order(), before);
}

TEST_F(SortTest, RemovedEntriesSinkToTheEnd)
{
    fill(FILES);
    for (int16_t i : {1, 3}) {
        entry_release_texts(&entry_list.entries[i]);
        entry_list.entries[i].mark = MARK_REMOVED;
        --entry_list.live;
    }
    ASSERT_EQ(sort_list('N', 0), 0);
    EXPECT_EQ(order(), "a.txt bar.txt docs - -");
    // Dropping the tail as "/S" does leaves only live entries.
    entry_list.last = entry_list.live;
    EXPECT_EQ(order(), "a.txt bar.txt docs");
}

TEST_F(SortTest, PathKeyComparesDirectoriesOfTheSpecifications)
{
    fill({{"B", 0, 0, 0, 0}, {"A", 0, 0, 0, 0}});
    // Without specifications the path is empty for both; the sort must not fail.
    EXPECT_EQ(sort_list('P', 0), 0);

    // Entries of two specifications: the directory decides before the name, without
    // regard to case, so the order is neither the names' nor the specifications'.
    // In: the order; want: the names afterwards.
    static const Case<char, const char *> cases[] = {
        {0, "b Z A B"},
        {'-', "B A Z b"},
    };
    for_each_case(cases, [&](const auto &c) {
        ASSERT_EQ(spec_add(0, "C:\\ZED\\*.*"), 0);
        ASSERT_EQ(spec_add(1, "C:\\alpha\\*.*"), 1);
        ASSERT_STRCASEEQ(spec_dir_of(1), "C:\\alpha");
        fill({{"B", 0, 0, 0, 0}, {"Z", 0, 0, 0, 0}, {"A", 0, 0, 0, 0}, {"b", 0, 0, 0, 0}});
        entry_list.entries[2].spec_index = 1;
        entry_list.entries[4].spec_index = 1;
        EXPECT_EQ(sort_list('P', c.in), 0);
        EXPECT_EQ(order(), c.want) << "order '" << (c.in ? c.in : ' ') << "'";
        spec_clear();
    });
}

TEST_F(SortTest, DefaultSortAppliesTheSetting)
{
    fill(FILES);
    settings.sort_key[0] = 'D';
    settings.sort_key[1] = '-';
    sort_default();
    EXPECT_EQ(order(), "FOO docs Baz.c bar.txt a.txt");
    settings.sort_key[0] = 'Q';  // an invalid default key is ignored
    sort_default();
    EXPECT_EQ(order(), "FOO docs Baz.c bar.txt a.txt");
    fill({});
    EXPECT_EQ(sort_list('N', 0), 0);
}

// A name with several dots sorts by the text after its last dot; names of the same
// extension then follow their whole names.
TEST_F(SortTest, ExtensionIsTheTextAfterTheLastDot)
{
    static const struct {
        std::vector<Item> items;
        const char *expected;
    } cases[] = {
        {{{"c.d", 0, 0, 0, 0}, {"a.zz.b", 0, 0, 0, 0}}, "a.zz.b c.d"},
        {{{"y.gz", 0, 0, 0, 0}, {"x.tar.gz", 0, 0, 0, 0}}, "x.tar.gz y.gz"},
        {{{"b.txt", 0, 0, 0, 0}, {"a.txt.bak", 0, 0, 0, 0}, {"c", 0, 0, 0, 0}},
         "c a.txt.bak b.txt"},
    };
    for (const auto &c : cases) {
        fill(c.items);
        ASSERT_EQ(sort_list('E', 0), 0);
        EXPECT_EQ(order(), c.expected);
    }
}

} // namespace
