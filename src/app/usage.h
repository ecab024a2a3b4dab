// The long options a Linux user tries first: --help and --version print on standard
// output and end the program with exit code 0, before anything else is set up.
#pragma once

// Looks through the arguments for "--help" or "--version" (the first one met wins) and
// prints its text. Returns APP_NO_LONG_OPTION when neither is given, else the exit code (0).
[[nodiscard]] int app_long_options(int argc, char **argv);
constexpr int APP_NO_LONG_OPTION = -1;

// The usage text of --help.
void app_print_usage();
