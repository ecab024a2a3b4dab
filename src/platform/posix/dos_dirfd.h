// The core that the two whole-tree walks (the tree scan and the pattern search) share: a
// directory held open by its descriptor, its entries read in large blocks straight from the
// kernel with the type each entry records, and a subdirectory opened through its parent
// without following a link. No POSIX types here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a directory entry records of its kind.
enum class DirFdType : uint8_t { FILE, DIR, OTHER, UNKNOWN };

// A directory open for a walk.
struct DirFd {
    int fd = -1;
    uint64_t dev = 0;
    uint64_t ino = 0;
};

// Opens the host directory `host` (after the fault seam for it). Returns 0, 3 when it does
// not exist or is no directory, or the OS/2 code of the failure; `stat_fail` is returned
// when it opened but its status could not be read.
uint16_t dos_dirfd_open(const std::string &host, uint16_t stat_fail, DirFd *dir);

// Opens the subdirectory `name` of `parent` (`host` is its host path, for the fault seam),
// never through a link. Returns 0, 3 when it is gone, no directory or a link, or the OS/2
// code of the failure; `stat_fail` as above.
uint16_t dos_dirfd_open_sub(const DirFd &parent, const std::string &name, const std::string &host,
                            uint16_t stat_fail, DirFd *dir);

// Hands every entry of the open directory but "." and ".." to `visit` with `ctx`, in the
// directory's own order, from where its reading stands. Returns 0 or an errno value.
using DirFdVisit = void (*)(void *ctx, const char *host, DirFdType type);
int dos_dirfd_read(int fd, DirFdVisit visit, void *ctx);

// The same for one block of entries, as one read of the kernel gives it: returns 1 when
// entries were handed on (more may follow), 0 at the end, or -1 with errno set, so that a
// reader can look up between blocks.
int dos_dirfd_read_block(int fd, DirFdVisit visit, void *ctx);

// The same with a callable `fn(const char *host, DirFdType type)`.
template <typename Fn> int dos_dirfd_each(int fd, Fn &&fn)
{
    return dos_dirfd_read(
        fd, [](void *c, const char *host, DirFdType type) { (*static_cast<Fn *>(c))(host, type); },
        &fn);
}

// The kind of an entry whose directory gave none, from its status (without following a
// link); false when it is gone.
bool dos_dirfd_type_of(int fd, const std::string &name, DirFdType *type);

// FILE_HIDDEN and FILE_SYSTEM as stored with the open directory.
uint16_t dos_dirfd_stored_bits(int fd);
