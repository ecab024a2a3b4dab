// Sorting: a shell sort over the entry records with one comparison per key. Removed
// entries sink towards the end and are never moved forward.
#include "filelist/sort.h"

#include "base/settings.h"
#include "filelist/entry.h"
#include "platform/dos.h"
#include "platform/utext.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

const SortKey SORT_KEYS[] = {
    {.key = 'N', .label = "  Name  "},
    {.key = 'T', .label = "  Extension  "},
    {.key = 'D', .label = "  Date  "},
    {.key = 'B', .label = "  Size  "},
    {.key = 'S', .label = ""},
    {.key = 'A', .label = "  Attribute  "},
    {.key = 'E', .label = ""},
    {.key = 'P', .label = ""},
};
const int SORT_KEY_COUNT = sizeof SORT_KEYS / sizeof SORT_KEYS[0];

SortState sort_state;

void sort_reset_state()
{
    sort_state = {};
}

// The extension key: 0x01 for a directory or a blank, the first 8 characters after the
// last "." padded with 0x01 (one byte each), then the whole name. The dot is one byte that
// no other UTF-8 character (nor an invalid byte) contains, so the last one is a character.
static std::string extension_key(const FileEntry &e, const std::string &name)
{
    std::string key(1, (e.attr & FILE_DIRECTORY) ? '\x01' : ' ');
    size_t dot = name.rfind('.');
    size_t taken = 0;
    if (dot != std::string::npos) {
        const char *ext = name.c_str() + dot + 1;
        size_t len = name.size() - dot - 1;
        size_t bytes = utext_offset_of(ext, len, 8);
        key.append(ext, bytes);
        taken = utext_count(ext, bytes);
    }
    key.append(8 - taken, '\x01');
    key += name;
    return key;
}

static int64_t time_count(uint16_t t)
{
    return (static_cast<int64_t>(ftime_hour(t)) * 60 + ftime_minute(t)) * 60 + (t & 0x1F);
}

// The comparison key of an entry for `key`: the text keys compare without regard to case
// as their upper-cased UTF-8, whose byte order is the order of the code points (ASCII
// names sort exactly as by their ASCII upper case); the attribute key compares its bytes
// as they are.
static std::string sort_key_of(char key, const FileEntry &e)
{
    const char *name = e.name ? e.name : "";
    switch (key) {
    case 'N':
        return utext_upper(name, std::strlen(name));
    case 'T':
    case 'E':
        return extension_key(e, utext_upper(name, std::strlen(name)));
    case 'P': {
        const char *path = entry_path(&e, e.name);
        return utext_upper(path, std::strlen(path));
    }
    case 'A': {
        std::string k = extension_key(e, name);
        k[0] = static_cast<char>(e.attr | 0x40);
        return k;
    }
    default:
        return {};
    }
}

// True when A (earlier) and B (later) must be exchanged; ka and kb are their keys.
static bool must_exchange(char key, const FileEntry &a, const FileEntry &b, const std::string &ka,
                          const std::string &kb)
{
    bool r = sort_state.sort_reversed != 0;
    switch (key) {
    case 'N':
    case 'T':
    case 'E':
    case 'P': {
        int c = std::strcmp(ka.c_str(), kb.c_str());  // unsigned bytes
        return r ? c <= 0 : c > 0;
    }
    case 'A': {
        int c = std::strcmp(ka.c_str(), kb.c_str());
        return r ? c > 0 : c <= 0;
    }
    case 'S':
    case 'B':
        return r ? b.size <= a.size : b.size > a.size;
    case 'D': {
        bool newer = b.date > a.date || (b.date == a.date && time_count(b.time) > time_count(a.time));
        return r ? !newer : newer;
    }
    default:
        return false;
    }
}

ErrorCode sort_list(char key, char order)
{
    bool known = false;
    for (const SortKey &k : SORT_KEYS)
        if (k.key == key)
            known = true;
    if (!known)
        return ERR_SORT_MODIFIER;
    sort_state.sort_reversed = order == '-' ? 1 : 0;

    EntryList &l = entry_list;
    int n = l.last;
    if (n <= 1 || !l.entries)
        return ERR_NONE;
    FileEntry *e = l.entries;
    // Each entry's key is made once and moves with it.
    std::vector<std::string> keys(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i)
        if (e[i].mark != MARK_REMOVED)
            keys[static_cast<size_t>(i)] = sort_key_of(key, e[i]);
    for (int g = n / 2; g > 0; g /= 2) {
        for (int j = g; j < n; ++j) {
            for (int d = j - g; d >= 0; d -= g) {
                FileEntry &a = e[d + 1];
                FileEntry &b = e[d + 1 + g];
                std::string &ka = keys[static_cast<size_t>(d + 1)];
                std::string &kb = keys[static_cast<size_t>(d + 1 + g)];
                if (b.mark == MARK_REMOVED)
                    break;
                if (a.mark != MARK_REMOVED && !must_exchange(key, a, b, ka, kb))
                    break;
                std::swap(a, b);
                ka.swap(kb);
            }
        }
    }
    return ERR_NONE;
}

void sort_default()
{
    char key = settings.sort_key[0];
    if (key >= 'a' && key <= 'z')
        key = static_cast<char>(key - 32);
    if (key != 0)
        static_cast<void>(sort_list(key, settings.sort_key[1])); // an invalid key is ignored
}
