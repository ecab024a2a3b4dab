// Making, changing and removing directories. A path is made absolute against the current
// directory; a path on another drive selects that drive first.
#include "commands/dirop.h"

#include "base/path.h"
#include "base/start.h"
#include "filelist/scan.h"
#include "platform/dos.h"
#include "screen/color.h"
#include "screen/message.h"

#include <cctype>
#include <cstdio>
#include <cstring>

void dir_not_found(const char *path)
{
    char text[96];
    std::snprintf(text, sizeof text, "Path <%.65s> not found", path ? path : "");
    msg_box(3, CLR_MESSAGES, CLR_SHADOW, text);
}

static int fail_code(int op)
{
    return op == DIR_MD ? -26 : op == DIR_CD ? -28 : -27;
}

int dir_op(int op, const char *text)
{
    char word[PATH_BUF];
    size_t n = 0;
    if (text) {
        while (*text == ' ' || *text == '\t')
            ++text;
        while (text[n] && text[n] != ' ' && text[n] != '\t' && n < PATH_MAX_LEN)
            ++n;
        if (text[n] && text[n] != ' ' && text[n] != '\t')
            return fail_code(op);   // longer than a path can be
        std::memcpy(word, text, n);
    }
    word[n] = '\0';
    return dir_op_path(op, word);
}

int dir_op_path(int op, const char *path)
{
    if (!path || !path[0])
        return fail_code(op);
    char full[PATH_BUF];
    // Only an absolute path stands as it is; a drive-relative one ("C:FOO") is resolved
    // against that drive's current directory.
    if (path[1] == ':' && path[2] == '\\') {
        if (std::strlen(path) > PATH_MAX_LEN)
            return fail_code(op);
        copy_bounded(sizeof full, path, full);
    } else if (dos_full_path(path, full, sizeof full) != 0) {
        return fail_code(op);
    }
    int listed = start_state.cur_drive;
    int drive = std::toupper(static_cast<unsigned char>(full[0])) - 'A';
    bool switched = false;
    if (drive != listed) {
        if (drive < 0 || drive > 25 || scan_select_drive(drive) != 0)
            return fail_code(op);
        switched = true;
    }
    uint16_t rc;
    switch (op) {
    case DIR_MD:
        rc = dos_mk_dir(full);
        if (rc == 0) {
            char parent[PATH_BUF];
            dir_of(full, parent);
            // A root keeps its backslash: "C:" is the root of C: as well.
            if (std::strlen(parent) == 2)
                std::strcat(parent, "\\");
            if (text_icmp(parent, start_state.listed_dir) == 0)
                list_insert_dir(1, 0, full);
        }
        break;
    case DIR_CD:
        rc = dos_ch_dir(full);
        if (rc != 0) {
            scan_select_drive(listed);
            return -28;
        }
        scan_state.dir_changed = 1;
        return 0;
    case DIR_RD:
        rc = dos_rm_dir(full);
        break;
    default:
        return -29;
    }
    if (switched)
        scan_select_drive(listed);
    return rc == 0 ? 0 : fail_code(op);
}
