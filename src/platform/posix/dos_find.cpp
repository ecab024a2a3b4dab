// Directory search with OS/2 patterns and attribute masks, the attribute byte of host files
// (with hidden, system and archive kept in an extended attribute), and packed dates.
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

static const char DOSATTR_XATTR[] = "user.mervo.dosattrib";
constexpr uint16_t STORED_BITS = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

// The stored attribute: "BITS SECONDS NANOSECONDS" in decimal, the bits and the file's
// modification time when they were set.
struct StoredAttr {
    uint16_t bits;
    int64_t sec;
    long nsec;
};

// Reads a run of at most `max` decimal digits at p[*i]; false when there is none or more.
static bool parse_digits(const char *p, size_t size, size_t *i, size_t max, uint64_t *out)
{
    size_t start = *i;
    uint64_t v = 0;
    while (*i < size && p[*i] >= '0' && p[*i] <= '9' && *i - start < max)
        v = v * 10 + static_cast<uint64_t>(p[(*i)++] - '0');
    if (*i == start || (*i < size && p[*i] >= '0' && p[*i] <= '9'))
        return false;
    *out = v;
    return true;
}

bool dos_parse_stored_attr(const char *value, size_t size, uint16_t *bits, int64_t *sec,
                           long *nsec)
{
    if (!value)
        return false;
    while (size > 0 && value[size - 1] == '\0')
        size--;
    size_t i = 0;
    uint64_t b, s, ns;
    if (!parse_digits(value, size, &i, 5, &b) || b > 0xFFFF || i >= size || value[i++] != ' ')
        return false;
    bool negative = i < size && value[i] == '-';
    i += negative;
    if (!parse_digits(value, size, &i, 18, &s) || i >= size || value[i++] != ' ')
        return false;
    if (!parse_digits(value, size, &i, 9, &ns) || i != size)
        return false;
    *bits = static_cast<uint16_t>(b);
    *sec = negative ? -static_cast<int64_t>(s) : static_cast<int64_t>(s);
    *nsec = static_cast<long>(ns);
    return true;
}

static bool read_stored(const std::string &host, int fd, StoredAttr *out)
{
    char buf[64];
    ssize_t n = fd >= 0 ? fgetxattr(fd, DOSATTR_XATTR, buf, sizeof buf)
                        : getxattr(host.c_str(), DOSATTR_XATTR, buf, sizeof buf);
    uint16_t bits;
    if (n <= 0 || !dos_parse_stored_attr(buf, static_cast<size_t>(n), &bits, &out->sec, &out->nsec))
        return false;
    out->bits = static_cast<uint16_t>(bits & STORED_BITS);
    return true;
}

// Writes the stored attribute; returns 0 or an errno value.
static int write_stored(const std::string &host, int fd, uint16_t bits, const struct stat &st)
{
    if (int e = seam_errno_fault(SeamOp::SETXATTR, host))
        return e;
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%u %lld %ld", static_cast<unsigned>(bits),
                          static_cast<long long>(st.st_mtim.tv_sec),
                          static_cast<long>(st.st_mtim.tv_nsec));
    int rc = fd >= 0 ? fsetxattr(fd, DOSATTR_XATTR, buf, n, 0)
                     : setxattr(host.c_str(), DOSATTR_XATTR, buf, n, 0);
    return rc == 0 ? 0 : errno;
}

// True when a directory is the mount point of a kernel pseudo file system.
static bool is_pseudo_mount(const std::string &host, const struct stat &st, uint64_t parent_dev)
{
    if (parent_dev == 0) {
        struct stat pst;
        std::string parent = dos_host_join(host, "..");
        if (stat(parent.c_str(), &pst) != 0)
            return false;
        parent_dev = pst.st_dev;
    }
    return parent_dev != st.st_dev && dos_pseudo_mount_point(host);
}

bool dos_pseudo_mount_point(const std::string &host)
{
    char buf[PATH_MAX];
    if (!realpath(host.c_str(), buf))
        return false;
    std::vector<DosMount> mounts = dos_read_mounts();
    const DosMount *m = dos_mount_of(mounts, buf);
    return m && m->point == buf && dos_is_pseudo_fs(m->type);
}

static bool info_from_stat(const std::string &host, const std::string &name, int fd,
                           const struct stat &ls, uint64_t parent_dev, DosHostInfo *info)
{
    uint16_t a = 0;
    struct stat st = ls;
    if (S_ISLNK(ls.st_mode)) {
        struct stat t;
        if (stat(host.c_str(), &t) != 0) {
            a |= FILE_SYSTEM; // a broken link
        } else {
            st = t;
            if (S_ISDIR(t.st_mode))
                a |= FILE_DIRECTORY | FILE_SYSTEM; // entered by name, passed by walks
            else if (!S_ISREG(t.st_mode))
                a |= FILE_SYSTEM;
        }
    } else if (S_ISDIR(ls.st_mode)) {
        a |= FILE_DIRECTORY;
        if (is_pseudo_mount(host, ls, parent_dev))
            a |= FILE_SYSTEM;
    } else if (!S_ISREG(ls.st_mode)) {
        a |= FILE_SYSTEM;
    }
    bool is_file = S_ISREG(st.st_mode);
    if ((is_file || S_ISDIR(st.st_mode)) && !(st.st_mode & S_IWUSR))
        a |= FILE_READONLY;
    if (!name.empty() && name[0] == '.')
        a |= FILE_HIDDEN;
    StoredAttr s;
    if ((is_file || S_ISDIR(st.st_mode)) && read_stored(host, fd, &s)) {
        a |= s.bits & (FILE_HIDDEN | FILE_SYSTEM);
        bool written = st.st_mtim.tv_sec != s.sec || st.st_mtim.tv_nsec != s.nsec;
        if ((s.bits & FILE_ARCHIVED) || (is_file && written))
            a |= FILE_ARCHIVED;
    } else if (is_file) {
        a |= FILE_ARCHIVED;
    }
    info->attr = a;
    info->size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    info->alloc = static_cast<int64_t>(st.st_blocks) * 512;
    info->mtime = st.st_mtim.tv_sec;
    info->atime = st.st_atim.tv_sec;
    info->dev = st.st_dev;
    info->ino = st.st_ino;
    info->is_dir = S_ISDIR(ls.st_mode);
    info->is_file = is_file;
    return true;
}

bool dos_host_info(const std::string &host, const std::string &name, uint64_t parent_dev,
                   DosHostInfo *info)
{
    struct stat ls;
    if (lstat(host.c_str(), &ls) != 0)
        return false;
    return info_from_stat(host, name, -1, ls, parent_dev, info);
}

void dos_pack_time(int64_t t, uint16_t *fdate, uint16_t *ftime)
{
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    if (!localtime_r(&tt, &tm) || tm.tm_year + 1900 < 1980) {
        *fdate = fdate_pack(1980, 1, 1);
        *ftime = 0;
        return;
    }
    if (tm.tm_year + 1900 > 2107) {
        *fdate = fdate_pack(2107, 12, 31);
        *ftime = ftime_pack(23, 59, 58);
        return;
    }
    *fdate = fdate_pack(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    *ftime = ftime_pack(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 58 : tm.tm_sec);
}

int64_t dos_unpack_time(uint16_t fdate, uint16_t ftime)
{
    struct tm tm {};
    tm.tm_year = fdate_year(fdate) - 1900;
    tm.tm_mon = fdate_month(fdate) - 1;
    tm.tm_mday = fdate_day(fdate);
    tm.tm_hour = ftime_hour(ftime);
    tm.tm_min = ftime_minute(ftime);
    tm.tm_sec = ftime_second(ftime);
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

// ---- Directory search ----

struct FoundEntry {
    std::string name;
    std::string upper;   // the name in upper case, the sort key
    DosHostInfo info;
    // A wildcard search reads an entry's attributes only when it hands the entry out, so
    // that a search ended after its first match (or a short one) costs no more than that.
    bool pending = false;
    bool admitted = false;  // read ahead of its turn: still there and admitted by the mask
    bool dot = false;       // "." or ".." on the host
    bool dot_name = false;  // shown as "." or "..": these come first
    std::string host;       // the host name, while pending
};

// The entries still to hand out: first a heap of indices into `entries` whose top is the
// next in order, so that a search that ends after its first match costs no sort of the
// whole directory; once a second call asks for more, the rest is sorted in one go and laid
// out in its order.
struct DosSearch {
    std::vector<FoundEntry> entries;
    std::vector<uint32_t> order;
    size_t left = 0;      // entries still to hand out
    bool sorted = false;  // entries[next, end) are the rest, in order
    size_t next = 0;
    uint16_t mask = 0;
    dev_t parent_dev = 0;
    std::string parent_host;
    bool short_names = false;
    // Progress of a long search: the entries whose status is read, of `total`.
    size_t total = 0;
    size_t done = 0;
    bool watched = false;      // a progress callback is told of this search
    uint64_t next_report = 0;  // the clock time of its next call
    bool stopped = false;      // the callback stopped the search
};

static std::map<HDir, DosSearch> searches;
constexpr size_t MAX_SEARCHES = 4096;

void dos_find_reset() { searches.clear(); }

static DosFindProgress find_progress = nullptr;
static bool find_stopped = false;

void dos_find_set_progress(DosFindProgress progress) { find_progress = progress; }

int dos_find_was_stopped() { return find_stopped ? 1 : 0; }

constexpr uint64_t PROGRESS_MS = 250;

// Starts the progress clock of a search when a callback is set.
static void watch_start(DosSearch &s)
{
    s.watched = find_progress != nullptr;
    if (s.watched)
        s.next_report = dos_clock_ms() + PROGRESS_MS;
}

// Tells the callback how the search goes when its time has come; false when it stopped the
// search (which then stays stopped).
static bool watch_goes_on(DosSearch &s, size_t done, size_t total)
{
    if (!s.watched || s.stopped)
        return !s.stopped;
    uint64_t now = dos_clock_ms();
    if (now < s.next_report)
        return true;
    s.next_report = now + PROGRESS_MS;
    auto clamp = [](size_t n) { return static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX)); };
    if (find_progress(clamp(done), clamp(total)))
        return true;
    s.stopped = true;
    find_stopped = true;
    return false;
}

static void fill_buf(const FoundEntry &e, FileFindBuf *b)
{
    std::memset(b, 0, sizeof *b);
    dos_pack_time(e.info.mtime, &b->fdateLastWrite, &b->ftimeLastWrite);
    // The host keeps no creation time that every file system offers: last write stands in.
    b->fdateCreation = b->fdateLastWrite;
    b->ftimeCreation = b->ftimeLastWrite;
    dos_pack_time(e.info.atime, &b->fdateLastAccess, &b->ftimeLastAccess);
    b->cbFile = e.info.size;
    b->cbFileAlloc = e.info.alloc;
    b->attrFile = e.info.attr;
    size_t n = std::min(e.name.size(), PATH_MAX_LEN);
    b->cchName = static_cast<uint8_t>(n);
    std::memcpy(b->achName, e.name.data(), n);
    b->achName[n] = '\0';
}

// Hidden, system and directory entries appear only when the mask asks for them.
static bool mask_admits(uint16_t attr, uint16_t mask)
{
    return (attr & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY) & ~mask) == 0;
}

static bool entry_order(const FoundEntry &a, const FoundEntry &b)
{
    if (a.dot_name != b.dot_name)
        return a.dot_name;
    if (int c = a.upper.compare(b.upper))
        return c < 0;
    return a.name < b.name;
}

// The heap's and the sort's order: true when entry `a` is handed out after entry `b`.
struct LaterInOrder {
    const std::vector<FoundEntry> *entries;
    bool operator()(uint32_t a, uint32_t b) const { return entry_order((*entries)[b], (*entries)[a]); }
};

// Adds a directory entry shown as `shown` when it matches the pattern, its attributes to be
// read when it is handed out.
static void offer_match(std::vector<FoundEntry> &out, const std::string &host, std::string shown,
                        bool dot, const std::string &pattern)
{
    if (!dos_match_pattern(shown.c_str(), pattern.c_str()))
        return;
    FoundEntry e;
    e.pending = true;
    e.dot = dot;
    e.dot_name = shown == "." || shown == "..";
    e.host = host;
    e.upper = dos_upper(shown);
    e.name = std::move(shown);
    out.push_back(std::move(e));
}

// The names read between two looks at the progress clock.
constexpr size_t NAMES_PER_REPORT = 1024;

// Collects the entries a search specification names: a single name at once, wildcard
// matches as pending entries in their final order.
static uint16_t collect(const char *spec, uint16_t mask, bool short_names, DosSearch &search)
{
    std::vector<FoundEntry> &out = search.entries;
    search.mask = mask;
    DosResolved r;
    uint16_t rc = dos_resolve_search(spec, r);
    if (rc)
        return rc;
    if (r.comps.empty())
        return ERROR_PATH_NOT_FOUND; // a drive root itself has no directory entry
    const std::string pattern = r.comps.back();
    struct stat dst;
    if (stat(r.parent_host.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode))
        return ERROR_PATH_NOT_FOUND;
    search.parent_dev = dst.st_dev;
    if (!dos_has_wildcards(pattern)) {
        // A name without wildcards finds that one entry, however its case is spelled.
        FoundEntry e;
        if (r.found != r.comps.size() ||
            !dos_host_info(r.host, r.comps.back(), dst.st_dev, &e.info) ||
            !mask_admits(e.info.attr, mask))
            return ERROR_FILE_NOT_FOUND;
        if (!short_names)
            e.name = r.comps.back();
        else if (r.shorts.size() == r.comps.size())
            e.name = r.shorts.back();
        else
            e.name = dos_dir_short_name(r.parent_host, r.comps.back());
        e.admitted = true;
        out.push_back(e);
        search.order = {0};
        search.left = 1;
        return NO_ERROR;
    }
    if (int e = seam_errno_fault(SeamOp::OPENDIR, r.parent_host))
        return dos_error_from_errno(e);
    DIR *dp = opendir(r.parent_host.c_str());
    if (!dp)
        return errno == ENOENT ? ERROR_PATH_NOT_FOUND : dos_error_from_errno(errno);
    // "." and ".." appear as on OS/2: in every directory but a drive's root.
    const bool root = r.comps.size() == 1;
    // The FAT form matches the 8.3 names, which the directory's names as a whole decide:
    // they are all read first.
    std::vector<std::string> hosts, shorts;
    size_t read = 0;
    while (struct dirent *de = readdir(dp)) {
        if (++read % NAMES_PER_REPORT == 0 && !watch_goes_on(search, read, 0))
            break; // stopped: what was read is handed out
        bool dot = std::strcmp(de->d_name, ".") == 0 || std::strcmp(de->d_name, "..") == 0;
        if (dot && root)
            continue;
        if (short_names) {
            hosts.emplace_back(de->d_name);
            continue;
        }
        offer_match(out, de->d_name, de->d_name, dot, pattern);
    }
    closedir(dp);
    if (short_names) {
        shorts = dos_short_names(hosts);
        for (size_t i = 0; i < hosts.size(); ++i)
            offer_match(out, hosts[i], std::move(shorts[i]), hosts[i] == "." || hosts[i] == "..",
                        pattern);
    }
    if (out.empty())
        return ERROR_NO_MORE_FILES;
    search.parent_host = r.parent_host;
    search.short_names = short_names;
    search.order.resize(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        search.order[i] = static_cast<uint32_t>(i);
    std::make_heap(search.order.begin(), search.order.end(), LaterInOrder{&out});
    search.left = out.size();
    search.total = out.size();
    return NO_ERROR;
}

// Reads a pending entry's attributes. False when it is gone meanwhile or the search's
// attribute mask leaves it out.
// `dir_fd`, when not -1, is a descriptor of the search's directory that the name is looked
// up in, in place of the whole path.
static bool resolve(FoundEntry &e, const DosSearch &s, int dir_fd)
{
    if (!e.pending)
        return true;
    e.pending = false;
    std::string host = dos_host_join(s.parent_host, e.host);
    struct stat ls;
    if ((dir_fd >= 0 ? fstatat(dir_fd, e.host.c_str(), &ls, AT_SYMLINK_NOFOLLOW)
                     : lstat(host.c_str(), &ls)) != 0)
        return false;
    if (e.dot) {
        e.info.attr = FILE_DIRECTORY;
        e.info.mtime = ls.st_mtim.tv_sec;
        e.info.atime = ls.st_atim.tv_sec;
        e.info.is_dir = true;
    } else if (!info_from_stat(host, e.host, -1, ls,
                               s.parent_dev, &e.info)) {
        return false;
    }
    return mask_admits(e.info.attr, s.mask);
}

// The index of the next entry to hand out; s.left > 0.
static size_t take_next(DosSearch &s)
{
    if (s.sorted) {
        --s.left;
        return s.next++;
    }
    LaterInOrder later{&s.entries};
    auto end = s.order.begin() + static_cast<std::ptrdiff_t>(s.left);
    if (s.left == s.entries.size()) {
        std::pop_heap(s.order.begin(), end, later);
        return s.order[--s.left];
    }
    // More is wanted after the first entry: one sort costs less than a heap step for each,
    // and the rest laid out in order is read front to back. The sort compares the first
    // eight bytes of the keys as one number, and whole entries only where those are equal
    // ("." and ".." have 0, so they stay first).
    struct Keyed {
        uint64_t prefix;
        uint32_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(s.left);
    for (auto it = s.order.begin(); it != end; ++it) {
        const FoundEntry &e = s.entries[*it];
        uint64_t prefix = 0;
        for (size_t k = 0; k < 8 && !e.dot_name; ++k)
            prefix = prefix << 8 | (k < e.upper.size() ? static_cast<unsigned char>(e.upper[k]) : 0);
        keyed.push_back({prefix, *it});
    }
    std::sort(keyed.begin(), keyed.end(), [&s](const Keyed &a, const Keyed &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return entry_order(s.entries[a.index], s.entries[b.index]);
    });
    std::vector<FoundEntry> rest;
    rest.reserve(s.left);
    for (const Keyed &k : keyed)
        rest.push_back(std::move(s.entries[k.index]));
    s.entries = std::move(rest);
    s.order = {};
    s.sorted = true;
    s.next = 0;
    --s.left;
    return s.next++;
}

constexpr size_t READ_AHEAD = 256;

// Reads the entries from `first` on, up to READ_AHEAD of them, through one descriptor of
// their directory: a name looked up there costs no walk of the whole path. Without the
// descriptor each is read by its path.
static void resolve_ahead(DosSearch &s, size_t first)
{
    // A search stopped here hands out only the entries read before: the rest is dropped.
    // One stopped while its names were read reads the status of those it has.
    if (!s.stopped && !watch_goes_on(s, s.done, s.total)) {
        s.left = 0;
        for (size_t k = first; k < s.entries.size(); ++k)
            s.entries[k].admitted = false, s.entries[k].pending = false;
        return;
    }
    int fd = open(s.parent_host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t end = std::min(s.entries.size(), first + READ_AHEAD);
    for (size_t k = first; k < end; ++k) {
        FoundEntry &e = s.entries[k];
        if (e.pending) {
            e.admitted = resolve(e, s, fd);
            s.done++;
        }
    }
    if (fd >= 0)
        close(fd);
}

static uint16_t deliver(DosSearch &s, FileFindBuf *buf, uint16_t *count)
{
    uint16_t want = count ? *count : 1;
    uint16_t n = 0;
    while (n < want && s.left > 0) {
        size_t i = take_next(s);
        FoundEntry &e = s.entries[i];
        bool admitted;
        if (!e.pending) {
            admitted = e.admitted;
        } else if (s.sorted) {
            resolve_ahead(s, i);
            admitted = e.admitted;
        } else {
            admitted = resolve(e, s, -1);
            s.done++;
        }
        if (admitted)
            fill_buf(e, &buf[n++]);
        // What was handed out is not kept.
        e = FoundEntry{};
    }
    if (count)
        *count = n;
    return n == 0 ? ERROR_NO_MORE_FILES : NO_ERROR;
}

static uint16_t find_first(const char *spec, HDir *hdir, uint16_t attr, FileFindBuf *buf,
                           uint16_t *count, bool short_names)
{
    if (!hdir || !buf)
        return ERROR_INVALID_PARAMETER;
    HDir h = *hdir;
    if (h == HDIR_CREATE) {
        if (searches.size() >= MAX_SEARCHES)
            return ERROR_TOO_MANY_OPEN_FILES;
        h = 2;
        while (searches.count(h))
            h++;
    } else if (h != HDIR_SYSTEM && !searches.count(h)) {
        return ERROR_INVALID_HANDLE;
    }
    searches.erase(h); // a reused handle ends its old search first
    DosSearch s;
    find_stopped = false;
    watch_start(s);
    uint16_t rc = collect(spec, attr, short_names, s);
    if (!rc)
        rc = deliver(s, buf, count);
    if (rc) {
        // Nothing to hand out: no search stays open, as when nothing matched at all.
        if (count)
            *count = 0;
        return rc;
    }
    searches[h] = std::move(s);
    *hdir = h;
    return rc;
}

uint16_t dos_find_first2(const char *spec, HDir *hdir, uint16_t attr, FileFindBuf *buf,
                         uint16_t *count, uint16_t level)
{
    if (level != 1)
        return ERROR_INVALID_LEVEL;
    return find_first(spec, hdir, attr, buf, count, false);
}

uint16_t dos_find_first(const char *spec, HDir *hdir, uint16_t attr, FileFindBuf *buf,
                        uint16_t *count)
{
    return find_first(spec, hdir, attr, buf, count, true);
}

uint16_t dos_find_next(HDir hdir, FileFindBuf *buf, uint16_t *count)
{
    auto it = searches.find(hdir);
    if (it == searches.end())
        return ERROR_INVALID_HANDLE;
    if (!buf)
        return ERROR_INVALID_PARAMETER;
    return deliver(it->second, buf, count);
}

uint16_t dos_find_close(HDir hdir)
{
    return searches.erase(hdir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

// ---- Attributes and file information ----

uint16_t dos_q_file_mode(const char *path, uint16_t *attr)
{
    DosResolved r;
    DosHostInfo info;
    if (uint16_t rc = dos_resolve_entry(path, r, info))
        return rc;
    *attr = r.comps.empty() ? FILE_DIRECTORY : info.attr; // a drive's root is a directory
    return NO_ERROR;
}

uint16_t dos_set_file_mode(const char *path, uint16_t attr)
{
    if (attr & ~(FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED))
        return ERROR_INVALID_PARAMETER;
    DosResolved r;
    DosHostInfo info;
    if (uint16_t rc = dos_resolve_entry(path, r, info))
        return rc;
    if (r.comps.empty())
        return ERROR_ACCESS_DENIED;
    struct stat st;
    if (stat(r.host.c_str(), &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
        return ERROR_ACCESS_DENIED; // specials and broken links keep what they are
    if ((attr & FILE_DIRECTORY) && !S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED;
    const bool name_hidden = r.comps.back()[0] == '.';
    uint16_t want = attr & STORED_BITS;
    // Without a stored attribute, the default is what a new file shows: archive set on a
    // file, nothing on a directory. No xattr is needed to keep that.
    StoredAttr s;
    bool has_stored = read_stored(r.host, -1, &s);
    uint16_t now = info.attr & STORED_BITS;
    if (name_hidden) {
        now &= ~FILE_HIDDEN;
        want &= ~FILE_HIDDEN;
    }
    bool need_xattr = want != now || (has_stored && s.bits != want);
    mode_t final_mode = st.st_mode & 07777;
    if (attr & FILE_READONLY)
        final_mode &= ~static_cast<mode_t>(S_IWUSR);
    else
        final_mode |= S_IWUSR;
    uint16_t xrc = NO_ERROR;
    if (need_xattr) {
        // Writing a user xattr needs write permission: lift read-only for the moment.
        bool lifted = false;
        if (!(st.st_mode & S_IWUSR) && chmod(r.host.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0)
            lifted = true;
        int e = write_stored(r.host, -1, want, st);
        if (e)
            xrc = (e == ENOTSUP || e == EOPNOTSUPP) ? ERROR_EAS_NOT_SUPPORTED
                                                   : dos_error_from_errno(e);
        if (lifted && chmod(r.host.c_str(), st.st_mode & 07777) != 0 && !xrc)
            xrc = dos_error_from_errno(errno);
    }
    if (final_mode != (st.st_mode & 07777)) {
        if (int e = seam_errno_fault(SeamOp::CHMOD, r.host))
            return dos_error_from_errno(e);
        if (chmod(r.host.c_str(), final_mode) != 0)
            return dos_error_from_errno(errno);
    }
    return xrc;
}

// What both file-information calls begin with: level 1, a buffer, and an open handle,
// whose status goes to `st` and whose host path to `host`.
static uint16_t file_info_target(int file, uint16_t level, const void *info, struct stat *st,
                                 std::string *host)
{
    if (level != 1)
        return ERROR_INVALID_LEVEL;
    if (!info)
        return ERROR_INVALID_PARAMETER;
    if (fstat(file, st) != 0)
        return ERROR_INVALID_HANDLE;
    *host = dos_crt_path(file);
    return NO_ERROR;
}

uint16_t dos_q_file_info(int file, uint16_t level, FileStatus *info)
{
    struct stat st;
    std::string host;
    if (uint16_t rc = file_info_target(file, level, info, &st, &host))
        return rc;
    std::string name = host.substr(host.rfind('/') + 1);
    DosHostInfo hi;
    info_from_stat(host, name, file, st, 0, &hi);
    std::memset(info, 0, sizeof *info);
    dos_pack_time(hi.mtime, &info->fdateLastWrite, &info->ftimeLastWrite);
    info->fdateCreation = info->fdateLastWrite;
    info->ftimeCreation = info->ftimeLastWrite;
    dos_pack_time(hi.atime, &info->fdateLastAccess, &info->ftimeLastAccess);
    info->cbFile = hi.size;
    info->cbFileAlloc = hi.alloc;
    info->attrFile = hi.attr;
    return NO_ERROR;
}

uint16_t dos_set_file_info(int file, uint16_t level, const FileStatus *info)
{
    struct stat st;
    std::string host;
    if (uint16_t rc = file_info_target(file, level, info, &st, &host))
        return rc;
    if (int e = seam_errno_fault(SeamOp::SETTIME, host))
        return dos_error_from_errno(e);
    // Zero date and time leave a stamp as it is, as on OS/2.
    struct timespec ts[2];
    ts[0].tv_nsec = ts[1].tv_nsec = UTIME_OMIT;
    ts[0].tv_sec = ts[1].tv_sec = 0;
    if (info->fdateLastAccess || info->ftimeLastAccess) {
        ts[0].tv_sec = static_cast<time_t>(dos_unpack_time(info->fdateLastAccess, info->ftimeLastAccess));
        ts[0].tv_nsec = 0;
    }
    if (info->fdateLastWrite || info->ftimeLastWrite) {
        ts[1].tv_sec = static_cast<time_t>(dos_unpack_time(info->fdateLastWrite, info->ftimeLastWrite));
        ts[1].tv_nsec = 0;
    }
    // A cleared archive bit stays cleared: a new stamp is not a write of the data.
    StoredAttr s;
    bool keep_clear = read_stored(host, file, &s) && !(s.bits & FILE_ARCHIVED) &&
                      st.st_mtim.tv_sec == s.sec && st.st_mtim.tv_nsec == s.nsec;
    if (futimens(file, ts) != 0)
        return dos_error_from_errno(errno);
    if (keep_clear && ts[1].tv_nsec != UTIME_OMIT) {
        struct stat now;
        if (fstat(file, &now) == 0)
            write_stored(host, file, s.bits, now);
    }
    return NO_ERROR;
}

// The stored attribute of a file, for copies: the raw value, or "" when there is none.
std::string dos_stored_attr_raw(int fd)
{
    char buf[64];
    ssize_t n = fgetxattr(fd, DOSATTR_XATTR, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

int dos_stored_attr_put(int fd, const std::string &raw)
{
    if (raw.empty())
        return 0;
    return fsetxattr(fd, DOSATTR_XATTR, raw.data(), raw.size(), 0) == 0 ? 0 : errno;
}
