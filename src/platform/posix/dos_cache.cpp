// Cache files in the user's cache directory, read and written by host path: written into a
// private temporary file and renamed into place, read only when they are the user's own.
#include "platform/cache.h"

#include "platform/posix/dos_host.h"
#include "platform/seams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Accepts 1 to 200 ASCII letters, digits, '_', '-' and '.', with no leading dot. No slash can get
// through and ".." fails on its first character, so a name stays a single entry directly inside
// the cache directory. Even with the 7-character temporary suffix, the longest name comes to 207
// bytes.
bool name_ok(const char *name)
{
    if (!name || !name[0] || name[0] == '.' || std::strlen(name) > 200)
        return false;
    for (const char *p = name; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

// $XDG_CACHE_HOME/mervo, else ~/.cache/mervo; empty when neither can be formed.
std::string cache_dir() { return dos_xdg_dir("XDG_CACHE_HOME", ".cache"); }

// Returns 0 or an errno value, creating missing parents first by recursion. With only /a present,
// /a/b/c recurses to /a/b and then /a, which ends it; /a/b and then /a/b/c are made on the way
// back.
int make_dirs(const std::string &dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (int e = make_dirs(dir.substr(0, slash)))
            return e;
    if (int e = seam_errno_fault(SeamOp::MKDIR, dir))
        return e;
    // EEXIST counts as success because another process may create the directory after the stat
    // above.
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

}  // namespace

// Returns 0 or an errno value; on failure `data` is left empty, never partly filled. A file of
// exactly `limit` bytes is still accepted.
int dos_cache_read(const char *name, std::string &data, size_t limit)
{
    data.clear();
    std::string dir = cache_dir();
    if (!name_ok(name) || dir.empty())
        return EINVAL;
    std::string host = dir + "/" + name;
    if (int e = seam_errno_fault(SeamOp::OPEN, host))
        return e;
    // O_NOFOLLOW makes a symbolic link in the last component fail with ELOOP, reported as EPERM.
    // O_NONBLOCK keeps a FIFO from stalling the open until a writer appears.
    int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? EPERM : errno;
    // The checks use the open descriptor, not the path, so they apply to the very file that is
    // read below.
    struct stat st;
    int rc = 0;
    if (fstat(fd, &st) != 0)
        rc = errno;
    else if (!S_ISREG(st.st_mode) || st.st_uid != geteuid())
        rc = EPERM;
    else if (static_cast<uint64_t>(st.st_size) > limit)
        rc = EFBIG;
    while (rc == 0) {
        char buf[65536];
        if (int e = seam_errno_fault(SeamOp::READ, host)) {
            rc = e;
            break;
        }
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            rc = errno;
        } else if (n == 0) {
            break;
        } else if (data.size() + static_cast<size_t>(n) > limit) {
            rc = EFBIG; // grew while it was read
        } else {
            data.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    if (rc)
        data.clear();
    return rc;
}

int dos_cache_write(const char *name, const std::string &data)
{
    std::string dir = cache_dir();
    if (!name_ok(name) || dir.empty())
        return EINVAL;
    if (int e = make_dirs(dir))
        return e;
    return dos_host_replace_file((dir + "/" + name).c_str(), data);
}

int dos_host_replace_file(const char *host_path, const std::string &data)
{
    if (!host_path || !*host_path)
        return EINVAL;
    std::string target = host_path;
    std::string temp = target + ".XXXXXX";
    if (int e = seam_errno_fault(SeamOp::OPEN, temp))
        return e;
    // mkstemp makes the file with mode 0600, whatever the umask.
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return errno;
    int rc = 0;
    size_t done = 0;
    while (rc == 0 && done < data.size()) {
        if (int e = seam_errno_fault(SeamOp::WRITE, target)) {
            rc = e;
            break;
        }
        int err = 0;
        uint64_t allowed = seam_write_allowance(data.size() - done, &err);
        if (allowed == 0) {
            rc = err ? err : ENOSPC;
            break;
        }
        ssize_t n = write(fd, data.data() + done, static_cast<size_t>(allowed));
        if (n < 0) {
            if (errno != EINTR)
                rc = errno;
            continue;
        }
        seam_write_account(static_cast<uint64_t>(n));
        done += static_cast<size_t>(n);
    }
    // The new contents reach the disk before they take the old file's name, so that a
    // crash leaves the old file or the new one, never an empty one.
    if (rc == 0) {
        if (int e = seam_fsync_fault(fd, target))
            rc = e;
        else if (fsync(fd) != 0)
            rc = errno;
    }
    if (close(fd) != 0 && rc == 0)
        rc = errno;
    if (rc == 0)
        rc = seam_errno_fault(SeamOp::RENAME, target);
    if (rc == 0 && std::rename(temp.c_str(), target.c_str()) != 0)
        rc = errno;
    if (rc)
        unlink(temp.c_str());
    return rc;
}
