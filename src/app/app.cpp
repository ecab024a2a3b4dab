// Entry of the program: start-up steps, the main loop and the end of the process.
#include "app/app.h"

#include "app/cmdline.h"
#include "app/config.h"
#include "app/profile.h"
#include "app/start.h"
#include "app/startup.h"
#include "app/usage.h"
#include "archive/archive.h"
#include "commands/cmdrun.h"
#include "commands/dirop.h"
#include "commands/listops.h"
#include "commands/pfkeys.h"
#include "filelist/entry.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "fileops/fileops.h"
#include "platform/cache.h"
#include "platform/dos.h"
#include "screen/dialogs.h"
#include "screen/message.h"
#include "tree/tree.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// app_init, the start-up sequence in its fixed order, is in startup.cpp.

int app_write_cd_file()
{
    if (cmdline.cmdline_cd_file.empty())
        return 0;
    std::string host;
    int rc = dos_host_path(start_state.listed_dir, host) != 0 ? ENOENT : 0;
    // The file is replaced whole, so a shell reading it never sees half a path.
    if (rc == 0)
        rc = dos_host_replace_file(cmdline.cmdline_cd_file.c_str(), host);
    if (rc != 0)
        dos_printf("mervo: the listed directory could not be written to %s: %s\n",
                   app_printable(cmdline.cmdline_cd_file.c_str()).c_str(), crt_strerror(rc));
    return rc;
}

void app_exit(int restore_start)
{
    if (restore_start) {
        static_cast<void>(scan_select_drive(start_state.start_drive)); // the program ends either way
        // The start directory may be gone by now; the program ends either way.
        static_cast<void>(dos_ch_dir(start_state.start_dir));
    }
    app_screen_release(restore_start);
    if (!restore_start)
        static_cast<void>(app_write_cd_file()); // It printed why it failed; the program ends.
    list_free();
    std::fflush(stdout);
    std::exit(0);
}

static void exit_program(int restore_start)
{
    app_exit(restore_start);
}

static int read_profile_again()
{
    return prof_read(PROF_FORCE, 0, nullptr);
}

static void read_own_profile()
{
    static_cast<void>(prof_read(0, 0, nullptr)); // Its warnings are reported as it reads.
}

// dir_op_path goes into tree_ops as it is, so the tree's operation numbers reach it untranslated;
// differing values would run the wrong operation.
static_assert(TREE_OP_MD == DIR_MD && TREE_OP_CD == DIR_CD && TREE_OP_RD == DIR_RD);

void app_reset_state()
{
    cmdline_reset_state();
    cnf_reset_state();
    prof_reset_state();
    startup_reset_state();
}

void app_install_ops()
{
    cmd_install_list_ops();
    cmd_ops.read_profile = read_profile_again;
    tree_install_list_ops();
    arc_install_list_ops();
    tree_ops.dir_op = dir_op_path;
    list_install_video_ops();
    list_ops.exit = exit_program;
    list_ops.line_message = cmd_line_message;
    scan_ops.read_profile = read_own_profile;
    fop_ops.flush_mode = [] { return pf.flush_mode; };
    fop_ops.set_command = [](const char *text) { cmd_state.last_command = text; };
    dialog_ops = {.save = cnf_save, .reload = cnf_load};
    dialog_install_menu_ops();
}

int app_main(int argc, char **argv)
{
    // Zero is a final result too: only a negative value lets start-up go on.
    if (int rc = app_long_options(argc, argv); rc >= 0) {
        std::fflush(stdout);
        return rc;
    }
    if (int rc = app_init(argc, argv)) {
        std::fflush(stdout);
        return rc;
    }
    // No return follows: the process ends in app_exit, which the loop reaches through
    // list_ops.exit.
    list_main_loop();
}
