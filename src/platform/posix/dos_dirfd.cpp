// Directories open by descriptor for the walks of whole trees: opening through the parent,
// block reads of the entries with their recorded types, and the directory's stored bits.
#include "platform/posix/dos_dirfd.h"

#include "platform/posix/dos_host.h"
#include "platform/seams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// The layout getdents64 fills.
struct RawDirent {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Takes the descriptor `fd` (just opened) with its status; closes it when that fails.
uint16_t adopt(int fd, uint16_t stat_fail, DirFd *dir)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return stat_fail;
    }
    *dir = DirFd{.fd = fd, .dev = static_cast<uint64_t>(st.st_dev),
                 .ino = static_cast<uint64_t>(st.st_ino)};
    return NO_ERROR;
}

DirFdType type_of_mode(mode_t mode)
{
    return S_ISDIR(mode) ? DirFdType::DIR : S_ISREG(mode) ? DirFdType::FILE : DirFdType::OTHER;
}

}  // namespace

uint16_t dos_dirfd_open(const std::string &host, uint16_t stat_fail, DirFd *dir)
{
    if (int e = seam_errno_fault(SeamOp::OPENDIR, host))
        return dos_error_from_errno(e);
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                  : dos_error_from_errno(errno);
    return adopt(fd, stat_fail, dir);
}

uint16_t dos_dirfd_open_sub(const DirFd &parent, const std::string &name, const std::string &host,
                            uint16_t stat_fail, DirFd *dir)
{
    if (int e = seam_errno_fault(SeamOp::OPENDIR, host))
        return dos_error_from_errno(e);
    // O_NOFOLLOW: a link to a directory (or a directory replaced by one since it was read)
    // is never entered this way.
    int fd = openat(parent.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? ERROR_PATH_NOT_FOUND
                                                                     : dos_error_from_errno(errno);
    return adopt(fd, stat_fail, dir);
}

int dos_dirfd_read_block(int fd, DirFdVisit visit, void *ctx)
{
    // Large blocks: two reads for most directories, and no status call of the stream
    // functions.
    alignas(8) static char block[65536];
    long got;
    do
        got = getdents64(fd, block, sizeof block);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return got < 0 ? -1 : 0;
    for (long at = 0; at < got;) {
        const auto *de = reinterpret_cast<const RawDirent *>(block + at);
        const char *raw = block + at + offsetof(RawDirent, name);
        at += de->reclen;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        DirFdType type = de->type == DT_DIR   ? DirFdType::DIR
                         : de->type == DT_REG ? DirFdType::FILE
                         : de->type == DT_UNKNOWN ? DirFdType::UNKNOWN
                                                  : DirFdType::OTHER;
        visit(ctx, raw, type);
    }
    return 1;
}

int dos_dirfd_read(int fd, DirFdVisit visit, void *ctx)
{
    for (;;) {
        int r = dos_dirfd_read_block(fd, visit, ctx);
        if (r <= 0)
            return r < 0 ? errno : 0;
    }
}

bool dos_dirfd_type_of(int fd, const std::string &name, DirFdType *type)
{
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    *type = type_of_mode(st.st_mode);
    return true;
}

uint16_t dos_dirfd_stored_bits(int fd)
{
    std::string raw = dos_stored_attr_raw(fd);
    uint16_t bits = 0;
    int64_t sec = 0;
    long nsec = 0;
    if (raw.empty() || !dos_parse_stored_attr(raw.data(), raw.size(), &bits, &sec, &nsec))
        return 0;
    return bits & (FILE_HIDDEN | FILE_SYSTEM);
}
