// The program's entry and end: start-up, the main loop and the hand-back at exit.
#pragma once

// The program's entry: runs the start-up sequence and the main loop. Returns the exit code.
[[nodiscard]] int app_main(int argc, char **argv);

// The start-up sequence. Returns 0, or the exit code of a fatal start-up error (its
// message has been printed on standard output); app_main then ends the process with it.
[[nodiscard]] int app_init(int argc, char **argv);

// Connects the lower layers' operation tables and hooks to the subsystems above them (the
// list view, the scan, the video modes). The start-up sequence runs it first.
void app_install_ops();

// Puts the app folder's modules back to their start state: the command line, the
// configuration file, the profile reader and the start-up (not the operation tables).
void app_reset_state();

// After CAN: writes the host path of the listed directory (its bytes, no line end) to the
// file of --cd-file, through a new file renamed over it. Returns 0 (also when no file was
// given), or an errno value after printing why on standard error.
[[nodiscard]] int app_write_cd_file();

// Ends the program: with `restore_start` nonzero it first returns to the start drive and
// directory; without it, the listed directory goes to the file of --cd-file. Releases the
// entry list and ends the process with exit code 0.
[[noreturn]] void app_exit(int restore_start);
