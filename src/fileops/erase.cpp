// Erasing: the erase step (with the per-file question of /V), the ERASE request, which
// never takes a wildcard, asks before emptying a directory and removes an empty one, and the Files menu's erase
// dialog with its Y/N confirmation box.
#include "fileops/fileops.h"

#include "filelist/entry.h"
#include "filelist/path.h"
#include "filelist/scan.h"
#include "fileops/fop_internal.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/editline.h"
#include "screen/menu.h"
#include "screen/message.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// The erase module's state.
struct EraseState {
    // The C library's error number of the last failed removal of the current request.
    int16_t erase_error = 0;
};
static EraseState erase_state;

void fop_erase_reset_state()
{
    erase_state = EraseState{};
}

int16_t fop_erase_step(const char *source, const char *)
{
    if (fop.confirm_files) {
        std::string line = "Erase " + fop_fit(source, 65) + " (Yes/No/Exit)?";
        msg_show(color_attr(CLR_BOTTOM_STATUS), line.c_str());
        int choice = msg_choice("NEY");
        // Exit, or input that has ended for good, ends the whole request.
        if (choice == 2 || choice == 0)
            return ERR_USER_INTERRUPT;
        if (choice == 1)
            return 0;
    } else if (fop.announce_files) {
        std::string line = "Erasing " + fop_fit(source, 65);
        msg_show(color_attr(CLR_BOTTOM_STATUS), line.c_str());
    }
    // The platform refuses read-only files, as OS/2 does.
    if (crt_remove(source) != 0) {
        erase_state.erase_error = static_cast<int16_t>(crt_errno());
        return fop_flush_on() ? erase_state.erase_error : 0;
    }
    return 0;
}

// What a directory holds for an erase: 2 a plain file, 1 only hidden files or
// directories, 0 nothing ("." and ".." aside).
static int directory_holds(const char *dir)
{
    char full[PATH_BUF], spec[SPEC_BUF];
    if (dos_full_path(dir, full, sizeof full) != 0 || path_join_spec(full, "*.*", spec) != 0)
        return 2;
    HDir hdir = HDIR_CREATE;
    FileFindBuf buf{};
    int holds = 0;
    if (scan_find_first(spec, &hdir, FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM, &buf) == 0) {
        do {
            if (std::strcmp(buf.achName, ".") == 0 || std::strcmp(buf.achName, "..") == 0)
                continue;
            if (!(buf.attrFile & (FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM))) {
                holds = 2;
                break;
            }
            holds = 1;
        } while ([&] {
            uint16_t count = 1;
            return dos_find_next(hdir, &buf, &count) == 0 && count != 0;
        }());
    }
    static_cast<void>(dos_find_close(hdir)); // A search handle is closed whatever the search found.
    return holds;
}

// The C library's error number for why a directory could not be removed.
static int16_t rm_dir_errno(uint16_t rc)
{
    switch (rc) {
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_PATH_BUSY:
    case ERROR_SHARING_VIOLATION:
        return EBUSY;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return ENOENT;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EACCES;
    }
}

// A directory without plain files: an empty one is removed after a question, one that
// holds only hidden files or directories is refused with the reason.
static int16_t erase_bare_directory(const char *name, int holds)
{
    if (holds != 0)
        return ENOTEMPTY;
    std::string line = "Remove empty directory " + fop_fit(name, 55) + " (Y/N)?";
    msg_show(color_attr(CLR_BOTTOM_STATUS), line.c_str());
    if (msg_choice("NY") != 2)
        return ERR_USER_INTERRUPT;
    char full[PATH_BUF];
    if (dos_full_path(name, full, sizeof full) != 0)
        return ENOENT;
    if (uint16_t rc = dos_rm_dir(full))
        return rm_dir_errno(rc);
    return 0;
}

int16_t fop_erase_command(const char *request)
{
    erase_state.erase_error = 0;
    char name[PATH_BUF];
    fop_word(1, request, name);
    if (std::strpbrk(name, "*?"))
        return ERR_ILLEGAL_ARGUMENT;
    if (path_is_directory(name)) {
        int holds = directory_holds(name);
        if (holds < 2)
            return erase_bare_directory(name, holds);
        std::string line = fop_fit(name, 65) + "\\*.*, Are You Sure (Y/N)?";
        msg_show(color_attr(CLR_BOTTOM_STATUS), line.c_str());
        if (msg_choice("NY") != 2)
            return ERR_USER_INTERRUPT;
    }
    int16_t r = fop_run_on_sources(name, "", fop_erase_step);
    return r ? r : erase_state.erase_error;
}

// ---- The Files menu ----

// The Y/N box: 27 for Esc or N, 'Y' for yes.
static int16_t confirm(const char *title, const char *question)
{
    scr_ensure_init();
    int qlen = utext_width(question, std::strlen(question));
    Window w = {};
    win_define_box(scr.screen_window.bottom / 2, (scr.cols - (qlen + 14)) / 2, 5, qlen + 14,
                   BORDER_SINGLE, w);
    w.margin_left = w.margin_right = 0;
    w.title = title;
    w.color = w.border_color = CLR_WINDOWS;
    w.restore_on_close = 1;
    if (win_open(w))
        win_write_at(1, 3, w, question);
    int16_t result = 27;
    for (;;) {
        char field[2] = "Y";
        int key = edit_line(1, qlen + 3, 1, menu_bar_slot(), EF_UPPER, 1, field, w);
        if (key == 27)
            break;
        if (field[0] == 'Y' || field[0] == 'N') {
            result = field[0] == 'Y' ? 'Y' : 27;
            break;
        }
        scr_beep();
    }
    win_close(w);
    return result;
}

// The erase of one entry; a failure is shown in a box.
static int16_t erase_entry(FileEntry &e, bool tagged)
{
    char path[PATH_BUF];
    if (uint16_t rc = fop_entry_path(e, path)) {
        fop_box_unnamed("Erase", e, rc);
        return ERR_ILLEGAL_ARGUMENT;
    }
    char request[PATH_BUF + 4] = "";
    // A path too long to quote leaves the request empty, which the erase refuses.
    static_cast<void>(fop_append_word(request, sizeof request, path));
    int16_t r = fop_erase_command(request);
    // An erase the user answered No or Exit to is no failure to report.
    if (r != 0 && (r != ERR_USER_INTERRUPT || tagged)) {
        char text[PATH_BUF + 80];
        std::snprintf(text, sizeof text, "Erase %s error (%s)", path, fop_error_text(r, 0));
        fop_box(text);
    }
    return r;
}

// One tagged entry: a file erased leaves the list and its totals.
static int16_t erase_tagged(FileEntry &e, int32_t index, const char *)
{
    int16_t r = erase_entry(e, true);
    if (r == 0) {
        if (e.attr & FILE_DIRECTORY)
            e.mark = MARK_UNTAGGED;
        else
            static_cast<void>(list_refresh_entry(0, index, &e)); // the row shows what is there
    }
    return r;
}

int16_t fop_erase_dialog()
{
    int16_t which = 0, code = 0;
    FileEntry *cur = nullptr;
    if (!fop_dialog_start(which, cur, code))
        return code;
    char title[PATH_BUF + 16], question[PATH_BUF + 40];
    if (which == 1) {
        std::snprintf(title, sizeof title, " Erase %s ", cur->name);
        std::snprintf(question, sizeof question, " Confirm deletion of %s (Y/N): ", cur->name);
    } else {
        std::snprintf(title, sizeof title, " Erase Tagged File(s) ");
        std::snprintf(question, sizeof question, " Erase all tagged files (Y/N): ");
    }
    if (confirm(title, question) != 'Y')
        return 27;

    if (which == 1) {
        int32_t index = fop_cursor_index();
        if (erase_entry(*cur, false) == 0)
            static_cast<void>(list_refresh_entry(0, index, cur)); // the row shows what is there
        return FOP_LIST_SYNC;
    }
    return fop_run_tagged(erase_tagged, "", false);
}
