// The one command table (internal commands first, in their search order, then the
// built-in commands) with the internal commands of the list, the positioning commands and
// the drive and directory changes typed as commands.
#include "commands/cmdtable.h"

#include "base/errtext.h"
#include "archive/archive.h"
#include "base/path.h"
#include "base/settings.h"
#include "base/start.h"
#include "commands/cmdrun.h"
#include "commands/cmdwindow.h"
#include "commands/dirop.h"
#include "commands/findcmd.h"
#include "commands/history.h"
#include "commands/listops.h"
#include "commands/pfkeys.h"
#include "commands/pfshow.h"
#include "commands/session.h"
#include "commands/shell.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/path.h"
#include "filelist/scan.h"
#include "filelist/sort.h"
#include "fileops/attr.h"
#include "fileops/fileops.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "screen/screen.h"
#include "tree/tree.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// What a command gets: the row, its entry, the whole piece and the text after the name
// (for a built-in command, after the first word and its blanks).
struct CmdCall {
    int32_t index;
    FileEntry *entry;
    std::string &piece;
    std::string args;
    bool was_tagged;  // the entry was tagged before running it untagged it
};

enum class CmdKind { INTERNAL, BUILTIN };

// An internal command gets its call and returns result flags; a built-in command gets the
// text after its first word and the blanks that follow, and returns 0 or an ErrorCode.
struct CmdEntry {
    const char *name;
    CmdKind kind;
    int (*run)(CmdCall &call);
    BuiltinOp builtin;
};

// An internal command that failed: the code goes into its row and into cmd_rc.
int fail(CmdCall &c, int code, int flags)
{
    cmd_state.cmd_rc = static_cast<int16_t>(code);
    cmd_report(code, c.index, c.entry);
    return flags;
}

// A and UD: a negated ErrorCode is reported with its text, a C library error number with
// the library's text (a file whose attribute or date could not be written).
int file_change_result(CmdCall &c, int rc)
{
    if (rc < 0)
        return fail(c, rc, CMD_DONE);
    if (rc > 0) {
        cmd_state.cmd_rc = static_cast<int16_t>(rc);
        char line[160];
        std::snprintf(line, sizeof line, "*rc=%d %s", rc, crt_strerror(rc));
        cmd_show_row(c.index, line, c.entry);
    }
    return CMD_DONE;
}
int cmd_attr(CmdCall &c) { return file_change_result(c, attr_command(c.index, c.entry, c.piece.c_str())); }
int cmd_update_date(CmdCall &c)
{
    return file_change_result(c, date_command(c.index, c.entry, c.piece.c_str()));
}

int cmd_add_spec(CmdCall &c)
{
    if (entry_list.mode != LIST_MODE_DIRECTORY)
        return fail(c, ERR_COMMAND_UNAVAILABLE, CMD_STOP);
    int16_t before = spec_count();
    int16_t at = spec_add(1, c.args.c_str());
    int32_t first = entry_list.last + 1;
    int32_t added = spec_count() > before ? scan_append_spec(at) : 0;
    // The entries may have moved as the list grew.
    c.entry = list_seek(0, c.index);
    // Names that lie past the limit are not a success: none of them could be listed.
    if (added <= 0)
        return fail(c, scan_state.limit_reached ? ERR_ENTRIES_LIMIT : ERR_ILLEGAL_ARGUMENT,
                    CMD_STOP);
    if (!FAT_BUILD)
        list_layout(scan_state.longest_name < 30 ? scan_state.longest_name : 30);
    list_view.top = list_view.fill = first;
    list_view.row = 1;
    return CMD_LIST_CHANGED | CMD_STOP;
}

// ARC, ZIP, LZH, ZOO and EXP: the row's file listed as an archive of the kind named, or
// for EXP of the kind its extension (or its first bytes) names. The command's whole piece
// is the request ("/EXP=SUB" enters a subdirectory of the level listed).
int list_archive(CmdCall &c, int kind)
{
    int rc = arc_command(kind, c.entry, c.piece.c_str());
    if (rc < 0)
        return fail(c, rc, CMD_STOP);
    return CMD_LIST_CHANGED | CMD_STOP;
}
int cmd_arc(CmdCall &c) { return list_archive(c, LIST_MODE_ARC); }
int cmd_zip(CmdCall &c) { return list_archive(c, LIST_MODE_ZIP); }
int cmd_lzh(CmdCall &c) { return list_archive(c, LIST_MODE_LZH); }
int cmd_zoo(CmdCall &c) { return list_archive(c, LIST_MODE_ZOO); }
int cmd_exp(CmdCall &c) { return list_archive(c, 0); }

int cmd_find(CmdCall &c)
{
    int rc = cmd_find_run(c.args);
    if (rc < 0)
        return fail(c, rc, CMD_STOP);
    return rc;
}

int cmd_back(CmdCall &c)
{
    if (int rc = history_back())
        return fail(c, rc, CMD_DONE);
    list_main.back_pending = 1;
    return CMD_STOP | CMD_SPARE;
}

// Both end the program; END goes back to the start directory first.
int cmd_cancel(CmdCall &)
{
    if (list_ops.exit)
        list_ops.exit(0);
    return CMD_STOP;
}
int cmd_end(CmdCall &)
{
    if (list_ops.exit)
        list_ops.exit(1);
    return CMD_STOP;
}

// START: the row's program in a session of its own; the run goes on without waiting.
int cmd_start(CmdCall &c)
{
    if (int rc = session_command(c.piece, c.entry))
        return fail(c, rc, CMD_STOP);
    return CMD_DONE;
}

// EXE: the command window, its line started with the row's program name.
int cmd_exe(CmdCall &c)
{
    int r = cmd_window(c.entry && c.entry->name ? c.entry->name : "");
    if (r < 0)
        return fail(c, r, CMD_STOP);
    return r;
}

int cmd_clear(CmdCall &)
{
    list_clear_commands(1, 1);
    return CMD_STOP;
}

int cmd_dspf(CmdCall &)
{
    int middle = scr.rows / 2;
    pf_show_table(cmd_list_mode(), list_view.row <= middle ? middle : 2);
    return CMD_DONE;
}

// OUT: the programs' output on the terminal's own screen until a key is pressed.
int cmd_output(CmdCall &)
{
    shell_show_output();
    return CMD_DONE;
}

// MENU: the main menu, opened by the list once the run is over.
int cmd_menu(CmdCall &)
{
    list_main.list_menu_wanted = 1;
    return CMD_STOP;
}

// HIDDEN: hidden files (on Linux the names that start with ".") shown or left out of the
// listings from now on; the directory is read again and the message line tells which.
int cmd_hidden(CmdCall &)
{
    settings.dir_attr ^= FILE_HIDDEN;
    // An archive's members are no directory search: its listing stays, the next one counts.
    if (entry_list.mode == LIST_MODE_DIRECTORY)
        scan_listing(scan_state.find_listing ? SCAN_SORT | SCAN_RESET_SPEC : SCAN_SORT);
    cmd_line_message(settings.dir_attr & FILE_HIDDEN ? "Hidden files are shown."
                                                     : "Hidden files are not shown.");
    return CMD_LIST_CHANGED | CMD_STOP;
}

// The files a dialog command is for, as the Files menu chooses them: the tagged files when
// any are tagged (the row runs for one of them when it has no command of its own), else the
// row's own file and every other row that runs the same command (typed into several rows,
// or "="), which are tagged and their commands taken so that the dialog runs once for all.
// An untagged row that only holds the run's command, as a function key leaves in the cursor
// row, is not among the tagged files: the dialog says "all tagged files" and acts on those.
// Sets *row_too when the row's own file is one of them; returns how many there are.
int32_t gather_dialog_files(const CmdCall &c, bool *row_too)
{
    EntryList &l = entry_list;
    bool row_tagged = c.was_tagged;
    bool tags = row_tagged;
    for (int32_t i = 1; l.entries && i <= l.last && !tags; ++i)
        tags = i != c.index && l.entries[i].name && l.entries[i].mark == MARK_TAGGED;
    *row_too = !tags || row_tagged;
    int32_t count = *row_too ? 1 : 0;
    for (int32_t i = 1; l.entries && i <= l.last; ++i) {
        FileEntry &e = l.entries[i];
        if (i == c.index || !e.name || e.mark == MARK_REMOVED)
            continue;
        const char *cmd = e.command;
        bool same = cmd && (cmd[0] == '=' ||
                            (cmd[0] != '*' && cmd[0] != '?' && cmd == cmd_state.last_command));
        if (e.mark != MARK_TAGGED && (tags || !same))
            continue;
        e.mark = MARK_TAGGED;
        std::free(e.command);
        e.command = nullptr;
        ++count;
    }
    return count;
}

// Puts the list cursor on entry `index`, the view moved only when the entry is out of it.
void cursor_to(int32_t index)
{
    if (index < list_view.top || index >= list_view.top + video.list_rows) {
        list_view.row = static_cast<int16_t>(video.list_rows / 2 + 1);
        list_view.top = index - video.list_rows / 2;
        if (list_view.top < 1) {
            list_view.top = 1;
            list_view.row = static_cast<int16_t>(index);
        }
    } else {
        list_view.row = static_cast<int16_t>(index - list_view.top + 1);
    }
}

// COPY, MOVE and ERASE: the Files menu's dialog opened once for the files of the run, for
// the row's file alone as "Current File", else for all of them as the tagged files. The
// dialog shows its failures itself and the run ends with it (the list may have changed).
int file_dialog(CmdCall &c, int16_t (*dialog)())
{
    if (!c.entry || entry_list.mode != LIST_MODE_DIRECTORY) {
        // The dialog says why it does nothing here.
        dialog();
        return CMD_LIST_CHANGED | CMD_STOP;
    }
    bool row_too = true;
    int32_t count = gather_dialog_files(c, &row_too);
    bool current = count == 1 && row_too;
    if (current) {
        cursor_to(c.index);
    } else {
        if (row_too)
            c.entry->mark = MARK_TAGGED;
        std::free(c.entry->command);
        c.entry->command = nullptr;
    }
    fop.fop_files_preset = current ? 1 : 2;
    dialog();
    fop.fop_files_preset = 0;
    // The list is drawn again from the top of its view.
    list_view.fill = list_view.top;
    return CMD_LIST_CHANGED | CMD_STOP;
}
int cmd_copy_dialog(CmdCall &c) { return file_dialog(c, fop_copy_dialog); }
int cmd_move_dialog(CmdCall &c) { return file_dialog(c, fop_move_dialog); }
int cmd_erase_dialog(CmdCall &c) { return file_dialog(c, fop_erase_dialog); }

// MKDIR: the make-directory dialog, once for the whole run.
int cmd_mkdir_dialog(CmdCall &)
{
    static_cast<void>(fop_mkdir_dialog()); // the dialog shows its own errors
    list_view.fill = list_view.top;
    return CMD_LIST_CHANGED | CMD_STOP;
}

int cmd_reread(CmdCall &c)
{
    char how = c.piece.size() > 3 ? c.piece[3] : '\0';
    if (how == '=') {
        char text[PATH_BUF], cur[PATH_BUF], dir[PATH_BUF], name[PATH_BUF];
        copy_bounded(sizeof text, c.piece.c_str() + 4, text);
        int rc = path_split(text, cur, dir, name);
        if (rc == PATH_SPLIT_NO_MATCH)
            return fail(c, ERR_SOURCE_NOT_FOUND, CMD_NEXT_ROW);
        if (rc != PATH_SPLIT_OK)
            return fail(c, ERR_BAD_DRIVE, CMD_NEXT_ROW);
        if (utext_icmp(dir, start_state.listed_dir) != 0) {
            if (dir_op_path(DIR_CD, dir) != 0)
                return fail(c, ERR_CHANGE_DIR, CMD_NEXT_ROW);
            scan_sync_dir(0);
            history_push(start_state.listed_dir);
        }
        spec_add(0, text);
    }
    if (entry_store.spec_head)
        entry_store.spec_head->kind = 0;
    scan_listing(how == '*' || scan_state.find_listing ? SCAN_SORT | SCAN_RESET_SPEC : SCAN_SORT);
    return CMD_LIST_CHANGED | CMD_STOP;
}

// The tree window's results (2, 34) are the flags of a plain stop and of a changed directory.
int cmd_tree(CmdCall &) { return tree_command(); }
int cmd_rtree(CmdCall &) { return tree_rescan_command(); }
static_assert(TREE_UNCHANGED == CMD_STOP && TREE_CHANGED == (CMD_STOP | CMD_SPARE));

int cmd_reset(CmdCall &)
{
    static_cast<void>(scan_select_drive(start_state.cur_drive)); // if gone, the current one stays
    static_cast<void>(dos_ch_dir(start_state.listed_dir)); // if gone, the list follows the current
    return CMD_DONE;
}

int cmd_reread_profile(CmdCall &)
{
    if (cmd_ops.read_profile && cmd_ops.read_profile() == 0) {
        pf.pf_set_shown = PF_SET_REFRESH;
        pf_label_line(1, cmd_list_mode());
    }
    return CMD_DONE;
}

int cmd_set(CmdCall &c)
{
    // The definition comes from the whole command text, not from the piece: a definition
    // may hold the line-end character itself.
    size_t at = cmd_state.last_command.find_first_of(" \t");
    std::string value = at == std::string::npos ? "" : cmd_state.last_command.substr(at);
    size_t from = value.find_first_not_of(" \t");
    value.erase(0, from == std::string::npos ? value.size() : from);
    if (value.empty() || pf_define(cmd_list_mode(), value.c_str()) != 0)
        return fail(c, ERR_BAD_FORMAT, CMD_NEXT_ROW);
    pf.pf_set_shown = PF_SET_REFRESH;
    pf_label_line(1, cmd_list_mode());
    return CMD_NEXT_ROW;
}

int cmd_sort(CmdCall &c)
{
    char key = c.piece.size() > 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(c.piece[2])))
                                  : '\0';
    char order = c.piece.size() > 3 ? c.piece[3] : '\0';
    if (int rc = sort_list(key, order))
        return fail(c, rc, CMD_NEXT_ROW);
    // The removed entries sorted to the end drop out of the list.
    entry_list.last = entry_list.live;
    list_view_home();
    return CMD_LIST_CHANGED | CMD_STOP;
}

// Built-in directory commands: the first word of the rest, double quotes honoured.
int16_t dir_command(const char *text, int op)
{
    size_t pos = 0;
    std::string path = cmd_take_word(text, &pos);
    return static_cast<int16_t>(dir_op_path(op, path.c_str()));
}
int16_t builtin_md(const char *text) { return dir_command(text, DIR_MD); }
int16_t builtin_rd(const char *text) { return dir_command(text, DIR_RD); }
int16_t builtin_cd(const char *text) { return dir_command(text, DIR_CD); }
// DOS: the interactive shell; the run takes the screen back at its end.
int16_t builtin_dos(const char *)
{
    cmd_state.cmd_listing_stale = 1;
    return static_cast<int16_t>(shell_interactive());
}

// The file operations' commands, through calls of this file so that the table's checks
// can see at compile time that every row has its operation.
int16_t builtin_copy(const char *text) { return fop_copy_command(text); }
int16_t builtin_rename(const char *text) { return fop_rename_command(text); }
int16_t builtin_erase(const char *text) { return fop_erase_command(text); }

// Internal commands in search order ("SET" before "S", "AD=" before "A"), then the
// built-in commands in the order of BUILTIN_NAMES. A module that lands puts its operation
// into its row here: a built-in takes its text as the file operations' commands do
// (.builtin = builtin_copy), an internal command gets its call.
constexpr CmdEntry COMMANDS[] = {
    {.name = "AD=", .kind = CmdKind::INTERNAL, .run = cmd_add_spec, .builtin = nullptr},
    {.name = "ARC", .kind = CmdKind::INTERNAL, .run = cmd_arc, .builtin = nullptr},
    {.name = "A", .kind = CmdKind::INTERNAL, .run = cmd_attr, .builtin = nullptr},
    {.name = "BD", .kind = CmdKind::INTERNAL, .run = cmd_back, .builtin = nullptr},
    {.name = "CAN", .kind = CmdKind::INTERNAL, .run = cmd_cancel, .builtin = nullptr},
    {.name = "CLS", .kind = CmdKind::INTERNAL, .run = cmd_clear, .builtin = nullptr},
    {.name = "COPY", .kind = CmdKind::INTERNAL, .run = cmd_copy_dialog, .builtin = nullptr},
    {.name = "DSPF", .kind = CmdKind::INTERNAL, .run = cmd_dspf, .builtin = nullptr},
    {.name = "END", .kind = CmdKind::INTERNAL, .run = cmd_end, .builtin = nullptr},
    {.name = "ERASE", .kind = CmdKind::INTERNAL, .run = cmd_erase_dialog, .builtin = nullptr},
    {.name = "EXE", .kind = CmdKind::INTERNAL, .run = cmd_exe, .builtin = nullptr},
    {.name = "EXP", .kind = CmdKind::INTERNAL, .run = cmd_exp, .builtin = nullptr},
    {.name = "FIND", .kind = CmdKind::INTERNAL, .run = cmd_find, .builtin = nullptr},
    {.name = "HIDDEN", .kind = CmdKind::INTERNAL, .run = cmd_hidden, .builtin = nullptr},
    {.name = "MENU", .kind = CmdKind::INTERNAL, .run = cmd_menu, .builtin = nullptr},
    {.name = "MKDIR", .kind = CmdKind::INTERNAL, .run = cmd_mkdir_dialog, .builtin = nullptr},
    {.name = "MOVE", .kind = CmdKind::INTERNAL, .run = cmd_move_dialog, .builtin = nullptr},
    {.name = "OUT", .kind = CmdKind::INTERNAL, .run = cmd_output, .builtin = nullptr},
    {.name = "RD", .kind = CmdKind::INTERNAL, .run = cmd_reread, .builtin = nullptr},
    {.name = "RESET", .kind = CmdKind::INTERNAL, .run = cmd_reset, .builtin = nullptr},
    {.name = "RF", .kind = CmdKind::INTERNAL, .run = cmd_reread_profile, .builtin = nullptr},
    {.name = "RTREE", .kind = CmdKind::INTERNAL, .run = cmd_rtree, .builtin = nullptr},
    {.name = "TREE", .kind = CmdKind::INTERNAL, .run = cmd_tree, .builtin = nullptr},
    {.name = "START", .kind = CmdKind::INTERNAL, .run = cmd_start, .builtin = nullptr},
    {.name = "SET", .kind = CmdKind::INTERNAL, .run = cmd_set, .builtin = nullptr},
    {.name = "S", .kind = CmdKind::INTERNAL, .run = cmd_sort, .builtin = nullptr},
    {.name = "UD", .kind = CmdKind::INTERNAL, .run = cmd_update_date, .builtin = nullptr},
    {.name = "ZIP", .kind = CmdKind::INTERNAL, .run = cmd_zip, .builtin = nullptr},
    {.name = "LZH", .kind = CmdKind::INTERNAL, .run = cmd_lzh, .builtin = nullptr},
    {.name = "ZOO", .kind = CmdKind::INTERNAL, .run = cmd_zoo, .builtin = nullptr},

    {.name = "CHDIR", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_cd},
    {.name = "CD", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_cd},
    {.name = "MKDIR", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_md},
    {.name = "MD", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_md},
    {.name = "RMDIR", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_rd},
    {.name = "RD", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_rd},
    {.name = "COPY", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_copy},
    {.name = "DOS", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_dos},
    {.name = "REN", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_rename},
    {.name = "RENAME", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_rename},
    {.name = "MOVE", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_rename},
    {.name = "ERASE", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_erase},
    {.name = "DEL", .kind = CmdKind::BUILTIN, .run = nullptr, .builtin = builtin_erase},
};
constexpr int INTERNAL_COUNT = 30;

constexpr bool builtins_match_settings()
{
    int n = 0;
    for (const CmdEntry &e : COMMANDS) {
        if (e.kind != CmdKind::BUILTIN)
            continue;
        if (n >= BUILTIN_COUNT || std::string_view(e.name) != BUILTIN_NAMES[n])
            return false;
        ++n;
    }
    return n == BUILTIN_COUNT;
}
static_assert(sizeof COMMANDS / sizeof COMMANDS[0] == INTERNAL_COUNT + BUILTIN_COUNT);
static_assert(builtins_match_settings(), "the built-in rows follow BUILTIN_NAMES");

constexpr bool one_operation_each()
{
    for (const CmdEntry &e : COMMANDS)
        if ((e.kind == CmdKind::INTERNAL) != (e.run != nullptr) ||
            (e.kind == CmdKind::BUILTIN) != (e.builtin != nullptr))
            return false;
    return true;
}
static_assert(one_operation_each(), "each row has the operation of its kind");

bool starts_with_icase(const char *text, const char *name)
{
    for (; *name; ++name, ++text)
        if (std::toupper(static_cast<unsigned char>(*text)) != *name)
            return false;
    return true;
}

// /n, /+n, /-n on the list view. Returns result flags, or 0 when the text is no such
// command.
int position(CmdCall &c)
{
    const char *p = c.piece.c_str() + 1;
    while (*p == ' ')
        ++p;
    char sign = 0;
    if (*p == '+' || *p == '-')
        sign = *p++;
    long n = 0;
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (n < 100000)
            n = n * 10 + (*p - '0');
        digits = true;
        ++p;
    }
    if (!digits || n == 0)
        return 0;
    long rows = video.list_rows, last = entry_list.last > 0 ? entry_list.last : 1;
    long top = list_view.top, row = list_view.row;
    auto go_to = [&](long target) {
        if (target > last)
            target = last;
        row = rows / 2 + 1;
        top = target - row + 1;
        if (top < 1) {
            row = target;
            top = 1;
        }
    };
    if (sign == 0) {
        go_to(n);
    } else if (sign == '+') {
        long target = top + row + n - 1;
        if (target > last)
            go_to(last);
        else if (row + n <= rows)
            row += n;
        else
            top += n;
    } else if (row - n > 1) {
        row -= n;
    } else {
        long target = top + row - n - 1;
        if (target < 1)
            target = 1;
        row = 1;
        top = target - row + 1;
        if (top < 1) {
            row = target;
            top = 1;
        }
    }
    std::free(c.entry->command);
    c.entry->command = nullptr;
    // The row the command stood in no longer shows it.
    int32_t shown = c.index - list_view.top + 1;
    if (shown >= 1 && shown <= video.list_rows)
        list_build_row(0, static_cast<int16_t>(shown), c.entry);
    bool moved = top != list_view.top;
    list_view.row = static_cast<int16_t>(row);
    list_view.top = static_cast<int32_t>(top);
    if (!moved) {
        cmd_state.cmd_rc = 1; // the row is left alone
        return CMD_STOP;
    }
    list_view.fill = list_view.top;
    return CMD_LIST_CHANGED | CMD_STOP;
}

}  // namespace

int cmd_list_mode()
{
    return entry_list.mode >= 0 && entry_list.mode < PF_MODES ? entry_list.mode : 0;
}

std::string cmd_take_word(const std::string &text, size_t *pos)
{
    size_t i = *pos;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::string word;
    bool quoted = false;
    for (; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (ch == ' ' || ch == '\t'))
            break;
        word += ch;
    }
    *pos = i;
    return word;
}

int cmd_dispatch(int32_t index, FileEntry *entry, std::string &piece, bool was_tagged)
{
    if (piece.empty() || piece[0] != '/')
        return CMD_EXTERNAL_RESULT;
    const char *after = piece.c_str() + 1;
    for (const CmdEntry &e : COMMANDS) {
        if (e.kind != CmdKind::INTERNAL || !starts_with_icase(after, e.name))
            continue;
        CmdCall call{.index = index, .entry = entry, .piece = piece,
                     .args = std::string(after + std::strlen(e.name)), .was_tagged = was_tagged};
        return e.run(call);
    }
    CmdCall call{.index = index, .entry = entry, .piece = piece, .args = {},
                 .was_tagged = was_tagged};
    if (int r = position(call))
        return r;
    return CMD_EXTERNAL_RESULT;
}

BuiltinOp cmd_builtin_op(const std::string &word)
{
    for (const CmdEntry &e : COMMANDS)
        if (e.kind == CmdKind::BUILTIN && utext_icmp(word.c_str(), e.name) == 0 &&
            !settings_builtin_disabled(e.name))
            return e.builtin;
    return nullptr;
}
