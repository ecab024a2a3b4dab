// One reset for the state of every command-sheet module.
#include "commands/commands_state.h"

#include "commands/cmdrun.h"
#include "commands/dirop.h"
#include "commands/history.h"
#include "commands/listops.h"
#include "commands/pfkeys.h"
#include "commands/shell.h"
#include "commands/subst.h"

void commands_reset_state()
{
    cmd_run_reset_state();
    pf_reset_state();
    subst_reset_state();
    history_reset_state();
    dir_reset_state();
    listops_reset_state();
    shell_reset_state();
}
