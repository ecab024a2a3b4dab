// Renaming and moving: the REN/RENAME/MOVE request, which as a row command never replaces
// an existing file, and the Files menu's rename/move dialog for the current file or the
// tagged files, which asks before it replaces one. A move that crosses file systems copies
// the file or the whole tree and removes the source once all of it arrived.
#include "fileops/fileops.h"

#include "filelist/entry.h"
#include "filelist/path.h"
#include "filelist/scan.h"
#include "fileops/fop_internal.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/dos_tree.h"
#include "platform/utext.h"
#include "screen/mouse.h"
#include "screen/prompt.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The rename module's state.
struct RenameState {
    // The full path of the last successful rename's target.
    char last_target[PATH_BUF] = "";
    // Set when the last request was skipped at the replace question: nothing moved.
    bool last_skipped = false;
    // Why the last move across file systems failed, with the path it stopped at, or "".
    std::string across_failure;
};
static RenameState rename_state;

void fop_rename_reset_state()
{
    rename_state = RenameState{};
}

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
            return ERR_ILLEGAL_ARGUMENT;
        if (dos_q_file_mode(aside, &attr) == 0)
            aside[0] = '\0';
    }
    if (!aside[0])
        return static_cast<int16_t>(EEXIST);
    if (crt_rename(target, aside) != 0)
        return static_cast<int16_t>(crt_errno());
    if (crt_rename(source, target) != 0) {
        int16_t e = static_cast<int16_t>(crt_errno());
        // Putting the old target back is all that can be tried.
        static_cast<void>(crt_rename(aside, target));
        return e;
    }
    static_cast<void>(crt_remove(aside)); // A copy set aside that stays is only a stray file.
    return 0;
}

// A result of the copy step or the tree copy as a row result of a move: ErrorCodes stay,
// the HPFS build's OS/2 codes become the C library's numbers that the move reports.
static int16_t move_code(int16_t r)
{
    if (r <= 0 || FAT_BUILD)
        return r;
    return static_cast<int16_t>(dos_errno_of_error(static_cast<uint16_t>(r)));
}

// A move that the rename refused as crossing file systems (another drive, or a mount
// below one): the file or the whole tree is copied, and the source removed only once all
// of it arrived. A file's copy goes through the crash-safe copy step; when its source
// cannot be removed the copy goes again, so the file is in one place only. A directory's
// target must not exist; when anything of the tree fails, the source stays whole and the
// partial copy goes again.
// `replace` is set when the user agreed to replace the target file. Returns 0 or the code.
static int16_t move_across(const char *source, const char *target, bool replace)
{
    DosNodeKind kind = DosNodeKind::MISSING, there = DosNodeKind::MISSING;
    if (dos_q_node_kind(source, &kind) != NO_ERROR || kind == DosNodeKind::MISSING)
        return static_cast<int16_t>(ENOENT);
    if (uint16_t rc = dos_q_node_kind(target, &there))
        return move_code(static_cast<int16_t>(FAT_BUILD ? dos_errno_of_error(rc) : rc));
    if (there != DosNodeKind::MISSING && (!replace || kind == DosNodeKind::DIRECTORY ||
                                          there == DosNodeKind::DIRECTORY))
        return static_cast<int16_t>(EEXIST);
    if (kind == DosNodeKind::DIRECTORY) {
        if (int16_t r = fop_copy_tree(source, target, true)) {
            rename_state.across_failure = fop_fit(fop.fop_tree_result.where.c_str(), 40) + ": " +
                             fop.fop_tree_result.reason + "; " + fop_fit(source, 30) + " is kept";
            // What the move made of its new target goes again, so that the move can simply
            // be tried once more; a directory it merged into is never touched.
            if (fop.fop_tree_result.made_top) {
                FopTreeResult why = fop.fop_tree_result;
                // The copy's own failure is the one to report.
                static_cast<void>(fop_remove_tree(target));
                fop.fop_tree_result = why;
            }
            return move_code(r);
        }
        if (int16_t r = fop_remove_moved()) {
            rename_state.across_failure = "all copied, but " + fop_fit(fop.fop_tree_result.where.c_str(), 40) +
                             " stays: " + fop.fop_tree_result.reason;
            return r < 0 ? r : static_cast<int16_t>(dos_errno_of_error(static_cast<uint16_t>(r)));
        }
        return 0;
    }
    if (kind == DosNodeKind::LINK) {
        if (uint16_t rc = dos_copy_link(source, target, replace))
            return static_cast<int16_t>(dos_errno_of_error(rc));
    } else if (kind == DosNodeKind::FILE) {
        // The question was asked already: the copy step asks nothing more.
        FopReplace asked = fop.fop_replace;
        fop.fop_replace = FopReplace::NEVER_ASK;
        fop.fop_step_quiet = true;
        int16_t r = fop_copy_step(source, target);
        fop.fop_step_quiet = false;
        fop.fop_replace = asked;
        if (r != 0)
            return move_code(r);
    } else {
        return static_cast<int16_t>(EXDEV);  // a pipe or a device is never copied
    }
    if (uint16_t rc = dos_remove_node(source)) {
        if (there == DosNodeKind::MISSING)
            static_cast<void>(dos_remove_node(target)); // The source's failure is reported.
        return static_cast<int16_t>(dos_errno_of_error(rc));
    }
    return 0;
}

int16_t fop_rename_command(const char *request)
{
    rename_state.across_failure.clear();
    char source[PATH_BUF], target[PATH_BUF];
    fop_word(1, request, source);
    fop_word(2, request, target);
    rename_state.last_target[0] = '\0';
    rename_state.last_skipped = false;
    if (std::strpbrk(source, "*?") || !source[0] || !target[0])
        return ERR_ILLEGAL_ARGUMENT;
    if (fop_expand_target(source, target) != 0)
        return ERR_ILLEGAL_ARGUMENT;
    // Wildcards first, then the directory test: the reverse order of a copy.
    if (path_is_directory(target)) {
        char joined[PATH_BUF];
        // The file keeps its exact name (not the 8.3 name a FAT path spells); one that
        // holds a backslash cannot be spelled in the target's path.
        std::string name = fop_source_name(source);
        if (name.find('\\') != std::string::npos || path_join(target, name.c_str(), joined) != 0)
            return ERR_ILLEGAL_ARGUMENT;
        copy_bounded(sizeof target, joined, target);
    }
    // A dialog asks before it replaces a file. A file moved onto its own name is no
    // replacement: the rename itself decides.
    char full_target[PATH_BUF] = "";
    bool same = dos_full_path(target, full_target, sizeof full_target) == 0 &&
                utext_icmp(full_target, source) == 0;
    int16_t ask = same ? FOP_TARGET_ABSENT : fop_ask_replace(target);
    if (ask == ERR_USER_INTERRUPT)
        return ERR_USER_INTERRUPT;
    if (ask == FOP_TARGET_SKIP) {
        rename_state.last_skipped = true;
        return 0;
    }
    if (ask == FOP_TARGET_REPLACE) {
        int16_t r = rename_over(source, full_target);
        if (r == EXDEV)
            r = move_across(source, full_target, true);
        if (r)
            return r;
    } else if (crt_rename(source, target) != 0) {
        int16_t e = static_cast<int16_t>(crt_errno());
        if (e == EXDEV)
            e = move_across(source, full_target[0] ? full_target : target, false);
        if (e)
            return e;
    }
    if (dos_full_path(target, rename_state.last_target, sizeof rename_state.last_target) != 0)
        rename_state.last_target[0] = '\0';
    // REN OLD NEW on the current entry renames it in place.
    FileEntry *cur = entry_list.current;
    if (cur && cur->name && cur->mark != MARK_REMOVED && std::strcmp(cur->name, source) == 0 &&
        !has_separator(target)) {
        // Without memory for the new name the entry keeps the old one until the next reading.
        static_cast<void>(entry_set_name(cur, target));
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
        return ERR_ILLEGAL_ARGUMENT;
    }
    char request[PATH_BUF * 2 + 2];
    fop_request(request, sizeof request, path, answer);
    int16_t r = fop_rename_command(request);
    // Esc at the replace question ends the run without a message.
    if (r == ERR_USER_INTERRUPT && fop.fop_replace_cancelled)
        return r;
    if (r == 0 && rename_state.last_skipped) {
        e.mark = MARK_UNTAGGED;
        return 0;
    }
    if (r != 0) {
        char text[PATH_BUF * 2 + 80];
        if (!rename_state.across_failure.empty())
            std::snprintf(text, sizeof text, "Move %s error (%s)", fop_fit(path, 40).c_str(),
                          rename_state.across_failure.c_str());
        else
            std::snprintf(text, sizeof text, "Rename %s error (%s)", request,
                          fop_error_text(r, 0));
        fop_box(text);
        return r;
    }
    // Under its old path the file is gone; under the new one it may still be listed here.
    int16_t spec = e.spec_index;
    static_cast<void>(list_refresh_entry(0, index, &e)); // the row shows what is there
    char target[PATH_BUF];
    copy_bounded(sizeof target, rename_state.last_target, target);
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
        return FOP_LIST_SYNC;
    }
    // Directories are never moved in this mode.
    fop_replace_begin();
    int16_t r = fop_run_tagged(move_entry, answer, true);
    fop_replace_end();
    return r;
}
