// Directory trees read by handle: openat and readdir on an open directory, the kind from the
// directory entry, and a file's status read only when its information is asked for.
#include "platform/dos_walk.h"

#include "platform/cp437.h"
#include "platform/posix/dos_host.h"
#include "platform/seams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>

namespace {

struct WalkState {
    int fd;
    std::string host;   // host path of the directory
    uint64_t dev;
    bool root;          // a drive's root
    bool read;          // its names were read once: the next read starts again
};

std::map<DosWalkDir, WalkState> walks;

WalkState *state_of(DosWalkDir dir)
{
    auto it = walks.find(dir);
    return it == walks.end() ? nullptr : &it->second;
}

uint16_t adopt(int fd, const std::string &host, uint64_t dev, bool root, DosWalkDir *dir)
{
    *dir = fd;
    walks[fd] = WalkState{.fd = fd, .host = host, .dev = dev, .root = root, .read = false};
    return NO_ERROR;
}

// The layout getdents64 fills.
struct RawDirent {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

bool admits(uint16_t attr, uint16_t mask)
{
    return (attr & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY) & ~mask) == 0;
}

// Hidden and system bits stored with a directory.
uint16_t stored_bits(int fd)
{
    std::string raw = dos_stored_attr_raw(fd);
    uint16_t bits = 0;
    int64_t sec = 0;
    long nsec = 0;
    if (raw.empty() || !dos_parse_stored_attr(raw.data(), raw.size(), &bits, &sec, &nsec))
        return 0;
    return bits & (FILE_HIDDEN | FILE_SYSTEM);
}

}  // namespace

uint16_t dos_walk_open(const char *path, DosWalkDir *dir)
{
    if (!path || !dir)
        return ERROR_INVALID_PARAMETER;
    DosResolved r;
    if (uint16_t rc = dos_resolve(path, r))
        return rc;
    if (r.found != r.comps.size())
        return ERROR_PATH_NOT_FOUND;
    if (int e = seam_errno_fault(SeamOp::OPENDIR, r.host))
        return dos_error_from_errno(e);
    int fd = open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : dos_error_from_errno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int e = errno;
        close(fd);
        return dos_error_from_errno(e);
    }
    return adopt(fd, r.host, st.st_dev, r.comps.empty(), dir);
}

uint16_t dos_walk_open_sub(DosWalkDir parent, const DosWalkName &entry, uint16_t mask,
                           DosWalkDir *dir)
{
    WalkState *p = state_of(parent);
    if (!p || !dir)
        return ERROR_INVALID_HANDLE;
    std::string host = dos_host_join(p->host, entry.host);
    if (int e = seam_errno_fault(SeamOp::OPENDIR, host))
        return dos_error_from_errno(e);
    // O_NOFOLLOW: a link to a directory is never entered this way.
    int fd = openat(p->fd, entry.host.c_str(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? ERROR_PATH_NOT_FOUND
                                                                     : dos_error_from_errno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return ERROR_PATH_NOT_FOUND;
    }
    uint16_t attr = FILE_DIRECTORY | stored_bits(fd);
    if (!entry.host.empty() && entry.host[0] == '.')
        attr |= FILE_HIDDEN;
    if (st.st_dev != p->dev) {
        // Another file system: the search's own test tells a pseudo file system apart.
        DosHostInfo info;
        if (dos_host_info(host, entry.host, p->dev, &info))
            attr |= info.attr & FILE_SYSTEM;
    }
    if (!admits(attr, mask)) {
        close(fd);
        return ERROR_PATH_NOT_FOUND;
    }
    return adopt(fd, host, st.st_dev, false, dir);
}

uint16_t dos_walk_names(DosWalkDir dir, std::vector<DosWalkName> &names)
{
    names.clear();
    WalkState *s = state_of(dir);
    if (!s)
        return ERROR_INVALID_HANDLE;
    if (s->read && lseek(s->fd, 0, SEEK_SET) != 0)
        return dos_error_from_errno(errno);
    s->read = true;
    std::vector<std::pair<std::string, size_t>> keys;
    // The directory read in large blocks, straight from the kernel: no status call of the
    // stream functions, two reads for most directories.
    alignas(8) static char block[32768];
    for (;;) {
        long got = getdents64(s->fd, block, sizeof block);
        if (got < 0)
            return dos_error_from_errno(errno);
        if (got == 0)
            break;
        for (long at = 0; at < got;) {
            const auto *de = reinterpret_cast<const RawDirent *>(block + at);
            at += de->reclen;
            const char *raw = block + (at - de->reclen) + offsetof(RawDirent, name);
            if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
                continue;
            DosWalkName n;
            n.host = raw;
            std::string stored = cp437_from_utf8(n.host);
            n.name = FAT_NAMES ? dos_short_name(stored) : stored;
            n.kind = de->type == DT_DIR ? DIR_NAME_DIR : de->type == DT_REG ? DIR_NAME_FILE
                                                                            : DIR_NAME_OTHER;
            keys.emplace_back(dos_upper(n.name), names.size());
            names.push_back(std::move(n));
        }
    }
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

uint16_t dos_walk_entry(DosWalkDir dir, const DosWalkName &entry, uint16_t mask,
                        FileFindBuf *buf)
{
    WalkState *s = state_of(dir);
    if (!s || !buf)
        return ERROR_INVALID_HANDLE;
    DosHostInfo info;
    // The host name decides on a leading dot, as the search does (not the 8.3 name).
    if (!dos_host_info(dos_host_join(s->host, entry.host), entry.host, s->dev, &info) ||
        !admits(info.attr, mask))
        return ERROR_FILE_NOT_FOUND;
    std::memset(buf, 0, sizeof *buf);
    dos_pack_time(info.mtime, &buf->fdateLastWrite, &buf->ftimeLastWrite);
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

void dos_walk_close(DosWalkDir dir)
{
    auto it = walks.find(dir);
    if (it == walks.end())
        return;
    close(it->second.fd);
    walks.erase(it);
}
