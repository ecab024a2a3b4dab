// The DOSCALLS services on a POSIX host: drives mapped onto host directories, backslash
// paths resolved without regard to case, OS/2 directory search, attribute bytes, packed
// dates, copies, moves and the C run-time file calls. Everything above the platform layer
// sees only OS/2 semantics through this header. Text is UTF-8: names, paths, environment
// values and labels pass between the host and the program byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/utext.h"

// OS/2 return codes used by the program.
constexpr uint16_t NO_ERROR = 0;
constexpr uint16_t ERROR_INVALID_FUNCTION = 1;
constexpr uint16_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint16_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint16_t ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr uint16_t ERROR_ACCESS_DENIED = 5;
constexpr uint16_t ERROR_INVALID_HANDLE = 6;
constexpr uint16_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint16_t ERROR_INVALID_DRIVE = 15;
constexpr uint16_t ERROR_CURRENT_DIRECTORY = 16;
constexpr uint16_t ERROR_NOT_SAME_DEVICE = 17;
constexpr uint16_t ERROR_NO_MORE_FILES = 18;
constexpr uint16_t ERROR_WRITE_PROTECT = 19;
constexpr uint16_t ERROR_NOT_READY = 21;
constexpr uint16_t ERROR_WRITE_FAULT = 29;
constexpr uint16_t ERROR_READ_FAULT = 30;
constexpr uint16_t ERROR_GEN_FAILURE = 31;
constexpr uint16_t ERROR_SHARING_VIOLATION = 32;
constexpr uint16_t ERROR_FILE_EXISTS = 80;
constexpr uint16_t ERROR_CANNOT_MAKE = 82;
constexpr uint16_t ERROR_INVALID_PARAMETER = 87;
constexpr uint16_t ERROR_INTERRUPT = 95;
constexpr uint16_t ERROR_DRIVE_LOCKED = 108;
constexpr uint16_t ERROR_OPEN_FAILED = 110;
constexpr uint16_t ERROR_BUFFER_OVERFLOW = 111;
constexpr uint16_t ERROR_DISK_FULL = 112;
constexpr uint16_t ERROR_INVALID_NAME = 123;
constexpr uint16_t ERROR_INVALID_LEVEL = 124;
constexpr uint16_t ERROR_NO_VOLUME_LABEL = 125;
constexpr uint16_t ERROR_DIR_NOT_EMPTY = 145;
constexpr uint16_t ERROR_PATH_BUSY = 148;
constexpr uint16_t ERROR_ALREADY_EXISTS = 183;
constexpr uint16_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr uint16_t ERROR_DIRECTORY = 267;
constexpr uint16_t ERROR_EAS_NOT_SUPPORTED = 282;

// Attribute bits of a file as OS/2 reports them.
constexpr uint16_t FILE_NORMAL = 0x00;
constexpr uint16_t FILE_READONLY = 0x01;
constexpr uint16_t FILE_HIDDEN = 0x02;
constexpr uint16_t FILE_SYSTEM = 0x04;
constexpr uint16_t FILE_VOLUME = 0x08;
constexpr uint16_t FILE_DIRECTORY = 0x10;
constexpr uint16_t FILE_ARCHIVED = 0x20;

// Search handles: the one system handle, or a request for a new one.
using HDir = uint16_t;
constexpr HDir HDIR_SYSTEM = 1;
constexpr HDir HDIR_CREATE = 0xFFFF;

// Internal paths hold at most this many characters (plus the terminating NUL).
constexpr size_t PATH_MAX_LEN = 255;
constexpr size_t PATH_BUF = 256;
// A search specification is a directory within that limit, a backslash and a name pattern:
// the pattern alone may take it past the limit, so it is held in a buffer of this size.
constexpr size_t SPEC_BUF = 2 * PATH_BUF;

// Packed FDATE (bits 0-4 day, 5-8 month, 9-15 years since 1980) and FTIME (bits 0-4
// two-second units, 5-10 minutes, 11-15 hours).
constexpr uint16_t fdate_pack(int year, int month, int day)
{
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint16_t ftime_pack(int hour, int minute, int second)
{
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}
constexpr int fdate_year(uint16_t d) { return 1980 + (d >> 9); }
constexpr int fdate_month(uint16_t d) { return (d >> 5) & 0x0F; }
constexpr int fdate_day(uint16_t d) { return d & 0x1F; }
constexpr int ftime_hour(uint16_t t) { return t >> 11; }
constexpr int ftime_minute(uint16_t t) { return (t >> 5) & 0x3F; }
constexpr int ftime_second(uint16_t t) { return (t & 0x1F) * 2; }

// One search result (information level 1). Sizes are 64-bit on this platform.
struct FileFindBuf {
    uint16_t fdateCreation;
    uint16_t ftimeCreation;
    uint16_t fdateLastAccess;
    uint16_t ftimeLastAccess;
    uint16_t fdateLastWrite;
    uint16_t ftimeLastWrite;
    int64_t cbFile;
    int64_t cbFileAlloc;
    uint16_t attrFile;
    uint8_t cchName;
    char achName[PATH_BUF];
};

// File information of an open file (DosQFileInfo and DosSetFileInfo, level 1).
struct FileStatus {
    uint16_t fdateCreation;
    uint16_t ftimeCreation;
    uint16_t fdateLastAccess;
    uint16_t ftimeLastAccess;
    uint16_t fdateLastWrite;
    uint16_t ftimeLastWrite;
    int64_t cbFile;
    int64_t cbFileAlloc;
    uint16_t attrFile;
};

// Allocation data of a drive (DosQFSInfo level 1). Unit counts are 64-bit here.
struct FsAllocate {
    uint32_t idFileSystem;
    uint32_t cSectorUnit;
    uint64_t cUnit;
    uint64_t cUnitAvail;
    uint16_t cbSector;
};

// Volume data of a drive (DosQFSInfo level 2): the label is at most 12 characters.
struct FsInfo {
    uint16_t fdateCreation;
    uint16_t ftimeCreation;
    uint8_t cchVolLabel;
    char szVolLabel[13];
};

// Size of the attachment buffer DosQFSAttach fills at level 3: item type (2 bytes), device
// name length (2), device name and NUL, driver name length (2), driver name and NUL.
constexpr uint16_t FSQBUFFER_SIZE = 80;

// ---- Drives, paths and the current directory ----

// Reads MERVO_DRIVES (or takes `spec` when it is not null) and sets up the drive map and the
// current drive and directories from the process's working directory; an unset variable
// means C: on "/". Returns 0; 1 when an entry of the map was malformed (the well-formed
// ones are kept) or a drive's root is no directory that can be listed; 2 when no drive is
// usable: no entry well formed (an empty value too, the map is then C: on "/", which the
// caller should not use) or no root that can be listed.
[[nodiscard]] int dos_init(const char *spec = nullptr);

// The malformed entries of the map of the last dos_init, in their order, each once (the
// host's bytes, as given).
const std::vector<std::string> &dos_drive_map_rejects();

// A mapped drive whose root cannot be listed: its entry as given, and why
// (ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY for a root that is no directory, ERROR_ACCESS_DENIED
// and the like).
struct DosDriveProblem {
    std::string entry;
    uint16_t rc;
};
// The drives of the last dos_init whose roots cannot be listed, from A: on.
const std::vector<DosDriveProblem> &dos_drive_map_unready();

// True when the host path (UTF-8, as typed) names an existing entry, whether or not a
// drive holds it.
bool dos_host_exists(const char *host);

// Host root directory of a drive (0 = A), or an empty string when the drive is not mapped.
std::string dos_drive_root(int drive);

// While on, a name looked up without regard to case reads its directory's names once and
// answers later look-ups in the same directory from them (the start-up looks for its files
// in the same directories one after another). Each call forgets the names kept so far.
void dos_share_dir_reads(bool on);
// Forgets the names kept while sharing is on: called after the program wrote to a directory
// or waited for the user, as a directory may have changed since.
void dos_forget_dir_reads();

// Turns an internal path into a host path, resolving each existing component without regard
// to case. Returns 0, or an OS/2 code (3 path not found, 15 invalid drive, 206 too long).
// The last component need not exist; it is then kept as typed.
[[nodiscard]] uint16_t dos_host_path(const char *path, std::string &host);

// Turns a host path into an internal one through the drive whose root is its longest prefix.
// Returns 0, ERROR_PATH_NOT_FOUND when no drive holds it, or 206 when it is too long.
[[nodiscard]] uint16_t dos_internal_path(const std::string &host, std::string &path);

// The internal path of the file that the symbolic link at internal path `path` ends on,
// through every link of a chain; `path` itself when it is no link (or missing). Empty when
// the chain is broken or loops, or its end cannot be reached through a drive.
std::string dos_link_target(const char *path);

// Full-path resolution: absolute against the current drive and directory, "." and ".."
// folded, existing components spelled as stored. Returns 0 or an OS/2 code.
[[nodiscard]] uint16_t dos_full_path(const char *path, char *out, size_t out_size);

// Current drive, 1-based (A = 1), and a bit map of the mapped drives (bit 0 = A).
[[nodiscard]] uint16_t dos_q_cur_disk(uint16_t *drive, uint32_t *drive_map);

// Makes a drive (1-based) current; the process's working directory follows.
[[nodiscard]] uint16_t dos_select_disk(uint16_t drive);

// Current directory of a drive (0 = current, 1 = A) without drive and leading backslash,
// as OS/2 returns it ("" at the root). `len` is the buffer size on entry.
[[nodiscard]] uint16_t dos_q_cur_dir(uint16_t drive, char *buf, uint16_t *len);

// Changes the current directory of the drive the path names (or the current drive).
[[nodiscard]] uint16_t dos_ch_dir(const char *path);
[[nodiscard]] uint16_t dos_mk_dir(const char *path);
[[nodiscard]] uint16_t dos_rm_dir(const char *path);

// ---- Directory search ----

// Starts a search. HPFS form (names as stored). `*count` entries are asked for on entry and
// the number found is returned in it. A wildcard pattern may take `spec` past the path limit
// (up to SPEC_BUF - 1 characters) as long as its directory is within it. Returns 0, 2, 3, 18
// (nothing matched), 206 (the directory is too long) ...
[[nodiscard]] uint16_t dos_find_first2(const char *spec, HDir *hdir, uint16_t attr,
                                       FileFindBuf *buf, uint16_t *count, uint16_t level);
// FAT form: the same search, but every name is returned as its upper-case 8.3 name or alias.
[[nodiscard]] uint16_t dos_find_first(const char *spec, HDir *hdir, uint16_t attr,
                                      FileFindBuf *buf, uint16_t *count);
[[nodiscard]] uint16_t dos_find_next(HDir hdir, FileFindBuf *buf, uint16_t *count);
[[nodiscard]] uint16_t dos_find_close(HDir hdir);

// Told how a long directory search goes: `done` of `total` entries read so far (total 0
// while the names are still being read). Called at most every 250 ms of the clock and only
// once a search has run that long; return false to stop the search, which then hands out
// the entries read so far in their order. Null (the default): searches run to the end.
using DosFindProgress = bool (*)(uint32_t done, uint32_t total);
// Sets the progress callback of directory searches (null for none).
void dos_find_set_progress(DosFindProgress progress);
// 1 when the last search that ended was stopped by the progress callback, else 0.
int dos_find_was_stopped();

// The 8.3 name of a long name: itself when it already is a valid 8.3 name (upper-cased),
// otherwise a stable alias made from the name alone.
std::string dos_short_name(const std::string &name);

// Pattern matching of the directory search (OS/2 rules, case-insensitive).
bool dos_match_pattern(const char *name, const char *pattern);

// ---- Attributes, dates and file information ----

[[nodiscard]] uint16_t dos_q_file_mode(const char *path, uint16_t *attr);
[[nodiscard]] uint16_t dos_set_file_mode(const char *path, uint16_t attr);
[[nodiscard]] uint16_t dos_q_file_info(int file, uint16_t level, FileStatus *info);
[[nodiscard]] uint16_t dos_set_file_info(int file, uint16_t level, const FileStatus *info);

// ---- Deleting, moving and copying ----

[[nodiscard]] uint16_t dos_delete(const char *path);
// Renames or moves within one drive; never replaces an existing file. Across file systems
// (a mount below the drive's root) the file is copied and the source removed once the
// copy is in place.
[[nodiscard]] uint16_t dos_move(const char *from, const char *to);
// Copies one file; option 1 replaces an existing target. The target is written beside
// itself and renamed into place only when complete. Data, modification time, permission
// bits and the stored attribute go with it; a target that would be replaced is flushed to
// the disk first. Ctrl+Break stops it between steps (ERROR_INTERRUPT). Codes as OS/2's:
// 2, 3, 5, 15, 32 (the same file), 112 (disk full) ...
[[nodiscard]] uint16_t dos_copy(const char *source, const char *target, uint16_t option);

// ---- Drives and file systems ----

[[nodiscard]] uint16_t dos_q_fs_info(uint16_t drive, uint16_t level, void *buf, uint16_t size);
// Level 3 only: by drive letter in `device` ("C:"). Fills the FSQBUFFER layout.
[[nodiscard]] uint16_t dos_q_fs_attach(const char *device, uint16_t ordinal, uint16_t level,
                                       uint8_t *buf, uint16_t *len);

// True when the file system of a drive (1 = A) keeps long names: every type but msdos
// (vfat keeps them although both report FAT). False for a drive that cannot be queried.
bool dos_fs_keeps_long_names(uint16_t drive);

// ---- Environment, search path, version, time ----

// Value of an environment variable as the host holds it, or null when it is not set. The
// pointer stays valid until the variable is set again.
const char *dos_get_env(const char *name);
// Sets (or with a null value removes) a variable, name and value byte for byte; 0 or -1.
[[nodiscard]] int dos_set_env(const char *name, const char *value);
// The directories of PATH (or of another list variable) as internal paths, in order; host
// directories under no drive are left out.
std::vector<std::string> dos_env_dirs(const char *name);
// Looks for `file` in the current directory (when `flags` bit 0 is set) and then in the
// directories of the list variable `env_name`. Returns 0 and the internal path, or 2.
[[nodiscard]] uint16_t dos_search_path(uint16_t flags, const char *env_name, const char *file,
                                       char *out, size_t out_size);
[[nodiscard]] uint16_t dos_get_version(uint16_t *major, uint16_t *minor);
// Naps `ms` milliseconds (under the fake clock: advances it). ERROR_INTERRUPT when a signal
// ended the nap early, which a caller that only paces itself may ignore.
uint16_t dos_sleep(uint32_t ms);
// Sounds the bell: the terminal's bell stands in for any tone (a test back end may take the
// beep instead, through the seams).
void dos_beep(uint16_t frequency, uint16_t duration);

// Standard output, for the text printed outside the full-screen session (the banner,
// start-up warnings, fatal messages). Each call writes its text whole and at once; returns 0,
// or ERROR_WRITE_FAULT when standard output cannot take it. Callers may drop that status: a
// message that standard output refused has nowhere else to go.
uint16_t dos_write_stdout(const char *text, size_t n);
uint16_t dos_print(const char *text);
uint16_t dos_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Milliseconds of the monotonic clock (the fake clock under the headless hooks).
uint64_t dos_clock_ms();

// Local wall-clock time: the headless hooks can fix it.
struct DosDateTime {
    int year, month, day, hour, minute, second, weekday;
};
void dos_get_date_time(DosDateTime *now);

// ---- C run-time style file calls (results and errors as the C library's) ----

constexpr int CRT_READ = 0x1;
constexpr int CRT_WRITE = 0x2;
constexpr int CRT_CREATE = 0x4;   // create when missing
constexpr int CRT_TRUNCATE = 0x8; // empty an existing file
constexpr int CRT_EXCLUSIVE = 0x10; // fail when it exists
constexpr int CRT_NO_WAIT = 0x20;   // a pipe or device opens without waiting for a peer

// Returns a file number >= 0, or -1 with crt_errno() set.
[[nodiscard]] int crt_open(const char *path, int flags);
[[nodiscard]] long crt_read(int file, void *buf, size_t n);
[[nodiscard]] long crt_write(int file, const void *buf, size_t n);
[[nodiscard]] int crt_close(int file);
[[nodiscard]] int crt_rename(const char *from, const char *to);
[[nodiscard]] int crt_remove(const char *path);
// A run of many copies (one copy request) between dos_copy_batch(true) and (false): the
// names that dos_copy, crt_open, crt_create_temp and dos_host_path look up come from one
// reading of each directory, kept up to date with the run's own new files, so a run of n
// files into one directory reads it once, not n times. Changes others make meanwhile may
// go unseen; a caller that let the user change the disk starts the run again.
void dos_copy_batch(bool on);

// A copy written through these calls goes to a temporary file beside its target first.
// crt_create_temp makes it (a file number for crt_write, or -1 with crt_errno() set:
// EINVAL when the target is the open file `source` itself, EISDIR for a directory, EACCES
// for a read-only file, which are never written over);
// crt_copy_meta gives it the permission bits, stored attribute and times of the open file
// `source` (0 or -1); crt_commit_temp flushes, closes and renames it over the target
// (0 or -1; the temporary file is gone either way); crt_discard_temp closes and removes it.
[[nodiscard]] int crt_create_temp(const char *target, int source);
[[nodiscard]] int crt_copy_meta(int source, int temp);
[[nodiscard]] int crt_commit_temp(int temp);
void crt_discard_temp(int temp);
int crt_errno();
const char *crt_strerror(int err);
// The C library's text for the failure an OS/2 code stands for ("Permission denied" for 5,
// "File name too long" for 206).
const char *dos_error_text(uint16_t rc);
// Reads at most n bytes at `offset` without moving the file position. Returns the count
// read (0 at the end), or -1 on failure.
[[nodiscard]] long crt_read_at(int file, int64_t offset, void *buf, size_t n);
// Length of an open regular file, or -1 (not a regular file, or the query failed).
[[nodiscard]] int64_t crt_file_size(int file);
// Packed date and time (local time) of a time in seconds since 1970, clamped to the range
// the packed words hold.
void dos_pack_unix_time(int64_t t, uint16_t *fdate, uint16_t *ftime);

// The one errno-to-OS/2 table.
uint16_t dos_error_from_errno(int err);
