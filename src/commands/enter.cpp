// The Enter key: run what was typed, enter a directory, or apply a file's Enter rule; and
// the runs the list asks for.
#include "commands/enter.h"

#include "archive/archive.h"
#include "commands/cmdrun.h"
#include "commands/cmdtable.h"
#include "commands/dirop.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "filelist/wild.h"
#include "platform/dos.h"

#include <string>

namespace {

// The cursor row's command := `text`, and the row shows it.
void store_cursor_row(FileEntry *cursor, std::string_view text)
{
    list_set_command(cursor, std::string(text).c_str());
    list_build_row(0, list_view.row, cursor);
}

// Runs the rows; a run that changed the list takes its tags and commands.
ListCode run_rows()
{
    if (cmd_run_rows() & CMD_LIST_CHANGED) {
        list_clear_commands(1, 1);
        return ListCode::REDRAW;
    }
    return ListCode::SYNC;
}

} // namespace

const ExecuteRule *cmd_enter_rule(const FileEntry *entry)
{
    for (const ExecuteRule &rule : pf.execute_rules[cmd_list_mode()])
        if (wild_match(entry->name, rule.pattern.c_str()) != 0)
            return &rule;
    return nullptr;
}

ListCode cmd_enter(FileEntry *cursor, std::string_view typed, bool edited)
{
    if (edited && cursor) {
        store_cursor_row(cursor, typed);
        list_main.typed_pending = 1;
    }
    if (list_main.typed_pending)
        return run_rows();
    FileEntry *entry = cursor;
    if (!entry || !entry->name || entry->mark == MARK_REMOVED || entry_list.live < 1)
        return run_rows();
    if (entry->attr & FILE_DIRECTORY) {
        if (entry_list.mode != LIST_MODE_DIRECTORY)
            return arc_enter_dir(entry);
        const char *path = entry_path(entry, entry->name);
        if (!path[0]) {
            // Deeper than a path can be: shown all the same, so the user sees which.
            std::string whole = spec_dir_of(entry->spec_index);
            if (!whole.empty() && whole.back() != '\\')
                whole += '\\';
            dir_not_found((whole + entry->name).c_str(), ERROR_FILENAME_EXCED_RANGE);
            return ListCode::NONE;
        }
        if (dir_op_path(DIR_CD, path) != 0) {
            dir_not_found(path, dir_last_error());
            return ListCode::NONE;
        }
        return ListCode::SYNC;
    }
    if (const ExecuteRule *rule = cmd_enter_rule(entry)) {
        // A rule longer than the edit field is cut to it.
        std::string_view command = rule->command;
        store_cursor_row(entry, command.substr(0, EDIT_MAX));
    }
    return run_rows();
}

ListCode cmd_run(FileEntry *cursor, std::string_view text)
{
    if (!text.empty() && cursor)
        store_cursor_row(cursor, text);
    return run_rows();
}
