// Copy, erase, rename and move: one engine that turns a request ("source target") into
// pairs of full paths and runs one step per file, the text commands behind the built-in
// commands, the three Files-menu dialogs, and the disk-full prompt of a copy.
#pragma once

#include "base/errtext.h"

#include <cstddef>
#include <cstdint>
#include <string>

// ---- What the layers above supply ----

// Filled in at start-up; each entry is null until then and the module does without.
struct FopOps {
    // The flush switch of the command sheet (1 on, 0 off); null reads as on, its start
    // value.
    int16_t (*flush_mode)();
    // The interactive command shell of the disk-full prompt's D choice; null until the
    // command window is there (D then only beeps). Its result is not used.
    int (*shell)();
    // Makes `text` the command the next run gives every tagged entry without a command of
    // its own; null until the command sheet is there (the attribute dialog then runs its
    // command line on the current entry alone).
    void (*set_command)(const char *text);
};
extern FopOps fop_ops;

// ---- Switches ----

// How the running copy or move treats a target that exists. The row commands never ask
// (scripts run as written); the dialogs ask, and "All" answers for the rest of their run.
enum class FopReplace { NEVER_ASK, ASK, ALL };

// What the last tree copy did, and where and why it stopped.
struct FopTreeResult {
    uint32_t total = 0;    // files and links in the tree
    uint32_t done = 0;     // of them copied (a file skipped at the question counts as done)
    uint32_t special = 0;  // FIFOs, sockets and devices passed by, never opened
    std::string where;     // the path it stopped at, or ""
    std::string reason;    // why, in words, or ""
    bool made_top = false; // the copy made the target directory itself (it merged into none)
};

// The state of the file operations that the layers above and the tests see.
struct FopState {
    // On: the erase step and the FAT build's copy step show each file on the message
    // line. Set by a tagged copy, by a copy or erase of a directory and by the run option
    // /V; cleared at the start of each function-key command.
    int16_t announce_files = 0;
    // On: the erase step asks before each file. Set by /V, cleared like announce_files.
    int16_t confirm_files = 0;
    // Which files the next Files-menu dialog works on without its "Current File / Tagged
    // File(s)" menu: 1 the current file, 2 the tagged files; 0 (the start value) asks. A
    // command that opens a dialog sets it for that dialog and puts it back to 0.
    int16_t fop_files_preset = 0;
    // How the running copy or move treats a target that exists.
    FopReplace fop_replace = FopReplace::NEVER_ASK;
    // Set when the user ended the run with Esc at the question: the ERR_USER_INTERRUPT the
    // steps return then is no failure to report.
    bool fop_replace_cancelled = false;
    // What the last tree copy did.
    FopTreeResult fop_tree_result;
    // On (the default): a long tree copy shows its progress box. Programs without a
    // screen (the benchmark's copy driver) turn it off.
    bool fop_tree_box = true;
    // Set while a tree copy runs: the copy step then shows no box of its own, since the
    // tree copy reports the failure with the file's path.
    bool fop_step_quiet = false;
};
extern FopState fop;

// Puts every file operation's state back to its start values and frees what it holds (the
// copy buffer, the last move's plan). Not while an operation runs.
void fileops_reset_state();

// ---- Words and paths ----

// The quote that groups a word holding blanks: "C:\My Files\a b.txt". Inside it a doubled
// quote stands for one; a quote anywhere but at the start of a word is an ordinary
// character.
constexpr char FOP_QUOTE = '"';

// Copies words `first` (1-based) to first + count - 1 of `text` into `dest` (PATH_BUF
// bytes) as they stand, the separators between them included (and the ones in front when
// word 1 is asked for). A quoted word is one word. Fewer words than `first`: "".
void text_word(int first, int count, const char *text, char *dest);

// Word `n` (1-based) of `text` with its grouping quotes taken off, into `dest` (PATH_BUF
// bytes); "" when there is no such word or it would not fit.
void fop_word(int n, const char *text, char *dest);

// Appends `path` to `request` (PATH_BUF * 2 + 2 bytes), quoted when it holds a blank or
// starts with a quote. Returns 0, or 1 when it does not fit (the request is then empty).
[[nodiscard]] int fop_append_word(char *request, size_t size, const char *path);

// 1 when `path` is a drive root or an existing directory (a path without a drive letter
// is made full first; a bare "X:" is no directory), else 0.
int path_is_directory(const char *path);

// ---- The engine ----

// A step on one (source full path, target path) pair: 0, a negated ErrorCode, or a
// positive C library error number or OS/2 return code.
using FileStep = int16_t (*)(const char *source, const char *target);

// Fills the wildcards of `pattern` (PATH_BUF bytes, rewritten in place) from `part`:
// '?' takes the character at its place, '*' the rest of the part. Returns 0, or -2 when a
// '?' is left over behind the end of the part.
[[nodiscard]] int16_t fop_expand_part(char *pattern, const char *part);
// Fills the wildcards of the target's name and extension from the source's (target
// rewritten in place, PATH_BUF bytes). Returns 0, or -2 for a wildcard source or a
// '?' left over.
[[nodiscard]] int16_t fop_expand_target(const char *source, char *target);

// Runs `step` for the source (made full; a directory stands for its plain files; a
// wildcard is searched) and the target (made full; empty: the current directory). Returns
// the first nonzero result, -8 when a wildcard matches nothing, -5 on Ctrl+Break.
[[nodiscard]] int16_t fop_run_on_sources(const char *source, const char *target, FileStep step);
// One source: a directory target receives the source's name, wildcards in the target are
// filled; returns the step's result or -2.
[[nodiscard]] int16_t fop_run_one(const char *source, const char *target, FileStep step);
// Every plain file that the wildcard source matches, in directory order.
[[nodiscard]] int16_t fop_run_on_matches(const char *source, const char *target, FileStep step);

// The copy step (the system copy in the HPFS build, a buffer loop of BUFSIZE bytes in the
// FAT build) and the erase step (the target is not used).
[[nodiscard]] int16_t fop_copy_step(const char *source, const char *target);
[[nodiscard]] int16_t fop_erase_step(const char *source, const char *target);

// ---- Whole trees ----


// Copies the directory `source` (a full path) with everything below it to `target` (the
// full path the copy of the directory gets; a directory there is merged into). Files go
// through fop_copy_step (its temporary file, its replace question in a dialog, the
// disk-full prompt), links are made as links and never followed, special files are passed
// by and counted, and each directory gets its source's times, bits and stored attribute
// after its contents. A target inside the source is refused first. With `move`, special
// files refuse the copy, since the source could not go, and so does any target found
// already there (two names of the tree that differ only in case, which would land on one
// file). Returns 0, or the copy step's kind of code (-5 after Ctrl+Break or Esc) with
// fop_tree_result telling where and why; shows a progress box with counts for a long tree
// and nothing else.
[[nodiscard]] int16_t fop_copy_tree(const char *source, const char *target, bool move);
// Removes the directory `source` with everything below it, contents first, links never
// followed, read-only files too. Returns 0 or the OS/2 code of the first failure (with
// fop_tree_result.where set).
[[nodiscard]] int16_t fop_remove_tree(const char *source);
// Removes from the source exactly what the last successful fop_copy_tree with `move`
// copied, contents first: a file that appeared in the source meanwhile stays, and so does
// its directory. Returns 0 or the OS/2 code of the first failure (fop_tree_result.where set).
[[nodiscard]] int16_t fop_remove_moved();
// "n of m files copied" (and the special files passed by) of the last tree copy.
std::string fop_tree_summary();

// ---- Text commands (the built-in commands COPY, ERASE/DEL and REN/RENAME/MOVE) ----

// Each takes the request text behind the command word and returns the row's result code:
// 0, a negated ErrorCode (-2 a wildcard source, the same file, a bad target), a positive
// C library error number or (HPFS copy) an OS/2 return code.
[[nodiscard]] int16_t fop_copy_command(const char *request);
[[nodiscard]] int16_t fop_erase_command(const char *request);
// The rename, refused as crossing devices (another drive letter, another file system),
// becomes a copy of the file or tree and the removal of the source once all of it arrived.
[[nodiscard]] int16_t fop_rename_command(const char *request);

// The text of a result code (a static buffer may be used): the ErrorCode texts for
// negative codes; for positive ones the system copy's texts ("DosCopy() Error = %d" for a
// code outside its table) when `os2_codes` is set, else the C library's message.
const char *fop_error_text(int16_t code, int os2_codes);

// ---- The Files menu ----

// 1 (after "Not valid for archive files!") while the list shows an archive's members,
// else 0.
int fop_refuse_in_archive();

// The three menu commands. The copy takes a directory (current or tagged) as a whole tree
// (fop_copy_tree); the move takes a file or a directory to another file system by a copy
// and the source's removal. Each returns 0 when refused in archive mode, the key that
// cancelled it (27 Esc or a refused confirmation, 13 for an empty answer), else the menu
// result of ListCode::SYNC.
[[nodiscard]] int16_t fop_copy_dialog();
[[nodiscard]] int16_t fop_erase_dialog();
[[nodiscard]] int16_t fop_move_dialog();

// Installs the three dialogs in the main menu's Files submenu.
void fop_install_menu();

// ---- The disk-full prompt ----

// The prompt's answers (no error codes: the copy turns an abort into ERR_TARGET_WRITE).
constexpr int DISK_FULL_RETRY = 0;
constexpr int DISK_FULL_ABORT = -1;

// Asks what to do when the disk of `target` is full: Abort, Retry, or a command shell
// first (then asked again). Returns DISK_FULL_RETRY or DISK_FULL_ABORT.
[[nodiscard]] int disk_full_prompt(const char *target);

// ---- The dialogs opened by a command ----


// The make-directory dialog: asks for a name and makes the directory in the listed
// directory (a full path elsewhere); the listing is read again with the cursor on it. A
// failure is shown with its reason in a box. Returns 0 when refused in archive mode, the
// key that cancelled it (27 Esc, 13 for an empty answer), else the menu result of
// ListCode::SYNC.
[[nodiscard]] int16_t fop_mkdir_dialog();
