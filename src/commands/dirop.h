// The directory operations MD, CD and RD of the command column, the Enter key, BD and the
// tree window.
#pragma once

enum DirOp { DIR_MD, DIR_CD, DIR_RD };

// Runs `op` on the first word of `text`. Returns 0, or -26 (MD), -28 (CD), -27 (RD).
int dir_op(int op, const char *text);

// The same on a whole path, blanks included (the Enter key and BD pass the name as it
// stands, since long names may hold blanks).
int dir_op_path(int op, const char *path);

// Shows the message box "Path <path> not found" (the path cut to 65 characters).
void dir_not_found(const char *path);
