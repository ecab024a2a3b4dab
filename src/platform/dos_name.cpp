// The name rules of the directory search: OS/2 pattern matching, 8.3 names and stable
// aliases, and the parsing of internal paths against the current directory.
#include "platform/dos_internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

DosState dos_state;

static char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool dos_name_equal_ci(const std::string &a, const std::string &b)
{
    // ASCII names compare byte by byte; the first other byte hands the rest to the
    // character comparison (the bytes before it were single characters in both).
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80)
            return utext_iequal(a.substr(i), b.substr(i));
        if (ascii_upper(static_cast<char>(x)) != ascii_upper(static_cast<char>(y)))
            return false;
    }
    return a.size() == b.size();
}

std::string dos_upper(const std::string &s) { return utext_upper(s); }

bool dos_has_wildcards(const std::string &s) { return s.find_first_of("*?") != std::string::npos; }

// Matches by dynamic programming over (name position, pattern position), so no pattern of
// many stars can make a search take exponential time. `?` takes one character, or none when
// it faces a dot or the end (so A?.TXT matches A.TXT as on OS/2); `*` takes any run. Both
// are sequences of upper-cased characters.
static bool match_at(const std::vector<uint32_t> &name, const std::vector<uint32_t> &pattern)
{
    const size_t nl = name.size(), pl = pattern.size();
    // next[i]: name[i..] matches pattern[j+1..]; cur[i]: name[i..] matches pattern[j..].
    std::vector<char> next(nl + 1, 0), cur(nl + 1, 0);
    next[nl] = 1;
    for (size_t j = pl; j-- > 0;) {
        const uint32_t p = pattern[j];
        for (size_t i = nl + 1; i-- > 0;) {
            bool m;
            if (p == '*')
                m = next[i] || (i < nl && cur[i + 1]);
            else if (p == '?')
                m = ((i == nl || name[i] == '.') && next[i]) || (i < nl && next[i + 1]);
            else
                m = i < nl && name[i] == p && next[i + 1];
            cur[i] = m;
        }
        std::swap(next, cur);
    }
    return next[0] != 0;
}

// The characters of a text, each upper-cased (an invalid byte is a character of its own).
static void upper_chars(const char *text, std::vector<uint32_t> &out)
{
    out.clear();
    const size_t len = std::strlen(text);
    for (size_t i = 0; i < len;) {
        uint32_t cp = 0;
        i += utext_next(text + i, len - i, &cp);
        out.push_back(utext_upper_char(cp));
    }
}

bool dos_match_pattern(const char *name, const char *pattern)
{
    std::vector<uint32_t> n, p;
    upper_chars(name, n);
    upper_chars(pattern, p);
    if (match_at(n, p))
        return true;
    // A name without a dot has an empty extension: "*.*" and "NAME.*" match it.
    if (std::strchr(name, '.') == nullptr) {
        n.push_back('.');
        return match_at(n, p);
    }
    return false;
}

// Characters a FAT 8.3 name may hold: ASCII letters, digits and a few marks. Every other
// character (any byte of a UTF-8 sequence) makes a name that needs an alias.
static bool is_83_char(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool dos_is_83_name(const std::string &name)
{
    if (name == "." || name == "..")
        return true;
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        return false;
    if (dot != std::string::npos && ext.empty())
        return false;
    for (unsigned char c : base + ext)
        if (!is_83_char(c))
            return false;
    return true;
}

std::string dos_short_name(const std::string &name)
{
    if (dos_is_83_name(name))
        return dos_upper(name);
    return dos_alias_variant(name, 0);
}

std::string dos_alias_variant(const std::string &name, uint32_t variant)
{
    // FNV-1a of the whole name (and of the variant after the first): the alias depends on
    // nothing but the name itself and how many of its variants were taken.
    uint32_t h = 2166136261u;
    auto mix = [&h](unsigned char c) {
        h ^= c;
        h *= 16777619u;
    };
    for (unsigned char c : name)
        mix(c);
    if (variant) {
        mix(0);
        for (int k = 0; k < 4; k++)
            mix(static_cast<unsigned char>(variant >> (8 * k)));
    }
    size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == name.size())
        dot = std::string::npos;
    std::string stem, ext;
    for (size_t i = 0; i < name.size() && i != dot && stem.size() < 3; i++)
        if (is_83_char(static_cast<unsigned char>(name[i])))
            stem += ascii_upper(name[i]);
    if (dot != std::string::npos)
        for (size_t i = dot + 1; i < name.size() && ext.size() < 3; i++)
            if (is_83_char(static_cast<unsigned char>(name[i])))
                ext += ascii_upper(name[i]);
    static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string tail;
    for (int i = 0; i < 4; i++) {
        tail += DIGITS[h % 36];
        h /= 36;
    }
    std::string alias = stem + "~" + tail;
    if (!ext.empty())
        alias += "." + ext;
    return alias;
}

std::vector<std::string> dos_short_names(const std::vector<std::string> &names)
{
    const size_t n = names.size();
    std::vector<std::string> out(n);
    // Valid 8.3 names keep their upper-cased selves; of names that differ only in case,
    // the first in byte order.
    std::unordered_map<std::string, size_t> owner;  // 8.3 name -> index of the name holding it
    owner.reserve(n);
    std::vector<char> kept(n, 0);  // holds its own upper-cased self
    std::vector<size_t> others;
    for (size_t i = 0; i < n; i++) {
        if (!dos_is_83_name(names[i])) {
            others.push_back(i);
            continue;
        }
        std::string up = dos_upper(names[i]);
        auto [it, fresh] = owner.emplace(up, i);
        if (fresh) {
            out[i] = std::move(up);
            kept[i] = 1;
        } else if (names[i] < names[it->second]) {
            others.push_back(it->second);
            out[it->second].clear();
            kept[it->second] = 0;
            it->second = i;
            out[i] = std::move(up);
            kept[i] = 1;
        } else {
            others.push_back(i);
        }
    }
    // Every other name takes its first alias. Only when two of those clash, or one clashes
    // with an 8.3 name, does the order matter: then the names take their aliases in byte
    // order, each the first variant that no name or earlier alias holds.
    bool clash = false;
    for (size_t i : others) {
        out[i] = dos_alias_variant(names[i], 0);
        if (!owner.emplace(out[i], i).second)
            clash = true;
    }
    if (!clash)
        return out;
    owner.clear();
    for (size_t i = 0; i < n; i++)
        if (kept[i])
            owner.emplace(out[i], i);
    std::sort(others.begin(), others.end(),
              [&names](size_t a, size_t b) { return names[a] < names[b]; });
    for (size_t i : others) {
        // There are far fewer names than variants: a free one is always found.
        for (uint32_t v = 0;; v++) {
            std::string a = dos_alias_variant(names[i], v);
            if (owner.emplace(a, i).second) {
                out[i] = std::move(a);
                break;
            }
        }
    }
    return out;
}

uint16_t dos_parse_path(const char *path, int *drive, std::vector<std::string> &comps)
{
    if (!path)
        return ERROR_INVALID_PARAMETER;
    size_t len = std::strlen(path);
    if (len > PATH_MAX_LEN)
        return ERROR_FILENAME_EXCED_RANGE;
    const char *p = path;
    int d = dos_state.cur_drive;
    if (len >= 2 && p[1] == ':') {
        char c = ascii_upper(p[0]);
        if ((c < 'A' || c > 'Z') && c != DOS_CONFIG_LETTER)
            return ERROR_INVALID_DRIVE;
        d = c - 'A';
        p += 2;
    }
    if (d < 0 || d > DOS_CONFIG_DRIVE || !dos_state.drives[d].mapped)
        return ERROR_INVALID_DRIVE;
    comps.clear();
    if (*p != '\\' && *p != '/')
        comps = dos_state.drives[d].cur;
    std::string part;
    for (const char *s = p;; s++) {
        if (*s == '\\' || *s == '/' || *s == '\0') {
            if (part == "..") {
                if (!comps.empty())
                    comps.pop_back();
            } else if (!part.empty() && part != ".") {
                comps.push_back(part);
            }
            part.clear();
            if (*s == '\0')
                break;
        } else {
            part += *s;
        }
    }
    *drive = d;
    if (dos_join_path(d, comps).size() > PATH_MAX_LEN)
        return ERROR_FILENAME_EXCED_RANGE;
    return NO_ERROR;
}

std::string dos_join_path(int drive, const std::vector<std::string> &comps)
{
    std::string out;
    out += static_cast<char>('A' + drive);
    out += ":\\";
    for (size_t i = 0; i < comps.size(); i++) {
        if (i)
            out += '\\';
        out += comps[i];
    }
    return out;
}

std::string dos_host_join(const std::string &dir, const std::string &name)
{
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

bool dos_is_pseudo_fs(const std::string &type)
{
    static const char *const PSEUDO[] = {
        "proc",   "sysfs",  "devtmpfs",  "devpts",    "cgroup",  "cgroup2",  "securityfs",
        "debugfs", "tracefs", "pstore",  "bpf",       "mqueue",  "hugetlbfs", "configfs",
        "fusectl", "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs",
    };
    for (const char *t : PSEUDO)
        if (type == t)
            return true;
    return false;
}

const DosMount *dos_mount_of(const std::vector<DosMount> &mounts, const std::string &path)
{
    const DosMount *best = nullptr;
    for (const auto &m : mounts) {
        const std::string &pt = m.point;
        bool under = pt == "/" || path == pt ||
                     (path.size() > pt.size() && path.compare(0, pt.size(), pt) == 0 &&
                      path[pt.size()] == '/');
        // Equal mount points: the later line is the mount on top.
        if (under && (!best || pt.size() >= best->point.size()))
            best = &m;
    }
    return best;
}
