// A real program run on a pseudo-terminal of its own, for tests of the built executables:
// keys are written as a terminal sends them, and what the program draws is read back into
// a screen model (cursor positioning and text; colours and modes are ignored).
#pragma once

#include "support/term_screen.h"

#include <string>
#include <vector>

class PtyRun {
public:
    PtyRun() = default;
    PtyRun(const PtyRun &) = delete;
    PtyRun &operator=(const PtyRun &) = delete;
    // Kills a program that is still running.
    ~PtyRun();

    // Starts `argv` (argv[0] is the path) with exactly `env` on a new terminal of
    // `rows` x `cols`, which becomes its controlling terminal. False when it cannot start.
    bool start(const std::vector<std::string> &argv, const std::vector<std::string> &env,
               int rows = 25, int cols = 80);

    // Reads output until a screen row holds `text` (in any case of its letters when
    // `any_case`), for at most `limit_ms`. False when it never does, or the program ended
    // first.
    bool wait_for(const std::string &text, int limit_ms = 10000, bool any_case = false);

    // Writes bytes to the program's terminal, as typed keys.
    void send(const std::string &bytes);

    // Waits at most `limit_ms` for the program to end, reading its output meanwhile.
    // Returns its exit code, 128 + the signal that ended it, or -1 when it did not end (it
    // is killed then).
    int finish(int limit_ms = 10000);

    // The screen model's rows, and everything read, for failure messages.
    std::string screen() const;
    const std::string &raw() const { return raw_; }

private:
    // Reads what is there, waiting at most `ms`; false once the terminal closed.
    bool pump(int ms);

    int master_ = -1;
    int pid_ = -1;
    TermScreen screen_;
    std::string raw_;
};
