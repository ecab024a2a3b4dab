// The banner, version listing and logo texts. They lie scrambled in the program's data
// and are toggled in place around each use.
#pragma once

// The lists of texts. Each is a list of strings ended by an empty string.
enum TextList {
    TEXT_BANNER,       // printed with "\n%s" per line; the title line is made from it
    TEXT_BANNER_TAIL,  // printed unchanged after the banner
    TEXT_VERSION,      // printed unchanged; the build date and time follow the first line
    TEXT_LOGO,         // the lines of the start-up logo screen
    TEXT_LIST_COUNT,
};

// The build date and time of the version listing.
inline constexpr const char *BUILD_DATE = " 2-25-92";
inline constexpr const char *BUILD_TIME = "20:13:18";

// The strings of a list (ended by an empty string). Scrambled unless toggled.
char **text_list(TextList list);

// Toggles every byte of every string of a list with the fixed key, in place: once before
// use and once after.
void text_toggle(TextList list);
