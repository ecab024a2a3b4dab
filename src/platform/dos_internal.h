// State and helpers shared by the modules of the DOSCALLS layer: the drive map with each
// drive's current directory, internal path parsing, and the name rules. Not for callers
// above the platform layer.
#pragma once

#include "platform/dos.h"

#include <string>
#include <vector>

// One drive letter mapped onto a host directory.
struct DosDrive {
    bool mapped = false;
    std::string root;              // canonical host root, no trailing slash except "/"
    std::string label;             // label given in MERVO_DRIVES, or empty
    std::string entry;             // the MERVO_DRIVES entry that mapped it, as given
    std::vector<std::string> cur;  // current directory: components as stored (host names)
    std::vector<std::string> cur_short;  // FAT build: their 8.3 names, once known
    std::string cur_host;          // the same directory as a host path
};

// The user's configuration directory when it lies under no mapped drive: an extra drive
// after Z: that no drive query, listing or host-path lookup reports, so the profile and the
// configuration file are reached whatever the drive map covers.
constexpr int DOS_CONFIG_DRIVE = 26;
constexpr char DOS_CONFIG_LETTER = static_cast<char>('A' + DOS_CONFIG_DRIVE);

struct DosState {
    DosDrive drives[DOS_CONFIG_DRIVE + 1];
    int cur_drive = 2; // 0 = A
};
extern DosState dos_state;

// True when the names are equal without regard to letter case (simple case folding).
bool dos_name_equal_ci(const std::string &a, const std::string &b);
// The name with every character upper-cased, the key of comparisons without regard to case.
std::string dos_upper(const std::string &s);
bool dos_has_wildcards(const std::string &s);
// True for a name that is a valid 8.3 name as it stands (letter case aside): ASCII only.
bool dos_is_83_name(const std::string &name);
// Alias number `variant` of a name: a short stem of its ASCII letters, `~`, four characters
// of a hash of the whole name (and of the variant after the first) and up to three
// characters of its extension. Variant 0 is the alias dos_short_name gives.
std::string dos_alias_variant(const std::string &name, uint32_t variant);
// The 8.3 names of the entries of one directory, in the order of `names` (the host names).
// A valid 8.3 name keeps its upper-cased self (of names that differ only in case, the first
// in byte order); every other name takes, in byte order, the first variant of its alias that
// no other name or alias holds. So no two entries share an 8.3 name, and the same names
// always give the same aliases.
std::vector<std::string> dos_short_names(const std::vector<std::string> &names);

// Splits an internal path into its drive (0 = A) and its components, made absolute against
// the drive's current directory with "." and ".." folded. Returns 0, 15 (drive not mapped)
// or 206 (too long).
[[nodiscard]] uint16_t dos_parse_path(const char *path, int *drive,
                                      std::vector<std::string> &comps);
// "X:\a\b" from a drive and components.
std::string dos_join_path(int drive, const std::vector<std::string> &comps);
// Host path of a root and host-name components.
std::string dos_host_join(const std::string &dir, const std::string &name);

// The mount table of the process.
struct DosMount {
    std::string point;
    std::string type;
    std::string source;
};
std::vector<DosMount> dos_read_mounts();
// One line of /proc/self/mountinfo into `mount` (octal escapes undone); false when the line
// is malformed.
[[nodiscard]] bool dos_parse_mount_line(const std::string &line, DosMount *mount);

// A MERVO_DRIVES value into the drives it names (roots in canonical form, current directory
// at the root); returns 0, or 1 when an entry was malformed (the well-formed ones are kept).
// Malformed entries are added to `rejected` when given, each text once.
[[nodiscard]] int dos_parse_drive_map(const std::string &map, DosDrive drives[26],
                                      std::vector<std::string> *rejected = nullptr);

// The value of the stored attribute, "BITS SECONDS NANOSECONDS" in decimal: false unless it
// is exactly that (trailing NULs aside), so a value written by anyone else reads as none.
[[nodiscard]] bool dos_parse_stored_attr(const char *value, size_t size, uint16_t *bits,
                                         int64_t *sec, long *nsec);
// The mount holding a canonical host path (longest mount point), or null.
const DosMount *dos_mount_of(const std::vector<DosMount> &mounts, const std::string &path);
// True for the type of a kernel pseudo file system (proc, sysfs ...).
bool dos_is_pseudo_fs(const std::string &type);
