// Directory trees read by handle: openat and readdir on an open directory, the kind from the
// directory entry, and a file's status read only when its information is asked for.
#include "platform/dos_walk.h"

#include "platform/posix/dos_dirfd.h"
#include "platform/posix/dos_host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace {

// Keeps a table of open directories and lets a caller walk a tree through them: open a start
// directory, list its names, open a subdirectory from a listed name, ask for one entry's details,
// and close. The handle given out is the directory's file descriptor, which is also the key of the
// walks table. Both open calls end in adopt, which enters the descriptor in the table;
// dos_walk_close closes it and removes the entry. Listing reads no file status itself, leaving
// that to dos_walk_entry, and the attribute mask is applied when a subdirectory or an entry is
// asked for.
struct WalkState {
    DirFd dir;
    std::string host;   // host path of the directory
    bool root;          // a drive's root
    bool read;          // its names were read once: the next read starts again
};

std::map<DosWalkDir, WalkState> walks;

// The pointer stays valid while other directories are opened, since a std::map doesn't move its
// elements, but ends with the close of this one.
WalkState *state_of(DosWalkDir dir)
{
    auto it = walks.find(dir);
    return it == walks.end() ? nullptr : &it->second;
}

// From here on the table owns the descriptor, and the caller must give it back through
// dos_walk_close.
uint16_t adopt(const DirFd &d, const std::string &host, bool root, DosWalkDir *dir)
{
    *dir = d.fd;
    walks[d.fd] = WalkState{.dir = d, .host = host, .root = root, .read = false};
    return NO_ERROR;
}

// Hidden, system and directory bits must each be allowed by the mask; other attributes don't
// matter. A hidden directory with a mask of just FILE_DIRECTORY leaves FILE_HIDDEN over and is
// refused.
bool admits(uint16_t attr, uint16_t mask)
{
    return (attr & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY) & ~mask) == 0;
}

}  // namespace

uint16_t dos_walk_open(const char *path, DosWalkDir *dir)
{
    if (!path || !dir)
        return ERROR_INVALID_PARAMETER;
    DosResolved r;
    if (uint16_t rc = dos_resolve(path, r))
        return rc;
    // Resolving can succeed with trailing components that don't exist, so the count found is
    // compared with the count asked for.
    if (r.found != r.comps.size())
        return ERROR_PATH_NOT_FOUND;
    DirFd d;
    if (uint16_t rc = dos_dirfd_open(r.host, ERROR_ACCESS_DENIED, &d))
        return rc;
    return adopt(d, r.host, r.comps.empty(), dir);
}

uint16_t dos_walk_open_sub(DosWalkDir parent, const DosWalkName &entry, uint16_t mask,
                           DosWalkDir *dir)
{
    WalkState *p = state_of(parent);
    if (!p || !dir)
        return ERROR_INVALID_HANDLE;
    // The paths of what lies below a name with a backslash could not be spelled (the FAT
    // build spells it by its 8.3 name, which has none).
    if (!FAT_BUILD && entry.host.find('\\') != std::string::npos)
        return ERROR_INVALID_NAME;
    std::string host = dos_host_join(p->host, entry.host);
    DirFd d;
    if (uint16_t rc = dos_dirfd_open_sub(p->dir, entry.host, host, ERROR_PATH_NOT_FOUND, &d))
        return rc;
    uint16_t attr = FILE_DIRECTORY | dos_dirfd_stored_bits(d.fd);
    if (!entry.host.empty() && entry.host[0] == '.')
        attr |= FILE_HIDDEN;
    // Another file system: a kernel pseudo file system is a system directory.
    if (d.dev != p->dir.dev && dos_pseudo_mount_point(host))
        attr |= FILE_SYSTEM;
    if (!admits(attr, mask)) {
        close(d.fd);
        return ERROR_PATH_NOT_FOUND;
    }
    return adopt(d, host, false, dir);
}

uint16_t dos_walk_names(DosWalkDir dir, std::vector<DosWalkName> &names)
{
    names.clear();
    WalkState *s = state_of(dir);
    if (!s)
        return ERROR_INVALID_HANDLE;
    if (s->read && lseek(s->dir.fd, 0, SEEK_SET) != 0)
        return dos_error_from_errno(errno);
    s->read = true;
    std::vector<std::pair<std::string, size_t>> keys;
    int rc = dos_dirfd_each(s->dir.fd, [&names](const char *host, DirFdType type) {
        DosWalkName n;
        n.host = host;
        n.kind = type == DirFdType::DIR    ? DIR_NAME_DIR
                 : type == DirFdType::FILE ? DIR_NAME_FILE
                                           : DIR_NAME_OTHER;
        names.push_back(std::move(n));
    });
    if (rc != 0)
        return dos_error_from_errno(rc);
    // The FAT build's 8.3 names come from the directory's names as a whole.
    if (FAT_BUILD) {
        std::vector<std::string> hosts;
        hosts.reserve(names.size());
        for (const DosWalkName &n : names)
            hosts.push_back(n.host);
        std::vector<std::string> shorts = dos_short_names(hosts);
        for (size_t i = 0; i < names.size(); ++i)
            names[i].name = std::move(shorts[i]);
    } else {
        for (DosWalkName &n : names)
            n.name = n.host;
    }
    keys.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        keys.emplace_back(dos_upper(names[i].name), i);
    // The order of the directory search: by the upper-case name, then the name itself.
    std::sort(keys.begin(), keys.end(), [&names](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return names[a.second].name < names[b.second].name;
    });
    std::vector<DosWalkName> sorted;
    sorted.reserve(names.size());
    for (const auto &k : keys)
        sorted.push_back(std::move(names[k.second]));
    names = std::move(sorted);
    return NO_ERROR;
}

// An entry that vanished since the listing and one the mask excludes give the same
// ERROR_FILE_NOT_FOUND. buf is written just after both tests pass.
uint16_t dos_walk_entry(DosWalkDir dir, const DosWalkName &entry, uint16_t mask,
                        FileFindBuf *buf)
{
    WalkState *s = state_of(dir);
    if (!s || !buf)
        return ERROR_INVALID_HANDLE;
    DosHostInfo info;
    // The host name decides on a leading dot, as the search does (not the 8.3 name).
    if (!dos_host_info(dos_host_join(s->host, entry.host), entry.host, s->dir.dev, &info) ||
        !admits(info.attr, mask))
        return ERROR_FILE_NOT_FOUND;
    std::memset(buf, 0, sizeof *buf);
    dos_pack_time(info.mtime, &buf->fdateLastWrite, &buf->ftimeLastWrite);
    // The creation stamp is filled with the time of the last write.
    buf->fdateCreation = buf->fdateLastWrite;
    buf->ftimeCreation = buf->ftimeLastWrite;
    dos_pack_time(info.atime, &buf->fdateLastAccess, &buf->ftimeLastAccess);
    buf->cbFile = info.size;
    buf->cbFileAlloc = info.alloc;
    buf->attrFile = info.attr;
    size_t n = std::min(entry.name.size(), PATH_MAX_LEN);
    buf->cchName = static_cast<uint8_t>(n);
    std::memcpy(buf->achName, entry.name.data(), n);
    buf->achName[n] = '\0';
    return NO_ERROR;
}

// An unknown handle is ignored. The system may reuse the descriptor number for a later open, so a
// handle must not be used again after this call.
void dos_walk_close(DosWalkDir dir)
{
    auto it = walks.find(dir);
    if (it == walks.end())
        return;
    close(it->second.dir.fd);
    walks.erase(it);
}
