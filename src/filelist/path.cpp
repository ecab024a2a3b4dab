// Turning a file specification into its current directory, directory part and name
// pattern; the directory part is probed with the scan's own find calls.
#include "filelist/path.h"

#include "filelist/scan.h"
#include "platform/dos.h"

#include <cstring>

// True when the build's own search finds something for `spec`.
static bool anything_matches(const char *spec)
{
    HDir hdir = HDIR_CREATE;
    FileFindBuf buf{};
    uint16_t rc = scan_find_first(spec, &hdir, 0x31, &buf);
    static_cast<void>(dos_find_close(hdir)); // a search handle only read from
    return rc == 0;
}

// The split of a specification whose pattern alone takes it past the path limit: the
// directory is resolved without it and must exist. Returns a PATH_SPLIT_ result, or 1
// when the specification is not of that kind. The directory is searched only when `search`.
static int split_long_pattern(const char *text, char *dir, char *name, bool search)
{
    const char *pattern = name_of(text);
    if (!std::strpbrk(pattern, "*?"))
        return 1;
    // The directory without its closing backslash, unless that backslash is the root.
    auto head_len = static_cast<size_t>(pattern - text);
    if (head_len > 0 && (text[head_len - 1] == '\\' || text[head_len - 1] == '/') &&
        head_len != 1 && !(head_len == 3 && text[1] == ':'))
        --head_len;
    char head[PATH_BUF];
    if (head_len >= sizeof head)
        return 1;
    std::memcpy(head, text, head_len);
    head[head_len] = '\0';
    char full[PATH_BUF];
    int mode = SCAN_NO_MODE;
    if (dos_full_path(head, full, sizeof full) != 0 || (mode = scan_file_mode(full)) < 0 ||
        !(mode & FILE_DIRECTORY))
        return 1;
    char spec[SPEC_BUF];
    if (path_join_spec(full, pattern, spec) != 0)
        return 1;
    copy_bounded(PATH_BUF, full, dir);
    copy_bounded(PATH_BUF, pattern, name);
    return !search || anything_matches(spec) ? PATH_SPLIT_OK : PATH_SPLIT_NO_MATCH;
}

// A wildcard specification is probed with a search of its directory only when `search`
// asks for it: that reads the whole directory.
static int split(char *text, char *cur_dir, char *dir, char *name, bool search)
{
    cur_dir[0] = dir[0] = name[0] = '\0';
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\n' ||
                     text[n - 1] == '\r' || text[n - 1] == '\f' || text[n - 1] == '\v'))
        text[--n] = '\0';
    for (char *p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 32);

    path_cur_dir(0, cur_dir);

    // A path that cannot be resolved (a drive that is not mapped) is kept as typed, so the
    // drive test below reports it.
    if (uint16_t rc = dos_full_path(text, dir, PATH_BUF)) {
        if (rc == ERROR_FILENAME_EXCED_RANGE) {
            int split = split_long_pattern(text, dir, name, search);
            if (split <= 0)
                return split;
        }
        copy_bounded(PATH_BUF, text, dir);
    }

    int result = PATH_SPLIT_OK;
    char probe[PATH_BUF];
    unsigned char letter = static_cast<unsigned char>(dir[0]);
    if (letter < 'A' || letter > 'Z' || dir[1] != ':' || path_cur_dir(letter - 64, probe) != 0) {
        result = PATH_SPLIT_NO_DRIVE;
    } else {
        bool wild = std::strpbrk(dir, "*?") != nullptr;
        bool root = dir[2] == '\\' && dir[3] == '\0';
        int mode = wild || root ? SCAN_NO_MODE : scan_file_mode(dir);
        if (!wild && (root || (mode >= 0 && (mode & FILE_DIRECTORY)))) {
            copy_bounded(PATH_BUF, "*.*", name);
            return PATH_SPLIT_OK;
        }
        if (search && !anything_matches(dir))
            result = PATH_SPLIT_NO_MATCH;
    }
    copy_bounded(PATH_BUF, name_of(dir), name);
    char parent[PATH_BUF];
    dir_of(dir, parent);
    size_t pn = std::strlen(parent);
    if (pn > 0 && parent[pn - 1] == ':' && pn + 1 < PATH_BUF) {
        parent[pn] = '\\';
        parent[pn + 1] = '\0';
    }
    copy_bounded(PATH_BUF, parent, dir);
    return result;
}

int path_split(char *text, char *cur_dir, char *dir, char *name)
{
    return split(text, cur_dir, dir, name, true);
}

int path_split_unprobed(char *text, char *cur_dir, char *dir, char *name)
{
    return split(text, cur_dir, dir, name, false);
}
