// The start state of the program (start and listed directory, drives, country
// conventions, shell prompts, start stamp) and the start-up steps L1 to L12 that the
// start-up sequence runs in its order. A step returns 0 to go on, or the exit code after
// it has printed its fatal message on standard output.
#pragma once

#include "platform/dos.h"
#include "platform/nls.h"

#include <cstdint>
#include <string>

struct StartState {
    char start_dir[PATH_BUF];   // current directory at start, restored by app_exit(1)
    int16_t start_drive;        // 0-based
    int16_t cur_drive;          // 0-based drive of the listed directory
    char listed_dir[PATH_BUF];  // absolute directory shown in the list
    int16_t long_names;         // nonzero when the current drive keeps long names
    int64_t free_bytes;         // free space of the current drive, -1 when unknown
    char *dir_history;          // '~'-separated earlier directories
    int16_t history_size;       // bytes of dir_history
    CountryInfo country;        // date and time conventions
    std::string comspec;
    std::string shell_prompt;   // "PROMPT=..." put into the environment for the shell
    std::string restore_prompt; // "PROMPT=..." put back afterwards
    int16_t whole_disk;         // option /A: every file of every directory, no directories
    int16_t spec_given;         // 1 once a file specification came from the command line
};
extern StartState start_state;

// Weekday (0 = Sunday), year - 1980, month, day, hour, minute, second, 0.
extern uint8_t start_stamp[8];
// Fills an 8-byte stamp from the local time: weekday, year - 1980 (0 to 255), month, day,
// hour, minute, second, 0 (the start stamp and the configuration file's stamp).
void app_stamp_now(uint8_t stamp[8]);

// Fatal start-up messages.
inline constexpr const char *FATAL_MEMORY = "\nFATAL ERROR : Insufficent memory!\n";
inline constexpr const char *FATAL_COMSPEC =
    "\nFATAL ERROR : COMSPEC= environment parameter not found!\n";
inline constexpr const char *FATAL_OPTION = "\nFATAL ERROR : Invalid option \"%s\", execution aborted!\n";
inline constexpr const char *FATAL_DRIVE = "\nFATAL ERROR : Invalid drive specifier: %c:\n";
inline constexpr const char *FATAL_FILE = "\nFATAL ERROR : Invalid file specified: %s\n";
inline constexpr const char *FATAL_DRIVE_MAP =
    "\nFATAL ERROR : No valid drive in MERVO_DRIVES, execution aborted!\n";

// Puts the start state back to its initial values (for a fresh start in tests).
void app_start_clear();

// Reports each malformed entry of MERVO_DRIVES like a profile warning, given dos_init's
// result `map_rc`. Returns 0, or 1 after the fatal message when no entry was usable.
int app_check_drive_map(int map_rc);
int app_l1_history();      // allocates (or grows to *PATHSZ) the zero-filled history
int app_l2_country();      // country conventions, with the built-in defaults on failure
int app_l3_comspec();      // COMSPEC, else SHELL; fatal when neither is set
int app_l4_prompts();      // shell prompt and restore prompt from PROMPT
int app_l5_stamp();        // start_stamp from the local time
int app_l6_specs();        // empties the SpecList
int app_l7_cmdline(int argc, char **argv);  // options and file specifications
int app_l8_default_spec(); // "*.*" when no specification was given
int app_l9_entries();      // resets the EntryList to *ENTRIES
int app_l10_whole_disk();  // whole-disk mode: the tree's directories become the SpecList
int app_l11_first_scan();  // the first scan, then the history's first element
int app_l12_free_bytes();  // free bytes of the current drive

// Resolves a file specification as the first one: selects its drive and changes to its
// directory. Returns 0, or 1 after printing the banner and the fatal message; with
// `check` false a specification that matches nothing is taken all the same; with `settle`
// false it is only checked (nothing changes).
int app_resolve_first_spec(const char *spec, const char *shown, bool check = true,
                           bool settle = true);

// Prints the banner, then `message` formatted with one text or character argument.
void app_print_banner();
void app_print_version();

// Makes an argument safe to print on a terminal: UTF-8 kept, control characters shown
// as "?".
std::string app_printable(const char *arg);
