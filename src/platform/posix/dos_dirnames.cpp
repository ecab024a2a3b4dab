// Directories read whole by name, and the reads kept for directories that have not changed.
//
// A kept read is known by the directory's device and inode, and holds the status the
// directory had just before it was read: its change and modification times to the
// nanosecond, its size and its link count. A later read whose directory still shows the
// same status takes the kept names. Adding, removing or renaming an entry sets both times;
// that the times then differ is certain only where the file system gives a changed
// directory a time that a status read before cannot have seen. Local file systems whose
// times are finer than any two changes (tmpfs, ext4, XFS and Btrfs on Linux 6.13 and later,
// which give a new time to every change after a status read) are trusted at once; other
// local ones only when the directory had not changed for two seconds (their coarsest time
// step) when it was read; network and unknown file systems never.
#include "platform/posix/dos_dirnames.h"

#include "platform/dos_internal.h"
#include "platform/posix/dos_dirfd.h"
#include "platform/posix/dos_host.h"
#include "platform/seams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>

const std::vector<std::string> &DirNameList::short_names() const
{
    if (!has_shorts_) {
        std::vector<std::string> names;
        names.reserve(size());
        for (size_t i = 0; i < size(); ++i)
            names.emplace_back(name(i), length(i));
        shorts_ = dos_short_names(names);
        has_shorts_ = true;
    }
    return shorts_;
}

namespace {

// What a kept read is known by and checked against.
struct DirStamp {
    uint64_t dev = 0, ino = 0;
    int64_t ctime_sec = 0, mtime_sec = 0;
    long ctime_nsec = 0, mtime_nsec = 0;
    int64_t size = 0;
    uint64_t nlink = 0;

    bool operator==(const DirStamp &) const = default;
};

DirStamp stamp_of(const struct stat &st)
{
    DirStamp s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.ctime_sec = st.st_ctim.tv_sec;
    s.ctime_nsec = st.st_ctim.tv_nsec;
    s.mtime_sec = st.st_mtim.tv_sec;
    s.mtime_nsec = st.st_mtim.tv_nsec;
    s.size = st.st_size;
    s.nlink = st.st_nlink;
    return s;
}

struct KeptRead {
    DirStamp stamp;
    DirNames names;
};

// The kept reads, the latest last. A few directories, and the older ones only while the
// names of all stay small.
constexpr size_t KEPT_DIRS = 4;
constexpr size_t KEPT_BYTES = 4u << 20;
// The names a caller that takes them leaves kept at the most.
constexpr size_t TAKEN_KEPT_BYTES = 256u << 10;
std::vector<KeptRead> kept;
uint64_t fresh_reads = 0;

// Linux 6.13 and later give a directory changed after a status read a time of its own.
bool kernel_has_fine_times()
{
    static int known = -1;
    if (known < 0) {
        struct utsname u;
        int major = 0, minor = 0;
        known = uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2 &&
                (major > 6 || (major == 6 && minor >= 13));
    }
    return known == 1;
}

enum class TimeKind { FINE, COARSE, UNTRUSTED };

TimeKind time_kind(int fd)
{
    struct statfs sf;
    if (fstatfs(fd, &sf) != 0)
        return TimeKind::UNTRUSTED;
    switch (static_cast<unsigned long>(sf.f_type)) {
    case 0x01021994UL: // tmpfs
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // XFS
    case 0x9123683EUL: // Btrfs
        return kernel_has_fine_times() ? TimeKind::FINE : TimeKind::COARSE;
    case 0x4D44UL:      // FAT
    case 0x2011BAB0UL:  // exFAT
    case 0xF2F52010UL:  // F2FS
    case 0x7366746EUL:  // NTFS
    case 0x3153464AUL:  // JFS
    case 0x52654973UL:  // ReiserFS
        return TimeKind::COARSE;
    default:
        return TimeKind::UNTRUSTED;
    }
}

// Whether a change of the directory after its status `st` was read will show in its status.
bool change_will_show(int fd, const struct stat &st, const struct timespec &now)
{
    if (int forced = seam_dir_changes_show(); forced >= 0)
        return forced == 1;
    switch (time_kind(fd)) {
    case TimeKind::FINE:
        return true;
    case TimeKind::COARSE: {
        // A change from now on gets a time past the coarsest step after these.
        int64_t latest = std::max(st.st_ctim.tv_sec, st.st_mtim.tv_sec);
        return latest + 2 < now.tv_sec;
    }
    case TimeKind::UNTRUSTED:
        break;
    }
    return false;
}

size_t bytes_of(const DirNameList &names)
{
    return names.block.size() + names.starts.size() * sizeof(uint32_t);
}

void keep(const DirStamp &stamp, const DirNames &names)
{
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->stamp.dev == stamp.dev && it->stamp.ino == stamp.ino) {
            kept.erase(it);
            break;
        }
    kept.push_back({stamp, names});
    size_t bytes = 0;
    for (const KeptRead &k : kept)
        bytes += bytes_of(*k.names);
    while (kept.size() > KEPT_DIRS || (kept.size() > 1 && bytes > KEPT_BYTES)) {
        bytes -= bytes_of(*kept.front().names);
        kept.erase(kept.begin());
    }
}

} // namespace

DirNames dos_dir_names_fd(int fd, const DirNamesWatch *watch, bool takes, bool *cut, int *err)
{
    *cut = false;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *err = errno;
        return nullptr;
    }
    const DirStamp stamp = stamp_of(st);
    if (seam_dir_changes_show() == 0)
        kept.clear();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->stamp.dev != stamp.dev || it->stamp.ino != stamp.ino)
            continue;
        if (it->stamp == stamp) {
            DirNames names = it->names;
            if (takes && bytes_of(*names) > TAKEN_KEPT_BYTES) {
                kept.erase(it);
                return names;
            }
            // Used last: kept longest.
            if (it + 1 != kept.end()) {
                KeptRead k = std::move(*it);
                kept.erase(it);
                kept.push_back(std::move(k));
            }
            return names;
        }
        kept.erase(it); // changed since: never of use again
        break;
    }
    fresh_reads++;
    auto list = std::make_shared<DirNameList>();
    for (;;) {
        int r = dos_dirfd_read_block(
            fd,
            [](void *c, const char *raw, DirFdType) {
                DirNameList &l = *static_cast<DirNameList *>(c);
                l.starts.push_back(static_cast<uint32_t>(l.block.size()));
                l.block.append(raw, std::strlen(raw) + 1);
            },
            list.get());
        if (r < 0) {
            *err = errno;
            return nullptr;
        }
        if (r == 0)
            break;
        if (watch && !watch->goes_on(watch->ctx, list->size())) {
            *cut = true;
            return list;
        }
    }
    list->block.shrink_to_fit();
    list->starts.shrink_to_fit();
    if (!(takes && bytes_of(*list) > TAKEN_KEPT_BYTES) && change_will_show(fd, st, now))
        keep(stamp, list);
    return list;
}

DirNames dos_dir_names(const std::string &host, int *err)
{
    if (int e = seam_errno_fault(SeamOp::OPENDIR, host)) {
        *err = e;
        return nullptr;
    }
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return nullptr;
    }
    bool cut = false;
    DirNames names = dos_dir_names_fd(fd, nullptr, false, &cut, err);
    close(fd);
    return names;
}

void dos_dir_names_forget() { kept.clear(); }

uint64_t dos_dir_fresh_reads() { return fresh_reads; }
