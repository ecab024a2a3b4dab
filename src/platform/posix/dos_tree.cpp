// The parts of a whole-tree copy that the copy of one file lacks: entry kinds by lstat,
// directories made for a copy and finished after their contents, links copied as links,
// the test for a copy into its own source, and the removal that ends a move by copy.
#include "platform/dos_tree.h"

#include "platform/posix/dos_host.h"
#include "platform/seams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

// The host path of an existing entry, or the OS/2 code why there is none. Within a run of
// copies the run's directory readings answer.
static uint16_t existing_host(const char *path, std::string &host)
{
    DosResolved r;
    if (uint16_t rc = dos_batch_resolve_parent(path, r))
        return rc;
    if (r.found != r.comps.size())
        return ERROR_FILE_NOT_FOUND;
    host = r.host;
    return NO_ERROR;
}

// The host path and status (not following a link) of the existing entry at `path`.
static uint16_t existing_status(const char *path, std::string &host, struct stat &st)
{
    if (uint16_t rc = existing_host(path, host))
        return rc;
    return lstat(host.c_str(), &st) == 0 ? NO_ERROR : dos_error_from_errno(errno);
}

// True when the directory `r` (of status `st`) lies on another device than its parent.
static bool mount_point(const DosResolved &r, const struct stat &st)
{
    struct stat parent;
    return stat(r.parent_host.c_str(), &parent) != 0 || parent.st_dev != st.st_dev;
}

uint16_t dos_q_node_kind(const char *path, DosNodeKind *kind)
{
    *kind = DosNodeKind::MISSING;
    DosResolved r;
    if (uint16_t rc = dos_batch_resolve_parent(path, r))
        return rc;
    struct stat st;
    if (r.found != r.comps.size() || lstat(r.host.c_str(), &st) != 0)
        return NO_ERROR;
    if (S_ISREG(st.st_mode))
        *kind = DosNodeKind::FILE;
    else if (S_ISLNK(st.st_mode))
        *kind = DosNodeKind::LINK;
    else if (S_ISDIR(st.st_mode))
        // A kernel pseudo file system mounted inside the tree is not copied: its files
        // are the kernel's views, some endless. Only a mount point (a device of its own)
        // can be one.
        *kind = mount_point(r, st) && dos_pseudo_mount_point(r.host) ? DosNodeKind::SPECIAL
                                                                     : DosNodeKind::DIRECTORY;
    else
        *kind = DosNodeKind::SPECIAL;
    return NO_ERROR;
}

uint16_t dos_mk_dir_for_copy(const char *source, const char *target)
{
    std::string src;
    struct stat sst;
    if (uint16_t rc = existing_status(source, src, sst))
        return rc;
    DosResolved r;
    if (uint16_t rc = dos_batch_resolve_parent(target, r))
        return rc;
    if (r.comps.empty())
        return ERROR_ALREADY_EXISTS;  // a drive's root is always there
    if (r.found == r.comps.size()) {
        struct stat tst;
        if (lstat(r.host.c_str(), &tst) == 0 && S_ISDIR(tst.st_mode))
            return ERROR_ALREADY_EXISTS;
        return ERROR_FILE_EXISTS;
    }
    std::string host = dos_host_join(r.parent_host, r.comps.back());
    if (int e = seam_errno_fault(SeamOp::MKDIR, host))
        return e == EEXIST ? ERROR_FILE_EXISTS : dos_error_from_errno(e);
    if (mkdir(host.c_str(), (sst.st_mode & 0777) | S_IRWXU) != 0)
        return errno == EEXIST ? ERROR_FILE_EXISTS
                               : dos_error_from_errno(errno == ENOENT ? ENOTDIR : errno);
    dos_batch_new_dir(host);
    return NO_ERROR;
}

uint16_t dos_tree_names(const char *path, std::vector<DosTreeName> &names)
{
    names.clear();
    std::string host;
    if (uint16_t rc = existing_host(path, host))
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    if (int e = seam_errno_fault(SeamOp::OPENDIR, host))
        return dos_error_from_errno(e);
    DIR *d = opendir(host.c_str());
    if (!d)
        return errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                   : dos_error_from_errno(errno);
    int fd = dirfd(d);
    struct stat self;
    bool have_self = fstat(fd, &self) == 0;
    std::vector<std::string> plain;
    while (struct dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        DosTreeName n{e->d_name, DosNodeKind::FILE};
        plain.push_back(n.host);
        if (e->d_type == DT_REG) {
            names.push_back(std::move(n));
            continue;
        }
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // gone since the directory was read
        if (S_ISREG(st.st_mode))
            n.kind = DosNodeKind::FILE;
        else if (S_ISLNK(st.st_mode))
            n.kind = DosNodeKind::LINK;
        else if (!S_ISDIR(st.st_mode))
            n.kind = DosNodeKind::SPECIAL;
        else if (have_self && st.st_dev != self.st_dev &&
                 dos_pseudo_mount_point(dos_host_join(host, n.host)))
            n.kind = DosNodeKind::SPECIAL;
        else
            n.kind = DosNodeKind::DIRECTORY;
        names.push_back(std::move(n));
    }
    closedir(d);
    dos_batch_take_names(host, plain);
    return NO_ERROR;
}

// True for the answer of a file system that cannot keep a permission or a time.
static bool meta_unsupported(int e)
{
    return e == EPERM || e == ENOTSUP || e == EOPNOTSUPP;
}

uint16_t dos_copy_dir_meta(const char *source, const char *target)
{
    std::string src, dst;
    if (uint16_t rc = existing_host(source, src))
        return rc;
    if (uint16_t rc = existing_host(target, dst))
        return rc;
    int in = open(src.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return dos_error_from_errno(errno);
    int out = open(dst.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (out < 0) {
        int e = errno;
        close(in);
        return dos_error_from_errno(e);
    }
    int e = 0;
    struct stat sst;
    if (fstat(in, &sst) != 0)
        e = errno;
    // The stored attribute first: it keeps the modification time it was set at, which the
    // times below then give the copy too.
    if (!e && !seam_errno_fault(SeamOp::SETXATTR, dst))
        dos_stored_attr_put(out, dos_stored_attr_raw(in));
    if (!e) {
        if (int fe = seam_errno_fault(SeamOp::CHMOD, dst))
            e = fe;
        else if (fchmod(out, sst.st_mode & 07777) != 0 && !meta_unsupported(errno))
            e = errno;
    }
    if (!e) {
        struct timespec ts[2] = {sst.st_atim, sst.st_mtim};
        if (int fe = seam_errno_fault(SeamOp::SETTIME, dst))
            e = fe;
        else if (futimens(out, ts) != 0 && !meta_unsupported(errno))
            e = errno;
    }
    close(in);
    close(out);
    return e ? dos_error_from_errno(e) : NO_ERROR;
}

uint16_t dos_copy_link(const char *source, const char *target, bool replace)
{
    std::string src;
    struct stat sst;
    if (uint16_t rc = existing_status(source, src, sst))
        return rc;
    if (!S_ISLNK(sst.st_mode))
        return ERROR_ACCESS_DENIED;
    std::vector<char> text(static_cast<size_t>(sst.st_size > 0 ? sst.st_size : 255) + 1);
    ssize_t n = readlink(src.c_str(), text.data(), text.size());
    if (n < 0)
        return dos_error_from_errno(errno);
    if (static_cast<size_t>(n) >= text.size())
        return ERROR_SHARING_VIOLATION;  // changed while it was read
    std::string link_text(text.data(), static_cast<size_t>(n));

    DosResolved r;
    if (uint16_t rc = dos_batch_resolve_parent(target, r))
        return rc;
    if (r.comps.empty())
        return ERROR_ACCESS_DENIED;
    std::string final_host =
        r.found == r.comps.size() ? r.host : dos_host_join(r.parent_host, r.comps.back());
    struct stat tst;
    bool exists = lstat(final_host.c_str(), &tst) == 0;
    if (exists && (S_ISDIR(tst.st_mode) || !replace))
        return ERROR_ACCESS_DENIED;
    if (int e = seam_errno_fault(SeamOp::OPEN, final_host))
        return dos_error_from_errno(e);
    // A hidden name of its own first, so that the final name only ever holds a whole link.
    std::string tmp;
    for (int attempt = 0; attempt < 100 && tmp.empty(); ++attempt) {
        std::string name = ".mervo-link-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        std::string path = dos_host_join(r.parent_host, name);
        if (symlink(link_text.c_str(), path.c_str()) == 0)
            tmp = path;
        else if (errno != EEXIST)
            return dos_error_from_errno(errno);
    }
    if (tmp.empty())
        return ERROR_ACCESS_DENIED;
    struct timespec ts[2] = {sst.st_atim, sst.st_mtim};
    utimensat(AT_FDCWD, tmp.c_str(), ts, AT_SYMLINK_NOFOLLOW);
    int e = seam_errno_fault(SeamOp::RENAME, final_host);
    if (!e) {
        unsigned flags = replace ? 0 : RENAME_NOREPLACE;
        if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, final_host.c_str(), flags) != 0)
            e = errno;
    }
    if (e) {
        unlink(tmp.c_str());
        return e == EEXIST ? ERROR_ACCESS_DENIED : dos_error_from_errno(e);
    }
    dos_batch_note(final_host);
    return NO_ERROR;
}

bool dos_path_within(const char *dir, const char *path)
{
    std::string dir_host;
    if (existing_host(dir, dir_host) != NO_ERROR)
        return false;
    struct stat dst;
    if (stat(dir_host.c_str(), &dst) != 0)
        return false;
    DosResolved r;
    if (dos_resolve(path, r) != NO_ERROR)
        return false;
    // From the deepest existing part of the path up to the host's root.
    std::string host = dos_state.drives[r.drive].root;
    for (size_t i = 0; i < r.found; ++i)
        host = dos_host_join(host, r.comps[i]);
    char *real = realpath(host.c_str(), nullptr);
    if (!real)
        return false;
    std::string at = real;
    free(real);
    for (;;) {
        struct stat st;
        if (stat(at.c_str(), &st) == 0 && st.st_dev == dst.st_dev && st.st_ino == dst.st_ino)
            return true;
        if (at == "/" || at.empty())
            return false;
        size_t slash = at.rfind('/');
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}

uint16_t dos_remove_node(const char *path)
{
    std::string host;
    if (uint16_t rc = existing_host(path, host))
        return rc;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0)
        return dos_error_from_errno(errno);
    bool dir = S_ISDIR(st.st_mode);
    if (int e = seam_errno_fault(dir ? SeamOp::RMDIR : SeamOp::REMOVE, host))
        return dos_error_from_errno(e);
    if ((dir ? rmdir(host.c_str()) : unlink(host.c_str())) != 0)
        return dos_error_from_errno(errno);
    return NO_ERROR;
}

int dos_errno_of_error(uint16_t rc)
{
    switch (rc) {
    case NO_ERROR: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_INVALID_DRIVE: return ENODEV;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_SHARING_VIOLATION: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_INTERRUPT: return EINTR;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT: return EROFS;
    default: return EIO;
    }
}
