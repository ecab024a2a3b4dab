// The pseudo-terminal runner: a PtySession's terminal and reader, and a TermScreen that
// follows what the program draws.
#include "support/pty_run.h"

#include <signal.h>
#include <sys/wait.h>

namespace {

// Lets a test wait on what a program shows rather than on raw bytes. The session collects output,
// catch_up feeds the unseen part to the screen model, and wait_for and finish call it after
// reading.
int64_t now_ms() { return bench_now_ns() / 1000000; }

} // namespace

bool PtyRun::start(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                   int rows, int cols)
{
    screen_ = TermScreen(rows, cols);
    fed_ = 0;
    return session_.start(argv, env, ".", rows, cols);
}

void PtyRun::catch_up()
{
    const std::string &out = session_.output();
    if (fed_ < out.size()) {
        screen_.feed(out.substr(fed_));
        fed_ = out.size();
    }
}

bool PtyRun::wait_for(const std::string &text, int limit_ms, bool any_case)
{
    int64_t deadline = now_ms() + limit_ms;
    for (;;) {
        catch_up();
        if (screen_.shows(text, any_case))
            return true;
        int64_t left = deadline - now_ms();
        if (left <= 0 || !session_.read_some(static_cast<int>(left))) {
            // Output that arrived with the last read still counts, so the screen is looked at once
            // more.
            catch_up();
            return screen_.shows(text, any_case);
        }
    }
}

int PtyRun::finish(int limit_ms)
{
    if (!session_.running())
        return -1;
    int status = session_.wait_exit(limit_ms);
    catch_up();
    if (status < 0) {
        // After a timeout the program is killed, and the second wait collects its status.
        session_.signal(SIGKILL);
        session_.wait_exit(limit_ms);
        return -1;
    }
    // Death by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string PtyRun::screen() const { return screen_.text(); }
