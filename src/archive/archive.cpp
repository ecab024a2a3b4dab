// The archive listing: the levels of an archive (arc_file, arc_path, the seen directories),
// the member loop that fills the file list, the commands that list an archive from its row,
// and Enter and Esc inside an archive.
#include "archive/archive.h"

#include "archive/reader.h"
#include "base/bytes.h"
#include "base/path.h"
#include "base/settings.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "filelist/sort.h"
#include "filelist/view.h"
#include "filelist/wild.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/message.h"
#include "screen/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

const char *const ARCHIVE_KIND_NAMES[6] = {"", "ARC", "ZIP", "LZH", "ZOO", ""};


static constexpr const char *TOP_PATTERN = "\\*.*";

// Whether the list shows the levels of the archive `path` of `kind` now.
static bool listing_archive(int kind, const char *path)
{
    return entry_list.mode == kind && arc.arc_file[0] && utext_icmp(arc.arc_file, path) == 0;
}

// The pattern a request asks for, built from the listed level `from`. Returns false when the
// pattern would be longer than a path holds.
static bool request_pattern(const char *from, const char *request, char *out)
{
    copy_bounded(256, TOP_PATTERN, out);
    if (!request || std::strlen(request) < 5 || request[4] != '=')
        return true;
    const char *name = request + 5;
    char level[256];
    copy_bounded(sizeof level, from, level);
    if (name[0]) {
        // "\A\*.*" with B gives "\A\B\*.*".
        char *last = std::strrchr(level, '\\');
        size_t keep = last ? static_cast<size_t>(last - level) + 1 : 0;
        if (keep + std::strlen(name) + std::strlen(TOP_PATTERN) > ARC_PATH_MAX)
            return false;
        std::snprintf(out, 256, "%.*s%s%s", static_cast<int>(keep), level, name, TOP_PATTERN);
        return true;
    }
    // Up one level: "\A\B\*.*" gives "\A\*.*", "\A\*.*" gives "\*.*".
    if (char *last = std::strrchr(level, '\\'))
        *last = '\0';
    if (char *last = std::strrchr(level, '\\')) {
        last[1] = '\0';
        if (std::strlen(level) + 3 < 256) {
            std::strcpy(out, level);
            std::strcat(out, "*.*");
        }
    }
    return true;
}

int arc_list(int kind, const char *path, const char *request)
{
    if (kind < ARC_KIND_ARC || kind > ARC_KIND_ZOO || !path)
        return ERR_BAD_ARCHIVE;
    // A level is entered from the level listed; any other archive starts at its top.
    const char *from = listing_archive(kind, path) ? arc.arc_path : TOP_PATTERN;
    char pattern[256];
    if (!request_pattern(from, request, pattern))
        return ERR_BAD_ARCHIVE;
    char kept[256];
    copy_bounded(sizeof kept, arc.arc_path, kept);
    copy_bounded(sizeof arc.arc_path, pattern, arc.arc_path);
    progress_open(CLR_WINDOWS, ARC_SCAN_MESSAGE);
    int r = arc_scan(kind, pattern, path);
    progress_close();
    // A failed scan leaves the listed level as it was, pattern included.
    if (r < 0)
        copy_bounded(sizeof arc.arc_path, kept, arc.arc_path);
    return r;
}

int arc_scan(int kind, const char *pattern, const char *path)
{
    ArcOpenStep open = arc_open_step(kind);
    ArcNextStep next = arc_next_step(kind);
    if (!open || !next)
        return ERR_BAD_ARCHIVE;
    wild_state.wild_path_mode = 1;
    char archive[256];
    copy_bounded(sizeof archive, path, archive);
    arc_reader_set_name(kind, archive);
    FileEntry entry{};
    int r = open(&entry, pattern);
    if (r != 0) {
        entry_release_texts(&entry);
        wild_state.wild_path_mode = 0;
        return r;
    }
    int16_t longest = 13;
    int64_t total = 0;
    int i = 1;
    for (; r == 0; ++i) {
        if (i > settings.entries) {
            char text[80];
            std::snprintf(text, sizeof text, SCAN_LIMIT_MESSAGE, settings.entries);
            msg_box(3, CLR_MESSAGES, CLR_SHADOW, text);
            entry_release_texts(&entry);
            arc_reader_close(kind);
            break;
        }
        if (i == 1) {
            copy_bounded(sizeof arc.arc_file, archive, arc.arc_file);
            list_reset(settings.entries);
            spec_add(0, "*.*");
            if (entry_store.spec_head)
                entry_store.spec_head->kind = static_cast<int16_t>(kind);
        }
        // The name column is as wide as the widest name shows, in terminal columns.
        int width = utext_width(entry.name, std::strlen(entry.name));
        int16_t len = static_cast<int16_t>(std::min(width, 255));
        longest = std::max(longest, len);
        entry.mark = MARK_UNTAGGED;
        entry.spec_index = 0;
        if (list_store(i, entry) != 0) {
            // No room for another entry: the listing ends with the members stored so far.
            entry_release_texts(&entry);
            arc_reader_close(kind);
            break;
        }
        total += entry.size;
        entry = FileEntry{};
        r = next(&entry);
    }
    entry_release_texts(&entry);
    wild_state.wild_path_mode = 0;
    if (r < 0)
        return r;

    list_layout(std::min<int16_t>(longest, 30));
    scan_state.longest_name = longest;
    scan_state.total_bytes = total;
    entry_list.last = entry_list.live = i - 1;
    list_view_home();
    list_main.tag_total_active = 0;
    list_layout_state.displayed_total = total;
    scan_state.find_listing = 0;
    scan_state.dir_changed = 0;
    entry_list.mode = static_cast<int16_t>(kind);
    list_layout_state.list_archive_file = arc.arc_file;
    entry_store.spec_member_path = arc.arc_path;
    sort_default();
    if (list_ops.labels_stale)
        list_ops.labels_stale();
    return 0;
}

int arc_kind_of_name(const char *name)
{
    const char *dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot)
        return 0;
    const char *ext = dot + 1;
    for (int kind = ARC_KIND_ARC; ARCHIVE_KIND_NAMES[kind][0]; ++kind) {
        const char *k = ARCHIVE_KIND_NAMES[kind];
        bool same = true;
        for (int c = 0; c < 3 && same; ++c) {
            char e = ext[c];
            if (e >= 'a' && e <= 'z')
                e = static_cast<char>(e - 32);
            same = e == k[c];
        }
        if (same)
            return kind;
    }
    return 0;
}

// Whether the file ends with a ZIP end record whose comment runs to the end of the file,
// as a self-extractor does behind its program.
static bool ends_as_zip(int file, int64_t size)
{
    constexpr size_t EOCD = 22;
    constexpr size_t SEARCH = 65535 + EOCD;
    if (size < static_cast<int64_t>(EOCD))
        return false;
    size_t n = static_cast<size_t>(std::min<int64_t>(size, SEARCH));
    std::vector<uint8_t> tail(n);
    if (crt_read_at(file, size - static_cast<int64_t>(n), tail.data(), n) !=
        static_cast<long>(n))
        return false;
    for (size_t at = n - EOCD + 1; at-- > 0;) {
        const uint8_t *e = tail.data() + at;
        if (e[0] == 'P' && e[1] == 'K' && e[2] == 5 && e[3] == 6 &&
            at + EOCD + static_cast<size_t>(le_u16(e + 20)) == n)
            return true;
    }
    return false;
}

// The kind a file's first bytes show, for a name whose extension names none (or, for a
// ZIP with a program in front of it, its end record); 0 when they show no archive.
static int kind_of_contents(const char *path)
{
    int file = crt_open(path, CRT_READ | CRT_NO_WAIT);
    if (file < 0)
        return 0;
    uint8_t h[32] = {};
    int64_t size = crt_file_size(file);
    long n = size >= 0 ? crt_read_at(file, 0, h, sizeof h) : -1;
    bool zip_end = n >= 2 && h[0] == 'M' && h[1] == 'Z' && ends_as_zip(file, size);
    static_cast<void>(crt_close(file)); // Closing a file only read cannot lose data.
    if (zip_end)
        return ARC_KIND_ZIP;
    if (n < 4)
        return 0;
    if (h[0] == 'P' && h[1] == 'K' && ((h[2] == 3 && h[3] == 4) || (h[2] == 5 && h[3] == 6)))
        return ARC_KIND_ZIP;
    if (n >= 24 && h[20] == 0xDC && h[21] == 0xA7 && h[22] == 0xC4 && h[23] == 0xFD)
        return ARC_KIND_ZOO;
    if (n >= 22 && h[2] == '-' && h[3] == 'l' && (h[4] == 'h' || h[4] == 'z') && h[6] == '-')
        return ARC_KIND_LZH;
    if (n >= 29 && h[0] == 0x1A && h[1] >= 1 && h[1] <= 11 && h[2] >= 0x20)
        return ARC_KIND_ARC;
    return 0;
}

int arc_command(int kind, FileEntry *entry, const char *request)
{
    if (!entry || !entry->name || !entry->name[0] || entry->mark == MARK_REMOVED)
        return ERR_BAD_ARCHIVE;
    // A member of the listed archive is no file on the disk.
    if (entry_list.mode != LIST_MODE_DIRECTORY || (entry->attr & 0x10))
        return ERR_SOURCE_NOT_FOUND;
    char path[256];
    copy_bounded(sizeof path, entry_path(entry, entry->name), path);
    if (!path[0])
        return ERR_SOURCE_NOT_FOUND;
    if (kind == 0) {
        kind = arc_kind_of_name(entry->name);
        if (kind == 0)
            kind = kind_of_contents(path);
        if (kind == 0)
            return ERR_CORRUPT_ARCHIVE;
    }
    return arc_list(kind, path, request);
}

ListCode arc_enter_dir(const FileEntry *entry)
{
    if (entry && entry->name && entry_list.mode != LIST_MODE_DIRECTORY) {
        char request[300];
        std::snprintf(request, sizeof request, "/exp=%s", entry->name);
        char archive[256];
        copy_bounded(sizeof archive, arc.arc_file, archive);
        // A level that cannot be entered leaves the list as it was.
        static_cast<void>(arc_list(entry_list.mode, archive, request));
    }
    return ListCode::TOP;
}

ListCode arc_leave_level()
{
    if (entry_list.mode == LIST_MODE_DIRECTORY)
        return ListCode::TOP;
    if (arc.arc_path[0] && arc.arc_path[1] != '*') {
        char archive[256];
        copy_bounded(sizeof archive, arc.arc_file, archive);
        static_cast<void>(arc_list(entry_list.mode, archive, "/exp=")); // As above.
        return ListCode::TOP;
    }
    scan_listing(SCAN_SORT | SCAN_RESET_SPEC);
    // The cursor goes back onto the archive's own row.
    copy_bounded(sizeof list_main.goto_name, name_of(arc.arc_file), list_main.goto_name);
    arc.arc_file[0] = '\0';
    copy_bounded(sizeof arc.arc_path, TOP_PATTERN, arc.arc_path);
    return ListCode::TOP;
}

void arc_install_list_ops()
{
    list_ops.leave_archive = arc_leave_level;
}
