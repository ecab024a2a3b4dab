// Drive space, volume labels and file-system types; the environment as the host holds it;
// the search path, version, clock, sleep and beep; and the errno-to-OS/2 table.
#include "platform/posix/dos_host.h"

#include "platform/seams.h"
#include "platform/vio.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>


// Answers OS/2-style system queries from Linux sources such as statvfs, the mount table, the udev
// label links, uname and the process environment. Drive queries first turn a drive index into a
// host directory with drive_dir; the file-system type then comes from matching that directory's
// real path against the mounts read from the kernel. Seam hooks for drive answers, clock, sleep,
// date and beep are asked before the host, and what they supply wins. The drive map is shared
// through dos_state, while system_state keeps the environment texts whose pointers callers hold.
// Host errors in the space query are translated by the errno table.
uint16_t dos_error_from_errno(int err)
{
    static const struct {
        int err;
        uint16_t code;
    } TABLE[] = {
        {0, NO_ERROR},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {ELOOP, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EROFS, ERROR_WRITE_PROTECT},
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {EFBIG, ERROR_DISK_FULL},
        {EEXIST, ERROR_FILE_EXISTS},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {EXDEV, ERROR_NOT_SAME_DEVICE},
        {EBUSY, ERROR_SHARING_VIOLATION},
        {ETXTBSY, ERROR_SHARING_VIOLATION},
        {ENOLCK, ERROR_DRIVE_LOCKED},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
        {EBADF, ERROR_INVALID_HANDLE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {EINTR, ERROR_INTERRUPT},
        {ENODEV, ERROR_NOT_READY},
        {ENXIO, ERROR_NOT_READY},
        {ENOMEDIUM, ERROR_NOT_READY},
        {ESTALE, ERROR_NOT_READY},
        {EIO, ERROR_GEN_FAILURE},
        {ENOTSUP, ERROR_INVALID_FUNCTION},
        {ENOSYS, ERROR_INVALID_FUNCTION},
    };
    for (const auto &t : TABLE)
        if (t.err == err)
            return t.code;
    // An errno the table lacks still yields a failure code, so a host error can't be taken for
    // NO_ERROR.
    return ERROR_GEN_FAILURE;
}

// ---- Mount table ----

// Undoes the octal escapes (\040 for a blank) of a mountinfo field.
static std::string unescape_mount(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        // The first digit stops at 3 so the value fits in one byte (\377 is 255). For \040 the sum
        // is 0*64 + 4*8 + 0 = 32, a blank. A backslash without three such digits after it is
        // copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits the line at blanks and leaves *mount untouched when it returns false. In "36 35 98:0 /
// /mnt/a\040b rw - ext4 /dev/sda1 rw" the dash is field 6, so the type is field 7, the source
// field 8 and the mount point "/mnt/a b". Splitting comes before unescaping, otherwise an escaped
// blank would break a path in two.
bool dos_parse_mount_line(const std::string &line, DosMount *mount)
{
    // id parent major:minor root point options [optional...] - type source super
    std::vector<std::string> f;
    size_t s = 0;
    while (s < line.size()) {
        size_t e = line.find(' ', s);
        if (e == std::string::npos)
            e = line.size();
        f.push_back(line.substr(s, e - s));
        s = e + 1;
    }
    // Fields 0 to 5 are fixed and a varying number of optional ones follows, so the type can only
    // be located from the lone dash. Without a dash the index runs to the end and the size test
    // below rejects the line.
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-")
        dash++;
    if (f.size() < 5 || dash + 2 >= f.size() || f[4].empty())
        return false;
    *mount = {unescape_mount(f[4]), f[dash + 1], unescape_mount(f[dash + 2])};
    return true;
}

// Returns the mounts in the kernel's order, leaving out lines that don't parse. An unreadable
// table gives an empty list, which fs_type_raw then hands to the mount lookup.
std::vector<DosMount> dos_read_mounts()
{
    // Read through stdio: a C++ stream would bring the whole locale machinery into the
    // program, which costs its size in memory at every start.
    std::vector<DosMount> mounts;
    FILE *in = std::fopen("/proc/self/mountinfo", "re");
    if (!in)
        return mounts;
    // getline allocates this buffer and enlarges it as needed, reusing it for each line; it is
    // freed once after the loop.
    char *buf = nullptr;
    size_t cap = 0;
    DosMount m;
    for (ssize_t n; (n = ::getline(&buf, &cap, in)) >= 0;) {
        std::string line(buf, static_cast<size_t>(n));
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (dos_parse_mount_line(line, &m))
            mounts.push_back(m);
    }
    std::free(buf);
    std::fclose(in);
    return mounts;
}

// ---- Drives and file systems ----

// The host directory that answers for a drive (its current directory), or "" when the
// drive is not mapped or not ready.
static std::string drive_dir(int d)
{
    if (d < 0 || d >= 26 || !dos_state.drives[d].mapped)
        return "";
    const SeamFsAnswer *a = seam_fs_answer(d);
    if (a && a->not_ready)
        return "";
    const DosDrive &dr = dos_state.drives[d];
    if (access(dr.root.c_str(), R_OK | X_OK) != 0)
        return "";
    struct stat st;
    // The current directory may have been removed since it was set; the drive's root then answers
    // instead, so the drive still counts as ready.
    if (stat(dr.cur_host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return dr.cur_host;
    return dr.root;
}

// Drive numbers from callers start at 1 for A, with 0 for the current drive; the index into
// dos_state.drives starts at 0. So 3 (C) becomes 2.
static int drive_of(uint16_t drive) { return drive == 0 ? dos_state.cur_drive : drive - 1; }

// The label of the device holding a directory, from /dev/disk/by-label.
static std::string device_label(const std::string &dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) != 0)
        return "";
    DIR *dp = opendir("/dev/disk/by-label");
    if (!dp)
        return "";
    std::string label;
    while (struct dirent *de = readdir(dp)) {
        if (de->d_name[0] == '.')
            continue;
        struct stat dev;
        std::string p = std::string("/dev/disk/by-label/") + de->d_name;
        // The links are followed to their block devices, and the device number of the node is
        // compared with the one the directory lies on. A file system without a matching block
        // device therefore has no label here.
        if (stat(p.c_str(), &dev) == 0 && S_ISBLK(dev.st_mode) && dev.st_rdev == st.st_dev) {
            // udev writes unsafe characters as \xHH.
            const std::string n = de->d_name;
            for (size_t i = 0; i < n.size(); i++) {
                unsigned v;
                if (n[i] == '\\' && i + 3 < n.size() && n[i + 1] == 'x' &&
                    std::sscanf(n.substr(i + 2, 2).c_str(), "%2x", &v) == 1) {
                    label += static_cast<char>(v);
                    i += 3;
                } else {
                    label += n[i];
                }
            }
            break;
        }
    }
    closedir(dp);
    return label;
}

// Level 1 fills FsAllocate with the space figures, level 2 FsInfo with the volume label. The level
// and the drive are checked before the buffer, so a drive that isn't ready is reported even when
// buf is null. Results are built locally and copied in whole, so buf needs no alignment and stays
// unchanged on error.
uint16_t dos_q_fs_info(uint16_t drive, uint16_t level, void *buf, uint16_t size)
{
    int d = drive_of(drive);
    if (level != 1 && level != 2)
        return ERROR_INVALID_LEVEL;
    std::string dir = drive_dir(d);
    if (dir.empty())
        return ERROR_NOT_READY;
    if (!buf)
        return ERROR_INVALID_PARAMETER;
    const SeamFsAnswer *a = seam_fs_answer(d);
    if (level == 1) {
        if (size < sizeof(FsAllocate))
            return ERROR_BUFFER_OVERFLOW;
        FsAllocate fa{};
        struct statvfs vs {};
        // The host is asked unless the seam supplies all three figures. When it is skipped, vs
        // stays zero and the values computed from it are replaced below.
        bool need_host = !a || !a->total_units || !a->free_units || !a->sectors_per_unit;
        if (need_host) {
            if (int e = seam_errno_fault(SeamOp::STATVFS, dir))
                return dos_error_from_errno(e);
            if (statvfs(dir.c_str(), &vs) != 0)
                return dos_error_from_errno(errno);
        }
        uint64_t frag = vs.f_frsize ? vs.f_frsize : (vs.f_bsize ? vs.f_bsize : 512);
        // Units are expressed in 512-byte sectors: fragments of 4096 bytes give 8 sectors per
        // unit, and the unit count equals the block count. Fragments below 512 bytes would give 0,
        // hence the minimum of 1; 1000 blocks of 256 bytes then count as 500 units.
        uint64_t spu = frag / 512 ? frag / 512 : 1;
        fa.idFileSystem = static_cast<uint32_t>(vs.f_fsid);
        fa.cbSector = 512;
        fa.cSectorUnit = static_cast<uint32_t>(spu);
        fa.cUnit = static_cast<uint64_t>(vs.f_blocks) * frag / (spu * 512);
        fa.cUnitAvail = static_cast<uint64_t>(vs.f_bavail) * frag / (spu * 512);
        if (a) {
            if (a->total_units)
                fa.cUnit = *a->total_units;
            if (a->free_units)
                fa.cUnitAvail = *a->free_units;
            if (a->sectors_per_unit)
                fa.cSectorUnit = *a->sectors_per_unit;
            if (a->bytes_per_sector)
                fa.cbSector = *a->bytes_per_sector;
        }
        std::memcpy(buf, &fa, sizeof fa);
        return NO_ERROR;
    }
    if (size < sizeof(FsInfo))
        return ERROR_BUFFER_OVERFLOW;
    std::string label;
    if (a && a->label)
        label = *a->label;
    else if (!dos_state.drives[d].label.empty())
        label = dos_state.drives[d].label;
    else
        label = device_label(dir);
    // At most 12 bytes, cut where a character ends.
    if (label.size() > 12) {
        // Steps over whole characters: with 11 bytes taken and a two-byte character next, 13
        // exceeds 12 and the label is cut at 11.
        size_t cut = 0;
        for (uint32_t cp = 0; cut < label.size();) {
            size_t n = utext_next(label.data() + cut, label.size() - cut, &cp);
            if (cut + n > 12)
                break;
            cut += n;
        }
        label.resize(cut);
    }
    FsInfo fi{};
    fi.cchVolLabel = static_cast<uint8_t>(label.size());
    std::memcpy(fi.szVolLabel, label.data(), label.size());
    std::memcpy(buf, &fi, sizeof fi);
    return NO_ERROR;
}

// The raw host type of a drive's file system ("ext4", "vfat"), or "" when unknown.
static std::string fs_type_raw(int d)
{
    std::string dir = drive_dir(d);
    if (dir.empty())
        return "";
    const SeamFsAnswer *a = seam_fs_answer(d);
    if (a && a->fs_type)
        return *a->fs_type;
    // Mount points are listed by their real paths, so symbolic links must be resolved before
    // looking for the mount that holds the directory.
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real))
        return "";
    std::vector<DosMount> mounts = dos_read_mounts();
    const DosMount *m = dos_mount_of(mounts, real);
    return m ? m->type : "";
}

// A non-empty device name takes precedence over the ordinal, and only its first character counts,
// in either case. A name that doesn't start with a letter is an invalid drive; the ordinal isn't
// tried instead.
uint16_t dos_q_fs_attach(const char *device, uint16_t ordinal, uint16_t level, uint8_t *buf,
                         uint16_t *len)
{
    if (level != 3)
        return ERROR_INVALID_LEVEL;
    int d = ordinal >= 1 && ordinal <= 26 ? ordinal - 1 : -1;
    if (device && device[0]) {
        char c = device[0];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        d = (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
    }
    if (d < 0 || !dos_state.drives[d].mapped)
        return ERROR_INVALID_DRIVE;
    std::string type = fs_type_raw(d);
    if (type.empty())
        return ERROR_NOT_READY;
    type = (type == "vfat" || type == "msdos") ? "FAT" : dos_upper(type);
    char name[3] = {static_cast<char>('A' + d), ':', '\0'};
    // item type, name length, name, driver name length, driver name.
    size_t need = 2 + 2 + 3 + 2 + type.size() + 1;
    if (!len || !buf)
        return ERROR_INVALID_PARAMETER;
    // The caller learns the size it needs and can call again with a larger buffer. For "FAT" that
    // is 2 + 2 + 3 + 2 + 3 + 1 = 13 bytes.
    if (*len < need) {
        *len = static_cast<uint16_t>(need);
        return ERROR_BUFFER_OVERFLOW;
    }
    // Both name lengths leave out the terminating zero, though the zeros are stored: "C:" counts 2
    // but takes 3 bytes, which puts the driver length at offset 7 and its name at 9.
    uint16_t item = 3, cb_name = 2, cb_fsd = static_cast<uint16_t>(type.size());
    std::memcpy(buf, &item, 2);
    std::memcpy(buf + 2, &cb_name, 2);
    std::memcpy(buf + 4, name, 3);
    std::memcpy(buf + 7, &cb_fsd, 2);
    std::memcpy(buf + 9, type.c_str(), type.size() + 1);
    *len = static_cast<uint16_t>(need);
    return NO_ERROR;
}

// Takes 1 to 26 only; 0 does not mean the current drive here. It tests the raw host type because
// dos_q_fs_attach reports both vfat and msdos as FAT, and vfat does keep long names. An unknown
// type answers false.
bool dos_fs_keeps_long_names(uint16_t drive)
{
    if (drive < 1 || drive > 26)
        return false;
    std::string type = fs_type_raw(drive - 1);
    return !type.empty() && type != "msdos";
}

// ---- Environment ----

namespace {

// The system services' state: the texts dos_get_env handed out, by variable name.
struct SystemState {
    // Map entries stay in place when others are added, so a pointer handed out for one variable
    // survives queries for another.
    std::map<std::string, std::string> env_cache;
};
SystemState system_state;

}  // namespace

// Pointers dos_get_env returned before are no longer valid afterwards.
void dos_system_reset_state() { system_state = SystemState{}; }

// Returns a cached copy instead of getenv's own storage, which a later setenv may change. The
// pointer holds until a call for the same name finds a new value, or the state is reset. An unset
// variable gives null.
const char *dos_get_env(const char *name)
{
    if (!name)
        return nullptr;
    const char *v = std::getenv(name);
    if (!v)
        return nullptr;
    std::string &slot = system_state.env_cache[name];
    if (slot != v)
        slot = v;
    return slot.c_str();
}

// A null value removes the variable, while an empty one sets it to empty. Texts dos_get_env
// already returned don't change until that name is asked for again.
int dos_set_env(const char *name, const char *value)
{
    if (!name || !name[0] || std::strchr(name, '='))
        return -1;
    int rc = value ? setenv(name, value, 1) : unsetenv(name);
    return rc == 0 ? 0 : -1;
}

// Keeps the order of the list, since dos_search_path takes the first hit. From
// "/usr/bin::bin:/opt/x" only the first and last entries can remain, and each is dropped if it has
// no internal path.
std::vector<std::string> dos_env_dirs(const char *name)
{
    std::vector<std::string> dirs;
    const char *v = name ? std::getenv(name) : nullptr;
    if (!v)
        return dirs;
    std::string s = v;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(':', start);
        if (end == std::string::npos)
            end = s.size();
        std::string dir = s.substr(start, end - start);
        // Empty and relative entries would search wherever the user happens to be.
        std::string internal;
        if (!dir.empty() && dir[0] == '/' && dos_internal_path(dir, internal) == NO_ERROR)
            dirs.push_back(internal);
        start = end + 1;
    }
    return dirs;
}

// True when an internal path names an existing file or directory.
static bool found_at(const std::string &path, char *out, size_t out_size)
{
    DosResolved r;
    // A found count below the number of components means that part of the path doesn't exist. A
    // bare root has no components and is refused too.
    if (path.size() > PATH_MAX_LEN || dos_resolve_parent(path.c_str(), r) ||
        r.found != r.comps.size() || r.comps.empty())
        return false;
    std::string full = dos_join_path(r.drive, r.comps);
    // A result that doesn't fit counts as not found, so the search goes on to the next directory.
    if (!out || full.size() + 1 > out_size)
        return false;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return true;
}

// Bit 0 of flags tries the file as given before the directories of the variable. A null or unset
// variable adds no directories.
uint16_t dos_search_path(uint16_t flags, const char *env_name, const char *file, char *out,
                         size_t out_size)
{
    if (!file || !file[0])
        return ERROR_FILE_NOT_FOUND;
    if ((flags & 1) && found_at(file, out, out_size))
        return NO_ERROR;
    for (const std::string &dir : dos_env_dirs(env_name)) {
        std::string p = dir;
        // A drive's root already ends in a backslash, and a second one must not be added.
        if (p.back() != '\\')
            p += '\\';
        if (found_at(p + file, out, out_size))
            return NO_ERROR;
    }
    return ERROR_FILE_NOT_FOUND;
}

// Reads the leading numbers of the kernel release: "6.8.0-generic" gives 6 and 8. If they can't be
// read, the version is 0.0 and the call still succeeds. Either pointer may be null.
uint16_t dos_get_version(uint16_t *major, uint16_t *minor)
{
    struct utsname u;
    unsigned ma = 0, mi = 0;
    if (uname(&u) == 0)
        std::sscanf(u.release, "%u.%u", &ma, &mi);
    if (major)
        *major = static_cast<uint16_t>(ma);
    if (minor)
        *minor = static_cast<uint16_t>(mi);
    return NO_ERROR;
}

// ---- Time ----

uint64_t dos_clock_ms()
{
    uint64_t ms = 0;
    if (seam_clock_now(&ms))
        return ms;
    struct timespec ts;
    // The monotonic clock doesn't jump when the date is set, so differences between two readings
    // are usable as elapsed time, but a reading is no time of day.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

uint16_t dos_sleep(uint32_t ms)
{
    if (seam_sleep(ms))
        return NO_ERROR;
    struct timespec ts;
    // nanosleep requires the nanoseconds to stay below one second, hence the split: 1500 ms
    // becomes 1 s and 500000000 ns.
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // A signal (Ctrl+Break) ends the nap early so the caller can look at it.
    if (nanosleep(&ts, nullptr) != 0 && errno == EINTR)
        return ERROR_INTERRUPT;
    return NO_ERROR;
}

// Gives local time. The C library counts years from 1900 and months from 0, so 125 and 0 become
// 2025 and 1; the weekday stays as it is, with Sunday as 0.
void dos_get_date_time(DosDateTime *now)
{
    if (!now)
        return;
    if (seam_date_time(now))
        return;
    time_t t = time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    *now = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            tm.tm_wday};
}

void dos_beep(uint16_t frequency, uint16_t duration)
{
    // The terminal has no tones: the bell stands in for any beep.
    if (!seam_beep(frequency, duration))
        vio_beep();
}
