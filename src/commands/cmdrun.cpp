// The command runner: the rows' command lines from the top of the list, each split at the
// line-end character, each piece dispatched and its outcome written back into the row.
#include "commands/cmdrun.h"

#include "base/errtext.h"
#include "base/path.h"
#include "base/settings.h"
#include "commands/cmdtable.h"
#include "commands/cmdwindow.h"
#include "commands/enter.h"
#include "commands/findcmd.h"
#include "commands/pfkeys.h"
#include "commands/pfshow.h"
#include "commands/rowcmd.h"
#include "commands/shell.h"
#include "commands/subst.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "filelist/sortmenu.h"
#include "fileops/fileops.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "platform/utext.h"
#include "screen/mainmenu.h"
#include "screen/screen.h"
#include "screen/video.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

CmdRunState cmd_state;
CmdOps cmd_ops = {};

void cmd_run_reset_state()
{
    cmd_state = CmdRunState{};
}

// ---- Row feedback ----

// The list row showing entry `index`, or 0 when it is not in the window.
static int16_t row_of(int32_t index)
{
    int row = index - list_view.top + 1;
    return row >= 1 && row <= video.list_rows ? static_cast<int16_t>(row) : 0;
}

void cmd_show_row(int32_t index, const char *text, FileEntry *entry)
{
    if (!entry)
        return;
    // Without a text the row keeps its own command, marked as run.
    std::string shown = text ? text : entry->command && entry->command[0] ? entry->command : "*";
    if (!text)
        shown[0] = '*';
    // At most the row's columns, and the field's bytes, cut between characters.
    int cols = video.list_cols > 1 ? video.list_cols - 1 : 1;
    shown.resize(utext_fit(shown.data(), shown.size(), cols));
    while (shown.size() > ENTRY_COMMAND_MAX)
        shown.resize(utext_prev(shown.data(), shown.size()));
    list_set_command(entry, shown.c_str());
    // The row's text follows the entry; it is drawn only while the list is showing. The
    // cursor row's field is loaded from the entry when the list next waits for a key.
    if (int16_t row = row_of(index))
        list_build_row(list_layout_state.list_screen_stale ? 0 : 1, row, entry);
}

std::string cmd_failure_text(int code, CmdOrigin origin, bool read_only)
{
    std::string reason;
    if (code <= 0) {
        const char *text = err_text(code);
        reason = text ? text : err_text(0);
    } else {
        switch (origin) {
        case CmdOrigin::PROGRAM:
            // The shells' own codes for a program they could not find or start.
            reason = code == 127   ? "Command Not Found"
                     : code == 126 ? err_text(ERR_NOT_EXECUTABLE)
                                   : "Program Failed";
            break;
        case CmdOrigin::SIGNAL:
            reason = "Ended by Signal";
            break;
        case CmdOrigin::BUILTIN_OS2:
            reason = fop_error_text(static_cast<int16_t>(code), 1);
            break;
        case CmdOrigin::BUILTIN:
            reason = crt_strerror(code);
            break;
        }
    }
    // The platform refuses to change a read-only file as OS/2 does; the code alone would
    // not tell the user why.
    bool refused = false;
    if (origin == CmdOrigin::BUILTIN_OS2)
        refused = code == ERROR_ACCESS_DENIED || code == ERR_TARGET_OPEN;
    else if (origin == CmdOrigin::BUILTIN)
        refused = code == EACCES || code == EPERM || code == ERR_TARGET_OPEN;
    if (refused && read_only)
        reason += " (read-only file)";
    return "*rc=" + std::to_string(code) + " " + reason;
}

int cmd_report(int code, int32_t index, FileEntry *entry)
{
    bool read_only = entry && (entry->attr & FILE_READONLY);
    cmd_show_row(index, cmd_failure_text(code, CmdOrigin::BUILTIN, read_only).c_str(), entry);
    return code;
}

void cmd_finish_row(int flags, int32_t index, FileEntry *entry)
{
    if (flags & CMD_RUN_EXTERNAL) {
        // The command may have changed or removed the file.
        if (list_refresh_entry(1, index, entry) == 0)
            return;
    }
    if ((flags & CMD_RUN_EXTERNAL) || !(flags & CMD_LIST_CHANGED))
        cmd_show_row(index, list_main.typed_pending ? nullptr : "*", entry);
}

// ---- External commands ----

// True when the file a COPY request ("source target") would write is read-only: the target
// itself, or the source's name in a target directory (none: the current directory).
static bool copy_target_read_only(const char *request)
{
    char source[PATH_BUF], target[PATH_BUF], full[PATH_BUF];
    fop_word(1, request, source);
    fop_word(2, request, target);
    if (!source[0])
        return false;
    std::string path = target[0] ? target : ".";
    if (!target[0] || path_is_directory(target)) {
        if (path.back() != '\\')
            path += '\\';
        path += name_of(source);
    }
    uint16_t attr = 0;
    return dos_full_path(path.c_str(), full, sizeof full) == 0 &&
           dos_q_file_mode(full, &attr) == 0 && (attr & FILE_READONLY);
}

int cmd_run_external(int32_t index, FileEntry *entry, std::string piece)
{
    cmd_state.unnamed_rc = 0;
    cmd_state.piece_origin = CmdOrigin::PROGRAM;
    cmd_state.piece_target_read_only = false;
    cmd_state.piece_was_copy = false;
    if (list_main.typed_pending && settings.has_cmd_default)
        piece += settings.cmd_default_text;
    if (int rc = subst_apply(index, entry, piece)) {
        if (rc == ERROR_INVALID_NAME || rc == ERROR_FILENAME_EXCED_RANGE)
            cmd_state.unnamed_rc = static_cast<uint16_t>(rc);
        return rc;
    }
    CmdPiece classified = cmd_classify(std::move(piece), subst_last_target());
    switch (classified.kind) {
    case PieceKind::DRIVE:
    case PieceKind::CHDIR:
        return cmd_run_own(classified);
    case PieceKind::BUILTIN: {
        int rc = cmd_run_own(classified);
        bool os2_copy = classified.copy && !FAT_BUILD;
        cmd_state.piece_origin = os2_copy ? CmdOrigin::BUILTIN_OS2 : CmdOrigin::BUILTIN;
        cmd_state.piece_was_copy = classified.copy;
        if (classified.copy && rc != 0)
            cmd_state.piece_target_read_only = copy_target_read_only(classified.args.c_str());
        return rc;
    }
    case PieceKind::PROGRAM:
    case PieceKind::SHELL:
        break;
    }
    shell_prepare_screen();
    cmd_state.cmd_program_ran = 1;
    int rc = shell_run(classified);
    if (shell_last_signal())
        cmd_state.piece_origin = CmdOrigin::SIGNAL;
    return rc;
}

// ---- The run ----

// Clears the tags and commands of every entry after `index` and blanks their rows.
static void flush_after(int32_t index)
{
    int16_t row = row_of(index + 1);
    if (!row)
        row = index + 1 < list_view.top ? 1 : static_cast<int16_t>(video.list_rows + 1);
    list_clear_commands(index + 1, row);
    if (!list_layout_state.list_screen_stale)
        for (int16_t r = row; r <= video.list_rows; ++r)
            list_draw_row(MARK_UNTAGGED, r, 0);
}

// A tag is consumed when a command runs for its entry; the status line's total of the
// tagged entries follows.
static void untag(FileEntry *entry)
{
    if (entry->mark != MARK_TAGGED)
        return;
    entry->mark = MARK_UNTAGGED;
    if (list_main.tag_total_active) {
        list_layout_state.displayed_total -= entry->size;
        if (list_layout_state.displayed_total <= 0) {
            list_layout_state.displayed_total = 0;
            list_main.tag_total_active = 0;
        }
    }
}

static bool blank_piece(const std::string &piece)
{
    return piece.find_first_not_of(" \t") == std::string::npos;
}

// True when a row's field holds a command of its own: neither empty, nor a result ("*"),
// nor "=" or "?", which refer to the last command.
static bool own_command(const FileEntry *entry)
{
    const char *c = entry->command;
    return c && c[0] && c[0] != '*' && c[0] != '=' && c[0] != '?';
}

// The first command of its own a row of the run holds (put there by a function key, a
// label click, an Enter rule or typed), if any.
static std::optional<std::string> first_own_command(int32_t last)
{
    for (int32_t i = 1; i <= last; ++i) {
        FileEntry *entry = list_seek(0, i);
        if (entry && !(i > 1 && entry->mark == MARK_REMOVED) && own_command(entry))
            return std::string(entry->command);
    }
    return std::nullopt;
}

// The key reference a function key (or a click on its label) put into the cursor row to
// start this run ("/F5", "/FS12"), if the cursor row holds one.
static std::optional<std::string> key_of_run()
{
    int32_t index = list_view.top + list_view.row - 1;
    if (index < 1 || index > entry_list.last || !entry_list.entries)
        return std::nullopt;
    const char *c = entry_list.entries[index].command;
    if (!c || c[0] != '/' || std::toupper(static_cast<unsigned char>(c[1])) != 'F')
        return std::nullopt;
    size_t at = 2;
    if (c[at] && std::strchr("SCAsca", c[at]))
        ++at;
    size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(c[at + digits])))
        ++digits;
    if (digits < 1 || digits > 2 || c[at + digits] != '\0')
        return std::nullopt;
    return std::string(c);
}

int cmd_run_rows()
{
    kbd_clear_break();
    subst.output_screen_state = 0;
    list_main.back_pending = 0;
    cmd_state.cmd_program_ran = 0;
    cmd_state.cmd_listing_stale = 0;
    int flags = 0;
    bool recalled = false;
    bool stop = false;
    int32_t last = entry_list.last > 1 ? entry_list.last : 1;
    // A tagged row without a command of its own runs the command this run was started
    // with, even when it comes before that command's row; last_command is what it runs
    // only when the run brings no command (Enter with nothing typed) or once a row has
    // taken its own.
    std::optional<std::string> ahead = first_own_command(last);
    // A run a function key started gives its tagged rows the key, whatever command another
    // row holds, typed earlier and still waiting to run.
    std::optional<std::string> key = key_of_run();
    for (int32_t i = 1; i <= last && !stop; ++i) {
        FileEntry *entry = list_seek(0, i);
        if (!entry || (i > 1 && entry->mark == MARK_REMOVED))
            continue;
        cmd_state.cmd_rc = 0;
        // Running a row takes its tag; a dialog command still needs to know it had one.
        bool was_tagged = entry->mark == MARK_TAGGED;
        std::string text;
        const char *command = entry->command;
        if (!command || command[0] == '*') {
            if (entry->mark != MARK_TAGGED)
                continue;
            // The run's command is the last taken from a row once a tagged row has run it.
            if (key)
                cmd_state.last_command = *key;
            else if (ahead)
                cmd_state.last_command = *ahead;
            text = cmd_state.last_command;
        } else if (command[0] == '=') {
            text = cmd_state.last_command;
        } else if (command[0] == '?') {
            if (!cmd_state.last_command.empty()) {
                // The recalled text waits in the row for the user to edit and run.
                std::string recall = cmd_state.last_command;
                cmd_show_row(i, recall.c_str(), entry);
                list_main.typed_pending = 1;
                recalled = true;
                break;
            }
            text = cmd_state.last_command;
        } else {
            cmd_state.last_command = command;
            text = cmd_state.last_command;
            ahead.reset();
        }

        RowCommand row = cmd_parse_row(text);
        cmd_state.cmd_rc = row.expand_rc;
        // A failed expansion shows in the row first; the text expanded before the failing
        // reference runs after that.
        bool report = cmd_state.cmd_rc != 0;
        int piece_flags = 0;
        size_t next = 0;
        for (;;) {
            if (!report) {
                if (next >= row.pieces.size())
                    break;
                std::string &piece = row.pieces[next++];
                // An empty piece ("a~~b", a trailing "~") is no command at all.
                if (blank_piece(piece))
                    continue;
                kbd_clear_break();
                cmd_state.cmd_rc = 0;
                untag(entry);
                int r = cmd_dispatch(i, entry, piece, was_tagged);
                piece_flags = r;
                if ((r & (CMD_STOP | CMD_NEXT_ROW)) || cmd_state.cmd_rc != 0) {
                    if (cmd_state.cmd_rc == 0)
                        cmd_finish_row(r, i, entry);
                    flags = r;
                    if (cmd_state.cmd_rc < 0 && pf.flush_mode) {
                        flush_after(i);
                        flags |= CMD_STOP;
                    }
                    if (flags & CMD_STOP)
                        stop = true;
                    break;
                }
                cmd_state.unnamed_rc = 0;
                if (r & CMD_RUN_EXTERNAL)
                    cmd_state.cmd_rc =
                        static_cast<int16_t>(cmd_run_external(i, entry, std::move(piece)));
                // A piece that never ran changed nothing: the entry and its row stay.
                if (!cmd_state.unnamed_rc)
                    cmd_finish_row(r, i, entry);
                flags = r;
            }
            report = false;
            if (cmd_state.cmd_rc > 0 && cmd_state.unnamed_rc) {
                char shown[96];
                std::snprintf(shown, sizeof shown, "*rc=%d %s", cmd_state.cmd_rc,
                              dos_error_text(cmd_state.unnamed_rc));
                cmd_show_row(i, shown, entry);
            } else if (cmd_state.cmd_rc != 0) {
                // Every failed row tells why, read as the piece's origin gives its code.
                bool external = piece_flags & CMD_RUN_EXTERNAL;
                CmdOrigin origin = external ? cmd_state.piece_origin : CmdOrigin::BUILTIN;
                // The target a copy refused, else the row's own file.
                bool read_only = external && cmd_state.piece_was_copy
                                     ? cmd_state.piece_target_read_only
                                                            : (entry->attr & FILE_READONLY) != 0;
                std::string why = cmd_failure_text(cmd_state.cmd_rc, origin, read_only);
                cmd_show_row(i, why.c_str(), entry);
            }
            if (cmd_state.cmd_rc != 0 && pf.flush_mode) {
                flush_after(i);
                flags |= CMD_STOP;
                stop = true;
                break;
            }
        }
    }
    if (cmd_state.cmd_program_ran)
        flags = vid_resume(flags);
    // A shell or the command window may have changed any file of the listing.
    if (cmd_state.cmd_listing_stale) {
        cmd_state.cmd_listing_stale = 0;
        if (entry_list.mode == LIST_MODE_DIRECTORY && !scan_state.dir_changed) {
            scan_listing(SCAN_SORT);
            flags |= CMD_LIST_CHANGED;
        }
    }
    // A recalled text stays pending: the next Enter runs it as typed.
    if (!recalled)
        list_main.typed_pending = 0;
    return flags;
}

// ---- Connections ----

static int16_t show_pf_keys(int16_t &)
{
    pf_show_table(cmd_list_mode(), scr.rows / 2);
    return 27;
}

void cmd_install()
{
    main_menu_ops.pf_keys = show_pf_keys;
    main_menu_ops.sort = sort_menu;
    shell_install();
    cmd_find_install();
}
