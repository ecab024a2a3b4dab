// The entry store: the one EntryList of listed files, the SpecList of file specifications
// a directory listing is built from, and a plain list of strings for recursive walks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int16_t MARK_UNTAGGED = -1;
constexpr int16_t MARK_TAGGED = 1;
constexpr int16_t MARK_REMOVED = 0;

// What the list holds: a directory listing or the members of one archive kind.
constexpr int16_t LIST_MODE_DIRECTORY = 0;
constexpr int16_t LIST_MODE_ARC = 1;
constexpr int16_t LIST_MODE_ZIP = 2;
constexpr int16_t LIST_MODE_LZH = 3;
constexpr int16_t LIST_MODE_ZOO = 4;

// The longest command text an entry keeps.
constexpr size_t ENTRY_COMMAND_MAX = 124;

// One listed file, directory or archive member. `command` is a heap text owned by the
// entry (malloc'ed); `name` is either such a text or lies in the list's name blocks
// (entry_store_name), and only entry_release_texts and entry_set_name give it back. A
// removed slot has both null. The fields are ordered widest first so that the record has
// no padding: a listing holds one per file.
struct FileEntry {
    int64_t size;
    char *name;
    char *command;
    uint16_t time;       // packed FTIME of the last write
    uint16_t date;       // packed FDATE of the last write
    int16_t spec_index;
    uint8_t attr;
    int8_t mark;         // MARK_UNTAGGED, MARK_TAGGED or MARK_REMOVED
};
static_assert(sizeof(FileEntry) == 8 + 2 * sizeof(char *) + 8);

// The one array of entries. Indices 1 to `last` are the listing; 0 is never used. The
// array grows as a listing fills it, up to `capacity` (the *ENTRIES setting).
struct EntryList {
    int16_t mode;
    int32_t capacity;
    int32_t last;
    int32_t live;
    int32_t cursor;
    FileEntry *entries;
    FileEntry *current;
};

extern EntryList entry_list;

// True while the list shows the members of an archive rather than files on the disk: file
// operations on the disk refuse to run then.
inline bool list_in_archive()
{
    return entry_list.mode != LIST_MODE_DIRECTORY;
}

// Makes the list empty, allowing indices 1 to `capacity` (the array itself starts small
// and grows as entries are stored); entry 1 is left blank. Returns 1. When the array
// cannot be allocated it shows the fatal message box and ends the process with exit code 1.
int list_reset(int32_t capacity);

// Copies `entry` into slot `index`, growing the array when needed (which may move it: only
// the code that fills a listing stores this way). Returns 0, or 1 (nothing stored) when
// `index` is above the capacity or below 1, or the array cannot grow.
[[nodiscard]] int list_store(int32_t index, const FileEntry &entry);

// Makes room for indices up to `index` (at most the capacity) without storing anything, so
// that later stores up to there never move the array. Returns 0, or 1 when memory runs out.
[[nodiscard]] int list_reserve(int32_t index);

// Gives back the records past index `index` (never those stored), once a listing is
// complete, so that the growth's spare room costs nothing. Moves the array at most once.
void list_trim(int32_t index);

// The highest index a store can fill without moving the array.
int32_t list_room();

// Iteration: list_first starts at entry 1, list_next moves on; both return null past
// `last` (the cursor then stays where it was).
FileEntry *list_first();
FileEntry *list_next();

// Moves the cursor: how 0 to `value`, 1 by `value`, 2 to `last` + `value`. Returns the
// entry there, or null for any other `how` (nothing changes then) or an index outside
// the array.
FileEntry *list_seek(int how, int32_t value);

// Releases the array and every text it holds.
void list_free();

// A heap copy of `text` (malloc'ed, for FileEntry fields), or null when memory runs out
// or `text` is null.
char *entry_copy_text(const char *text);

// Frees an entry's name and command and sets both to null.
void entry_release_texts(FileEntry *entry);

// A copy of `text` in the list's name blocks, which hold the names of a listing packed one
// after another and are freed as a whole by the next list_reset or list_free; null when
// memory runs out or `text` is null. Names of a large listing cost their bytes and no heap
// block each.
char *entry_store_name(const char *text);

// Gives the entry's name back and makes it a copy of `text` in the name blocks. Returns
// false, leaving the name as it was, when memory runs out.
[[nodiscard]] bool entry_set_name(FileEntry *entry, const char *text);

// One file specification of the current listing.
struct SpecNode {
    int16_t kind;      // 0 directory; an archive's ListMode on the head of an archive list
    char *pattern;     // bare name pattern, or absolute directory joined with it
    char *dir;         // absolute directory as path_split returns it
    SpecNode *next;
};

// A block of the packed names of a listing.
struct NameBlock {
    char *data;
    size_t size;
};

// The store behind the entry list and the SpecList.
struct EntryStore {
    SpecNode *spec_head = nullptr;        // the SpecList
    // The member path of the archive listing that spec_dir_of reads in archive mode: the
    // archive reader points it at its current member-path buffer (null when none).
    const char *spec_member_path = nullptr;
    // Records allocated, and the highest slot ever stored since the last reset: a reset
    // frees the texts up to there even when a filler stopped before it set `last`.
    int32_t allocated = 0;
    int32_t stored_high = 0;
    // The name blocks in address order, so that a name can be told apart from a heap text;
    // the last one filled, and how much of it is used.
    std::vector<NameBlock> name_blocks;
    NameBlock name_current{};
    size_t name_used = 0;
};
extern EntryStore entry_store;

// Frees the entry list, its names and the SpecList, and puts both records back to their
// start values.
void entry_reset_state();

// No specification: what spec_add_dir returns when it adds none.
constexpr int16_t SPEC_NONE = -1;

// Adds a specification: `how` 0 clears the list first, 1 appends. Returns the position
// (from 0) of the new node, or 0 without adding anything when `text` is empty or `how`
// is neither 0 nor 1.
int16_t spec_add(int how, const char *text);

// Appends the specification of every file of `dir`, an absolute directory as the disk spells
// it, without reading the disk (for listings whose directories were just read). Returns the
// position of the new node, or SPEC_NONE when memory runs out or the list holds 32,767 nodes.
[[nodiscard]] int16_t spec_add_dir(const char *dir);

// Frees every node and both of its texts; the list is then empty.
void spec_clear();

// Number of filled nodes of the SpecList.
int16_t spec_count();

// Node at `index` (from 0), or null.
SpecNode *spec_node(int16_t index);

// The directory to show for specification `index` (a static buffer): empty when there is
// no such node; for an archive listing, the directory part of the current member path.
const char *spec_dir_of(int16_t index);

// path_join(spec_dir_of(entry.spec_index), name) in a static buffer; empty when the
// entry's name is null.
const char *entry_path(const FileEntry *entry, const char *name);

// A plain singly linked list of heap strings.
struct StrNode {
    StrNode *next;
    char *text;
};
struct StrList {
    StrNode *first;
    StrNode *last;
    int32_t count;
};

void strlist_init(StrList *list);
// Appends a copy of `text`; returns the node, or null (nothing added) when memory runs out.
StrNode *strlist_add(StrList *list, const char *text);
// Frees every node and text and zeroes the header.
void strlist_free(StrList *list);
