// Storage of the settings record and the look-up of built-in command names.
#include "base/settings.h"

#include <cctype>

// Holds the shared settings record and resolves built-in command names: a word becomes its index
// in BUILTIN_NAMES, which also selects its disable flag.
Settings settings;

void settings_reset_state()
{
    settings = Settings{};
}

static bool same_word(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

int settings_builtin_index(const char *word)
{
    if (!word)
        return SETTINGS_NO_BUILTIN;
    for (int i = 0; i < BUILTIN_COUNT; ++i)
        if (same_word(word, BUILTIN_NAMES[i]))
            return i;
    return SETTINGS_NO_BUILTIN;
}

bool settings_builtin_disabled(const char *word)
{
    int i = settings_builtin_index(word);
    // An unknown word gives -1, so the sign is tested before indexing.
    return i >= 0 && settings.builtin_disabled[i];
}
