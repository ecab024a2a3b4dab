// The make-directory dialog: asks for a name, makes the directory in the listed directory
// (or where a full path names), reads the listing again and puts the cursor on the new
// directory.
#include "fileops/fileops.h"

#include "base/errtext.h"
#include "base/path.h"
#include "base/start.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "fileops/fop_internal.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "screen/mouse.h"
#include "screen/prompt.h"

#include <cerrno>
#include <cstring>
#include <string>

// The answer as a path: a quoted answer loses its quotes, a relative one is taken in the
// listed directory (not the current directory of the commands, which may be elsewhere).
static uint16_t new_dir_path(const char *answer, char *full)
{
    char name[PATH_BUF];
    if (answer[0] == FOP_QUOTE)
        fop_word(1, answer, name);
    else
        copy_bounded(sizeof name, answer, name);
    if (!name[0])
        return ERROR_PATH_NOT_FOUND;
    std::string path = name;
    if (!(name[0] && name[1] == ':') && name[0] != '\\') {
        std::string dir = start_state.listed_dir;
        if (!dir.empty() && dir.back() != '\\')
            dir += '\\';
        path = dir + name;
    }
    return dos_full_path(path.c_str(), full, PATH_BUF);
}

int16_t fop_mkdir_dialog()
{
    if (fop_refuse_in_archive())
        return 0;
    char answer[ASK_TEXT_MAX + 1] = "";
    mouse_hide();
    int key = ask_text(" Enter the new directory's name:", " Make Directory ", answer);
    mouse_show();
    if (key == 27 || !answer[0])
        return static_cast<int16_t>(key);

    char full[PATH_BUF] = "";
    uint16_t rc = new_dir_path(answer, full);
    uint16_t attr = 0;
    // The system refuses a name that exists as it refuses access; the user is told which.
    bool exists = rc == 0 && dos_q_file_mode(full, &attr) == 0;
    if (rc == 0 && !exists)
        rc = dos_mk_dir(full);
    if (rc != 0 || exists) {
        std::string text = std::string(err_text(ERR_MAKE_DIR)) + ": " +
                           fop_fit(full[0] ? full : answer, 50) + " (" +
                           (exists ? crt_strerror(EEXIST) : dos_error_text(rc)) + ")";
        fop_box(text.c_str());
        return FOP_LIST_SYNC;
    }
    // A directory made in the listed one shows at once, with the cursor on it.
    char parent[PATH_BUF];
    dir_of(full, parent);
    if (std::strlen(parent) == 2)
        std::strcat(parent, "\\");
    if (utext_icmp(parent, start_state.listed_dir) == 0) {
        // A listing of found files goes back to the directory, where the new one is.
        scan_listing(scan_state.find_listing ? SCAN_SORT | SCAN_RESET_SPEC : SCAN_SORT);
        copy_bounded(sizeof list_main.goto_name, name_of(full), list_main.goto_name);
    }
    return FOP_LIST_SYNC;
}
