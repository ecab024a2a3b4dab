// Directory search with OS/2 patterns and attribute masks, the attribute byte of host files
// (with hidden, system and archive kept in an extended attribute), and packed dates.
#include "platform/posix/dos_host.h"

#include "platform/posix/dos_dirnames.h"
#include "platform/seams.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <system_error>
#include <thread>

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

bool dos_pseudo_mount_point(const std::string &host)
{
    char buf[PATH_MAX];
    if (!realpath(host.c_str(), buf))
        return false;
    std::vector<DosMount> mounts = dos_read_mounts();
    const DosMount *m = dos_mount_of(mounts, buf);
    return m && m->point == buf && dos_is_pseudo_fs(m->type);
}

// The attribute byte and the sizes and times of an entry whose own status is `ls` and whose
// name starts with `first` ('.' is hidden). `follow(struct stat *)` reads the status a link
// leads to (false when broken), `pseudo()` tells whether a directory on another device is a
// pseudo file system's mount point, and `stored(StoredAttr *)` reads the stored attribute.
template <typename Follow, typename Pseudo, typename Stored>
static void info_core(char first, const struct stat &ls, uint64_t parent_dev, Follow follow,
                      Pseudo pseudo, Stored stored, DosHostInfo *info)
{
    uint16_t a = 0;
    struct stat st = ls;
    if (S_ISLNK(ls.st_mode)) {
        struct stat t;
        if (!follow(&t)) {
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
        if (parent_dev != ls.st_dev && pseudo())
            a |= FILE_SYSTEM;
    } else if (!S_ISREG(ls.st_mode)) {
        a |= FILE_SYSTEM;
    }
    bool is_file = S_ISREG(st.st_mode);
    if ((is_file || S_ISDIR(st.st_mode)) && !(st.st_mode & S_IWUSR))
        a |= FILE_READONLY;
    if (first == '.')
        a |= FILE_HIDDEN;
    StoredAttr s;
    if ((is_file || S_ISDIR(st.st_mode)) && stored(&s)) {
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
}

static bool info_from_stat(const std::string &host, const std::string &name, int fd,
                           const struct stat &ls, uint64_t parent_dev, DosHostInfo *info)
{
    uint64_t pdev = parent_dev;
    auto pseudo = [&]() {
        if (pdev == 0) {
            struct stat pst;
            if (stat(dos_host_join(host, "..").c_str(), &pst) != 0)
                return false;
            if (pst.st_dev == ls.st_dev)
                return false;
        }
        return dos_pseudo_mount_point(host);
    };
    info_core(name.empty() ? '\0' : name[0], ls, parent_dev == 0 ? ~uint64_t{0} : parent_dev,
              [&](struct stat *t) { return stat(host.c_str(), t) == 0; }, pseudo,
              [&](StoredAttr *st) { return read_stored(host, fd, st); }, info);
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

// A search's entry: which name of its directory it is and where its sort key is.
struct FoundEntry {
    uint32_t host;  // index of the name in the directory's names, or one of the marks below
    uint32_t key;   // where the upper-case key starts in the search's text, or NO_KEY
};
constexpr uint32_t HOST_DOT = UINT32_MAX;         // "."
constexpr uint32_t HOST_DOTDOT = UINT32_MAX - 1;  // ".."
// The name's key is the name with its ASCII letters upper-cased as it is compared: only
// names whose upper case differs otherwise keep a key of their own.
constexpr uint32_t NO_KEY = UINT32_MAX;

// What a search hands out of an entry's status.
struct FoundStatus {
    int64_t size = 0, alloc = 0, mtime = 0, atime = 0;
    uint16_t attr = 0;
};

static FoundStatus found_status(const DosHostInfo &info)
{
    return {info.size, info.alloc, info.mtime, info.atime, info.attr};
}

// An entry of the rest laid out in order: its names, and its status once read.
struct ReadStatus {
    const char *host = nullptr;
    const char *shown = nullptr;
    uint32_t chunk = 0;     // the block of names that holds them
    FoundStatus status;
    bool admitted = false;  // still there and admitted by the mask
};

// The entries still to hand out: first a heap of indices into `entries` whose top is the
// next in order, so that a search that ends after its first match costs no sort of the
// whole directory; once a second call asks for more, the rest is sorted in one go and its
// names laid out in that order in blocks, each freed once handed out, and the statuses are
// read ahead in that order, a window at a time.
struct DosSearch {
    DirNames dir;       // the directory's names (wildcard searches, until sorted)
    std::string text;   // the keys that entries keep, NUL-ended (until sorted)
    std::vector<FoundEntry> entries;
    std::vector<uint32_t> order;  // the heap
    size_t left = 0;      // entries still to hand out
    bool sorted = false;  // the rest is laid out in `chunks`
    // The rest's names in order: each entry's host name and its shown name ("" when the
    // same), NUL-ended.
    std::vector<std::string> chunks;
    size_t rest = 0;                 // entries laid out in them
    size_t read_chunk = 0, read_at = 0;  // where the next window's names start
    size_t freed = 0;                // the chunks before this one are handed out and freed
    size_t next = 0;                 // entries of the rest handed out
    std::vector<ReadStatus> window;  // the rest's entries from window_first on
    size_t window_first = 0;
    uint16_t mask = 0;
    dev_t parent_dev = 0;
    std::string parent_host;
    bool short_names = false;
    bool no_xattr = false;  // the directory's file system keeps no extended attributes
    // Progress of a long search: the entries whose status is read, of `total`.
    size_t total = 0;
    size_t done = 0;
    bool watched = false;      // a progress callback is told of this search
    uint64_t next_report = 0;  // the clock time of its next call
    bool stopped = false;      // the callback stopped the search
};

namespace {

// The find services' state: the open searches and the progress of a long one.
struct FindState {
    std::map<HDir, DosSearch> searches;
    DosFindProgress find_progress = nullptr;
    bool find_stopped = false;
};
FindState find_state;

}  // namespace

constexpr size_t MAX_SEARCHES = 4096;

void dos_find_reset() { find_state.searches.clear(); }

void dos_find_reset_state() { find_state = FindState{}; }

void dos_find_set_progress(DosFindProgress progress) { find_state.find_progress = progress; }

int dos_find_was_stopped() { return find_state.find_stopped ? 1 : 0; }

constexpr uint64_t PROGRESS_MS = 250;

// Starts the progress clock of a search when a callback is set.
static void watch_start(DosSearch &s)
{
    s.watched = find_state.find_progress != nullptr;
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
    if (find_state.find_progress(clamp(done), clamp(total)))
        return true;
    s.stopped = true;
    find_state.find_stopped = true;
    return false;
}

static const char *host_name(const DosSearch &s, const FoundEntry &e)
{
    switch (e.host) {
    case HOST_DOT:
        return ".";
    case HOST_DOTDOT:
        return "..";
    default:
        return s.dir->name(e.host);
    }
}

// The name the search shows: the host name, or in the FAT form its 8.3 name.
static const char *shown_name(const DosSearch &s, const FoundEntry &e)
{
    if (s.short_names && e.host < HOST_DOTDOT)
        return s.dir->short_names()[e.host].c_str();
    return host_name(s, e);
}

static bool is_dot_name(const FoundEntry &e) { return e.host == HOST_DOT || e.host == HOST_DOTDOT; }

static unsigned char ascii_upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Where an entry's sort key is: its own, or its name upper-cased as it is read.
struct KeyText {
    const unsigned char *p;
    bool fold;
};

static KeyText key_of(const DosSearch &s, const FoundEntry &e)
{
    if (e.key != NO_KEY)
        return {reinterpret_cast<const unsigned char *>(s.text.data() + e.key), false};
    return {reinterpret_cast<const unsigned char *>(shown_name(s, e)), true};
}

// Compares two keys as their upper-case texts compare byte by byte.
static int compare_keys(KeyText a, KeyText b)
{
    for (size_t i = 0;; ++i) {
        unsigned char ca = a.fold ? ascii_upper(a.p[i]) : a.p[i];
        unsigned char cb = b.fold ? ascii_upper(b.p[i]) : b.p[i];
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

static void fill_buf(const char *name, const FoundStatus &info, FileFindBuf *b)
{
    std::memset(b, 0, sizeof *b);
    dos_pack_time(info.mtime, &b->fdateLastWrite, &b->ftimeLastWrite);
    // The host keeps no creation time that every file system offers: last write stands in.
    b->fdateCreation = b->fdateLastWrite;
    b->ftimeCreation = b->ftimeLastWrite;
    dos_pack_time(info.atime, &b->fdateLastAccess, &b->ftimeLastAccess);
    b->cbFile = info.size;
    b->cbFileAlloc = info.alloc;
    b->attrFile = info.attr;
    size_t n = std::min(std::strlen(name), PATH_MAX_LEN);
    b->cchName = static_cast<uint8_t>(n);
    std::memcpy(b->achName, name, n);
    b->achName[n] = '\0';
}

// Hidden, system and directory entries appear only when the mask asks for them.
static bool mask_admits(uint16_t attr, uint16_t mask)
{
    return (attr & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY) & ~mask) == 0;
}

// "." and ".." first, then by key, then by name.
static bool entry_order(const DosSearch &s, const FoundEntry &a, const FoundEntry &b)
{
    if (is_dot_name(a) != is_dot_name(b))
        return is_dot_name(a);
    if (is_dot_name(a))
        return a.host == HOST_DOT && b.host == HOST_DOTDOT;
    if (int c = compare_keys(key_of(s, a), key_of(s, b)))
        return c < 0;
    return std::strcmp(shown_name(s, a), shown_name(s, b)) < 0;
}

// The heap's and the sort's order: true when entry `a` is handed out after entry `b`.
struct LaterInOrder {
    const DosSearch *s;
    bool operator()(uint32_t a, uint32_t b) const
    {
        return entry_order(*s, s->entries[b], s->entries[a]);
    }
};

// Adds the entry `host` of the directory when its shown name matches the pattern.
static void offer_match(DosSearch &s, uint32_t host, const std::string &pattern)
{
    FoundEntry e{host, NO_KEY};
    const char *shown = shown_name(s, e);
    if (!dos_match_pattern(shown, pattern.c_str()))
        return;
    bool ascii = true;
    for (const char *p = shown; *p && ascii; ++p)
        ascii = static_cast<unsigned char>(*p) < 0x80;
    if (!ascii) {
        std::string name = shown;
        std::string up = dos_upper(name);
        if (up != name) {
            e.key = static_cast<uint32_t>(s.text.size());
            s.text.append(up.c_str(), up.size() + 1);
        }
    }
    s.entries.push_back(e);
}

// How the reading of a directory's names is watched: the search's progress.
static bool names_go_on(void *ctx, size_t names)
{
    return watch_goes_on(*static_cast<DosSearch *>(ctx), names, 0);
}

// Collects the entries a search specification names: a single name at once, wildcard
// matches as pending entries in their final order.
static uint16_t collect(const char *spec, uint16_t mask, bool short_names, DosSearch &search)
{
    search.mask = mask;
    search.short_names = short_names;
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
        DosHostInfo info;
        if (r.found != r.comps.size() ||
            !dos_host_info(r.host, r.comps.back(), dst.st_dev, &info) ||
            !mask_admits(info.attr, mask))
            return ERROR_FILE_NOT_FOUND;
        std::string shown;
        if (!short_names)
            shown = r.comps.back();
        else if (r.shorts.size() == r.comps.size())
            shown = r.shorts.back();
        else
            shown = dos_dir_short_name(r.parent_host, r.comps.back());
        search.chunks = {shown};
        ReadStatus st;
        st.host = st.shown = search.chunks[0].c_str();
        st.status = found_status(info);
        st.admitted = true;
        search.window.push_back(st);
        search.sorted = true;
        search.rest = search.left = 1;
        return NO_ERROR;
    }
    if (int e = seam_errno_fault(SeamOp::OPENDIR, r.parent_host))
        return dos_error_from_errno(e);
    int fd = open(r.parent_host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ERROR_PATH_NOT_FOUND : dos_error_from_errno(errno);
    DirNamesWatch watch{names_go_on, &search};
    bool cut = false;
    int err = 0;
    // 8.3 names are chosen among all the names of a directory (which of two names that
    // differ only in case keeps its own), so a search that shows them reads every name
    // before it may stop: a stop then comes between the status reads.
    bool may_cut = search.watched && !short_names;
    search.dir = dos_dir_names_fd(fd, may_cut ? &watch : nullptr, true, &cut, &err);
    close(fd);
    if (!search.dir)
        return dos_error_from_errno(err);
    // "." and ".." appear as on OS/2: in every directory but a drive's root.
    if (r.comps.size() > 1) {
        offer_match(search, HOST_DOT, pattern);
        offer_match(search, HOST_DOTDOT, pattern);
    }
    // The FAT form matches the 8.3 names, which the directory's names as a whole decide.
    const size_t n = search.dir->size();
    search.entries.reserve(n + 2);
    for (size_t i = 0; i < n; ++i)
        offer_match(search, static_cast<uint32_t>(i), pattern);
    search.entries.shrink_to_fit();
    if (search.entries.empty())
        return ERROR_NO_MORE_FILES;
    search.parent_host = r.parent_host;
    search.order.resize(search.entries.size());
    for (size_t i = 0; i < search.entries.size(); ++i)
        search.order[i] = static_cast<uint32_t>(i);
    std::make_heap(search.order.begin(), search.order.end(), LaterInOrder{&search});
    search.left = search.entries.size();
    search.total = search.entries.size();
    return NO_ERROR;
}

// Lays the rest of the entries out in their order: asked for after the first entry, one
// sort costs less than a heap step for each. The sort compares the first eight bytes of the
// keys as one number, and whole entries only where those are equal ("." and ".." have 0,
// so they stay first). The names then go into blocks in that order, and what the search
// held before is freed.
static void sort_rest(DosSearch &s)
{
#pragma pack(push, 4)
    struct Keyed {
        uint64_t prefix;
        uint32_t index;  // into `entries`, then the entry's host name
    };
#pragma pack(pop)
    std::vector<Keyed> keyed;
    keyed.reserve(s.left);
    for (size_t k = 0; k < s.left; ++k) {
        const FoundEntry &e = s.entries[s.order[k]];
        uint64_t prefix = 0;
        if (!is_dot_name(e)) {
            KeyText key = key_of(s, e);
            bool ended = false;
            for (size_t i = 0; i < 8; ++i) {
                unsigned char c = ended ? 0 : key.fold ? ascii_upper(key.p[i]) : key.p[i];
                ended = ended || c == 0;
                prefix = prefix << 8 | c;
            }
        }
        keyed.push_back({prefix, s.order[k]});
    }
    std::vector<uint32_t>().swap(s.order);
    std::sort(keyed.begin(), keyed.end(), [&s](const Keyed &a, const Keyed &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return entry_order(s, s.entries[a.index], s.entries[b.index]);
    });
    // Only the names are wanted from here on.
    for (Keyed &k : keyed)
        k.index = s.entries[k.index].host;
    std::vector<FoundEntry>().swap(s.entries);
    std::string().swap(s.text);
    constexpr size_t CHUNK = 65536;
    for (const Keyed &k : keyed) {
        const FoundEntry e{k.index, NO_KEY};
        const char *host = host_name(s, e);
        const char *shown = shown_name(s, e);
        if (std::strcmp(shown, host) == 0)
            shown = "";
        size_t hl = std::strlen(host) + 1, sl = std::strlen(shown) + 1;
        if (s.chunks.empty() || s.chunks.back().size() + hl + sl > s.chunks.back().capacity()) {
            s.chunks.emplace_back();
            s.chunks.back().reserve(std::max(CHUNK, hl + sl));
        }
        // Within its reserved size a block never moves: the names stay where they are.
        s.chunks.back().append(host, hl).append(shown, sl);
    }
    s.rest = keyed.size();
    std::vector<Keyed>().swap(keyed);
    s.dir.reset();
    s.sorted = true;
    s.next = 0;
    s.window.clear();
    s.window_first = 0;
}

// Whether the kernel has getxattrat(2): cleared by the first ENOSYS.
static std::atomic<bool> has_getxattrat{true};

#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

// Its argument block (struct xattr_args of the kernel's headers).
struct XattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// Reads the stored attribute of `name` in the directory open as `dirfd` (whose host path
// is `parent`), following a link as a read by path does. False when there is none; *err
// then holds the errno value of the read, or 0.
static bool read_stored_at(int dirfd, const char *name, const std::string &parent,
                           StoredAttr *out, int *err)
{
    char buf[64];
    ssize_t n = -1;
    *err = 0;
    if (platform_seams) {
        if (int e = seam_errno_fault(SeamOp::GETXATTR, dos_host_join(parent, name))) {
            *err = e;
            return false;
        }
    }
    if (has_getxattrat.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<uintptr_t>(buf), sizeof buf, 0};
        n = syscall(SYS_getxattrat, dirfd, name, 0, DOSATTR_XATTR, &args, sizeof args);
        // A kernel without the call, or a sandbox that refuses calls it does not know
        // (EPERM, EINVAL): the read by path says the same.
        if (n < 0 && (errno == ENOSYS || errno == EPERM || errno == EINVAL))
            has_getxattrat.store(false, std::memory_order_relaxed);
    }
    if (!has_getxattrat.load(std::memory_order_relaxed))
        n = getxattr(dos_host_join(parent, name).c_str(), DOSATTR_XATTR, buf, sizeof buf);
    if (n < 0)
        *err = errno;
    uint16_t bits;
    if (n <= 0 || !dos_parse_stored_attr(buf, static_cast<size_t>(n), &bits, &out->sec, &out->nsec))
        return false;
    out->bits = static_cast<uint16_t>(bits & STORED_BITS);
    return true;
}

// Reads the status of entry `e` in the directory open as `dirfd`. `no_xattr` is set by the
// first read that finds the directory's file system without extended attributes, and
// spares the reads after it.
static void read_status(const DosSearch &s, int dirfd, std::atomic<bool> *no_xattr,
                        ReadStatus *out)
{
    out->admitted = false;
    const char *name = out->host;
    struct stat ls;
    if (fstatat(dirfd, name, &ls, AT_SYMLINK_NOFOLLOW) != 0)
        return; // gone meanwhile
    DosHostInfo info;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
        info.attr = FILE_DIRECTORY;
        info.mtime = ls.st_mtim.tv_sec;
        info.atime = ls.st_atim.tv_sec;
        info.is_dir = true;
    } else {
        auto follow = [&](struct stat *t) { return fstatat(dirfd, name, t, 0) == 0; };
        auto pseudo = [&]() { return dos_pseudo_mount_point(dos_host_join(s.parent_host, name)); };
        auto stored = [&](StoredAttr *st) {
            if (no_xattr->load(std::memory_order_relaxed))
                return false;
            int err = 0;
            if (read_stored_at(dirfd, name, s.parent_host, st, &err))
                return true;
            // Only an entry of the directory's own file system tells of it.
            if ((err == ENOTSUP || err == EOPNOTSUPP) && !S_ISLNK(ls.st_mode) &&
                ls.st_dev == s.parent_dev)
                no_xattr->store(true, std::memory_order_relaxed);
            return false;
        };
        info_core(name[0], ls, s.parent_dev, follow, pseudo, stored, &info);
    }
    out->status = found_status(info);
    out->admitted = mask_admits(info.attr, s.mask);
}

// The threads that read statuses: as many as the machine runs at once, at most eight, and
// none besides the caller's on one processor.
static unsigned status_threads()
{
    if (int forced = seam_find_threads(); forced > 0)
        return static_cast<unsigned>(forced);
    static unsigned picked = 0;
    if (!picked) {
        cpu_set_t set;
        int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
        picked = static_cast<unsigned>(std::clamp(cpus, 1, 8));
    }
    return picked;
}

// Entries each thread reads at the least: fewer are not worth a thread.
constexpr size_t PER_THREAD = 128;
// Statuses read ahead at once: the first window small (a short listing costs no more), the
// later ones larger.
constexpr size_t FIRST_WINDOW = 256;
constexpr size_t WINDOW = 2048;

// Reads the statuses of the rest from its entry `first` on, a window of them, through one
// descriptor of their directory: a name looked up there costs no walk of the whole path.
// Large windows are shared out among threads, which all end before this returns.
static void read_window(DosSearch &s, size_t first)
{
    size_t want = first == 0 ? FIRST_WINDOW : WINDOW;
    // A tail after this window too short for a second thread is read with it: alone it
    // would be read one by one.
    if (first > 0 && s.rest - first < want + 2 * PER_THREAD)
        want = s.rest - first;
    size_t count = std::min(s.rest - first, want);
    s.window.assign(count, ReadStatus{});
    s.window_first = first;
    for (ReadStatus &st : s.window) {
        if (s.read_at >= s.chunks[s.read_chunk].size()) {
            s.read_chunk++;
            s.read_at = 0;
        }
        const std::string &c = s.chunks[s.read_chunk];
        st.chunk = static_cast<uint32_t>(s.read_chunk);
        st.host = c.data() + s.read_at;
        s.read_at += std::strlen(st.host) + 1;
        st.shown = c.data() + s.read_at;
        s.read_at += std::strlen(st.shown) + 1;
        if (!*st.shown)
            st.shown = st.host;
    }
    s.done += count;
    int fd = open(s.parent_host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // the directory is gone: so are its entries
    std::atomic<bool> no_xattr{s.no_xattr};
    auto run = [&s, fd, &no_xattr](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            read_status(s, fd, &no_xattr, &s.window[k]);
    };
    size_t threads = std::min<size_t>(status_threads(), count / PER_THREAD);
    if (threads <= 1) {
        run(0, count);
    } else {
        std::vector<std::thread> pool;
        pool.reserve(threads - 1);
        size_t per = (count + threads - 1) / threads;
        // A thread that cannot be started (a process limit, no memory) leaves its share,
        // and every share after it, to this thread.
        size_t started = 1;
        try {
            for (; started < threads; ++started)
                pool.emplace_back(run, std::min(count, started * per),
                                  std::min(count, (started + 1) * per));
        } catch (const std::system_error &) {
        }
        run(0, std::min(count, per));
        if (started < threads)
            run(std::min(count, started * per), count);
        for (std::thread &t : pool)
            t.join();
    }
    close(fd);
    s.no_xattr = no_xattr.load();
}

static uint16_t deliver(DosSearch &s, FileFindBuf *buf, uint16_t *count)
{
    uint16_t want = count ? *count : 1;
    uint16_t n = 0;
    while (n < want && s.left > 0) {
        if (!s.sorted && s.left == s.entries.size()) {
            // The first entry, from the heap: one status read.
            LaterInOrder later{&s};
            std::pop_heap(s.order.begin(), s.order.begin() + static_cast<std::ptrdiff_t>(s.left),
                          later);
            const FoundEntry &e = s.entries[s.order[--s.left]];
            ReadStatus st;
            st.host = host_name(s, e);
            int fd = open(s.parent_host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                std::atomic<bool> no_xattr{s.no_xattr};
                read_status(s, fd, &no_xattr, &st);
                s.no_xattr = no_xattr.load();
                close(fd);
            }
            s.done++;
            if (st.admitted)
                fill_buf(shown_name(s, e), st.status, &buf[n++]);
            continue;
        }
        if (!s.sorted)
            sort_rest(s);
        size_t k = s.next;
        if (k >= s.window_first + s.window.size()) {
            // A search stopped here hands out only the entries read before: the rest is
            // dropped. One stopped while its names were read reads the statuses of those
            // it has.
            if (!s.stopped && !watch_goes_on(s, s.done, s.total)) {
                s.left = 0;
                break;
            }
            read_window(s, k);
        }
        const ReadStatus &st = s.window[k - s.window_first];
        // The blocks before this entry's are handed out: they go.
        while (s.freed < st.chunk)
            std::string().swap(s.chunks[s.freed++]);
        s.next++;
        s.left--;
        if (st.admitted)
            fill_buf(st.shown, st.status, &buf[n++]);
    }
    if (s.left == 0) {
        // Nothing is handed out any more: what the search holds goes.
        s = DosSearch{};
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
        if (find_state.searches.size() >= MAX_SEARCHES)
            return ERROR_TOO_MANY_OPEN_FILES;
        h = 2;
        while (find_state.searches.count(h))
            h++;
    } else if (h != HDIR_SYSTEM && !find_state.searches.count(h)) {
        return ERROR_INVALID_HANDLE;
    }
    find_state.searches.erase(h); // a reused handle ends its old search first
    DosSearch s;
    find_state.find_stopped = false;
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
    find_state.searches[h] = std::move(s);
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
    auto it = find_state.searches.find(hdir);
    if (it == find_state.searches.end())
        return ERROR_INVALID_HANDLE;
    if (!buf)
        return ERROR_INVALID_PARAMETER;
    return deliver(it->second, buf, count);
}

uint16_t dos_find_close(HDir hdir)
{
    return find_state.searches.erase(hdir) ? NO_ERROR : ERROR_INVALID_HANDLE;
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
