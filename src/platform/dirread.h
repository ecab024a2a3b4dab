// Fast reading of directories for walks of a whole tree: each directory is read once as one
// stream of directory entries, the entry type is taken from the entry itself where it says
// enough (no stat per file), and a directory below is opened through its parent. A walk
// never follows a link, never enters a kernel pseudo file system or another mounted file
// system, and never enters a directory that is one of its own ancestors (bind mounts).
#pragma once

#include "platform/dos.h"

#include <cstdint>

// A directory opened for a walk; DIR_READ_NONE is no directory.
using HDirRead = int32_t;
constexpr HDirRead DIR_READ_NONE = -1;

// One entry of a walked directory. Non-directories come first with `attr` 0 (or 0x04 for a
// link or a special file) and no name; then the directories, in the order of their upper-case
// names, with FILE_DIRECTORY (and FILE_HIDDEN for a name beginning with '.') and their
// host names (the 8.3 name in the FAT build).
struct DirReadEntry {
    uint16_t attr;
    char name[PATH_BUF];
};

// Opens the directory at the internal path `path` as the top of a walk. Returns 0, or an
// OS/2 code (3 path not found, 5 access denied ...).
[[nodiscard]] uint16_t dos_dir_read_open(const char *path, HDirRead *dir);

// The next entry of `dir` ("." and ".." are never returned). Returns 0, or 18 at the end.
[[nodiscard]] uint16_t dos_dir_read_next(HDirRead dir, DirReadEntry *entry);

// Opens the directory last returned by dos_dir_read_next(parent) as the next step of the walk.
// Returns 0 with *child open; ERROR_ACCESS_DENIED when it cannot be read; 17
// (ERROR_NOT_SAME_DEVICE) when another file system is mounted there; 148 (ERROR_PATH_BUSY)
// when it is one of its own ancestors; 123 (ERROR_INVALID_NAME) when its name holds a
// backslash, so that no path below it could be spelled. *attr gets the directory's full attribute where it is
// known: FILE_SYSTEM for a kernel pseudo file system, FILE_HIDDEN and FILE_SYSTEM as stored,
// which a walk passes by. *child is DIR_READ_NONE unless the result is 0.
[[nodiscard]] uint16_t dos_dir_read_enter(HDirRead parent, HDirRead *child, uint16_t *attr);

// Closes a walked directory (and nothing when it is DIR_READ_NONE).
void dos_dir_read_close(HDirRead dir);
