// The command line: options (/A, /H, /L, settings /*KEYWORD=value) and file
// specifications, with Linux host paths told from options.
#pragma once

#include <string>

// What an argument is.
enum ArgKind {
    ARG_OPTION,        // an option; its letter is in `letter`
    ARG_SETTING,       // "/*..." or "-*...": left to the profile reader
    ARG_SPEC,          // a file specification (internal form in `spec`)
    ARG_BAD_HOST_PATH, // a host path that lies under no mapped drive
};

struct ArgInfo {
    ArgKind kind;
    char letter;       // upper-cased option letter (H for --help, L for --version)
    std::string spec;  // internal specification (UTF-8)
};

// Classifies one argument. "/*" and "-*" start a setting; another argument starting with
// "/" is a host path when it holds a second "/" or names an existing host file or
// directory; "-" always starts an option.
ArgInfo cmdline_classify(const char *arg);

// The command line's state.
struct CmdlineState {
    // The host file named by --cd-file FILE (or --cd-file=FILE), empty when none was given:
    // the listed directory is written there when the program ends with CAN.
    std::string cmdline_cd_file;
};
extern CmdlineState cmdline;

// Forgets what the last command line set.
void cmdline_reset_state();

// Processes the command line (a start-up step): options take effect as they are met, file
// specifications are appended to the SpecList, the first one is checked when met and
// settles the drive and directory after the last argument; --cd-file takes the next
// argument as its file. Returns 0, or the exit code after printing the message of /H, /L
// or a fatal error (--cd-file without a file is an invalid option).
[[nodiscard]] int cmdline_process(int argc, char **argv);
