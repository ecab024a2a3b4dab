// Programs started with posix_spawn and waited for. The child gets the default handling of
// the signals the session catches or ignores and an empty signal mask, so Ctrl+C reaches it
// as usual; the session's own handler meanwhile only sets the break flag, and a child that
// stops is continued rather than left to hang the wait.
#include "platform/exec.h"

#include "platform/kbd.h"
#include "platform/posix/tty.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

// A job-control shell run as the child gives the terminal to process groups of its own;
// one that died without giving it back would leave the session in the background, where
// its next terminal write would stop it. The terminal is taken back for the session's group.
static void take_foreground()
{
    int fd = tty_fd();
    if (fd < 0 || tcgetpgrp(fd) == getpgrp())
        return;
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(fd, getpgrp());
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

ExecResult dos_exec_pgm(const std::vector<std::string> &argv)
{
    if (argv.empty() || argv[0].empty())
        return {ExecEnd::NOT_STARTED, EINVAL};
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return {ExecEnd::NOT_STARTED, ENOMEM};
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGTERM,
                    SIGHUP, SIGCONT})
        sigaddset(&defaults, sig);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::fflush(stdout);
    // Ctrl+C is held back while the child starts: one that comes between the caller's last
    // look at the break flag and the child's exec would otherwise set only our flag and leave
    // the child running. Once the child exists it is passed on to it.
    sigset_t hold, before;
    sigemptyset(&hold);
    sigaddset(&hold, SIGINT);
    sigprocmask(SIG_BLOCK, &hold, &before);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (rc != 0)
        return {ExecEnd::NOT_STARTED, rc};
    if (kbd_break_flag())
        kill(pid, SIGINT);

    // Ctrl+Z reaches the whole foreground group: the session itself is not to stop while
    // it waits, and a child that stopped (by Ctrl+Z or by stopping itself) is continued, so
    // the wait never hangs on a program nobody can bring back.
    struct sigaction ignore{}, old_tstp{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTSTP, &ignore, &old_tstp);
    int status = 0;
    int err = 0;
    for (;;) {
        // Signals (Ctrl+C, a resized window) interrupt the wait; the child is waited for still.
        if (waitpid(pid, &status, WUNTRACED) < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        if (!WIFSTOPPED(status))
            break;
        kill(pid, SIGCONT);
    }
    sigaction(SIGTSTP, &old_tstp, nullptr);
    take_foreground();
    if (err != 0)
        return {ExecEnd::NOT_STARTED, err};
    if (WIFSIGNALED(status))
        return {ExecEnd::SIGNALLED, WTERMSIG(status)};
    return {ExecEnd::EXITED, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
}

void dos_exec_pause(const char *text)
{
    if (text && isatty(STDOUT_FILENO)) {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
    kbd_console_key();
}
