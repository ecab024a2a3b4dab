// Making, changing and removing directories. A path is made absolute against the current
// directory; a path on another drive selects that drive first.
#include "commands/dirop.h"

#include "base/errtext.h"
#include "base/path.h"
#include "base/start.h"
#include "filelist/scan.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/message.h"
#include "screen/screen.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct DirOpState {
    uint16_t last_error = 0; // the OS/2 code of the last failed operation
};
DirOpState dirop;

} // namespace

void dir_reset_state()
{
    dirop = DirOpState{};
}

uint16_t dir_last_error() { return dirop.last_error; }

void dir_not_found(const char *path, uint16_t rc)
{
    std::string reason = rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND || rc == 0
                             ? std::string(" not found")
                             : std::string(": ") + dos_error_text(rc);
    // The box takes at most the screen's width less its frame; the path gives way.
    int room = (scr.cols > 0 ? scr.cols : 80) - 11 - 7 - static_cast<int>(reason.size());
    size_t width = static_cast<size_t>(room < 12 ? 12 : room > 65 ? 65 : room);
    std::string text = "Path <" + path_cut_start(path ? path : "", width) + ">" + reason;
    msg_box(3, CLR_MESSAGES, CLR_SHADOW, text.c_str());
}

static ErrorCode fail_code(int op, uint16_t rc = ERROR_PATH_NOT_FOUND)
{
    dirop.last_error = rc ? rc : ERROR_PATH_NOT_FOUND;
    return op == DIR_MD ? ERR_MAKE_DIR : op == DIR_CD ? ERR_CHANGE_DIR : ERR_REMOVE_DIR;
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
            return fail_code(op, ERROR_FILENAME_EXCED_RANGE);   // longer than a path can be
        std::memcpy(word, text, n);
    }
    word[n] = '\0';
    return dir_op_path(op, word);
}

int dir_op_path(int op, const char *path)
{
    if (!path || !path[0])
        return fail_code(op, ERROR_PATH_NOT_FOUND);
    char full[PATH_BUF];
    // Only an absolute path stands as it is; a drive-relative one ("C:FOO") is resolved
    // against that drive's current directory.
    if (path[1] == ':' && path[2] == '\\') {
        if (std::strlen(path) > PATH_MAX_LEN)
            return fail_code(op, ERROR_FILENAME_EXCED_RANGE);
        copy_bounded(sizeof full, path, full);
    } else if (uint16_t rc = dos_full_path(path, full, sizeof full)) {
        return fail_code(op, rc);
    }
    int listed = start_state.cur_drive;
    int drive = std::toupper(static_cast<unsigned char>(full[0])) - 'A';
    bool switched = false;
    if (drive != listed) {
        if (drive < 0 || drive > 25 || scan_select_drive(drive) != 0)
            return fail_code(op, ERROR_INVALID_DRIVE);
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
            if (utext_icmp(parent, start_state.listed_dir) == 0)
                list_insert_dir(1, 0, full);
        }
        break;
    case DIR_CD:
        rc = dos_ch_dir(full);
        if (rc != 0) {
            static_cast<void>(scan_select_drive(listed)); // current a moment ago
            return fail_code(op, rc);
        }
        scan_state.dir_changed = 1;
        dirop.last_error = 0;
        return ERR_NONE;
    case DIR_RD:
        rc = dos_rm_dir(full);
        break;
    default:
        return ERR_INVALID_COMMAND;
    }
    if (switched)
        static_cast<void>(scan_select_drive(listed)); // current a moment ago
    if (rc != 0)
        return fail_code(op, rc);
    dirop.last_error = 0;
    return ERR_NONE;
}
