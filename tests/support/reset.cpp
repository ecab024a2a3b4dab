/*
 * Calls the reset function of one module after another, starting with the platform and ending with
 * the application, so that a test inherits no global state from the one before it in the same
 * process.
 */
#include "support/reset.h"

#include "app/app.h"
#include "archive/archive.h"
#include "base/start.h"
#include "commands/commands_state.h"
#include "diskinfo/space.h"
#include "filelist/filelist_state.h"
#include "fileops/fileops.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "screen/screen_state.h"
#include "tree/tree.h"

void test_reset_all()
{
    // The platform first: the headless reset then points its data directories at none.
    dos_reset_state();
    headless_reset();
    base_reset_state();
    screen_reset_state();
    filelist_reset_state();
    diskinfo_reset_state();
    tree_reset_state();
    fileops_reset_state();
    archive_reset_state();
    commands_reset_state();
    app_reset_state();
}
