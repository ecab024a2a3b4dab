// Running programs (DosExecPgm): a program started in the current directory on the
// terminal the session has handed back, waited for, with Ctrl+C meanwhile only setting the
// break flag of the session.
#pragma once

#include <string>
#include <vector>

// How a program ended.
enum class ExecEnd {
    EXITED,      // `value` is its exit status (0-255)
    SIGNALLED,   // `value` is the number of the signal that ended it
    NOT_STARTED, // `value` is the C library's error number
};

struct ExecResult {
    ExecEnd end;
    int value;
};

// Starts `argv[0]` (searched along PATH when it holds no "/") with `argv` as its arguments
// and waits for it to end. The texts are host text (UTF-8) and are passed unchanged; no
// shell sees them. The caller hands the terminal over first. Returns the way it ended; an
// empty argv is NOT_STARTED with EINVAL.
[[nodiscard]] ExecResult dos_exec_pgm(const std::vector<std::string> &argv);

// On the handed-back terminal: prints `text` and waits for one key (nothing is waited for
// when there is no terminal, and under scripted input the next scripted key is taken).
void dos_exec_pause(const char *text);
