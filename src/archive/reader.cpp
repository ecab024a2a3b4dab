// What the four readers share: the byte source, the seen-directory list, the member step
// that keeps the listed level and folds deeper members, and the buffer entry point.
#include "archive/reader.h"

#include "archive/archive.h"
#include "base/path.h"
#include "filelist/wild.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "screen/progress.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

ArcState arc;

void arc_reset_state()
{
    for (int kind = ARC_KIND_ARC; kind <= ARC_KIND_ZOO; ++kind)
        arc_reader_close(kind);
    arc = ArcState{};
}

// raw_read's answer when nothing could be read.
constexpr long RAW_READ_FAILED = -1;

// One read from the file (or from the buffer read as a file): the count read, or
// RAW_READ_FAILED.
static long raw_read(ArcSource &src, int64_t offset, void *buf, size_t n)
{
    if (!src.data)
        return crt_read_at(src.file, offset, buf, n);
    if (offset < 0 || offset > src.size)
        return RAW_READ_FAILED;
    size_t have = std::min<size_t>(n, static_cast<size_t>(src.size - offset));
    std::memcpy(buf, src.data + offset, have);
    return static_cast<long>(have);
}

bool arc_source_read(ArcSource &src, int64_t offset, void *buf, size_t n, size_t ahead)
{
    if (offset < 0 || offset > src.size || static_cast<uint64_t>(src.size - offset) < n)
        return false;
    if (n == 0)
        return true;
    if (src.data && !src.as_file) {
        std::memcpy(buf, src.data + offset, n);
        src.bytes_read += n;
        return true;
    }
    if (!src.tail.empty() && offset >= src.tail_at &&
        static_cast<uint64_t>(offset - src.tail_at) + n <= src.tail.size()) {
        std::memcpy(buf, src.tail.data() + (offset - src.tail_at), n);
        return true;
    }
    if (src.window_len && offset >= src.window_at &&
        static_cast<uint64_t>(offset - src.window_at) < src.window_len) {
        size_t in = static_cast<size_t>(offset - src.window_at);
        size_t have = std::min(n, src.window_len - in);
        std::memcpy(buf, src.window.data() + in, have);
        if (have == n)
            return true;
        // The rest lies behind the window: the next window starts where this one ends.
        return arc_source_read(src, offset + static_cast<int64_t>(have),
                               static_cast<uint8_t *>(buf) + have, n - have, ahead);
    }
    // A read that runs into the tail reads only its front from the file.
    if (!src.tail.empty() && offset < src.tail_at &&
        static_cast<uint64_t>(src.tail_at - offset) < n) {
        size_t front = static_cast<size_t>(src.tail_at - offset);
        if (!arc_source_read(src, offset, buf, front, ahead))
            return false;
        std::memcpy(static_cast<uint8_t *>(buf) + front, src.tail.data(), n - front);
        return true;
    }
    int64_t ahead_end = !src.tail.empty() && offset < src.tail_at ? src.tail_at : src.size;
    if (ahead > n && ahead_end - offset > static_cast<int64_t>(n)) {
        size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(ahead),
                                                            ahead_end - offset));
        src.window.resize(want);
        long r = raw_read(src, offset, src.window.data(), want);
        src.window_len = 0;
        if (r < 0)
            return false;
        src.bytes_read += static_cast<uint64_t>(r);
        if (static_cast<size_t>(r) < n)
            return false;
        src.window_at = offset;
        src.window_len = static_cast<size_t>(r);
        std::memcpy(buf, src.window.data(), n);
        return true;
    }
    long r = raw_read(src, offset, buf, n);
    if (r > 0)
        src.bytes_read += static_cast<uint64_t>(r);
    return r >= 0 && static_cast<size_t>(r) == n;
}

// ---- Seen directories ----

// The key a directory name is looked up under: its characters upper-cased.
static std::string folded(const char *name)
{
    return utext_upper(name, std::strlen(name));
}

int arc_seen_lookup(const char *name)
{
    return arc.arc_seen_dirs.folded.count(folded(name)) ? 1 : 0;
}

void arc_seen_add(const char *name)
{
    arc.arc_seen_dirs.names.emplace_back(name);
    arc.arc_seen_dirs.folded.insert(folded(name));
}

void arc_seen_clear()
{
    arc.arc_seen_dirs.names.clear();
    arc.arc_seen_dirs.folded.clear();
}

// ---- Readers ----

static bool valid_kind(int kind)
{
    return kind >= ARC_KIND_ARC && kind <= ARC_KIND_ZOO;
}

void arc_reader_set_name(int kind, const char *path)
{
    if (!valid_kind(kind))
        return;
    arc_reader_close(kind);
    copy_bounded(sizeof arc.arc_readers[kind].name, path, arc.arc_readers[kind].name);
    arc.reader_buffer[kind] = nullptr;
    arc.reader_buffer_size[kind] = 0;
}

void arc_reader_set_buffer(int kind, const uint8_t *data, size_t size)
{
    if (!valid_kind(kind))
        return;
    arc_reader_close(kind);
    // A buffer reader has a name too, so that the next step knows it has an archive.
    copy_bounded(sizeof arc.arc_readers[kind].name, data ? "(buffer)" : "",
                 arc.arc_readers[kind].name);
    arc.reader_buffer[kind] = data;
    arc.reader_buffer_size[kind] = size;
}

// Opens the kind's archive for reading. Returns 0 or -8.
int arc_reader_open(int kind)
{
    ArcReaderState &r = arc.arc_readers[kind];
    arc_reader_close(kind);
    r.src = ArcSource{};
    r.pos = 0;
    r.end = 0;
    r.path.clear();
    if (arc.reader_buffer[kind]) {
        r.src.data = arc.reader_buffer[kind];
        r.src.as_file = arc.arc_buffer_as_file;
        r.src.size = static_cast<int64_t>(arc.reader_buffer_size[kind]);
        r.open = true;
        return 0;
    }
    if (!r.name[0])
        return ERR_SOURCE_NOT_FOUND;
    // A pipe or device under an archive's name must not hold the program up: it opens
    // without waiting and is then refused, as it is no regular file.
    int file = crt_open(r.name, CRT_READ | CRT_NO_WAIT);
    if (file < 0)
        return ERR_SOURCE_NOT_FOUND;
    int64_t size = crt_file_size(file);
    if (size < 0) {
        static_cast<void>(crt_close(file)); // Only read, nothing to lose.
        return ERR_SOURCE_NOT_FOUND;
    }
    r.src.file = file;
    r.src.size = size;
    r.open = true;
    return 0;
}

int arc_open_first(int kind, FileEntry *entry, const char *pattern,
                   int (*check)(ArcReaderState &), int (*next)(FileEntry *))
{
    copy_bounded(sizeof arc.arc_path, pattern, arc.arc_path);
    if (int r = arc_reader_open(kind))
        return r;
    if (check) {
        if (int r = check(arc.arc_readers[kind])) {
            arc_reader_close(kind);
            return r;
        }
    }
    if (next(entry) != 0) {
        arc_reader_close(kind);
        return ERR_BAD_ARCHIVE;
    }
    return 0;
}

void arc_reader_close(int kind)
{
    if (!valid_kind(kind))
        return;
    ArcReaderState &r = arc.arc_readers[kind];
    if (r.open && r.src.file >= 0)
        static_cast<void>(crt_close(r.src.file)); // Only read, nothing to lose.
    r.open = false;
    r.src.file = CRT_NO_FILE;
    r.src.window.clear();
    r.src.window.shrink_to_fit();
    r.src.window_len = 0;
    r.src.tail.clear();
    r.src.tail.shrink_to_fit();
    // Every reader empties the list, ARC too: a damaged ARC name can hold a backslash.
    arc_seen_clear();
}

uint64_t arc_reader_bytes(int kind)
{
    return valid_kind(kind) ? arc.arc_readers[kind].src.bytes_read : 0;
}

ArcOpenStep arc_open_step(int kind)
{
    switch (kind) {
    case ARC_KIND_ARC: return arc_open_arc;
    case ARC_KIND_ZIP: return arc_open_zip;
    case ARC_KIND_LZH: return arc_open_lzh;
    case ARC_KIND_ZOO: return arc_open_zoo;
    default: return nullptr;
    }
}

ArcNextStep arc_next_step(int kind)
{
    switch (kind) {
    case ARC_KIND_ARC: return arc_next_arc;
    case ARC_KIND_ZIP: return arc_next_zip;
    case ARC_KIND_LZH: return arc_next_lzh;
    case ARC_KIND_ZOO: return arc_next_zoo;
    default: return nullptr;
    }
}

// ---- Members ----

void arc_set_path(int kind, const uint8_t *stored, size_t n, const char *separators,
                  ArcNameText text)
{
    std::string &path = arc.arc_readers[kind].path;
    path.assign(1, '\\');
    for (size_t i = 0; i < n && stored[i]; ++i) {
        char c = static_cast<char>(stored[i]);
        if (std::strchr(separators, c))
            c = '\\';
        if (c == '\\' && path.back() == '\\')
            continue;
        path += c;
    }
    // Separators are ASCII in both encodings, so the path converts as a whole.
    if (text == ArcNameText::GUESS)
        path = utext_from_unknown(path);
    // The separators ("" for ARC) say whether the name starts at a root.
    bool absolute = n > 0 && stored[0] && std::strchr(separators, static_cast<char>(stored[0]));
    if (!absolute && path.find("\\.") == std::string::npos)
        return;
    // The root of an absolute name and the parts "." and ".." are kept as stored, but
    // marked, so that they are neither taken for the list's own way up nor lead anywhere
    // but to a level of the archive.
    std::string marked = absolute ? std::string("\\") + ARC_MARK_ROOT : std::string();
    size_t at = 1;
    while (at <= path.size()) {
        size_t cut = path.find('\\', at);
        if (cut == std::string::npos)
            cut = path.size();
        std::string part = path.substr(at, cut - at);
        marked += '\\';
        marked += part == "." ? ARC_MARK_DOT : part == ".." ? ARC_MARK_DOTDOT : part;
        at = cut + 1;
    }
    path = marked;
}

bool arc_fill_entry(FileEntry *entry, uint8_t attr, uint16_t date, uint16_t time, int64_t size,
                    const char *name)
{
    std::free(entry->name);
    entry->name = entry_copy_text(name);
    entry->attr = attr;
    entry->date = date;
    entry->time = time;
    entry->size = size;
    entry->mark = 0;
    entry->spec_index = 0;
    entry->command = nullptr;
    return entry->name != nullptr;
}

static int count(uint8_t attr)
{
    return arc.count ? arc.count(attr) : 0;
}

// Whether `path` starts with the `n` bytes of `prefix` without regard to case, character
// by character (the two spellings may differ in length). Returns the bytes of `path` that
// match, or SIZE_MAX when it does not start so.
static size_t folded_prefix(const std::string &path, const char *prefix, size_t n)
{
    size_t at = 0, pat = 0;
    while (pat < n) {
        uint32_t x = 0, y = 0;
        size_t step = utext_next(path.data() + at, path.size() - at, &x);
        size_t pstep = utext_next(prefix + pat, n - pat, &y);
        if (step == 0 || utext_upper_char(x) != utext_upper_char(y))
            return SIZE_MAX;
        at += step;
        pat += pstep;
    }
    return at;
}

// The longest start of `name` of at most `max` bytes that ends between two characters.
static size_t whole_characters(const std::string &name, size_t max)
{
    size_t at = 0;
    while (at < name.size()) {
        uint32_t cp = 0;
        size_t step = utext_next(name.data() + at, name.size() - at, &cp);
        if (at + step > max)
            break;
        at += step;
    }
    return at;
}

// Whether a member path lies in the level `pattern` selects: the directory part of the
// pattern (up to its last '\') is taken literally, so that names with dots, brackets or
// other pattern characters select their own members; the last part is a wildcard
// pattern, "*.*" or "*" taking everything below. Sets `rel` to the offset of the path's
// part behind the directory.
static bool member_selected(const std::string &path, const char *pattern, size_t *rel)
{
    const char *last = std::strrchr(pattern, '\\');
    size_t dir_len = last ? static_cast<size_t>(last - pattern) + 1 : 0;
    size_t matched = folded_prefix(path, pattern, dir_len);
    if (matched == SIZE_MAX)
        return false;
    *rel = matched;
    const char *final = pattern + dir_len;
    if (!std::strcmp(final, "*.*") || !std::strcmp(final, "*"))
        return true;
    // Any other last part goes through the matcher; a '[' without ']' counts as a match.
    return wild_match(path.c_str() + matched, final) != 0;
}

int arc_member_entry(int kind, FileEntry *entry, bool count_skipped)
{
    const std::string &path = arc.arc_readers[kind].path;
    size_t rel = 0;
    if (!member_selected(path, arc.arc_path, &rel))
        return count_skipped && count(entry->attr) ? 1 : 2;
    std::string name = path.substr(rel);
    // The record of the listed directory itself names nothing at this level.
    if (name.empty())
        return count(entry->attr) ? 1 : 2;
    size_t cut = name.find('\\');
    if (cut != std::string::npos) {
        name.resize(cut);
        entry->attr = 0x10;
        entry->size = 0;
        if (arc_seen_lookup(name.c_str()))
            return count(0) ? 1 : 2;
        arc_seen_add(name.c_str());
    }
    // A name longer than an entry holds is cut between characters.
    if (name.size() > ARC_PATH_MAX)
        name.resize(whole_characters(name, ARC_PATH_MAX));
    if (!arc_fill_entry(entry, entry->attr, entry->date, entry->time, entry->size, name.c_str()))
        return 1;
    return count(entry->attr) ? 1 : 0;
}

// ---- The buffer entry point ----

int arc_read_buffer(int kind, const uint8_t *data, size_t size, const char *pattern,
                    std::vector<ArcMember> &out)
{
    out.clear();
    ArcOpenStep open = arc_open_step(kind);
    ArcNextStep next = arc_next_step(kind);
    if (!open || !next)
        return ERR_BAD_ARCHIVE;
    // A zero-length buffer still needs an address to mark the reader as set.
    static const uint8_t empty = 0;
    auto saved_hook = arc.count;
    int16_t saved_path_mode = wild_state.wild_path_mode;
    arc.count = nullptr;
    wild_state.wild_path_mode = 1;
    arc_reader_set_buffer(kind, data ? data : &empty, data ? size : 0);
    FileEntry entry{};
    int r = open(&entry, pattern);
    while (r == 0) {
        out.push_back({entry.name ? entry.name : "", entry.attr, entry.date, entry.time,
                       entry.size});
        entry_release_texts(&entry);
        entry = FileEntry{};
        r = next(&entry);
    }
    entry_release_texts(&entry);
    arc_reader_close(kind);
    arc_reader_set_buffer(kind, nullptr, 0);
    arc.count = saved_hook;
    wild_state.wild_path_mode = saved_path_mode;
    return r > 0 ? 0 : r;
}
