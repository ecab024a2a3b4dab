// The FIND command, the Files menu's find item and the dollar substitution of the search
// text for the cursor row's file.
#include "commands/findcmd.h"

#include "archive/archive.h"
#include "base/errtext.h"
#include "commands/subst.h"
#include "filelist/entry.h"
#include "filelist/find.h"
#include "filelist/listview.h"
#include "filelist/view.h"
#include "screen/color.h"
#include "screen/mainmenu.h"
#include "screen/message.h"

#include <cstring>

namespace {

// $N, $E, $F, $P, $D and the others name the cursor row's file; a text without "$" is left
// as typed.
int substitute(std::string &text)
{
    if (text.find('$') == std::string::npos)
        return 0;
    const FileEntry *entry = list_seek(0, static_cast<int32_t>(list_view.top + list_view.row - 1));
    std::string name = entry && entry->name ? entry->name : "";
    std::string directory = entry ? spec_dir_of(entry->spec_index) : "";
    std::string path = name.empty() ? "" : entry_path(entry, entry->name);
    const bool archive_mode = list_in_archive();
    std::string archive = archive_mode ? std::string(arc.arc_file, strnlen(arc.arc_file, sizeof arc.arc_file)) : "";
    char drive = !archive_mode && directory.size() >= 2 && directory[1] == ':' ? directory[0] : 0;
    int rc = subst_dollar(text, name, archive, directory, path, drive, SubstTarget::BUILTIN);
    return rc < 0 ? rc : 0;
}

// The Files menu's item: a find that changed the list or the directory closes the menus;
// a search that found nothing says so and leaves the menu open.
int16_t find_menu_op(int16_t &close_flag)
{
    list_store_edit();
    int rc = find_files(nullptr);
    switch (rc) {
    case FIND_IN_LIST:
    case FIND_LISTING:
        close_flag = 0;
        return main_menu_code(ListCode::TOP);
    case FIND_CHANGED_DIR:
        // The main loop lists the new directory and puts the cursor on the file.
        close_flag = 0;
        return main_menu_code(ListCode::SYNC);
    default:
        break;
    }
    if (rc < 0)
        if (const char *text = err_text(rc))
            msg_box(3, CLR_MESSAGES, CLR_SHADOW, text);
    return 27;
}

}  // namespace

int cmd_find_run(const std::string &args)
{
    if (args.empty() || args[0] != '=')
        return find_files(nullptr);
    std::string name = args.substr(1);
    size_t end = name.find_last_not_of(" \t");
    name.erase(end == std::string::npos ? 0 : end + 1);
    if (name.empty())
        return ERR_ILLEGAL_ARGUMENT;
    return find_files(name.c_str());
}

void cmd_find_install()
{
    find_ops.substitute = substitute;
    main_menu_ops.find = find_menu_op;
}
