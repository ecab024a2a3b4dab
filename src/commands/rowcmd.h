// A row's command taken apart once: its function-key references expanded and the line split
// into pieces at the line-end character (cmd_parse_row), then each piece, once substituted,
// classified by what runs it (cmd_classify) so that the runner and the command window never
// look at its words again.
#pragma once

#include "base/errtext.h"
#include "commands/cmdtable.h"
#include "commands/subst.h"

#include <cstdint>
#include <string>
#include <vector>

// Bound on function-key expansions of one line: a key that refers to itself, directly or
// through other keys, stops there with ERR_UNDEFINED_FKEY.
constexpr int CMD_EXPAND_LIMIT = 64;

// A direct start passes at most this many words (the program and its arguments).
constexpr size_t CMD_PROGRAM_WORDS = 30;

// A row's command line, ready to run piece by piece.
struct RowCommand {
    // The text with every function-key reference (/F5, /FS12, /FC1, /FA3 at the start of a
    // word) replaced by its definition in the list's mode; after a failed reference, the
    // text expanded before it.
    std::string line;
    // The line split at the line-end character, each piece's leading blanks dropped. Empty
    // and blank pieces ("a~~b", a trailing "~") stay in place: they are no command, and the
    // runner passes over them.
    std::vector<std::string> pieces;
    // ERR_NONE, ERR_FKEY_RANGE for a key number outside 1..12, ERR_UNDEFINED_FKEY for an
    // empty slot or too many expansions, ERR_COMMAND_UNAVAILABLE for an empty text (which
    // then has no pieces).
    ErrorCode expand_rc = ERR_NONE;
};

// Expands and splits a row's command text, once per row.
RowCommand cmd_parse_row(const std::string &text);

// What runs a substituted piece.
enum class PieceKind {
    DRIVE,   // "X:": the drive change
    CHDIR,   // CD or CHDIR and a directory
    BUILTIN, // a built-in command of the program
    PROGRAM, // a first word ending in .COM or .EXE: started directly with its words
    SHELL,   // anything else: the command processor as `COMSPEC -c text`
};

// A piece after substitution and what runs it.
struct CmdPiece {
    std::string text;               // the command as it runs
    PieceKind kind = PieceKind::SHELL;
    std::vector<std::string> words; // PROGRAM: the program and its arguments
    std::string args;               // CHDIR: the directory; BUILTIN: the text after its name
    BuiltinOp builtin = nullptr;    // BUILTIN: its operation
    bool copy = false;              // BUILTIN: the command is COPY
    int drive = 0;                  // DRIVE: 0 = A (out of 0..25 for no drive letter)
};

// Classifies `text` (substituted for `target`, as subst_last_target() tells). A piece bound
// for the command processor is a PROGRAM or SHELL piece; one the program runs itself is the
// drive change, CD/CHDIR, or an enabled built-in command by its first word (double quotes
// honoured), and otherwise a PROGRAM or SHELL piece too.
CmdPiece cmd_classify(std::string text, SubstTarget target);

// Runs a DRIVE, CHDIR or BUILTIN piece. Returns 0, ERR_BAD_DRIVE, ERR_CHANGE_DIR, or the
// built-in command's result (0 or a negative ErrorCode, or an error number of the library).
[[nodiscard]] int cmd_run_own(const CmdPiece &piece);
