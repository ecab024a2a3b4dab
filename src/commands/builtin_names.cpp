// The words the program runs itself: the drive change, CD and CHDIR, and the built-in
// command table's names unless a DISABLE line switched them off.
#include "commands/builtin_names.h"

#include "base/settings.h"
#include "platform/utext.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

bool cmd_is_builtin(const std::string &word)
{
    if (word.size() == 2 && word[1] == ':')
        return true;
    // The drive and directory change is handled before the table, disabled or not.
    if (utext_iequal(word, "CD") || utext_iequal(word, "CHDIR"))
        return true;
    if (word.empty() || word.find('\0') != std::string::npos)
        return false;
    return settings_builtin_index(word.c_str()) >= 0 && !settings_builtin_disabled(word.c_str());
}

std::string cmd_first_word(const std::string &command)
{
    size_t i = 0;
    while (i < command.size() && is_blank(command[i]))
        i++;
    size_t end = i;
    while (end < command.size() && !is_blank(command[end]))
        end++;
    return command.substr(i, end - i);
}
