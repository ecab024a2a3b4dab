// The installed interactive shell, for callers below the command module.
#include "base/shell_hook.h"

ShellHooks shell_hooks = {};

int shell_hook_interactive()
{
    return shell_hooks.interactive ? shell_hooks.interactive() : -11;
}
