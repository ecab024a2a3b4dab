// Sorting: a shell sort over the entry records with one comparison per key. Removed
// entries sink towards the end and are never moved forward.
#include "filelist/sort.h"

#include "base/path.h"
#include "base/settings.h"
#include "filelist/entry.h"
#include "platform/dos.h"

#include <cstring>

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

uint8_t sort_reversed = 0;

// A comparison key: a kind byte, eight extension bytes, the name and its NUL.
constexpr size_t KEY_BUF = 1 + 8 + PATH_BUF;

// The extension key: 0x01 for a directory or a blank, the first 8 characters after the
// last "." padded with 0x01, then the whole name.
static void extension_key(const FileEntry &e, char *out)
{
    const char *name = e.name ? e.name : "";
    out[0] = (e.attr & FILE_DIRECTORY) ? '\x01' : ' ';
    std::memset(out + 1, 0x01, 8);
    if (const char *dot = std::strrchr(name, '.')) {
        size_t n = std::strlen(dot + 1);
        std::memcpy(out + 1, dot + 1, n < 8 ? n : 8);
    }
    copy_bounded(PATH_BUF, name, out + 9);
}

static int bytes_cmp(const char *a, const char *b)
{
    return std::strcmp(a, b);  // strcmp compares as unsigned char
}

static int64_t time_count(uint16_t t)
{
    return (static_cast<int64_t>(ftime_hour(t)) * 60 + ftime_minute(t)) * 60 + (t & 0x1F);
}

// True when A (earlier) and B (later) must be exchanged.
static bool must_exchange(char key, const FileEntry &a, const FileEntry &b)
{
    static char ka[KEY_BUF], kb[KEY_BUF];
    bool r = sort_reversed != 0;
    switch (key) {
    case 'N': {
        int c = text_icmp(a.name, b.name);
        return r ? c <= 0 : c > 0;
    }
    case 'T':
    case 'E': {
        extension_key(a, ka);
        extension_key(b, kb);
        int c = text_icmp(ka, kb);
        return r ? c <= 0 : c > 0;
    }
    case 'P': {
        copy_bounded(KEY_BUF, entry_path(&a, a.name), ka);
        copy_bounded(KEY_BUF, entry_path(&b, b.name), kb);
        int c = text_icmp(ka, kb);
        return r ? c <= 0 : c > 0;
    }
    case 'A': {
        extension_key(a, ka);
        extension_key(b, kb);
        ka[0] = static_cast<char>(a.attr | 0x40);
        kb[0] = static_cast<char>(b.attr | 0x40);
        int c = bytes_cmp(ka, kb);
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

int sort_list(char key, char order)
{
    bool known = false;
    for (const SortKey &k : SORT_KEYS)
        if (k.key == key)
            known = true;
    if (!known)
        return SORT_UNKNOWN_KEY;
    sort_reversed = order == '-' ? 1 : 0;

    EntryList &l = entry_list;
    int n = l.last;
    if (n <= 1 || !l.entries)
        return 0;
    FileEntry *e = l.entries;
    for (int g = n / 2; g > 0; g /= 2) {
        for (int j = g; j < n; ++j) {
            for (int d = j - g; d >= 0; d -= g) {
                FileEntry &a = e[d + 1];
                FileEntry &b = e[d + 1 + g];
                if (b.mark == MARK_REMOVED)
                    break;
                if (a.mark != MARK_REMOVED && !must_exchange(key, a, b))
                    break;
                FileEntry t = a;
                a = b;
                b = t;
            }
        }
    }
    return 0;
}

void sort_default()
{
    char key = settings.sort_key[0];
    if (key >= 'a' && key <= 'z')
        key = static_cast<char>(key - 32);
    if (key != 0)
        sort_list(key, settings.sort_key[1]);
}
