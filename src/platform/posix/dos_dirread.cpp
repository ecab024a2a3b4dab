// Directory reads for the tree scan: each directory is opened through its parent's
// descriptor, read once, and its subdirectories told from its files by the entry type alone;
// stat is called only when the file system gives no type.
#include "platform/dirread.h"

#include "platform/posix/dos_dirfd.h"
#include "platform/posix/dos_host.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct WalkDir {
    DirFd dir;                   // the directory, held open for its subdirectories
    HDirRead parent = DIR_READ_NONE;
    uint64_t top_dev = 0;        // the device the walk started on
    std::string host;            // host path, for the fault seams and mount look-ups
    std::vector<std::string> dirs;   // host names of the subdirectories, in list order
    std::vector<std::string> shown;  // the same as the search shows them (8.3 in the FAT build)
    std::vector<uint16_t> others;    // attributes of the other entries
    size_t next_other = 0;
    size_t next_dir = 0;
    int last_dir = -1;           // index into dirs of the entry returned last
};

std::vector<std::unique_ptr<WalkDir>> walks;

WalkDir *walk_of(HDirRead h)
{
    if (h < 0 || static_cast<size_t>(h) >= walks.size())
        return nullptr;
    return walks[static_cast<size_t>(h)].get();
}

HDirRead walk_store(std::unique_ptr<WalkDir> w)
{
    for (size_t i = 0; i < walks.size(); ++i)
        if (!walks[i]) {
            walks[i] = std::move(w);
            return static_cast<HDirRead>(i);
        }
    walks.push_back(std::move(w));
    return static_cast<HDirRead>(walks.size() - 1);
}

// Reads every entry of the walk's open directory once; the descriptor stays open, so that
// the subdirectories are opened relative to it. False (with it closed) when it cannot be
// read.
bool read_entries(WalkDir *w)
{
    struct Named {
        std::string key;
        std::string host;
        std::string shown;
    };
    std::vector<Named> found;
    // The FAT build's 8.3 names depend on every name of the directory, files too.
    std::vector<std::string> all;
    std::vector<size_t> dir_at;  // index into `all` of each directory found
    int fd = w->dir.fd;
    int rc = dos_dirfd_each(fd, [w, fd, &found, &all, &dir_at](const char *host, DirFdType type) {
        if (FAT_BUILD)
            all.emplace_back(host);
        if (type == DirFdType::UNKNOWN && !dos_dirfd_type_of(fd, host, &type))
            return; // gone meanwhile
        if (type == DirFdType::DIR) {
            found.push_back({"", host, ""});
            if (FAT_BUILD)
                dir_at.push_back(all.size() - 1);
        } else {
            w->others.push_back(type == DirFdType::FILE ? 0 : FILE_SYSTEM);
        }
    });
    if (rc != 0) {
        close(fd);
        return false;
    }
    std::vector<std::string> shorts;
    if (FAT_BUILD)
        shorts = dos_short_names(all);
    for (size_t k = 0; k < found.size(); ++k) {
        Named &f = found[k];
        f.shown = FAT_BUILD ? std::move(shorts[dir_at[k]]) : f.host;
        f.key = dos_upper(f.shown);
    }
    std::sort(found.begin(), found.end(), [](const Named &a, const Named &b) {
        return a.key != b.key ? a.key < b.key : a.host < b.host;
    });
    w->dirs.reserve(found.size());
    w->shown.reserve(found.size());
    for (auto &f : found) {
        w->dirs.push_back(std::move(f.host));
        w->shown.push_back(std::move(f.shown));
    }
    return true;
}

}  // namespace

uint16_t dos_dir_read_open(const char *path, HDirRead *dir)
{
    *dir = DIR_READ_NONE;
    std::string host;
    if (uint16_t rc = dos_host_path(path, host))
        return rc;
    auto w = std::make_unique<WalkDir>();
    if (uint16_t rc = dos_dirfd_open(host, ERROR_ACCESS_DENIED, &w->dir))
        return rc;
    w->host = host;
    if (!read_entries(w.get()))
        return ERROR_ACCESS_DENIED;
    w->top_dev = w->dir.dev;
    *dir = walk_store(std::move(w));
    return NO_ERROR;
}

uint16_t dos_dir_read_next(HDirRead dir, DirReadEntry *entry)
{
    WalkDir *w = walk_of(dir);
    if (!w || !entry)
        return ERROR_INVALID_HANDLE;
    if (w->next_other < w->others.size()) {
        entry->attr = w->others[w->next_other++];
        entry->name[0] = '\0';
        return NO_ERROR;
    }
    if (w->next_dir >= w->dirs.size())
        return ERROR_NO_MORE_FILES;
    w->last_dir = static_cast<int>(w->next_dir++);
    const std::string &host_name = w->dirs[static_cast<size_t>(w->last_dir)];
    const std::string &shown = w->shown[static_cast<size_t>(w->last_dir)];
    size_t n = std::min(shown.size(), PATH_MAX_LEN);
    std::memcpy(entry->name, shown.data(), n);
    entry->name[n] = '\0';
    entry->attr = FILE_DIRECTORY | (host_name[0] == '.' ? FILE_HIDDEN : 0);
    return NO_ERROR;
}

uint16_t dos_dir_read_enter(HDirRead parent, HDirRead *child, uint16_t *attr)
{
    *child = DIR_READ_NONE;
    *attr = FILE_DIRECTORY;
    WalkDir *p = walk_of(parent);
    if (!p || p->last_dir < 0)
        return ERROR_INVALID_HANDLE;
    const std::string &name = p->dirs[static_cast<size_t>(p->last_dir)];
    // The paths of what lies below a name with a backslash could not be spelled (the FAT
    // build spells it by its 8.3 name, which has none): it is listed, not entered.
    if (!FAT_BUILD && name.find('\\') != std::string::npos)
        return ERROR_INVALID_NAME;
    std::string host = dos_host_join(p->host, name);
    DirFd sub;
    if (uint16_t rc = dos_dirfd_open_sub(p->dir, name, host, ERROR_ACCESS_DENIED, &sub))
        return rc;
    *attr |= dos_dirfd_stored_bits(sub.fd);
    if (sub.dev != p->top_dev) {
        if (sub.dev != p->dir.dev && dos_pseudo_mount_point(host))
            *attr |= FILE_SYSTEM;
        close(sub.fd);
        return ERROR_NOT_SAME_DEVICE;
    }
    for (HDirRead a = parent; a != DIR_READ_NONE;) {
        WalkDir *w = walk_of(a);
        if (!w)
            break;
        if (w->dir.dev == sub.dev && w->dir.ino == sub.ino) {
            close(sub.fd);
            return ERROR_PATH_BUSY;
        }
        a = w->parent;
    }
    auto w = std::make_unique<WalkDir>();
    w->dir = sub;
    w->parent = parent;
    w->top_dev = p->top_dev;
    w->host = std::move(host);
    if (!read_entries(w.get()))
        return ERROR_ACCESS_DENIED;
    *child = walk_store(std::move(w));
    return NO_ERROR;
}

void dos_dir_read_close(HDirRead dir)
{
    WalkDir *w = walk_of(dir);
    if (!w)
        return;
    close(w->dir.fd);
    walks[static_cast<size_t>(dir)].reset();
}
