// The profile MERVO.PRO and the settings given on the command line: finding the file,
// matching each line against the keyword table, storing the values and reporting bad
// lines. Read at start-up, by the RF command and, with PFREF on, for a listed directory.
#pragma once

#include "commands/pfkeys.h"
#include "screen/video.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Flags of prof_read and prof_apply.
constexpr int PROF_FORCE = 0x01;   // read even when profile_dir is the current directory
constexpr int PROF_STARTUP = 0x10; // console warnings, command line, start-up-only keywords

// The profile reader's state.
struct ProfState {
    // Whether the display adapter takes VGAMODE fonts; recorded by the video set-up before
    // the profile is read (the terminal is always taken to be of the VGA kind).
    bool prof_vga_adapter = true;
    // The directory of the profile read last, without its trailing backslash ("C:" for a
    // profile in the root of C:). Empty until a profile is read.
    std::string profile_dir;
    // The EXECUTE lists already emptied by the read in progress.
    bool rules_started[PF_MODES] = {};
    // An untrusted profile of a listed directory is reported once, not at every re-read.
    std::string untrusted_reported;
};
extern ProfState prof;

// Puts the profile reader back to its start state (no profile read yet).
void prof_reset_state();

// What the profile needs from the rest of the program. The defaults write warnings to
// standard output, show later warnings there too and take no key; the screen and the
// start-up code connect their own.
struct ProfOps {
    void (*console)(const char *text, size_t length); // start-up output
    void (*pause)(const char *text);                  // later warnings, waits for Space
    int (*key)();                                     // one key after start-up warnings
};
extern ProfOps prof_ops;

// Reads the profile and, with PROF_STARTUP, the /*KEYWORD=value arguments of the command
// line (argv as the host gives it, in UTF-8). Returns 0 when every line was accepted, 1 or 2 for the
// last line that was not, 1 when no profile was found. Without PROF_FORCE it reads only a
// profile of the current directory that is not the one loaded last (0 when it is, 1 when
// the directory has none).
[[nodiscard]] int16_t prof_read(int flags, int argc, char **argv);

// Asks on the console for a key and waits for it, so that start-up warnings stay readable
// before the full screen replaces them.
void prof_wait_key();

// Applies one setting line, star included. Returns 0 accepted, 1 invalid (reported), 2
// reported by the keyword itself.
[[nodiscard]] int16_t prof_apply(int flags, const char *line);

// Shows one warning: on standard output with a bell at start-up, else as a message that
// waits for Space. Control characters are shown as '?'. Returns 1.
int16_t prof_report(int flags, const char *text);

// Looks for a settings file: a name holding ":" and "\" as it stands, else the current
// directory, the PATH directories and the user's configuration directory in that order.
// With `untrusted` given, files that are not trusted are passed over, each noted there;
// without it (font files) trust is not checked. Returns the internal path, or "".
std::string prof_find_file(const char *name, std::vector<std::string> *untrusted);
// The places prof_find_file looks in for a bare name, in order, as internal paths.
std::vector<std::string> prof_file_places(const char *name);

// Looks for the profile: prof_find_file's places for "MERVO.PRO", then each directory of
// dos_shared_config_dirs, then each of dos_data_dirs (the profile shipped with the
// program). Untrusted files are passed over and noted as for prof_find_file.
std::string prof_find_profile(std::vector<std::string> *untrusted);
