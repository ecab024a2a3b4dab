// The directory operations MD, CD and RD of the command column, the Enter key, BD and the
// tree window.
#pragma once

#include "base/errtext.h"

#include <cstdint>

enum DirOp { DIR_MD, DIR_CD, DIR_RD };

// Runs `op` on the first word of `text`. Returns 0, or ERR_MAKE_DIR, ERR_CHANGE_DIR,
// ERR_REMOVE_DIR, ERR_INVALID_COMMAND for an unknown `op`.
[[nodiscard]] int dir_op(int op, const char *text);

// The OS/2 code of the last failed operation (3 when it named nothing, 206 for a path too
// long, 5 for access denied ...), 0 after a success.
uint16_t dir_last_error();

// Forgets the last failure.
void dir_reset_state();

// The same on a whole path, blanks included (the Enter key and BD pass the name as it
// stands, since long names may hold blanks).
[[nodiscard]] int dir_op_path(int op, const char *path);

// Shows why a directory could not be entered: the message box "Path <path> not found",
// or for another OS/2 code `rc` "Path <path>: " with the C library's text for it. The path
// loses its start as far as the box needs.
void dir_not_found(const char *path, uint16_t rc = 3);
