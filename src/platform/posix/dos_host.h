// Host-side helpers shared by the POSIX modules of the DOSCALLS layer: resolution of
// internal paths to host paths and the attribute byte of a host file. No POSIX types here.
#pragma once

#include "platform/build.h"
#include "platform/dos_internal.h"

#include <cstdint>
#include <string>
#include <vector>


// An internal path resolved against the host: components spelled as stored where they
// exist (the first `found` of them), typed where they do not.
struct DosResolved {
    int drive = 0;
    std::vector<std::string> comps;
    std::string host;         // host path of the whole
    std::string parent_host;  // host path of the directory holding the last component
    size_t found = 0;
    std::string typed_last;   // the last component as typed
    std::vector<std::string> shorts;  // FAT build, when asked for: 8.3 names of the first `found`
};

// Parses and resolves; fails only for a bad drive, a path that is too long, or (123,
// ERROR_INVALID_NAME) a path that splits a host name holding a backslash (see below).
// `want_shorts` fills r.shorts in the FAT build (which may read the directories).
uint16_t dos_resolve(const char *path, DosResolved &r, bool want_shorts = false);
// A host name may hold a backslash, which an internal path cannot spell: a path made of the
// name splits it into components that may name another entry. True when a directory on the
// path holds an entry named by the rest of the path (the directory part, for a search)
// joined with backslashes: the path names that entry, which it cannot reach, not the
// entries it splits into. `dirs[i]` is the host directory holding `typed[i]`, known for the
// first `known` components.
bool dos_splits_host_name(const std::vector<std::string> &typed,
                          const std::vector<std::string> &dirs, size_t known);
// The same, but every component except the last must exist (3 otherwise) and the parent
// must be a directory.
uint16_t dos_resolve_parent(const char *path, DosResolved &r);
// dos_resolve_parent for a search specification: a wildcard pattern may take the whole past
// the path limit when the directory holding it is within the limit and exists.
uint16_t dos_resolve_search(const char *spec, DosResolved &r);
// dos_resolve_parent; while a run of copies is on (dos_copy_batch), with the run's
// directories kept and the last component looked up in the run's index.
uint16_t dos_batch_resolve_parent(const char *path, DosResolved &r);
// Tells a run of copies (dos_copy_batch) that the entry at `host` was made, so the index of
// its directory lists it; nothing when no run is on.
void dos_batch_note(const std::string &host);
// Tells a run that it made the directory `host` empty: the files it then puts there are
// looked up in its own list of them, with no status query each.
void dos_batch_new_dir(const std::string &host);
// Within a run, takes `names` (every name of the directory `host`, just read) as the run's
// index of that directory, so that its look-ups there are answered from them.
void dos_batch_take_names(const std::string &host, const std::vector<std::string> &names);
// Finds the host name of `name` (as typed or listed) in a host directory: the exact name;
// else, in the FAT build, the entry whose 8.3 name it is; else the one entry equal without
// regard to case. False when none or several. `short_name`, when given, gets the entry's
// 8.3 name in the FAT build.
bool dos_host_lookup(const std::string &dir, const std::string &name, std::string &host_name,
                     std::string *short_name = nullptr);
// dos_host_lookup's answer from the index of a run of copies (dos_copy_batch): 1 found, 0
// not, -1 when no run is on.
int dos_batch_host_lookup(const std::string &dir, const std::string &name,
                          std::string &host_name, std::string *short_name = nullptr);
// The 8.3 name the FAT build's search gives the entry `host_name` of a host directory, from
// one read of the directory (none for an upper-case 8.3 name, which is always its own).
std::string dos_dir_short_name(const std::string &dir, const std::string &host_name);

// What the search and the file information report of a host file.
struct DosHostInfo {
    uint16_t attr = 0;
    int64_t size = 0;
    int64_t alloc = 0;
    int64_t mtime = 0;
    int64_t atime = 0;
    uint64_t dev = 0;
    uint64_t ino = 0;
    bool is_dir = false;  // a real directory (not through a link)
    bool is_file = false; // a regular file, directly or through a link
};
// Whether the host directory is the mount point of a kernel pseudo file system.
bool dos_pseudo_mount_point(const std::string &host);
// Fills `info` for a host path whose last component shows as `name`; false when the path
// does not exist. `parent_dev` is the device of its directory, or 0 when unknown.
bool dos_host_info(const std::string &host, const std::string &name, uint64_t parent_dev,
                   DosHostInfo *info);
// Resolves a path to an existing entry and reads its information: 0, 2 when it does not
// exist, or the code of the resolution. For a drive's root `r.comps` is empty and nothing is
// read; the caller decides what a root means.
uint16_t dos_resolve_entry(const char *path, DosResolved &r, DosHostInfo &info);
// Packed date and time of a host time, clamped to 1980-01-01 .. 2107-12-31 23:59:58.
void dos_pack_time(int64_t t, uint16_t *fdate, uint16_t *ftime);
// Host time of a packed date and time (local time).
int64_t dos_unpack_time(uint16_t fdate, uint16_t ftime);

// The raw stored attribute of an open file ("" when none), and writing it to another.
std::string dos_stored_attr_raw(int fd);
int dos_stored_attr_put(int fd, const std::string &raw);

// Maps the configuration drive onto the existing host directory `host` and returns its
// root as an internal path.
std::string dos_map_config_drive(const std::string &host);

// Closes every search (the drive map was rebuilt).
void dos_find_reset();

// The resets of the services' own state records, called by dos_reset_state: the file
// services (temporary files removed, open files closed), the searches and their progress
// callback, the shared directory reads, the data directory override and the environment
// texts.
void dos_file_reset_state();
void dos_find_reset_state();
void dos_path_reset_state();
void dos_trust_reset_state();
void dos_system_reset_state();
// Host path of an open crt file number, or "".
std::string dos_crt_path(int file);

// The program's own directory below an XDG base directory: `$VAR/mervo`, else
// `$HOME/FALLBACK/mervo` (FALLBACK such as ".config"); "" when neither is absolute.
std::string dos_xdg_dir(const char *var, const char *fallback);
