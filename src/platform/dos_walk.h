// Reading whole directory trees: a directory held open by a handle, its names read at once
// with the kind the directory records for them, and the full search information only for
// the names asked about. A walk so costs one read per directory instead of a status query
// per entry; what it admits follows the attribute masks of the directory search.
#pragma once

#include "platform/dos.h"

#include <cstdint>
#include <string>
#include <vector>

// What a directory records of a name without looking at the file.
constexpr uint8_t DIR_NAME_FILE = 0;   // a regular file
constexpr uint8_t DIR_NAME_DIR = 1;    // a real directory (never a link to one)
constexpr uint8_t DIR_NAME_OTHER = 2;  // a link, a device or unknown: ask dos_walk_entry

struct DosWalkName {
    std::string name;  // as the directory search shows it (the 8.3 name in the FAT build)
    std::string host;  // the host's own name, for the calls below
    uint8_t kind;
};

using DosWalkDir = int;

// Opens the directory at an internal path. Returns 0 or an OS/2 code (3 when it is no
// directory).
[[nodiscard]] uint16_t dos_walk_open(const char *path, DosWalkDir *dir);

// Opens subdirectory `entry` of `parent` when the attribute mask admits it: a hidden or
// system directory (a link to a directory, a pseudo file system) is refused unless the
// mask asks for it. Returns 0, 3 (not admitted, or not a directory), 123 (its name holds a
// backslash, so no path below it could be spelled) or an OS/2 code.
[[nodiscard]] uint16_t dos_walk_open_sub(DosWalkDir parent, const DosWalkName &entry,
                                         uint16_t mask, DosWalkDir *dir);

// Every name of the directory except "." and "..", in the order of the directory search.
// Returns 0 or an OS/2 code.
[[nodiscard]] uint16_t dos_walk_names(DosWalkDir dir, std::vector<DosWalkName> &names);

// The search's information on `entry`, when the mask admits it. Returns 0, or 2 when the
// entry is gone or the mask does not admit it.
[[nodiscard]] uint16_t dos_walk_entry(DosWalkDir dir, const DosWalkName &entry, uint16_t mask,
                                      FileFindBuf *buf);

// Closes the directory.
void dos_walk_close(DosWalkDir dir);
