// The start-up steps L1 to L12 that the start-up sequence runs in its order, on the start
// state of base/start.h. A step returns 0 to go on, or the exit code after
// it has printed its fatal message on standard output.
#pragma once

#include "base/start.h"

#include <cstdint>
#include <string>

// Fatal start-up messages.
inline constexpr const char *FATAL_MEMORY = "\nFATAL ERROR : Insufficent memory!\n";
inline constexpr const char *FATAL_COMSPEC =
    "\nFATAL ERROR : COMSPEC= environment parameter not found!\n";
inline constexpr const char *FATAL_OPTION = "\nFATAL ERROR : Invalid option \"%s\", execution aborted!\n";
inline constexpr const char *FATAL_DRIVE = "\nFATAL ERROR : Invalid drive specifier: %c:\n";
inline constexpr const char *FATAL_FILE = "\nFATAL ERROR : Invalid file specified: %s\n";
inline constexpr const char *FATAL_DRIVE_MAP =
    "\nFATAL ERROR : No valid drive in MERVO_DRIVES, execution aborted!\n";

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
