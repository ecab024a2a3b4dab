// Renaming and moving: the REN/RENAME/MOVE request, which as a row command never replaces
// an existing file, and the Files menu's rename/move dialog for the current file or the
// tagged files, which asks before it replaces one.
#include "fileops/fileops.h"

#include "filelist/entry.h"
#include "filelist/path.h"
#include "filelist/scan.h"
#include "fileops/fop_internal.h"
#include "platform/dos.h"
#include "screen/mouse.h"
#include "screen/prompt.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The full path of the last successful rename's target.
static char last_target[PATH_BUF] = "";
// Set when the last request was skipped at the replace question: nothing moved.
static bool last_skipped = false;

static bool has_separator(const char *path)
{
    return std::strpbrk(path, "\\/:") != nullptr;
}

// Moves `source` onto the existing file `target` (a full path). The rename never replaces
// a file, so the old one first steps aside under a free name beside it and is removed only
// once the source has taken its place; when the move fails it comes back. Another path to
// the source itself (a second drive letter on the same directory) thus loses nothing.
static int16_t rename_over(const char *source, const char *target)
{
    char dir[PATH_BUF], aside[PATH_BUF];
    dir_of(target, dir);
    if (std::strlen(dir) == 2)
        std::strcat(dir, "\\");
    aside[0] = '\0';
    for (int n = 0; n < 100 && !aside[0]; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "~MRV%02d.$$$", n);
        uint16_t attr = 0;
        if (path_join(dir, name, aside) != 0)
            return -2;
        if (dos_q_file_mode(aside, &attr) == 0)
            aside[0] = '\0';
    }
    if (!aside[0])
        return static_cast<int16_t>(EEXIST);
    if (crt_rename(target, aside) != 0)
        return static_cast<int16_t>(crt_errno());
    if (crt_rename(source, target) != 0) {
        int16_t e = static_cast<int16_t>(crt_errno());
        crt_rename(aside, target);
        return e;
    }
    crt_remove(aside);
    return 0;
}

int16_t fop_rename_command(const char *request)
{
    char source[PATH_BUF], target[PATH_BUF];
    fop_word(1, request, source);
    fop_word(2, request, target);
    last_target[0] = '\0';
    last_skipped = false;
    if (std::strpbrk(source, "*?") || !source[0] || !target[0])
        return -2;
    if (fop_expand_target(source, target) != 0)
        return -2;
    // Wildcards first, then the directory test: the reverse order of a copy.
    if (path_is_directory(target)) {
        char joined[PATH_BUF];
        // The file keeps its exact name (not the 8.3 name a FAT path spells); one that
        // holds a backslash cannot be spelled in the target's path.
        std::string name = fop_source_name(source);
        if (name.find('\\') != std::string::npos || path_join(target, name.c_str(), joined) != 0)
            return -2;
        copy_bounded(sizeof target, joined, target);
    }
    // A dialog asks before it replaces a file. A file moved onto its own name is no
    // replacement: the rename itself decides.
    char full_target[PATH_BUF];
    bool same = dos_full_path(target, full_target, sizeof full_target) == 0 &&
                text_icmp(full_target, source) == 0;
    int16_t ask = same ? FOP_TARGET_ABSENT : fop_ask_replace(target);
    if (ask == FOP_TARGET_CANCEL)
        return -5;
    if (ask == FOP_TARGET_SKIP) {
        last_skipped = true;
        return 0;
    }
    if (ask == FOP_TARGET_REPLACE) {
        if (int16_t r = rename_over(source, full_target))
            return r;
    } else if (crt_rename(source, target) != 0) {
        return static_cast<int16_t>(crt_errno());
    }
    if (dos_full_path(target, last_target, sizeof last_target) != 0)
        last_target[0] = '\0';
    // REN OLD NEW on the current entry renames it in place.
    FileEntry *cur = entry_list.current;
    if (cur && cur->name && cur->mark != MARK_REMOVED && std::strcmp(cur->name, source) == 0 &&
        !has_separator(target)) {
        (void)entry_set_name(cur, target);
    }
    return 0;
}

// ---- The Files menu ----

// Moves one entry; shows a failure in a box. Returns the result code.
static int16_t move_entry(FileEntry &e, int32_t index, const char *answer)
{
    char path[PATH_BUF];
    if (uint16_t rc = fop_entry_path(e, path)) {
        fop_box_unnamed("Rename", e, rc);
        return -2;
    }
    char request[PATH_BUF * 2 + 2];
    fop_request(request, sizeof request, path, answer);
    int16_t r = fop_rename_command(request);
    // Esc at the replace question ends the run without a message.
    if (r == -5 && fop_replace_cancelled)
        return r;
    if (r == 0 && last_skipped) {
        e.mark = MARK_UNTAGGED;
        return 0;
    }
    if (r != 0) {
        char text[PATH_BUF * 2 + 80];
        std::snprintf(text, sizeof text, "Rename %s error (%s)", request, fop_error_text(r, 0));
        fop_box(text);
        return r;
    }
    // Under its old path the file is gone; under the new one it may still be listed here.
    int16_t spec = e.spec_index;
    list_refresh_entry(0, index, &e);
    char target[PATH_BUF];
    copy_bounded(sizeof target, last_target, target);
    list_insert_dir(0, spec, target);
    return 0;
}

int16_t fop_move_dialog()
{
    int16_t which = 0, code = 0;
    FileEntry *cur = nullptr;
    if (!fop_dialog_start(which, cur, code))
        return code;
    char title[PATH_BUF + 20];
    const char *prompt;
    if (which == 1) {
        std::snprintf(title, sizeof title, " Rename/Move %s ", cur->name);
        prompt = " Enter file name or directory name:";
    } else {
        std::snprintf(title, sizeof title, " Move Tagged File(s) ");
        prompt = " Enter directory name:";
    }
    char answer[ASK_TEXT_MAX + 1];
    for (;;) {
        answer[0] = '\0';
        mouse_hide();
        int key = ask_text(prompt, title, answer);
        mouse_show();
        if (key == 27 || !answer[0])
            return key;
        if (which == 1)
            break;
        char dir[PATH_BUF];
        fop_word(1, answer, dir);
        if (answer[0] != FOP_QUOTE)
            copy_bounded(sizeof dir, answer, dir);
        if (path_is_directory(dir))
            break;
        fop_box("Not a valid directory!");
    }

    if (which == 1) {
        // The entry leaves the list under its old name (the list view then compacts and
        // counts the list again) and comes back under the new one when it stays here.
        fop_replace_begin();
        move_entry(*cur, fop_cursor_index(), answer);
        fop_replace_end();
        return -10;
    }
    // Directories are never moved in this mode.
    fop_replace_begin();
    int16_t r = fop_run_tagged(move_entry, answer, true);
    fop_replace_end();
    return r;
}
