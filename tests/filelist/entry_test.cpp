// The entry store: reset, store and iteration over the one EntryList, the SpecList and
// the string list.
#include "filelist/entry.h"
#include "base/settings.h"
#include "filelist/filelist_state.h"
#include "platform/build.h"

#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

FileEntry named(const char *name)
{
    FileEntry e{};
    e.name = entry_copy_text(name);
    e.mark = MARK_UNTAGGED;
    return e;
}

TEST(EntryList, EmptyListKeepsABlankFirstEntry)
{
    list_reset(500);
    EXPECT_EQ(entry_list.last, 1);
    EXPECT_EQ(entry_list.live, 0);
    EXPECT_EQ(entry_list.capacity, 500);
    // A filler that found nothing sets last and live to 0; entry 1 is still there.
    entry_list.last = entry_list.live = 0;
    EXPECT_EQ(list_first(), nullptr);
    FileEntry *e = list_seek(0, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mark, MARK_REMOVED);
    EXPECT_EQ(e->name, nullptr);
    list_free();
}

TEST(EntryList, StoreRespectsCapacityAndIterationStopsAtLast)
{
    list_reset(3);
    for (int16_t i = 1; i <= 3; ++i)
        EXPECT_EQ(list_store(i, named("F")), 0) << i;
    FileEntry extra = named("X");
    EXPECT_EQ(list_store(4, extra), 1);
    std::free(extra.name);
    entry_list.last = entry_list.live = 3;

    int seen = 0;
    for (FileEntry *e = list_first(); e; e = list_next())
        ++seen;
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(entry_list.cursor, 3);
    EXPECT_EQ(list_next(), nullptr);
    EXPECT_EQ(list_next(), nullptr);
    EXPECT_EQ(entry_list.cursor, 3);

    EXPECT_EQ(list_seek(2, 0), &entry_list.entries[3]);
    EXPECT_EQ(list_seek(1, -1), &entry_list.entries[2]);
    EXPECT_EQ(list_seek(7, 1), nullptr);
    EXPECT_EQ(entry_list.cursor, 2);
    list_free();
}

TEST(EntryList, ResetFreesTextsAndGrowsTheArray)
{
    list_reset(2);
    ASSERT_EQ(list_store(1, named("A")), 0);
    FileEntry b = named("B");
    b.command = entry_copy_text("COPY / A:");
    ASSERT_EQ(list_store(2, b), 0);
    // A filler that stopped before setting `last`: the reset still frees both entries
    // (the sanitizer build reports a leak otherwise).
    list_reset(1000);
    EXPECT_EQ(entry_list.capacity, 1000);
    EXPECT_EQ(list_store(1000, named("Z")), 0);
    entry_list.last = 1000;
    list_free();
}

TEST(EntryList, TheArrayGrowsWithTheStoresUpToTheCapacity)
{
    static const struct {
        int32_t index;   // stored in this order
        int result;      // of list_store
    } stores[] = {
        {1, 0}, {256, 0}, {257, 0}, {5000, 0}, {100000, 0}, {1000000, 0},
        {1000001, 1},    // past the capacity
        {0, 1},
    };
    list_reset(ENTRIES_MAX);
    // A fresh list holds few records, whatever its capacity.
    EXPECT_LT(list_room(), 1000);
    for (const auto &s : stores) {
        FileEntry e = named("F");
        EXPECT_EQ(list_store(s.index, e), s.result) << s.index;
        if (s.result != 0)
            std::free(e.name);  // nothing was stored
        if (s.result == 0) {
            EXPECT_GE(list_room(), s.index) << s.index;
            EXPECT_STREQ(entry_list.entries[s.index].name, "F") << s.index;
        }
    }
    EXPECT_EQ(list_room(), ENTRIES_MAX);
    // Stores up to the reserved room never move the array.
    list_reset(1000);
    ASSERT_EQ(list_reserve(600), 0);
    const FileEntry *before = entry_list.entries;
    for (int32_t i = 1; i <= 600; ++i)
        ASSERT_EQ(list_store(i, named("G")), 0) << i;
    EXPECT_EQ(entry_list.entries, before);
    entry_list.last = 600;
    list_free();
}

TEST(EntryNames, BlockNamesAndHeapNamesAreBothGivenBack)
{
    // The sanitizer build reports a leak, a double free or a free of a block name otherwise.
    static const struct {
        const char *first;
        bool first_in_blocks;  // entry_store_name, else a heap copy
        const char *renamed;   // through entry_set_name, or null
    } cases[] = {
        {"A.TXT", true, nullptr},
        {"B.TXT", false, nullptr},
        {"C.TXT", true, "C-NEW.TXT"},
        {"D.TXT", false, "D-NEW.TXT"},
        {"", true, "E"},
    };
    list_reset(500);
    int32_t index = 0;
    for (const auto &c : cases) {
        FileEntry e{};
        e.name = c.first_in_blocks ? entry_store_name(c.first) : entry_copy_text(c.first);
        e.mark = MARK_UNTAGGED;
        ASSERT_NE(e.name, nullptr) << c.first;
        ASSERT_EQ(list_store(++index, e), 0);
        if (c.renamed) {
            ASSERT_TRUE(entry_set_name(&entry_list.entries[index], c.renamed)) << c.first;
            EXPECT_STREQ(entry_list.entries[index].name, c.renamed);
        } else {
            EXPECT_STREQ(entry_list.entries[index].name, c.first);
        }
    }
    entry_list.last = index;
    // One released by hand, the rest by the reset.
    entry_release_texts(&entry_list.entries[1]);
    EXPECT_EQ(entry_list.entries[1].name, nullptr);
    list_reset(500);
    // Many names, and one longer than a block's share, fill several blocks.
    std::string longer(40000, 'n');
    for (int32_t i = 1; i <= 20000; ++i) {
        FileEntry e{};
        e.name = entry_store_name(i == 7 ? longer.c_str() : "name-of-a-file.txt");
        ASSERT_NE(e.name, nullptr) << i;
        ASSERT_EQ(list_store(i > 500 ? 500 : i, e), 0) << i;
    }
    EXPECT_EQ(std::strlen(entry_list.entries[7].name), longer.size());
    EXPECT_STREQ(entry_list.entries[8].name, "name-of-a-file.txt");
    list_free();
}

class SpecListTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
    }
    void TearDown() override
    {
        filelist_reset_state();
        TempDriveTest::TearDown();
    }
};

TEST_F(SpecListTest, AppendsClearsAndKeepsRelativePatterns)
{
    make_dir("sub");
    EXPECT_EQ(spec_add(1, ""), 0);
    EXPECT_EQ(spec_count(), 0);
    EXPECT_EQ(spec_add(0, "*.txt"), 0);
    EXPECT_EQ(spec_add(1, "C:\\sub\\*.doc"), 1);
    EXPECT_EQ(spec_add(2, "x"), 0);
    EXPECT_EQ(spec_count(), 2);
    // The current directory's specification is the bare pattern; another directory's
    // is absolute.
    EXPECT_STREQ(spec_node(0)->pattern, "*.TXT");
    EXPECT_STREQ(spec_node(0)->dir, "C:\\");
    // The FAT build knows the directory by its 8.3 name.
    EXPECT_STREQ(spec_node(1)->pattern, FAT_BUILD ? "C:\\SUB\\*.DOC" : "C:\\sub\\*.DOC");
    EXPECT_STREQ(spec_dir_of(1), FAT_BUILD ? "C:\\SUB" : "C:\\sub");
    EXPECT_STREQ(spec_dir_of(5), "");

    FileEntry e{};
    e.name = const_cast<char *>("A.DOC");
    e.spec_index = 1;
    EXPECT_STREQ(entry_path(&e, e.name), FAT_BUILD ? "C:\\SUB\\A.DOC" : "C:\\sub\\A.DOC");
    e.name = nullptr;
    EXPECT_STREQ(entry_path(&e, "A.DOC"), "");

    EXPECT_EQ(spec_add(0, "C:\\sub"), 0);
    EXPECT_EQ(spec_count(), 1);
    spec_clear();
    EXPECT_EQ(spec_count(), 0);
}

TEST(StrList, AppendsInOrderAndFrees)
{
    StrList list;
    strlist_init(&list);
    strlist_add(&list, "one");
    strlist_add(&list, "two");
    ASSERT_EQ(list.count, 2);
    EXPECT_STREQ(list.first->text, "one");
    EXPECT_STREQ(list.last->text, "two");
    EXPECT_EQ(list.first->next, list.last);
    strlist_free(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);
}

} // namespace
