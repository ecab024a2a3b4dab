// How the command sheet plugs into the list view: the Enter key and running rows, directory
// changes, the directory history and the function-key label line.
#pragma once

// Fills the list view's operations with the command sheet's own.
void cmd_install_list_ops();

// Drops a message waiting for the message line.
void listops_reset_state();

// Shows `text` on the message line (the row of the function-key labels) from the list's next
// wait for a key on, until the next key is read; the labels come back after it (a modifier
// let go meanwhile does not take the message down).
void cmd_line_message(const char *text);
