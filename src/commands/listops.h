// How the command sheet plugs into the list view: storing and running rows, directory
// changes, the directory history and the function-key label line.
#pragma once

// Fills the list view's operations with the command sheet's own.
void cmd_install_list_ops();
