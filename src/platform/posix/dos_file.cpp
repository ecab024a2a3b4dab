// Deleting, moving and copying files without ever replacing a target by accident, and the
// C run-time style file calls on internal paths.
#include "platform/posix/dos_host.h"

#include "platform/seams.h"
#include "platform/trust.h"
#include "platform/kbd.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

// ---- Runs of copies ----

// The names of one directory as a copy run read them: host names by their own spelling and
// by its upper case, and (FAT build) the 8.3 name of each, given once for the directory.
struct DirIndex {
    std::unordered_map<std::string, std::vector<std::string>> exact, upper;
    std::vector<std::string> names;
    std::unordered_map<std::string, std::string> by_short;  // 8.3 name -> host name
    std::unordered_map<std::string, std::string> short_of;  // host name -> 8.3 name
    bool backslash = false;  // some name holds a backslash
    bool complete = false;   // the run made the directory: its names are all known
};

// A run of copies: what it learnt about the directories it wrote to.
struct CopyBatch {
    bool on = false;
    std::unordered_map<std::string, DirIndex> dirs;        // host directory -> its names
    std::unordered_map<std::string, DosResolved> parents;  // internal directory -> resolved
    std::unordered_set<std::string> no_clone;  // "source device:target directory" pairs
    std::unordered_map<std::string, bool> acl_free;  // host directory -> no default ACL
    std::unordered_set<std::string> typed_found;  // host paths found on the disk as typed
    std::string typed_missing;  // the host path last looked for on the disk and not found
    mode_t mask = 0;  // the file mode creation mask when the run began
};

// Temporary files of the C run-time style copy: descriptor -> (temporary, final) host
// path, and the source as it was opened.
struct CrtTemp {
    std::string tmp;  // empty for an unnamed file
    std::string dir_host;
    std::string final_host;
    int source = -1;      // the source's file number, -1 when none was given
    struct stat sst {};   // its status when the copy began
    bool mode_set = false;  // the file was made with the source's permission bits
    int64_t reserved = 0;   // room reserved for the data
    bool target_existed = false;  // the target was there when the copy began
};

namespace {

// The file services' state: the open files, the copy run and the temporary files.
struct FileState {
    std::map<int, std::string> crt_files; // open file number -> host path
    int crt_last_errno = 0;
    CopyBatch copy_batch;
    // Directories already rid of old leftovers in this run.
    std::unordered_set<std::string> swept_dirs;
    std::map<int, CrtTemp> crt_temps;
};
FileState file_state;

}  // namespace

void dos_file_reset_state()
{
    // Temporary files a test left behind are removed and files it left open are closed.
    std::vector<int> temps;
    for (const auto &t : file_state.crt_temps)
        temps.push_back(t.first);
    for (int temp : temps)
        crt_discard_temp(temp);
    std::vector<int> files;
    for (const auto &f : file_state.crt_files)
        files.push_back(f.first);
    for (int file : files)
        static_cast<void>(crt_close(file)); // Nothing is written after a reset.
    file_state = FileState{};
}

std::string dos_crt_path(int file)
{
    auto it = file_state.crt_files.find(file);
    return it == file_state.crt_files.end() ? std::string() : it->second;
}

void dos_copy_batch(bool on)
{
    file_state.copy_batch.on = on;
    file_state.copy_batch.dirs.clear();
    file_state.copy_batch.parents.clear();
    file_state.copy_batch.no_clone.clear();
    file_state.copy_batch.acl_free.clear();
    file_state.copy_batch.typed_found.clear();
    file_state.copy_batch.typed_missing.clear();
    if (on) {
        file_state.copy_batch.mask = umask(022);
        umask(file_state.copy_batch.mask);
    }
}

// Gives every name of the index its 8.3 name, as the directory search does.
static void index_assign_shorts(DirIndex &index)
{
    std::vector<std::string> shorts = dos_short_names(index.names);
    index.by_short.clear();
    index.short_of.clear();
    for (size_t i = 0; i < shorts.size(); i++) {
        index.by_short[shorts[i]] = index.names[i];
        index.short_of[index.names[i]] = std::move(shorts[i]);
    }
}

// Adds a name; `assign` gives it its 8.3 name at once (a name the run made).
static void index_add(DirIndex &index, const std::string &host_name, bool assign)
{
    std::vector<std::string> &same = index.exact[host_name];
    if (!same.empty())
        return;
    same.push_back(host_name);
    if (host_name.find('\\') != std::string::npos)
        index.backslash = true;
    index.upper[dos_upper(host_name)].push_back(host_name);
    index.names.push_back(host_name);
    if (!FAT_BUILD || !assign)
        return;
    // A new name whose first 8.3 name is free takes it, and every other name keeps its own,
    // exactly as a fresh reading of the directory would give them. Otherwise the directory's
    // names are given again.
    std::string first = dos_short_name(host_name);
    if (index.by_short.count(first)) {
        index_assign_shorts(index);
        return;
    }
    index.by_short[first] = host_name;
    index.short_of[host_name] = std::move(first);
}

// The index of a host directory, read on first use; null when it cannot be read.
static DirIndex *index_of(const std::string &dir)
{
    auto it = file_state.copy_batch.dirs.find(dir);
    if (it != file_state.copy_batch.dirs.end())
        return &it->second;
    if (seam_errno_fault(SeamOp::OPENDIR, dir))
        return nullptr;
    DIR *dp = opendir(dir.c_str());
    if (!dp)
        return nullptr;
    DirIndex &index = file_state.copy_batch.dirs[dir];
    while (struct dirent *de = readdir(dp))
        if (std::strcmp(de->d_name, ".") != 0 && std::strcmp(de->d_name, "..") != 0)
            index_add(index, de->d_name, false);
    closedir(dp);
    if (FAT_BUILD)
        index_assign_shorts(index);
    return &index;
}

// The same answer as dos_host_lookup, from the run's index of the directory: the exact
// spelling first, else (FAT build) the entry of that 8.3 name, else the one entry that
// matches without regard to case. Once the run has read the directory, a name the index
// knows costs no look at the disk; a name it does not know is looked for there as typed.
static bool batch_lookup(const std::string &dir, const std::string &name, std::string &host_name,
                         std::string *short_name)
{
    const std::string &typed = name;
    struct stat st;
    bool indexed = file_state.copy_batch.dirs.count(dir) != 0;
    std::string typed_host = dos_host_join(dir, typed);
    // The index's 8.3 name when it has one; the name's own is worked out only otherwise.
    auto give_short = [&](const std::string &host) {
        if (!FAT_BUILD || !short_name)
            return;
        if (DirIndex *index = index_of(dir)) {
            auto f = index->short_of.find(host);
            if (f != index->short_of.end()) {
                *short_name = f->second;
                return;
            }
        }
        *short_name = dos_short_name(host);
    };
    // A name just found missing is not looked for again until another name is, or the run
    // makes a file: the few look-ups of one copy's target cost one status query. A file
    // that appears meanwhile is found by the copy's link, as one that appears after the
    // last look-up always was.
    auto on_disk = [&] {
        if (typed_host == file_state.copy_batch.typed_missing)
            return false;
        if (lstat(typed_host.c_str(), &st) != 0) {
            file_state.copy_batch.typed_missing = typed_host;
            return false;
        }
        file_state.copy_batch.typed_missing.clear();
        host_name = typed;
        give_short(typed);
        return true;
    };
    // A source is looked up more than once for its copy (its full path, then the copy
    // itself): a name found on the disk is not looked for again in the same run. Should it
    // vanish meanwhile, opening it says so.
    if (!indexed) {
        if (file_state.copy_batch.typed_found.count(typed_host)) {
            host_name = typed;
            give_short(typed);
            return true;
        }
        if (on_disk()) {
            file_state.copy_batch.typed_found.insert(typed_host);
            return true;
        }
    }
    if (dos_has_wildcards(name))
        return false;
    DirIndex *index = index_of(dir);
    if (!index)
        return false;
    auto found = [&](const std::string &host) {
        host_name = host;
        give_short(host);
        return true;
    };
    if (index->exact.count(name))
        return found(name);
    std::string upper = dos_upper(name);
    if (FAT_BUILD) {
        auto f = index->by_short.find(upper);
        if (f != index->by_short.end())
            return found(f->second);
    }
    auto loose = index->upper.find(upper);
    if (loose == index->upper.end() || loose->second.size() != 1)
        return indexed && !index->complete && on_disk();
    return found(loose->second[0]);
}

int dos_batch_host_lookup(const std::string &dir, const std::string &name,
                          std::string &host_name, std::string *short_name)
{
    if (!file_state.copy_batch.on)
        return -1;
    return batch_lookup(dir, name, host_name, short_name) ? 1 : 0;
}

uint16_t dos_batch_resolve_parent(const char *path, DosResolved &r)
{
    if (!file_state.copy_batch.on)
        return dos_resolve_parent(path, r);
    uint16_t rc = dos_parse_path(path, &r.drive, r.comps);
    if (rc)
        return rc;
    if (r.comps.empty())
        return dos_resolve_parent(path, r);
    std::string last = r.comps.back();
    std::vector<std::string> parent(r.comps.begin(), r.comps.end() - 1);
    std::string parent_path = dos_join_path(r.drive, parent);
    auto known = file_state.copy_batch.parents.find(parent_path);
    if (known == file_state.copy_batch.parents.end() && !parent.empty()) {
        // A directory below one the run knows (a tree copy goes down level by level) is
        // found in that one's names, unless a name there holds a backslash.
        std::vector<std::string> grand(parent.begin(), parent.end() - 1);
        auto g = file_state.copy_batch.parents.find(dos_join_path(r.drive, grand));
        DirIndex *index = nullptr;
        std::string name;
        struct stat st;
        if (g != file_state.copy_batch.parents.end() && g->second.found == g->second.comps.size() &&
            (index = index_of(g->second.host)) && !index->backslash &&
            batch_lookup(g->second.host, parent.back(), name, nullptr) &&
            stat(dos_host_join(g->second.host, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            DosResolved pr = g->second;
            pr.parent_host = pr.host;
            pr.host = dos_host_join(pr.host, name);
            pr.comps.push_back(name);
            pr.found++;
            pr.typed_last = parent.back();
            pr.shorts.clear();
            known = file_state.copy_batch.parents.emplace(parent_path, pr).first;
        }
    }
    if (known == file_state.copy_batch.parents.end()) {
        DosResolved pr;
        if ((rc = dos_resolve(parent_path.c_str(), pr)) != 0)
            return rc;
        if (pr.found != pr.comps.size())
            return ERROR_PATH_NOT_FOUND;
        struct stat st;
        if (!pr.comps.empty() && (stat(pr.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return ERROR_PATH_NOT_FOUND;
        known = file_state.copy_batch.parents.emplace(parent_path, pr).first;
    }
    const DosResolved &pr = known->second;
    if (r.comps.size() > 1) {
        std::vector<std::string> dirs{dos_state.drives[r.drive].root};
        for (size_t i = 0; i + 1 < r.comps.size(); i++)
            dirs.push_back(dos_host_join(dirs.back(), pr.comps[i]));
        // Only a directory holding a name with a backslash can hold one that the path
        // splits: the run reads each directory above once to know, and checks the path
        // name by name only below such a directory (deep trees copy without a status
        // query per level and file).
        bool suspect = false;
        for (size_t i = 0; i + 1 < dirs.size() && !suspect; i++) {
            DirIndex *index = index_of(dirs[i]);
            suspect = !index || index->backslash;
        }
        if (suspect && dos_splits_host_name(r.comps, dirs, dirs.size()))
            return ERROR_INVALID_NAME;
    }
    r.comps = pr.comps;
    r.shorts = pr.shorts;
    r.parent_host = pr.host;
    r.found = pr.found;
    r.typed_last = last;
    std::string name;
    if (batch_lookup(pr.host, last, name, nullptr)) {
        r.comps.push_back(name);
        r.host = dos_host_join(pr.host, name);
        r.found++;
    } else {
        r.comps.push_back(last);
        r.host = dos_host_join(pr.host, last);
    }
    return NO_ERROR;
}

static void batch_note(const std::string &final_host);

void dos_batch_note(const std::string &host)
{
    batch_note(host);
}

void dos_batch_new_dir(const std::string &host)
{
    if (!file_state.copy_batch.on)
        return;
    batch_note(host);
    DirIndex &index = file_state.copy_batch.dirs[host];
    index = DirIndex{};
    index.complete = true;
}

static void index_assign_shorts(DirIndex &index);
static void index_add(DirIndex &index, const std::string &host_name, bool assign);

void dos_batch_take_names(const std::string &host, const std::vector<std::string> &names)
{
    if (!file_state.copy_batch.on || file_state.copy_batch.dirs.count(host))
        return;
    DirIndex &index = file_state.copy_batch.dirs[host];
    for (const std::string &name : names)
        index_add(index, name, false);
    if (FAT_BUILD)
        index_assign_shorts(index);
}

// A file the run made: its directory's index lists it from now on.
static void batch_note(const std::string &final_host)
{
    size_t slash = final_host.rfind('/');
    file_state.copy_batch.typed_missing.clear();
    if (!file_state.copy_batch.on || slash == std::string::npos)
        return;
    auto it = file_state.copy_batch.dirs.find(slash == 0 ? "/" : final_host.substr(0, slash));
    if (it != file_state.copy_batch.dirs.end())
        index_add(it->second, final_host.substr(slash + 1), true);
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

static int copy_file_host(int in, const struct stat &sst, const std::string &src_host,
                          const std::string &parent_host, const std::string &final_host,
                          bool replace, bool target_exists);

// A move across file systems: the file is copied (never over an existing file) and the
// source removed only once the copy is in place; when the source cannot be removed, the
// copy goes again, so the move is done wholly or not at all. Returns 0 or an errno value.
static int move_by_copy(const std::string &from, const std::string &parent_host,
                        const std::string &to)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (in < 0)
        return errno;
    struct stat sst;
    int e = fstat(in, &sst) != 0 ? errno : S_ISREG(sst.st_mode) ? 0 : EXDEV;
    if (!e)
        e = copy_file_host(in, sst, from, parent_host, to, false, false);
    close(in);
    if (e)
        return e;
    if (int fe = seam_errno_fault(SeamOp::REMOVE, from))
        e = fe;
    else if (unlink(from.c_str()) != 0)
        e = errno;
    if (e)
        unlink(to.c_str());
    return e;
}

// The result of a move: an errno value for the C run-time form and an OS/2 code.
struct MoveResult {
    int err;
    uint16_t code;
};

static MoveResult fail_errno(int e) { return {e, dos_error_from_errno(e)}; }

// The errno value of a failed resolution of a path.
static int resolve_errno(uint16_t rc)
{
    if (rc == ERROR_FILENAME_EXCED_RANGE)
        return ENAMETOOLONG;
    return rc == ERROR_INVALID_NAME ? EINVAL : ENOENT;
}

static MoveResult move_core(const char *from, const char *to)
{
    DosResolved src, dst;
    uint16_t rc = dos_resolve_parent(from, src);
    if (rc)
        return {resolve_errno(rc), rc};
    if (src.comps.empty())
        return {EACCES, ERROR_ACCESS_DENIED};
    struct stat sst;
    if (src.found != src.comps.size() || lstat(src.host.c_str(), &sst) != 0)
        return {ENOENT, ERROR_FILE_NOT_FOUND};
    rc = dos_resolve_parent(to, dst);
    if (rc)
        return {resolve_errno(rc), rc};
    if (dst.comps.empty())
        return {EACCES, ERROR_ACCESS_DENIED};
    if (src.drive != dst.drive)
        return {EXDEV, ERROR_NOT_SAME_DEVICE};
    // The target as typed; an existing target is never replaced.
    std::string target = dos_host_join(dst.parent_host, dst.typed_last);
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
    // One drive may span file systems (a mount below its root): there a move copies.
    int e = rename_noreplace(src.host, target);
    if (e == EXDEV && S_ISREG(sst.st_mode))
        e = move_by_copy(src.host, dst.parent_host, target);
    if (e)
        return e == EEXIST ? MoveResult{EEXIST, ERROR_ACCESS_DENIED} : fail_errno(e);
    return {0, NO_ERROR};
}

uint16_t dos_move(const char *from, const char *to) { return move_core(from, to).code; }

static MoveResult delete_core(const char *path)
{
    DosResolved r;
    DosHostInfo info;
    if (uint16_t rc = dos_resolve_entry(path, r, info))
        return {resolve_errno(rc), rc};
    if (r.comps.empty())
        return {EISDIR, ERROR_ACCESS_DENIED};
    // Never a directory, and never a read-only file, as on OS/2.
    if (info.is_dir)
        return {EISDIR, ERROR_ACCESS_DENIED};
    if (info.attr & FILE_READONLY)
        return {EACCES, ERROR_ACCESS_DENIED};
    if (int e = seam_errno_fault(SeamOp::REMOVE, r.host))
        return fail_errno(e);
    if (unlink(r.host.c_str()) != 0)
        return fail_errno(errno);
    return {0, NO_ERROR};
}

uint16_t dos_delete(const char *path) { return delete_core(path).code; }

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

// Bytes moved per step of a copy: Ctrl+Break is looked at between steps.
static constexpr size_t COPY_STEP = size_t{1} << 24;

// Whether a test back end plans a failure for a copy of `size` bytes between these files:
// such a copy takes the plain path, step by step.
static bool faults_planned(const std::string &src_host, const std::string &dst_host,
                           uint64_t size)
{
    int err = 0;
    return seam_errno_fault(SeamOp::READ, src_host) ||
           seam_errno_fault(SeamOp::WRITE, dst_host) ||
           seam_write_allowance(size, &err) < size || err;
}

// Copies from this size on get their room before the data comes: the file system then
// allocates at once instead of page by page, and a target without the room says so
// before anything is written.
static constexpr uint64_t PREALLOCATE_FROM = uint64_t{1} << 20;

// Readies the copy of `size` bytes from `in` into `out`: the source is read ahead
// sequentially and the target's room reserved (its size stays 0). Returns the bytes
// reserved (0 for a small file, or a file system that cannot reserve), or -1 with errno
// set when the target has no room (ENOSPC, EDQUOT, EFBIG).
static int64_t prepare_large(int in, int out, uint64_t size)
{
    if (size < PREALLOCATE_FROM)
        return 0;
    posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (fallocate(out, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return static_cast<int64_t>(size);
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
        return -1;
    return 0;
}

// A source that came out shorter than the room reserved for it: the rest is given back.
static void release_unused(int out, int64_t reserved)
{
    struct stat st;
    if (reserved > 0 && fstat(out, &st) == 0 && st.st_size < reserved)
        static_cast<void>(ftruncate(out, st.st_size)); // Only spare room stays reserved.
}

// The data of `in` into `out` by copy_file_range, else by reads and writes.
static int copy_loop(int in, int out, uint64_t size, const std::string &src_host,
                     const std::string &dst_host)
{
    // A file that reports no size (a kernel file) is read until its end instead.
    bool kernel_copy = size > 0;
    uint64_t copied = 0;
    static char buf[1 << 17];
    for (;;) {
        if (kbd_break_flag())
            return EINTR;
        if (int fe = seam_errno_fault(SeamOp::READ, src_host))
            return fe;
        if (int fe = seam_errno_fault(SeamOp::WRITE, dst_host))
            return fe;
        if (kernel_copy) {
            int fe = 0;
            size_t allowed = static_cast<size_t>(seam_write_allowance(COPY_STEP, &fe));
            if (fe)
                return fe;
            ssize_t n = copy_file_range(in, nullptr, out, nullptr, allowed, 0);
            if (n > 0) {
                seam_write_account(static_cast<uint64_t>(n));
                copied += static_cast<uint64_t>(n);
                // The size the file had when it was opened is copied: a call more only to
                // learn that the end came costs as much as a small file's data.
                if (copied == size)
                    return 0;
                continue;
            }
            if (n == 0 && copied >= size)
                return 0;
            if (n == 0) {
                // Some file systems report an early end here; a read tells for sure.
                kernel_copy = false;
                continue;
            }
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF && errno != EPERM)
                return errno;
            kernel_copy = false; // the offsets moved on; the loop goes on from there
            continue;
        }
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (int e = write_all(out, buf, static_cast<size_t>(n)))
            return e;
    }
}

// Copies the data of `in` to `out`: a reflink where the file system shares blocks, else
// copy_file_range (the kernel copies, possibly on the device), else a read and write
// loop. Returns 0 or an errno value (EINTR after Ctrl+Break).
static int copy_data(int in, int out, const struct stat &sst, const std::string &src_host,
                     const std::string &dst_dir, const std::string &dst_host)
{
    uint64_t size = static_cast<uint64_t>(sst.st_size);
    bool faults = faults_planned(src_host, dst_host, size);
    // A run asks once per pair of file systems whether they share blocks.
    std::string clone_key = std::to_string(sst.st_dev) + ":" + dst_dir;
    if (!faults && size > 0 && !kbd_break_flag() &&
        !(file_state.copy_batch.on && file_state.copy_batch.no_clone.count(clone_key))) {
        if (ioctl(out, FICLONE, in) == 0)
            return 0;
        if (file_state.copy_batch.on && (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV ||
                              errno == EINVAL))
            file_state.copy_batch.no_clone.insert(clone_key);
    }
    int64_t reserved = faults ? 0 : prepare_large(in, out, size);
    if (reserved < 0)
        return errno;
    int e = copy_loop(in, out, size, src_host, dst_host);
    if (!e)
        release_unused(out, reserved);
    return e;
}

// True for the answer of a file system that cannot keep a permission or a time (vfat
// refuses modes it cannot show): the data is copied all the same, as cp -p does.
static bool meta_unsupported(int e)
{
    return e == EPERM || e == ENOTSUP || e == EOPNOTSUPP;
}

// Gives `out` the permission bits (unless it was made with them), the stored attribute
// and the times of `in`. The attribute goes first: once the copy of a read-only file has
// lost its write bit, it could not be written. A target file system without xattrs still
// gets the rest.
static int copy_meta(int in, int out, const struct stat &sst, bool mode_set)
{
    dos_stored_attr_put(out, dos_stored_attr_raw(in));
    if (!mode_set && fchmod(out, sst.st_mode & 0777) != 0 && !meta_unsupported(errno))
        return errno;
    struct timespec ts[2] = {sst.st_atim, sst.st_mtim};
    if (futimens(out, ts) != 0 && !meta_unsupported(errno))
        return errno;
    return 0;
}

// Whether a file opened by descriptor can be given a name (linkat through /proc/self/fd).
static bool can_link_open_files()
{
    static const bool yes = access("/proc/self/fd", X_OK) == 0;
    return yes;
}

// The mode a copy's unnamed file in `dir_host` is made with: within a run, the source's
// permission bits where the new file gets exactly those (the mask takes none of them, the
// directory hands down no default ACL, which would decide instead) and the owner may write
// it (so that the stored attribute can still be set), which spares setting them
// afterwards; else 0: the file is made 0600 and the bits are set once the data is in.
static mode_t creation_mode(const struct stat &sst, const std::string &dir_host)
{
    mode_t mode = sst.st_mode & 0777;
    if (!file_state.copy_batch.on || !(mode & S_IWUSR) || (mode & file_state.copy_batch.mask) != 0)
        return 0;
    auto it = file_state.copy_batch.acl_free.find(dir_host);
    if (it == file_state.copy_batch.acl_free.end()) {
        bool none = getxattr(dir_host.c_str(), "system.posix_acl_default", nullptr, 0) < 0 &&
                    (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP);
        it = file_state.copy_batch.acl_free.emplace(dir_host, none).first;
    }
    return it->second ? mode : 0;
}

// The moment the program started, to tell the hidden leftovers of an earlier run from the
// temporary files of this one.
static const struct timespec run_start = [] {
    struct timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}();


// True for the name of a hidden temporary file of a copy: ".mervo-copy-" and six letters
// or digits.
static bool is_copy_leftover_name(const char *name)
{
    static const char prefix[] = ".mervo-copy-";
    if (std::strncmp(name, prefix, sizeof prefix - 1) != 0)
        return false;
    const char *rest = name + sizeof prefix - 1;
    for (int i = 0; i < 6; i++)
        if (!std::isalnum(static_cast<unsigned char>(rest[i])))
            return false;
    return rest[6] == '\0';
}

// Deletes, once a run per directory, the hidden temporary files a killed earlier copy left
// in `dir_host`: regular files of this user with a single name, last written before the
// program started. A temporary file of a copy still running elsewhere is being written,
// so it is newer than that.
static void remove_old_leftovers(const std::string &dir_host)
{
    if (!file_state.swept_dirs.insert(dir_host).second)
        return;
    DIR *d = opendir(dir_host.c_str());
    if (!d)
        return;
    int dfd = dirfd(d);
    while (struct dirent *e = readdir(d)) {
        if (!is_copy_leftover_name(e->d_name))
            continue;
        struct stat st;
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || st.st_nlink != 1)
            continue;
        bool older = st.st_mtim.tv_sec < run_start.tv_sec ||
                     (st.st_mtim.tv_sec == run_start.tv_sec &&
                      st.st_mtim.tv_nsec < run_start.tv_nsec);
        if (older && !seam_errno_fault(SeamOp::REMOVE, dos_host_join(dir_host, e->d_name)))
            unlinkat(dfd, e->d_name, 0);
    }
    closedir(d);
}

// A temporary file in `dir_host` for a copy; returns the descriptor or -1 with errno set.
// A copy starts as an unnamed file in the directory (O_TMPFILE, `tmp` left empty), made
// with `mode` (0600 for 0): it gets a name only once complete, and a crash leaves nothing
// behind. A file system without unnamed files gets a named temporary of mode 0600 (its
// path in `tmp`). Replacing a file first deletes the leftovers of earlier runs beside it.
static int make_temp(const std::string &dir_host, const std::string &final_host,
                     bool target_exists, mode_t mode, std::string &tmp)
{
    if (int e = seam_errno_fault(SeamOp::OPEN, final_host)) {
        errno = e;
        return -1;
    }
    tmp.clear();
    if (target_exists)
        remove_old_leftovers(dir_host);
    if (can_link_open_files()) {
        int fd = open(dir_host.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                      mode ? mode : 0600);
        if (fd >= 0)
            return fd;
    }
    std::string pattern = dos_host_join(dir_host, ".mervo-copy-XXXXXX");
    std::vector<char> tmpl(pattern.begin(), pattern.end());
    tmpl.push_back('\0');
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0)
        tmp = tmpl.data();
    return fd;
}

// Gives the unnamed file `fd` the name `to`, never over an existing file: 0 or an errno.
// The descriptor itself is linked where the kernel lets an unprivileged process do that;
// an older one answers ENOENT, and from then on the link goes through /proc/self/fd.
static int link_unnamed(int fd, const std::string &to)
{
    static bool through_proc = false;
    if (!through_proc) {
        if (linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT)
            return errno;
    }
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errno;
    through_proc = true;
    return 0;
}

// Gives the unnamed file `fd` a temporary name in `dir_host` (into `tmp`): 0 or an errno.
static int link_unnamed_temp(int fd, const std::string &dir_host, std::string &tmp)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; attempt++) {
        uint64_t r = 0;
        if (getentropy(&r, sizeof r) != 0)
            r = static_cast<uint64_t>(getpid()) * 2654435761u + static_cast<uint64_t>(attempt);
        std::string name = ".mervo-copy-";
        for (int i = 0; i < 6; i++, r /= 36)
            name += digits[r % 36];
        std::string path = dos_host_join(dir_host, name);
        int e = link_unnamed(fd, path);
        if (e == 0) {
            tmp = path;
            return 0;
        }
        if (e != EEXIST)
            return e;
    }
    return EEXIST;
}

// Flushes the finished temporary file `fd` before it replaces `target`: 0 or an errno value.
static int flush_for_replace(int fd, const std::string &target)
{
    if (int e = seam_fsync_fault(fd, target))
        return e;
    return fsync(fd) == 0 ? 0 : errno;
}

// Puts a finished temporary file in place of `final_host`: flushed to the disk first when
// it replaces a file, so that a crash can leave the old file or the new one but never an
// empty one. Without `replace` an existing target is never touched (EEXIST). The
// temporary file is closed here and gone afterwards whatever happens. An unnamed file
// (`tmp` empty) is linked in under its name; when it replaces a file (one that was there,
// or that appeared meanwhile and `replace` allows it), it is flushed while still unnamed
// and takes a hidden temporary name only for the rename over the target, so that a kill
// can leave a hidden file only during the rename itself.
static int commit_temp(int out, std::string tmp, const std::string &dir_host,
                       const std::string &final_host, bool replace, bool may_exist = true)
{
    int e = 0;
    struct stat existing;
    if (tmp.empty()) {
        // A target that was not there when the copy began is not looked for again: should
        // one have appeared meanwhile, the link below says so and it is replaced as usual.
        bool replacing = replace && may_exist && lstat(final_host.c_str(), &existing) == 0;
        if (!replacing) {
            if (int fe = seam_errno_fault(SeamOp::RENAME, final_host))
                e = fe;
            else
                e = link_unnamed(out, final_host);
            if (e != EEXIST || !replace) {
                if (close(out) != 0 && !e)
                    e = errno;
                if (!e)
                    batch_note(final_host);
                return e;
            }
            e = 0;
        }
        e = flush_for_replace(out, final_host);
        if (!e)
            e = link_unnamed_temp(out, dir_host, tmp);
        if (close(out) != 0 && !e)
            e = errno;
        if (!e) {
            if (int fe = seam_errno_fault(SeamOp::RENAME, tmp))
                e = fe;
            else
                e = rename(tmp.c_str(), final_host.c_str()) == 0 ? 0 : errno;
        }
        if (e && !tmp.empty())
            unlink(tmp.c_str());
        else if (!e)
            batch_note(final_host);
        return e;
    }
    if (replace && lstat(final_host.c_str(), &existing) == 0)
        e = flush_for_replace(out, final_host);
    if (close(out) != 0 && !e)
        e = errno;
    if (!e) {
        if (int fe = seam_errno_fault(SeamOp::RENAME, tmp))
            e = fe;
        else if (replace)
            e = rename(tmp.c_str(), final_host.c_str()) == 0 ? 0 : errno;
        else
            e = rename_noreplace(tmp, final_host);
    }
    if (e)
        unlink(tmp.c_str());
    else
        batch_note(final_host);
    return e;
}

// Copies the open regular file `in` to `final_host` through a temporary file beside it.
// Returns 0 or an errno value; on failure nothing of the copy is left behind.
static int copy_file_host(int in, const struct stat &sst, const std::string &src_host,
                          const std::string &parent_host, const std::string &final_host,
                          bool replace, bool target_exists)
{
    std::string tmp;
    mode_t mode = creation_mode(sst, parent_host);
    int out = make_temp(parent_host, final_host, target_exists, mode, tmp);
    if (out < 0)
        return errno;
    int e = copy_data(in, out, sst, src_host, parent_host, final_host);
    if (!e)
        e = copy_meta(in, out, sst, tmp.empty() && mode != 0);
    if (e) {
        close(out);
        if (!tmp.empty())
            unlink(tmp.c_str());
        return e;
    }
    return commit_temp(out, tmp, parent_host, final_host, replace, target_exists);
}

uint16_t dos_copy(const char *source, const char *target, uint16_t option)
{
    DosResolved src, dst;
    uint16_t rc = dos_batch_resolve_parent(source, src);
    if (rc)
        return rc;
    if (src.comps.empty() || src.found != src.comps.size())
        return src.comps.empty() ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    rc = dos_batch_resolve_parent(target, dst);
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
    bool exists = false;
    if (dst.found == dst.comps.size()) {
        struct stat tst;
        if (stat(dst.host.c_str(), &tst) == 0) {
            exists = true;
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
        final_host = dos_host_join(dst.parent_host, dst.comps.back());
    }
    int e = copy_file_host(in, sst, src.host, dst.parent_host, final_host, option & 1, exists);
    close(in);
    if (e == EEXIST)
        return ERROR_ACCESS_DENIED;
    if (e == EINTR)
        return ERROR_INTERRUPT;
    return e ? copy_error(e) : NO_ERROR;
}

std::string dos_link_target(const char *path)
{
    std::string host;
    if (!path || dos_host_path(path, host) != NO_ERROR)
        return "";
    struct stat st;
    if (lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char *real = realpath(host.c_str(), nullptr);
    if (!real)
        return "";
    std::string target = real;
    std::free(real);
    std::string internal;
    if (dos_internal_path(target, internal) == NO_ERROR)
        return internal;
    // Under no drive: its directory is reached through the configuration drive.
    size_t slash = target.find_last_of('/');
    std::string dir = dos_reach_dir(slash == 0 ? "/" : target.substr(0, slash));
    if (dir.empty())
        return "";
    return dir + (dir.back() == '\\' ? "" : "\\") + target.substr(slash + 1);
}

// ---- C run-time style calls ----

static int crt_fail(int e)
{
    file_state.crt_last_errno = e;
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
    case ERROR_INVALID_NAME: return EINVAL;
    default: return ENOENT;
    }
}

int crt_open(const char *path, int flags)
{
    DosResolved r;
    uint16_t rc = dos_batch_resolve_parent(path, r);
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
    file_state.crt_files[fd] = r.host;
    return fd;
}

long crt_read(int file, void *buf, size_t n)
{
    // The file's path is looked up only for a fault hook: the copy loop reads and writes
    // often.
    if (platform_seams)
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
    if (platform_seams)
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
    file_state.crt_files.erase(file);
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
    MoveResult r = delete_core(path);
    if (r.code)
        return crt_fail(r.err ? r.err : errno_of_code(r.code));
    return 0;
}


int crt_create_temp(const char *target, int source)
{
    DosResolved r;
    uint16_t rc = dos_batch_resolve_parent(target, r);
    if (rc)
        return crt_fail(errno_of_code(rc));
    if (r.comps.empty())
        return crt_fail(EISDIR);
    std::string final_host = r.found == r.comps.size()
                                 ? r.host
                                 : dos_host_join(r.parent_host,
                                                 r.comps.back());
    CrtTemp t{{}, r.parent_host, final_host};
    if (source >= 0 && fstat(source, &t.sst) == 0)
        t.source = source;
    struct stat tst;
    bool exists = false;
    if (r.found == r.comps.size() && stat(final_host.c_str(), &tst) == 0) {
        exists = true;
        if (t.source >= 0 && t.sst.st_dev == tst.st_dev && t.sst.st_ino == tst.st_ino)
            return crt_fail(EINVAL);
        if (S_ISDIR(tst.st_mode))
            return crt_fail(EISDIR);
        if (!(tst.st_mode & S_IWUSR))
            return crt_fail(EACCES);
    }
    mode_t mode = t.source >= 0 ? creation_mode(t.sst, r.parent_host) : 0;
    int fd = make_temp(r.parent_host, final_host, exists, mode, t.tmp);
    if (fd < 0)
        return crt_fail(errno);
    t.mode_set = t.tmp.empty() && mode != 0;
    t.target_existed = exists;
    uint64_t size = static_cast<uint64_t>(t.sst.st_size);
    if (t.source >= 0 && S_ISREG(t.sst.st_mode) &&
        !(platform_seams && faults_planned(dos_crt_path(source), final_host, size))) {
        t.reserved = prepare_large(source, fd, size);
        if (t.reserved < 0) {
            // No room for the data: a full disk, whichever limit it met.
            close(fd);
            if (!t.tmp.empty())
                unlink(t.tmp.c_str());
            return crt_fail(ENOSPC);
        }
    }
    file_state.crt_files[fd] = final_host;
    file_state.crt_temps[fd] = t;
    return fd;
}

int crt_copy_meta(int source, int temp)
{
    // The status the copy began with, as the system copy uses it; else the source's now.
    auto it = file_state.crt_temps.find(temp);
    bool known = it != file_state.crt_temps.end() && it->second.source == source;
    struct stat sst;
    if (known)
        sst = it->second.sst;
    else if (fstat(source, &sst) != 0)
        return crt_fail(errno);
    if (int e = copy_meta(source, temp, sst, known && it->second.mode_set))
        return crt_fail(e);
    return 0;
}

int crt_commit_temp(int temp)
{
    auto it = file_state.crt_temps.find(temp);
    if (it == file_state.crt_temps.end())
        return crt_fail(EBADF);
    CrtTemp t = it->second;
    file_state.crt_temps.erase(it);
    file_state.crt_files.erase(temp);
    release_unused(temp, t.reserved);
    // A target that was not there when the copy began is not looked for again: the link
    // finds one that appeared meanwhile, and it is then replaced as any other.
    if (int e = commit_temp(temp, t.tmp, t.dir_host, t.final_host, true, t.target_existed))
        return crt_fail(e);
    return 0;
}

void crt_discard_temp(int temp)
{
    auto it = file_state.crt_temps.find(temp);
    if (it == file_state.crt_temps.end())
        return;
    close(temp);
    if (!it->second.tmp.empty())
        unlink(it->second.tmp.c_str());
    file_state.crt_temps.erase(it);
    file_state.crt_files.erase(temp);
}

int crt_errno() { return file_state.crt_last_errno; }

const char *crt_strerror(int err) { return std::strerror(err); }

const char *dos_error_text(uint16_t rc) { return std::strerror(errno_of_code(rc)); }
