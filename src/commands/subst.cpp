// Parameter substitution: environment variables, dollar tokens, slash tokens and run
// options, and the appended full path. File names are quoted for the command's target so
// that a name is always one argument and never changes what a command does.
#include "commands/subst.h"

#include "base/errtext.h"
#include "base/start.h"
#include "commands/builtin_names.h"
#include "filelist/entry.h"
#include "base/path.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/message.h"

#include <cstring>
#include <vector>

SubstState subst;

void subst_reset_state()
{
    subst = SubstState{};
}

namespace {

// The longest environment variable name looked up, and the longest shown in the message
// box (so that the box fits an 80-column screen).
constexpr size_t ENV_NAME_MAX = 130;
constexpr size_t ENV_NAME_SHOWN = 40;

// $N gives at most this many characters of a name for the built-in commands.
constexpr size_t STEM_MAX = 131;

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Quoting context of a position in a command text.
enum class Ctx {
    NONE,   // outside quotes
    SINGLE, // inside '...'
    DOUBLE, // inside "..."
    UNSURE, // somewhere the scan does not follow: only plain text may go there
};

bool is_shell_break(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|' || c == '(' ||
           c == ')' || c == '<' || c == '>';
}

bool is_name_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_name_char(char c)
{
    return is_name_start(c) || (c >= '0' && c <= '9');
}

// A nesting level of the shell scan: a quoted text or a parameter expansion in braces.
struct ShellLevel {
    enum Kind { SINGLE, DOUBLE, BRACE_PARAM, BRACE_WORD } kind;
    bool quoted;     // BRACE_*: the "${" stood inside double quotes
    size_t length;   // BRACE_PARAM: characters of the parameter read so far
    bool colon;      // BRACE_PARAM: a ":" followed the parameter
    bool length_of;  // BRACE_PARAM: "${#NAME}", the length of a parameter
};

// Follows the POSIX shell's quoting from the start of the text up to `pos`. Parameter
// expansions are followed: "$NAME", "$1", "$@" and the like, "${NAME}" and
// "${NAME:-word}" with ":-", ":=", ":+", ":?" (and the forms without the colon), their
// words included, so that the text after them has the context they stand in. Constructs
// that are not followed make everything after them UNSURE: command substitution,
// backquotes, here documents, $'...', the pattern and substring forms of braces, quotes in
// the word of a brace inside double quotes. So is a position in a comment, inside a brace,
// right after a backslash and right after an unquoted "$" (text there would extend the
// "$"). `after_name` is set when `pos` directly follows a parameter name, where a name
// character would extend the name.
Ctx shell_context(const std::string &s, size_t pos, bool *after_name = nullptr)
{
    std::vector<ShellLevel> levels;
    bool word_start = true;
    bool escaped = false;
    bool dollar = false;
    bool in_name = false;
    bool comment = false;
    if (after_name)
        *after_name = false;
    auto in_double = [&levels]() {
        if (levels.empty())
            return false;
        const ShellLevel &top = levels.back();
        return top.kind == ShellLevel::DOUBLE ||
               (top.kind == ShellLevel::BRACE_WORD && top.quoted);
    };
    for (size_t i = 0; i < pos && i < s.size(); i++) {
        char c = s[i];
        if (comment) {
            if (c == '\n') {
                comment = false;
                word_start = true;
            }
            continue;
        }
        if (escaped) {
            escaped = false;
            word_start = false;
            continue;
        }
        if (in_name) {
            if (is_name_char(c))
                continue;
            in_name = false;
        }
        if (dollar) {
            dollar = false;
            if (c == '{') {
                levels.push_back({ShellLevel::BRACE_PARAM, in_double(), 0, false, false});
                word_start = false;
                continue;
            }
            if (c == '(' || (!in_double() && (c == '\'' || c == '"')))
                return Ctx::UNSURE;
            if (is_name_start(c)) {
                in_name = true;
                continue;
            }
            if ((c >= '0' && c <= '9') || std::strchr("@*#?-$!", c)) {
                word_start = false;
                continue;
            }
            // Any other character leaves the "$" as it is.
        }
        if (!levels.empty() && levels.back().kind == ShellLevel::BRACE_PARAM) {
            ShellLevel &top = levels.back();
            if (top.colon) {
                if (!std::strchr("-=+?", c))
                    return Ctx::UNSURE;
                top.kind = ShellLevel::BRACE_WORD;
            } else if (c == '}' && top.length > 0) {
                levels.pop_back();
            } else if (top.length == 0 && c == '#' && i + 1 < s.size() && is_name_char(s[i + 1])) {
                top.length_of = true;
            } else if (is_name_char(c) ||
                       (top.length == 0 && !top.length_of && std::strchr("@*#?-$!", c))) {
                // A name, a number or one special parameter.
                if (top.length > 0 && !is_name_char(s[i - 1]))
                    return Ctx::UNSURE;
                top.length++;
            } else if (top.length > 0 && !top.length_of && c == ':') {
                top.colon = true;
            } else if (top.length > 0 && !top.length_of && std::strchr("-=+?", c)) {
                top.kind = ShellLevel::BRACE_WORD;
            } else {
                return Ctx::UNSURE;
            }
            continue;
        }
        if (!levels.empty() && levels.back().kind == ShellLevel::SINGLE) {
            if (c == '\'')
                levels.pop_back();
            continue;
        }
        if (!levels.empty() && levels.back().kind == ShellLevel::DOUBLE) {
            if (c == '\\')
                escaped = true;
            else if (c == '"')
                levels.pop_back();
            else if (c == '`')
                return Ctx::UNSURE;
            else if (c == '$')
                dollar = true;
            continue;
        }
        if (!levels.empty()) {
            // The word of a brace.
            bool quoted = levels.back().quoted;
            if (c == '}') {
                levels.pop_back();
            } else if (c == '\\') {
                // Inside double quotes shells disagree on what a backslash escapes there.
                if (quoted)
                    return Ctx::UNSURE;
                escaped = true;
            } else if (c == '$') {
                dollar = true;
            } else if (c == '`') {
                return Ctx::UNSURE;
            } else if (c == '\'' || c == '"') {
                // Shells disagree on quotes in the word of a brace inside double quotes.
                if (quoted)
                    return Ctx::UNSURE;
                levels.push_back({c == '\'' ? ShellLevel::SINGLE : ShellLevel::DOUBLE, false, 0,
                                  false, false});
            }
            continue;
        }
        // Outside quotes.
        if (c == '\\') {
            escaped = true;
        } else if (c == '\'') {
            levels.push_back({ShellLevel::SINGLE, false, 0, false, false});
        } else if (c == '"') {
            levels.push_back({ShellLevel::DOUBLE, false, 0, false, false});
        } else if (c == '`') {
            return Ctx::UNSURE;
        } else if (c == '$') {
            dollar = true;
        } else if (c == '#' && word_start) {
            comment = true;
        } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '<') {
            return Ctx::UNSURE;
        } else if (c == '(' && i + 1 < s.size() && s[i + 1] == '(') {
            return Ctx::UNSURE;
        }
        word_start = levels.empty() && !escaped && !comment && is_shell_break(c);
    }
    if (dollar || escaped || comment)
        return Ctx::UNSURE;
    if (levels.size() > 1)
        return Ctx::UNSURE;
    Ctx ctx = Ctx::NONE;
    if (!levels.empty()) {
        if (levels[0].kind == ShellLevel::SINGLE)
            ctx = Ctx::SINGLE;
        else if (levels[0].kind == ShellLevel::DOUBLE)
            ctx = Ctx::DOUBLE;
        else
            return Ctx::UNSURE;
    }
    if (in_name && after_name)
        *after_name = true;
    return ctx;
}

// The built-in commands' word splitter knows only double quotes.
Ctx builtin_context(const std::string &s, size_t pos)
{
    bool in_double = false;
    for (size_t i = 0; i < pos && i < s.size(); i++)
        if (s[i] == '"')
            in_double = !in_double;
    return in_double ? Ctx::DOUBLE : Ctx::NONE;
}

Ctx context_at(const std::string &s, size_t pos, SubstTarget target)
{
    return target == SubstTarget::SHELL ? shell_context(s, pos) : builtin_context(s, pos);
}

bool shell_plain(const std::string &text)
{
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::strchr("_./-+,=@%", c) != nullptr;
        if (!ok || c == '\0')
            return false;
    }
    return true;
}

// True when `pos` starts a word: the start of the text, after a blank, or right after an
// opening quote.
bool at_word_start(const std::string &s, size_t pos, SubstTarget target)
{
    if (pos == 0)
        return true;
    char prev = s[pos - 1];
    if (is_blank(prev))
        return true;
    if (prev != '"' && !(prev == '\'' && target == SubstTarget::SHELL))
        return false;
    Ctx after = context_at(s, pos, target);
    Ctx before = context_at(s, pos - 1, target);
    return before == Ctx::NONE &&
           ((prev == '"' && after == Ctx::DOUBLE) || (prev == '\'' && after == Ctx::SINGLE));
}

// True when `pos` ends a word: the end of the text, a blank, or the quote that closes the
// context the word stands in.
bool at_word_end(const std::string &s, size_t pos, SubstTarget target)
{
    if (pos >= s.size() || is_blank(s[pos]))
        return true;
    Ctx ctx = context_at(s, pos, target);
    return (ctx == Ctx::DOUBLE && s[pos] == '"') || (ctx == Ctx::SINGLE && s[pos] == '\'') ||
           (ctx == Ctx::UNSURE && (s[pos] == '"' || s[pos] == '\''));
}

// Inserts a name at `pos`, quoted for its context; `pos` moves behind it. A bare name that
// starts a word and begins with "-" gets "./" in front for the shell, so that a program
// cannot take the file for an option. Returns false (nothing inserted) when the name
// cannot go there safely.
bool insert_name(std::string &command, size_t &pos, const std::string &text, SubstTarget target,
                 bool bare)
{
    std::string shown = text;
    if (bare && target == SubstTarget::SHELL && !shown.empty() && shown[0] == '-' &&
        at_word_start(command, pos, target))
        shown = "./" + shown;
    std::string quoted;
    if (!subst_quote(command, pos, shown, target, quoted))
        return false;
    pos = text_insert(command, pos, quoted);
    return true;
}

// The names one substitution inserts, in the form of its target.
struct SubstNames {
    std::string name;      // bare name
    std::string archive;   // archive file, empty in a directory listing
    std::string directory; // the entry's directory
    std::string path;      // the entry's full path
    char drive;            // drive letter for $D, 0 for none
};

// The dollar and the slash pass in one walk, so that a name inserted by one pass is never
// read as tokens of the other (host paths are full of "/"). Either pass may be left out.
// Returns 0, or -29 when a name could not be inserted safely.
int scan_tokens(std::string &command, const SubstNames *names, const std::string *file,
                SubstTarget target, int &dollar, int &slash, int &named)
{
    dollar = 0;
    slash = 0;
    named = 0;
    size_t i = 0;
    while (i < command.size()) {
        char c = command[i];
        if (c == '$' && names) {
            char next = i + 1 < command.size() ? upper(command[i + 1]) : '\0';
            if (next == '$') {
                text_cut(command, i, i + 1);
                i++;
                continue;
            }
            std::string text;
            bool bare = false;
            size_t cut = 2;
            switch (next) {
            case 'A':
                text = names->archive;
                break;
            case 'D':
                if (names->drive)
                    text = std::string(1, names->drive);
                break;
            case 'E': {
                size_t dot = names->name.rfind('.');
                if (dot != std::string::npos)
                    text = names->name.substr(dot + 1);
                break;
            }
            case 'F':
                text = names->path;
                break;
            case 'N': {
                size_t dot = names->name.rfind('.');
                text = dot == std::string::npos ? names->name : names->name.substr(0, dot);
                if (target == SubstTarget::BUILTIN)
                    text.resize(utext_offset_of(text.data(), text.size(), STEM_MAX));
                break;
            }
            case 'P':
                text = names->directory;
                break;
            default:
                // Any other character stays; the "$" alone stands for the bare name.
                text = names->name;
                bare = true;
                cut = 1;
                break;
            }
            text_cut(command, i, i + cut);
            if (!insert_name(command, i, text, target, bare))
                return ERR_INVALID_COMMAND;
            dollar = 1;
            continue;
        }
        if (c == '/' && file && at_word_start(command, i, target)) {
            if (i + 1 < command.size() && command[i + 1] == '/') {
                text_cut(command, i, i + 1);
                i++;
                continue;
            }
            if (at_word_end(command, i + 1, target)) {
                text_cut(command, i, i + 1);
                if (!insert_name(command, i, *file, target, true))
                    return ERR_INVALID_COMMAND;
                named = 1;
                slash = 1;
                continue;
            }
            if (at_word_end(command, i + 2, target)) {
                bool option = true;
                switch (upper(command[i + 1])) {
                case 'V':
                    fop.announce_files = 1;
                    fop.confirm_files = 1;
                    break;
                case 'O':
                    named = 1;
                    break;
                case 'P':
                    subst.pause_after = 1;
                    if (subst.output_screen_state == 0)
                        subst.output_screen_state = 1;
                    break;
                case 'C':
                    if (subst.output_screen_state == 0)
                        subst.output_screen_state = 1;
                    break;
                case 'S':
                    break;
                default:
                    option = false;
                    break;
                }
                if (option) {
                    text_cut(command, i, i + 2);
                    continue;
                }
            }
        }
        i++;
    }
    return 0;
}

// True when the text starts with a run option as a whole word ("/V COPY ...").
bool starts_with_option(const std::string &s)
{
    return s.size() >= 2 && s[0] == '/' && std::strchr("VOPCS", upper(s[1])) && s[1] != '\0' &&
           (s.size() == 2 || is_blank(s[2]));
}

// The host form of an internal path; false when it has none.
bool host_of(const std::string &path, std::string &host)
{
    return dos_host_path(path.c_str(), host) == NO_ERROR;
}

} // namespace

size_t text_insert(std::string &command, size_t position, const std::string &text)
{
    if (position > command.size())
        position = command.size();
    command.insert(position, text);
    return position + text.size();
}

void text_append(std::string &command, const std::string &text)
{
    command += text;
}

void text_cut(std::string &command, size_t from, size_t to)
{
    if (from >= command.size() || to <= from)
        return;
    command.erase(from, to - from);
}

bool subst_quote(const std::string &command, size_t position, const std::string &text,
                 SubstTarget target, std::string &out)
{
    out.clear();
    if (text.empty())
        return true;
    Ctx ctx = context_at(command, position, target);
    if (target == SubstTarget::BUILTIN) {
        bool needs_quotes = false;
        for (char c : text) {
            if (c == '"' || c == '*' || c == '?' || c == '\0')
                return false;
            if (static_cast<unsigned char>(c) <= ' ')
                needs_quotes = true;
        }
        out = (needs_quotes && ctx == Ctx::NONE) ? "\"" + text + "\"" : text;
        return true;
    }
    if (text.find('\0') != std::string::npos)
        return false;
    // Right after "$NAME" a name character would become part of the name.
    bool after_name = false;
    shell_context(command, position, &after_name);
    const bool extends_name = after_name && is_name_char(text[0]);
    switch (ctx) {
    case Ctx::NONE:
        // A name with "=" at the start of a word would be read as an assignment.
        if (shell_plain(text) && !extends_name &&
            !(text.find('=') != std::string::npos && at_word_start(command, position, target))) {
            out = text;
            return true;
        }
        out.assign(1, '\'');
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += "'";
        return true;
    case Ctx::SINGLE:
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return true;
    case Ctx::DOUBLE:
        // An empty pair of quotes ends the name and the text goes on in double quotes.
        if (extends_name)
            out = "\"\"";
        for (char c : text) {
            if (c == '\\' || c == '"' || c == '$' || c == '`')
                out += '\\';
            out += c;
        }
        return true;
    case Ctx::UNSURE:
        break;
    }
    if (!shell_plain(text))
        return false;
    out = text;
    return true;
}

SubstTarget subst_target_of(const std::string &command)
{
    size_t i = 0;
    for (;;) {
        while (i < command.size() && is_blank(command[i]))
            i++;
        size_t end = i;
        while (end < command.size() && !is_blank(command[end]))
            end++;
        std::string word = command.substr(i, end - i);
        if (word.size() == 2 && starts_with_option(word)) {
            i = end;
            continue;
        }
        return cmd_is_builtin(word) ? SubstTarget::BUILTIN : SubstTarget::SHELL;
    }
}

SubstTarget subst_last_target()
{
    return subst.last_target;
}

int subst_env(std::string &command)
{
    size_t pos = 0;
    for (;;) {
        size_t open = command.find('%', pos);
        if (open == std::string::npos)
            return 0;
        size_t close = command.find('%', open + 1);
        if (close == std::string::npos)
            return 0;
        std::string name = command.substr(open + 1, close - open - 1);
        const char *value = nullptr;
        if (!name.empty() && name.size() <= ENV_NAME_MAX &&
            name.find_first_of(std::string("=\0", 2)) == std::string::npos)
            value = dos_get_env(name.c_str());
        if (!value) {
            std::string shown = name.substr(0, ENV_NAME_SHOWN);
            for (char &c : shown)
                if (c == '\0')
                    c = ' ';
            std::string text = shown + " environment variable not found!";
            msg_box(3, CLR_MESSAGES, CLR_SHADOW, text.c_str());
            return 1;
        }
        command.replace(open, close - open + 1, value);
        pos = open + std::strlen(value);
    }
}

int subst_dollar(std::string &command, const std::string &name, const std::string &archive,
                 const std::string &directory, const std::string &path, char drive,
                 SubstTarget target)
{
    SubstNames names{name, archive, directory, path, drive};
    int dollar, slash, named;
    if (int rc = scan_tokens(command, &names, nullptr, target, dollar, slash, named))
        return rc;
    return dollar;
}

int subst_slash(std::string &command, const std::string &file, int &named, SubstTarget target)
{
    int dollar, slash;
    if (int rc = scan_tokens(command, nullptr, &file, target, dollar, slash, named))
        return rc;
    return slash;
}

int subst_apply(int32_t index, const FileEntry *entry, std::string &command)
{
    if (!entry && entry_list.entries && index >= 1 && index <= entry_list.last)
        entry = &entry_list.entries[index];
    fop.announce_files = 0;
    fop.confirm_files = 0;
    subst.pause_after = 0;
    subst.last_target = SubstTarget::BUILTIN;

    const bool leading_slash = command.size() >= 1 && command[0] == '/' &&
                               !(command.size() >= 2 && command[1] == '/') &&
                               !starts_with_option(command);

    // Internal forms, bounded as internal paths are.
    std::string name = entry && entry->name ? entry->name : "";
    std::string directory = entry ? spec_dir_of(entry->spec_index) : "";
    std::string path = name.empty() ? "" : entry_path(entry, entry->name);
    const bool archive_mode = entry_list.mode != LIST_MODE_DIRECTORY;
    // A host name holding a backslash has no internal path: it would name another file. A
    // path over the length limit has none either. Both are the file's own failure.
    if (!archive_mode && !name.empty()) {
        if (name.find('\\') != std::string::npos)
            return ERROR_INVALID_NAME;
        if (path.empty())
            return ERROR_FILENAME_EXCED_RANGE;
    }
    if (!name.empty() && path.empty())
        return ERR_SOURCE_NOT_FOUND;
    std::string archive = archive_mode ? std::string(arc.arc_file, strnlen(arc.arc_file, sizeof arc.arc_file))
                                       : std::string();

    if (subst_env(command))
        return ERR_INVALID_COMMAND;
    // A "/" that is neither a run option nor "//" is an internal command no entry matched.
    if (leading_slash) {
        subst.output_screen_state = 0;
        return ERR_INVALID_COMMAND;
    }

    const SubstTarget target = subst_target_of(command);
    subst.last_target = target;
    SubstNames names{name, archive, directory, path, 0};
    if (!archive_mode && directory.size() >= 2 && directory[1] == ':')
        names.drive = directory[0];
    if (target == SubstTarget::SHELL) {
        if (archive_mode) {
            // Members are names inside the archive, not host files.
            names.name = name;
            names.directory = directory;
            names.path = path;
            if (!archive.empty() && !host_of(archive, names.archive))
                return ERR_SOURCE_NOT_FOUND;
        } else if (!name.empty()) {
            if (!host_of(path, names.path) || !host_of(directory, names.directory))
                return ERR_SOURCE_NOT_FOUND;
            size_t cut = names.path.rfind('/');
            names.name = cut == std::string::npos ? names.path : names.path.substr(cut + 1);
        } else {
            names.directory.clear();
            if (!directory.empty() && !host_of(directory, names.directory))
                return ERR_SOURCE_NOT_FOUND;
        }
    }

    // The file for slash tokens: the bare name when the file is in the listed directory.
    const bool listed = utext_icmp(directory.c_str(), start_state.listed_dir) == 0;
    const std::string &file = listed ? names.name : names.path;
    int dollar, slash, named;
    if (scan_tokens(command, &names, &file, target, dollar, slash, named)) {
        subst.output_screen_state = 0;
        return ERR_INVALID_COMMAND;
    }

    if (!dollar && !named && !(command.size() >= 2 && command[1] == ':') && !names.path.empty()) {
        size_t end = command.size();
        text_append(command, " ");
        end++;
        if (!insert_name(command, end, names.path, target, false)) {
            subst.output_screen_state = 0;
            return ERR_INVALID_COMMAND;
        }
    }
    return 0;
}
