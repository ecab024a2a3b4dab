// The command sheet's state as a whole: one reset for every module of the folder.
#pragma once

// Puts the state of every command-sheet module back to its start: the runner, the function
// keys, Enter rules and label line, substitution, the history depth, the directory
// operations, the message line and the shell. The operation tables (cmd_ops, pf_line_ops)
// stay as they are. Never called while a run is in progress.
void commands_reset_state();
