// The words the program runs itself instead of handing them to the command processor: the
// drive change "X:", CD and CHDIR, and the built-in command table (unless disabled). One
// place, shared by substitution (which quotes file names for the target) and the runner.
#pragma once

#include <string>

// True when `word` (the first word of a command) is run by the program itself: a drive
// change (a letter and ":"), CD or CHDIR (never disabled), or a built-in command name not
// disabled by a DISABLE line. Compared without regard to case.
bool cmd_is_builtin(const std::string &word);

// The first word of `command`: from its first non-blank up to the next blank or the end.
std::string cmd_first_word(const std::string &command);
