// A read-only FUSE file system that passes a directory through and waits a fixed time in
// every request it answers, as a file system across a network would: the benchmark lists a
// directory on it to see how a program copes with slow calls. The kernel caches nothing of
// it (no attribute, entry or page cache, no combined directory reads with attributes), so
// every stat a program makes reaches it. Requests run on several threads at once.
//
//   mervo_slowfs [--delay-us N] SOURCE MOUNTPOINT [FUSE options]
#define FUSE_USE_VERSION 35
#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct SlowFs {
    int source = -1;      // the directory passed through
    long delay_ns = 200000;
};

SlowFs slowfs;

// The wait of one request.
void slowfs_delay()
{
    timespec ts{slowfs.delay_ns / 1000000000, slowfs.delay_ns % 1000000000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The path of a request relative to the source directory ("/" is the directory itself).
const char *slowfs_rel(const char *path)
{
    return path[1] ? path + 1 : ".";
}

void *slowfs_init(fuse_conn_info *conn, fuse_config *cfg)
{
    conn->want &= ~FUSE_CAP_READDIRPLUS;
    cfg->use_ino = 1;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->direct_io = 1;
    cfg->kernel_cache = 0;
    return nullptr;
}

int slowfs_getattr(const char *path, struct stat *st, fuse_file_info *fi)
{
    slowfs_delay();
    int rc = fi ? ::fstat(static_cast<int>(fi->fh), st)
                : ::fstatat(slowfs.source, slowfs_rel(path), st, AT_SYMLINK_NOFOLLOW);
    return rc == 0 ? 0 : -errno;
}

int slowfs_readlink(const char *path, char *buf, size_t size)
{
    slowfs_delay();
    ssize_t n = ::readlinkat(slowfs.source, slowfs_rel(path), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

int slowfs_access(const char *path, int mask)
{
    slowfs_delay();
    return ::faccessat(slowfs.source, slowfs_rel(path), mask, 0) == 0 ? 0 : -errno;
}

int slowfs_opendir(const char *path, fuse_file_info *fi)
{
    slowfs_delay();
    int fd = ::openat(slowfs.source, slowfs_rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        int err = errno;
        ::close(fd);
        return -err;
    }
    fi->fh = reinterpret_cast<uint64_t>(dir);
    return 0;
}

// The whole directory in one answer (the offsets are not used), names only: the attributes
// take a request of their own each.
int slowfs_readdir(const char *, void *buf, fuse_fill_dir_t filler, off_t, fuse_file_info *fi,
                   fuse_readdir_flags)
{
    slowfs_delay();
    DIR *dir = reinterpret_cast<DIR *>(fi->fh);
    ::rewinddir(dir);
    while (dirent *e = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = e->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(e->d_type));
        if (filler(buf, e->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    return 0;
}

int slowfs_releasedir(const char *, fuse_file_info *fi)
{
    ::closedir(reinterpret_cast<DIR *>(fi->fh));
    return 0;
}

int slowfs_open(const char *path, fuse_file_info *fi)
{
    slowfs_delay();
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    int fd = ::openat(slowfs.source, slowfs_rel(path), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int slowfs_read(const char *, char *buf, size_t size, off_t offset, fuse_file_info *fi)
{
    slowfs_delay();
    ssize_t n = ::pread(static_cast<int>(fi->fh), buf, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int slowfs_release(const char *, fuse_file_info *fi)
{
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int slowfs_statfs(const char *, struct statvfs *st)
{
    slowfs_delay();
    return ::fstatvfs(slowfs.source, st) == 0 ? 0 : -errno;
}

int usage()
{
    std::fprintf(stderr, "usage: mervo_slowfs [--delay-us N] SOURCE MOUNTPOINT [FUSE options]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--delay-us") == 0) {
        slowfs.delay_ns = std::atol(argv[i + 1]) * 1000;
        i += 2;
    }
    if (argc - i < 2 || slowfs.delay_ns < 0)
        return usage();
    slowfs.source = ::open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (slowfs.source < 0) {
        std::perror(argv[i]);
        return 1;
    }
    static fuse_operations ops{};
    ops.init = slowfs_init;
    ops.getattr = slowfs_getattr;
    ops.readlink = slowfs_readlink;
    ops.access = slowfs_access;
    ops.opendir = slowfs_opendir;
    ops.readdir = slowfs_readdir;
    ops.releasedir = slowfs_releasedir;
    ops.open = slowfs_open;
    ops.read = slowfs_read;
    ops.release = slowfs_release;
    ops.statfs = slowfs_statfs;
    // FUSE sees the mount point and the options after it; read-only, in the foreground.
    std::vector<char *> args = {argv[0], argv[i + 1]};
    static char foreground[] = "-f", opt[] = "-o", ro[] = "ro,fsname=mervo_slowfs";
    args.insert(args.end(), {foreground, opt, ro});
    for (int k = i + 2; k < argc; ++k)
        args.push_back(argv[k]);
    args.push_back(nullptr);
    return fuse_main(static_cast<int>(args.size()) - 1, args.data(), &ops, nullptr);
}
