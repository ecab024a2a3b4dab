// Ownership and permission checks of settings files, and the user's configuration
// directory, on POSIX.
#include "platform/trust.h"

#include "platform/dos.h"
#include "platform/seams.h"
#include "platform/posix/dos_host.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

// A group-writable file is still safe when its group is the user's own private group: the
// user is its only member, as with the usual umask 002 of per-user groups.
static bool private_group(gid_t gid, uid_t uid)
{
    struct passwd *pw = getpwuid(uid);
    if (!pw || pw->pw_gid != gid)
        return false;
    struct group *gr = getgrgid(gid);
    if (!gr)
        return false;
    for (char **m = gr->gr_mem; m && *m; ++m)
        if (std::string(*m) != pw->pw_name)
            return false;
    return true;
}

// The owner and mode rules of a trusted file.
static bool trusted_status(const struct stat &st)
{
    if (!S_ISREG(st.st_mode))
        return false;
    uid_t me = geteuid();
    if (st.st_uid != me && st.st_uid != 0)
        return false;
    if (st.st_mode & S_IWOTH)
        return false;
    if ((st.st_mode & S_IWGRP) && !private_group(st.st_gid, st.st_uid))
        return false;
    return true;
}

bool dos_file_trusted(const char *path)
{
    std::string host;
    if (!path || dos_host_path(path, host) != NO_ERROR)
        return false;
    if (seam_untrusted(host))
        return false;
    struct stat st;
    return stat(host.c_str(), &st) == 0 && trusted_status(st);
}

bool dos_open_file_trusted(int file)
{
    if (seam_untrusted(dos_crt_path(file)))
        return false;
    struct stat st;
    return fstat(file, &st) == 0 && trusted_status(st);
}

static bool make_dirs(const std::string &dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_dirs(dir.substr(0, slash)))
        return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string dos_xdg_dir(const char *var, const char *fallback)
{
    std::string host;
    const char *xdg = std::getenv(var);
    // A relative XDG directory is invalid by the XDG rules and is ignored.
    if (xdg && xdg[0] == '/') {
        host = xdg;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return "";
        host = std::string(home) + "/" + fallback;
    }
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    return host + "/mervo";
}

std::string dos_config_dir(bool create)
{
    std::string host = dos_xdg_dir("XDG_CONFIG_HOME", ".config");
    if (host.empty())
        return "";
    struct stat st;
    if (stat(host.c_str(), &st) != 0 && (!create || !make_dirs(host)))
        return "";
    return dos_reach_dir(host);
}

std::string dos_reach_dir(const std::string &host)
{
    struct stat st;
    if (host.empty() || host[0] != '/' || stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "";
    // Through the drive that holds it, so paths shown stay familiar; a directory under no
    // drive is still reached, through the configuration drive.
    std::string internal;
    if (dos_internal_path(host, internal) != NO_ERROR)
        internal = dos_map_config_drive(host);
    while (internal.size() > 3 && internal.back() == '\\')
        internal.pop_back();
    return internal;
}

std::vector<std::string> dos_shared_config_dirs()
{
    std::vector<std::string> dirs;
    const char *env = std::getenv("XDG_CONFIG_DIRS");
    std::string list = env && env[0] ? env : "/etc/xdg";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string dir = list.substr(start, end - start);
        // Relative entries are invalid by the variable's own rules and are ignored.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (!dir.empty() && dir[0] == '/')
            dirs.push_back(dir == "/" ? "/mervo" : dir + "/mervo");
        start = end + 1;
    }
    return dirs;
}

#ifndef MERVO_DATADIR
#define MERVO_DATADIR "/usr/local/share/mervo"
#endif

namespace {

// The trust services' state: the data directories a test put in place of the real ones.
struct TrustState {
    std::vector<std::string> data_dirs_override;
    bool data_dirs_overridden = false;
};
TrustState trust_state;

}  // namespace

void dos_trust_reset_state() { trust_state = TrustState{}; }

void dos_set_data_dirs(const std::vector<std::string> *dirs)
{
    trust_state.data_dirs_overridden = dirs != nullptr;
    trust_state.data_dirs_override = dirs ? *dirs : std::vector<std::string>{};
}

std::vector<std::string> dos_data_dirs()
{
    if (trust_state.data_dirs_overridden)
        return trust_state.data_dirs_override;
    std::vector<std::string> dirs;
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string path(exe, static_cast<size_t>(n));
        size_t slash = path.find_last_of('/');
        std::string dir = slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
        size_t up = dir.find_last_of('/');
        if (up != std::string::npos)
            dirs.push_back(dir.substr(0, up) + "/share/mervo");
        if (!dir.empty())
            dirs.push_back(dir + "/share/mervo");
    }
    dirs.push_back(MERVO_DATADIR);
    return dirs;
}

std::string dos_shown_path(const std::string &path)
{
    if (path.size() < 2 || path[0] != DOS_CONFIG_LETTER || path[1] != ':')
        return path;
    std::string host;
    if (dos_host_path(path.c_str(), host) != NO_ERROR)
        return path;
    return host;
}

int dos_make_private(const char *path)
{
    std::string host;
    if (!path || dos_host_path(path, host) != NO_ERROR)
        return ENOENT;
    struct stat st;
    if (stat(host.c_str(), &st) != 0)
        return errno;
    mode_t mode = st.st_mode & 07777 & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
    if (mode != (st.st_mode & 07777) && chmod(host.c_str(), mode) != 0)
        return errno;
    return 0;
}

int dos_replace_file(const char *from, const char *to)
{
    std::string src, dst;
    if (!from || !to || dos_host_path(from, src) != NO_ERROR || dos_host_path(to, dst) != NO_ERROR)
        return ENOENT;
    if (int e = seam_errno_fault(SeamOp::RENAME, dst))
        return e;
    // The new contents reach the disk before they take the old file's name, so a power
    // loss leaves the old file or the new one, never an empty one.
    int fd = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int synced = seam_fsync_fault(fd, dst);
    if (synced == 0 && fsync(fd) != 0)
        synced = errno;
    close(fd);
    if (synced != 0)
        return synced;
    return std::rename(src.c_str(), dst.c_str()) == 0 ? 0 : errno;
}
