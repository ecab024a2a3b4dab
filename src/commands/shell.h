// Programs run through the command processor: the screen handed over, the program started
// and waited for, its end turned into the row's result code.
#pragma once

#include "base/errtext.h"
#include "platform/exec.h"

#include <string>
#include <vector>

struct CmdPiece;

// The row's code for a program that could not be started.
constexpr int SHELL_NOT_STARTED = ERR_NO_MEMORY;

// Hands the screen over for program output as output_screen_state asks: 0 gives the screen
// back as it is (the state becomes OUTPUT_SCREEN_LENT), 1 in the start video mode; once
// handed over it stays so until the run takes it back.
void shell_prepare_screen();

// Runs a classified piece: a PROGRAM piece is started directly with its words, anything
// else goes to the command processor (COMSPEC, else SHELL) as `COMSPEC -c text`. The text is
// host text, passed unchanged. With pause_after set the user is asked for a key afterwards.
// Returns the program's exit status, SHELL_NOT_STARTED when it could not be started,
// ERR_USER_INTERRUPT when Ctrl+C came while it ran or before it started (it is not started
// then) or it died of SIGINT, the signal's number when another signal ended it,
// ERR_NO_COMSPEC without a processor.
[[nodiscard]] int shell_run(const CmdPiece &piece);

// The signal that ended the program shell_run ran last, 0 when it exited by itself (or
// never started).
int shell_last_signal();

// Forgets the last program's signal.
void shell_reset_state();

// The row's result code of a program's end (as shell_run returns it); `interrupted` is
// true when Ctrl+C came while it ran.
[[nodiscard]] int shell_result(const ExecResult &end, bool interrupted);

// The words of a command line for a direct start: blanks separate words; single quotes,
// double quotes (with backslash escapes of \ " $ `) and a backslash outside quotes are
// honoured as a POSIX shell does, so a quoted file name stays one word.
std::vector<std::string> shell_split_words(const std::string &command);

// The interactive shell (the built-in DOS, the main menu's "OS/2 Shell", the disk-full
// prompt's D): hands the screen over, puts the shell prompt into the environment, prints
// its first line so the user sees how to come back, runs COMSPEC without arguments and
// puts the user's prompt back. The caller takes the screen back (vid_resume). Returns 0
// when the shell ran and ended by itself, the C library's error number when it could not
// be started, ERR_USER_INTERRUPT when a signal ended it.
[[nodiscard]] int shell_interactive();

// The first line of a shell prompt text: the text after "PROMPT=" up to "$_" (the prompt's
// line break) or its end.
std::string shell_prompt_first_line(const std::string &prompt_text);

// The output screen: hands the terminal back, so that it shows its normal screen with what
// the programs run last wrote there, and waits for one key. The run that called it takes the
// screen back at its end (cmd_program_ran is set).
void shell_show_output();

// Installs the shell in the main menu and as the disk-full prompt's D choice.
void shell_install();
