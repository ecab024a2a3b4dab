// The settings of the profile and the command line: one record the whole program reads.
// Only the profile reader writes it; every field starts at its built-in default.
#pragma once

#include <cstdint>
#include <string>

// The built-in commands of the command window, in the order their table is searched; a
// DISABLE line sets the flag of the same index in `Settings::builtin_disabled`.
constexpr int BUILTIN_COUNT = 13;
inline constexpr const char *BUILTIN_NAMES[BUILTIN_COUNT] = {
    "CHDIR", "CD", "MKDIR", "MD", "RMDIR", "RD", "COPY",
    "DOS", "REN", "RENAME", "MOVE", "ERASE", "DEL",
};

// Shift bits of HOTKEY, as the keyboard reports them.
constexpr uint8_t SHIFT_RIGHTSHIFT = 0x01;
constexpr uint8_t SHIFT_LEFTSHIFT = 0x02;
constexpr uint8_t SHIFT_CONTROL = 0x04;
constexpr uint8_t SHIFT_ALT = 0x08;

// The range of ENTRIES. The default is the top of it: the list grows as a directory fills
// it, so a high ceiling costs nothing until a directory is that large.
constexpr int32_t ENTRIES_MIN = 500;
constexpr int32_t ENTRIES_MAX = 1000000;

// The values of an ON/OFF/DISABLE switch of the profile.
constexpr int16_t SWITCH_ON = 1;
constexpr int16_t SWITCH_OFF = 0;
constexpr int16_t SWITCH_DISABLED = -1;
// LOGO OFF after start-up: the title line stands where the labels go, until they replace it.
constexpr int16_t LOGO_TITLE_SHOWN = -1;

struct Settings {
    int16_t all_attr = 0;           // ALLATTR: 1, 0 or -1
    uint16_t buf_size = 65534;      // BUFSIZE: copy buffer of the FAT build
    std::string cmd_default_text;   // CMD-DEFAULT: a blank and the value, empty for none
    bool has_cmd_default = false;
    uint16_t dir_attr = 0x31;       // DIRATTR: attribute mask of directory searches
    int32_t entries = ENTRIES_MAX;  // ENTRIES: entry capacity, ENTRIES_MIN..ENTRIES_MAX
    uint8_t hotkey_shifts[2] = {0x01, 0x02}; // HOTKEY: right and left Shift by default
    int32_t key_wait = 15;          // KEYWAIT: idle seconds, 1..99
    int16_t sleep_ms = 100;         // SLEEP: idle nap in milliseconds, 100..32000
    char line_end_char = '~';       // LINEEND
    int16_t logo = SWITCH_ON;       // LOGO: a switch; LOGO_TITLE_SHOWN once the title replaced it
    int16_t mouse = 1;              // MOUSE: any value but 0 uses the mouse
    int16_t path_size = 200;        // PATHSZ: history size in bytes, 200..500
    int16_t pf_refresh = 0;         // PFREF: only 1 re-reads the profile after a scan
    char sort_key[2] = {0, 0};      // SORT: key letter and modifier, 0 = no default sort
    int16_t uppercase = 1;          // UPPERCASE: FAT build, 0 shows names in lower case
    bool builtin_disabled[BUILTIN_COUNT] = {}; // DISABLE: one flag per BUILTIN_NAMES entry
};

// The one settings record.
extern Settings settings;

// Puts every setting back to its built-in value.
void settings_reset_state();

// Index of a built-in command name in BUILTIN_NAMES (compared without regard to case), or
// SETTINGS_NO_BUILTIN when the word names none.
int settings_builtin_index(const char *word);
constexpr int SETTINGS_NO_BUILTIN = -1;

// True when the built-in command `word` has been disabled by a DISABLE line.
bool settings_builtin_disabled(const char *word);
