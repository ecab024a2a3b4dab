// The entry store: one array of FileEntry records reused by every listing, the SpecList
// of the current listing's file specifications, and the string list of recursive walks.
#include "filelist/entry.h"

#include "filelist/path.h"
#include "platform/dos.h"
#include "screen/message.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

EntryList entry_list = {};
EntryStore entry_store;

// Color slots of the fatal message box ("Messages" on a "Shadow" shadow).
static constexpr int16_t BOX_COLOR = 38;
static constexpr int16_t BOX_SHADOW = 37;

// The array a reset starts from: small listings never allocate more, and a reset after a
// large one gives the memory back.
static constexpr int32_t INITIAL_RECORDS = 256;

// Records beyond the capacity: index 0, and the slots past `last` that readers may look at.
static constexpr int32_t SPARE_RECORDS = 3;

char *entry_copy_text(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// ---- Name blocks ----

namespace {

// A block holds many names; a name too long for a fresh one gets a block of its own.
constexpr size_t NAME_BLOCK_SIZE = 64 * 1024;

// Orders addresses against the blocks' starts (std::less orders any two pointers).
bool starts_after(const char *p, const NameBlock &b)
{
    return std::less<const char *>()(p, b.data);
}

bool in_name_blocks(const char *p)
{
    if (!p || entry_store.name_blocks.empty())
        return false;
    auto after = std::upper_bound(entry_store.name_blocks.begin(), entry_store.name_blocks.end(), p,
                                  starts_after);
    if (after == entry_store.name_blocks.begin())
        return false;
    const NameBlock &b = *(after - 1);
    return std::less<const char *>()(p, b.data + b.size);
}

char *new_name_block(size_t size)
{
    auto *data = static_cast<char *>(std::malloc(size));
    if (!data)
        return nullptr;
    NameBlock block{data, size};
    auto at = std::upper_bound(entry_store.name_blocks.begin(), entry_store.name_blocks.end(), data,
                               starts_after);
    entry_store.name_blocks.insert(at, block);
    return data;
}

void free_name_blocks()
{
    for (const NameBlock &b : entry_store.name_blocks)
        std::free(b.data);
    entry_store.name_blocks.clear();
    entry_store.name_blocks.shrink_to_fit();
    entry_store.name_current = NameBlock{};
    entry_store.name_used = 0;
}

}  // namespace

char *entry_store_name(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char *at = nullptr;
    if (entry_store.name_current.data &&
        entry_store.name_current.size - entry_store.name_used >= n) {
        at = entry_store.name_current.data + entry_store.name_used;
        entry_store.name_used += n;
    } else if (n > NAME_BLOCK_SIZE / 4) {
        at = new_name_block(n);
    } else if (char *block = new_name_block(NAME_BLOCK_SIZE)) {
        entry_store.name_current = NameBlock{block, NAME_BLOCK_SIZE};
        entry_store.name_used = n;
        at = block;
    }
    if (at)
        std::memcpy(at, text, n);
    return at;
}

bool entry_set_name(FileEntry *entry, const char *text)
{
    char *name = entry_store_name(text);
    if (!name)
        return false;
    // A name in the blocks stays there until they go; a heap name is freed now.
    if (!in_name_blocks(entry->name))
        std::free(entry->name);
    entry->name = name;
    return true;
}

void entry_release_texts(FileEntry *entry)
{
    if (!in_name_blocks(entry->name))
        std::free(entry->name);
    std::free(entry->command);
    entry->name = nullptr;
    entry->command = nullptr;
}

// Grows the array to `records` records (new ones zeroed). Returns false when memory runs out;
// the array is then unchanged.
static bool grow_to(int32_t records)
{
    EntryList &l = entry_list;
    if (records <= entry_store.allocated)
        return true;
    size_t bytes = static_cast<size_t>(records) * sizeof(FileEntry);
    auto *grown = static_cast<FileEntry *>(std::realloc(l.entries, bytes));
    if (!grown)
        return false;
    std::memset(grown + entry_store.allocated, 0,
                static_cast<size_t>(records - entry_store.allocated) * sizeof(FileEntry));
    if (l.current)
        l.current = grown + (l.current - l.entries);
    l.entries = grown;
    entry_store.allocated = records;
    return true;
}

int list_reset(int32_t capacity)
{
    if (capacity < 1)
        capacity = 1;
    EntryList &l = entry_list;
    if (l.entries) {
        int32_t high = l.last > entry_store.stored_high ? l.last : entry_store.stored_high;
        // Entry 1 of an empty list may hold a command typed into its row.
        if (high < 1)
            high = 1;
        for (int32_t i = 1; i <= high && i < entry_store.allocated; ++i)
            entry_release_texts(&l.entries[i]);
    }
    free_name_blocks();
    int32_t start = std::min(capacity, INITIAL_RECORDS) + SPARE_RECORDS;
    if (!l.entries) {
        l.entries = static_cast<FileEntry *>(std::calloc(static_cast<size_t>(start), sizeof(FileEntry)));
        entry_store.allocated = l.entries ? start : 0;
    } else if (entry_store.allocated > start) {
        // A shrink keeps the array where it is as a rule: a command run that lists again
        // may still hold an entry of it.
        size_t bytes = static_cast<size_t>(start) * sizeof(FileEntry);
        if (auto *shrunk = static_cast<FileEntry *>(std::realloc(l.entries, bytes))) {
            l.entries = shrunk;
            entry_store.allocated = start;
        }
    } else if (!grow_to(start)) {
        std::free(l.entries);
        l.entries = nullptr;
        entry_store.allocated = 0;
    }
    if (!l.entries) {
        msg_box(3, BOX_COLOR, BOX_SHADOW, "FATAL ERROR : Insufficent memory!");
        std::exit(1);
    }
    entry_store.stored_high = 0;
    l.mode = LIST_MODE_DIRECTORY;
    l.capacity = capacity;
    l.last = 1;
    l.live = 0;
    l.cursor = 0;
    l.current = &l.entries[1];
    std::memset(&l.entries[1], 0, sizeof(FileEntry));
    return 1;
}

int list_reserve(int32_t index)
{
    EntryList &l = entry_list;
    if (!l.entries)
        return 1;
    index = std::min(index, l.capacity);
    if (index + SPARE_RECORDS <= entry_store.allocated)
        return 0;
    // Half as much again each time: a listing of n entries copies about 3n records in all.
    int64_t want = std::max<int64_t>(index, static_cast<int64_t>(entry_store.allocated) * 3 / 2);
    want = std::min<int64_t>(want, l.capacity);
    return grow_to(static_cast<int32_t>(want) + SPARE_RECORDS) ? 0 : 1;
}

void list_trim(int32_t index)
{
    EntryList &l = entry_list;
    if (!l.entries)
        return;
    int32_t keep = std::max({index, entry_store.stored_high, l.last, 1});
    keep = std::min(keep, l.capacity) + SPARE_RECORDS;
    if (keep >= entry_store.allocated)
        return;
    size_t bytes = static_cast<size_t>(keep) * sizeof(FileEntry);
    auto *trimmed = static_cast<FileEntry *>(std::realloc(l.entries, bytes));
    if (!trimmed)
        return;  // the larger array stays, which is no harm
    if (l.current)
        l.current = trimmed + std::min<ptrdiff_t>(l.current - l.entries, keep - 1);
    l.entries = trimmed;
    entry_store.allocated = keep;
}

int32_t list_room()
{
    return entry_store.allocated > SPARE_RECORDS
               ? std::min(entry_store.allocated - SPARE_RECORDS, entry_list.capacity)
               : 0;
}

int list_store(int32_t index, const FileEntry &entry)
{
    EntryList &l = entry_list;
    if (!l.entries || index < 1 || index > l.capacity)
        return 1;
    if (index > list_room() && list_reserve(index) != 0)
        return 1;
    l.entries[index] = entry;
    if (index > entry_store.stored_high)
        entry_store.stored_high = index;
    return 0;
}

FileEntry *list_first()
{
    entry_list.cursor = 0;
    return list_next();
}

FileEntry *list_next()
{
    EntryList &l = entry_list;
    if (!l.entries || l.cursor + 1 > l.last)
        return nullptr;
    ++l.cursor;
    l.current = &l.entries[l.cursor];
    return l.current;
}

FileEntry *list_seek(int how, int32_t value)
{
    EntryList &l = entry_list;
    int64_t at;
    switch (how) {
    case 0: at = value; break;
    case 1: at = static_cast<int64_t>(l.cursor) + value; break;
    case 2: at = static_cast<int64_t>(l.last) + value; break;
    default: return nullptr;
    }
    // Callers pass indices from 1 to `last`; anything outside the array is refused
    // rather than read.
    if (!l.entries || at < 0 || at >= entry_store.allocated)
        return nullptr;
    l.cursor = static_cast<int32_t>(at);
    l.current = &l.entries[at];
    return l.current;
}

void list_free()
{
    EntryList &l = entry_list;
    if (l.entries) {
        for (int32_t i = 1; i < entry_store.allocated; ++i)
            entry_release_texts(&l.entries[i]);
        std::free(l.entries);
    }
    free_name_blocks();
    l = EntryList{};
    entry_store.allocated = 0;
    entry_store.stored_high = 0;
}

// ---- SpecList ----

void spec_clear()
{
    for (SpecNode *node = entry_store.spec_head; node;) {
        SpecNode *next = node->next;
        std::free(node->pattern);
        std::free(node->dir);
        std::free(node);
        node = next;
    }
    entry_store.spec_head = nullptr;
}

// Stores copies of `pattern` and `dir` in the first node without a pattern, growing the
// list by one node when needed. Returns the node's position, or -1 when memory runs out.
static int16_t spec_store(const char *pattern, const char *dir)
{
    char *pattern_copy = entry_copy_text(pattern);
    char *dir_copy = entry_copy_text(dir);
    if (!entry_store.spec_head)
        entry_store.spec_head = static_cast<SpecNode *>(std::calloc(1, sizeof(SpecNode)));
    int16_t index = 0;
    SpecNode *node = entry_store.spec_head;
    while (node && node->pattern) {
        if (!node->next)
            node->next = static_cast<SpecNode *>(std::calloc(1, sizeof(SpecNode)));
        node = node->next;
        ++index;
    }
    // An entry names its specification with 16 bits: a list of that many takes no more.
    if (!node || !pattern_copy || !dir_copy || index == INT16_MAX) {
        std::free(pattern_copy);
        std::free(dir_copy);
        return SPEC_NONE;
    }
    node->kind = 0;
    node->pattern = pattern_copy;
    std::free(node->dir);
    node->dir = dir_copy;
    return index;
}

int16_t spec_add(int how, const char *text)
{
    if (!text || !*text || (how != 0 && how != 1))
        return 0;
    if (how == 0)
        spec_clear();

    char work[PATH_BUF], cur[PATH_BUF], dir[PATH_BUF], name[PATH_BUF], joined[SPEC_BUF];
    copy_bounded(sizeof work, text, work);
    // A drive that is not there still gives the parts; its listing then shows nothing.
    static_cast<void>(path_split_unprobed(work, cur, dir, name)); // parts in any case
    const char *pattern = name;
    if (std::strcmp(dir, cur) != 0) {
        static_cast<void>(path_join_spec(dir, name, joined)); // too long: empty, lists nothing
        pattern = joined;
    }
    int16_t index = spec_store(pattern, dir);
    return index < 0 ? 0 : index;
}

int16_t spec_add_dir(const char *dir)
{
    char pattern[SPEC_BUF];
    if (!dir || !*dir || path_join_spec(dir, "*.*", pattern) != 0)
        return SPEC_NONE;
    return spec_store(pattern, dir);
}

int16_t spec_count()
{
    int16_t n = 0;
    for (SpecNode *node = entry_store.spec_head; node && node->pattern; node = node->next)
        ++n;
    return n;
}

SpecNode *spec_node(int16_t index)
{
    SpecNode *node = entry_store.spec_head;
    for (int16_t i = 0; node && i < index; ++i)
        node = node->next;
    return index >= 0 ? node : nullptr;
}

const char *spec_dir_of(int16_t index)
{
    static char buf[PATH_BUF];
    buf[0] = '\0';
    SpecNode *node = spec_node(index);
    if (!node)
        return buf;
    if (entry_store.spec_head->kind == 0) {
        copy_bounded(sizeof buf, node->dir, buf);
        return buf;
    }
    // An archive listing: the directory of the current member path, which holds a flag
    // character before the path of a member that has the 0x20 attribute.
    const char *member = entry_store.spec_member_path;
    if (!member || !member[0] || member[1] == '*')
        return buf;
    const FileEntry *cur = entry_list.current;
    const char *from = (cur && (cur->attr & 0x20)) ? member + 1 : member;
    dir_of(from, buf);
    return buf;
}

const char *entry_path(const FileEntry *entry, const char *name)
{
    static char buf[PATH_BUF];
    buf[0] = '\0';
    if (!entry || !entry->name || !name)
        return buf;
    char dir[PATH_BUF];
    copy_bounded(sizeof dir, spec_dir_of(entry->spec_index), dir);
    static_cast<void>(path_join(dir, name, buf)); // too long: empty, never a cut path
    return buf;
}

// ---- StrList ----

void strlist_init(StrList *list)
{
    *list = StrList{};
}

StrNode *strlist_add(StrList *list, const char *text)
{
    auto *node = static_cast<StrNode *>(std::calloc(1, sizeof(StrNode)));
    char *copy = entry_copy_text(text ? text : "");
    if (!node || !copy) {
        std::free(node);
        std::free(copy);
        return nullptr;
    }
    node->text = copy;
    if (list->last)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    ++list->count;
    return node;
}

void strlist_free(StrList *list)
{
    for (StrNode *node = list->first; node;) {
        StrNode *next = node->next;
        std::free(node->text);
        std::free(node);
        node = next;
    }
    strlist_init(list);
}

void entry_reset_state()
{
    list_free();
    spec_clear();
    entry_list = {};
    entry_store = {};
}
