// Ownership and permission checks of settings files, and the user's configuration
// directory, on POSIX.
#include "platform/trust.h"

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/seams.h"
#include "platform/posix/dos_host.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::string dos_config_dir(bool create)
{
    std::string host;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid by its own rules and is ignored.
    if (xdg && xdg[0] == '/') {
        host = xdg;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return "";
        host = std::string(home) + "/.config";
    }
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    host += "/mervo";
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        if (!create || !make_dirs(host))
            return "";
    } else if (!S_ISDIR(st.st_mode)) {
        return "";
    }
    // Through the drive that holds it, so paths shown stay familiar; a directory under no
    // drive is still reached, through the configuration drive.
    std::string internal;
    if (dos_internal_path(host, internal) != NO_ERROR)
        internal = dos_map_config_drive(host);
    while (internal.size() > 3 && internal.back() == '\\')
        internal.pop_back();
    return internal;
}

std::string dos_shown_path(const std::string &path)
{
    if (path.size() < 2 || path[0] != DOS_CONFIG_LETTER || path[1] != ':')
        return path;
    std::string host;
    if (dos_host_path(path.c_str(), host) != NO_ERROR)
        return path;
    return cp437_from_utf8(host);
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
    return std::rename(src.c_str(), dst.c_str()) == 0 ? 0 : errno;
}
