// The directory scan: reads the files named by the SpecList into the EntryList (up to the
// *ENTRIES limit, with a progress box that Esc stops), keeps the listing in step with the
// current drive and directory, refreshes single entries after file operations, inserts new
// directories and compacts the list.
#pragma once

#include "filelist/entry.h"
#include "platform/dos.h"
#include "screen/listcode.h"
#include "screen/window.h"

#include <cstdint>
#include <string>

// Flags of scan_listing.
constexpr int SCAN_SORT = 0x02;        // apply the default sort afterwards
constexpr int SCAN_RESET_SPEC = 0x04;  // list "*.*" of the current directory
constexpr int SCAN_PROFILE = 0x20;     // re-read the profile afterwards when *PFREF is 1

// The progress box of a long listing.
struct ScanReadBox {
    Window window;
    bool drawn;
    uint32_t done;   // the counts shown, so that only a change is drawn
    uint32_t total;
    bool stopped;    // Esc was pressed: the search hands out what it has read
};

// The scan state.
struct ScanState {
    int16_t longest_name = 13;     // longest listed name, at least 13
    int64_t total_bytes = 0;       // sum of the listed sizes
    int16_t find_listing = 0;      // 1 while the list holds a disk-wide find result
    int16_t dir_changed = 0;       // set by CD once the current directory is not the listed one
    int32_t found = 0;             // entries the last listing's searches found, listed or not
    int16_t limit_reached = 0;     // 1 when the last listing stopped storing at *ENTRIES
    int16_t stopped = 0;           // 1 when Esc stopped the last listing's search
    std::string message;           // what the message line was told about the last listing
    int32_t next_free = 1;         // next free index of the listing being filled
    ScanReadBox read_box{};
};
extern ScanState scan_state;

// Removes the progress box when it is drawn and puts the scan state back to its start values.
void scan_reset_state();

// What the scan needs from the subsystems above it; each is null until they install their
// own.
struct ScanOps {
    void (*drive_changed)();  // the current drive changed: the old drive's tree is dropped
    void (*read_profile)();   // the listed directory's own profile is read (*PFREF 1)
};
extern ScanOps scan_ops;

// The message box of an archive listing that reaches the *ENTRIES capacity.
inline constexpr const char *SCAN_LIMIT_MESSAGE = "Directory entries exceed *ENTRIES limit of %d";

// Rebuilds the listing from the SpecList (flags above). A listing cut short by the limit or
// by Esc in its progress box shows what it holds and says so on the message line.
void scan_listing(int flags);

// Lists the files matching `path` as specification `index`; the names past the *ENTRIES
// limit are counted in `scan_state.found` but not stored. Returns 0, or 1 when some names
// lay past the limit.
[[nodiscard]] int scan_spec(int16_t index, const char *path);

// Lists specification `index` of the SpecList behind the last entry (the directory of its
// node is filled in). Returns the number of entries added; `last` and `live` grow by it.
// When the limit cut it short, `scan_state.limit_reached` is 1 and the message line says so.
// The array may move: pointers to entries taken before are stale afterwards.
int32_t scan_append_spec(int16_t index);

// The place (from 1) that the file `name` takes in a listing of the directory `dir`, in
// the order the directory search hands the names out; a name that differs only in case
// counts when no name is the same. 0 when the listing would not show it.
int32_t scan_position_of(const char *dir, const char *name);

// The message of a listing cut at the limit: `shown` of `found` entries and how to show more.
std::string scan_limit_text(int32_t shown, int32_t found);
// The message of a listing stopped with Esc after `read` entries.
std::string scan_stopped_text(int32_t read);

// The progress callback of a listing's directory searches: `done` of `total` entries read
// (total 0 while the names are still being read). Draws the progress box the first time and
// the counts when they change, and looks at the keyboard without waiting: Esc returns false,
// which stops the search with what it has read.
bool scan_read_progress(uint32_t done, uint32_t total);
// Removes the progress box when it is drawn (the screen under it comes back).
void scan_read_box_close();
// Brings the drive state up to date; `drive` is 1-based or 0 for the current drive.
// Returns nonzero when the current directory no longer is the listed one (the listed
// directory has then been updated) and the listing must be rebuilt.
int scan_sync_dir(int drive);

// Results of list_refresh_entry.
constexpr int REFRESH_UPDATED = 1;
constexpr int REFRESH_GONE = 0;       // the entry is MARK_REMOVED now
constexpr int REFRESH_NOT_DONE = -1;  // not a directory listing of the current directory

// Re-reads one entry from the disk. Returns REFRESH_UPDATED, REFRESH_GONE or
// REFRESH_NOT_DONE.
[[nodiscard]] int list_refresh_entry(int redraw, int32_t index, FileEntry *entry);

// Adds an entry for `path` just created in the listed directory; does nothing when the
// path lies elsewhere, is not found, is already listed or the list is full.
void list_insert_dir(int redraw, int16_t spec_index, const char *path);

// Keeps only the entries whose mark equals `mark`, moved to the front in their order and
// untagged. Returns TOP (redraw from the top).
ListCode list_keep_marked(int16_t mark);

// What scan_cur_drive and scan_file_mode return on failure.
constexpr int SCAN_NO_DRIVE = -1;
constexpr int SCAN_NO_MODE = -1;

// Platform wrappers: the current drive (0-based), selecting a drive (0-based; returns the
// OS/2 code) and the attributes of a path (SCAN_NO_MODE on failure).
[[nodiscard]] int scan_cur_drive();
[[nodiscard]] unsigned scan_select_drive(int drive);
[[nodiscard]] int scan_file_mode(const char *path);

// Starts a one-entry search with the build's own search call (the long-name search in
// the HPFS build, the 8.3 search in the FAT build). Returns the OS/2 code.
[[nodiscard]] uint16_t scan_find_first(const char *spec, HDir *hdir, uint16_t attr,
                                       FileFindBuf *buf);

// The untagged entry of a search result, named by `name` (a heap text or one of the name
// blocks), for specification `spec_index`.
FileEntry scan_entry_from(const FileFindBuf &buf, int16_t spec_index, char *name);
