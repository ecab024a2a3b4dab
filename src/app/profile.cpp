// The profile reader: finds MERVO.PRO, applies its setting lines and the command-line
// settings through the keyword table, and reports every line it cannot accept.
#include "app/profile.h"

#include "base/settings.h"
#include "commands/pfkeys.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "platform/trust.h"
#include "screen/color.h"
#include "screen/message.h"
#include "tree/tree.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// Turns the text of a profile and of command-line arguments into values in global settings. A read
// picks one file, cuts it into lines, converts the starred ones to code page 437 and hands each to
// prof_apply, which finds the first word in KEYWORDS and calls that row's handler with the rest. A
// handler returns 0 when it takes the value, 1 when the value is bad and 2 when it has already
// reported; prof_apply turns a 1 into a warning. Warnings leave through prof_hooks, either to the
// console or to the message line. At start-up the arguments are applied after the file, so they
// can replace its values.
bool prof_vga_adapter = true;
// Changed only once a profile has been opened and checked. A later read without PROF_FORCE
// compares it with the current directory, so the same profile is not loaded again.
std::string profile_dir;

static void console_stdout(const char *text, size_t length)
{
    dos_write_stdout(text, length);
}

// Warnings of a later read wait for Space on the message line, in the Messages colour.
static void pause_message_line(const char *text)
{
    msg_pause(color_state.color_table.slot[CLR_MESSAGES], text);
}

// The key that ends the start-up warnings, read before the full-screen session exists.
static int console_key() { return kbd_console_key(); }

ProfHooks prof_hooks = {
    .console = console_stdout,
    .pause = pause_message_line,
    .key = console_key,
};

// The EXECUTE lists already emptied by the read in progress.
static bool rules_started[PF_MODES];
// An untrusted profile of a listed directory is reported once, not at every re-read.
static std::string untrusted_reported;

constexpr size_t PROF_LINE_MAX = 511;
// A VGAMODE value over this length is refused outright, while a font name over the limit below is
// only cut: 45 characters become 39.
constexpr size_t VGAMODE_VALUE_MAX = 143;
constexpr size_t VGA_NAME_MAX = 39;

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

static const char *skip_blanks(const char *p)
{
    while (is_blank(*p))
        ++p;
    return p;
}

// An empty or all-blank text gives an empty string, which the handlers take as the sign of a
// missing word.
static std::string first_word(const char *p)
{
    p = skip_blanks(p);
    const char *end = p;
    while (*end && !is_blank(*end))
        ++end;
    return std::string(p, end);
}

// The lengths are compared first, so the loop stays inside both strings and "ONE" does not pass
// for "ON". The casts matter because toupper is undefined for negative values other than EOF,
// which letters above 7Fh would give where char is signed.
static bool equal_nocase(const std::string &a, const char *b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// ---- Finding files ----

static std::string current_dir()
{
    // Drive numbers count from 1, so 3 gives 'A' + 3 - 1 = 'C'. A failed query or a number outside
    // 1-26 returns "", and join_path then leaves the file name relative.
    uint16_t drive = 0;
    uint32_t map = 0;
    if (dos_q_cur_disk(&drive, &map) != NO_ERROR || drive < 1 || drive > 26)
        return "";
    char buf[PATH_BUF] = {};
    uint16_t len = sizeof buf;
    // When the directory cannot be read, the emptied buffer makes the result the root of the
    // drive, such as "C:\".
    if (dos_q_cur_dir(0, buf, &len) != NO_ERROR)
        buf[0] = '\0';
    return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\" + buf;
}

// A separator is added only where one is missing: "C:\CFG" and "C:\CFG\" lead to the same path.
static std::string join_path(const std::string &dir, const char *name)
{
    if (dir.empty())
        return name;
    if (dir.back() == '\\' || dir.back() == '/')
        return dir + name;
    return dir + "\\" + name;
}

// A directory bearing the wanted name counts as absent, so it cannot end a search meant for a
// file.
static bool file_exists(const std::string &path)
{
    uint16_t attr = 0;
    return dos_q_file_mode(path.c_str(), &attr) == NO_ERROR && !(attr & FILE_DIRECTORY);
}

std::vector<std::string> prof_file_places(const char *name)
{
    std::vector<std::string> places;
    // Without a current drive there is no current directory to look in.
    if (std::string cur = current_dir(); !cur.empty())
        places.push_back(join_path(cur, name));
    for (const std::string &dir : dos_env_dirs("PATH"))
        places.push_back(join_path(dir, name));
    std::string config = dos_config_dir(false);
    if (!config.empty())
        places.push_back(join_path(config, name));
    return places;
}

std::string prof_find_file(const char *name, std::vector<std::string> *untrusted)
{
    std::vector<std::string> candidates;
    if (std::strchr(name, ':') && std::strchr(name, '\\'))
        candidates.push_back(name);
    else
        candidates = prof_file_places(name);
    for (const std::string &path : candidates) {
        if (path.size() > PATH_MAX_LEN || !file_exists(path))
            continue;
        if (untrusted && !dos_file_trusted(path.c_str())) {
            untrusted->push_back(path);
            continue;
        }
        return path;
    }
    return "";
}

std::string prof_find_profile(std::vector<std::string> *untrusted)
{
    std::string found = prof_find_file("MERVO.PRO", untrusted);
    if (!found.empty())
        return found;
    // Noted as shown, because reaching a later directory may map the configuration drive
    // elsewhere.
    if (untrusted)
        for (std::string &path : *untrusted)
            path = dos_shown_path(path);
    // No profile of the user's own: the one shared by every user, then the one shipped with
    // the program. Each directory is reached only when the one before it had no usable file,
    // as a directory under no drive takes the configuration drive for itself.
    std::vector<std::string> dirs = dos_shared_config_dirs();
    // The shipped directories are added behind the shared ones, so a profile set up for all users
    // wins over the one that came with the program.
    for (const std::string &dir : dos_data_dirs())
        dirs.push_back(dir);
    for (const std::string &host : dirs) {
        std::string dir = dos_reach_dir(host);
        if (dir.empty())
            continue;
        std::string path = join_path(dir, "MERVO.PRO");
        if (path.size() > PATH_MAX_LEN || !file_exists(path))
            continue;
        // The shown form is taken right away, while this directory is still the one reached; the
        // next pass of the loop may give its drive to another.
        if (untrusted && !dos_file_trusted(path.c_str())) {
            untrusted->push_back(dos_shown_path(path));
            continue;
        }
        return path;
    }
    return "";
}

// Either slash separates: "C:\CFG\MERVO.PRO" gives "C:\CFG" and "C:\MERVO.PRO" gives "C:". Without
// a slash the text up to and including the colon is kept, and a bare name gives "", which
// prof_read treats as no profile loaded.
static std::string directory_part(const std::string &path)
{
    size_t sep = path.find_last_of("\\/");
    if (sep != std::string::npos)
        return path.substr(0, sep);
    size_t colon = path.find(':');
    if (colon != std::string::npos)
        return path.substr(0, colon + 1);
    return "";
}

// ---- Reporting ----

int16_t prof_report(int flags, const char *text)
{
    // The text holds words from the file; control bytes must not reach the terminal.
    std::string safe = utext_printable(text ? text : "");
    if (flags & PROF_STARTUP) {
        std::string out = safe + "\a\n";
        prof_hooks.console(out.data(), out.size());
    } else {
        prof_hooks.pause(safe.c_str());
    }
    return 1;
}

static void report_untrusted(int flags, const std::string &path)
{
    std::string text = "WARNING ERROR : MERVO.PRO <" + dos_shown_path(path) + "> not trusted, skipped!";
    prof_report(flags, text.c_str());
}

// ---- Value forms ----

// Switch: 1 ON, 0 OFF, -1 DISABLE; false for any other word.
static bool parse_switch(const char *value, int16_t *out)
{
    // Only the first word counts, so "ON remark" is accepted as 1. On failure *out is left alone,
    // and the callers then keep the earlier setting.
    std::string w = first_word(value);
    if (equal_nocase(w, "ON"))
        *out = 1;
    else if (equal_nocase(w, "OFF"))
        *out = 0;
    else if (equal_nocase(w, "DISABLE"))
        *out = -1;
    else
        return false;
    return true;
}

// Number: at most six leading digits, clamped to lo..hi.
static bool parse_number(const char *value, long lo, long hi, long *out)
{
    // A sign or letter in front fails, but whatever follows the digits is ignored: "50ms" reads as
    // 50. Digits past the sixth are dropped, so "1234567" is 123456 before clamping, and n can
    // never exceed 999999, which fits a long of 32 bits. With the bounds 1 and 99, "0" becomes 1
    // and "500" becomes 99.
    const char *p = skip_blanks(value);
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    long n = 0;
    for (int i = 0; i < 6 && std::isdigit(static_cast<unsigned char>(*p)); ++i, ++p)
        n = n * 10 + (*p - '0');
    *out = n < lo ? lo : n > hi ? hi : n;
    return true;
}

// ---- Keyword handlers ----

struct Keyword;
using Handler = int (*)(int flags, const char *value, const Keyword &kw);

// One row of the lookup table. The handler receives its own row, so a single function can serve
// several keywords and tell them apart by mode or field.
struct Keyword {
    // Must be in upper case: begins_with_nocase folds the typed word but not this name.
    const char *name;
    Handler handler;
    // Indexes rules_started and execute_rules, so it has to stay below PF_MODES.
    int mode;          // ListMode of EXECUTE and PFKEYS
    int16_t *field;    // the setting of a switch, or null
    // Tested by on_switch alone. The other handlers with start-up settings check PROF_STARTUP
    // themselves, so changing this in their rows has no effect.
    bool startup_only;
};

static int on_switch(int flags, const char *value, const Keyword &kw)
{
    // Returning 0 lets the line pass in silence, so reading a profile again later does not
    // complain about settings that can no longer change.
    if (kw.startup_only && !(flags & PROF_STARTUP))
        return 0;
    int16_t v = 0;
    if (!parse_switch(value, &v))
        return 1;
    // A row without a field, such as RETRACE, still has its word checked, but the value goes
    // nowhere.
    if (kw.field)
        *kw.field = v;
    return 0;
}

static int on_tree(int flags, const char *value, const Keyword &)
{
    if (!(flags & PROF_STARTUP))
        return 0;
    int16_t v = 0;
    if (!parse_switch(value, &v))
        return 1;
    tree_flag = v;
    return 0;
}

static int on_bufsize(int, const char *value, const Keyword &)
{
    long n = 0;
    // Both bounds of the range are 65335: any number gives that size.
    if (!parse_number(value, 65335, 65335, &n))
        return 1;
    settings.buf_size = static_cast<uint16_t>(n);
    return 0;
}

static int on_cmd_default(int, const char *value, const Keyword &)
{
    // The whole rest of the line is kept, blanks inside it included, behind one added blank;
    // prof_apply has already removed the blanks in front. An empty value stores a single blank and
    // still sets the flag below.
    settings.cmd_default_text = std::string(" ") + value;
    settings.has_cmd_default = true;
    return 0;
}

static int on_dirattr(int, const char *value, const Keyword &)
{
    // Without this exit an empty value would clear the mask and count as accepted.
    if (!*value)
        return 1;
    // The mask starts from zero, so a line replaces the earlier choice instead of adding to it:
    // "RH" after "S" leaves read-only and hidden. "N" alone is valid and gives 0.
    uint16_t mask = 0;
    int result = 0;
    // A bad letter makes the line invalid, but the letters around it still count.
    for (const char *p = value; *p; ++p) {
        switch (std::toupper(static_cast<unsigned char>(*p))) {
        case 'R': mask |= FILE_READONLY; break;
        case 'H': mask |= FILE_HIDDEN; break;
        case 'S': mask |= FILE_SYSTEM; break;
        case 'D': mask |= FILE_DIRECTORY; break;
        case 'A': mask |= FILE_ARCHIVED; break;
        case 'N': case '+': break;
        // A blank counts as a bad letter too: "R H" sets both bits and is still reported as
        // invalid.
        default: result = 1; break;
        }
    }
    settings.dir_attr = mask;
    return result;
}

static int on_disable(int flags, const char *value, const Keyword &)
{
    if (!(flags & PROF_STARTUP))
        return 0;
    int i = settings_builtin_index(first_word(value).c_str());
    if (i < 0)
        return 1;
    // Nothing in these handlers sets an entry back to false, so several DISABLE lines add up.
    settings.builtin_disabled[i] = true;
    return 0;
}

static int on_entries(int flags, const char *value, const Keyword &)
{
    if (!(flags & PROF_STARTUP))
        return 0;
    // A number out of the range is an invalid line, so the user learns that the list will
    // not hold what was asked for; the setting then keeps its value.
    const char *p = skip_blanks(value);
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return 1;
    long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        n = n * 10 + (*p - '0');
        if (n > ENTRIES_MAX)
            return 1;
    }
    if (n < ENTRIES_MIN)
        return 1;
    settings.entries = static_cast<int32_t>(n);
    return 0;
}

static int on_execute(int, const char *value, const Keyword &kw)
{
    if (!rules_started[kw.mode]) {
        pf.execute_rules[kw.mode].clear();
        rules_started[kw.mode] = true;
    }
    const char *p = skip_blanks(value);
    const char *end = p;
    while (*end && !is_blank(*end))
        ++end;
    pf.execute_rules[kw.mode].push_back({std::string(p, end), skip_blanks(end)});
    return 0;
}

static bool parse_shift_name(const std::string &w, uint8_t *bit)
{
    if (equal_nocase(w, "CONTROL"))
        *bit = SHIFT_CONTROL;
    else if (equal_nocase(w, "ALT"))
        *bit = SHIFT_ALT;
    else if (equal_nocase(w, "RIGHTSHIFT"))
        *bit = SHIFT_RIGHTSHIFT;
    else if (equal_nocase(w, "LEFTSHIFT"))
        *bit = SHIFT_LEFTSHIFT;
    else
        return false;
    return true;
}

static int on_hotkey(int, const char *value, const Keyword &)
{
    const char *p = value;
    // The counter is also the slot written. "ALT CONTROL" fills slots 0 and 1, while "ALT" alone
    // replaces slot 0 and leaves slot 1 as it was. A third word makes the line invalid before
    // anything is written past the second slot, and an empty value changes nothing.
    for (int i = 0;; ++i) {
        std::string w = first_word(p);
        if (w.empty())
            return 0;
        uint8_t bit = 0;
        // Entries replaced before a bad word stay replaced.
        if (i >= 2 || !parse_shift_name(w, &bit))
            return 1;
        settings.hotkey_shifts[i] = bit;
        // first_word skipped these same blanks, so adding the word's length lands just behind the
        // word.
        p = skip_blanks(p) + w.size();
    }
}

static int on_keywait(int, const char *value, const Keyword &)
{
    long n = 0;
    // A number out of range is pulled in rather than refused: 0 is stored as 1 and 250 as 99.
    if (!parse_number(value, 1, 99, &n))
        return 1;
    settings.key_wait = static_cast<int32_t>(n);
    return 0;
}

static int on_sleep(int, const char *value, const Keyword &)
{
    long n = 0;
    // The upper bound also keeps the cast below exact, as an int16_t ends at 32767.
    if (!parse_number(value, 100, 32000, &n))
        return 1;
    settings.sleep_ms = static_cast<int16_t>(n);
    return 0;
}

static int on_lineend(int, const char *value, const Keyword &)
{
    std::string w = first_word(value);
    if (w.empty())
        return 1;
    // Further characters of the word are ignored. A blank cannot be chosen this way, because
    // first_word skips it.
    settings.line_end_char = w[0];
    return 0;
}

static int on_pathsz(int flags, const char *value, const Keyword &)
{
    if (!(flags & PROF_STARTUP))
        return 0;
    long n = 0;
    if (!parse_number(value, 200, 500, &n))
        return 1;
    // app_alloc_history takes this as the size in bytes of its buffer; the clamp to 200-500 keeps
    // it positive.
    settings.path_size = static_cast<int16_t>(n);
    return 0;
}

static int on_pfkeys(int, const char *value, const Keyword &kw)
{
    // The result is passed through, so a 1 from pf_define makes prof_apply report the line like
    // any other invalid option.
    return pf_define(kw.mode, value);
}

static int on_sort(int, const char *value, const Keyword &)
{
    std::string w = first_word(value);
    // An empty word has to leave here: its first character would be zero, which strchr finds at
    // the end of any string and so would accept as a valid key.
    if (w.empty())
        return 1;
    char key = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    settings.sort_key[0] = key;
    // The second character is stored as typed, neither folded nor checked, and zero stands for
    // none: "nd" gives 'N' and 'd'.
    settings.sort_key[1] = w.size() > 1 ? w[1] : '\0';
    // The letter is kept even when invalid; the sort then finds no such key.
    return std::strchr("NTDBSAEP", key) ? 0 : 1;
}

static int on_vgamode(int flags, const char *value, const Keyword &)
{
    if (!(flags & PROF_STARTUP) || !prof_vga_adapter)
        return 0;
    if (std::strlen(value) > VGAMODE_VALUE_MAX)
        return 1;
    const char *p = value;
    if (*p != '"')
        return 1;
    const char *close = std::strchr(p + 1, '"');
    if (!close)
        return 1;
    std::string name(p + 1, close);
    if (name.size() > VGA_NAME_MAX)
        name.resize(VGA_NAME_MAX);
    // Exactly one character is skipped after the name, then any blanks.
    p = close + 1;
    if (!*p)
        return 1;
    p = skip_blanks(p + 1);
    if (*p != '"')
        return 1;
    close = std::strchr(p + 1, '"');
    if (!close)
        return 1;
    std::string file(p + 1, close);
    if (file.size() > PATH_MAX_LEN)
        file.resize(PATH_MAX_LEN);
    std::string found = prof_find_file(file.c_str(), nullptr);
    if (found.empty()) {
        std::string text = "WARNING ERROR : MERVO.PRO VGAMODE font <" + file + "> not found!";
        prof_report(flags, text.c_str());
        return 2;
    }
    video.vga_fonts.push_back({name, found});
    return 0;
}

// The lookup order: a keyword matches when its whole name begins the word, so the longer
// EXECUTE-... and PFKEYS-... names stand before EXECUTE and PFKEYS.
static const Keyword KEYWORDS[] = {
    {.name = "ALLATTR", .handler = on_switch, .mode = 0, .field = &settings.all_attr, .startup_only = true},
    {.name = "BUFSIZE", .handler = on_bufsize, .mode = 0, .field = nullptr, .startup_only = false},
    {.name = "CMD-DEFAULT", .handler = on_cmd_default, .mode = 0, .field = nullptr, .startup_only = false},
    {.name = "DIRATTR", .handler = on_dirattr, .mode = 0, .field = nullptr, .startup_only = false},
    {.name = "DISABLE", .handler = on_disable, .mode = 0, .field = nullptr, .startup_only = true},
    {.name = "ENTRIES", .handler = on_entries, .mode = 0, .field = nullptr, .startup_only = true},
    {.name = "EXECUTE-ARC", .handler = on_execute, .mode = 1, .field = nullptr, .startup_only = false},
    {.name = "EXECUTE-ZIP", .handler = on_execute, .mode = 2, .field = nullptr, .startup_only = false},
    {.name = "EXECUTE-LZH", .handler = on_execute, .mode = 3, .field = nullptr, .startup_only = false},
    {.name = "EXECUTE-ZOO", .handler = on_execute, .mode = 4, .field = nullptr, .startup_only = false},
    {.name = "EXECUTE", .handler = on_execute, .mode = 0, .field = nullptr, .startup_only = false},
    {.name = "HOTKEY", .handler = on_hotkey, .mode = 0, .field = nullptr, .startup_only = false},
    {.name = "KEYWAIT", .handler = on_keywait, .mode = 0, .field = nullptr, .startup_only = false},
    {.name = "SLEEP", .handler = on_sleep, .mode = 0, .field = nullptr, .startup_only = false},
    {.name = "LINEEND", .handler = on_lineend, .mode = 0, .field = nullptr, .startup_only = false},
    {.name = "LOGO", .handler = on_switch, .mode = 0, .field = &settings.logo, .startup_only = true},
    {.name = "MOUSE", .handler = on_switch, .mode = 0, .field = &settings.mouse, .startup_only = true},
    {.name = "PATHSZ", .handler = on_pathsz, .mode = 0, .field = nullptr, .startup_only = true},
    {.name = "PFKEYS-ARC", .handler = on_pfkeys, .mode = 1, .field = nullptr, .startup_only = false},
    {.name = "PFKEYS-ZIP", .handler = on_pfkeys, .mode = 2, .field = nullptr, .startup_only = false},
    {.name = "PFKEYS-LZH", .handler = on_pfkeys, .mode = 3, .field = nullptr, .startup_only = false},
    {.name = "PFKEYS-ZOO", .handler = on_pfkeys, .mode = 4, .field = nullptr, .startup_only = false},
    {.name = "PFKEYS", .handler = on_pfkeys, .mode = 0, .field = nullptr, .startup_only = false},
    {.name = "PFREF", .handler = on_switch, .mode = 0, .field = &settings.pf_refresh, .startup_only = true},
    {.name = "RETRACE", .handler = on_switch, .mode = 0, .field = nullptr, .startup_only = true},
    {.name = "SORT", .handler = on_sort, .mode = 0, .field = nullptr, .startup_only = false},
    {.name = "TREE", .handler = on_tree, .mode = 0, .field = nullptr, .startup_only = true},
    {.name = "UPPERCASE", .handler = on_switch, .mode = 0, .field = &settings.uppercase, .startup_only = true},
    {.name = "VGAMODE", .handler = on_vgamode, .mode = 0, .field = nullptr, .startup_only = true},
};
// A row added or removed stops the build until this count is changed, which is also the moment to
// check the new name's place, as the first matching prefix wins.
static_assert(sizeof KEYWORDS / sizeof KEYWORDS[0] == 29);

// Only the start of the word is compared, so "LOGOS" is taken as LOGO, and "EXECUTE-XYZ", matching
// none of the longer names, falls through to EXECUTE.
static bool begins_with_nocase(const std::string &word, const char *name)
{
    size_t n = std::strlen(name);
    if (word.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != name[i])
            return false;
    return true;
}

int16_t prof_apply(int flags, const char *line)
{
    if (!line)
        return 1;
    const char *p = line;
    // The star is optional here; "*SORT N" and "SORT N" both give the word "SORT" and the value
    // "N". A star with nothing behind it leaves an empty word, which matches no row and is
    // reported as unknown.
    if (*p == '*')
        ++p;
    p = skip_blanks(p);
    const char *word_end = p;
    while (*word_end && !is_blank(*word_end))
        ++word_end;
    std::string word(p, word_end);
    const Keyword *kw = nullptr;
    for (const Keyword &k : KEYWORDS)
        if (begins_with_nocase(word, k.name)) {
            kw = &k;
            break;
        }
    if (!kw) {
        std::string text = "WARNING ERROR : MERVO.PRO \"" + word + "\" unknown parameter!";
        return prof_report(flags, text.c_str());
    }
    int r = kw->handler(flags, skip_blanks(word_end), *kw);
    if (r == 1) {
        const char *blank = line;
        while (*blank && !is_blank(*blank))
            ++blank;
        // The keyword is shown as the table spells it, not as typed: a bad "*sort x" is reported
        // as *SORT.
        std::string text = std::string("WARNING ERROR : MERVO.PRO *") + kw->name + " option \"" +
                           skip_blanks(blank) + "\" invalid!";
        return prof_report(flags, text.c_str());
    }
    return static_cast<int16_t>(r);
}

// ---- Reading ----

// Applies every setting line of an open file. A line is at most 511 characters; a longer
// one goes on as the next line.
static int16_t apply_file(int flags, int file)
{
    int16_t result = 0;
    std::string line;
    auto finish = [&]() {
        // Host files often end their lines with CR LF; the CR is part of the newline.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '*') {
            std::string text = utext_from_legacy(line);
            int16_t r = prof_apply(flags, text.c_str());
            if (r != 0)
                result = r;
        }
        line.clear();
    };
    char buf[4096];
    for (;;) {
        long n = crt_read(file, buf, sizeof buf);
        if (n <= 0)
            break;
        for (long i = 0; i < n; ++i) {
            char c = buf[i];
            if (c == '\n') {
                finish();
                continue;
            }
            line += c;
            if (line.size() == PROF_LINE_MAX)
                finish();
        }
    }
    if (!line.empty())
        finish();
    return result;
}

int16_t prof_read(int flags, int argc, char **argv)
{
    for (bool &started : rules_started)
        started = false;
    std::string found;
    bool warned = false;
    if (!(flags & PROF_FORCE)) {
        std::string cwd = current_dir();
        if (!profile_dir.empty() && equal_nocase(profile_dir, cwd.c_str()))
            return 0;
        std::string path = join_path(cwd, "MERVO.PRO");
        if (!file_exists(path))
            return 1;
        if (!dos_file_trusted(path.c_str())) {
            if (untrusted_reported != path)
                report_untrusted(flags, path);
            untrusted_reported = path;
            return 1;
        }
        found = path;
    } else {
        std::vector<std::string> untrusted;
        found = prof_find_profile(&untrusted);
        for (const std::string &path : untrusted)
            report_untrusted(flags, path);
        warned = !untrusted.empty();
    }

    int16_t result = 0;
    int file = found.empty() ? -1 : crt_open(found.c_str(), CRT_READ);
    if (file >= 0 && !dos_open_file_trusted(file)) {
        // Replaced since it was checked: the file now open is passed over like any other.
        static_cast<void>(crt_close(file)); // Only read, nothing to lose.
        report_untrusted(flags, found);
        file = -1;
    }
    if (file < 0) {
        result = prof_report(flags, "WARNING ERROR: MERVO.PRO not found!");
    } else {
        profile_dir = directory_part(found);
        result = apply_file(flags, file);
        static_cast<void>(crt_close(file)); // Closing a file only read cannot lose data.
        if (flags & PROF_STARTUP) {
            for (int i = 1; i < argc && argv && argv[i]; ++i) {
                const char *arg = argv[i];
                if ((arg[0] != '/' && arg[0] != '-') || arg[1] != '*')
                    continue;
                // Arguments come in the host's UTF-8, like the profile's lines.
                std::string text = arg + 1;
                for (char &c : text)
                    if (c == '=')
                        c = ' ';
                int16_t r = prof_apply(flags, text.c_str());
                if (r != 0)
                    result = r;
            }
            video.current_font = video.vga_fonts.empty() ? -1 : 0;
        }
    }
    if ((result != 0 || warned) && (flags & PROF_STARTUP))
        prof_wait_key();
    return result;
}

void prof_wait_key()
{
    static const char PRESS[] = "Press any key to return to MERVO.\n";
    // An array rather than a pointer, so that sizeof gives the text's length plus the terminating
    // zero, which is left out below.
    prof_hooks.console(PRESS, sizeof PRESS - 1);
    prof_hooks.key();
    dos_forget_dir_reads();
}
