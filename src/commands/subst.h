// Parameter substitution: a command piece is rewritten for the file of its row before it
// leaves the program. Three passes (environment %NAME%, dollar tokens, slash tokens and run
// options), then the file's full path is appended when nothing named the file. File names
// are quoted for where the command goes: the command processor gets host paths quoted for
// the shell's quoting context, the built-in commands get internal paths.
#pragma once

// arc_file, the archive being listed, comes with the archive listing.
#include "archive/archive.h"
#include "fileops/fileops.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct FileEntry;

// Where a substituted command goes, decided by its first word (see cmd_is_builtin).
enum class SubstTarget {
    BUILTIN, // the program's own commands: internal paths, "..." around names with blanks
    SHELL,   // the command processor: host paths (UTF-8), quoted for a POSIX shell
};

// The screen state once the screen went to the programs as the list left it (state 0): it
// stays so until the run takes the screen back.
constexpr int16_t OUTPUT_SCREEN_LENT = -1;

// The run options and the target of the last substitution. pause_after is cleared at the
// start of every substitution (with the file operations' announce_files and confirm_files,
// /V, in fileops/fileops.h); the screen state belongs to the whole run (the command column
// clears it) and is only raised here.
struct SubstState {
    int16_t pause_after = 0;         // /P: wait for a key after the program ends
    int16_t output_screen_state = 0; // /C and /P raise it from 0 to 1
    SubstTarget last_target = SubstTarget::BUILTIN; // see subst_last_target
};
extern SubstState subst;

// Puts the run options and the last target back to their start.
void subst_reset_state();

// Runs the three passes and the automatic append on `command` for `entry` (the entry at
// `index` of the list). Returns 0, or ERR_INVALID_COMMAND after a missing environment
// variable (its message box has been shown) or when the command starts with a "/" that is
// neither a run option nor "//" (an unknown internal command such as /XYZ).
// Also ERR_SOURCE_NOT_FOUND when the file has no host path, ERR_INVALID_COMMAND when a
// name could not be inserted safely, and the OS/2 code ERROR_INVALID_NAME (a name holding
// a backslash) or ERROR_FILENAME_EXCED_RANGE (a path over 255 characters) when no internal
// path can name the listed file; the command must not run then. On return `command` is
// ready for its target, which the caller takes from subst_last_target() (not from the
// substituted text, whose first word may have come from a file name): for SHELL it names
// files by their exact host paths, each inserted name quoted for `COMSPEC -c`; for BUILTIN
// it names them by internal paths.
[[nodiscard]] int subst_apply(int32_t index, const FileEntry *entry, std::string &command);

// The target decided by the last subst_apply.
SubstTarget subst_last_target();

// The target of `command`: BUILTIN when its first word, run options (/V /O /P /C /S)
// skipped, passes cmd_is_builtin, else SHELL.
SubstTarget subst_target_of(const std::string &command);

// The environment pass. Returns 0, or 1 after a missing variable was reported in a message
// box. Values are inserted as they are and are not searched again.
[[nodiscard]] int subst_env(std::string &command);

// The dollar pass ($$ $A $D $E $F $N $P and "$" before any other character). `name` is the
// bare name, `archive` the archive file (empty in a directory listing), `directory` the
// entry's directory, `path` its full path; `drive` is the drive letter $D gives (0 for
// none). Names are inserted quoted for `target` at their place in the text. Returns 1 when
// a token other than $$ was replaced, else 0, or ERR_INVALID_COMMAND when a name could
// not be inserted safely (see subst_quote; the command must not run then).
[[nodiscard]] int subst_dollar(std::string &command, const std::string &name,
                               const std::string &archive, const std::string &directory,
                               const std::string &path, char drive, SubstTarget target);

// The slash pass: slash tokens at the start of a word only. A lone "/" is replaced by
// `file` (quoted for `target`), "/V" "/O" "/P" "/C" "/S" set the run options and are
// removed, "//" gives one "/". `named` is set to 1 when the command names the file itself
// (a lone "/" or /O). Returns 1 when a "/" was replaced by the file, else 0, or
// ERR_INVALID_COMMAND when the file could not be inserted safely.
[[nodiscard]] int subst_slash(std::string &command, const std::string &file, int &named,
                              SubstTarget target = SubstTarget::BUILTIN);

// Quotes `text` for insertion at `position` of `command` bound for `target` into `out`:
// for SHELL by the shell's quoting context there (outside quotes single-quoted unless it
// holds only letters, digits and _ . / - + , = @ %; inside '...' each ' as '\''; inside
// "..." \ " $ and the backquote escaped), for BUILTIN in double quotes when it holds a
// blank; right after a parameter name ("$NAME") a text starting with a name character is
// quoted so that it cannot extend the name). Parameter expansions ("$NAME", "${NAME}",
// "${NAME:-word}" and the ":=" ":+" ":?" forms) are followed, so text after them has the
// context they stand in. Returns false when the text cannot be put there safely: for SHELL
// a context that is not tracked (after a backquote, "$(", inside "${...}" or after one of
// its other forms, a here-document, in a comment) and a text that is not plain; for
// BUILTIN a text holding '"', '*' or '?', which the built-in commands would read as
// quoting or wildcards.
[[nodiscard]] bool subst_quote(const std::string &command, size_t position,
                               const std::string &text, SubstTarget target, std::string &out);

// String operations. text_insert returns the position after the inserted text;
// text_cut removes the characters from `from` up to, not including, `to`.
size_t text_insert(std::string &command, size_t position, const std::string &text);
void text_append(std::string &command, const std::string &text);
void text_cut(std::string &command, size_t from, size_t to);
