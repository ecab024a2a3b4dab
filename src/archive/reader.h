// The four archive directory readers (ARC, ZIP, LZH, ZOO) behind one contract: an open step
// that yields the first member of the listed level and a next step for each further one.
// Only headers are read; compressed data is skipped by offset. Every offset, size and length
// taken from the archive is checked against the file and the header before it is used.
#pragma once

#include "base/bytes.h"   // le_u16/le_u32/le_u64 for the header fields
#include "base/errtext.h"
#include "filelist/entry.h"
#include "platform/dos.h"
#include "screen/progress.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// Archive kinds are the ListMode values 1 to 4.
constexpr int ARC_KIND_ARC = LIST_MODE_ARC;
constexpr int ARC_KIND_ZIP = LIST_MODE_ZIP;
constexpr int ARC_KIND_LZH = LIST_MODE_LZH;
constexpr int ARC_KIND_ZOO = LIST_MODE_ZOO;

// The longest in-archive path pattern and entry name kept.
constexpr size_t ARC_PATH_MAX = 255;

// Where a reader reads from: an open file (read by offset, so skipping costs nothing) or a
// byte buffer (tests and fuzzing). Counts the bytes it delivers.
struct ArcSource {
    int file = CRT_NO_FILE;         // open file, or CRT_NO_FILE
    const uint8_t *data = nullptr;  // the buffer of a memory source
    bool as_file = false;           // the buffer is read the way a file is (windows, tail)
    int64_t size = 0;               // archive length
    uint64_t bytes_read = 0;        // bytes taken from the file or buffer so far
    // A read-ahead window for sequential walks (the ZIP central directory).
    std::vector<uint8_t> window;
    int64_t window_at = 0;
    size_t window_len = 0;
    // The file's tail once read (the ZIP end records): reads inside it are served from it,
    // and read-ahead stops in front of it, so no byte is read twice.
    std::vector<uint8_t> tail;
    int64_t tail_at = 0;
};

// Reads n bytes at `offset` exactly: returns false (nothing usable) when fewer are there.
// `ahead` lets a file source read up to that many bytes at once for the reads that follow.
[[nodiscard]] bool arc_source_read(ArcSource &src, int64_t offset, void *buf, size_t n,
                                   size_t ahead = 0);

// Subdirectories already listed at the current level, in order, looked up without regard to
// letter case.
struct ArcSeenDirs {
    std::vector<std::string> names;
    std::unordered_set<std::string> folded;
};
// 1 when `name` was listed already, else 0.
int arc_seen_lookup(const char *name);
void arc_seen_add(const char *name);
void arc_seen_clear();

// State of the active reader. Each kind keeps its own archive name; one reader is active at
// a time.
struct ArcReaderState {
    char name[256];            // the archive's path, set by arc_scan (empty: none)
    bool open;                 // the source is open
    ArcSource src;
    int64_t pos;               // offset of the next header
    int64_t end;               // ZIP: end of the central directory
    std::string path;          // the current member's path: '\' and levels split by '\'
};

// The reader contract. An open step returns 0 with the first member in `entry`, or -8 (the
// archive cannot be opened), -1 (no memory), -20 (bad archive header) or -19 (no first
// member); on failure the archive is closed. It stores `pattern` as arc_path. A next step
// returns 0 with the next member, 1 at the end (or Esc; the archive is then closed), or -19
// when the reader has no archive.
[[nodiscard]] int arc_open_arc(FileEntry *entry, const char *pattern);
[[nodiscard]] int arc_open_zip(FileEntry *entry, const char *pattern);
[[nodiscard]] int arc_open_lzh(FileEntry *entry, const char *pattern);
[[nodiscard]] int arc_open_zoo(FileEntry *entry, const char *pattern);
[[nodiscard]] int arc_next_arc(FileEntry *entry);
[[nodiscard]] int arc_next_zip(FileEntry *entry);
[[nodiscard]] int arc_next_lzh(FileEntry *entry);
[[nodiscard]] int arc_next_zoo(FileEntry *entry);

// The open and next steps of a kind (1 to 4), or null.
using ArcOpenStep = int (*)(FileEntry *, const char *);
using ArcNextStep = int (*)(FileEntry *);
ArcOpenStep arc_open_step(int kind);
ArcNextStep arc_next_step(int kind);

// Sets the archive a kind's reader opens: a path, or a byte buffer (kept by the caller
// until the reader is closed). A null path and buffer leave the reader without an archive.
void arc_reader_set_name(int kind, const char *path);
void arc_reader_set_buffer(int kind, const uint8_t *data, size_t size);
// Opens the kind's archive (its buffer, or its file read-only). Returns 0, or -8 when there
// is none or it is no regular file that can be read.
[[nodiscard]] int arc_reader_open(int kind);
// Closes the kind's reader (if open) and empties the seen directories.
void arc_reader_close(int kind);
// What every open step does around its format: stores `pattern` as arc_path, opens the
// kind's archive, runs `check` on it (null: none; it returns 0 or the step's failure) and
// reads the first member with `next`. Returns as an open step does, closed on failure.
[[nodiscard]] int arc_open_first(int kind, FileEntry *entry, const char *pattern,
                                 int (*check)(ArcReaderState &), int (*next)(FileEntry *));
// Bytes the kind's reader took from its archive since it was opened.
uint64_t arc_reader_bytes(int kind);

// The common step of the ZIP, LZH and ZOO readers for the member path in
// arc_readers[kind].path: 0 entry made, 2 skip this member, 1 Esc (end). The reader has set
// the entry's attribute, date, time and size. Members of other levels are counted in the
// progress box unless `count_skipped` is false (the ARC reader).
[[nodiscard]] int arc_member_entry(int kind, FileEntry *entry, bool count_skipped = true);

// Fills the member fields every reader sets: name copied (a heap text), mark, spec index
// and command 0. Returns false when memory runs out.
[[nodiscard]] bool arc_fill_entry(FileEntry *entry, uint8_t attr, uint16_t date, uint16_t time,
                                  int64_t size, const char *name);

// The end of a member list: closes the reader and returns 1.
[[nodiscard]] inline int arc_reader_end(int kind)
{
    arc_reader_close(kind);
    return 1;
}

// Where every next step starts: ERR_BAD_ARCHIVE when the reader has no archive, 1 when its list
// has ended (the source is closed), 0 when it reads on.
[[nodiscard]] inline int arc_reader_ready(const ArcReaderState &st)
{
    if (!st.name[0])
        return ERR_BAD_ARCHIVE;
    return st.open ? 0 : 1;
}

// How a stored member name becomes text.
enum class ArcNameText {
    UTF8,   // UTF-8 as stored: a ZIP name flagged UTF-8 or taken from its Unicode Path field
    GUESS,  // UTF-8 when the bytes are valid UTF-8, else code page 437 converted to UTF-8
};

// How the parts of a stored name that would lead out of the archive's levels are listed:
// the root of an absolute name, "." and "..". Each is a level of its own inside the archive.
inline constexpr char ARC_MARK_ROOT[] = "</>";
inline constexpr char ARC_MARK_DOT[] = "<.>";
inline constexpr char ARC_MARK_DOTDOT[] = "<..>";

// Sets the reader's member path to '\' and the stored name (n bytes, cut at a NUL) with
// each separator byte of `separators` turned into '\' and runs of them made one, then
// makes it UTF-8 text as `text` says. Separators are taken from the stored bytes, so a
// code page 437 name splits as it was stored (0xFF between LZH levels stays a separator).
// The root of an absolute name, "." and ".." become levels of their marked names.
void arc_set_path(int kind, const uint8_t *stored, size_t n, const char *separators,
                  ArcNameText text);

// One member as the buffer entry point reports it.
struct ArcMember {
    std::string name;
    uint8_t attr;
    uint16_t date;
    uint16_t time;
    int64_t size;
};

// Reads the members of the level `pattern` of an archive of kind `kind` held in a buffer
// (the fuzz entry point). Returns the open step's result (0 or negative); `out` receives the
// members found. Touches neither the screen nor the list.
[[nodiscard]] int arc_read_buffer(int kind, const uint8_t *data, size_t size, const char *pattern,
                                  std::vector<ArcMember> &out);

// The archive module's state: the listed archive and level, and the readers behind them.
struct ArcState {
    // The full path of the listed archive; empty when none is listed.
    char arc_file[256] = "";
    // The in-archive pattern of the listed level: "\*.*" at the top, "\DIR\*.*" one level
    // down.
    char arc_path[256] = "\\*.*";
    // One reader per kind (1 to 4); one of them is active at a time.
    ArcReaderState arc_readers[5] = {};
    // Subdirectories already listed at the current level.
    ArcSeenDirs arc_seen_dirs;
    // Counts a member in the progress box (attribute); 1 ends the list. The buffer entry
    // point leaves it null (nothing counted).
    int (*count)(uint8_t attr) = progress_count;
    // The buffer of the reader set to read from memory, per kind.
    const uint8_t *reader_buffer[5] = {};
    size_t reader_buffer_size[5] = {};
    // Set, the buffer entry point reads its buffer through the same windows as a file, so
    // that tests and fuzzing reach that code too (the members must come out the same).
    bool arc_buffer_as_file = false;
};
extern ArcState arc;

// Closes every reader and puts the archive module back to its start state.
void arc_reset_state();
