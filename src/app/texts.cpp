// The program's own texts, stored scrambled: each byte is XORed with a fixed key at
// compile time, and text_toggle flips a whole list in place around each use.
#include "app/texts.h"

#include "platform/build.h"

#include <cstddef>

// The key has its high bit set, so no character of these ASCII texts turns into a NUL. A
// UTF-8 text could hold the key's byte itself: the build refuses such a text.
static constexpr unsigned char TEXT_KEY = 0xA5;

constexpr size_t TEXT_WIDTH = 80;

// One text, scrambled when the program is built.
struct ScrambledText {
    char s[TEXT_WIDTH];
    constexpr ScrambledText(const char *text) : s{}
    {
        size_t i = 0;
        for (; text[i] && i + 1 < TEXT_WIDTH; ++i) {
            if (static_cast<unsigned char>(text[i]) == TEXT_KEY)
                throw "a text holds the scrambling key's byte";
            s[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ TEXT_KEY);
        }
        s[i] = '\0';
    }
};

constinit static ScrambledText banner[] = {
    FAT_BUILD ? "MERVO 1.0 - full-screen disk manager for the text terminal (FAT build)"
              : "MERVO-HPFS 1.0 - full-screen disk manager for the text terminal",
    "Copyright (c) the MERVO developers",
    "",
};

constinit static ScrambledText banner_tail[] = {
    "\n",
    FAT_BUILD ? "Usage: mervo [options] [filespec ...]\n"
              : "Usage: mervo-hpfs [options] [filespec ...]\n",
    "  /A            list every file of every directory of the drive\n",
    "  /H, --help    show this text\n",
    "  /L, --version show the version\n",
    "  /*KEYWORD=value   a profile setting, such as /*SORT=N\n",
    "",
};

constinit static ScrambledText version[] = {
    FAT_BUILD ? "MERVO 1.0, FAT build (8.3 names, own buffered copy), built"
              : "MERVO-HPFS 1.0, long-name build (long names, system copy), built",
    "A full-screen, keyboard- and mouse-driven disk manager for the text terminal.\n",
    "",
};

constinit static ScrambledText logo[] = {
    FAT_BUILD ? "M E R V O" : "M E R V O - H P F S",
    "Disk manager for the text terminal",
    "",
};

template <size_t N>
struct TextPointers {
    char *p[N];
    constexpr TextPointers(ScrambledText (&texts)[N]) : p{}
    {
        for (size_t i = 0; i < N; ++i)
            p[i] = texts[i].s;
    }
};

static TextPointers banner_list{banner};
static TextPointers banner_tail_list{banner_tail};
static TextPointers version_list{version};
static TextPointers logo_list{logo};

char **text_list(TextList list)
{
    switch (list) {
    case TEXT_BANNER: return banner_list.p;
    case TEXT_BANNER_TAIL: return banner_tail_list.p;
    case TEXT_VERSION: return version_list.p;
    case TEXT_LOGO: return logo_list.p;
    default: return nullptr;
    }
}

void text_toggle(TextList list)
{
    char **texts = text_list(list);
    if (!texts)
        return;
    for (size_t i = 0; texts[i][0]; ++i)
        for (char *c = texts[i]; *c; ++c)
            *c = static_cast<char>(static_cast<unsigned char>(*c) ^ TEXT_KEY);
}
