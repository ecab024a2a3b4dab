// The pseudo-terminal runner: forkpty and a poll-bounded reader that feeds the screen model.
#include "support/pty_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {

int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

PtyRun::~PtyRun()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

bool PtyRun::start(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                   int rows, int cols)
{
    screen_ = TermScreen(rows, cols);
    // Everything the child needs is built before the fork.
    std::vector<char *> args, envp;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0)
        return false;
    if (pid == 0) {
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
    master_ = master;
    return true;
}

void PtyRun::send(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

bool PtyRun::pump(int ms)
{
    if (master_ < 0)
        return false;
    pollfd p = {master_, POLLIN, 0};
    int r = poll(&p, 1, ms < 0 ? 0 : ms);
    if (r <= 0)
        return r == 0;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0)
        return false;   // EIO: every holder of the terminal has closed it
    raw_.append(buf, static_cast<size_t>(n));
    screen_.feed(std::string(buf, static_cast<size_t>(n)));
    return true;
}

bool PtyRun::wait_for(const std::string &text, int limit_ms, bool any_case)
{
    int64_t deadline = now_ms() + limit_ms;
    for (;;) {
        if (screen_.shows(text, any_case))
            return true;
        int64_t left = deadline - now_ms();
        if (left <= 0 || !pump(static_cast<int>(left)))
            return screen_.shows(text, any_case);
    }
}

int PtyRun::finish(int limit_ms)
{
    if (pid_ <= 0)
        return -1;
    int64_t deadline = now_ms() + limit_ms;
    bool closed = false;
    while (!closed) {
        int64_t left = deadline - now_ms();
        if (left <= 0)
            break;
        closed = !pump(static_cast<int>(left));
    }
    int status = 0;
    if (!closed)
        kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (!closed)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string PtyRun::screen() const
{
    return screen_.text();
}
