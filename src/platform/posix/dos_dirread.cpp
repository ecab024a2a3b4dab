// Directory reads for walks: each directory is opened through its parent's descriptor, read
// once with readdir (one getdents stream), and its subdirectories told from its files by the
// entry type alone; stat is called only when the file system gives no type.
#include "platform/dirread.h"

#include "platform/posix/dos_host.h"
#include "platform/seams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct WalkDir {
    int fd = -1;                 // the descriptor of `dp`
    DIR *dp = nullptr;
    HDirRead parent = DIR_READ_NONE;
    uint64_t dev = 0;
    uint64_t ino = 0;
    uint64_t top_dev = 0;        // the device the walk started on
    std::string host;            // host path, for the fault seams and mount look-ups
    std::vector<std::string> dirs;   // host names of the subdirectories, in list order
    std::vector<uint16_t> others;    // attributes of the other entries
    size_t next_other = 0;
    size_t next_dir = 0;
    int last_dir = -1;           // index into dirs of the entry returned last
};

std::vector<std::unique_ptr<WalkDir>> walks;

WalkDir *walk_of(HDirRead h)
{
    if (h < 0 || static_cast<size_t>(h) >= walks.size())
        return nullptr;
    return walks[static_cast<size_t>(h)].get();
}

HDirRead walk_store(std::unique_ptr<WalkDir> w)
{
    for (size_t i = 0; i < walks.size(); ++i)
        if (!walks[i]) {
            walks[i] = std::move(w);
            return static_cast<HDirRead>(i);
        }
    walks.push_back(std::move(w));
    return static_cast<HDirRead>(walks.size() - 1);
}

std::string shown_name(const char *host_name)
{
    std::string stored = cp437_from_utf8(host_name);
    return FAT_NAMES ? dos_short_name(stored) : stored;
}

// Reads every entry of the directory open at `fd` once; the stream stays open, so that the
// subdirectories are opened relative to it. False (with `fd` closed) when it cannot be read.
bool read_entries(WalkDir *w, int fd)
{
    DIR *dp = fdopendir(fd);
    if (!dp) {
        close(fd);
        return false;
    }
    w->dp = dp;
    w->fd = fd;
    struct Named {
        std::string key;
        std::string host;
    };
    std::vector<Named> found;
    while (struct dirent *de = readdir(dp)) {
        const char *n = de->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        unsigned char type = de->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(w->fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_DIR)
            found.push_back({dos_upper(shown_name(n)), n});
        else
            w->others.push_back(type == DT_REG ? 0 : FILE_SYSTEM);
    }
    std::sort(found.begin(), found.end(), [](const Named &a, const Named &b) {
        return a.key != b.key ? a.key < b.key : a.host < b.host;
    });
    w->dirs.reserve(found.size());
    for (auto &f : found)
        w->dirs.push_back(std::move(f.host));
    return true;
}

// FILE_HIDDEN and FILE_SYSTEM as stored in the directory's extended attribute.
uint16_t stored_bits(int fd)
{
    char buf[64];
    ssize_t n = fgetxattr(fd, "user.mervo.dosattrib", buf, sizeof buf);
    uint16_t bits;
    int64_t sec;
    long nsec;
    if (n <= 0 || !dos_parse_stored_attr(buf, static_cast<size_t>(n), &bits, &sec, &nsec))
        return 0;
    return bits & (FILE_HIDDEN | FILE_SYSTEM);
}

bool is_pseudo_mount_point(const std::string &host)
{
    char real[PATH_MAX];
    if (!realpath(host.c_str(), real))
        return false;
    std::vector<DosMount> mounts = dos_read_mounts();
    const DosMount *m = dos_mount_of(mounts, real);
    return m && m->point == real && dos_is_pseudo_fs(m->type);
}

}  // namespace

uint16_t dos_dir_read_open(const char *path, HDirRead *dir)
{
    *dir = DIR_READ_NONE;
    std::string host;
    if (uint16_t rc = dos_host_path(path, host))
        return rc;
    if (int e = seam_errno_fault(SeamOp::OPENDIR, host))
        return dos_error_from_errno(e);
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                  : dos_error_from_errno(errno);
    struct stat st;
    auto w = std::make_unique<WalkDir>();
    w->host = host;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    if (!read_entries(w.get(), fd))
        return ERROR_ACCESS_DENIED;
    w->dev = w->top_dev = st.st_dev;
    w->ino = st.st_ino;
    *dir = walk_store(std::move(w));
    return NO_ERROR;
}

uint16_t dos_dir_read_next(HDirRead dir, DirReadEntry *entry)
{
    WalkDir *w = walk_of(dir);
    if (!w || !entry)
        return ERROR_INVALID_HANDLE;
    if (w->next_other < w->others.size()) {
        entry->attr = w->others[w->next_other++];
        entry->name[0] = '\0';
        return NO_ERROR;
    }
    if (w->next_dir >= w->dirs.size())
        return ERROR_NO_MORE_FILES;
    w->last_dir = static_cast<int>(w->next_dir++);
    const std::string &host_name = w->dirs[static_cast<size_t>(w->last_dir)];
    std::string shown = shown_name(host_name.c_str());
    size_t n = std::min(shown.size(), PATH_MAX_LEN);
    std::memcpy(entry->name, shown.data(), n);
    entry->name[n] = '\0';
    entry->attr = FILE_DIRECTORY | (host_name[0] == '.' ? FILE_HIDDEN : 0);
    return NO_ERROR;
}

uint16_t dos_dir_read_enter(HDirRead parent, HDirRead *child, uint16_t *attr)
{
    *child = DIR_READ_NONE;
    *attr = FILE_DIRECTORY;
    WalkDir *p = walk_of(parent);
    if (!p || p->last_dir < 0)
        return ERROR_INVALID_HANDLE;
    const std::string &name = p->dirs[static_cast<size_t>(p->last_dir)];
    std::string host = dos_host_join(p->host, name);
    if (int e = seam_errno_fault(SeamOp::OPENDIR, host))
        return dos_error_from_errno(e);
    // O_NOFOLLOW: a directory replaced by a link since it was read is not followed.
    int fd = openat(p->fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? ERROR_PATH_NOT_FOUND
                                                                     : dos_error_from_errno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    *attr |= stored_bits(fd);
    if (static_cast<uint64_t>(st.st_dev) != p->top_dev) {
        if (static_cast<uint64_t>(st.st_dev) != p->dev && is_pseudo_mount_point(host))
            *attr |= FILE_SYSTEM;
        close(fd);
        return ERROR_NOT_SAME_DEVICE;
    }
    for (HDirRead a = parent; a != DIR_READ_NONE;) {
        WalkDir *w = walk_of(a);
        if (!w)
            break;
        if (w->dev == static_cast<uint64_t>(st.st_dev) && w->ino == static_cast<uint64_t>(st.st_ino)) {
            close(fd);
            return ERROR_PATH_BUSY;
        }
        a = w->parent;
    }
    auto w = std::make_unique<WalkDir>();
    w->parent = parent;
    w->dev = st.st_dev;
    w->ino = st.st_ino;
    w->top_dev = p->top_dev;
    w->host = std::move(host);
    if (!read_entries(w.get(), fd))
        return ERROR_ACCESS_DENIED;
    *child = walk_store(std::move(w));
    return NO_ERROR;
}

void dos_dir_read_close(HDirRead dir)
{
    WalkDir *w = walk_of(dir);
    if (!w)
        return;
    closedir(w->dp);
    walks[static_cast<size_t>(dir)].reset();
}
