// FIXME: a stand-in for the substitution until its module is merged; delete it then.
#include "commands/builtin_names.h"
#include "commands/subst.h"

#include "base/settings.h"
#include "filelist/entry.h"
#include "platform/dos.h"

#include <cctype>

// Decides whether a command goes to the built-in commands or the shell, then inserts the row's
// file. subst_apply settles the target from the first word, quotes names for the shell only,
// replaces $N, and appends the full path when no $N occurred. The caller reads the target
// afterwards through subst_last_target, which keeps the latest decision.
int16_t announce_files = 0;
int16_t confirm_files = 0;
int16_t pause_after = 0;
int16_t output_screen_state = 0;

static SubstTarget last_target = SubstTarget::SHELL;

std::string cmd_first_word(const std::string &command)
{
    size_t from = command.find_first_not_of(' ');
    if (from == std::string::npos)
        return {};
    size_t to = command.find(' ', from);
    return command.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

bool cmd_is_builtin(const std::string &word)
{
    if (word.size() == 2 && word[1] == ':' && std::isalpha(static_cast<unsigned char>(word[0])))
        return true;
    if (settings_builtin_index(word.c_str()) < 0)
        return false;
    // Settings can disable a built-in so its word goes to the shell, but indices 0 and 1 stay
    // built in regardless.
    return !settings_builtin_disabled(word.c_str()) || settings_builtin_index(word.c_str()) < 2;
}

SubstTarget subst_target_of(const std::string &command)
{
    return cmd_is_builtin(cmd_first_word(command)) ? SubstTarget::BUILTIN : SubstTarget::SHELL;
}

SubstTarget subst_last_target() { return last_target; }

static std::string shell_quote(const std::string &s)
{
    std::string out = "'";
    for (char c : s) {
        // A single quote cannot appear inside '...', so it closes, escapes and reopens: it's
        // becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

int subst_apply(int16_t, const FileEntry *entry, std::string &command)
{
    pause_after = 0;
    // An early return here leaves last_target from the previous call.
    if (command.size() >= 1 && command[0] == '/' && (command.size() < 2 || command[1] != '/'))
        return -29;
    last_target = subst_target_of(command);
    std::string path = entry && entry->name ? entry_path(entry, entry->name) : "";
    std::string name = entry && entry->name ? entry->name : "";
    if (last_target == SubstTarget::SHELL) {
        std::string host;
        if (!path.empty())
            dos_host_path(path.c_str(), host);
        // Convert before inserting names: the host path must not go through the code page
        // conversion.
        command = utf8_from_cp437(command);
        path = shell_quote(host);
        name = shell_quote(utf8_from_cp437(name));
    }
    bool named = false;
    std::string out;
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] == '$' && i + 1 < command.size() &&
            (command[i + 1] == 'N' || command[i + 1] == 'n')) {
            // Inserted text goes to `out` and is never rescanned, so a $N within a file name stays
            // literal.
            out += name;
            named = true;
            ++i;
        } else {
            out += command[i];
        }
    }
    if (!named && !path.empty())
        out += " " + path;
    command = out;
    return 0;
}
