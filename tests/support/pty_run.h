// A real program run on a pseudo-terminal of its own, for tests of the built executables:
// keys are written as a terminal sends them, and what the program draws is read back into
// a small screen model (cursor positioning and text; colours and modes are ignored). The
// terminal itself is a PtySession's.
#pragma once

#include "support/pty_session.h"
#include "support/term_screen.h"

#include <string>
#include <vector>

class PtyRun {
public:
    // Starts `argv` (argv[0] is the path) with exactly `env` on a new terminal of
    // `rows` x `cols`, which becomes its controlling terminal. False when it cannot start.
    bool start(const std::vector<std::string> &argv, const std::vector<std::string> &env,
               int rows = 25, int cols = 80);

    // Reads output until a screen row holds `text` (in any case of its letters when
    // `any_case`), for at most `limit_ms`. False when it never does, or the program ended
    // first.
    bool wait_for(const std::string &text, int limit_ms = 10000, bool any_case = false);

    // Writes bytes to the program's terminal, as typed keys.
    void send(const std::string &bytes) { session_.send(bytes); }

    // Waits at most `limit_ms` for the program to end, reading its output meanwhile.
    // Returns its exit code, 128 + the signal that ended it, or -1 when it did not end (it
    // is killed then).
    int finish(int limit_ms = 10000);

    // The screen model's rows, and everything read, for failure messages.
    std::string screen() const;
    const std::string &raw() const { return session_.output(); }

private:
    // Brings the screen model up to what the session has read.
    void catch_up();

    PtySession session_;   // kills a program that still runs when the run ends
    size_t fed_ = 0;       // how much of the session's output the model has seen
    TermScreen screen_;
};
