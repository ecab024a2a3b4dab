// A program run in a pseudo-terminal of its own, as a user's terminal would run it, for the
// benchmark harness and the fault tests: everything it writes is read, its device-attributes
// query answered the way xterm does, keys sent and texts waited for, each wait bounded.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class PtySession {
public:
    PtySession() = default;
    PtySession(const PtySession &) = delete;
    PtySession &operator=(const PtySession &) = delete;
    // Kills the program when it still runs and closes the terminal.
    ~PtySession();

    // Starts `argv` with exactly the environment `env` in directory `cwd` on a terminal of
    // rows x cols. False (with the reason in `error()`) when it cannot be started.
    bool start(const std::vector<std::string> &argv, const std::vector<std::string> &env,
               const std::string &cwd, int rows = 25, int cols = 80);

    // Reads output until `text` appears at or after offset `from` of the output, for at most
    // `timeout_ms`. Returns the offset just past the text, or -1 on timeout or end.
    long wait_for(const std::string &text, size_t from, int timeout_ms);
    // The first of `texts` to appear at or after `from`: its index, or -1. `*end` receives
    // the offset just past it.
    int wait_for_any(const std::vector<std::string> &texts, size_t from, int timeout_ms,
                     size_t *end);

    // Reads whatever arrives for `ms` (the program keeps running undisturbed).
    void drain(int ms);
    // Waits at most `timeout_ms` for output and reads what has come. False once the output
    // has ended.
    bool read_some(int timeout_ms) { return read_once(timeout_ms); }

    // Writes bytes to the program's input.
    void send(const std::string &bytes);

    // Reads until the program ended and its output is all read, for at most `timeout_ms`.
    // Returns its exit status as waitpid reports it, or -1 on timeout.
    int wait_exit(int timeout_ms);

    // Sends a signal to the program.
    void signal(int sig);

    // Closes the terminal's master side, as a terminal emulator that goes away does.
    void close_terminal();

    // The peak resident memory in KiB of the program and of the children it waited for,
    // as the kernel reports it once the program is reaped; -1 before that.
    long max_rss_kb() const { return reaped_ ? max_rss_kb_ : -1; }

    const std::string &output() const { return out_; }
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && !reaped_; }
    const std::string &error() const { return error_; }

private:
    // One poll and read of at most `timeout_ms`; false once the terminal gave no more output.
    bool read_once(int timeout_ms);
    void answer_queries(size_t from);

    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool eof_ = false;
    int status_ = 0;
    long max_rss_kb_ = -1;
    size_t answered_to_ = 0;
    std::string out_;
    std::string error_;
};

// Monotonic time in nanoseconds.
int64_t bench_now_ns();

// The strings as the null-ended array of pointers that execve takes; it points into them.
std::vector<char *> exec_strings(const std::vector<std::string> &strings);

// A field of /proc/PID/status (such as "VmRSS" or "voluntary_ctxt_switches") as a number,
// -1 when it cannot be read.
long proc_status_field(pid_t pid, const char *field);
