// What a copy of a whole directory tree needs beyond the copy of one file: the kind of an
// entry seen without following a link, directories made for a copy and given their
// source's permission bits, stored attribute and times once their contents are in,
// symbolic links copied as links, a test for a target inside its own source, and the
// removal that ends a move by copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What an entry is, seen without following a final symbolic link.
enum class DosNodeKind : uint8_t {
    MISSING,    // nothing of that name
    FILE,       // a regular file
    DIRECTORY,  // a real directory that a tree copy enters
    LINK,       // a symbolic link (to anything, or broken)
    SPECIAL,    // a FIFO, socket or device, or a kernel pseudo file system's mount point
};

// The kind of the entry at the internal path `path` into *kind. Returns 0 (MISSING is an
// answer, not a failure) or the OS/2 code of a path that cannot be resolved.
[[nodiscard]] uint16_t dos_q_node_kind(const char *path, DosNodeKind *kind);

// Makes the directory `target` for the copy of the directory `source`, with the source's
// permission bits and the owner's write and search bits, so that its contents can go in
// (dos_copy_dir_meta sets the exact bits afterwards). Returns 0; ERROR_ALREADY_EXISTS when
// a directory is there already (a copy merges into it); ERROR_FILE_EXISTS when a file or
// a link is there; else the OS/2 code (3 path not found, 112 disk full ...).
[[nodiscard]] uint16_t dos_mk_dir_for_copy(const char *source, const char *target);

// One name of a directory and what it is.
struct DosTreeName {
    std::string host;  // the host's own name (also in the FAT build)
    DosNodeKind kind;
};

// Every name of the directory at `path` except "." and "..", in the directory's order, with
// its kind from the directory entry where that says enough (a status query only for
// subdirectories, links and entries of unknown type). Within a run of copies the names also
// answer the run's later look-ups in that directory. Returns 0 or an OS/2 code (3 when it is
// no directory, 5 when it cannot be read).
[[nodiscard]] uint16_t dos_tree_names(const char *path, std::vector<DosTreeName> &names);

// Gives the directory `target` the permission bits, stored attribute and times of the
// directory `source`. Called after its contents are copied, since every file made in it
// changes its modification time. A file system that keeps no such data keeps the rest.
// Returns 0 or an OS/2 code.
[[nodiscard]] uint16_t dos_copy_dir_meta(const char *source, const char *target);

// Copies the symbolic link `source` as a link holding the same text, never following it,
// to `target`. The link is made under a hidden temporary name beside the target and renamed
// into place, so no half-made entry has the final name; an existing target other than a
// directory is replaced only when `replace` is set (ERROR_ACCESS_DENIED otherwise, and for
// a directory). Its times go with it. Returns 0 or an OS/2 code.
[[nodiscard]] uint16_t dos_copy_link(const char *source, const char *target, bool replace);

// True when the path `path` (whose last components need not exist) is the directory `dir`
// itself or lies anywhere below it, through whatever drive or link it is reached: the
// existing part of `path` is compared by device and inode with `dir` and its ancestors.
bool dos_path_within(const char *dir, const char *path);

// Removes the file, link or special file at `path` (a read-only one too: a move takes it
// away as a rename would), or the empty directory at `path`. Returns 0 or an OS/2 code
// (2 not found, 145 a directory that is not empty, 5 access denied ...).
[[nodiscard]] uint16_t dos_remove_node(const char *path);

// The C library's error number that the OS/2 code `rc` stands for (ENOSPC for 112, EACCES
// for 5 ...; EIO for a code without a nearer one), for callers that report errno values.
int dos_errno_of_error(uint16_t rc);
