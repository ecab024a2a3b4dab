// Deleting, moving and copying files without ever replacing a target by accident, and the
// C run-time style file calls on internal paths.
#include "platform/posix/dos_host.h"

#include "platform/cp437.h"
#include "platform/seams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

static std::map<int, std::string> crt_files; // open file number -> host path
static int crt_last_errno = 0;

std::string dos_crt_path(int file)
{
    auto it = crt_files.find(file);
    return it == crt_files.end() ? std::string() : it->second;
}

// Renames without replacing an existing target; returns 0 or an errno value.
static int rename_noreplace(const std::string &from, const std::string &to)
{
    if (int e = seam_errno_fault(SeamOp::RENAME, from))
        return e;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int e = errno;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP)
        return e;
    // The file system lacks the flag. A hard link claims the name atomically for a file;
    // otherwise an empty placeholder claims it and the rename replaces only that.
    struct stat st;
    if (lstat(from.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (link(from.c_str(), to.c_str()) == 0) {
            if (unlink(from.c_str()) != 0) {
                e = errno;
                unlink(to.c_str());
                return e;
            }
            return 0;
        }
        if (errno == EEXIST)
            return EEXIST;
        int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno;
        close(fd);
    } else if (mkdir(to.c_str(), 0700) != 0) {
        return errno;
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        e = errno;
        if (S_ISDIR(st.st_mode))
            rmdir(to.c_str());
        else
            unlink(to.c_str());
        return e;
    }
    return 0;
}

// The result of a move: an errno value for the C run-time form and an OS/2 code.
struct MoveResult {
    int err;
    uint16_t code;
};

static MoveResult fail_errno(int e) { return {e, dos_error_from_errno(e)}; }

static MoveResult move_core(const char *from, const char *to)
{
    DosResolved src, dst;
    uint16_t rc = dos_resolve_parent(from, src);
    if (rc)
        return {rc == ERROR_FILENAME_EXCED_RANGE ? ENAMETOOLONG : ENOENT, rc};
    if (src.comps.empty())
        return {EACCES, ERROR_ACCESS_DENIED};
    struct stat sst;
    if (src.found != src.comps.size() || lstat(src.host.c_str(), &sst) != 0)
        return {ENOENT, ERROR_FILE_NOT_FOUND};
    rc = dos_resolve_parent(to, dst);
    if (rc)
        return {rc == ERROR_FILENAME_EXCED_RANGE ? ENAMETOOLONG : ENOENT, rc};
    if (dst.comps.empty())
        return {EACCES, ERROR_ACCESS_DENIED};
    if (src.drive != dst.drive)
        return {EXDEV, ERROR_NOT_SAME_DEVICE};
    // The target as typed; an existing target is never replaced.
    std::string target = dos_host_join(dst.parent_host, utf8_from_cp437(dst.typed_last));
    if (dst.found == dst.comps.size()) {
        struct stat tst;
        bool same = lstat(dst.host.c_str(), &tst) == 0 && tst.st_dev == sst.st_dev &&
                    tst.st_ino == sst.st_ino && src.parent_host == dst.parent_host &&
                    dos_name_equal_ci(src.comps.back(), dst.comps.back());
        if (!same)
            return {EEXIST, ERROR_ACCESS_DENIED};
        // A rename that changes only the letter case of the name.
        if (target == src.host)
            return {0, NO_ERROR};
        struct stat typed;
        if (lstat(target.c_str(), &typed) == 0) {
            // A file system that ignores case itself: go through a temporary name.
            std::string tmp = dos_host_join(dst.parent_host, ".mervo-rename-" +
                                                                 std::to_string(getpid()));
            if (int e = rename_noreplace(src.host, tmp))
                return fail_errno(e);
            if (int e = rename_noreplace(tmp, target)) {
                rename_noreplace(tmp, src.host);
                return fail_errno(e);
            }
            return {0, NO_ERROR};
        }
    }
    if (int e = rename_noreplace(src.host, target))
        return e == EEXIST ? MoveResult{EEXIST, ERROR_ACCESS_DENIED} : fail_errno(e);
    return {0, NO_ERROR};
}

uint16_t dos_move(const char *from, const char *to) { return move_core(from, to).code; }

uint16_t dos_delete(const char *path)
{
    DosResolved r;
    DosHostInfo info;
    if (uint16_t rc = dos_resolve_entry(path, r, info))
        return rc;
    if (r.comps.empty())
        return ERROR_ACCESS_DENIED;
    // Never a directory, and never a read-only file, as on OS/2.
    if (info.is_dir || (info.attr & FILE_READONLY))
        return ERROR_ACCESS_DENIED;
    if (int e = seam_errno_fault(SeamOp::REMOVE, r.host))
        return dos_error_from_errno(e);
    if (unlink(r.host.c_str()) != 0)
        return dos_error_from_errno(errno);
    return NO_ERROR;
}

// Writes all of a buffer through the write-fault hook; returns 0 or an errno value.
static int write_all(int fd, const char *p, size_t n)
{
    while (n > 0) {
        int err = 0;
        size_t allowed = static_cast<size_t>(seam_write_allowance(n, &err));
        if (err)
            return err;
        ssize_t w = write(fd, p, allowed);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        seam_write_account(static_cast<uint64_t>(w));
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

static uint16_t copy_error(int e)
{
    if (e == ENOSPC || e == EDQUOT || e == EFBIG)
        return ERROR_DISK_FULL;
    return dos_error_from_errno(e);
}

uint16_t dos_copy(const char *source, const char *target, uint16_t option)
{
    DosResolved src, dst;
    uint16_t rc = dos_resolve_parent(source, src);
    if (rc)
        return rc;
    if (src.comps.empty() || src.found != src.comps.size())
        return src.comps.empty() ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    rc = dos_resolve_parent(target, dst);
    if (rc)
        return rc;
    if (dst.comps.empty())
        return ERROR_ACCESS_DENIED;
    if (int e = seam_errno_fault(SeamOp::OPEN, src.host))
        return dos_error_from_errno(e);
    // Without O_NONBLOCK opening a FIFO would wait for a writer; only regular files are
    // copied, and for them the flag changes nothing.
    int in = open(src.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : dos_error_from_errno(errno);
    struct stat sst;
    if (fstat(in, &sst) != 0 || !S_ISREG(sst.st_mode)) {
        close(in);
        return ERROR_ACCESS_DENIED;
    }
    std::string final_host = dst.host;
    if (dst.found == dst.comps.size()) {
        struct stat tst;
        if (stat(dst.host.c_str(), &tst) == 0) {
            if (tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino) {
                close(in); // the same file through another path
                return ERROR_SHARING_VIOLATION;
            }
            if (!(option & 1) || S_ISDIR(tst.st_mode) || !(tst.st_mode & S_IWUSR)) {
                close(in);
                return ERROR_ACCESS_DENIED;
            }
        }
    } else {
        final_host = dos_host_join(dst.parent_host, utf8_from_cp437(dst.comps.back()));
    }
    // The copy is written beside the target and takes its place only when complete.
    std::string tmp = dos_host_join(dst.parent_host, ".mervo-copy-XXXXXX");
    std::vector<char> tmpl(tmp.begin(), tmp.end());
    tmpl.push_back('\0');
    int e = seam_errno_fault(SeamOp::OPEN, final_host);
    int out = e ? -1 : mkostemp(tmpl.data(), O_CLOEXEC);
    if (out < 0) {
        e = e ? e : errno;
        close(in);
        return copy_error(e);
    }
    tmp = tmpl.data();
    static char buf[1 << 16];
    e = 0;
    for (;;) {
        if (int fe = seam_errno_fault(SeamOp::READ, src.host)) {
            e = fe;
            break;
        }
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            e = errno;
            break;
        }
        if (n == 0)
            break;
        if (int fe = seam_errno_fault(SeamOp::WRITE, final_host)) {
            e = fe;
            break;
        }
        if ((e = write_all(out, buf, static_cast<size_t>(n))) != 0)
            break;
    }
    std::string stored = dos_stored_attr_raw(in);
    close(in);
    if (!e) {
        // Permission bits, the stored attribute and the times go with the data. A target
        // file system without xattrs still gets the data. The attribute goes first: once
        // the copy of a read-only file has lost its write bit, it could not be written.
        dos_stored_attr_put(out, stored);
        if (fchmod(out, sst.st_mode & 0777) != 0)
            e = errno;
        struct timespec ts[2] = {sst.st_atim, sst.st_mtim};
        if (!e && futimens(out, ts) != 0)
            e = errno;
    }
    if (close(out) != 0 && !e)
        e = errno;
    if (!e) {
        if (option & 1) {
            if (int fe = seam_errno_fault(SeamOp::RENAME, tmp))
                e = fe;
            else if (rename(tmp.c_str(), final_host.c_str()) != 0)
                e = errno;
        } else {
            e = rename_noreplace(tmp, final_host);
            if (e == EEXIST) {
                unlink(tmp.c_str());
                return ERROR_ACCESS_DENIED;
            }
        }
    }
    if (e) {
        unlink(tmp.c_str());
        return copy_error(e);
    }
    return NO_ERROR;
}

// ---- C run-time style calls ----

static int crt_fail(int e)
{
    crt_last_errno = e;
    errno = e;
    return -1;
}

static int errno_of_code(uint16_t rc)
{
    switch (rc) {
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_DRIVE: return ENODEV;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DISK_FULL: return ENOSPC;
    default: return ENOENT;
    }
}

int crt_open(const char *path, int flags)
{
    DosResolved r;
    uint16_t rc = dos_resolve_parent(path, r);
    if (rc)
        return crt_fail(errno_of_code(rc));
    if (r.comps.empty())
        return crt_fail(EISDIR);
    int of = O_CLOEXEC;
    if ((flags & CRT_READ) && (flags & CRT_WRITE))
        of |= O_RDWR;
    else if (flags & CRT_WRITE)
        of |= O_WRONLY;
    else
        of |= O_RDONLY;
    if (flags & CRT_CREATE)
        of |= O_CREAT;
    if (flags & CRT_TRUNCATE)
        of |= O_TRUNC;
    if (flags & CRT_EXCLUSIVE)
        of |= O_EXCL | O_CREAT;
    if (flags & CRT_NO_WAIT)
        of |= O_NONBLOCK;
    if (int e = seam_errno_fault(SeamOp::OPEN, r.host))
        return crt_fail(e);
    int fd = open(r.host.c_str(), of, 0666);
    if (fd < 0)
        return crt_fail(errno);
    crt_files[fd] = r.host;
    return fd;
}

long crt_read(int file, void *buf, size_t n)
{
    if (int e = seam_errno_fault(SeamOp::READ, dos_crt_path(file)))
        return crt_fail(e);
    for (;;) {
        ssize_t r = read(file, buf, n);
        if (r >= 0)
            return static_cast<long>(r);
        if (errno != EINTR)
            return crt_fail(errno);
    }
}

long crt_write(int file, const void *buf, size_t n)
{
    if (int e = seam_errno_fault(SeamOp::WRITE, dos_crt_path(file)))
        return crt_fail(e);
    // Past the write fault's allowance the write comes up short, then fails, as a full
    // disk does.
    int err = 0;
    size_t allowed = static_cast<size_t>(seam_write_allowance(n, &err));
    if (err)
        return crt_fail(err);
    for (;;) {
        ssize_t w = write(file, buf, allowed);
        if (w >= 0) {
            seam_write_account(static_cast<uint64_t>(w));
            return static_cast<long>(w);
        }
        if (errno != EINTR)
            return crt_fail(errno);
    }
}

int crt_close(int file)
{
    crt_files.erase(file);
    if (close(file) != 0)
        return crt_fail(errno);
    return 0;
}

int crt_rename(const char *from, const char *to)
{
    MoveResult r = move_core(from, to);
    if (r.code)
        return crt_fail(r.err ? r.err : errno_of_code(r.code));
    return 0;
}

int crt_remove(const char *path)
{
    uint16_t rc = dos_delete(path);
    if (rc)
        return crt_fail(errno_of_code(rc));
    return 0;
}

int crt_errno() { return crt_last_errno; }

const char *crt_strerror(int err) { return std::strerror(err); }
