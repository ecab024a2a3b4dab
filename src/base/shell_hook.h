// The interactive shell as the lower layers reach it: the file operations' disk-full prompt
// offers a shell without including the command module, which installs the operation here.
#pragma once

struct ShellHooks {
    // Runs an interactive shell on the handed-over screen and takes the screen back.
    // Returns 0, or the C library's error number when the shell could not be started.
    int (*interactive)();
};
extern ShellHooks shell_hooks;

// Runs the installed interactive shell. Returns its result, or -11 ("Command Unavailable")
// while none is installed.
int shell_hook_interactive();
