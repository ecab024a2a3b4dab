// The drive map, name resolution without regard to case, full paths and the current drive
// and directories, with the process's working directory following them.
#include "platform/posix/dos_host.h"
#include "platform/posix/dos_dirnames.h"

#include "platform/seams.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

// Canonical form of a host directory, or the lexically cleaned path when it does not exist.
static std::string canonical_dir(const std::string &dir)
{
    char buf[PATH_MAX];
    if (realpath(dir.c_str(), buf))
        return buf;
    std::string out = dir;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// One `LETTER=HOSTDIR[:LABEL]` entry; returns false when it is malformed.
static bool parse_drive_entry(const std::string &entry, DosDrive drives[26])
{
    if (entry.size() < 3 || entry[1] != '=')
        return false;
    char c = entry[0];
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 32);
    if (c < 'A' || c > 'Z')
        return false;
    std::string dir = entry.substr(2);
    std::string label;
    // The label follows the last ':' unless what follows holds a '/' (part of the path).
    size_t colon = dir.rfind(':');
    if (colon != std::string::npos && dir.find('/', colon) == std::string::npos) {
        label = dir.substr(colon + 1);
        dir = dir.substr(0, colon);
    }
    if (dir.empty() || dir[0] != '/')
        return false;
    DosDrive &d = drives[c - 'A'];
    d = DosDrive{};
    d.mapped = true;
    d.root = canonical_dir(dir);
    d.label = label;
    d.entry = entry;
    d.cur_host = d.root;
    return true;
}

namespace {

// The path services' state: what the drive map refused, and the shared directory reads.
struct PathState {
    std::vector<std::string> rejected_entries;
    std::vector<DosDriveProblem> unready_drives;
    // The names of directories read while look-ups are shared, by host path.
    bool dir_reads_shared = false;
    std::unordered_map<std::string, DirNames> shared_dir_names;
};
PathState path_state;

}  // namespace

void dos_reset_state()
{
    dos_file_reset_state();
    dos_find_reset_state();
    dos_path_reset_state();
    dos_trust_reset_state();
    dos_system_reset_state();
}

// The drive map's reports stay: they describe the map of the last dos_init.
void dos_path_reset_state()
{
    path_state.dir_reads_shared = false;
    path_state.shared_dir_names.clear();
}

// Whether a drive's root is a directory that can be listed and entered: 0, or why not.
static uint16_t root_problem(const std::string &root)
{
    struct stat st;
    if (stat(root.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                   : dos_error_from_errno(errno);
    if (!S_ISDIR(st.st_mode))
        return ERROR_DIRECTORY;
    if (int e = seam_errno_fault(SeamOp::OPENDIR, root))
        return dos_error_from_errno(e);
    DIR *dir = opendir(root.c_str());
    if (!dir)
        return dos_error_from_errno(errno);
    closedir(dir);
    if (access(root.c_str(), X_OK) != 0)
        return dos_error_from_errno(errno);
    return NO_ERROR;
}

int dos_parse_drive_map(const std::string &map, DosDrive drives[26],
                        std::vector<std::string> *rejected)
{
    int rc = 0;
    size_t start = 0;
    while (start <= map.size()) {
        size_t end = map.find(';', start);
        if (end == std::string::npos)
            end = map.size();
        std::string entry = map.substr(start, end - start);
        if (!entry.empty() && !parse_drive_entry(entry, drives)) {
            rc = 1;
            // Each bad entry is reported once, however often it is repeated.
            if (rejected && std::find(rejected->begin(), rejected->end(), entry) == rejected->end())
                rejected->push_back(entry);
        }
        start = end + 1;
    }
    return rc;
}

const std::vector<std::string> &dos_drive_map_rejects() { return path_state.rejected_entries; }

const std::vector<DosDriveProblem> &dos_drive_map_unready() { return path_state.unready_drives; }

int dos_init(const char *spec)
{
    dos_find_reset();
    dos_share_dir_reads(false);
    DosState st;
    const char *value = spec ? spec : std::getenv("MERVO_DRIVES");
    // Only a variable that is not set at all means C: on "/": a value that is set but
    // names no drive (empty, or separators only) is a mistake like any other.
    std::string map = value ? value : "C=/";
    path_state.rejected_entries.clear();
    path_state.unready_drives.clear();
    int rc = dos_parse_drive_map(map, st.drives, &path_state.rejected_entries);
    bool any = false;
    for (const auto &d : st.drives)
        any = any || d.mapped;
    // A drive whose root cannot be listed stays mapped (selecting it says it is not
    // ready, as for a drive without its disk), but it is reported and not started on.
    bool usable[26] = {};
    bool any_usable = false;
    for (int i = 0; i < 26 && any; i++) {
        if (!st.drives[i].mapped)
            continue;
        if (uint16_t why = root_problem(st.drives[i].root)) {
            path_state.unready_drives.push_back({st.drives[i].entry, why});
            rc = 1;
        } else {
            usable[i] = true;
            any_usable = true;
        }
    }
    if (!any) {
        // A map that names no drive at all gets the default, which keeps the callers that
        // go on working; the caller is told not to use it.
        parse_drive_entry("C=/", st.drives);
        usable[2] = true;
    }
    if (!any_usable)
        rc = 2;
    dos_state = st;

    // The start drive and directory come from the working directory when a drive holds it.
    char cwd[PATH_MAX];
    std::string internal;
    int drive;
    std::vector<std::string> comps;
    if (getcwd(cwd, sizeof cwd) && dos_internal_path(cwd, internal) == NO_ERROR &&
        dos_parse_path(internal.c_str(), &drive, comps) == NO_ERROR && usable[drive]) {
        dos_state.cur_drive = drive;
        dos_state.drives[drive].cur = comps;
        dos_state.drives[drive].cur_short.clear();
        dos_state.drives[drive].cur_host = cwd;
    } else {
        for (int i = 0; i < 26; i++) {
            if (usable[i]) {
                dos_state.cur_drive = i;
                break;
            }
        }
        if (chdir(dos_state.drives[dos_state.cur_drive].root.c_str()) != 0) {
            // The drive is not ready; the working directory stays where it was.
        }
    }
    return rc;
}

std::string dos_map_config_drive(const std::string &host)
{
    DosDrive &d = dos_state.drives[DOS_CONFIG_DRIVE];
    d = DosDrive{};
    d.mapped = true;
    d.root = canonical_dir(host);
    d.cur_host = d.root;
    return dos_join_path(DOS_CONFIG_DRIVE, {});
}

bool dos_host_exists(const char *host)
{
    struct stat st;
    return host && host[0] && lstat(host, &st) == 0;
}

std::string dos_drive_root(int drive)
{
    if (drive < 0 || drive >= 26 || !dos_state.drives[drive].mapped)
        return "";
    return dos_state.drives[drive].root;
}

// Whether a host name has `want` characters: case folding maps each character to one
// character, so only a name of as many characters can match without regard to case.
static bool length_may_match(const char *host, size_t want)
{
    // Every byte that is no UTF-8 continuation byte starts a character of its own, so a
    // name with more of them than `want` is passed over without being decoded.
    size_t starts = 0;
    bool other = false;
    for (const char *p = host; *p; ++p) {
        auto b = static_cast<unsigned char>(*p);
        if (b < 0x80 || b >= 0xC0) {
            if (++starts > want)
                return false;
        }
        other = other || b >= 0x80;
    }
    return other ? utext_count(host, std::strlen(host)) == want : starts == want;
}


void dos_share_dir_reads(bool on)
{
    path_state.dir_reads_shared = on;
    path_state.shared_dir_names.clear();
}

void dos_forget_dir_reads() { path_state.shared_dir_names.clear(); }

// The names of a host directory: the shared read while reads are shared, else the
// platform's read (which takes the kept names of a directory unchanged since). Null when it
// cannot be read.
static DirNames dir_names(const std::string &dir)
{
    int err = 0;
    if (path_state.dir_reads_shared) {
        auto it = path_state.shared_dir_names.find(dir);
        if (it == path_state.shared_dir_names.end()) {
            DirNames names = dos_dir_names(dir, &err);
            if (!names)
                return nullptr;
            it = path_state.shared_dir_names.emplace(dir, std::move(names)).first;
        }
        return it->second;
    }
    return dos_dir_names(dir, &err);
}

// A valid 8.3 name in upper case is its own 8.3 name in any directory: of the names that
// differ from it only in case it comes first in byte order, and no alias takes an 8.3 name.
static bool is_own_short_name(const std::string &name)
{
    return dos_is_83_name(name) && dos_upper(name) == name;
}

std::string dos_dir_short_name(const std::string &dir, const std::string &host_name)
{
    if (is_own_short_name(host_name))
        return host_name;
    if (DirNames d = dir_names(dir)) {
        const std::vector<std::string> &shorts = d->short_names();
        for (size_t i = 0; i < d->size(); i++)
            if (host_name == d->name(i))
                return shorts[i];
    }
    // Not in the directory (gone meanwhile): the alias of the name alone.
    return dos_short_name(host_name);
}

bool dos_host_lookup(const std::string &dir, const std::string &name, std::string &host_name,
                     std::string *short_name)
{
    // A run of copies has read the directory once already.
    if (int known = dos_batch_host_lookup(dir, name, host_name, short_name); known >= 0)
        return known == 1;
    // The spelling as typed is the exact match, and the cheapest to try.
    struct stat st;
    if (lstat(dos_host_join(dir, name).c_str(), &st) == 0) {
        host_name = name;
        if (FAT_BUILD && short_name)
            *short_name = dos_dir_short_name(dir, name);
        return true;
    }
    // A search pattern names no one entry: the search itself reads the directory, so it is
    // not read twice here.
    if (dos_has_wildcards(name))
        return false;
    DirNames d = dir_names(dir);
    if (!d)
        return false;
    const DirNameList &names = *d;
    const std::string upper = dos_upper(name);
    // The FAT build knows each entry by the one 8.3 name its directory gave it: a name
    // typed or listed so finds that entry and no other.
    if (FAT_BUILD) {
        const std::vector<std::string> &shorts = d->short_names();
        for (size_t i = 0; i < names.size(); i++) {
            if (shorts[i] == upper) {
                host_name = names.name(i);
                if (short_name)
                    *short_name = shorts[i];
                return true;
            }
        }
    }
    // Without regard to case: only a name of as many characters can match, so most are
    // passed over without being folded. Several such names and no exact one: ambiguous,
    // so nothing is guessed.
    const size_t chars = utext_count(name.data(), name.size());
    size_t exact = 0, loose = 0, found = 0;
    for (size_t i = 0; i < names.size(); i++) {
        if (name == names.name(i)) {
            exact++;
            found = i;
        } else if (!exact && length_may_match(names.name(i), chars) &&
                   dos_upper(std::string(names.name(i), names.length(i))) == upper) {
            if (!loose++)
                found = i;
        }
    }
    if (exact != 1 && (exact || loose != 1))
        return false;
    host_name = names.name(found);
    if (FAT_BUILD && short_name)
        *short_name = d->short_names()[found];
    return true;
}

bool dos_splits_host_name(const std::vector<std::string> &typed,
                          const std::vector<std::string> &dirs, size_t known)
{
    size_t n = typed.size();
    if (n && dos_has_wildcards(typed.back()))
        --n;
    std::string rest;
    for (size_t level = n; level-- > 0;) {
        rest = level + 1 == n ? typed[level] : typed[level] + "\\" + rest;
        if (level + 1 == n || level >= known)
            continue;
        struct stat st;
        if (lstat(dos_host_join(dirs[level], rest).c_str(), &st) == 0)
            return true;
    }
    return false;
}

uint16_t dos_resolve(const char *path, DosResolved &r, bool want_shorts)
{
    want_shorts = want_shorts && FAT_BUILD;
    uint16_t rc = dos_parse_path(path, &r.drive, r.comps);
    if (rc)
        return rc;
    r.host = dos_state.drives[r.drive].root;
    r.parent_host = r.host;
    r.found = 0;
    r.shorts.clear();
    r.typed_last = r.comps.empty() ? "" : r.comps.back();
    const std::vector<std::string> typed = r.comps;
    std::vector<std::string> dirs;
    dirs.reserve(r.comps.size());
    bool missing = false;
    for (size_t i = 0; i < r.comps.size(); i++) {
        r.parent_host = r.host;
        if (!missing)
            dirs.push_back(r.host);
        std::string name, short_name;
        if (!missing && dos_host_lookup(r.host, r.comps[i], name, want_shorts ? &short_name : nullptr)) {
            r.comps[i] = name;
            r.host = dos_host_join(r.host, name);
            r.found++;
            if (want_shorts)
                r.shorts.push_back(short_name);
        } else {
            missing = true;
            r.host = dos_host_join(r.host, r.comps[i]);
        }
    }
    if (typed.size() > 1 && dos_splits_host_name(typed, dirs, dirs.size()))
        return ERROR_INVALID_NAME;
    return NO_ERROR;
}

uint16_t dos_resolve_parent(const char *path, DosResolved &r)
{
    uint16_t rc = dos_resolve(path, r);
    if (rc)
        return rc;
    if (r.comps.size() > 1 && r.found + 1 < r.comps.size())
        return ERROR_PATH_NOT_FOUND;
    if (r.comps.size() > 1) {
        struct stat st;
        if (stat(r.parent_host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return ERROR_PATH_NOT_FOUND;
    }
    return NO_ERROR;
}

uint16_t dos_resolve_search(const char *spec, DosResolved &r)
{
    uint16_t rc = dos_resolve_parent(spec, r);
    if (rc != ERROR_FILENAME_EXCED_RANGE || strnlen(spec, SPEC_BUF) >= SPEC_BUF)
        return rc;
    // Only a pattern may pass the limit: a plain name would be the path of an entry.
    const char *cut = std::strrchr(spec, '\\');
    if (const char *slash = std::strrchr(spec, '/'); slash && (!cut || slash > cut))
        cut = slash;
    const char *pattern = cut ? cut + 1 : spec[0] && spec[1] == ':' ? spec + 2 : spec;
    if (!dos_has_wildcards(pattern) || std::strlen(pattern) > PATH_MAX_LEN)
        return rc;
    // The directory without its closing backslash, unless that backslash is the root.
    size_t dir_len = static_cast<size_t>(pattern - spec);
    if (cut && cut != spec && !(cut == spec + 2 && spec[1] == ':'))
        --dir_len;
    const std::string dir(spec, dir_len);
    if ((rc = dos_resolve(dir.c_str(), r)) != 0)
        return rc;
    struct stat st;
    if (r.found != r.comps.size() || stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    r.parent_host = r.host;
    r.comps.emplace_back(pattern);
    r.typed_last = pattern;
    r.host = dos_host_join(r.host, pattern);
    return NO_ERROR;
}

uint16_t dos_resolve_entry(const char *path, DosResolved &r, DosHostInfo &info)
{
    if (uint16_t rc = dos_resolve_parent(path, r))
        return rc;
    if (r.comps.empty())
        return NO_ERROR;
    if (r.found != r.comps.size() || !dos_host_info(r.host, r.comps.back(), 0, &info))
        return ERROR_FILE_NOT_FOUND;
    return NO_ERROR;
}

uint16_t dos_host_path(const char *path, std::string &host)
{
    DosResolved r;
    uint16_t rc = dos_batch_resolve_parent(path, r);
    if (rc)
        return rc;
    host = r.host;
    return NO_ERROR;
}

uint16_t dos_internal_path(const std::string &host, std::string &path)
{
    std::string abs = host;
    if (abs.empty() || abs[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return ERROR_PATH_NOT_FOUND;
        abs = dos_host_join(cwd, abs);
    }
    // Lexical folding first; a path under no root is tried again in canonical form.
    for (int attempt = 0; attempt < 2; attempt++) {
        std::vector<std::string> parts;
        size_t start = 1;
        while (start <= abs.size()) {
            size_t end = abs.find('/', start);
            if (end == std::string::npos)
                end = abs.size();
            std::string p = abs.substr(start, end - start);
            if (p == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!p.empty() && p != ".") {
                parts.push_back(p);
            }
            start = end + 1;
        }
        int best = -1;
        size_t best_len = 0;
        for (int i = 0; i < 26; i++) {
            const DosDrive &d = dos_state.drives[i];
            if (!d.mapped)
                continue;
            std::vector<std::string> rparts;
            size_t s = 1;
            while (s <= d.root.size()) {
                size_t e = d.root.find('/', s);
                if (e == std::string::npos)
                    e = d.root.size();
                if (e > s)
                    rparts.push_back(d.root.substr(s, e - s));
                s = e + 1;
            }
            if (rparts.size() > parts.size() || (best >= 0 && rparts.size() <= best_len))
                continue;
            bool prefix = true;
            for (size_t k = 0; k < rparts.size() && prefix; k++)
                prefix = rparts[k] == parts[k];
            if (prefix) {
                best = i;
                best_len = rparts.size();
            }
        }
        if (best >= 0) {
            std::vector<std::string> comps;
            for (size_t k = best_len; k < parts.size(); k++)
                comps.push_back(parts[k]);
            std::string out = dos_join_path(best, comps);
            if (out.size() > PATH_MAX_LEN)
                return ERROR_FILENAME_EXCED_RANGE;
            path = out;
            return NO_ERROR;
        }
        char buf[PATH_MAX];
        if (attempt == 1 || !realpath(abs.c_str(), buf) || abs == buf)
            break;
        abs = buf;
    }
    return ERROR_PATH_NOT_FOUND;
}

// The components of a directory or path as the build's own directory search shows them:
// the FAT build knows every existing entry (the first shorts.size()) by its 8.3 name only.
static std::vector<std::string> spelled(const std::vector<std::string> &comps,
                                        const std::vector<std::string> &shorts)
{
    if (!FAT_BUILD)
        return comps;
    std::vector<std::string> out = comps;
    for (size_t i = 0; i < shorts.size() && i < out.size(); i++)
        out[i] = shorts[i];
    return out;
}

uint16_t dos_full_path(const char *path, char *out, size_t out_size)
{
    DosResolved r;
    uint16_t rc = dos_resolve(path, r, true);
    if (rc)
        return rc;
    std::string full = dos_join_path(r.drive, spelled(r.comps, r.shorts));
    if (full.size() > PATH_MAX_LEN)
        return ERROR_FILENAME_EXCED_RANGE;
    if (!out || full.size() + 1 > out_size)
        return ERROR_BUFFER_OVERFLOW;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return NO_ERROR;
}

uint16_t dos_q_cur_disk(uint16_t *drive, uint32_t *drive_map)
{
    if (drive)
        *drive = static_cast<uint16_t>(dos_state.cur_drive + 1);
    if (drive_map) {
        uint32_t bits = 0;
        for (int i = 0; i < 26; i++)
            if (dos_state.drives[i].mapped)
                bits |= 1u << i;
        *drive_map = bits;
    }
    return NO_ERROR;
}

// Moves the process's working directory to the current directory of the current drive.
static uint16_t follow_cwd(int drive)
{
    DosDrive &d = dos_state.drives[drive];
    if (int e = seam_errno_fault(SeamOp::CHDIR, d.cur_host))
        return dos_error_from_errno(e);
    if (chdir(d.cur_host.c_str()) == 0)
        return NO_ERROR;
    // The directory went away: fall back to the root of the drive.
    if (chdir(d.root.c_str()) == 0) {
        d.cur.clear();
        d.cur_short.clear();
        d.cur_host = d.root;
        return NO_ERROR;
    }
    return ERROR_NOT_READY;
}

uint16_t dos_select_disk(uint16_t drive)
{
    if (drive < 1 || drive > 26 || !dos_state.drives[drive - 1].mapped)
        return ERROR_INVALID_DRIVE;
    uint16_t rc = follow_cwd(drive - 1);
    if (rc)
        return rc;
    dos_state.cur_drive = drive - 1;
    return NO_ERROR;
}

uint16_t dos_q_cur_dir(uint16_t drive, char *buf, uint16_t *len)
{
    int d = drive == 0 ? dos_state.cur_drive : drive - 1;
    if (d < 0 || d >= 26 || !dos_state.drives[d].mapped)
        return ERROR_INVALID_DRIVE;
    DosDrive &dd = dos_state.drives[d];
    if (FAT_BUILD && dd.cur_short.size() != dd.cur.size()) {
        // The 8.3 names of the directory, read once after it became current.
        DosResolved r;
        if (dos_resolve(dos_join_path(d, dd.cur).c_str(), r, true) == NO_ERROR &&
            r.shorts.size() == dd.cur.size())
            dd.cur_short = r.shorts;
    }
    std::string dir = dos_join_path(d, spelled(dd.cur, dd.cur_short)).substr(3);
    if (!len)
        return ERROR_INVALID_PARAMETER;
    if (!buf || dir.size() + 1 > *len) {
        *len = static_cast<uint16_t>(dir.size() + 1);
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(buf, dir.c_str(), dir.size() + 1);
    *len = static_cast<uint16_t>(dir.size() + 1);
    return NO_ERROR;
}

uint16_t dos_ch_dir(const char *path)
{
    DosResolved r;
    uint16_t rc = dos_resolve(path, r, true);
    if (rc)
        return rc;
    struct stat st;
    if (r.found != r.comps.size() || stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    DosDrive &d = dos_state.drives[r.drive];
    DosDrive saved = d;
    d.cur = r.comps;
    d.cur_short = r.shorts;
    d.cur_host = r.host;
    if (r.drive == dos_state.cur_drive) {
        if (int e = seam_errno_fault(SeamOp::CHDIR, r.host)) {
            d = saved;
            return dos_error_from_errno(e);
        }
        if (chdir(r.host.c_str()) != 0) {
            int e = errno;
            d = saved;
            return e == ENOENT ? ERROR_PATH_NOT_FOUND : dos_error_from_errno(e);
        }
    }
    return NO_ERROR;
}

// Resolves the directory that `path` names for making or removing it; a drive's root can
// be neither.
static uint16_t resolve_dir_to_change(const char *path, DosResolved &r)
{
    if (uint16_t rc = dos_resolve_parent(path, r))
        return rc;
    return r.comps.empty() ? ERROR_ACCESS_DENIED : NO_ERROR;
}

uint16_t dos_mk_dir(const char *path)
{
    DosResolved r;
    if (uint16_t rc = resolve_dir_to_change(path, r))
        return rc;
    if (r.found == r.comps.size())
        return ERROR_ACCESS_DENIED; // OS/2 answers so for a name that exists
    if (int e = seam_errno_fault(SeamOp::MKDIR, r.host))
        return dos_error_from_errno(e);
    if (mkdir(r.host.c_str(), 0777) != 0)
        return dos_error_from_errno(errno == ENOENT ? ENOTDIR : errno);
    return NO_ERROR;
}

uint16_t dos_rm_dir(const char *path)
{
    DosResolved r;
    if (uint16_t rc = resolve_dir_to_change(path, r))
        return rc;
    if (r.found != r.comps.size())
        return ERROR_PATH_NOT_FOUND;
    struct stat st;
    if (lstat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    // As on OS/2, the current directory of a drive cannot be removed.
    for (const auto &d : dos_state.drives) {
        if (!d.mapped)
            continue;
        struct stat cur;
        if (stat(d.cur_host.c_str(), &cur) == 0 && cur.st_dev == st.st_dev &&
            cur.st_ino == st.st_ino)
            return ERROR_CURRENT_DIRECTORY;
    }
    if (int e = seam_errno_fault(SeamOp::RMDIR, r.host))
        return dos_error_from_errno(e);
    if (rmdir(r.host.c_str()) != 0)
        return dos_error_from_errno(errno == EEXIST ? ENOTEMPTY : errno);
    return NO_ERROR;
}
