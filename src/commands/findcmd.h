// The FIND command and the Files menu's "  Find File(s)  ": the disk search of the file list
// with the search text substituted for the cursor row's file.
#pragma once

#include <string>

// Runs FIND with the text after the command's name: none opens the " Find File " dialog,
// "=" and a name (trailing blanks removed) searches for the name. Returns the search's
// result (find_files), or ERR_ILLEGAL_ARGUMENT for an empty name after "=".
[[nodiscard]] int cmd_find_run(const std::string &args);

// Installs the search's substitution hook and the Files menu's find operation.
void cmd_find_install();
