// The engine shared by copy, erase and move: the word splitter of requests, the target
// wildcards, the walk over a request's sources, the texts of result codes, and the parts
// the three Files-menu dialogs have in common.
#include "fileops/fileops.h"

#include "base/errtext.h"
#include "base/start.h"
#include "filelist/entry.h"
#include "filelist/listview.h"
#include "filelist/path.h"
#include "filelist/scan.h"
#include "filelist/view.h"
#include "fileops/attr.h"
#include "fileops/fop_internal.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/mainmenu.h"
#include "screen/menu.h"
#include "screen/message.h"
#include "screen/window.h"

#include <cstdio>
#include <cstring>
#include <string>

FopOps fop_ops = {.flush_mode = nullptr, .shell = nullptr,
                  .set_command = nullptr};

FopState fop;

void fileops_reset_state()
{
    fop = FopState{};
    fop_copy_reset_state();
    fop_erase_reset_state();
    fop_rename_reset_state();
    fop_tree_reset_state();
    fop_attr_dialog_reset_state();
}

// ---- Words ----

static bool is_separator(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Reads the word that starts at `p` (not a separator) into `out` without its grouping
// quotes; returns the position behind it.
static const char *scan_word(const char *p, std::string *out)
{
    if (*p == FOP_QUOTE) {
        ++p;
        while (*p) {
            if (*p == FOP_QUOTE) {
                if (p[1] != FOP_QUOTE) {
                    ++p;
                    break;
                }
                ++p; // a doubled quote is one quote character
            }
            if (out)
                out->push_back(*p);
            ++p;
        }
    }
    while (*p && !is_separator(*p)) {
        if (out)
            out->push_back(*p);
        ++p;
    }
    return p;
}

void text_word(int first, int count, const char *text, char *dest)
{
    dest[0] = '\0';
    if (!text || first < 1 || count < 1)
        return;
    const char *p = text;
    const char *from = nullptr;
    const char *to = nullptr;
    for (int n = 1; n < first + count; ++n) {
        const char *gap = p;
        while (is_separator(*p))
            ++p;
        if (!*p)
            break;
        if (n == first)
            from = first == 1 ? gap : p;
        p = scan_word(p, nullptr);
        if (n >= first)
            to = p;
    }
    if (!from || !to)
        return;
    copy_bounded(PATH_BUF, std::string(from, to).c_str(), dest);
}

void fop_word(int n, const char *text, char *dest)
{
    dest[0] = '\0';
    if (!text || n < 1)
        return;
    const char *p = text;
    for (int i = 1; i <= n; ++i) {
        while (is_separator(*p))
            ++p;
        if (!*p)
            return;
        std::string word;
        p = scan_word(p, i == n ? &word : nullptr);
        if (i == n && word.size() <= PATH_MAX_LEN)
            std::memcpy(dest, word.c_str(), word.size() + 1);
    }
}

int fop_append_word(char *request, size_t size, const char *path)
{
    std::string word;
    bool quote = path[0] == FOP_QUOTE || path[0] == '\0';
    for (const char *c = path; *c; ++c)
        quote = quote || is_separator(*c);
    if (quote) {
        word.push_back(FOP_QUOTE);
        for (const char *c = path; *c; ++c) {
            if (*c == FOP_QUOTE)
                word.push_back(FOP_QUOTE);
            word.push_back(*c);
        }
        word.push_back(FOP_QUOTE);
    } else {
        word = path;
    }
    size_t have = std::strlen(request);
    size_t need = have + (have ? 1 : 0) + word.size();
    if (need + 1 > size) {
        request[0] = '\0';
        return 1;
    }
    if (have)
        request[have++] = ' ';
    std::memcpy(request + have, word.c_str(), word.size() + 1);
    return 0;
}

int path_is_directory(const char *path)
{
    char full[PATH_BUF];
    // A bare "X:" names a drive, not a directory.
    if (path[0] && path[1] == ':' && path[2] == '\0')
        return 0;
    if (path[0] && path[1] == ':')
        copy_bounded(sizeof full, path, full);
    else if (dos_full_path(path, full, sizeof full) != 0)
        return 0;
    if (full[1] == ':' && (full[2] == '\\' || full[2] == '/') && full[3] == '\0')
        return 1;
    uint16_t attr = 0;
    return dos_q_file_mode(full, &attr) == 0 && (attr & FILE_DIRECTORY) ? 1 : 0;
}

// ---- Target wildcards ----

static bool has_wildcards(const char *s)
{
    return std::strpbrk(s, "*?") != nullptr;
}

int16_t fop_expand_part(char *pattern, const char *part)
{
    std::string out;
    const char *p = pattern;
    size_t i = 0;
    while (part[i] && *p) {
        if (*p == '*') {
            // The rest of the part, and nothing of the pattern behind the star.
            out += part + i;
            copy_bounded(PATH_BUF, out.c_str(), pattern);
            return 0;
        }
        out.push_back(*p == '?' ? part[i] : *p);
        ++p;
        ++i;
    }
    for (; *p && *p != '*'; ++p) {
        if (*p == '?')
            return ERR_ILLEGAL_ARGUMENT;
        out.push_back(*p);
    }
    copy_bounded(PATH_BUF, out.c_str(), pattern);
    return 0;
}

// Where the last component of a path starts.
static size_t component_start(const char *path)
{
    return static_cast<size_t>(name_of(path) - path);
}

// Splits a last component into its name and its extension (from the last dot, which it
// keeps). A leading dot belongs to the name, as in the host's hidden files.
static void split_name(const char *component, std::string &name, std::string &ext)
{
    const char *dot = std::strrchr(component, '.');
    if (!dot || dot == component) {
        name = component;
        ext.clear();
        return;
    }
    name.assign(component, dot);
    ext = dot;
}

// The name a copy takes from its source. The FAT build spells full paths with 8.3 names,
// but a copy keeps the name its source has on disk (abc.txt stays abc.txt, a long name stays
// long), so copying never renames a user's file.
static std::string source_name(const char *source)
{
    std::string name = name_of(source);
    if constexpr (FAT_BUILD) {
        std::string host;
        if (dos_host_path(source, host) == 0) {
            size_t slash = host.rfind('/');
            std::string stored = host.substr(slash == std::string::npos ? 0 : slash + 1);
            std::string inside = stored;
            if (!stored.empty() && inside == stored)
                return inside;
        }
    }
    return name;
}

std::string fop_source_name(const char *source)
{
    return source_name(source);
}

uint16_t fop_entry_path(const FileEntry &e, char *path)
{
    path[0] = '\0';
    if (!e.name)
        return ERROR_FILE_NOT_FOUND;
    if (std::strchr(e.name, '\\'))
        return ERROR_INVALID_NAME;
    copy_bounded(PATH_BUF, entry_path(&e, e.name), path);
    return path[0] ? 0 : ERROR_FILENAME_EXCED_RANGE;
}

void fop_box_unnamed(const char *what, const FileEntry &e, uint16_t rc)
{
    std::string text = std::string(what) + " " + fop_fit(e.name, 50) + " error (" +
                       dos_error_text(rc) + ")";
    fop_box(text.c_str());
}

std::string fop_fit(const char *text, int cols)
{
    size_t n = std::strlen(text);
    return std::string(text, utext_fit(text, n, cols));
}

int16_t fop_expand_target(const char *source, char *target)
{
    if (has_wildcards(source))
        return ERR_ILLEGAL_ARGUMENT;
    size_t start = component_start(target);
    std::string tname, text;
    split_name(target + start, tname, text);
    if (!has_wildcards(tname.c_str()))
        return 0;
    // A target without an extension whose name holds a star takes the source's: 'X*'
    // for ABC.TXT is XBC.TXT.
    if (text.empty() && tname.find('*') != std::string::npos)
        text = ".*";
    std::string sname, sext;
    split_name(source_name(source).c_str(), sname, sext);
    char name[PATH_BUF], ext[PATH_BUF];
    copy_bounded(sizeof name, tname.c_str(), name);
    copy_bounded(sizeof ext, text.c_str(), ext);
    if (fop_expand_part(name, sname.c_str()) != 0 || fop_expand_part(ext, sext.c_str()) != 0)
        return ERR_ILLEGAL_ARGUMENT;
    // A source without an extension gets none: "*.*" leaves no lone dot behind the name.
    if (sext.empty() && std::strcmp(ext, ".") == 0)
        ext[0] = '\0';
    std::string rebuilt(target, start);
    rebuilt += name;
    rebuilt += ext;
    if (rebuilt.size() > PATH_MAX_LEN)
        return ERR_ILLEGAL_ARGUMENT;
    std::memcpy(target, rebuilt.c_str(), rebuilt.size() + 1);
    return 0;
}

// ---- Sources ----

// Makes `path` full into `out`: ERR_NONE, ERR_BAD_DRIVE for a drive that does not exist,
// else `fail`.
static ErrorCode make_full(const char *path, char *out, ErrorCode fail)
{
    uint16_t rc = dos_full_path(path, out, PATH_BUF);
    if (rc == 0)
        return ERR_NONE;
    return rc == ERROR_INVALID_DRIVE ? ERR_BAD_DRIVE : fail;
}

// fop_run_one with the directory test of the target known (1 or 0) or not yet (-1, and
// it is made then and kept in `target_dir`).
static int16_t run_one(const char *source, const char *target, FileStep step, int &target_dir)
{
    // An erase has no target: none is made, so a name too long for a path of the current
    // directory (the FAT build's files go by their 8.3 names) can still be erased.
    if (step == fop_erase_step)
        return step(source, "");
    char t[PATH_BUF];
    copy_bounded(sizeof t, target, t);
    if (target_dir < 0)
        target_dir = path_is_directory(t);
    if (target_dir) {
        // The target takes the source's exact name: one that holds a backslash (the FAT
        // build lists it by its 8.3 name) or does not fit a path cannot be made there.
        std::string name = source_name(source);
        char joined[PATH_BUF];
        if (name.find('\\') != std::string::npos || path_join(t, name.c_str(), joined) != 0)
            return ERR_ILLEGAL_ARGUMENT;
        copy_bounded(sizeof t, joined, t);
    }
    if (int16_t r = fop_expand_target(source, t))
        return r;
    return step(source, t);
}

static int16_t run_on_matches(const char *source, const char *target, FileStep step,
                              int &target_dir)
{
    // A search handle of its own: the steps search too (the list's single-entry updates).
    HDir hdir = HDIR_CREATE;
    FileFindBuf buf{};
    if (scan_find_first(source, &hdir, FILE_NORMAL, &buf) != 0) {
        // A search handle is closed whatever the search found.
        static_cast<void>(dos_find_close(hdir));
        return ERR_SOURCE_NOT_FOUND;
    }
    size_t dir_len = component_start(source);
    // The target is the same for every file: it is tested once.
    if (target_dir < 0)
        target_dir = path_is_directory(target);
    int16_t r = 0;
    do {
        if (kbd_break_flag()) {
            r = ERR_USER_INTERRUPT;
            break;
        }
        std::string path(source, dir_len);
        path += buf.achName;
        // A name holding a backslash would make the path name another file.
        if (path.size() > PATH_MAX_LEN || std::strchr(buf.achName, '\\')) {
            r = ERR_ILLEGAL_ARGUMENT;
            break;
        }
        r = run_one(path.c_str(), target, step, target_dir);
        if (r != 0)
            break;
        uint16_t count = 1;
        if (dos_find_next(hdir, &buf, &count) != 0 || count == 0)
            break;
    } while (true);
    static_cast<void>(dos_find_close(hdir)); // A search handle is closed whatever the search found.
    return r;
}

int16_t fop_run_known(const char *source, int source_dir, const char *target, int &target_dir,
                      FileStep step)
{
    char full_target[PATH_BUF], full_source[PATH_BUF];
    if (int16_t r = make_full(target, full_target, ERR_ILLEGAL_ARGUMENT))
        return r;
    if (int16_t r = make_full(source, full_source, ERR_SOURCE_NOT_FOUND))
        return r;
    // A directory stands for its files: the search for them may pass the path limit, and
    // each file's own path is tested against it.
    char spec[SPEC_BUF];
    const char *from = full_source;
    if (source_dir < 0)
        source_dir = path_is_directory(full_source);
    if (source_dir) {
        fop.announce_files = 1;
        if (path_join_spec(full_source, "*.*", spec) != 0)
            return ERR_ILLEGAL_ARGUMENT;
        from = spec;
    }
    if (has_wildcards(from))
        return run_on_matches(from, full_target, step, target_dir);
    return run_one(from, full_target, step, target_dir);
}

int16_t fop_run_on_sources(const char *source, const char *target, FileStep step)
{
    int target_dir = FOP_DIR_UNKNOWN;
    return fop_run_known(source, FOP_DIR_UNKNOWN, target, target_dir, step);
}

int16_t fop_run_one(const char *source, const char *target, FileStep step)
{
    int target_dir = FOP_DIR_UNKNOWN;
    return run_one(source, target, step, target_dir);
}

int16_t fop_run_on_matches(const char *source, const char *target, FileStep step)
{
    int target_dir = FOP_DIR_UNKNOWN;
    return run_on_matches(source, target, step, target_dir);
}

// ---- Texts of result codes ----

const FopCopyError COPY_ERROR_TABLE[6] = {
    {.code = 2, .text = "File not found"},
    {.code = 3, .text = "Path not found"},
    {.code = 5, .text = "Access denied"},
    {.code = 15, .text = "Invalid drive"},
    {.code = 108, .text = "Drive locked"},
    {.code = 112, .text = "Disk Full"},
};

const char *fop_copy_error_text(int16_t code)
{
    for (const auto &row : COPY_ERROR_TABLE)
        if (row.code == code)
            return row.text;
    return nullptr;
}

const char *fop_error_text(int16_t code, int os2_codes)
{
    static char buf[64];
    if (code <= 0) {
        const char *text = err_text(code);
        return text ? text : err_text(0);
    }
    if (os2_codes) {
        if (const char *text = fop_copy_error_text(code))
            return text;
        std::snprintf(buf, sizeof buf, "DosCopy() Error = %d", code);
        return buf;
    }
    return crt_strerror(code);
}

// ---- What the dialogs share ----

bool fop_flush_on()
{
    return !fop_ops.flush_mode || fop_ops.flush_mode() != 0;
}

void fop_box(const char *text)
{
    msg_box(3, CLR_MESSAGES, CLR_SHADOW, text);
}

int fop_refuse_in_archive()
{
    if (entry_list.mode == LIST_MODE_DIRECTORY)
        return 0;
    fop_box("Not valid for archive files!");
    return 1;
}

static int16_t choose_current(int16_t &) { return 1; }
static int16_t choose_tagged(int16_t &) { return 2; }


int16_t fop_choose_files()
{
    if (fop.fop_files_preset == 1 || fop.fop_files_preset == 2)
        return fop.fop_files_preset;
    static MenuItem items[] = {
        {.flags = MI_CLOSE, .hot = -1, .text = "  Current File  ", .help = "", .action = choose_current},
        {.flags = MI_CLOSE, .hot = -1, .text = "  Tagged File(s)  ", .help = "", .action = choose_tagged},
        {.flags = 0, .hot = -1, .text = "", .help = "", .action = nullptr},
    };
    return menu_run(9, 29, CLR_WINDOWS, 1, BORDER_SINGLE, 0, menu_bar_slot(), items, "");
}

int32_t fop_cursor_index()
{
    return static_cast<int32_t>(list_view.top + list_view.row - 1);
}

FileEntry *fop_cursor_entry()
{
    int32_t i = fop_cursor_index();
    EntryList &l = entry_list;
    if (!l.entries || i < 1 || i > l.last || !l.entries[i].name || l.live == 0)
        return nullptr;
    // The entry the list's commands look at: the row commands make theirs current too.
    return list_seek(0, i);
}

bool fop_dialog_start(int16_t &which, FileEntry *&cur, int16_t &code)
{
    cur = nullptr;
    code = 0;
    if (fop_refuse_in_archive())
        return false;
    which = fop_choose_files();
    if (which != 1 && which != 2) {
        code = which;
        return false;
    }
    cur = fop_cursor_entry();
    if (which == 1 && !cur) {
        code = 27;
        return false;
    }
    return true;
}

void fop_tags_done()
{
    // Every tag is gone: the status line counts all entries again.
    list_main.tag_total_active = 0;
    list_layout_state.displayed_total = 0;
}

int16_t fop_run_tagged(FopTaggedStep step, const char *answer, bool pass_directories)
{
    bool found = false, pending = false;
    EntryList &l = entry_list;
    for (int32_t i = 1; l.entries && i <= l.last; ++i) {
        FileEntry &e = l.entries[i];
        if (e.mark != MARK_TAGGED || !e.name)
            continue;
        found = true;
        if (pending || (pass_directories && (e.attr & FILE_DIRECTORY))) {
            e.mark = MARK_UNTAGGED;
            continue;
        }
        if (int16_t r = step(e, i, answer)) {
            // Ctrl+Break (or Exit) ends the whole run, flush mode or not.
            pending = fop_flush_on() || r == ERR_USER_INTERRUPT;
            e.mark = MARK_UNTAGGED;
        }
    }
    if (!found)
        fop_box("No Files Tagged!");
    fop_tags_done();
    return FOP_LIST_SYNC;
}

void fop_list_target(const char *target)
{
    // The target is a full path already: a copy elsewhere costs no lookup here.
    char dir[PATH_BUF];
    dir_of(target, dir);
    if (std::strlen(dir) == 2)
        std::strcat(dir, "\\");
    EntryList &l = entry_list;
    if (!l.entries || utext_icmp(dir, start_state.listed_dir) != 0)
        return;
    char full[PATH_BUF];
    if (dos_full_path(target, full, sizeof full) != 0)
        return;
    const char *name = name_of(full);
    for (int32_t i = 1; i <= l.last; ++i) {
        FileEntry &e = l.entries[i];
        if (e.mark != MARK_REMOVED && e.name && utext_icmp(e.name, name) == 0) {
            // A replaced file: its size and date are new. Tags stay as they were.
            int16_t mark = e.mark;
            if (list_refresh_entry(1, i, &e) == 1)
                e.mark = mark;
            return;
        }
    }
    // The current entry's specification: the row being run, or the dialog's entry.
    const FileEntry *cur = entry_list.current;
    list_insert_dir(1, cur && cur->name ? cur->spec_index : 0, full);
}

// "source target" with each path quoted where it holds a blank; an answer the user quoted
// is taken as typed.
void fop_request(char *request, size_t size, const char *source, const char *answer)
{
    request[0] = '\0';
    if (fop_append_word(request, size, source) != 0)
        return;
    if (answer[0] == FOP_QUOTE) {
        size_t have = std::strlen(request);
        if (have + 1 + std::strlen(answer) + 1 > size) {
            request[0] = '\0';
            return;
        }
        request[have] = ' ';
        std::strcpy(request + have + 1, answer);
        return;
    }
    // An answer too long to quote leaves the request empty, which the run refuses.
    static_cast<void>(fop_append_word(request, size, answer));
}

// ---- The question before a dialog replaces a file ----


void fop_replace_begin()
{
    fop.fop_replace = FopReplace::ASK;
    fop.fop_replace_cancelled = false;
}

void fop_replace_end()
{
    fop.fop_replace = FopReplace::NEVER_ASK;
}

int16_t fop_ask_replace(const char *target)
{
    if (fop.fop_replace == FopReplace::NEVER_ASK)
        return FOP_TARGET_ABSENT;
    char full[PATH_BUF];
    uint16_t attr = 0;
    if (dos_full_path(target, full, sizeof full) != 0 || dos_q_file_mode(full, &attr) != 0 ||
        (attr & FILE_DIRECTORY))
        return FOP_TARGET_ABSENT;
    if (fop.fop_replace == FopReplace::ALL)
        return FOP_TARGET_REPLACE;
    std::string line = fop_fit(full, 50) + " exists: Replace/Skip/All (Esc ends)?";
    msg_show(color_attr(CLR_BOTTOM_STATUS), line.c_str());
    // Esc is one of the answers; input that has ended for good ends the run like Esc.
    switch (msg_choice("RSA\x1b")) {
    case 1:
        return FOP_TARGET_REPLACE;
    case 2:
        return FOP_TARGET_SKIP;
    case 3:
        fop.fop_replace = FopReplace::ALL;
        return FOP_TARGET_REPLACE;
    default:
        fop.fop_replace_cancelled = true;
        return ERR_USER_INTERRUPT;
    }
}

static int16_t copy_op(int16_t &) { return fop_copy_dialog(); }
static int16_t erase_op(int16_t &) { return fop_erase_dialog(); }
static int16_t rename_op(int16_t &) { return fop_move_dialog(); }

void fop_install_menu()
{
    main_menu_ops.copy = copy_op;
    main_menu_ops.erase = erase_op;
    main_menu_ops.rename = rename_op;
    attr_install();
}
