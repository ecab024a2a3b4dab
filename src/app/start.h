// The start-up steps that the start-up sequence runs in its order, on the start state of
// base/start.h. A step returns 0 to go on, or the exit code after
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

// Reports each malformed entry of MERVO_DRIVES, and each drive whose root cannot be listed,
// like a profile warning, given dos_init's result `map_rc`. Returns 0, or 1 after the fatal
// message when no drive was usable.
[[nodiscard]] int app_check_drive_map(int map_rc);
// Allocates (or grows to *PATHSZ) the zero-filled directory history.
[[nodiscard]] int app_alloc_history();
// Reads the country conventions, with the built-in defaults on failure.
[[nodiscard]] int app_read_country();
// Finds the shell in COMSPEC, else SHELL; fatal when neither is set.
[[nodiscard]] int app_find_shell();
// Builds the shell prompt and the restore prompt from PROMPT.
[[nodiscard]] int app_set_prompts();
// Fills start_stamp from the local time.
[[nodiscard]] int app_stamp_start();
// Empties the SpecList.
[[nodiscard]] int app_clear_specs();
// Reads the options and file specifications of the command line.
[[nodiscard]] int app_read_cmdline(int argc, char **argv);
// Lists "*.*" when no specification was given.
[[nodiscard]] int app_default_spec();
// Resets the EntryList to *ENTRIES.
[[nodiscard]] int app_reset_entries();
// In whole-disk mode the tree's directories become the SpecList.
[[nodiscard]] int app_whole_disk_specs();
// Runs the first scan, then sets the history's first element.
[[nodiscard]] int app_first_scan();
// Reads the free bytes of the current drive.
[[nodiscard]] int app_read_free_bytes();

// Resolves a file specification as the first one: selects its drive and changes to its
// directory. Returns 0, or 1 after printing the banner and the fatal message; with
// `check` false a specification that matches nothing is taken all the same; with `settle`
// false it is only checked (nothing changes).
// Prints the banner, then `message` formatted with one text or character argument.
[[nodiscard]] int app_resolve_first_spec(const char *spec, const char *shown, bool check = true,
                                         bool settle = true);
void app_print_banner();
void app_print_version();

// Makes an argument safe to print on a terminal: text kept, every character that would not
// show as itself (controls, C1 controls, bidi overrides, bytes that are not UTF-8) as "?".
std::string app_printable(const char *arg);
