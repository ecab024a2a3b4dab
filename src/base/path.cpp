// The small joins, cuts, copies and comparisons of internal paths that every subsystem
// uses, and the current directory of a drive.
#include "base/path.h"

#include "platform/dos.h"

#include <cstring>
#include <string>

// Joins, splits, compares and shortens paths held in C strings. The joins and dir_of finish their
// result in a local buffer before writing out, so out may be the buffer an input came from. The
// joins refuse a result that is too long, while dir_of and copy_bounded cut it.
void copy_bounded(size_t n, const char *source, char *target)
{
    // With no room even for the terminator, target stays untouched; n - 1 below would wrap around.
    if (n == 0)
        return;
    if (!source) {
        target[0] = '\0';
        return;
    }
    size_t len = std::strlen(source);
    if (len > n - 1)
        len = n - 1;
    // The ranges may overlap, so a text can be shifted within its own buffer.
    std::memmove(target, source, len);
    target[len] = '\0';
}

unsigned path_cur_dir(int drive, char *out)
{
    // Set first, so that each error return leaves an empty text.
    out[0] = '\0';
    if (drive == 0) {
        uint16_t cur = 0;
        uint32_t map = 0;
        if (uint16_t rc = dos_q_cur_disk(&cur, &map))
            return rc;
        drive = cur;
    }
    if (drive < 1 || drive > 26)
        return ERROR_INVALID_DRIVE;
    char dir[PATH_BUF];
    uint16_t len = sizeof dir;
    if (uint16_t rc = dos_q_cur_dir(static_cast<uint16_t>(drive), dir, &len))
        return rc;
    dir[sizeof dir - 1] = '\0';
    out[0] = static_cast<char>('A' + drive - 1);
    out[1] = ':';
    out[2] = '\\';
    copy_bounded(PATH_BUF - 3, dir, out + 3);
    return 0;
}

// Joins into `out` when the result holds at most `limit` characters.
static int join(const char *dir, const char *name, char *out, size_t limit)
{
    size_t dn = std::strlen(dir);
    size_t nn = std::strlen(name);
    const char *colon = std::strchr(dir, ':');
    // A bare drive gets no backslash: "C:" and "A.TXT" give "C:A.TXT", while "C:\DIR" gives
    // "C:\DIR\A.TXT".
    bool sep = dn > 0 && dir[dn - 1] != '\\' && !(colon && colon[1] == '\0');
    size_t total = dn + (sep ? 1 : 0) + nn;
    // Checked before buf is filled; limit must stay below SPEC_BUF to leave room for the
    // terminator.
    if (total > limit) {
        out[0] = '\0';
        return 1;
    }
    char buf[SPEC_BUF];
    std::memcpy(buf, dir, dn);
    if (sep)
        buf[dn++] = '\\';
    std::memcpy(buf + dn, name, nn + 1);
    std::memcpy(out, buf, total + 1);
    return 0;
}

int path_join(const char *dir, const char *name, char *out)
{
    return join(dir, name, out, PATH_MAX_LEN);
}

int path_join_spec(const char *dir, const char *pattern, char *out)
{
    if (std::strlen(dir) > PATH_MAX_LEN || std::strlen(pattern) > PATH_MAX_LEN) {
        out[0] = '\0';
        return 1;
    }
    return join(dir, pattern, out, SPEC_BUF - 1);
}

void dir_of(const char *path, char *out)
{
    char buf[PATH_BUF];
    copy_bounded(sizeof buf, path, buf);
    char *cut = std::strrchr(buf, '\\');
    if (!cut)
        cut = std::strrchr(buf, '/');
    if (cut) {
        *cut = '\0';
    } else if (char *colon = std::strrchr(buf, ':')) {
        colon[1] = '\0';
    } else {
        buf[0] = '\0';
    }
    copy_bounded(PATH_BUF, buf, out);
}

const char *name_of(const char *path)
{
    const char *p = std::strrchr(path, '\\');
    if (!p)
        p = std::strrchr(path, '/');
    if (!p)
        p = std::strrchr(path, ':');
    return p ? p + 1 : path;
}

std::string path_cut_start(const std::string &path, size_t width)
{
    if (width < 4)
        width = 4;
    if (path.size() <= width)
        return path;
    // Three columns go to the dots. With width 10, the 16 characters of "C:\ONE\TWO\A.TXT" give
    // from = 9; the next backslash is at 10, so the result is "...\A.TXT".
    size_t from = path.size() - (width - 3);
    // Start at a component's backslash when one lies in the part kept.
    size_t sep = path.find('\\', from);
    // A backslash that ends the path is passed over, as starting there would show no component.
    if (sep != std::string::npos && sep + 1 < path.size())
        from = sep;
    return "..." + path.substr(from);
}
