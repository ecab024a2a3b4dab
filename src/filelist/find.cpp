// The disk-wide search: walks the current drive from its root with the directory search,
// files of a directory before its subdirectories, and either stops at the first file of a
// name or collects every file matching a pattern into a find listing.
#include "filelist/find.h"

#include "base/path.h"
#include "base/settings.h"
#include "base/start.h"
#include "filelist/entry.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "filelist/view.h"
#include "filelist/wild.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/dos_walk.h"
#include "platform/kbd.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/editline.h"
#include "screen/menu.h"
#include "screen/message.h"
#include "screen/progress.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

FindState find_state;
FindOps find_ops = {};

void find_reset_state()
{
    find_state = {};
}

namespace {

// Plain files, read-only and archive ones and directories: hidden and system entries (among
// them directory links and the kernel's pseudo file systems) are never searched.
constexpr uint16_t FIND_ATTR = 0x31;

constexpr int FIND_TEXT_MAX = sizeof find_state.find_text - 1;



bool ask_find_text()
{
    scr_ensure_init();
    Window w = {};
    win_define_box((scr.rows - 9) / 2, (scr.cols - 41) / 2, 9, 41, BORDER_SINGLE, w);
    w.title = " Find File ";
    w.color = w.border_color = CLR_WINDOWS;
    w.restore_on_close = 1;
    if (win_open(w))
        win_write_at(1, -1, w, "Enter file name to search for:");
    int key =
        edit_line(3, 5, 20, menu_bar_slot(), EF_REQUIRED, FIND_TEXT_MAX, find_state.find_text, w);
    win_close(w);
    if (key == 27) {
        // Esc leaves the field padded; the remembered text is kept without the padding.
        size_t n = std::strlen(find_state.find_text);
        while (n > 0 && find_state.find_text[n - 1] == ' ')
            find_state.find_text[--n] = '\0';
        return false;
    }
    return find_state.find_text[0] != '\0';
}

// A match of the collecting walk in `dir`; `spec` is that directory's specification index,
// added at its first match.
void collect(const char *dir, const FileFindBuf &buf, int16_t &spec)
{
    if (find_state.run.next_free == 1) {
        list_reset(settings.entries);
        spec_clear();
    }
    if (find_state.run.next_free > entry_list.capacity) {
        find_state.run.stopped = find_state.run.full = true;
        return;
    }
    if (spec < 0) {
        // Only directories holding matches get a specification: the listing needs no other.
        spec = spec_add_dir(dir);
        if (spec < 0) {
            // No directory more can be named: the walk ends with the matches kept.
            find_state.run.stopped = find_state.run.specs_full = true;
            return;
        }
    }
    char *name = entry_store_name(buf.achName);
    if (!name)
        return;
    FileEntry e = scan_entry_from(buf, spec, name);
    if (list_store(find_state.run.next_free, e) != 0)
        return;
    ++find_state.run.next_free;
    find_state.run.total += e.size;
    // The name column is as wide as the widest name in columns (up to 30).
    auto len = static_cast<int16_t>(std::min(utext_width(name, std::strlen(name)), 30));
    if (!FAT_BUILD && len > find_state.run.longest)
        find_state.run.longest = len;
}

// The first file of the name, in `dir`, which holds `names` names in all.
void locate(const char *dir, const FileFindBuf &buf, size_t names)
{
    find_state.run.stopped = true;
    // A file that the listing of its directory would not reach is not a success: the
    // cursor could not be put on it. Only a directory with more names than the limit is
    // read again to tell.
    if (names > static_cast<size_t>(settings.entries) &&
        scan_position_of(dir, buf.achName) > settings.entries) {
        find_state.run.past_limit = true;
        return;
    }
    copy_bounded(sizeof list_main.goto_name, buf.achName, list_main.goto_name);
    int rc = list_ops.change_dir ? list_ops.change_dir(dir) : dos_ch_dir(dir);
    if (rc != 0)
        find_state.run.change_rc = rc;
}

// One directory of the walk, open as `handle`: its files first, then its subdirectories in
// the order found.
void find_dir(DosWalkDir handle, const char *dir)
{
    std::vector<DosWalkName> names;
    if (dos_walk_names(handle, names) != 0)
        return;
    std::vector<const DosWalkName *> subdirs;
    int16_t spec = SPEC_NONE;
    for (const DosWalkName &n : names) {
        // Names with a leading dot are hidden files, which the search never shows.
        if (n.host[0] == '.')
            continue;
        FileFindBuf buf{};
        uint8_t attr = 0;
        if (n.kind == DIR_NAME_DIR) {
            subdirs.push_back(&n);
            attr = FILE_DIRECTORY;
        } else if (n.kind == DIR_NAME_OTHER || wild_match(n.name.c_str(), find_state.run.pattern)) {
            // Only a file that may match, or a name the directory does not tell about, is
            // looked at: its status decides what it is and whether the search shows it.
            if (dos_walk_entry(handle, n, FIND_ATTR, &buf) != 0)
                continue;
            attr = static_cast<uint8_t>(buf.attrFile & 0xFF);
            if (attr & FILE_DIRECTORY) {
                subdirs.push_back(&n);
            } else if (wild_match(buf.achName, find_state.run.pattern)) {
                if (find_state.run.locate)
                    locate(dir, buf, names.size());
                else
                    collect(dir, buf, spec);
                if (find_state.run.stopped)
                    break;
            }
        }
        if (progress_count(attr) || kbd_break_flag()) {
            find_state.run.stopped = find_state.run.escaped = true;
            break;
        }
    }
    for (const DosWalkName *n : subdirs) {
        if (find_state.run.stopped)
            break;
        char path[PATH_BUF];
        // A path too long for the program cannot be listed; this also ends any loop a
        // bind mount could make.
        if (path_join(dir, n->name.c_str(), path) != 0)
            continue;
        DosWalkDir sub;
        // A directory that cannot be read, a link to one and a pseudo file system are
        // passed by quietly.
        if (dos_walk_open_sub(handle, *n, FIND_ATTR, &sub) != 0)
            continue;
        find_dir(sub, path);
        dos_walk_close(sub);
    }
}

// Walks the current drive from its root.
void find_scan(bool locate_mode, const char *pattern)
{
    find_state.run = FindRun{.locate = locate_mode,
                             .pattern = pattern,
                             .stopped = false,
                             .escaped = false,
                             .change_rc = 0,
                             .past_limit = false,
                             .full = false,
                             .specs_full = false,
                             .next_free = 1,
                             .longest = 13,
                             .total = 0};
    char root[4];
    copy_bounded(sizeof root, start_state.listed_dir, root);
    if (std::strlen(root) < 3) {
        root[2] = '\\';
        root[3] = '\0';
    }
    kbd_clear_break();
    progress_open(CLR_WINDOWS, "Scanning Disk Information . . .");
    DosWalkDir handle;
    if (dos_walk_open(root, &handle) == 0) {
        find_dir(handle, root);
        dos_walk_close(handle);
    }
    progress_close();
    kbd_clear_break();
}

bool has_wildcards(const char *text)
{
    return std::strpbrk(text, "?*[") != nullptr;
}

// The exact name in the current listing: the main loop then puts the cursor there.
bool in_listing(const char *name)
{
    for (int32_t i = 1; i <= entry_list.last; ++i) {
        const FileEntry &e = entry_list.entries[i];
        if (e.name && e.mark != MARK_REMOVED && utext_icmp(e.name, name) == 0)
            return true;
    }
    return false;
}

int make_listing()
{
    int32_t count = find_state.run.next_free - 1;
    entry_list.last = entry_list.live = count;
    scan_state.total_bytes = find_state.run.total;
    scan_state.longest_name = find_state.run.longest;
    scan_state.find_listing = 1;
    scan_state.dir_changed = 0;
    list_main.tag_total_active = 0;
    list_layout_state.displayed_total = find_state.run.total;
    list_view.name_width = find_state.run.longest < 30 ? find_state.run.longest : 30;
    list_layout(list_view.name_width);
    list_view_home();
    scan_state.message.clear();
    if (find_state.run.full || find_state.run.specs_full) {
        // The walk stops at the limit, so only the matches kept can be told.
        scan_state.message =
            "The first " + progress_digits(static_cast<uint32_t>(count)) +
            (find_state.run.full ? " matches are shown: raise *ENTRIES in MERVO.PRO"
                                 : " matches are shown: the most directories a listing names");
        if (list_ops.line_message)
            list_ops.line_message(scan_state.message.c_str());
    }
    return FIND_LISTING;
}

}  // namespace

int find_files(const char *name)
{
    if (name && *name) {
        copy_bounded(sizeof find_state.find_text, name, find_state.find_text);
    } else if (!ask_find_text()) {
        return FIND_LEFT;
    }
    std::string text = find_state.find_text;
    if (find_ops.substitute)
        if (int rc = find_ops.substitute(text))
            return rc;
    if (text.empty())
        return ERR_SOURCE_NOT_FOUND;

    if (has_wildcards(text.c_str())) {
        find_scan(false, text.c_str());
        if (find_state.run.next_free == 1 && find_state.run.escaped)
            return FIND_ESC_EMPTY;
        if (find_state.run.next_free == 1)
            return ERR_SOURCE_NOT_FOUND;
        return make_listing();
    }

    copy_bounded(sizeof list_main.goto_name, text.c_str(), list_main.goto_name);
    if (in_listing(list_main.goto_name))
        return FIND_IN_LIST;
    list_main.goto_name[0] = '\0';
    find_scan(true, text.c_str());
    if (list_main.goto_name[0] && !find_state.run.change_rc)
        return FIND_CHANGED_DIR;
    list_main.goto_name[0] = '\0';
    if (find_state.run.past_limit)
        return ERR_ENTRIES_LIMIT;
    if (find_state.run.change_rc)
        return ERR_CHANGE_DIR;
    return find_state.run.escaped ? ERR_USER_INTERRUPT : ERR_SOURCE_NOT_FOUND;
}
