// The Enter key: run what was typed, enter a directory, or apply a file's Enter rule.
#include "commands/enter.h"

#include "archive/archive.h"
#include "commands/dirop.h"
#include "commands/pfkeys.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "filelist/wild.h"
#include "platform/dos.h"

#include <cstdlib>
#include <cstring>
#include <string>

void cmd_store_row(FileEntry *entry, const char *text)
{
    if (!entry)
        return;
    size_t len = text ? strnlen(text, ENTRY_COMMAND_MAX) : 0;
    size_t from = 0;
    while (from < len && text[from] == ' ')
        ++from;
    while (len > from && text[len - 1] == ' ')
        --len;
    std::free(entry->command);
    entry->command = nullptr;
    if (len == from)
        return;
    char copy[ENTRY_COMMAND_MAX + 1];
    std::memcpy(copy, text + from, len - from);
    copy[len - from] = '\0';
    entry->command = entry_copy_text(copy);
}

ListCode cmd_enter_key()
{
    list_store_edit();
    if (typed_pending)
        return ListCode::RUN;
    FileEntry *entry = list_seek(0, static_cast<int32_t>(list_view.top + list_view.row - 1));
    if (!entry || !entry->name || entry->mark == MARK_REMOVED || entry_list.live < 1)
        return ListCode::RUN;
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
    int mode = entry_list.mode >= 0 && entry_list.mode < PF_MODES ? entry_list.mode : 0;
    for (const ExecuteRule &rule : execute_rules[mode]) {
        if (wild_match(entry->name, rule.pattern.c_str()) == 0)
            continue;
        // A rule longer than the edit buffer is cut to it.
        std::memset(edit_buffer, ' ', EDIT_MAX);
        size_t n = rule.command.size() < static_cast<size_t>(EDIT_MAX)
                       ? rule.command.size() : static_cast<size_t>(EDIT_MAX);
        std::memcpy(edit_buffer, rule.command.data(), n);
        edit_buffer[EDIT_MAX] = '\0';
        return ListCode::STORE_RUN;
    }
    return ListCode::RUN;
}
