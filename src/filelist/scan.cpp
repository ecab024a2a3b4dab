// The directory scan: fills the EntryList from the SpecList with one search per
// specification, with a progress box for long searches and a message for a listing cut
// short, and keeps single entries, the drive and the directory up to date.
#include "filelist/scan.h"

#include "base/disk.h"
#include "base/settings.h"
#include "base/start.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/path.h"
#include "filelist/sort.h"
#include "filelist/view.h"
#include "platform/build.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/progress.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

ScanState scan_state;
ScanOps scan_ops = {};

// Color slots of the message box of an unreadable directory ("Messages" on a "Shadow" shadow).
static constexpr int16_t BOX_COLOR = 38;
static constexpr int16_t BOX_SHADOW = 37;

// The attribute mask of single-entry searches: everything but volume labels.
static constexpr uint16_t ANY_FILE = 0x37;

void scan_reset_state()
{
    scan_read_box_close();
    scan_state = {};
}

int scan_cur_drive()
{
    uint16_t drive = 0;
    uint32_t map = 0;
    if (dos_q_cur_disk(&drive, &map) != 0 || drive < 1)
        return SCAN_NO_DRIVE;
    return drive - 1;
}

unsigned scan_select_drive(int drive)
{
    return dos_select_disk(static_cast<uint16_t>(drive + 1));
}

int scan_file_mode(const char *path)
{
    uint16_t attr = 0;
    if (dos_q_file_mode(path, &attr) != 0)
        return SCAN_NO_MODE;
    return attr;
}

// Asks for one entry per call. A search that succeeds with a count of 0 has not filled `buf`, so
// it is turned into an error and callers need to test the return code alone. The caller closes the
// handle.
uint16_t scan_find_first(const char *spec, HDir *hdir, uint16_t attr, FileFindBuf *buf)
{
    uint16_t count = 1;
    uint16_t rc = FAT_BUILD ? dos_find_first(spec, hdir, attr, buf, &count)
                            : dos_find_first2(spec, hdir, attr, buf, &count, 1);
    if (rc == 0 && count == 0)
        rc = ERROR_NO_MORE_FILES;
    return rc;
}

static bool find_next(HDir hdir, FileFindBuf *buf)
{
    uint16_t count = 1;
    return dos_find_next(hdir, buf, &count) == 0 && count > 0;
}

// The entry takes over the `name` pointer without copying it. It must be heap text of its own,
// because a later refresh frees it.
FileEntry scan_entry_from(const FileFindBuf &buf, int16_t spec_index, char *name)
{
    FileEntry e{};
    e.attr = static_cast<uint8_t>(buf.attrFile & 0xFF);
    e.time = buf.ftimeLastWrite;
    e.date = buf.fdateLastWrite;
    e.size = buf.cbFile;
    e.name = name;
    e.mark = MARK_UNTAGGED;
    e.spec_index = spec_index;
    e.command = nullptr;
    return e;
}

// Searches for exactly one named file: the search takes wildcards, and a host name may
// hold "*" or "?", so only a result with the same name counts. The same bytes win; a name
// that differs only in case counts only when no name is the same, as a case-sensitive host
// may hold both "a.txt" and "A.TXT" and each entry must stay its own file.
static bool find_exact(const char *path, FileFindBuf *buf)
{
    const char *want = name_of(path);
    HDir hdir = HDIR_SYSTEM;
    bool found = false;
    FileFindBuf other{};
    bool have_other = false;
    if (scan_find_first(path, &hdir, ANY_FILE, buf) == 0) {
        do {
            if (std::strcmp(buf->achName, want) == 0) {
                found = true;
                break;
            }
            if (!have_other && utext_icmp(buf->achName, want) == 0) {
                other = *buf;
                have_other = true;
            }
        } while (find_next(hdir, buf));
    }
    if (!found && have_other) {
        *buf = other;
        found = true;
    }
    static_cast<void>(dos_find_close(hdir)); // a search handle only read from
    return found;
}

// The message box of a directory search that failed other than by finding nothing.
static void scan_unreadable(const char *path, uint16_t rc)
{
    char dir[SPEC_BUF];
    copy_bounded(sizeof dir, path, dir);
    if (char *cut = std::strrchr(dir, '\\'))
        cut[cut == dir + 2 ? 1 : 0] = '\0';
    const char *why = rc == ERROR_ACCESS_DENIED ? crt_strerror(EACCES)
                      : rc == ERROR_PATH_NOT_FOUND ? crt_strerror(ENOENT)
                                                   : crt_strerror(EIO);
    // The path is cut between characters: at most 50 columns of its start.
    size_t shown = utext_fit(dir, std::strlen(dir), 50);
    char text[SPEC_BUF];
    std::snprintf(text, sizeof text, "Path <%.*s>: %.30s", static_cast<int>(shown), dir, why);
    msg_box(3, BOX_COLOR, BOX_SHADOW, text);
}

// True for a search result that a listing shows: "." and ".." never appear, nor
// directories while the whole disk is listed (`whole_disk`). Other names starting with a
// dot are hidden host files, which the attribute mask already decides on.
static bool listed_name(const FileFindBuf &buf, bool whole_disk)
{
    bool dir = (buf.attrFile & FILE_DIRECTORY) != 0;
    if (dir && (std::strcmp(buf.achName, ".") == 0 || std::strcmp(buf.achName, "..") == 0))
        return false;
    return !(dir && whole_disk);
}

// ---- The progress box of a long listing ----

namespace {

// The box's size, and the client column its counter ends in.
constexpr int READ_BOX_HEIGHT = 6;
constexpr int READ_BOX_WIDTH = 40;
constexpr int READ_COUNTER_LAST_COL = 30;


void read_box_counter(int row, const char *label, uint32_t value)
{
    std::string digits = progress_digits(value);
    std::string line = std::string("   ") + label;
    int col = READ_COUNTER_LAST_COL - static_cast<int>(digits.size()) + 1;
    line.resize(static_cast<size_t>(std::max<int>(col, static_cast<int>(line.size()))), ' ');
    line += digits;
    line.resize(READ_BOX_WIDTH - 2, ' ');
    win_write_at(row, 0, scan_state.read_box.window, line.c_str());
}

}  // namespace

bool scan_read_progress(uint32_t done, uint32_t total)
{
    if (keyboard_peek() == 27) {
        keyboard_get();
        scan_state.read_box.stopped = true;
        return false;
    }
    if (!scan_state.read_box.drawn) {
        scr_ensure_init();
        int top = (scr.rows - 1 - READ_BOX_HEIGHT) / 2;
        int left = (scr.cols - (READ_BOX_WIDTH - 1)) / 2;
        win_define_box(top, left, READ_BOX_HEIGHT, READ_BOX_WIDTH, BORDER_SINGLE,
                       scan_state.read_box.window);
        scan_state.read_box.window.color = scan_state.read_box.window.border_color = CLR_WINDOWS;
        scan_state.read_box.window.write_flags = WF_NO_PAD;
        scan_state.read_box.window.restore_on_close = 1;
        if (!win_open(scan_state.read_box.window))
            return true;
        scan_state.read_box.drawn = true;
        win_set_client_mode(1, scan_state.read_box.window);
        win_write_at(0, 0, scan_state.read_box.window, "   Reading Directory . . .");
        win_set_client_mode(0, scan_state.read_box.window);
        win_write_at(READ_BOX_HEIGHT - 1, -1, scan_state.read_box.window, " Esc to Stop ");
        win_set_client_mode(1, scan_state.read_box.window);
        scan_state.read_box.done = scan_state.read_box.total = UINT32_MAX;
    }
    if (done != scan_state.read_box.done)
        read_box_counter(2, "Entries Read:", done);
    if (total != scan_state.read_box.total && total != 0)
        read_box_counter(3, "Entries Found:", total);
    scan_state.read_box.done = done;
    scan_state.read_box.total = total;
    return true;
}

void scan_read_box_close()
{
    if (scan_state.read_box.drawn)
        win_close(scan_state.read_box.window);
    scan_state.read_box.drawn = false;
}

std::string scan_stopped_text(int32_t read)
{
    return "Listing stopped with Esc: " + progress_digits(static_cast<uint32_t>(read)) +
           " entries read";
}

int scan_spec(int16_t index, const char *path)
{
    HDir hdir = HDIR_CREATE;
    FileFindBuf buf{};
    scan_state.read_box.stopped = false;
    dos_find_set_progress(scan_read_progress);
    uint16_t rc = scan_find_first(path, &hdir, settings.dir_attr, &buf);
    if (rc != 0) {
        static_cast<void>(dos_find_close(hdir)); // a search handle only read from
        dos_find_set_progress(nullptr);
        scan_read_box_close();
        // Esc while the names were read may leave nothing to hand out.
        if (dos_find_was_stopped() || scan_state.read_box.stopped) {
            scan_state.stopped = 1;
            return 0;
        }
        // A directory that cannot be read says so: an empty list alone would claim that
        // it holds nothing.
        if (rc != ERROR_NO_MORE_FILES && rc != ERROR_FILE_NOT_FOUND)
            scan_unreadable(path, rc);
        return 0;
    }
    EntryList &l = entry_list;
    int result = 0;
    do {
        if (!listed_name(buf, start_state.whole_disk != 0))
            continue;
        ++scan_state.found;
        // Past the limit the names are only counted, so the message can tell how many the
        // directory holds.
        if (scan_state.next_free > l.capacity) {
            result = 1;
            continue;
        }
        char *name = entry_store_name(buf.achName);
        if (!name)
            continue;  // without memory for the name the file is left out
        if (!FAT_BUILD && scan_state.longest_name < 30) {
            // The name column is as wide as the widest name in columns (up to 30).
            auto len = static_cast<int16_t>(std::min(utext_width(name, std::strlen(name)), 30));
            if (len > scan_state.longest_name)
                scan_state.longest_name = len;
        }
        // Without memory for the entry the file is left out (its name stays in the blocks).
        if (list_store(scan_state.next_free, scan_entry_from(buf, index, name)) != 0)
            continue;
        scan_state.total_bytes += buf.cbFile;
        ++scan_state.next_free;
    } while (find_next(hdir, &buf));
    static_cast<void>(dos_find_close(hdir)); // a search handle only read from
    dos_find_set_progress(nullptr);
    scan_read_box_close();
    if (dos_find_was_stopped() || scan_state.read_box.stopped)
        scan_state.stopped = 1;
    if (result)
        scan_state.limit_reached = 1;
    return result;
}

int32_t scan_position_of(const char *dir, const char *name)
{
    char spec[SPEC_BUF];
    if (!dir || !name || path_join_spec(dir, "*.*", spec) != 0)
        return 0;
    HDir hdir = HDIR_CREATE;
    FileFindBuf buf{};
    int32_t position = 0, other = 0, seen = 0;
    if (scan_find_first(spec, &hdir, settings.dir_attr, &buf) == 0) {
        do {
            // As the listing of the directory that a change to it makes: its subdirectories
            // are listed too.
            if (!listed_name(buf, false))
                continue;
            ++seen;
            if (std::strcmp(buf.achName, name) == 0) {
                position = seen;
                break;
            }
            if (!other && utext_icmp(buf.achName, name) == 0)
                other = seen;
        } while (find_next(hdir, &buf));
    }
    static_cast<void>(dos_find_close(hdir)); // a search handle only read from
    return position ? position : other;
}

std::string scan_limit_text(int32_t shown, int32_t found)
{
    std::string text = "Showing " + progress_digits(static_cast<uint32_t>(shown)) + " of " +
                       progress_digits(static_cast<uint32_t>(found)) + " entries: ";
    if (settings.entries < ENTRIES_MAX)
        text += "raise *ENTRIES in MERVO.PRO";
    else
        text += "the most a listing holds";
    return text;
}

// Tells on the message line that the last listing was cut short, by the limit or by Esc.
static void report_cut(int32_t shown)
{
    std::string text;
    if (scan_state.stopped)
        text = scan_stopped_text(shown);
    else if (scan_state.limit_reached)
        text = scan_limit_text(shown, scan_state.found);
    else
        return;
    scan_state.message = text;
    if (list_ops.line_message)
        list_ops.line_message(text.c_str());
}

// The status line's total is the listing's total unless it counts the tagged entries.
static void publish_total()
{
    if (!list_main.tag_total_active)
        list_layout_state.displayed_total = scan_state.total_bytes;
}

// Slots kept free behind a listing, so that a directory made by a command joins the list
// without moving the array under the entries the command run is working on.
static constexpr int32_t INSERT_ROOM = 64;

void scan_listing(int flags)
{
    scan_state.total_bytes = 0;
    scan_state.longest_name = 13;
    scan_state.find_listing = 0;
    scan_state.found = 0;
    scan_state.limit_reached = 0;
    scan_state.stopped = 0;
    scan_state.message.clear();
    list_reset(settings.entries);
    scan_state.next_free = 1;
    if (flags & SCAN_RESET_SPEC)
        spec_add(0, "*.*");

    int16_t index = 0;
    for (SpecNode *node = entry_store.spec_head; node && node->pattern;
         node = node->next, ++index) {
        char work[SPEC_BUF], cur[PATH_BUF], dir[PATH_BUF], name[PATH_BUF], joined[SPEC_BUF];
        copy_bounded(sizeof work, node->pattern, work);
        // A drive that is not there still gives the parts; the search finds nothing there.
        static_cast<void>(path_split_unprobed(work, cur, dir, name)); // parts in any case
        if (char *copy = entry_copy_text(dir)) {
            std::free(node->dir);
            node->dir = copy;
        }
        if (path_join_spec(dir, name, joined) != 0)
            continue;
        // The specifications after a full list are still read, for the count of entries
        // that the message gives; one stopped with Esc ends the listing.
        static_cast<void>(scan_spec(index, joined)); // the cut is in scan_state.limit_reached
        if (scan_state.stopped)
            break;
    }

    list_layout(scan_state.longest_name < 30 ? scan_state.longest_name : 30);
    entry_list.last = entry_list.live = scan_state.next_free - 1;
    // The room kept for new directories, and no more than that.
    static_cast<void>(list_reserve(entry_list.last + INSERT_ROOM)); // without room, no new rows
    list_trim(entry_list.last + INSERT_ROOM);
    list_view_home();
    list_main.tag_total_active = 0;
    publish_total();
    scan_state.dir_changed = 0;
    entry_list.mode = LIST_MODE_DIRECTORY;
    // The listing is of the current directory from now on.
    int drive = scan_cur_drive();
    if (drive >= 0 && path_cur_dir(drive + 1, start_state.listed_dir) == 0)
        start_state.cur_drive = static_cast<int16_t>(drive);

    report_cut(entry_list.last);
    if (flags & SCAN_SORT)
        sort_default();
    // A directory with a profile of its own brings its settings along.
    if ((flags & SCAN_PROFILE) && settings.pf_refresh == 1)
        if (scan_ops.read_profile)
            scan_ops.read_profile();
}

int32_t scan_append_spec(int16_t index)
{
    SpecNode *node = spec_node(index);
    if (!node || !node->pattern || !entry_list.entries)
        return 0;
    char work[SPEC_BUF], cur[PATH_BUF], dir[PATH_BUF], name[PATH_BUF], joined[SPEC_BUF];
    copy_bounded(sizeof work, node->pattern, work);
    if (path_split(work, cur, dir, name) != PATH_SPLIT_OK)
        return 0;
    if (char *copy = entry_copy_text(dir)) {
        std::free(node->dir);
        node->dir = copy;
    }
    if (path_join_spec(dir, name, joined) != 0)
        return 0;
    int32_t before = entry_list.last;
    // The count of the message is that of the whole list: what it held and what this adds.
    scan_state.found = entry_list.live;
    scan_state.limit_reached = 0;
    scan_state.stopped = 0;
    scan_state.message.clear();
    scan_state.next_free = before + 1;
    static_cast<void>(scan_spec(index, joined)); // the cut is in scan_state.limit_reached
    int32_t added = scan_state.next_free - 1 - before;
    entry_list.last = before + added;
    entry_list.live += added;
    static_cast<void>(list_reserve(entry_list.last + INSERT_ROOM)); // without room, no new rows
    publish_total();
    report_cut(entry_list.live);
    return added;
}

int scan_sync_dir(int drive)
{
    int cur = scan_cur_drive();
    if (cur >= 0 && cur != start_state.cur_drive) {
        if (scan_ops.drive_changed)
            scan_ops.drive_changed();
        if (start_state.tree_flag == TREE_LOADED && cur > 1)
            start_state.tree_flag = TREE_WANTED;
        int64_t free_bytes = disk_free_bytes(cur);
        if (free_bytes < 0) {
            // Back to the listed drive, which was current a moment ago.
            static_cast<void>(scan_select_drive(start_state.cur_drive)); // it was current
            return 0;
        }
        start_state.free_bytes = free_bytes;
        start_state.cur_drive = static_cast<int16_t>(cur);
        start_state.long_names = disk_fs_name(cur + 1, nullptr);
    }
    char dir[PATH_BUF];
    if (path_cur_dir(drive, dir) != 0)
        return 0;
    // Both come from the same query, so they are spelled alike: a directory whose name
    // differs only in case is another directory on a case-sensitive host.
    if (std::strcmp(dir, start_state.listed_dir) == 0)
        return 0;
    copy_bounded(PATH_BUF, dir, start_state.listed_dir);
    return 1;
}

static bool on_screen(int32_t index)
{
    return index >= list_view.top && index - list_view.top < list_view.rows;
}

int list_refresh_entry(int redraw, int32_t index, FileEntry *entry)
{
    EntryList &l = entry_list;
    if (scan_state.dir_changed || scan_cur_drive() != start_state.cur_drive || l.last == 0 ||
        l.mode != LIST_MODE_DIRECTORY || !entry)
        return REFRESH_NOT_DONE;
    if (entry->mark != MARK_REMOVED && entry->name) {
        char path[PATH_BUF];
        copy_bounded(sizeof path, entry_path(entry, entry->name), path);
        // A path too long to look up, or a name holding a backslash (which a path would
        // read as a directory), says nothing about the file: the entry stays as it is.
        if (!path[0] || std::strchr(entry->name, '\\'))
            return REFRESH_NOT_DONE;
        FileFindBuf buf{};
        if (find_exact(path, &buf)) {
            // The name as the disk now spells it; without memory for it the old one stays.
            static_cast<void>(entry_set_name(entry, buf.achName)); // the old name stays
            int64_t old_size = entry->size;
            entry->attr = static_cast<uint8_t>(buf.attrFile & 0xFF);
            entry->time = buf.ftimeLastWrite;
            entry->date = buf.fdateLastWrite;
            entry->size = buf.cbFile;
            entry->mark = MARK_UNTAGGED;
            if (entry->size != old_size) {
                scan_state.total_bytes += entry->size - old_size;
                publish_total();
                if (redraw == 1)
                    status_show_total();
            }
            if (on_screen(index))
                list_build_row(1, static_cast<int16_t>(index - list_view.top + 1), entry);
            return REFRESH_UPDATED;
        }
    }
    // Gone, or removed already. A slot that was removed before is not counted twice.
    if (entry->mark != MARK_REMOVED) {
        --l.live;
        scan_state.total_bytes -= entry->size;
        publish_total();
    }
    entry_release_texts(entry);
    entry->mark = MARK_REMOVED;
    if (on_screen(index))
        list_row_empty(redraw == 1 ? 1 : 0, static_cast<int16_t>(index - list_view.top + 1));
    if (redraw == 1)
        status_show_total();
    return REFRESH_GONE;
}

void list_insert_dir(int redraw, int16_t spec_index, const char *path)
{
    EntryList &l = entry_list;
    char parent[PATH_BUF];
    copy_bounded(sizeof parent, path, parent);
    char *cut = std::strrchr(parent, '\\');
    if (!cut)
        return;
    if (cut > parent && cut[-1] == ':')
        cut[1] = '\0';
    else
        *cut = '\0';
    // Only a free slot the array already has is taken: the caller may hold entries of it.
    if (utext_icmp(parent, start_state.listed_dir) != 0 || l.last >= list_room())
        return;
    FileFindBuf buf{};
    if (!find_exact(path, &buf))
        return;
    for (int32_t i = 1; i <= l.last; ++i) {
        const FileEntry &e = l.entries[i];
        if (e.mark != MARK_REMOVED && e.name && std::strcmp(e.name, buf.achName) == 0)
            return;
    }
    char *name = entry_store_name(buf.achName);
    if (!name)
        return;
    scan_state.total_bytes += buf.cbFile;
    publish_total();
    ++l.live;
    ++l.last;
    // The slot lies within the room checked above, so the store cannot fail.
    static_cast<void>(list_store(l.last, scan_entry_from(buf, spec_index, name))); // has room
    if (l.last - list_view.top < list_view.rows) {
        list_build_row(1, static_cast<int16_t>(l.last - list_view.top + 1), &l.entries[l.last]);
        ++list_view.fill;
    }
    if (redraw && !list_layout_state.list_screen_stale) {
        status_show_total();
        status_show_count(l.last);
    }
}

ListCode list_keep_marked(int16_t mark)
{
    EntryList &l = entry_list;
    int32_t kept = 0;
    int64_t total = 0;
    for (int32_t i = 1; i <= l.last; ++i) {
        FileEntry &e = l.entries[i];
        if (e.mark == mark && e.name) {
            ++kept;
            if (kept != i) {
                l.entries[kept] = e;
                e = FileEntry{};
            }
            l.entries[kept].mark = MARK_UNTAGGED;
            total += l.entries[kept].size;
        } else {
            // Dropped entries give their texts back and leave a blank slot.
            entry_release_texts(&e);
            e = FileEntry{};
        }
    }
    l.last = l.live = kept;
    scan_state.total_bytes = total;
    list_main.tag_total_active = 0;   // every kept entry is untagged now
    publish_total();
    return ListCode::TOP;
}
