// What the parts of the file operations share and nobody else needs: the system copy's
// error table, the boxed message, the two-item menu and the list updates of the dialogs.
#pragma once

#include "filelist/entry.h"
#include "fileops/fileops.h"
#include "screen/mainmenu.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The system copy's return codes with a text of their own, searched in this order.
struct FopCopyError {
    int16_t code;
    const char *text;
};
extern const FopCopyError COPY_ERROR_TABLE[6];
// The table's text of a code, or null.
const char *fop_copy_error_text(int16_t code);

// True while the command sheet's flush switch is on.
bool fop_flush_on();
// A boxed message for 3 seconds with a beep.
void fop_box(const char *text);
// The "  Current File  " / "  Tagged File(s)  " menu: 1, 2, or the key that left it.
[[nodiscard]] int16_t fop_choose_files();
// The list view's cursor entry (made the list's current entry), or null.
FileEntry *fop_cursor_entry();
int32_t fop_cursor_index();
// The start every Files-menu dialog shares: refused in an archive listing, then the
// current-or-tagged menu and, for the current file, its entry. False when the dialog ends
// here, with the code to return in `code`.
bool fop_dialog_start(int16_t &which, FileEntry *&cur, int16_t &code);
// After a tagged operation: the status line counts all entries again.
void fop_tags_done();
// One entry of a tagged run, at list index `index`, with the dialog's answer: 0 when done
// (the step sets the entry's mark then), else the result code.
using FopTaggedStep = int16_t (*)(FileEntry &e, int32_t index, const char *answer);
// `source_dir` or `target_dir` when it is not known whether the path is a directory.
constexpr int FOP_DIR_UNKNOWN = -1;
// fop_run_on_sources with what the caller knows already: `source_dir` and `target_dir` are
// 1 or 0 for a directory or not, FOP_DIR_UNKNOWN when unknown; the target's test, once made, is kept in
// `target_dir` for the caller's next request to the same target.
[[nodiscard]] int16_t fop_run_known(const char *source, int source_dir, const char *target, int &target_dir,
                      FileStep step);
// Runs `step` on each tagged entry in list order (directories only untagged when
// `pass_directories`). A failed entry is untagged; after a failure in flush mode, or
// Ctrl+Break or Exit in any mode, the rest are only untagged. Says "No Files Tagged!" when
// there are none, and returns FOP_LIST_SYNC (the list is shown again).
[[nodiscard]] int16_t fop_run_tagged(FopTaggedStep step, const char *answer, bool pass_directories);
// A file just written: a listed entry of that name is read again, a new file in the
// listed directory is added.
void fop_list_target(const char *target);
// A request "source target" for the dialogs: the source quoted where needed, the answer
// quoted where needed unless the user quoted it.
void fop_request(char *request, size_t size, const char *source, const char *answer);

// The full path of a listed entry into `path` (PATH_BUF bytes). Returns 0, or the OS/2 code
// of why no internal path names it: ERROR_INVALID_NAME for a name holding a backslash (a
// path would read it as a directory and name another file), ERROR_FILENAME_EXCED_RANGE for
// a path over 255 characters. `path` is empty then.
[[nodiscard]] uint16_t fop_entry_path(const FileEntry &e, char *path);
// "<what> <name> error (<reason>)" for an entry fop_entry_path refused, in a box.
void fop_box_unnamed(const char *what, const FileEntry &e, uint16_t rc);
// The name a copy or a move gives its target from its source's full path: the source's
// exact host name (the FAT build's paths spell 8.3 names, but a copy never renames a file).
std::string fop_source_name(const char *source);
// `text` cut to at most `cols` columns between characters, for messages that show a path.
std::string fop_fit(const char *text, int cols);

// ---- The question before a Files-menu dialog replaces a file ----

// Starts a dialog's run with the question on; fop_replace_end turns it off again.
void fop_replace_begin();
void fop_replace_end();
// For a target that exists as a plain file: FOP_TARGET_ABSENT when it does not (or no
// question is asked), else asks "Replace/Skip/All" (Esc ends the run) unless "All" was
// answered before. Returns one of the values below, or ERR_USER_INTERRUPT for Esc.
constexpr int16_t FOP_TARGET_ABSENT = 0;
constexpr int16_t FOP_TARGET_SKIP = 1;
constexpr int16_t FOP_TARGET_REPLACE = 2;
[[nodiscard]] int16_t fop_ask_replace(const char *target);

// ---- Results ----

// What a dialog or a tagged run returns when it ran: the list reads its directory again
// and repaints (the menu result of ListCode::SYNC).
constexpr int16_t FOP_LIST_SYNC = main_menu_code(ListCode::SYNC);
// What the attribute dialog returns when the user chose "Change Attributes": the list runs
// the command line it put on the row.
constexpr int16_t FOP_LIST_RUN = main_menu_code(ListCode::RUN);

// ---- State ----

// The resets of each module's own state, for fileops_reset_state.
void fop_copy_reset_state();
void fop_erase_reset_state();
void fop_rename_reset_state();
void fop_tree_reset_state();
void fop_attr_dialog_reset_state();

// ---- What the tree copy shares with the copy step ----

// The disk-full prompt within a run of copies: the run's directory readings start again
// afterwards, as the disk may have been changed. Returns DISK_FULL_RETRY or DISK_FULL_ABORT.
[[nodiscard]] int fop_ask_disk_full(const char *target);
