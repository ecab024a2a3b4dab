// The command sheet: running the commands typed into the rows (and put there by function
// keys, label clicks and Enter rules) row by row from the top, expanding function-key
// references, splitting a line at the line-end character, and writing each row's outcome
// back into its command field.
#pragma once

#include "filelist/entry.h"

#include <cstdint>
#include <string>

// Result flags of a command and of a run.
constexpr int CMD_RUN_EXTERNAL = 0x01; // not an internal command: cmd_run_external runs it
constexpr int CMD_STOP = 0x02;         // stop the run after this row
constexpr int CMD_DONE = 0x04;         // plain completion
constexpr int CMD_NEXT_ROW = 0x08;     // drop the rest of this row's line
constexpr int CMD_LIST_CHANGED = 0x10; // the list or its view changed: tags and fields go
// A bit some results carry that has no effect of its own.
constexpr int CMD_SPARE = 0x20;
// Texts that are no internal command.
constexpr int CMD_EXTERNAL_RESULT = CMD_RUN_EXTERNAL | CMD_SPARE;

// Runs every pending command of the list from entry 1 on. A tagged row without a command
// of its own runs the first command a row of the run holds (a function key's or a typed
// one, which then becomes last_command) while no row has taken its own yet, and
// last_command after that; a run that brings no command (Enter with nothing typed) repeats
// last_command on them. Returns the result flags of the last command run
// (CMD_LIST_CHANGED tells the main loop to clear tags and fields).
int cmd_run_rows();

// Runs a command that is no internal command for the entry at `index`: the CMD-DEFAULT text
// for a hand-typed command, substitution, a drive or directory change, a built-in command
// or a program through the command processor. Returns 0, a negative ErrorCode or the
// program's code (ERR_USER_INTERRUPT when Ctrl+C came while it ran).
[[nodiscard]] int cmd_run_external(int32_t index, FileEntry *entry, std::string piece);

// The row update after a command: the entry re-read after an external command, then "*"
// (or the hand-typed text with its first character turned into "*") into the row.
void cmd_finish_row(int flags, int32_t index, FileEntry *entry);

// Writes `text` (null: the entry's command with its first character replaced by "*") into
// the row's command field, stores it as the entry's command and redraws the row.
void cmd_show_row(int32_t index, const char *text, FileEntry *entry);

// Writes cmd_failure_text of `code` (read as a built-in command's) into the row. Returns code.
int cmd_report(int code, int32_t index, FileEntry *entry);

// Who gave a row its positive result code, which says how to read it: a program's exit
// status (or the signal that ended it), a built-in command's C library error number, or
// the OS/2 return code of the HPFS build's COPY.
enum class CmdOrigin { PROGRAM, SIGNAL, BUILTIN, BUILTIN_OS2 };

// The row's text for a failed piece: "*rc=<code> <reason>", the reason from the program's
// own texts for a negative code and from the origin's texts for a positive one. A built-in
// command's refusal (access denied, or a target that could not be opened) says
// "(read-only file)" when `read_only` tells that the file it refused is read-only.
std::string cmd_failure_text(int code, CmdOrigin origin, bool read_only);

// The runner's state between the pieces and rows of a run, and from one run to the next.
struct CmdRunState {
    // The text of the last command taken from a row ("=" repeats it, "?" shows it again).
    std::string last_command;
    // The result code of the command being run: 0, a negative ErrorCode or a program's code.
    int16_t cmd_rc = 0;
    // Set while a run has started a program, so the run takes the screen back at its end.
    int16_t cmd_program_ran = 0;
    // Set when a command window or an interactive shell ran during a run: the run re-reads
    // the listing at its end, since the program may have changed any file.
    int16_t cmd_listing_stale = 0;
    // The OS/2 code of why no internal path names the file of the piece just given to
    // cmd_run_external (0 when one does): the piece never ran, and its row tells why.
    uint16_t unnamed_rc = 0;
    // Who gave that piece's result, and whether the target its failed COPY refused is a
    // read-only file.
    CmdOrigin piece_origin = CmdOrigin::PROGRAM;
    bool piece_target_read_only = false;
    // Whether that piece was a COPY, whose refusal is about its target, never its source.
    bool piece_was_copy = false;
};
extern CmdRunState cmd_state;

// Puts the runner's state back to its start.
void cmd_run_reset_state();

// The command sheet's one way up to the program above it (app_install_ops fills it in);
// each entry is null until then, and the command that needs it does without.
struct CmdOps {
    // Reads the profile again (RF), forced; 0 when every line was accepted.
    int (*read_profile)();
};
extern CmdOps cmd_ops;

// Connects the runner to the main menu (Display PF Keys, the Files menu's Sort item), the
// shell and the find command.
void cmd_install();
